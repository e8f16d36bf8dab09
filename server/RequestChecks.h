#pragma once

#include <QString>
#include <QStringList>

// The headers a request of the operation endpoint must carry, judged before its body is
// read: the content type application/json (a web page cannot send that across sites
// without asking first), a Host the server serves (no DNS rebinding) and no Origin of a
// site other than the server itself. `hosts` are the names the server answers to (empty:
// any). Empty when the request may pass, else the reason it is refused.
QString RefusedHeaders(const QString &contentType, const QString &host, const QString &origin,
                       const QStringList &hosts);

// The host names a server listening on `listen` answers to when none are configured: the
// loopback names for a loopback address, any name (empty list) otherwise.
QStringList DefaultHostNames(const QString &listen);
