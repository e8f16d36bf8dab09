#pragma once

// One program run of the layer tests that talk to the embedded reference server: a sync
// client on it (prepare runs before the sign-in), the account signed in, the fixture's
// window shown and a host with a base layer on it. Going, it frees the layers while the
// client still lives.

#include "support/ModesFixture.h"

#include "sync/Requests.h"
#include "sync/ServerSettings.h"

#include <functional>
#include <memory>

class TSignedInHost
{
public:
    TSignedInHost(ModesFixture &fx, const QString &account,
                  const std::function<void(TSyncClient &)> &prepare = {})
        : m_fx(fx)
    {
        client = std::make_unique<TSyncClient>(*fx.centre, TServerSettings());
        if (prepare)
            prepare(*client);
        signedIn = SignIn(account, QStringLiteral("123456"));
        fx.window->show();
        TQueueWorld &world = fx.makeWorld();
        world.Arrange();
        world.Push(std::make_unique<TTestLayer>(world, TLayerKind::Other, std::vector<int>{1}));
    }
    virtual ~TSignedInHost()
    {
        if (m_fx.world) {
            m_fx.world->StopAll();
            m_fx.world->Load();
        }
        m_fx.world.reset();
        client.reset();
    }
    TSignedInHost(const TSignedInHost &) = delete;
    TSignedInHost &operator=(const TSignedInHost &) = delete;

    std::unique_ptr<TSyncClient> client;
    bool signedIn = false;

protected:
    ModesFixture &m_fx;
};
