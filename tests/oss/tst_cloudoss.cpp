/*
 * Tests the object-storage client against four kinds of server: the embedded bucket server started
 * fresh for each test, a recorder of PUT headers, a raw socket server that sends fixed malformed
 * answers, and httplib servers whose handlers fail or corrupt on purpose. Each test builds a
 * TCloudOss from Config(), sometimes with BaseUrl pointed at another server, and checks both what
 * the client returns or signals and what ends up on disk. Downloads that fail must leave the
 * target file as it was and leave no extra files behind. Multipart transfers run on worker pools,
 * and their signals are caught through queued connections while QTRY macros spin the event loop.
 */
#include "oss/CloudOss.h"
#include "oss/ObjectStorage.h"
#include "server/BucketStore.h"
#include "server/ServerContent.h"
#include "store/DataCenter.h"
#include "store/Environment.h"
#include "sync/ServerLink.h"
#include "sync/protocol/BucketSigning.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds reproducible test data: the same size and seed always give the same bytes, so uploads and
// downloads can be compared. The generator fills size / 4 32-bit words, and each leftover tail
// byte is set to the low byte of its own index. For example, a size of 20 MiB + 12345 leaves 12345
// % 4 = 1 tail byte.
QByteArray Pattern(qint64 size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    for (qint64 i = size / 4 * 4; i < size; ++i)
        data[i] = char(i);
    return data;
}

// Succeeds only when the open works and every byte is written.
bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An unreadable or missing file gives an empty array, so callers cannot tell it apart from an
// empty file.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Streams the file through SHA-256 rather than loading it all, which matters for the 20 MiB
// comparisons. Any open or read failure returns an empty digest.
QByteArray FileDigest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

// A server on 127.0.0.1 that answers every connection with the same raw bytes and closes:
// answers no real server would give.
class TRawServer
{
public:
    // The address's port is zero, so bind takes a free loopback port, and getsockname then reads
    // back which one it got. Ready() reports whether all three socket calls succeeded.
    explicit TRawServer(QByteArray answer) : m_answer(std::move(answer))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        m_ready = ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
                  && ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0
                  && ::listen(m_socket, 8) == 0;
        m_port = ntohs(address.sin_port);
        // Serves one connection at a time. It reads a single chunk, assumed to hold the request
        // head, and sends the canned answer only if something arrived. Then it closes the
        // connection, whatever the client expected.
        m_thread = std::thread([this] {
            for (;;) {
                const int client = ::accept(m_socket, nullptr, nullptr);
                if (client < 0 || m_stop)
                    break;
                char buffer[8192];
                const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0); // the request head
                if (got > 0)
                    (void)::send(client, m_answer.constData(), size_t(m_answer.size()), MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }
    // m_stop is set before the socket is shut down, so a blocked accept that returns during
    // shutdown makes the loop exit instead of serving. The join then waits for the thread to
    // finish.
    ~TRawServer()
    {
        m_stop = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    bool Ready() const { return m_ready; }

private:
    QByteArray m_answer;
    bool m_ready = false;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// An HTTP server on 127.0.0.1 that a test fills with routes, then starts; stopped with it.
class TFakeServer
{
public:
    // The thread is joinable only after Start(), so a server that never started is neither stopped
    // nor joined.
    ~TFakeServer()
    {
        if (m_thread.joinable()) {
            Http.stop();
            m_thread.join();
        }
    }
    // Starts serving; the base URL.
    QString Start()
    {
        // Routes must be registered on Http before this call, because the listener thread starts
        // serving at once.
        const int port = Http.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { Http.listen_after_bind(); });
        // Spins until the listener is up, so a request sent right after Start() cannot reach a
        // socket that is not yet accepting.
        while (!Http.is_running())
            std::this_thread::yield();
        return QStringLiteral("http://127.0.0.1:%1/").arg(port);
    }

    httplib::Server Http;

private:
    std::thread m_thread;
};

// A server that records the headers of each PUT and answers 200.
class TRecordingServer
{
public:
    // The handler runs on the server thread and overwrites m_headers on each PUT, so the getters
    // see only the most recent request's headers. The mutex guards that handoff.
    TRecordingServer()
    {
        m_fake.Http.Put(".*", [this](const httplib::Request &request, httplib::Response &response) {
            std::lock_guard lock(m_mutex);
            m_headers = request.headers;
            response.status = 200;
        });
        m_url = m_fake.Start();
    }
    QString Url() const { return m_url; }
    bool HasHeader(const char *name)
    {
        std::lock_guard lock(m_mutex);
        return m_headers.find(name) != m_headers.end();
    }
    QString Header(const char *name)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_headers.find(name);
        return found == m_headers.end() ? QString() : QString::fromStdString(found->second);
    }

private:
    std::mutex m_mutex;
    httplib::Headers m_headers;
    QString m_url;
    // Members are destroyed in reverse order, so declaring this last stops the server thread
    // before the mutex and headers its handler uses are destroyed.
    TFakeServer m_fake; // stops first
};

} // namespace

class TestCloudOss : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Recreated in init() for every test, with its own folder and key pair under the temporary
    // directory.
    std::unique_ptr<TBucketServer> m_bucket;
    TBucketKeys m_keys;

