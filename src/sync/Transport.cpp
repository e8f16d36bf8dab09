/*
 * Sends the blocking JSON POST through libcurl and follows redirects by hand. Each round of
 * HttpPostJson checks the address with IsAllowedServerUrl, builds a fresh easy handle and header
 * list, applies SetVerifiedTransfer and performs the request. A 3xx with a Location is followed
 * only while IsSameHttpsOrigin holds and fewer than kMaxRedirects were taken. collect gathers the
 * body and stops at MaxAnswerBytes. A libcurl failure, an oversized answer or a refused redirect
 * returns with Reached false and Body empty.
 */
#include "sync/Transport.h"

#include "sync/ServerSettings.h"

#include <QUrl>

#include <mutex>

namespace {

// libcurl write callback. Returning fewer bytes than offered aborts the transfer, which also
// catches bodies of unannounced length. Example: with 10 bytes of budget left, a 16-byte chunk
// returns 0.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    const size_t bytes = size * count;
    auto *body = static_cast<QByteArray *>(target);
    if (body->size() + qsizetype(bytes) > MaxAnswerBytes)
        return 0; // libcurl ends the transfer with a write error
    body->append(data, qsizetype(bytes));
    return bytes;
}

// redirects counts from 0, so five Locations are followed; the sixth (redirects == 5) is refused.
constexpr int kMaxRedirects = 5;

} // namespace

bool IsAllowedServerUrl(const QString &url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && IsLoopbackUrl(url));
}

bool IsSameHttpsOrigin(const QString &from, const QString &to)
{
    const QUrl a(from), b(to);
    return a.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && b.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

TCurl NewCurl()
{
    static std::once_flag once;
    // call_once keeps the global init to one run even when the first handles are made on several
    // threads at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return TCurl(curl_easy_init());
}

void SetVerifiedTransfer(CURL *handle, int timeoutMs, const QByteArray &authorities)
{
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // Level 2 requires the certificate's name to match the host, on top of verifying the chain.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!authorities.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, authorities.constData());
        // No directory of authorities is consulted, so the file is the only trust anchor.
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    }
}

THttpAnswer HttpPostJson(const QString &url, const QByteArray &body, const QString &caFile,
                         const QList<QByteArray> &headers, int timeoutMs)
{
    THttpAnswer answer;
    // address moves to each followed Location, while url keeps the first one for the caller.
    QString address = url;
    for (int redirects = 0;; ++redirects) {
        if (!IsAllowedServerUrl(address)) {
            answer.Error = QStringLiteral("refused: %1 is neither https nor this machine").arg(address);
            return answer;
        }
        // A fresh handle each round, so no option or connection state of the previous hop carries
        // over.
        TCurl curl = NewCurl();
        if (!curl) {
            answer.Error = QStringLiteral("curl_easy_init failed");
            return answer;
        }
        TCurlList list(curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
        curl_slist_append(list.get(), "Accept-Charset: utf-8");
        // An empty "Expect:" drops libcurl's own "Expect: 100-continue" for larger bodies, so the
        // body is sent without waiting for the server's go-ahead.
        curl_slist_append(list.get(), "Expect:");
        for (const QByteArray &header : headers)
            curl_slist_append(list.get(), header.constData());

        const QByteArray target = address.toUtf8();
        const QByteArray authorities = caFile.toLocal8Bit();
        char error[CURL_ERROR_SIZE] = {};
        CURL *handle = curl.get();
        curl_easy_setopt(handle, CURLOPT_URL, target.constData());
        // Only these two schemes may be performed, whatever the address says.
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.get());
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS; body belongs to the caller and lives through the
        // perform.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        // Redirects are judged here, one by one: never to another origin or to plain http.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        // Rejects an answer up front when its announced length is too large; collect covers the
        // rest.
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxAnswerBytes));
        SetVerifiedTransfer(handle, timeoutMs, authorities);
        // Cleared each round so that a redirect's body never stays in the answer.
        answer.Body.clear();
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer.Body);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);

        const CURLcode result = curl_easy_perform(handle);
        if (result != CURLE_OK) {
            // Both ways of exceeding the limit read as "too long". Other failures use libcurl's
            // detailed buffer when it was filled, else the generic text of the code.
            answer.Error = result == CURLE_WRITE_ERROR || result == CURLE_FILESIZE_EXCEEDED
                               ? QStringLiteral("the answer is longer than %1 bytes").arg(MaxAnswerBytes)
                               : QString::fromUtf8(error[0] ? error : curl_easy_strerror(result));
            answer.Body.clear();
            return answer;
        }
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        char *location = nullptr;
        // The Location as libcurl resolved it against the current address; it belongs to the
        // handle, so it is copied into next before the handle is freed.
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
        // A 3xx without a Location is not a redirect here; it returns as reached with that status.
        if (status >= 300 && status < 400 && location) {
            const QString next = QString::fromUtf8(location);
            if (redirects < kMaxRedirects && IsSameHttpsOrigin(address, next)) {
                address = next;
                continue;
            }
            answer.Error = QStringLiteral("refused the redirect from %1 to %2").arg(address, next);
            answer.Body.clear();
            return answer;
        }
        // Every status, 4xx and 5xx included, counts as reached; the caller judges it.
        answer.Status = status;
        answer.Reached = true;
        return answer;
    }
}
