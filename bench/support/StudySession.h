#pragma once

#include "server/ReferenceServer.h"
#include "store/DataCenter.h"
#include "support/GeneratedStore.h"
#include "sync/Requests.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <memory>

// A signed-in study session for the benchmarks of the study modes: a store of `storeWords`
// words and the server content built in a temporary folder that the program takes as its
// own, a reference server of the benchmark's own on 127.0.0.1 handing out `dueBatch` due
// words per download, the data centre signed in to it, and a shown 1000 x 800 window for
// the host. Header only, so that the benchmarks that do not study link nothing of it.
// Create it after the application object.
class TStudySession
{
public:
    // False, with the reason printed after `name`, when a step fails.
    bool Start(const char *name, int storeWords, int dueBatch)
    {
        QString contentPath;
        if (!m_dir.isValid() || !BuildStudyContent(m_dir.path(), storeWords, contentPath)) {
            std::printf("%s: cannot build the store and the server content\n", name);
            return false;
        }
        qputenv("VOCAMO_HOME", m_dir.path().toUtf8());
        qputenv("HOME", m_dir.path().toUtf8());

        TServerOptions options;
        options.dataDir = m_dir.filePath(QStringLiteral("server"));
        options.openRegistration = true;
        options.contentPath = contentPath;
        options.dueBatch = dueBatch;
        m_server = std::make_unique<TReferenceServer>(options);
        QString error;
        if (!m_server->start(&error)) {
            std::printf("%s: server: %s\n", name, qPrintable(error));
            return false;
        }
        m_centre = std::make_unique<TDataCenter>(QStringLiteral("Vocamo.mdb"), QString());
        TServerSettings settings;
        settings.BaseUrl = m_server->baseUrl();
        m_client = std::make_unique<TSyncClient>(*m_centre, settings);
        if (!SignIn(QStringLiteral("8613900000001"), QStringLiteral("123456"))) {
            std::printf("%s: sign-in failed\n", name);
            return false;
        }
        m_window.resize(1000, 800);
        m_window.show();
        for (int i = 0; i < 100 && !(m_window.windowHandle() && m_window.windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents();
        return true;
    }

    TDataCenter &Centre() { return *m_centre; }
    TSyncClient &Client() { return *m_client; }
    QWidget &Window() { return m_window; }

private:
    // Destroyed in reverse: the window, the client (which holds the data centre), the data
    // centre, the server, the folder.
    QTemporaryDir m_dir;
    std::unique_ptr<TReferenceServer> m_server;
    std::unique_ptr<TDataCenter> m_centre;
    std::unique_ptr<TSyncClient> m_client;
    QWidget m_window;
};