    QString File(const QString &name) const { return m_dir->filePath(name); }
    // Points the client at the embedded bucket with the keys issued in init(). Tests that need
    // another server overwrite BaseUrl on the returned copy.
    TCloudOssConfig Config() const
    {
        TCloudOssConfig config;
        config.BaseUrl = m_bucket->baseUrl();
        config.AccessKeyId = m_keys.KeyId;
        config.AccessKeySecret = m_keys.Secret;
        return config;
    }
    // Relies on the bucket server keeping each object as a plain file under objects/, with the key
    // as a relative path. This lets tests compare stored bytes directly.
    QString StoredObject(const QString &key) const
    {
        return m_dir->filePath(QStringLiteral("server/bucket/objects/") + key);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QString error;
        // Issues a key pair under server/, and the bucket server below is given the same pair. The
        // client in Config() therefore signs with keys the server accepts.
        m_keys = LoadOrIssueBucketKeys(m_dir->filePath(QStringLiteral("server")), &error);
        QVERIFY2(m_keys.isValid(), qPrintable(error));
        TBucketOptions options;
        options.folder = m_dir->filePath(QStringLiteral("server/bucket"));
        options.keys = m_keys;
        m_bucket = std::make_unique<TBucketServer>(options);
        QVERIFY2(m_bucket->start(QStringLiteral("127.0.0.1"), 0, {}, {}, &error), qPrintable(error));
    }
    // The bucket server is stopped before the temporary directory is removed, so it never works on
    // a folder that is being deleted.
    void cleanup()
    {
        m_bucket.reset();
        m_dir.reset();
    }

    void objectRoundTrip()
    {
        TCloudOss oss(Config());
        // The spies use direct connections, so a count of 1 right after PutObject or GetObject
        // shows that the blocking calls emit their signal before they return.
        QSignalSpy uploaded(&oss, &TCloudOss::UploadDone);
        QSignalSpy downloaded(&oss, &TCloudOss::DownloadDone);
        const QByteArray data = Pattern(300000, 1);
        QVERIFY(WriteFile(File(QStringLiteral("笔记.rtf")), data));
        // The key holds non-ASCII characters and a space, which must survive URL encoding and come
        // out as the same path in the bucket folder.
        QVERIFY(oss.PutObject(File(QStringLiteral("笔记.rtf")), QStringLiteral("copies/张三/笔记 1.rtf")));
        QCOMPARE(uploaded.count(), 1);
        QCOMPARE(ReadFile(StoredObject(QStringLiteral("copies/张三/笔记 1.rtf"))), data);
        QVERIFY(oss.ObjectExists(QStringLiteral("copies/张三/笔记 1.rtf")));
        QVERIFY(!oss.ObjectExists(QStringLiteral("copies/张三/笔记 2.rtf")));

        QVERIFY(oss.GetObject(QStringLiteral("copies/张三/笔记 1.rtf"), File(QStringLiteral("back.rtf"))));
        QCOMPARE(downloaded.count(), 1);
        QCOMPARE(ReadFile(File(QStringLiteral("back.rtf"))), data);
    }

