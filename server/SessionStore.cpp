#include "SessionStore.h"

#include <openssl/rand.h>

#include <QByteArray>

#include <algorithm>

TSessionStore::TSessionStore(std::chrono::milliseconds lifetime)
    : m_lifetime(std::max(lifetime, std::chrono::milliseconds(1)))
{}

QString TSessionStore::open(int userId)
{
    QByteArray bytes(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size())) != 1)
        return {};
    QString token = QString::fromLatin1(bytes.toHex());
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(m_mutex);
    sweep(now);
    // Keep the newest sessions of the account: a client that signs in again and again
    // does not make the table grow.
    QList<QString> own;
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
        if (it->userId == userId)
            own.append(it.key());
    }
    if (own.size() >= kPerAccount) {
        std::sort(own.begin(), own.end(), [this](const QString &a, const QString &b) {
            return m_sessions.value(a).opened < m_sessions.value(b).opened;
        });
        for (qsizetype i = 0; i <= own.size() - kPerAccount; ++i)
            m_sessions.remove(own.at(i));
    }
    m_sessions.insert(token, Session{userId, now + m_lifetime, now});
    return token;
}

int TSessionStore::accountOf(const QString &token)
{
    if (token.isEmpty())
        return 0;
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(m_mutex);
    const auto found = m_sessions.constFind(token);
    if (found == m_sessions.cend())
        return 0;
    if (found->expires <= now) {
        m_sessions.erase(found);
        return 0;
    }
    return found->userId;
}

void TSessionStore::sweep(Clock::time_point now)
{
    if (now - m_lastSweep < std::chrono::seconds(60) && m_sessions.size() < 10000)
        return;
    m_lastSweep = now;
    m_sessions.removeIf([now](const auto &entry) { return entry.value().expires <= now; });
}
