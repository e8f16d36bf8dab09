/*
 * Client for a bucket store that sends signed HTTP requests through libcurl, either as single GET,
 * PUT and HEAD calls or as part-wise transfers. StartUpload opens a multipart upload and
 * StartDownload sizes the object and a partial file. Each of them queues one TPartRequest per part
 * on its own thread pool. The workers UploadPart and DownloadPart send a part with retries and
 * record the outcome under m_lock, and the pool's queue-empty callback, CompleteUpload or
 * JoinParts, finishes the object or reports failure through Fail. m_transferring lets only one
 * part-wise transfer run at a time, and FinishTransfer releases it.
 */
#include "oss/CloudOss.h"

#include "oss/MimeTable.h"
#include "sync/Transport.h"
#include "sync/protocol/BucketSigning.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>

using namespace BucketSigning;

namespace {

const QString kContentMd5 = QStringLiteral("Content-Md5");
const QString kContentType = QStringLiteral("Content-Type");
const QString kDate = QStringLiteral("Date");
const QString kHost = QStringLiteral("Host");
const QString kRange = QStringLiteral("Range");
const QString kFormType = QStringLiteral("application/x-www-form-urlencoded");
const QString kXmlType = QStringLiteral("application/xml");
// Workers a part-wise transfer keeps from its start; the pool may grow beyond them.
constexpr int kStartWorkers = 4;
constexpr long kConnectTimeoutMs = 5000;
// A transfer slower than 1 KiB/s for 30 s is given up.
constexpr long kLowSpeedBytes = 1024;
constexpr long kLowSpeedSeconds = 30;

// The request body: text in memory or a slice of a file, handed to libcurl piecewise.
struct TBodySource
{
    QByteArray memory;
    QFile file;
    qint64 remaining = 0;
    qint64 offset = 0;
    QCryptographicHash md5{QCryptographicHash::Md5}; // of the bytes handed over

    // Gives libcurl at most the bytes still owed to this part, and returns 0 at the end of the
    // part. A file body continues from wherever Send seeked it, so a slice starts at its offset.
    // Every byte handed over is added to md5, which becomes SentMd5, so an upload can compare the
    // server's ETag with the bytes that actually went out.
    static size_t Read(char *buffer, size_t size, size_t count, void *context)
    {
        auto *source = static_cast<TBodySource *>(context);
        const qint64 wanted = qMin(qint64(size * count), source->remaining);
        if (wanted <= 0)
            return 0;
        qint64 got = 0;
        if (source->file.isOpen()) {
            got = source->file.read(buffer, wanted);
            if (got <= 0)
                return CURL_READFUNC_ABORT; // the file shrank under us
        } else {
            got = wanted;
            memcpy(buffer, source->memory.constData() + source->offset, size_t(got));
            source->offset += got;
        }
        source->md5.addData(QByteArrayView(buffer, got));
        source->remaining -= got;
        return size_t(got);
    }
};

// The answer: headers, and the body to the sink (200/206) or to memory.
struct TAnswerTarget
{
    CURL *curl = nullptr;
    TCloudOssResponse *response = nullptr;
    QIODevice *sink = nullptr;
    qint64 limit = 0;

    // Only a 200 or 206 answer goes to the sink, so error texts land in Body, capped at
    // kMaxMemoryBody. Returning fewer bytes than were given makes libcurl end the transfer with an
    // error, which is how both size limits and a short sink write stop the request.
    static size_t Write(char *data, size_t size, size_t count, void *context)
    {
        auto *target = static_cast<TAnswerTarget *>(context);
        const size_t bytes = size * count;
        long status = 0;
        curl_easy_getinfo(target->curl, CURLINFO_RESPONSE_CODE, &status);
        TCloudOssResponse &response = *target->response;
        if (target->sink && (status == 200 || status == 206)) {
            if (response.Received + qint64(bytes) > target->limit)
                return 0; // more than any object may hold: stop
            if (target->sink->write(data, qint64(bytes)) != qint64(bytes))
                return 0;
            response.Received += qint64(bytes);
            return bytes;
        }
        if (response.Body.size() + qsizetype(bytes) > TCloudOss::kMaxMemoryBody)
            return 0;
        response.Body.append(data, qsizetype(bytes));
        return bytes;
    }

