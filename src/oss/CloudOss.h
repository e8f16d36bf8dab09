#pragma once

#include "oss/ThreadPool.h"
#include "store/ObjectStorage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

class QIODevice;

// A name=value list describing a request (its headers or its parameters). Names are found
// without regard to letter case; a value set to the empty string keeps its name in the list
// and reads back empty.
class TCloudOssOption
{
public:
    void SetValue(const QString &name, const QString &value);
    QString Value(const QString &name) const;
    bool Has(const QString &name) const;
    // The names in alphabetical order without regard to case.
    QStringList SortedNames() const;

private:
    QList<QPair<QString, QString>> m_items;
};

// What Send read back.
struct TCloudOssResponse
{
    int Status = 0; // the HTTP status; 0 when no answer came
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;       // the answer in memory (an error answer also when a sink was given)
    qint64 Received = 0;   // bytes written to the sink
    bool Complete = false; // the transfer ended without a transport error
    QString Error;         // libcurl's reason when it did not
    QByteArray SentMd5;    // the MD5 of the body sent, when there was one

    // The value of the first header of that name (any letter case); empty when absent.
    QByteArray Header(const QByteArray &name) const;
};

// Where the bucket is and how requests are signed.
struct TCloudOssConfig
{
    QString BaseUrl;                           // objects are at BaseUrl + key; ends in "/"
    QString Host;                              // the Host header; empty = host[:port] of BaseUrl
    QString Bucket = QStringLiteral("vocamo"); // signed in every canonical resource
    QString AccessKeyId;
    QByteArray AccessKeySecret;
    QString CaFile;                          // PEM authorities trusted instead of the system's
    qint64 MaxObjectBytes = qint64(1) << 30; // a download larger than this is refused

    bool IsUsable() const
    {
        return !BaseUrl.isEmpty() && !AccessKeyId.isEmpty() && !AccessKeySecret.isEmpty();
    }
};

// One part of a part-wise transfer, queued on a pool.
class TPartRequest : public TWorkItem
{
public:
    QString Method;
    QString Url;
    QString StringToSign; // signed anew, with a fresh Date, before every attempt
    QString Resource;     // the canonical resource the signature ends with
    TCloudOssOption Params;
    TCloudOssOption Headers;
    int PartNumber = 0; // from 1
    qint64 Offset = 0;  // the part's bytes in the file or object
    qint64 Length = 0;
    QString TargetFile; // a download part: the file its bytes go into, at Offset

    QString Description() const override;
};

// The program's client of one object-storage bucket: signed REST requests (HMAC-SHA1 over
// the canonical string, "Authorization: OSS id:signature"), download of an object into a
// file and upload of a file as an object, each synchronous on the calling thread, and
// part-wise transfers on two worker pools. Bodies stream from and to files; no request
// holds a whole object in memory. Signals may come from pool threads (connect them queued
// to reach the user-interface thread).
class TCloudOss : public QObject, public TObjectStorage
{
    Q_OBJECT

public:
    static constexpr qint64 kDefaultPartSize = qint64(8) << 20;
    // Answers kept in memory (XML, error texts) are cut off beyond this.
    static constexpr qsizetype kMaxMemoryBody = 1 << 20;

    explicit TCloudOss(TCloudOssConfig config, QObject *parent = nullptr);
    ~TCloudOss() override;

    // Downloads object key into localFile; true when the status was 200 or 206 and the whole
    // body was written. Otherwise localFile is untouched. Emits DownloadDone on success.
    bool GetObject(const QString &key, const QString &localFile) override;
    // Uploads localFile as object key with the content type of its extension (none when the
    // extension is not in the MIME table); true on status 200, which also emits UploadDone.
    bool PutObject(const QString &localFile, const QString &key) override;
    bool ObjectExists(const QString &key) override;

    // The one request primitive: sends method to url with the headers whose values are not
    // empty (sorted by name) and "Authorization: OSS id:HmacSha1Base64(stringToSign)"; the
    // body from params "content", or "fileUpload" (with "seekTo" and "length" a slice of
    // it). A 200/206 answer body goes to sink when one is given, any other answer to
    // response.Body. Redirects are not followed. Transport errors end up in response.
    void Send(const TCloudOssOption &headers, const TCloudOssOption &params, TCloudOssResponse &response,
              const QString &stringToSign, const QString &url, const QString &method,
              QIODevice *sink = nullptr) const;

    // Part-wise transfers, one at a time. StartUpload starts a multipart upload of localFile
    // as key and queues its parts; StartDownload probes key's size and queues its byte
    // ranges, joined into localFile at the end. False when another transfer runs or the
    // start failed. The end comes as UploadDone / DownloadDone or TransferFailed.
    bool StartUpload(const QString &localFile, const QString &key, qint64 partSize = kDefaultPartSize);
    bool StartDownload(const QString &key, const QString &localFile, qint64 partSize = kDefaultPartSize);
    bool IsTransferring() const { return m_transferring.load(); }

    // The pool handlers.
    void UploadPart(TThreadsPool &pool, TWorkItem &request, TProcessorThread &thread);
    void DownloadPart(TThreadsPool &pool, TWorkItem &request, TProcessorThread &thread);
    void CompleteUpload(TThreadsPool &pool, TEmptyKind kind);
    void JoinParts(TThreadsPool &pool, TEmptyKind kind);

    QString ObjectUrl(const QString &key) const;
    QStringList PartTags() const;
    TThreadsPool &UploadPool() { return *m_uploadPool; }
    TThreadsPool &DownloadPool() { return *m_downloadPool; }
    const TCloudOssConfig &Config() const { return m_config; }

    // How often a part is sent before the transfer gives up on it.
    std::atomic<int> PartAttempts{100};

    // "Linux <kernel version>" for the user agent.
    static QString OsVersion();

signals:
    void DownloadDone();
    void UploadDone();
    // A part finished: `finished` of `total`.
    void PartDone(int finished, int total);
    void TransferFailed(const QString &reason);

private:
    // Date, Host and the given Content-MD5 / Content-Type, signed for verb and resource.
    TCloudOssOption SignedHeaders(const QString &verb, const QString &resource, const QString &contentMd5,
                                  const QString &contentType, QString &stringToSign) const;
    void Resign(TPartRequest &request) const;
    void FinishTransfer();
    void Fail(const QString &reason);

    TCloudOssConfig m_config;
    mutable std::mutex m_lock; // the state of the part-wise transfer below
    QStringList m_partTags;
    QString m_objectKey; // the key of an upload, the local target of a download
    QString m_uploadId;
    QString m_partialFile; // a download's ranges land here before it becomes the target
    QList<qint64> m_partLengths;
    int m_partsDone = 0;
    int m_partsFailed = 0;
    int m_partsTotal = 0;
    std::atomic<bool> m_transferring{false};
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<TThreadsPool> m_uploadPool;
    std::unique_ptr<TThreadsPool> m_downloadPool;
};

// "%.5d=" + etag: one entry of the part list.
QString PartTag(int partNumber, const QString &etag);
// The body completing a multipart upload: the part tags sorted, each as <Part> with its
// number (no leading zeros) and ETag, in an XML document declared as utf-8.
QByteArray CompleteMultipartXml(QStringList partTags);
// Whether a part's ETag fits the MD5 of the bytes sent: a 32-digit hex tag (quoted or not)
// must be that digest; another non-empty tag cannot be checked and passes; none fails.
bool EtagMatches(const QByteArray &etag, const QByteArray &md5);
// The UploadId of an initiation answer; empty when there is none.
QString UploadIdOf(const QByteArray &initiateAnswer);
