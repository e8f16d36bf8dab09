#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>

namespace httplib {
class Server;
struct Response;
} // namespace httplib

// The key pair that signs bucket requests: a 24-character id and a 30-character secret.
struct TBucketKeys
{
    QString KeyId;
    QByteArray Secret;
    bool isValid() const { return KeyId.size() == 24 && Secret.size() == 30; }
};

// The pair kept in dataDir/bucket-keys.ini; issued (random, readable by the owner only) when
// the file is missing. Invalid keys (with a reason) when the file cannot be read or written.
TBucketKeys LoadOrIssueBucketKeys(const QString &dataDir, QString *error = nullptr);

struct TBucketOptions
{
    QString folder;                            // objects, parts and uploads live below it
    QString bucket = QStringLiteral("vocamo"); // the bucket name signed in every resource
    TBucketKeys keys;
    qint64 maxObjectBytes = qint64(512) << 20; // one object, also a completed multipart one
    qint64 maxPartBytes = qint64(64) << 20;    // one part of a multipart upload
    int maxParts = 10000;                      // part numbers run from 1 to this
};

// The bucket of the reference server: signed GET, HEAD and PUT of objects, multipart
// initiate (POST ?uploads), upload part (PUT ?partNumber=N&uploadId=ID) and complete
// (POST ?uploadId=ID), addressed path-style (base URL + "/" + key). Every request must carry
// "Authorization: OSS <key id>:<signature>" over the canonical string and a Date header
// within 15 minutes of the server's clock; anything else is refused with 403. Keys are
// confined to the bucket folder: a key with an empty, "." or ".." segment, a leading "/", a
// backslash, a control character or NUL, or more than 1023 bytes is refused with 400 and
// logged (category "vocamo.bucket"). Bodies are streamed to and from files; an object over
// maxObjectBytes or a part over maxPartBytes is refused with 413. Errors are answered with
// an XML <Error><Code>...</Code></Error> body as the service does.
class TBucketStore
{
public:
    explicit TBucketStore(TBucketOptions options);
    ~TBucketStore();
    TBucketStore(const TBucketStore &) = delete;
    TBucketStore &operator=(const TBucketStore &) = delete;

    // Adds the bucket's routes (every path) to server and sets its body limit.
    void Register(httplib::Server &server);

    // The file an object key is stored in; empty for a key that is refused.
    QString ObjectPath(const QString &key) const;
    // A key that stays inside the bucket (see above).
    static bool IsSafeKey(const QString &key);

    const TBucketOptions &Options() const { return m_options; }

private:
    // The folder of a multipart upload id (32 lower-case hex digits) that exists; else empty.
    QString UploadFolder(const QString &uploadId) const;
    // The object key a multipart upload was started for.
    QString UploadKey(const QString &uploadFolder) const;
    void Initiate(const QString &key, httplib::Response &response);
    void Complete(const QString &key, const QString &uploadId, const QByteArray &body,
                  httplib::Response &response);

    struct Private;
    std::unique_ptr<Private> d;
    TBucketOptions m_options;
};

// The bucket on a listener of its own (so its large bodies never meet the body limit of
// the application server's operations): start on address:port (0 = any free port), HTTPS
// when both a certificate and a key are given.
class TBucketServer
{
public:
    explicit TBucketServer(TBucketOptions options);
    ~TBucketServer();
    TBucketServer(const TBucketServer &) = delete;
    TBucketServer &operator=(const TBucketServer &) = delete;

    bool start(const QString &listen, quint16 port, const QString &tlsCert, const QString &tlsKey,
               QString *error = nullptr);
    void stop();
    bool isRunning() const;
    quint16 port() const;
    // "http://HOST:PORT/" ("https://..." with TLS): the base URL objects are addressed under.
    QString baseUrl() const;
    TBucketStore &store() { return m_store; }

private:
    TBucketStore m_store;
    struct Private;
    std::unique_ptr<Private> d;
};
