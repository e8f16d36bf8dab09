/*
 * Works out the server addresses and bucket credentials from the settings, and starts the embedded
 * reference server when no base URL is configured. Start and StartInBackground both go through
 * startEmbedded. It holds m_startMutex for the whole start, so a foreground start waits for a
 * background one and then finds the server running. m_mutex guards m_server and m_embeddedUrl,
 * which the getters read from any thread. The destructor joins the starter thread before it stops
 * the server.
 */
#include "sync/ServerLink.h"

#include "server/BucketStore.h"
#include "server/ReferenceServer.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString embeddedDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/server");
}

} // namespace

TServerLink::TServerLink(TServerSettings settings) : m_settings(std::move(settings)) {}

TServerLink::~TServerLink()
{
    // Join first: a start still in progress would otherwise publish m_server after the stop, and
    // destroying a joinable std::thread ends the process.
    if (m_starter.joinable())
        m_starter.join();
    if (m_server)
        m_server->stop();
}

void TServerLink::StartInBackground()
{
    // Once a background start was begun, m_starter stays joinable until the destructor, so later
    // calls return here even if that start failed.
    if (!UsesEmbeddedServer() || m_starter.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_server)
            return;
    }
    // The thread uses this; the destructor's join keeps the link alive for as long as the thread
    // runs.
    m_starter = std::thread([this] { startEmbedded(); });
}

bool TServerLink::Start()
{
    if (!UsesEmbeddedServer())
        return true;
    return startEmbedded();
}

bool TServerLink::startEmbedded()
{
    // A Start() arriving while the background thread starts blocks here. Afterwards it either sees
    // the running server and returns true, or sees no server (that start failed) and tries itself.
    std::lock_guard start(m_startMutex);
    {
        std::lock_guard lock(m_mutex);
        // m_mutex is held only briefly, so BaseUrl() callers are not blocked for the length of a
        // start.
        if (m_server && m_server->isRunning())
            return true;
    }
    TServerOptions options;
    options.dataDir = embeddedDataDir();
    QDir().mkpath(options.dataDir);
    options.listen = QStringLiteral("127.0.0.1");
    // Port 0 lets the server pick a free port; the real address is read back from baseUrl() after
    // it started.
    options.port = 0;
    options.openRegistration = true;
    auto server = std::make_unique<TReferenceServer>(options);
    // On failure nothing is published, so BaseUrl() stays empty and a later Start() can try again.
    if (!server->start())
        return false;
    std::lock_guard lock(m_mutex);
    m_server = std::move(server);
    m_embeddedUrl = m_server->baseUrl();
    return true;
}

QString TServerLink::BaseUrl() const
{
    if (!UsesEmbeddedServer())
        return m_settings.BaseUrl;
    std::lock_guard lock(m_mutex);
    return m_embeddedUrl;
}

QString TServerLink::SoundUrl() const
{
    return m_settings.SoundUrl.isEmpty() ? BaseUrl() : m_settings.SoundUrl;
}

QString TServerLink::BucketUrl() const
{
    // Order: the configured bucket URL, then the embedded server's (empty while it is not
    // running), then the configured BaseUrl.
    if (!m_settings.BucketUrl.isEmpty())
        return m_settings.BucketUrl;
    if (UsesEmbeddedServer()) {
        std::lock_guard lock(m_mutex);
        return m_server ? m_server->bucketUrl() : QString();
    }
    return BaseUrl();
}

TBucketAccess TServerLink::Bucket() const
{
    TBucketAccess access;
    access.Url = BucketUrl();
    if (!access.Url.isEmpty() && !access.Url.endsWith(QLatin1Char('/')))
        access.Url += QLatin1Char('/');
    access.Name = m_settings.BucketName.isEmpty() ? QStringLiteral("vocamo") : m_settings.BucketName;
    access.KeyId = m_settings.BucketKeyId;
    access.Secret = m_settings.BucketSecret.toUtf8();
    // The embedded server's pair is taken only when no key id is configured, and it replaces the
    // configured secret as well.
    if (access.KeyId.isEmpty() && UsesEmbeddedServer()) {
        std::lock_guard lock(m_mutex);
        if (m_server) {
            const TBucketKeys keys = m_server->bucketKeys();
            access.KeyId = keys.KeyId;
            access.Secret = keys.Secret;
        }
    }
    return access;
}

bool TServerLink::IsLocal() const
{
    return UsesEmbeddedServer() || IsLoopbackUrl(m_settings.BaseUrl);
}

QString TServerLink::Identity() const
{
    return UsesEmbeddedServer() ? QStringLiteral("embedded:") + embeddedDataDir() : m_settings.BaseUrl;
}
