#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>

class TAccountStore;

// The signed-in sessions of the reference server: a random token handed out at sign-in,
// naming one account until it expires. Kept in the server's database, so that every
// server on one database knows every session and a restart signs no one out. A token
// read from the database is remembered with its account and expiry, and believed without
// asking the database again for kRecheck (never past its expiry): the requests of a
// signed-in learner cost no database read. A session ended on this server is forgotten at
// once; one ended on another server of the same database (its account signed in more than
// kPerAccount times there) is refused here within kRecheck. Thread-safe.
class TSessionStore
{
public:
    TSessionStore(TAccountStore &store, std::chrono::milliseconds lifetime);

    // A new token for the account, valid for the lifetime from now; empty when the store
    // failed. An account keeps at most kPerAccount sessions; opening one more ends its oldest.
    QString open(int userId);
    // The account of a living session, 0 when the token is unknown or expired.
    int accountOf(const QString &token);
    std::chrono::milliseconds lifetime() const { return m_lifetime; }

    static constexpr int kPerAccount = 16;
    static constexpr std::chrono::milliseconds kRecheck{5000};
    // Tokens remembered at most; past it the oldest memory is dropped whole.
    static constexpr qsizetype kRemembered = 100000;

private:
    struct Known
    {
        int userId = 0;
        qint64 expiresMs = 0, readMs = 0;
    };
    void remember(const QString &token, const Known &known);

    TAccountStore &m_store;
    std::chrono::milliseconds m_lifetime;
    std::mutex m_mutex;
    QHash<QString, Known> m_known;
};
