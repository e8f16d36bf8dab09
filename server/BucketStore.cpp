/*
 * Serves an S3-style object bucket over cpp-httplib, keeping each object as a file under objects/,
 * each multipart upload as a folder under uploads/ and each incoming body in tmp/ until it is
 * renamed into place. TBucketStore::Register installs one GET, one PUT and one POST handler; each
 * first validates the key, then checks the signed Authorization header, then streams the body
 * through TIncomingFile, which hashes it and renames it over the target. A multipart upload takes
 * three steps: POST ?uploads writes a folder holding the key, PUTs store numbered parts with ETag
 * sidecars, and a completing POST joins the listed parts into one object and removes the folder.
 * TBucketServer owns the httplib server, plain or TLS, and runs its accept loop on a thread of its
 * own until stop joins it.
 */
#include "server/BucketStore.h"

#include "sync/protocol/BucketSigning.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBucket, "vocamo.bucket")

namespace {

const std::string kXml = "application/xml";
// Keys are measured in UTF-8 bytes, not characters, so a key of 400 three-byte characters (1200
// bytes) is refused.
constexpr qsizetype kMaxKeyBytes = 1023;
// Caps the part list of a completing POST at 1 MiB; it is checked against Content-Length and again
// while the body is read.
constexpr qsizetype kMaxCompletionBody = 1 << 20;
// Read size for serving GET ranges and for the fallback copy in AppendByReading.
constexpr qint64 kChunk = 256 * 1024;

// Each character is drawn from alphabet by the system generator; bounded(size) yields 0..size-1,
// so the terminating NUL is never picked. Used for temporary names, key pairs and upload ids.
QString RandomText(int length, const char *alphabet)
{
    const int size = int(qstrlen(alphabet));
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]);
    return text;
}

QString Header(const httplib::Request &request, const char *name)
{
    // An absent header comes back as an empty string, which callers treat as "not given".
    return QString::fromStdString(request.get_header_value(name));
}

// An XML answer: the root element holding one text element per (name, text).
void AnswerXml(httplib::Response &response, int status, const QString &root,
               const QList<QPair<QString, QString>> &children)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(root);
    for (const auto &[name, text] : children)
        writer.writeTextElement(name, text);
    writer.writeEndElement();
    writer.writeEndDocument();
    response.status = status;
    response.set_content(xml.constData(), size_t(xml.size()), kXml.c_str());
}

// Answers with an Error document holding Code and Message. PUT and POST pass bodyUnread=true on
// paths that answer before the body has been drained; GET never does.
void Fail(httplib::Response &response, int status, const char *code, const QString &message,
          bool bodyUnread = false)
{
    AnswerXml(response, status, QStringLiteral("Error"),
              {{QStringLiteral("Code"), QString::fromLatin1(code)}, {QStringLiteral("Message"), message}});
    if (bodyUnread)
        response.set_header("Connection", "close"); // the unread body must not pose as a request
}

QString EtagOf(const QByteArray &digest)
{
    // Quoted upper-case hex of the digest: an MD5 of 16 bytes gives 32 hex digits, 34 characters
    // with the quotes. Complete strips these quotes to get the raw digest back.
    return QLatin1Char('"') + QString::fromLatin1(digest.toHex().toUpper()) + QLatin1Char('"');
}

