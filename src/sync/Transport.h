#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <curl/curl.h>

#include <memory>

// One HTTP(S) POST through libcurl, blocking: JSON in UTF-8, certificates verified. When
// caFile is set it is the only certificate authority trusted. A redirect is followed only
// to the same https origin (scheme, host and port), so a body never goes elsewhere or in
// clear; plain http is used only for this machine (loopback); an answer longer than
// MaxAnswerBytes is cut off and counts as not reached.
struct THttpAnswer
{
    bool Reached = false; // the server answered with an HTTP status
    long Status = 0;
    QByteArray Body;
    QString Error; // why it was not reached
};

inline constexpr int RequestTimeoutMs = 5000;
inline constexpr qsizetype MaxAnswerBytes = 32 * 1024 * 1024;

// `headers`: further request headers, each "Name: value".
THttpAnswer HttpPostJson(const QString &url, const QByteArray &body, const QString &caFile,
                         const QList<QByteArray> &headers = {}, int timeoutMs = RequestTimeoutMs);

// True when the address may carry requests: https, or http to this machine.
bool IsAllowedServerUrl(const QString &url);
// True when `to` is the same https origin as `from` (scheme, host and port).
bool IsSameHttpsOrigin(const QString &from, const QString &to);

struct TCurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct TCurlListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using TCurl = std::unique_ptr<CURL, TCurlDeleter>;
using TCurlList = std::unique_ptr<curl_slist, TCurlListDeleter>;

// A new easy handle (libcurl is initialised once per process); null when libcurl fails.
TCurl NewCurl();

// The settings every transfer of the program shares: whole-transfer and connect time-outs,
// no signals (transfers run on worker threads), peer and host verified. A non-empty
// `authorities` (a CA file path, 8-bit encoded) is then the only trusted authority; the
// array must outlive the transfer.
void SetVerifiedTransfer(CURL *handle, int timeoutMs, const QByteArray &authorities);
