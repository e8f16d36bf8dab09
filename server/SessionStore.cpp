/*
 * Hands out random session tokens and turns tokens back into accounts, with the account store as
 * the record and a local hash as a short-lived memory of it. open() writes the new session through
 * the store, then forgets every remembered token of that account before remembering the new one.
 * accountOf() answers from memory while an entry is unexpired and younger than kRecheck, and
 * otherwise asks the store and either refreshes or drops the entry. The hash is touched only under
 * m_mutex, and store calls run outside it.
 */
#include "SessionStore.h"

#include "AccountStore.h"

#include <openssl/rand.h>

#include <QByteArray>
#include <QDateTime>

#include <algorithm>

TSessionStore::TSessionStore(TAccountStore &store, std::chrono::milliseconds lifetime)
    : m_store(store), m_lifetime(std::max(lifetime, std::chrono::milliseconds(1)))
{}

QString TSessionStore::open(int userId)
{
    QByteArray bytes(32, '\0');
    // 32 random bytes give a 64-character hex token; if the generator fails, the result is empty,
    // just as when the store fails.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size())) != 1)
        return {};
    QString token = QString::fromLatin1(bytes.toHex());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 expires = now + m_lifetime.count();
    if (!m_store.openSession(token, userId, now, expires, kPerAccount))
        return {};
    {
        // Opening may have ended the account's oldest session.
        std::lock_guard lock(m_mutex);
        // The store may have ended any one of this account's sessions, so all of its remembered
        // tokens are dropped; each is read from the store again on its next use.
        m_known.removeIf([userId](const auto &entry) { return entry.value().userId == userId; });
    }
    remember(token, Known{userId, expires, now});
    return token;
}

int TSessionStore::accountOf(const QString &token)
{
    if (token.isEmpty())
        return 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_known.constFind(token);
        // For example, an entry read at 10000 ms is believed until 14999 ms; a request at 15000 ms
        // goes to the store.
        if (found != m_known.cend() && now < found->expiresMs && now - found->readMs < kRecheck.count())
            return found->userId;
    }
    Known known{0, 0, now};
    // The store fills in the expiry, and readMs is set to now so the next kRecheck window starts
    // here.
    known.userId = m_store.sessionAccount(token, now, &known.expiresMs);
    if (known.userId == 0) {
        std::lock_guard lock(m_mutex);
        m_known.remove(token);
        return 0;
    }
    remember(token, known);
    return known.userId;
}

void TSessionStore::remember(const QString &token, const Known &known)
{
    std::lock_guard lock(m_mutex);
    // When the memory is full it is emptied whole, and every token then costs one store read until
    // it is remembered again.
    if (m_known.size() >= kRemembered)
        m_known.clear();
    m_known.insert(token, known);
}