bool ReplaceFile(const QString &from, const QString &to)
{
    // std::rename replaces an existing target in one step on POSIX, where QFile::rename would
    // refuse one; tmp and objects lie under the same root.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A body streamed into a temporary file with its MD5; the file is removed unless kept.
class TIncomingFile
{
public:
    // The 24 random characters make clashes between concurrent bodies in tmp unlikely; Open
    // truncates in any case.
    explicit TIncomingFile(const QString &folder)
        : m_file(QDir(folder).filePath(RandomText(24, "abcdefghijklmnopqrstuvwxyz0123456789")
                                       + QStringLiteral(".tmp"))),
          m_md5(QCryptographicHash::Md5)
    {}
    // Each early return in a handler destroys the object and so deletes the partial body, unless
    // KeepAs succeeded.
    ~TIncomingFile()
    {
        m_file.close();
        if (!m_kept)
            m_file.remove();
    }
    bool Open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    // Size and digest grow before the write is checked; callers stop at the first false, so a
    // failed write is never followed by more data.
    bool Write(const char *data, size_t length)
    {
        m_size += qint64(length);
        m_md5.addData(QByteArrayView(data, qsizetype(length)));
        return m_file.write(data, qint64(length)) == qint64(length);
    }
    // Appends the whole of part (copied inside the kernel where it can), not hashed.
    bool Append(QFile &part)
    {
        // QFile buffers its writes while copy_file_range writes straight to the descriptor, so
        // without this flush earlier bytes could land after the copied ones.
        if (!m_file.flush())
            return false;
        qint64 left = part.size();
        while (left > 0) {
            // Null offsets make the kernel use and advance the current offsets of both
            // descriptors, so consecutive parts follow one another in the joined file.
            const ssize_t copied = copy_file_range(part.handle(), nullptr, m_file.handle(), nullptr,
                                                   size_t(qMin(left, kCopyStep)), 0);
            if (copied <= 0)
                return copied == 0 ? false : AppendByReading(part, left);
            left -= copied;
            m_size += copied;
        }
        return true;
    }
    qint64 Size() const { return m_size; }
    // Covers only bytes given to Write; appended parts are not hashed, which is why Complete
    // derives the joined ETag from the part digests instead.
    QByteArray Digest() const { return m_md5.result(); }
    // Closes the file and moves it to target (replacing what was there).
    bool KeepAs(const QString &target)
    {
        // The file is flushed and closed before the rename so every byte is under the new name; if
        // the rename fails m_kept stays false and the destructor removes the temporary file.
        if (!m_file.flush())
            return false;
        m_file.close();
        if (!ReplaceFile(m_file.fileName(), target))
            return false;
        m_kept = true;
        return true;
    }

private:
    // At most 1 GiB per copy_file_range call; larger parts take several rounds of the loop.
    static constexpr qint64 kCopyStep = qint64(1) << 30;

    // Where the kernel cannot copy between the two files: read and write the rest.
    bool AppendByReading(QFile &part, qint64 left)
    {
        // The kernel copy may already have taken part of the file, so reading resumes at
        // size-left. Example: 10 MiB part, 4 MiB copied, then failure: left is 6 MiB, the seek
        // goes to 4 MiB, and 24 chunks of 256 KiB follow.
        if (!part.seek(part.size() - left))
            return false;
        while (left > 0) {
            const QByteArray chunk = part.read(qMin(left, kChunk));
            if (chunk.isEmpty()
                || ::write(m_file.handle(), chunk.constData(), size_t(chunk.size())) != chunk.size())
                return false;
            left -= chunk.size();
            m_size += chunk.size();
        }
        return true;
    }

    QFile m_file;
    QCryptographicHash m_md5;
    // Bytes written so far by Write and Append, used for the size limits in PUT and Complete.
    qint64 m_size = 0;
    bool m_kept = false;
};

} // namespace

// An existing key file always wins: it is read and returned even when invalid, with *error set,
// and is never overwritten. Otherwise a new pair is issued: a 24-character id and a 30-character
// secret, saved under Bucket/KeyId and Bucket/Secret. A failed write returns empty keys, so
// callers must check isValid or *error.
TBucketKeys LoadOrIssueBucketKeys(const QString &dataDir, QString *error)
{
    const QString path = QDir(dataDir).filePath(QStringLiteral("bucket-keys.ini"));
    TBucketKeys keys;
    if (QFileInfo::exists(path)) {
        QSettings file(path, QSettings::IniFormat);
        keys.KeyId = file.value(QStringLiteral("Bucket/KeyId")).toString();
        keys.Secret = file.value(QStringLiteral("Bucket/Secret")).toString().toLatin1();
        if (!keys.isValid() && error)
            *error = QStringLiteral("%1 holds no valid key pair").arg(path);
        return keys;
    }
    keys.KeyId = RandomText(24, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    keys.Secret = RandomText(30, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789").toLatin1();
    QDir().mkpath(dataDir);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return {};
    }
    // The file holds the secret, so only the owner may read or write it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Written by hand in the INI form that the QSettings branch above reads back.
    file.write("[Bucket]\nKeyId=" + keys.KeyId.toLatin1() + "\nSecret=" + keys.Secret + "\n");
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return {};
    }
    return keys;
}

