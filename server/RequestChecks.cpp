#include "RequestChecks.h"

#include "sync/protocol/Protocol.h"

#include <QUrl>

namespace {

// The host part of a Host header ("name", "name:port", "[v6]:port"), lower case. A client
// sends the same Host on every request, so the last one read on this thread is kept.
QString HostPart(const QString &host)
{
    thread_local QString lastHost, lastName;
    if (host == lastHost)
        return lastName;
    const QUrl url(QStringLiteral("http://") + host.trimmed());
    lastName = url.isValid() ? url.host().toLower() : QString();
    lastHost = host;
    return lastName;
}

bool Served(const QString &name, const QStringList &hosts)
{
    return hosts.isEmpty() || hosts.contains(name, Qt::CaseInsensitive);
}

} // namespace

QString RefusedHeaders(const QString &contentType, const QString &host, const QString &origin,
                       const QStringList &hosts)
{
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    if (type.compare(QLatin1String(Protocol::JsonContentType), Qt::CaseInsensitive) != 0)
        return QStringLiteral("the body must be %1").arg(QLatin1String(Protocol::JsonContentType));
    const QString name = HostPart(host);
    if (name.isEmpty() || !Served(name, hosts))
        return QStringLiteral("this server does not serve the host %1").arg(host);
    // A page of another site (or a sandboxed one, "null") is refused; the program sends no Origin.
    if (!origin.isEmpty()) {
        const QUrl url(origin.trimmed());
        if (!url.isValid() || url.host().compare(name, Qt::CaseInsensitive) != 0)
            return QStringLiteral("requests from %1 are not accepted").arg(origin);
    }
    return {};
}

QStringList DefaultHostNames(const QString &listen)
{
    if (listen.startsWith(QLatin1String("127.")) || listen == QLatin1String("::1")
        || listen.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("::1"),
                listen.toLower()};
    return {};
}