    // A 404 (or any status but 200/206) leaves the target file as it was.
    void failedDownloadLeavesTheFileUntouched()
    {
        TCloudOss oss(Config());
        QSignalSpy downloaded(&oss, &TCloudOss::DownloadDone);
        QVERIFY(WriteFile(File(QStringLiteral("mine.rtf")), "my own text"));
        // The first call aims at an existing file and the second at a new one. Neither may change,
        // create or leave behind any file, and the final listing checks that no temporary file is
        // left.
        QVERIFY(!oss.GetObject(QStringLiteral("no/such/object.rtf"), File(QStringLiteral("mine.rtf"))));
        QCOMPARE(ReadFile(File(QStringLiteral("mine.rtf"))), QByteArray("my own text"));
        QVERIFY(!oss.GetObject(QStringLiteral("no/such/object.rtf"), File(QStringLiteral("new.rtf"))));
        QVERIFY(!QFile::exists(File(QStringLiteral("new.rtf"))));
        QCOMPARE(downloaded.count(), 0);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("mine.rtf")});
    }

    void wrongSecretIsRefused()
    {
        TCloudOssConfig config = Config();
        // Replacing the first character with 'x', or with 'y' when it already is 'x', always
        // changes the secret. This assumes the secret is not empty.
        config.AccessKeySecret[0] = config.AccessKeySecret[0] == 'x' ? 'y' : 'x';
        TCloudOss oss(config);
        QVERIFY(WriteFile(File(QStringLiteral("a.txt")), "text"));
        QVERIFY(!oss.PutObject(File(QStringLiteral("a.txt")), QStringLiteral("a.txt")));
        QVERIFY(!QFile::exists(StoredObject(QStringLiteral("a.txt"))));
        // The asynchronous start is refused at once as well, and no transfer is left marked as
        // running.
        QVERIFY(!oss.StartUpload(File(QStringLiteral("a.txt")), QStringLiteral("a.txt")));
        QVERIFY(!oss.IsTransferring());
        // With the right secret the object is there, but the wrong one cannot read it.
        TCloudOss right(Config());
        QVERIFY(right.PutObject(File(QStringLiteral("a.txt")), QStringLiteral("a.txt")));
        QVERIFY(WriteFile(File(QStringLiteral("b.txt")), "mine"));
        // The object now exists, so this refusal comes from the signature and not from a missing
        // key. ObjectExists fails the same way.
        QVERIFY(!oss.GetObject(QStringLiteral("a.txt"), File(QStringLiteral("b.txt"))));
        QCOMPARE(ReadFile(File(QStringLiteral("b.txt"))), QByteArray("mine"));
        QVERIFY(!oss.ObjectExists(QStringLiteral("a.txt")));
    }

    // a.DAT sends no Content-Type and signs an empty line; b.ZIP sends and signs its type.
    void uploadContentType_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("type");
        // An empty type stands for "no header expected". The c.Rtf row shows that the extension is
        // matched regardless of its case.
        QTest::newRow("a.DAT") << "a.DAT"
                               << "";
        QTest::newRow("b.ZIP") << "b.ZIP"
                               << "application/zip";
        QTest::newRow("c.Rtf") << "c.Rtf"
                               << "text/rtf";
    }
    void uploadContentType()
    {
        QFETCH(QString, file);
        QFETCH(QString, type);
        TRecordingServer recorder;
        TCloudOssConfig config = Config();
        // Only the recorder is contacted, so the test sees exactly the headers the client puts on
        // the wire.
        config.BaseUrl = recorder.Url();
        TCloudOss oss(config);
        QVERIFY(WriteFile(File(file), "data"));
        QVERIFY(oss.PutObject(File(file), QStringLiteral("folder/") + file));
        QCOMPARE(recorder.HasHeader("Content-Type"), !type.isEmpty());
        QCOMPARE(recorder.Header("Content-Type"), type);
        QVERIFY(!recorder.HasHeader("Content-Md5")); // empty: not sent
        const QString date = recorder.Header("Date");
        QVERIFY(BucketSigning::ParseHttpDate(date).isValid());
        // Rebuilds the string the test expects to be signed: the method, an empty Content-MD5
        // line, the type (empty for a.DAT), the date as sent, and a resource path made of the
        // bucket name vocamo and the key.
        const QString expected = QStringLiteral("PUT\n\n") + type + QStringLiteral("\n") + date
                                 + QStringLiteral("\n/vocamo/folder/") + file;
        QCOMPARE(recorder.Header("Authorization"),
                 QStringLiteral("OSS ") + m_keys.KeyId + QLatin1Char(':')
                     + BucketSigning::HmacSha1Base64(expected.toUtf8(), m_keys.Secret));
        QVERIFY(recorder.Header("User-Agent")
                    .startsWith(QLatin1String("Mozilla/3.0 (compatible; oss-sdk-qorva/1.0.0; Linux ")));
        QCOMPARE(recorder.Header("Host"),
                 QUrl(recorder.Url()).host() + QStringLiteral(":%1").arg(QUrl(recorder.Url()).port()));
    }

    // Answers no real server gives: a huge Content-Length, a body cut short, a redirect.
    // None of them writes the target or claims success.
    void badAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // The announced length is far larger than the three bytes sent, so a client that trusted
        // it would either try to reserve it or wait for data that never comes.
        QTest::newRow("a terabyte announced")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\n\r\nabc");
        QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
        QTest::newRow("redirect") << QByteArray(
            "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n");
        // The error status comes with a body that is announced as huge but cut off at 64 KiB. The
        // client has to give up on the error instead of reading its text to the end.
        QTest::newRow("endless error text")
            << QByteArray("HTTP/1.1 500 Oops\r\nContent-Length: 99999999\r\n\r\n")
                   + QByteArray(64 * 1024, 'e');
    }
    void badAnswers()
    {
        QFETCH(QByteArray, answer);
        TRawServer raw(answer);
        QVERIFY(raw.Ready());
        TCloudOssConfig config = Config();
        config.BaseUrl = raw.Url();
        TCloudOss oss(config);
        QVERIFY(WriteFile(File(QStringLiteral("target.rtf")), "kept"));
        // Each malformed answer must make GetObject fail while "kept" stays in the target, and the
        // listing shows that no partial file is left next to it.
        QVERIFY(!oss.GetObject(QStringLiteral("x.rtf"), File(QStringLiteral("target.rtf"))));
        QCOMPARE(ReadFile(File(QStringLiteral("target.rtf"))), QByteArray("kept"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("target.rtf")});
    }

    // A 20 MiB file goes up in parts on the upload pool and comes back in ranges on the
    // download pool; progress reaches this thread through queued signals.
    void multipartRoundTrip()
    {
        TCloudOss oss(Config());
        // With 2 MiB parts, 20971520 + 12345 bytes split into 10 full parts plus one of 12345
        // bytes, which is 11 parts. With 3 MiB ranges they split into 7 ranges, so 11 + 7 = 18
        // PartDone signals in total.
        const QByteArray data = Pattern(20 * 1024 * 1024 + 12345, 7);
        QVERIFY(WriteFile(File(QStringLiteral("big.wav")), data));
        int steps = 0, uploads = 0, downloads = 0, failures = 0;
        bool stepsOnThisThread = true;
        QThread *const self = QThread::currentThread();
        // The queued connections with this as receiver deliver the lambdas on the test thread.
        // stepsOnThisThread checks that PartDone never runs its handler on a pool thread.
        connect(
            &oss, &TCloudOss::PartDone, this,
            [&](int, int) {
                ++steps;
                stepsOnThisThread = stepsOnThisThread && QThread::currentThread() == self;
            },
            Qt::QueuedConnection);
        connect(
            &oss, &TCloudOss::UploadDone, this, [&] { ++uploads; }, Qt::QueuedConnection);
        connect(
            &oss, &TCloudOss::DownloadDone, this, [&] { ++downloads; }, Qt::QueuedConnection);
        connect(
            &oss, &TCloudOss::TransferFailed, this, [&](const QString &) { ++failures; },
            Qt::QueuedConnection);

        QVERIFY(oss.StartUpload(File(QStringLiteral("big.wav")), QStringLiteral("listening/big.wav"),
                                2 * 1024 * 1024));
        QVERIFY(oss.IsTransferring());
        // A download cannot start while the upload is still running, because the client handles
        // one transfer at a time.
        QVERIFY(!oss.StartDownload(QStringLiteral("listening/big.wav"), File(QStringLiteral("other.wav"))));
        // QTRY_COMPARE_WITH_TIMEOUT processes events while it waits, and without that the queued
        // signals would never be delivered.
        QTRY_COMPARE_WITH_TIMEOUT(uploads, 1, 60000);
        QCOMPARE(failures, 0);
        QCOMPARE(steps, 11);
        QVERIFY(stepsOnThisThread);
        QCOMPARE(oss.PartTags().size(), 11);
        QVERIFY(!oss.IsTransferring());
        QCOMPARE(FileDigest(StoredObject(QStringLiteral("listening/big.wav"))),
                 FileDigest(File(QStringLiteral("big.wav"))));

        QVERIFY(oss.StartDownload(QStringLiteral("listening/big.wav"), File(QStringLiteral("back.wav")),
                                  3 * 1024 * 1024));
        QTRY_COMPARE_WITH_TIMEOUT(downloads, 1, 60000);
        QCOMPARE(failures, 0);
        QCOMPARE(steps, 11 + 7);
        QCOMPARE(FileDigest(File(QStringLiteral("back.wav"))), FileDigest(File(QStringLiteral("big.wav"))));
        // No part files are left behind.
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("back.wav"), QStringLiteral("big.wav"), QStringLiteral("server")}));
    }

    void emptyFileGoesUpAndDownInOnePart()
    {
        TCloudOss oss(Config());
        QVERIFY(WriteFile(File(QStringLiteral("empty.txt")), QByteArray()));
        int uploads = 0, downloads = 0;
        connect(
            &oss, &TCloudOss::UploadDone, this, [&] { ++uploads; }, Qt::QueuedConnection);
        connect(
            &oss, &TCloudOss::DownloadDone, this, [&] { ++downloads; }, Qt::QueuedConnection);
        // The default part size is used, and even a zero-byte file still produces an object in the
        // bucket.
        QVERIFY(oss.StartUpload(File(QStringLiteral("empty.txt")), QStringLiteral("empty.txt")));
        QTRY_COMPARE(uploads, 1);
        QVERIFY(QFileInfo(StoredObject(QStringLiteral("empty.txt"))).isFile());
        // The target starts with content, so a size of 0 afterwards shows that the download
        // truncated it and did not skip it.
        QVERIFY(WriteFile(File(QStringLiteral("back.txt")), "old"));
        QVERIFY(oss.StartDownload(QStringLiteral("empty.txt"), File(QStringLiteral("back.txt"))));
        QTRY_COMPARE(downloads, 1);
        QCOMPARE(QFileInfo(File(QStringLiteral("back.txt"))).size(), 0);
    }

    // Parts that cannot be fetched make the transfer fail without a joined file.
    void failedPartsJoinNothing()
    {
        // HEAD says 1000 bytes; every ranged GET fails.
        TFakeServer fake;
        // httplib routes HEAD requests to the Get handlers, so this one handler answers the size
        // probe with a 1000-byte length and answers every ranged GET with status 500.
        fake.Http.Get(".*", [](const httplib::Request &request, httplib::Response &response) {
            if (request.method == "HEAD") {
                response.set_content(std::string(1000, 'x'), "application/octet-stream");
                return;
            }
            response.status = 500;
        });
        TCloudOssConfig config = Config();
        // The fake server is declared outside the inner block so it outlives the client. The
        // client is destroyed at the end of the block, before the directory listing is checked.
        config.BaseUrl = fake.Start();
        {
            TCloudOss oss(config);
            oss.PartAttempts = 2;
            QString failure;
            int downloads = 0;
            connect(
                &oss, &TCloudOss::TransferFailed, this, [&](const QString &reason) { failure = reason; },
                Qt::QueuedConnection);
            connect(
                &oss, &TCloudOss::DownloadDone, this, [&] { ++downloads; }, Qt::QueuedConnection);
            QVERIFY(WriteFile(File(QStringLiteral("target.bin")), "kept"));
            // 1000 bytes in 300-byte ranges make 4 parts (300, 300, 300, 100), which matches "4 of
            // 4" in the expected failure text. With PartAttempts = 2, each part is tried twice
            // before it counts as failed.
            QVERIFY(oss.StartDownload(QStringLiteral("x.bin"), File(QStringLiteral("target.bin")), 300));
            QTRY_VERIFY(!failure.isEmpty());
            QCOMPARE(failure, QStringLiteral("4 of 4 parts could not be downloaded"));
            QCOMPARE(downloads, 0);
            QCOMPARE(ReadFile(File(QStringLiteral("target.bin"))), QByteArray("kept"));
            QVERIFY(!oss.IsTransferring());
        }
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("server"), QStringLiteral("target.bin")}));
    }

    // A part the bucket acknowledges with the digest of other bytes arrived corrupted: it is
    // sent again, and when it never arrives whole the upload is not completed.
    void corruptedPartIsNotCompleted()
    {
        TFakeServer fake;
        std::atomic<int> puts{0}, completions{0};
        // A POST with the uploads parameter starts a multipart upload and gets an UploadId back.
        // Any other POST is taken to be the completion and is counted.
        fake.Http.Post(".*", [&](const httplib::Request &request, httplib::Response &response) {
            if (request.has_param("uploads")) {
                response.set_content(
                    "<InitiateMultipartUploadResult><UploadId>0123456789abcdef0123456789abcdef"
                    "</UploadId></InitiateMultipartUploadResult>",
                    "application/xml");
                return;
            }
            ++completions;
        });
        // Every PUT gets the same fixed ETag, so no attempt is ever acknowledged as the bytes that
        // were sent. With PartAttempts = 3, the single part of the 1000-byte file is sent three
        // times, and no completion follows.
        fake.Http.Put(".*", [&](const httplib::Request &, httplib::Response &response) {
            ++puts;
            response.set_header("ETag", "\"00000000000000000000000000000000\"");
        });
        TCloudOssConfig config = Config();
        config.BaseUrl = fake.Start();
        {
            TCloudOss oss(config);
            oss.PartAttempts = 3;
            QString failure;
            connect(
                &oss, &TCloudOss::TransferFailed, this, [&](const QString &reason) { failure = reason; },
                Qt::QueuedConnection);
            QVERIFY(WriteFile(File(QStringLiteral("part.bin")), Pattern(1000, 3)));
            QVERIFY(oss.StartUpload(File(QStringLiteral("part.bin")), QStringLiteral("part.bin")));
            QTRY_VERIFY(!failure.isEmpty());
            QCOMPARE(failure, QStringLiteral("1 of 1 parts could not be uploaded"));
            QCOMPARE(puts.load(), 3);
            QCOMPARE(completions.load(), 0);
        }
    }

    // Under the embedded server the data centre's client signs with the key pair the
    // server issued at its first start.
    void dataCentreClientFromTheEmbeddedServer()
    {
        // HOME and VOCAMO_HOME are pointed at the temporary directory, so the embedded server's
        // content file, key file and data are all kept inside it and not in the user's real
        // folders.
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", m_dir->path().toUtf8());
        qputenv("VOCAMO_HOME", m_dir->path().toUtf8());
        QString error;
        QVERIFY2(WriteServerContent(m_dir->filePath(QStringLiteral("VocamoServer.content")), TServerContent(),
                                    &error),
                 qPrintable(error));
        // Default settings select the embedded server, which issues its own key pair under
        // AppDataLocation/server. The test therefore expects a KeyId that differs from the pair
        // made in init().
        TServerLink link{TServerSettings{}};
        TDataCenter centre(QStringLiteral("none.mdb"), QString());
        InstallObjectStorage(centre, link);
        TObjectStorage *storage = centre.ObjectStorage();
        QVERIFY(storage);
        // A second call returns the same object, so the data centre keeps one client once it is
        // installed.
        QCOMPARE(centre.ObjectStorage(), storage);
        const TBucketAccess access = link.Bucket();
        QVERIFY(access.Url.startsWith(QLatin1String("http://127.0.0.1:")));
        QCOMPARE(access.KeyId.size(), 24);
        QCOMPARE(access.Secret.size(), 30);
        QVERIFY(access.KeyId != m_keys.KeyId);
        const QString keys = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                             + QStringLiteral("/server/bucket-keys.ini");
        QVERIFY(ReadFile(keys).contains(access.KeyId.toLatin1()));
        QVERIFY(WriteFile(File(QStringLiteral("a.rtf")), "article"));
        QVERIFY(storage->PutObject(File(QStringLiteral("a.rtf")), QStringLiteral("articles/a.rtf")));
        QVERIFY(storage->GetObject(QStringLiteral("articles/a.rtf"), File(QStringLiteral("b.rtf"))));
        QCOMPARE(ReadFile(File(QStringLiteral("b.rtf"))), QByteArray("article"));
        qunsetenv("VOCAMO_HOME");
    }

    // The settings file names another bucket and its key pair.
    void settingsNameTheBucket()
    {
        TIni ini(File(QStringLiteral("vocamo.ini")));
        ini.Section = QStringLiteral("Server");
        ini.WriteText(QStringLiteral("BaseUrl"), QStringLiteral("https://app.example.org"));
        ini.WriteText(QStringLiteral("BucketUrl"), QStringLiteral("https://bucket.example.org:8443"));
        ini.WriteText(QStringLiteral("BucketName"), QStringLiteral("readings"));
        ini.WriteText(QStringLiteral("BucketKeyId"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"));
        ini.WriteText(QStringLiteral("BucketSecret"), QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"));
        ini.WriteText(QStringLiteral("CaFile"), QStringLiteral("/etc/vocamo/ca.pem"));
        TServerLink link(TServerSettings::FromIni(ini));
        const TBucketAccess access = link.Bucket();
        QVERIFY(access.IsComplete());
        const TCloudOss oss(CloudOssConfig(access, link.CaFile()));
        // A trailing slash is added to the configured URL, and Host keeps the explicit port.
        QCOMPARE(oss.Config().BaseUrl, QStringLiteral("https://bucket.example.org:8443/"));
        QCOMPARE(oss.Config().Host, QStringLiteral("bucket.example.org:8443"));
        QCOMPARE(oss.Config().Bucket, QStringLiteral("readings"));
        QCOMPARE(oss.Config().AccessKeyId, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"));
        QCOMPARE(oss.Config().AccessKeySecret, QByteArray("abcdefghijklmnopqrstuvwxyz0123"));
        QCOMPARE(oss.Config().CaFile, QStringLiteral("/etc/vocamo/ca.pem"));
        // The slash inside the key stays as it is, the space becomes %20, and the non-ASCII
        // character is percent-encoded as its UTF-8 bytes.
        QCOMPARE(oss.ObjectUrl(QStringLiteral("a b/第.rtf")),
                 QStringLiteral("https://bucket.example.org:8443/a%20b/%E7%AC%AC.rtf"));

        // Another server without a key pair in the settings: no client is made.
        TIni bare(File(QStringLiteral("bare.ini")));
        bare.Section = QStringLiteral("Server");
        bare.WriteText(QStringLiteral("BaseUrl"), QStringLiteral("https://app.example.org"));
        TServerLink other(TServerSettings::FromIni(bare));
        // Without a bucket URL, the bucket address falls back to BaseUrl with a slash added. With
        // no key pair it is incomplete, so InstallObjectStorage leaves the data centre without a
        // client.
        QCOMPARE(other.Bucket().Url, QStringLiteral("https://app.example.org/"));
        QVERIFY(!other.Bucket().IsComplete());
        qputenv("VOCAMO_HOME", m_dir->path().toUtf8());
        TDataCenter centre(QStringLiteral("none.mdb"), QString());
        InstallObjectStorage(centre, other);
        QCOMPARE(centre.ObjectStorage(), nullptr);
        qunsetenv("VOCAMO_HOME");
    }
};

QTEST_GUILESS_MAIN(TestCloudOss)
#include "tst_cloudoss.moc"
