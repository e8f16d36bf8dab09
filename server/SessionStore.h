#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>

// The signed-in sessions of the reference server: a random token handed out at sign-in,
// naming one account until it expires. Held in memory: a restart of the server signs
// everyone out (the program signs in again by itself). Thread-safe.
class TSessionStore
{
public:
    using Clock = std::chrono::steady_clock;

    explicit TSessionStore(std::chrono::milliseconds lifetime);

    // A new token for the account, valid for the lifetime from now. An account keeps at
    // most kPerAccount sessions; opening one more ends its oldest.
    QString open(int userId);
    // The account of a living session, 0 when the token is unknown or expired.
    int accountOf(const QString &token);
    std::chrono::milliseconds lifetime() const { return m_lifetime; }

    static constexpr int kPerAccount = 16;

private:
    struct Session
    {
        int userId = 0;
        Clock::time_point expires;
        Clock::time_point opened;
    };
    void sweep(Clock::time_point now);

    std::chrono::milliseconds m_lifetime;
    std::mutex m_mutex;
    QHash<QString, Session> m_sessions;
    Clock::time_point m_lastSweep;
};
