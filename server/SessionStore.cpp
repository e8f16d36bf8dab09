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
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size())) != 1)
        return {};
    QString token = QString::fromLatin1(bytes.toHex());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!m_store.openSession(token, userId, now, now + m_lifetime.count(), kPerAccount))
        return {};
    return token;
}

int TSessionStore::accountOf(const QString &token)
{
    if (token.isEmpty())
        return 0;
    return m_store.sessionAccount(token, QDateTime::currentMSecsSinceEpoch());
}