    static size_t Header(char *data, size_t size, size_t count, void *context)
    {
        auto *target = static_cast<TAnswerTarget *>(context);
        const size_t bytes = size * count;
        const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
        // Each status line starts the list again, so only the headers of the final answer are
        // kept. Lines with no colon, or one at the start, are skipped, including the blank line
        // that ends the headers.
        if (line.startsWith("HTTP/")) {
            target->response->Headers.clear(); // a new answer (after "100 Continue")
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            target->response->Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return bytes;
    }
};

} // namespace

// ---- TCloudOssOption ----

void TCloudOssOption::SetValue(const QString &name, const QString &value)
{
    for (auto &item : m_items) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
            item.second = value;
            return;
        }
    }
    m_items.append({name, value});
}

QString TCloudOssOption::Value(const QString &name) const
{
    for (const auto &item : m_items) {
        // An absent name and an empty value both give an empty string; Has tells the two apart.
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return item.second;
    }
    return {};
}

bool TCloudOssOption::Has(const QString &name) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const auto &item) { return item.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QStringList TCloudOssOption::SortedNames() const
{
    QStringList names;
    for (const auto &item : m_items)
        names << item.first;
    // Case-insensitive order; Send writes the headers in this order.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QByteArray TCloudOssResponse::Header(const QByteArray &name) const
{
    for (const auto &header : Headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

QString TPartRequest::Description() const
{
    return QStringLiteral("%1 part %2 of %3").arg(Method).arg(PartNumber).arg(Url);
}

// ---- free helpers ----

QString PartTag(int partNumber, const QString &etag)
{
    // Part numbers are padded to five digits so that sorting the tags as text gives numeric order:
    // "00002=..." comes before "00010=...", whereas "10" would sort before "2".
    return QStringLiteral("%1=%2").arg(partNumber, 5, 10, QLatin1Char('0')).arg(etag);
}

QByteArray CompleteMultipartXml(QStringList partTags)
{
    partTags.sort();
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(QStringLiteral("CompleteMultipartUpload"));
    for (const QString &tag : std::as_const(partTags)) {
        const qsizetype equals = tag.indexOf(QLatin1Char('='));
        writer.writeStartElement(QStringLiteral("Part"));
        // toInt drops the padding, turning "00010" into 10. The ETag is everything after the first
        // '=', and the padded number never contains one.
        writer.writeTextElement(QStringLiteral("PartNumber"), QString::number(tag.left(equals).toInt()));
        writer.writeTextElement(QStringLiteral("ETag"), tag.mid(equals + 1));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + xml;
}

bool EtagMatches(const QByteArray &etag, const QByteArray &md5)
{
    QByteArray tag = etag.trimmed();
    // Surrounding quotes are stripped from the ETag before the compare, and an empty tag never
    // matches.
    if (tag.size() >= 2 && tag.startsWith('"') && tag.endsWith('"'))
        tag = tag.mid(1, tag.size() - 2);
    if (tag.isEmpty())
        return false;
    static const QRegularExpression kHex(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    // Only a 32-digit hex tag is compared with the digest sent; any other tag shape is accepted as
    // it is.
    if (!kHex.match(QString::fromLatin1(tag)).hasMatch())
        return true; // not a digest of the part: nothing to compare
    return tag.compare(md5.toHex(), Qt::CaseInsensitive) == 0;
}

QString UploadIdOf(const QByteArray &initiateAnswer)
{
    QXmlStreamReader xml(initiateAnswer);
    while (!xml.atEnd()) {
        xml.readNext();
        // Returns the first UploadId element's text, or an empty string when the answer has none
        // or is not readable XML.
        if (xml.isStartElement() && xml.name() == QLatin1String("UploadId"))
            return xml.readElementText().trimmed();
    }
    return {};
}

// ---- TCloudOss ----

TCloudOss::TCloudOss(TCloudOssConfig config, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_uploadPool(std::make_unique<TThreadsPool>()),
      m_downloadPool(std::make_unique<TThreadsPool>())
{
    // A trailing slash lets ObjectUrl append a key directly.
    if (!m_config.BaseUrl.isEmpty() && !m_config.BaseUrl.endsWith(QLatin1Char('/')))
        m_config.BaseUrl += QLatin1Char('/');
    if (m_config.Host.isEmpty()) {
        const QUrl url(m_config.BaseUrl);
        // Host is derived from BaseUrl only when it was not configured, and it keeps an explicit
        // port, as in "host:8080".
        m_config.Host = url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
    }
    m_uploadPool->ThreadsMax = 10;
    m_downloadPool->ThreadsMax = 10;
    m_uploadPool->OnProcessRequest = [this](TThreadsPool &pool, TWorkItem &item, TProcessorThread &thread) {
        UploadPart(pool, item, thread);
    };
    m_uploadPool->OnQueueEmpty = [this](TThreadsPool &pool, TEmptyKind kind) { CompleteUpload(pool, kind); };
    m_downloadPool->OnProcessRequest = [this](TThreadsPool &pool, TWorkItem &item, TProcessorThread &thread) {
        DownloadPart(pool, item, thread);
    };
    m_downloadPool->OnQueueEmpty = [this](TThreadsPool &pool, TEmptyKind kind) { JoinParts(pool, kind); };
}

TCloudOss::~TCloudOss()
{
    // Set before the pools are released, so that part loops still running stop retrying.
    m_stopping = true; // parts stop retrying
    m_uploadPool.reset();
    m_downloadPool.reset();
    // A download that never reached JoinParts or Fail leaves its partial file behind, and it is
    // removed here.
    if (!m_partialFile.isEmpty())
        QFile::remove(m_partialFile);
}

QString TCloudOss::OsVersion()
{
    return QStringLiteral("Linux ") + QSysInfo::kernelVersion();
}

QString TCloudOss::ObjectUrl(const QString &key) const
{
    // The key is percent-encoded but keeps its slashes, so "a b/c" becomes "a%20b/c".
    return m_config.BaseUrl + QString::fromLatin1(QUrl::toPercentEncoding(key, "/"));
}

QStringList TCloudOss::PartTags() const
{
    std::lock_guard lock(m_lock);
    return m_partTags;
}

TCloudOssOption TCloudOss::SignedHeaders(const QString &verb, const QString &resource,
                                         const QString &contentMd5, const QString &contentType,
                                         QString &stringToSign) const
{
    const QString date = HttpDate();
    TCloudOssOption headers;
    headers.SetValue(kContentMd5, contentMd5);
    headers.SetValue(kContentType, contentType);
    headers.SetValue(kDate, date);
    headers.SetValue(kHost, m_config.Host);
    // The canonical resource is appended after the signed string that covers the verb, MD5, date
    // and type; the same date goes into both the headers and the signature.
    stringToSign = BucketSigning::StringToSign(verb, contentMd5, date, contentType) + resource;
    return headers;
}

void TCloudOss::Resign(TPartRequest &request) const
{
    // Every attempt gets a fresh date and a new string to sign, so a part that waited in the queue
    // or is being retried carries the time it is sent.
    const QString date = HttpDate();
    request.Headers.SetValue(kDate, date);
    request.StringToSign = BucketSigning::StringToSign(request.Method, request.Headers.Value(kContentMd5),
                                                       date, request.Headers.Value(kContentType))
                           + request.Resource;
}

void TCloudOss::Send(const TCloudOssOption &headers, const TCloudOssOption &params,
                     TCloudOssResponse &response, const QString &stringToSign, const QString &url,
                     const QString &method, QIODevice *sink) const
{
    // The response is reset first, so a failure before the request leaves Status 0 and Complete
    // false.
    response = TCloudOssResponse();
    TCurl curl = NewCurl();
    if (!curl) {
        response.Error = QStringLiteral("curl_easy_init failed");
        return;
    }
    CURL *handle = curl.get();

    // The body.
    TBodySource body;
    bool hasBody = false;
    if (params.Has(QStringLiteral("content"))) {
        body.memory = params.Value(QStringLiteral("content")).toUtf8();
        body.remaining = body.memory.size();
        hasBody = true;
    } else if (params.Has(QStringLiteral("fileUpload"))) {
        body.file.setFileName(params.Value(QStringLiteral("fileUpload")));
        if (!body.file.open(QIODevice::ReadOnly)) {
            response.Error = QStringLiteral("cannot read %1").arg(body.file.fileName());
            return;
        }
        body.remaining = body.file.size();
        // With seekTo, the body is exactly length bytes from offset; a range past the end of the
        // file, a negative value or a failed seek ends the call with an error before anything is
        // sent.
        if (params.Has(QStringLiteral("seekTo"))) {
            const qint64 offset = params.Value(QStringLiteral("seekTo")).toLongLong();
            const qint64 length = params.Value(QStringLiteral("length")).toLongLong();
            if (offset < 0 || length < 0 || offset + length > body.file.size() || !body.file.seek(offset)) {
                response.Error = QStringLiteral("the part lies outside %1").arg(body.file.fileName());
                return;
            }
            body.remaining = length;
        }
        hasBody = true;
    }

    // The headers: those with a value, sorted; an empty Content-Type also keeps libcurl from
    // sending one of its own.
    TCurlList list;
    curl_slist *lines = nullptr;
    for (const QString &name : headers.SortedNames()) {
        const QString value = headers.Value(name);
        // Empty header values are not sent. An empty Content-Type is sent as "Content-Type:",
        // which makes libcurl leave out the one it would add.
        if (!value.isEmpty())
            lines = curl_slist_append(lines, (name + QStringLiteral(": ") + value).toUtf8().constData());
        else if (name.compare(kContentType, Qt::CaseInsensitive) == 0)
            lines = curl_slist_append(lines, "Content-Type:");
    }
    const QString authorization = Authorization(m_config.AccessKeyId, m_config.AccessKeySecret, stringToSign);
    // Authorization is signed over stringToSign with the configured key pair and added after the
    // sorted headers.
    lines =
        curl_slist_append(lines, (QStringLiteral("Authorization: ") + authorization).toUtf8().constData());
    list.reset(lines);

    const QByteArray address = url.toUtf8();
    const QByteArray authorities = QFile::encodeName(m_config.CaFile);
    const QByteArray agent =
        (QStringLiteral("Mozilla/3.0 (compatible; oss-sdk-qorva/1.0.0; ") + OsVersion() + QLatin1Char(')'))
            .toUtf8();
    char error[CURL_ERROR_SIZE] = {};
    TAnswerTarget target{handle, &response, sink, m_config.MaxObjectBytes};

    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.get());
    SetVerifiedTransfer(handle, int(kConnectTimeoutMs), authorities);
    // No overall timeout, so a large part may take any time as long as it keeps above the
    // low-speed limit.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 0L); // large bodies: bounded by the speed limit
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    // Stops an answer larger than MaxObjectBytes when its size is announced in advance; the Write
    // callback stops one that is not announced.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_config.MaxObjectBytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, TAnswerTarget::Write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, TAnswerTarget::Header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &target);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    if (hasBody) {
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, TBodySource::Read);
        curl_easy_setopt(handle, CURLOPT_READDATA, &body);
    }

    const QString verb = method.toUpper();
    if (verb == QLatin1String("PUT")) {
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.remaining));
    } else if (verb == QLatin1String("POST")) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // A POST without a body gets empty POSTFIELDS, so libcurl sends a zero-length body rather
        // than using its default reader.
        if (!hasBody)
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.remaining));
    } else if (verb == QLatin1String("HEAD")) {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (verb != QLatin1String("GET")) {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, verb.toLatin1().constData());
    }

    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    // The status is read even when the transfer failed, so a caller can see an HTTP code alongside
    // Complete false.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response.Status = int(status);
    response.Complete = result == CURLE_OK;
    if (hasBody)
        response.SentMd5 = body.md5.result();
    if (!response.Complete)
        response.Error = QString::fromUtf8(error[0] ? error : curl_easy_strerror(result));
}