struct TBucketStore::Private
{
    std::mutex uploadsLock; // initiation and completion of multipart uploads

    QString objects, uploads, temp;
};

// The results of mkpath are not checked here; a missing folder shows up later when
// TIncomingFile::Open or KeepAs fails.
TBucketStore::TBucketStore(TBucketOptions options)
    : d(std::make_unique<Private>()), m_options(std::move(options))
{
    const QDir root(m_options.folder);
    d->objects = root.filePath(QStringLiteral("objects"));
    d->uploads = root.filePath(QStringLiteral("uploads"));
    d->temp = root.filePath(QStringLiteral("tmp"));
    QDir().mkpath(d->objects);
    QDir().mkpath(d->uploads);
    QDir().mkpath(d->temp);
}

TBucketStore::~TBucketStore() = default;

// Refuses empty keys, keys over 1023 UTF-8 bytes, a leading slash, control characters, DEL and
// backslash, then any empty, "." or ".." segment. Examples: "a/../b", "a//b" and "a/" are refused,
// "a/b.txt" passes.
bool TBucketStore::IsSafeKey(const QString &key)
{
    if (key.isEmpty() || key.toUtf8().size() > kMaxKeyBytes || key.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : key) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\'))
            return false;
    }
    const QStringList segments = key.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

QString TBucketStore::ObjectPath(const QString &key) const
{
    if (!IsSafeKey(key))
        return {};
    QString path = QDir::cleanPath(d->objects + QLatin1Char('/') + key);
    // Defence in depth: the cleaned path must still lie below the objects folder.
    if (!path.startsWith(d->objects + QLatin1Char('/')))
        return {};
    return path;
}

