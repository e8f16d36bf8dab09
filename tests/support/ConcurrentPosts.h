#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Posts JSON bodies to baseUrl + path from `clients` threads at once, each with its own
// connection (kept alive between its requests when keepAlive), `requestsPerClient` bodies
// each, one after another; body(client, request) gives each body (called on the posting
// threads); every request carries the session token when one is given. Returns how many
// requests were not answered with a JSON object whose "code" is 0.
int PostConcurrently(const QString &baseUrl, const QString &path, int clients, int requestsPerClient,
                     const std::function<QByteArray(int client, int request)> &body, bool keepAlive = false,
                     const QString &session = {});