bool TCloudOss::GetObject(const QString &key, const QString &localFile)
{
    QString toSign;
    // The form Content-Type is only signed, since a GET carries no body; it must match the header
    // Send writes.
    const TCloudOssOption headers = SignedHeaders(
        QStringLiteral("GET"), CanonicalResource(m_config.Bucket, key), QString(), kFormType, toSign);
    // QSaveFile writes to a temporary file and replaces localFile only on commit, so a failed or
    // partial download leaves an existing file untouched.
    QSaveFile file(localFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    TCloudOssResponse response;
    Send(headers, TCloudOssOption(), response, toSign, ObjectUrl(key), QStringLiteral("GET"), &file);
    if ((response.Status == 200 || response.Status == 206) && response.Complete && file.commit()) {
        emit DownloadDone();
        return true;
    }
    file.cancelWriting();
    return false;
}

bool TCloudOss::PutObject(const QString &localFile, const QString &key)
{
    if (!QFileInfo(localFile).isFile())
        return false;
    QString toSign;
    const TCloudOssOption headers =
        SignedHeaders(QStringLiteral("PUT"), CanonicalResource(m_config.Bucket, key), QString(),
                      MimeTypeOf(ExtensionOf(localFile)), toSign);
    TCloudOssOption params;
    params.SetValue(QStringLiteral("fileUpload"), localFile);
    TCloudOssResponse response;
    Send(headers, params, response, toSign, ObjectUrl(key), QStringLiteral("PUT"));
    if (response.Status != 200 || !response.Complete)
        return false;
    emit UploadDone();
    return true;
}

bool TCloudOss::ObjectExists(const QString &key)
{
    QString toSign;
    const TCloudOssOption headers = SignedHeaders(
        QStringLiteral("HEAD"), CanonicalResource(m_config.Bucket, key), QString(), QString(), toSign);
    TCloudOssResponse response;
    Send(headers, TCloudOssOption(), response, toSign, ObjectUrl(key), QStringLiteral("HEAD"));
    // Any status other than 200 counts as missing, including a failed connection, which leaves the
    // status at 0.
    return response.Status == 200;
}

bool TCloudOss::StartUpload(const QString &localFile, const QString &key, qint64 partSize)
{
    const QFileInfo info(localFile);
    // exchange claims the transfer atomically: when one is already running, this call returns
    // false and leaves it alone. Every later failure must set the flag back.
    if (partSize <= 0 || !info.isFile() || m_transferring.exchange(true))
        return false;
    QString toSign;
    const TCloudOssOption headers =
        SignedHeaders(QStringLiteral("POST"), CanonicalResource(m_config.Bucket, key, QLatin1String(Uploads)),
                      QString(), QString(), toSign);
    TCloudOssResponse response;
    Send(headers, TCloudOssOption(), response, toSign, ObjectUrl(key) + QStringLiteral("?uploads"),
         QStringLiteral("POST"));
    const QString uploadId = response.Status == 200 ? UploadIdOf(response.Body) : QString();
    if (uploadId.isEmpty()) {
        m_transferring = false;
        return false;
    }
    const qint64 size = info.size();
    // The number of parts is the size divided by partSize, rounded up, and at least one: 10 MiB in
    // 4 MiB parts gives 3 parts, at offsets 0, 4 and 8 MiB, of lengths 4, 4 and 2 MiB. An empty
    // file gives one part of length 0.
    const int count = int(qMax<qint64>(1, (size + partSize - 1) / partSize));
    {
        std::lock_guard lock(m_lock);
        m_objectKey = key;
        m_uploadId = uploadId;
        m_partTags.clear();
        m_partsDone = m_partsFailed = 0;
        m_partsTotal = count;
    }
    m_uploadPool->TaskCount = count;
    m_uploadPool->ThreadsMin = quint32(qMin(count, kStartWorkers));
    for (int n = 1; n <= count; ++n) {
        auto request = std::make_unique<TPartRequest>();
        // The part number and upload id go both into the URL and into the signed resource.
        const QString query = QStringLiteral("partNumber=%1&uploadId=%2").arg(n).arg(uploadId);
        request->Method = QStringLiteral("PUT");
        request->Url = ObjectUrl(key) + QLatin1Char('?') + query;
        request->Resource = CanonicalResource(m_config.Bucket, key, query);
        request->PartNumber = n;
        request->Offset = (n - 1) * partSize;
        request->Length = qMin(partSize, size - request->Offset);
        request->Params.SetValue(QStringLiteral("fileUpload"), localFile);
        request->Params.SetValue(QStringLiteral("seekTo"), QString::number(request->Offset));
        request->Params.SetValue(QStringLiteral("length"), QString::number(request->Length));
        // Empty Content-Md5 and Content-Type values are signed as empty, and Send sends no
        // Content-Md5 and an empty Content-Type line.
        request->Headers.SetValue(kContentMd5, QString());
        request->Headers.SetValue(kContentType, QString());
        request->Headers.SetValue(kHost, m_config.Host);
        Resign(*request);
        m_uploadPool->AddRequest(std::move(request));
    }
    return true;
}

bool TCloudOss::StartDownload(const QString &key, const QString &localFile, qint64 partSize)
{
    if (partSize <= 0 || m_transferring.exchange(true))
        return false;
    QString toSign;
    const TCloudOssOption probe = SignedHeaders(
        QStringLiteral("HEAD"), CanonicalResource(m_config.Bucket, key), QString(), QString(), toSign);
    TCloudOssResponse response;
    Send(probe, TCloudOssOption(), response, toSign, ObjectUrl(key), QStringLiteral("HEAD"));
    bool sized = false;
    // The object's size comes from the HEAD answer's Content-Length; without a number there, the
    // download does not start.
    const qint64 size = response.Header("Content-Length").toLongLong(&sized);
    // The ranges are written straight into one file beside the target, which becomes the
    // target when every range has arrived.
    const QFileInfo targetInfo(localFile);
    // The partial file is hidden in the target's own directory, so the final rename stays within
    // one file system.
    QTemporaryFile partial(QDir(targetInfo.absolutePath())
                               .filePath(QStringLiteral(".%1.partial-XXXXXX").arg(targetInfo.fileName())));
    // The file must outlive this QTemporaryFile object, because the worker threads reopen it by
    // name.
    partial.setAutoRemove(false);
    if (response.Status != 200 || !sized || size < 0 || size > m_config.MaxObjectBytes || !partial.open()
        || !partial.resize(size)) {
        partial.remove();
        m_transferring = false;
        return false;
    }
    partial.close();
    const int count = int(qMax<qint64>(1, (size + partSize - 1) / partSize));
    {
        std::lock_guard lock(m_lock);
        // For a download, m_objectKey holds the local target path, which JoinParts renames the
        // partial file to.
        m_objectKey = localFile;
        m_partialFile = partial.fileName();
        m_partLengths.clear();
        m_partsDone = m_partsFailed = 0;
        m_partsTotal = count;
    }
    m_downloadPool->TaskCount = count;
    m_downloadPool->ThreadsMin = quint32(qMin(count, kStartWorkers));
    for (int n = 1; n <= count; ++n) {
        auto request = std::make_unique<TPartRequest>();
        request->Method = QStringLiteral("GET");
        request->Url = ObjectUrl(key);
        request->Resource = CanonicalResource(m_config.Bucket, key);
        request->PartNumber = n;
        request->Offset = (n - 1) * partSize;
        request->Length = qMin(partSize, size - request->Offset);
        request->TargetFile = partial.fileName();
        request->Headers.SetValue(kContentMd5, QString());
        request->Headers.SetValue(kContentType, kFormType);
        request->Headers.SetValue(kHost, m_config.Host);
        // Inclusive byte ranges: a 10-byte object in 4-byte parts asks for bytes=0-3, 4-7 and 8-9.
        // A zero-length part asks for no range, which gives a plain GET of the whole object.
        if (request->Length > 0)
            request->Headers.SetValue(kRange, QStringLiteral("bytes=%1-%2")
                                                  .arg(request->Offset)
                                                  .arg(request->Offset + request->Length - 1));
        {
            std::lock_guard lock(m_lock);
            m_partLengths.append(request->Length);
        }
        Resign(*request);
        m_downloadPool->AddRequest(std::move(request));
    }
    return true;
}

void TCloudOss::UploadPart(TThreadsPool &, TWorkItem &item, TProcessorThread &)
{
    auto &request = static_cast<TPartRequest &>(item);
    QByteArray etag;
    // Tries up to PartAttempts times, stopping early when the object is being destroyed; a part
    // succeeds only with a 200, a complete transfer and a matching ETag.
    for (int attempt = 0; attempt < PartAttempts && !m_stopping; ++attempt) {
        Resign(request);
        TCloudOssResponse response;
        Send(request.Headers, request.Params, response, request.StringToSign, request.Url, request.Method);
        // A part whose ETag is not the digest of the bytes sent arrived corrupted: again.
        if (response.Status == 200 && response.Complete
            && EtagMatches(response.Header("ETag"), response.SentMd5)) {
            etag = response.Header("ETag");
            break;
        }
    }
    int done = 0, total = 0;
    {
        std::lock_guard lock(m_lock);
        // A failed part is counted and emits no PartDone; CompleteUpload then reports the whole
        // upload as failed.
        if (etag.isEmpty()) {
            ++m_partsFailed;
            return;
        }
        m_partTags << PartTag(request.PartNumber, QString::fromLatin1(etag));
        done = ++m_partsDone;
        total = m_partsTotal;
    }
    // Emitted outside the lock, from the worker thread.
    emit PartDone(done, total);
}

void TCloudOss::DownloadPart(TThreadsPool &, TWorkItem &item, TProcessorThread &)
{
    auto &request = static_cast<TPartRequest &>(item);
    // The expected Content-Range prefix: for offset 4 and length 4 it is "bytes 4-7/", followed by
    // the total that the server adds.
    const QByteArray range = QStringLiteral("bytes %1-%2/")
                                 .arg(request.Offset)
                                 .arg(request.Offset + request.Length - 1)
                                 .toLatin1();
    bool stored = false;
    for (int attempt = 0; attempt < PartAttempts && !m_stopping && !stored; ++attempt) {
        Resign(request);
        QFile target(request.TargetFile);
        // The file is reopened and seeked on each attempt, so a retry overwrites the same range.
        // Other parts write through their own handles at other offsets.
        if (!target.open(QIODevice::ReadWrite) || !target.seek(request.Offset))
            break;
        TCloudOssResponse response;
        Send(request.Headers, request.Params, response, request.StringToSign, request.Url, request.Method,
             &target);
        // Exactly the bytes asked for: a ranged answer for this range, or the whole (empty or
        // one-part) object.
        const bool whole = response.Status == 200 && request.Offset == 0;
        const bool ranged = response.Status == 206 && response.Header("Content-Range").startsWith(range);
        stored =
            response.Complete && (whole || ranged) && response.Received == request.Length && target.flush();
    }
    int done = 0, total = 0;
    {
        std::lock_guard lock(m_lock);
        if (!stored) {
            ++m_partsFailed;
            return;
        }
        done = ++m_partsDone;
        total = m_partsTotal;
    }
    emit PartDone(done, total);
}

void TCloudOss::CompleteUpload(TThreadsPool &, TEmptyKind kind)
{
    // Acts only when processing has finished, not on other kinds of empty queue.
    if (kind != ekProcessingFinished)
        return;
    QStringList tags;
    QString key, uploadId;
    int failed = 0, total = 0;
    {
        std::lock_guard lock(m_lock);
        tags = m_partTags;
        key = m_objectKey;
        uploadId = m_uploadId;
        failed = m_partsFailed;
        total = m_partsTotal;
    }
    // Every part must have produced a tag; the count is checked against the total as well as the
    // failure counter.
    if (failed > 0 || tags.size() != total) {
        Fail(QStringLiteral("%1 of %2 parts could not be uploaded").arg(total - tags.size()).arg(total));
        return;
    }
    const QByteArray content = CompleteMultipartXml(tags);
    const QString query = QLatin1String(UploadId) + QLatin1Char('=') + uploadId;
    QString toSign;
    const TCloudOssOption headers =
        SignedHeaders(QStringLiteral("POST"), CanonicalResource(m_config.Bucket, key, query),
                      Md5Base64(content), kXmlType, toSign);
    TCloudOssOption params;
    params.SetValue(QStringLiteral("bucket"), m_config.Bucket);
    params.SetValue(QStringLiteral("method"), QStringLiteral("POST"));
    params.SetValue(QStringLiteral("object"), key);
    params.SetValue(QStringLiteral("uploadId"), uploadId);
    // Only "content" becomes the body that Send transmits.
    params.SetValue(QStringLiteral("content"), QString::fromUtf8(content));
    TCloudOssResponse response;
    Send(headers, params, response, toSign, ObjectUrl(key) + QLatin1Char('?') + query,
         QStringLiteral("POST"));
    if (response.Status != 200 || !response.Complete) {
        Fail(QStringLiteral("the bucket refused to complete the upload (HTTP %1)").arg(response.Status));
        return;
    }
    FinishTransfer();
    emit UploadDone();
}

void TCloudOss::JoinParts(TThreadsPool &pool, TEmptyKind kind)
{
    if (kind != ekProcessingFinished)
        return;
    QString target, partial;
    QList<qint64> lengths;
    int failed = 0;
    {
        std::lock_guard lock(m_lock);
        target = m_objectKey;
        partial = m_partialFile;
        lengths = m_partLengths;
        failed = m_partsFailed;
    }
    if (failed > 0) {
        Fail(QStringLiteral("%1 of %2 parts could not be downloaded").arg(failed).arg(lengths.size()));
        return;
    }
    // Every range is in place: the file must hold exactly their bytes, in order.
    qint64 expected = 0;
    for (const qint64 length : std::as_const(lengths))
        expected += length;
    // The part lengths must add up to the file's size and there must be one per queued task; a
    // mismatch means the parts do not cover the object.
    if (lengths.size() != pool.TaskCount || QFileInfo(partial).size() != expected) {
        Fail(QStringLiteral("the downloaded parts do not add up to the object"));
        return;
    }
    // std::rename replaces the target in one step, so no half-written target is ever visible.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        Fail(QStringLiteral("cannot write %1").arg(target));
        return;
    }
    FinishTransfer();
    emit DownloadDone();
}

void TCloudOss::FinishTransfer()
{
    QString partial;
    {
        std::lock_guard lock(m_lock);
        partial = m_partialFile;
        // Cleared under the lock, so the destructor does not try to remove the file a second time.
        m_partialFile.clear();
    }
    if (!partial.isEmpty())
        QFile::remove(partial); // gone already when it became the target
    // Idle workers may retire again.
    m_uploadPool->ThreadsMin = 0;
    m_downloadPool->ThreadsMin = 0;
    // Released last, so a new transfer cannot start while this one's state is still being reset.
    m_transferring = false;
}

void TCloudOss::Fail(const QString &reason)
{
    // State is reset before the signal, so a handler may start a new transfer straight away.
    FinishTransfer();
    emit TransferFailed(reason);
}