void TBucketStore::Register(httplib::Server &server)
{
    const qint64 limit = qMax(m_options.maxObjectBytes, m_options.maxPartBytes);
    // One setting covers both kinds of body, so it takes the larger limit; the PUT handler then
    // applies the limit of the kind at hand.
    server.set_payload_max_length(size_t(limit));

    // The key of a request, or empty (with the refusal answered and logged).
    const auto keyOf = [this](const httplib::Request &request, httplib::Response &response, bool bodyUnread) {
        // The key is the path without its leading slash; a bare "/" gives an empty key, which
        // IsSafeKey refuses.
        QString key = request.path.size() > 1 ? QString::fromStdString(request.path.substr(1)) : QString();
        if (IsSafeKey(key) && request.path.find('\0') == std::string::npos)
            return key;
        // The path is logged percent-encoded so control bytes in a refused key never reach the log
        // raw.
        qCWarning(lcBucket).noquote()
            << "refused key" << QString::fromStdString(request.path).toUtf8().toPercentEncoding("/") << "from"
            << QString::fromStdString(request.remote_addr);
        Fail(response, 400, "InvalidObjectName", QStringLiteral("the object key is not allowed"), bodyUnread);
        return QString();
    };

    // The signed sub-resources of the request in name order, or nullopt for an unknown one.
    const auto subResources = [](const httplib::Request &request) {
        // Joins the PartNumber, UploadId and Uploads parameters in this fixed order, whatever
        // their order in the query; any other parameter is left out of the signed resource.
        QStringList parts;
        if (request.has_param(BucketSigning::PartNumber))
            parts << QLatin1String(BucketSigning::PartNumber) + QLatin1Char('=')
                         + QString::fromStdString(request.get_param_value(BucketSigning::PartNumber));
        if (request.has_param(BucketSigning::UploadId))
            parts << QLatin1String(BucketSigning::UploadId) + QLatin1Char('=')
                         + QString::fromStdString(request.get_param_value(BucketSigning::UploadId));
        if (request.has_param(BucketSigning::Uploads))
            parts << QLatin1String(BucketSigning::Uploads);
        return parts.join(QLatin1Char('&'));
    };

    // True when the request is signed with the bucket's key within the allowed skew.
    const auto authorised = [this, subResources](const httplib::Request &request, httplib::Response &response,
                                                 const QString &key, bool bodyUnread) {
        const QString authorization = Header(request, "Authorization");
        const QString scheme = QLatin1String(BucketSigning::Scheme);
        // The last colon splits the header: everything between the scheme and it is the key id,
        // everything after it the signature. A colon before the end of the scheme means the header
        // is not in the signed form.
        const qsizetype colon = authorization.lastIndexOf(QLatin1Char(':'));
        if (!authorization.startsWith(scheme) || colon < scheme.size()) {
            Fail(response, 403, "AccessDenied", QStringLiteral("the request is not signed"), bodyUnread);
            return false;
        }
        const QString keyId = authorization.mid(scheme.size(), colon - scheme.size());
        if (keyId != m_options.keys.KeyId) {
            Fail(response, 403, "InvalidAccessKeyId", QStringLiteral("unknown access key id"), bodyUnread);
            return false;
        }
        const QString date = Header(request, "Date");
        const QDateTime moment = BucketSigning::ParseHttpDate(date);
        if (!moment.isValid()) {
            Fail(response, 403, "AccessDenied", QStringLiteral("the Date header is missing or malformed"),
                 bodyUnread);
            return false;
        }
        // Skew counts in both directions, so a Date too far in the future fails like a stale one.
        if (qAbs(moment.secsTo(QDateTime::currentDateTimeUtc())) > BucketSigning::MaxSkewSeconds) {
            Fail(response, 403, "RequestTimeTooSkewed",
                 QStringLiteral("the Date header differs from the server's time by more than 15 minutes"),
                 bodyUnread);
            return false;
        }
        // The signed text joins method, Content-MD5, Date and Content-Type with the canonical
        // resource of bucket, key and sub-resources; Content-MD5 is signed here but checked
        // against the body only after it is read.
        const QString toSign =
            BucketSigning::StringToSign(QString::fromStdString(request.method),
                                        Header(request, "Content-MD5"), date, Header(request, "Content-Type"))
            + BucketSigning::CanonicalResource(m_options.bucket, key, subResources(request));
        const QByteArray expected =
            BucketSigning::HmacSha1Base64(toSign.toUtf8(), m_options.keys.Secret).toLatin1();
        const QByteArray given = authorization.mid(colon + 1).toLatin1();
        // Compared in constant time.
        bool same = expected.size() == given.size();
        // The loop never exits at the first differing byte, so timing does not show where a
        // mismatch lies; a length mismatch is refused without comparing.
        unsigned char difference = 0;
        for (qsizetype i = 0; same && i < expected.size(); ++i)
            difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
        if (!same || difference != 0) {
            Fail(response, 403, "SignatureDoesNotMatch", QStringLiteral("the signature does not match"),
                 bodyUnread);
            return false;
        }
        return true;
    };

    // GET and HEAD of an object, with byte ranges (206).
    server.Get(".*", [this, keyOf, authorised](const httplib::Request &request, httplib::Response &response) {
        const QString key = keyOf(request, response, false);
        if (key.isEmpty() || !authorised(request, response, key, false))
            return;
        const QString path = ObjectPath(key);
        auto file = std::make_shared<QFile>(path);
        // A directory at the path, such as a prefix of other keys, counts as missing.
        if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly)) {
            Fail(response, 404, "NoSuchKey", QStringLiteral("the object does not exist"));
            return;
        }
        const qint64 size = file->size();
        if (size == 0) {
            response.set_content(std::string(), "application/octet-stream"); // announces length 0
            return;
        }
        // The shared_ptr keeps the file open after the handler returns, while httplib streams.
        // Each call seeks to offset and sends up to 256 KiB; httplib calls again until the length
        // is covered. Example: a 600 KiB object goes out as 256, 256 and 88 KiB; a range of
        // 100-199 arrives as offset 100, length 100.
        response.set_content_provider(size_t(size), "application/octet-stream",
                                      [file](size_t offset, size_t length, httplib::DataSink &sink) {
                                          if (!file->seek(qint64(offset)))
                                              return false;
                                          const QByteArray chunk = file->read(qMin(qint64(length), kChunk));
                                          if (chunk.isEmpty())
                                              return false;
                                          sink.write(chunk.constData(), size_t(chunk.size()));
                                          return true;
                                      });
    });

    // PUT of an object or of one part of a multipart upload; the body streams to a file.
    server.Put(".*", [this, keyOf, authorised](const httplib::Request &request, httplib::Response &response,
                                               const httplib::ContentReader &reader) {
        const QString key = keyOf(request, response, true);
        if (key.isEmpty() || !authorised(request, response, key, true))
            return;
        // Either parameter marks a part; a part with no partNumber fails toInt and gets 400.
        const bool isPart =
            request.has_param(BucketSigning::PartNumber) || request.has_param(BucketSigning::UploadId);
        QString target;
        QString uploadFolder;
        int partNumber = 0;
        if (isPart) {
            bool ok = false;
            partNumber =
                QString::fromStdString(request.get_param_value(BucketSigning::PartNumber)).toInt(&ok);
            const QString uploadId = QString::fromStdString(request.get_param_value(BucketSigning::UploadId));
            uploadFolder = UploadFolder(uploadId);
            if (!ok || partNumber < 1 || partNumber > m_options.maxParts) {
                Fail(response, 400, "InvalidArgument",
                     QStringLiteral("part numbers run from 1 to %1").arg(m_options.maxParts), true);
                return;
            }
            // A part may only go to an upload started for the same key, as stored in its key file.
            if (uploadFolder.isEmpty() || UploadKey(uploadFolder) != key) {
                Fail(response, 404, "NoSuchUpload", QStringLiteral("no such multipart upload"), true);
                return;
            }
            target =
                QDir(uploadFolder).filePath(QStringLiteral("%1").arg(partNumber, 5, 10, QLatin1Char('0')));
        } else {
            target = ObjectPath(key);
        }
        const qint64 limit = isPart ? m_options.maxPartBytes : m_options.maxObjectBytes;
        const std::string length = request.get_header_value("Content-Length");
        // Refuses early on a declared length; a chunked body has no Content-Length and is limited
        // only while it is read.
        if (!length.empty() && QByteArray::fromStdString(length).toLongLong() > limit) {
            Fail(response, 413, "EntityTooLarge", QStringLiteral("at most %1 bytes").arg(limit), true);
            return;
        }
        TIncomingFile incoming(d->temp);
        if (!incoming.Open()) {
            Fail(response, 500, "InternalError", QStringLiteral("cannot store the body"), true);
            return;
        }
        bool tooLarge = false, written = true;
        // Returning false stops the reader; tooLarge tells the size cap apart from a failed write,
        // which otherwise both end the read.
        const bool read = reader([&](const char *data, size_t size) {
            if (incoming.Size() + qint64(size) > limit) {
                tooLarge = true;
                return false;
            }
            written = written && incoming.Write(data, size);
            return written;
        });
        if (tooLarge) {
            Fail(response, 413, "EntityTooLarge", QStringLiteral("at most %1 bytes").arg(limit), true);
            return;
        }
        if (!read || !written) {
            Fail(response, 400, "IncompleteBody", QStringLiteral("the body was not received whole"), true);
            return;
        }
        // The body has now been read, so failures from here on leave the connection open.
        const QString md5 = Header(request, "Content-MD5");
        if (!md5.isEmpty() && md5 != QString::fromLatin1(incoming.Digest().toBase64())) {
            Fail(response, 400, "BadDigest", QStringLiteral("the body does not match Content-MD5"));
            return;
        }
        const QString etag = EtagOf(incoming.Digest());
        // Fails when a parent segment of the key already exists as a file, or when the target is a
        // folder that other keys live under.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !incoming.KeepAs(target)) {
            Fail(response, 409, "Conflict", QStringLiteral("the key clashes with another object's folder"));
            return;
        }
        if (isPart) {
            // The sidecar lets Complete compare a listed ETag without hashing the part again.
            QSaveFile tag(target + QStringLiteral(".etag"));
            if (!tag.open(QIODevice::WriteOnly) || tag.write(etag.toLatin1()) < 0 || !tag.commit()) {
                Fail(response, 500, "InternalError", QStringLiteral("cannot store the part"));
                return;
            }
        }
        response.set_header("ETag", etag.toStdString());
        response.status = 200;
    });

    // POST ?uploads (initiate) and POST ?uploadId=ID (complete) of a multipart upload.
    server.Post(".*", [this, keyOf, authorised](const httplib::Request &request, httplib::Response &response,
                                                const httplib::ContentReader &reader) {
        const QString key = keyOf(request, response, true);
        if (key.isEmpty() || !authorised(request, response, key, true))
            return;
        if (request.has_param(BucketSigning::Uploads)) {
            Initiate(key, response);
            return;
        }
        if (!request.has_param(BucketSigning::UploadId)) {
            Fail(response, 400, "InvalidArgument", QStringLiteral("POST needs ?uploads or ?uploadId"), true);
            return;
        }
        // Completion needs a declared length, so a chunked part list is refused with 413.
        const std::string length = request.get_header_value("Content-Length");
        if (length.empty() || QByteArray::fromStdString(length).toLongLong() > kMaxCompletionBody) {
            Fail(response, 413, "EntityTooLarge", QStringLiteral("the part list is too large"), true);
            return;
        }
        QByteArray body;
        const bool read = reader([&](const char *data, size_t size) {
            body.append(data, qsizetype(size));
            // Reading stops as soon as the collected body passes 1 MiB.
            return body.size() <= kMaxCompletionBody;
        });
        if (!read) {
            Fail(response, 400, "IncompleteBody", QStringLiteral("the body was not received whole"), true);
            return;
        }
        const QString md5 = Header(request, "Content-MD5");
        if (!md5.isEmpty() && md5 != BucketSigning::Md5Base64(body)) {
            Fail(response, 400, "BadDigest", QStringLiteral("the body does not match Content-MD5"));
            return;
        }
        Complete(key, QString::fromStdString(request.get_param_value(BucketSigning::UploadId)), body,
                 response);
    });
}

