#pragma once

#include <QString>

#include <chrono>

class TAccountStore;

// The signed-in sessions of the reference server: a random token handed out at sign-in,
// naming one account until it expires. Kept in the server's database, so that every
// server on one database knows every session and a restart signs no one out.
// Thread-safe.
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

private:
    TAccountStore &m_store;
    std::chrono::milliseconds m_lifetime;
};
