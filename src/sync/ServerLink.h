#pragma once

#include "sync/ServerSettings.h"

#include <QString>

#include <memory>
#include <mutex>
#include <thread>

class TReferenceServer;

// How to reach the object-storage bucket.
struct TBucketAccess
{
    QString Url; // objects are at Url + key; ends in "/"
    QString Name;
    QString KeyId;
    QByteArray Secret;
    bool IsComplete() const { return !Url.isEmpty() && !KeyId.isEmpty() && !Secret.isEmpty(); }
};

// The addresses of the servers the program talks to. With no BaseUrl in the settings the
// reference server runs inside the program: started on first use on 127.0.0.1 with a free
// port, open registration and its data under AppDataLocation + "/server", stopped when
// the link is destroyed. BaseUrl() may be called from any thread once Start() has run on
// the main thread. StartInBackground() begins that start on a thread of its own, so that
// loading the server's content overlaps the sign-in dialog; Start() then waits for it.
class TServerLink
{
public:
    explicit TServerLink(TServerSettings settings);
    ~TServerLink();
    TServerLink(const TServerLink &) = delete;
    TServerLink &operator=(const TServerLink &) = delete;

    // Starts the embedded server when it is the one in use and not running yet. False
    // when it cannot start (the base URL then stays empty).
    bool Start();
    // Starts the embedded server on a thread of its own (nothing for a configured server or
    // when it runs or is starting). Start() waits for this start and tries again if it
    // failed; the destructor waits for it too.
    void StartInBackground();
    // The application server's base URL without a trailing "/"; empty before Start() of
    // the embedded server or when it failed.
    QString BaseUrl() const;
    // Sound store and bucket: the configured address, else the embedded server's bucket
    // (for the bucket) or the application server's.
    QString SoundUrl() const;
    QString BucketUrl() const;
    // The bucket's address, name ("vocamo" unless configured) and key pair: those of the
    // settings, else the embedded server's (issued by it at its first start). Incomplete
    // when neither names a key pair.
    TBucketAccess Bucket() const;
    QString CaFile() const { return m_settings.CaFile; }
    bool UsesEmbeddedServer() const { return m_settings.BaseUrl.isEmpty(); }
    // The configured or embedded server is on this machine.
    bool IsLocal() const;
    // A name of the server in use that stays the same between runs: the configured base
    // URL, or "embedded:" + the embedded server's data folder (its port changes). Queued
    // requests are sent only to the server they were made for.
    QString Identity() const;
    // The embedded server, when it runs.
    TReferenceServer *EmbeddedServer() const
    {
        std::lock_guard lock(m_mutex);
        return m_server.get();
    }

private:
    bool startEmbedded();

    TServerSettings m_settings;
    std::unique_ptr<TReferenceServer> m_server;
    mutable std::mutex m_mutex;
    QString m_embeddedUrl;
    std::mutex m_startMutex; // held by a start from begin to end
    std::thread m_starter;
};