QString TBucketStore::UploadFolder(const QString &uploadId) const
{
    // Only the shape Initiate produces, exactly 32 lower-case hex digits, can name a folder, so
    // ids cannot reach outside uploads/; a folder already completed or never started gives empty.
    static const QRegularExpression kId(QStringLiteral("^[0-9a-f]{32}$"));
    if (!kId.match(uploadId).hasMatch())
        return {};
    const QString folder = QDir(d->uploads).filePath(uploadId);
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString TBucketStore::UploadKey(const QString &uploadFolder) const
{
    // A missing key file gives an empty key, which never equals an accepted key because those are
    // non-empty.
    QFile file(QDir(uploadFolder).filePath(QStringLiteral("key")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void TBucketStore::Initiate(const QString &key, httplib::Response &response)
{
    // Held with Complete so an upload folder is never created and joined at once; part PUTs do not
    // take this lock.
    std::lock_guard lock(d->uploadsLock);
    const QString uploadId = RandomText(32, "0123456789abcdef");
    const QString folder = QDir(d->uploads).filePath(uploadId);
    QSaveFile keyFile(QDir(folder).filePath(QStringLiteral("key")));
    // Short-circuit order creates the folder before the key file is opened; QSaveFile makes the
    // key file appear only once written whole.
    if (!QDir().mkpath(folder) || !keyFile.open(QIODevice::WriteOnly) || keyFile.write(key.toUtf8()) < 0
        || !keyFile.commit()) {
        Fail(response, 500, "InternalError", QStringLiteral("cannot start the upload"));
        return;
    }
    AnswerXml(response, 200, QStringLiteral("InitiateMultipartUploadResult"),
              {{QStringLiteral("Bucket"), m_options.bucket},
               {QStringLiteral("Key"), key},
               {QStringLiteral("UploadId"), uploadId}});
}

void TBucketStore::Complete(const QString &key, const QString &uploadId, const QByteArray &body,
                            httplib::Response &response)
{
    // Held for the whole join, so a second completion of the same upload finds the folder gone and
    // gets NoSuchUpload.
    std::lock_guard lock(d->uploadsLock);
    const QString folder = UploadFolder(uploadId);
    if (folder.isEmpty() || UploadKey(folder) != key) {
        Fail(response, 404, "NoSuchUpload", QStringLiteral("no such multipart upload"));
        return;
    }
    // <CompleteMultipartUpload><Part><PartNumber>n</PartNumber><ETag>e</ETag></Part>...
    QList<QPair<int, QString>> parts;
    QXmlStreamReader xml(body);
    int number = 0;
    QString etag;
    // Elements are matched by name at any depth; a Part start resets number and etag, so a Part
    // without PartNumber is recorded as 0 and fails the order check below.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Part")) {
            number = 0;
            etag.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("PartNumber")) {
            number = xml.readElementText().trimmed().toInt();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("ETag")) {
            etag = xml.readElementText().trimmed();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("Part")) {
            parts.append({number, etag});
        }
    }
    if (xml.hasError() || parts.isEmpty()) {
        Fail(response, 400, "MalformedXML", QStringLiteral("the part list cannot be read"));
        return;
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Numbers must be at least 1 and strictly rising, with gaps allowed: 2, 5, 9 passes, while
        // 1, 2, 2 or 3, 1 is refused.
        if (parts[i].first < 1 || (i > 0 && parts[i].first <= parts[i - 1].first)) {
            Fail(response, 400, "InvalidPartOrder",
                 QStringLiteral("parts must be listed in ascending order"));
            return;
        }
    }
    TIncomingFile joined(d->temp);
    if (!joined.Open()) {
        Fail(response, 500, "InternalError", QStringLiteral("cannot join the parts"));
        return;
    }
    // The ETag of a joined object, as the service gives it: the MD5 of the parts' digests
    // and their count.
    QCryptographicHash digests(QCryptographicHash::Md5);
    for (const auto &[partNumber, partTag] : parts) {
        const QString partPath =
            QDir(folder).filePath(QStringLiteral("%1").arg(partNumber, 5, 10, QLatin1Char('0')));
        QFile tagFile(partPath + QStringLiteral(".etag"));
        QFile part(partPath);
        // The listed ETag must match the stored sidecar exactly, quotes and upper-case hex
        // included.
        if (!tagFile.open(QIODevice::ReadOnly) || QString::fromLatin1(tagFile.readAll()) != partTag
            || !part.open(QIODevice::ReadOnly)) {
            Fail(response, 400, "InvalidPart",
                 QStringLiteral("part %1 is missing or its ETag differs").arg(partNumber));
            return;
        }
        // Checked before each part is appended, so the joined file never exceeds maxObjectBytes.
        if (joined.Size() + part.size() > m_options.maxObjectBytes) {
            Fail(response, 413, "EntityTooLarge",
                 QStringLiteral("at most %1 bytes").arg(m_options.maxObjectBytes));
            return;
        }
        if (!joined.Append(part)) {
            Fail(response, 500, "InternalError", QStringLiteral("cannot join the parts"));
            return;
        }
        // Strips the quotes and decodes the hex back to the raw digest. Example: two parts give
        // the hex MD5 of digest1 followed by digest2, with "-2" appended.
        digests.addData(QByteArray::fromHex(partTag.mid(1, partTag.size() - 2).toLatin1()));
    }
    const QString joinedTag = QLatin1Char('"') + QString::fromLatin1(digests.result().toHex().toUpper())
                              + QStringLiteral("-%1\"").arg(parts.size());
    const QString target = ObjectPath(key);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !joined.KeepAs(target)) {
        Fail(response, 409, "Conflict", QStringLiteral("the key clashes with another object's folder"));
        return;
    }
    // The upload folder goes only after the object is in place; a failed join leaves it for
    // another attempt.
    QDir(folder).removeRecursively();
    AnswerXml(response, 200, QStringLiteral("CompleteMultipartUploadResult"),
              {{QStringLiteral("Bucket"), m_options.bucket},
               {QStringLiteral("Key"), key},
               {QStringLiteral("ETag"), joinedTag}});
}

// ---- TBucketServer ----

struct TBucketServer::Private
{
    // Null while stopped; isRunning tests exactly this.
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    // Atomic because port() may be read from threads other than the one running start and stop.
    std::atomic<int> port{0};
    // The host used in baseUrl, which may differ from the address listened on.
    QString host;
    bool tls = false;
};

TBucketServer::TBucketServer(TBucketOptions options)
    : m_store(std::move(options)), d(std::make_unique<Private>())
{}

TBucketServer::~TBucketServer()
{
    // Joins the accept thread before the members it uses are destroyed.
    stop();
}

bool TBucketServer::start(const QString &listen, quint16 port, const QString &tlsCert, const QString &tlsKey,
                          QString *error)
{
    // A second start while running does nothing and keeps the first address and port.
    if (isRunning())
        return true;
    if (!m_store.Options().keys.isValid()) {
        if (error)
            *error = QStringLiteral("the bucket has no valid key pair");
        return false;
    }
    // TLS only when both certificate and key are given; either one alone gives plain HTTP.
    d->tls = !tlsCert.isEmpty() && !tlsKey.isEmpty();
    if (d->tls) {
        auto server = std::make_unique<httplib::SSLServer>(QFile::encodeName(tlsCert).constData(),
                                                           QFile::encodeName(tlsKey).constData());
        if (!server->is_valid()) {
            if (error)
                *error =
                    QStringLiteral("cannot use the TLS certificate %1 with the key %2").arg(tlsCert, tlsKey);
            return false;
        }
        d->http = std::move(server);
    } else {
        d->http = std::make_unique<httplib::Server>();
    }
    d->http->set_socket_options([](socket_t socket) {
        int yes = 1;
        // Lets a restarted server bind again to a port whose old connections are still in
        // TIME_WAIT.
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    d->http->set_tcp_nodelay(true);
    m_store.Register(*d->http);
    const std::string host = listen.toStdString();
    const int bound =
        port == 0 ? d->http->bind_to_any_port(host) : (d->http->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2").arg(listen).arg(port);
        d->http.reset();
        return false;
    }
    d->port = bound;
    // A wildcard or empty address cannot be connected to, so baseUrl names loopback instead.
    d->host = (listen.isEmpty() || listen == QLatin1String("0.0.0.0")) ? QStringLiteral("127.0.0.1") : listen;
    d->thread = std::thread([server = d->http.get()] { server->listen_after_bind(); });
    // Waits until the accept loop runs, so a caller may send requests as soon as start returns.
    while (!d->http->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void TBucketServer::stop()
{
    // Returns at once when not started, so calling it after an earlier stop or from the destructor
    // does nothing.
    if (!d->http)
        return;
    // stop makes listen_after_bind return, which lets the join below finish.
    d->http->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->http.reset();
    d->port = 0;
}

bool TBucketServer::isRunning() const
{
    return d->http != nullptr;
}

quint16 TBucketServer::port() const
{
    return quint16(d->port.load());
}

QString TBucketServer::baseUrl() const
{
    return QStringLiteral("%1://%2:%3/")
        .arg(d->tls ? QStringLiteral("https") : QStringLiteral("http"), d->host)
        .arg(port());
}
