/*
 * Drives the bucket server over real HTTP on the loopback address and checks both its answers and
 * the files it leaves behind. Before each test function, init makes a new temporary folder and a
 * server that holds the fixed key pair kKeys and the small size limits below. The helpers Put,
 * Get, Initiate and Complete fill TSigned's signed fields from the same values they send, so each
 * test changes only the one thing it means to break. Results are judged by HTTP status, by the
 * <Code> element of an error body, and by whether files exist under the bucket's objects and tmp
 * folders. The last two tests cover the issued key pair and the bucket that the reference server
 * runs next to its operations.
 */
#include "server/BucketStore.h"
#include "server/ReferenceServer.h"
#include "server/ServerContent.h"
#include "sync/protocol/BucketSigning.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The one key pair that both the server (set in init) and TSigned's defaults use, so a TSigned
// left unchanged signs with the bucket's own key; each refusal row changes one member of it.
const TBucketKeys kKeys{QStringLiteral("TESTKEYID0123456789ABCDE"),
                        QByteArrayLiteral("testsecret0123456789abcdefghij")};
// The limits are small, so the size tests send only a few hundred kilobytes: 300 KiB (307,200
// bytes) for a whole object and 100 KiB (102,400 bytes) for one part of a multipart upload.
constexpr qint64 kMaxObject = 300 * 1024;
constexpr qint64 kMaxPart = 100 * 1024;

// Repeatable test bytes: byte i is (i*31 + seed*7 + i/251) mod 256, so size 3 with seed 1 gives 7,
// 38, 69. 31*256 is a multiple of 256 and i/251 grows by 1 or 2 over any 256 bytes, so bytes 256
// apart always differ, and a range or part placed at the wrong offset shows up in the comparison.
QByteArray Pattern(qint64 size, int seed)
{
    // Uninitialized is enough because the loop writes every byte.
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 31 + seed * 7 + i / 251) & 0xff);
    return data;
}

// Everything a signature depends on, with defaults that make a valid GET on the bucket at the
// current time. Tests change single members to cause each kind of refusal, and Headers() turns the
// result into the Date and Authorization headers.
struct TSigned
{
    QString method = QStringLiteral("GET");
    QString key;
    QString subResources;
    QString contentType;
    QString contentMd5;
    // Taken when the object is built, so the Date is fresh; the skew tests move it by whole
    // minutes.
    QDateTime moment = QDateTime::currentDateTimeUtc();
    QString keyId = kKeys.KeyId;
    QByteArray secret = kKeys.Secret;
    QString bucket = QStringLiteral("vocamo");
    QString signedKey; // when set, the signature names this key instead

    // Signs the method, Content-MD5, date and content type, followed by the canonical resource
    // (bucket, key and sub-resources), with the secret. The content type is only signed here and
    // not sent, so callers must send the same type with the body, as Put and Complete do;
    // otherwise the two sides would sign different strings.
    httplib::Headers Headers() const
    {
        const QString date = BucketSigning::HttpDate(moment);
        const QString toSign =
            BucketSigning::StringToSign(method, contentMd5, date, contentType)
            + BucketSigning::CanonicalResource(bucket, signedKey.isEmpty() ? key : signedKey, subResources);
        httplib::Headers headers{
            {"Date", date.toStdString()},
            {"Authorization", BucketSigning::Authorization(keyId, secret, toSign).toStdString()}};
        // Content-MD5 is sent only when it is also signed, so an empty digest means neither
        // happens.
        if (!contentMd5.isEmpty())
            headers.emplace("Content-MD5", contentMd5.toStdString());
        return headers;
    }
};

// Request target for a key: the key is percent-encoded with "/" kept as the separator, so "a b/c"
// becomes "/a%20b/c"; a query, if given, follows "?" without encoding. traversalKeys skips this
// and sends raw paths.
std::string Path(const QString &key, const QString &query = {})
{
    QByteArray path = "/" + QUrl::toPercentEncoding(key, "/");
    if (!query.isEmpty())
        path += "?" + query.toUtf8();
    return path.toStdString();
}

// httplib takes std::string bodies, and the conversion keeps every byte, zeros included.
std::string Text(const QByteArray &data)
{
    return data.toStdString();
}

// The text of the first <Code> element in the body, or an empty string when there is none; it
// reads result->body directly, so callers check the result with QVERIFY first.
QString ErrorCode(const httplib::Result &result)
{
    const QRegularExpression code(QStringLiteral("<Code>([^<]*)</Code>"));
    return code.match(QString::fromStdString(result->body)).captured(1);
}

// Files under root, searched recursively and including hidden ones, as paths relative to root (the
// root and its separator are cut off), sorted so that comparisons are stable; an empty list means
// no file was left anywhere below root.
QStringList FilesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(root.size() + 1);
    files.sort();
    return files;
}

} // namespace

// Each test function runs against the server and folder that init creates and cleanup removes, so
// no test sees another test's objects or uploads.
class TestBucketStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Started on port 0 in init; Client() reads the port the server actually got.
    std::unique_ptr<TBucketServer> m_server;

    // The bucket folder; tests look for stored objects under objects/ and for partial uploads
    // under tmp/.
    QString Root() const { return m_dir->path() + QStringLiteral("/bucket"); }
    // A new client for every request, so no connection state carries over between calls; the
    // 10-second read timeout stops a stuck server from hanging the test.
    std::unique_ptr<httplib::Client> Client()
    {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", m_server->port());
        client->set_read_timeout(10);
        return client;
    }
    // Sets the signed method, key, sub-resources and content type from what it sends, and keeps
    // only the caller's other TSigned members (moment, keys, MD5). A query that is not empty is
    // both signed and put in the URL, which is how part uploads with partNumber and uploadId are
    // sent.
    httplib::Result Put(const QString &key, const QByteArray &body, TSigned sign = {},
                        const QString &query = {})
    {
        sign.method = QStringLiteral("PUT");
        sign.key = key;
        sign.subResources = query;
        sign.contentType = QStringLiteral("application/octet-stream");
        return Client()->Put(Path(key, query), sign.Headers(), Text(body), "application/octet-stream");
    }
    // Extra headers such as Range are added after signing, so they are not part of the signature.
    httplib::Result Get(const QString &key, TSigned sign = {}, httplib::Headers extra = {})
    {
        sign.key = key;
        httplib::Headers headers = sign.Headers();
        headers.insert(extra.begin(), extra.end());
        return Client()->Get(Path(key), headers);
    }
    // Starts a multipart upload and returns its id, accepted only as lowercase hex; a missing
    // answer, any status other than 200, or an id that does not match all give an empty string,
    // which callers check before use.
    QString Initiate(const QString &key)
    {
        TSigned sign;
        sign.method = QStringLiteral("POST");
        sign.key = key;
        sign.subResources = QStringLiteral("uploads");
        auto result = Client()->Post(Path(key, QStringLiteral("uploads")), sign.Headers(), "", "");
        if (!result || result->status != 200)
            return {};
        const QRegularExpression id(QStringLiteral("<UploadId>([0-9a-f]+)</UploadId>"));
        return id.match(QString::fromStdString(result->body)).captured(1);
    }
    // Finishes an upload with the given part list: the MD5 of the XML is signed and sent as
    // Content-MD5, and the uploadId sub-resource is both signed and added to the URL.
    httplib::Result Complete(const QString &key, const QString &uploadId, const QByteArray &xml)
    {
        TSigned sign;
        sign.method = QStringLiteral("POST");
        sign.key = key;
        sign.subResources = QStringLiteral("uploadId=") + uploadId;
        sign.contentType = QStringLiteral("application/xml");
        sign.contentMd5 = BucketSigning::Md5Base64(xml);
        return Client()->Post(Path(key, sign.subResources), sign.Headers(), Text(xml), "application/xml");
    }
    // Builds the completion body with the parts in the order given, so tests can list them out of
    // order; {{1, "\"A\""}} gives one <Part> with PartNumber 1 and the ETag "A" in quotes.
    static QByteArray PartList(const QList<QPair<int, QString>> &parts)
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><CompleteMultipartUpload>";
        for (const auto &[number, etag] : parts)
            xml += "<Part><PartNumber>" + QByteArray::number(number) + "</PartNumber><ETag>" + etag.toUtf8()
                   + "</ETag></Part>";
        return xml + "</CompleteMultipartUpload>";
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        TBucketOptions options;
        options.folder = Root();
        options.keys = kKeys;
        options.maxObjectBytes = kMaxObject;
        options.maxPartBytes = kMaxPart;
        m_server = std::make_unique<TBucketServer>(options);
        QString error;
        QVERIFY2(m_server->start(QStringLiteral("127.0.0.1"), 0, {}, {}, &error), qPrintable(error));
    }
    // The server is reset first, so it has stopped before its folder is deleted.
    void cleanup()
    {
        m_server.reset();
        m_dir.reset();
    }

    // 70,000 bytes stored under a key with a folder and non-ASCII characters; every later request
    // must reach the same object through the percent-encoded path.
    void objectRoundTrip()
    {
        const QByteArray body = Pattern(70000, 1);
        auto put = Put(QStringLiteral("articles/第一课.rtf"), body);
        QVERIFY(put);
        QVERIFY2(put->status == 200, put->body.c_str());
        // The ETag is the MD5 of the body in uppercase hex, inside double quotes.
        const QString md5 =
            QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toUpper());
        QCOMPARE(QString::fromStdString(put->get_header_value("ETag")),
                 QLatin1Char('"') + md5 + QLatin1Char('"'));

        auto get = Get(QStringLiteral("articles/第一课.rtf"));
        QVERIFY(get);
        QCOMPARE(get->status, 200);
        QCOMPARE(QByteArray::fromStdString(get->body), body);

        // HEAD is signed as HEAD; the answer must give the object's length but no body.
        TSigned head;
        head.method = QStringLiteral("HEAD");
        head.key = QStringLiteral("articles/第一课.rtf");
        auto probe = Client()->Head(Path(head.key), head.Headers());
        QVERIFY(probe);
        QCOMPARE(probe->status, 200);
        QCOMPARE(probe->get_header_value("Content-Length"), std::string("70000"));
        QVERIFY(probe->body.empty());

        // The ends of a Range are inclusive: bytes=1000-1999 is 1000 bytes, answered 206 with
        // body.mid(1000, 1000).
        auto range = Get(QStringLiteral("articles/第一课.rtf"), {}, {{"Range", "bytes=1000-1999"}});
        QVERIFY(range);
        QCOMPARE(range->status, 206);
        QCOMPARE(QByteArray::fromStdString(range->body), body.mid(1000, 1000));

        // Overwriting replaces the object whole.
        QCOMPARE(Put(QStringLiteral("articles/第一课.rtf"), QByteArray("short"))->status, 200);
        QCOMPARE(Get(QStringLiteral("articles/第一课.rtf"))->body, std::string("short"));
    }

    void missingObjectIs404()
    {
        auto get = Get(QStringLiteral("nothing/here.txt"));
        QVERIFY(get);
        QCOMPARE(get->status, 404);
        QCOMPARE(ErrorCode(get), QStringLiteral("NoSuchKey"));
    }

    // Every request not signed with the bucket's key, on time, for this very request is
    // refused with 403, and a refused PUT stores nothing.
    void refusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("code");
        QTest::newRow("unsigned") << "unsigned"
                                  << "AccessDenied";
        QTest::newRow("wrong secret") << "secret"
                                      << "SignatureDoesNotMatch";
        QTest::newRow("unknown key id") << "keyid"
                                        << "InvalidAccessKeyId";
        // Sixteen minutes lies past the fifteen that dateWithinFifteenMinutesIsAccepted allows on
        // either side.
        QTest::newRow("16 minutes old") << "stale"
                                        << "RequestTimeTooSkewed";
        QTest::newRow("16 minutes ahead") << "ahead"
                                          << "RequestTimeTooSkewed";
        QTest::newRow("signed for another key") << "otherkey"
                                                << "SignatureDoesNotMatch";
        QTest::newRow("signed for another bucket") << "bucket"
                                                   << "SignatureDoesNotMatch";
        QTest::newRow("signed as GET") << "verb"
                                       << "SignatureDoesNotMatch";
        QTest::newRow("no Date") << "nodate"
                                 << "AccessDenied";
    }
    // Each row changes exactly one thing in an otherwise valid signed PUT, so the refusal comes
    // from that change alone. Rows that test a missing header remove it after signing.
    void refusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, code);
        const QString key = QStringLiteral("notes/mine.txt");
        TSigned sign;
        sign.method = QStringLiteral("PUT");
        sign.key = key;
        sign.contentType = QStringLiteral("application/octet-stream");
        // The wrong secret differs from the right one in its last character, and the other key id
        // has the right form but is unknown. "otherkey" signs notes/other.txt while the path names
        // notes/mine.txt, and "verb" signs GET but sends PUT.
        if (what == QLatin1String("secret"))
            sign.secret = QByteArrayLiteral("testsecret0123456789abcdefghiX");
        else if (what == QLatin1String("keyid"))
            sign.keyId = QStringLiteral("OTHERKEYID0123456789ABCD");
        else if (what == QLatin1String("stale"))
            sign.moment = sign.moment.addSecs(-16 * 60);
        else if (what == QLatin1String("ahead"))
            sign.moment = sign.moment.addSecs(16 * 60);
        else if (what == QLatin1String("otherkey"))
            sign.signedKey = QStringLiteral("notes/other.txt");
        else if (what == QLatin1String("bucket"))
            sign.bucket = QStringLiteral("elsewhere");
        else if (what == QLatin1String("verb"))
            sign.method = QStringLiteral("GET");
        httplib::Headers headers = sign.Headers();
        if (what == QLatin1String("unsigned"))
            headers.erase("Authorization");
        if (what == QLatin1String("nodate"))
            headers.erase("Date");
        auto result = Client()->Put(Path(key), headers, "hello", "application/octet-stream");
        QVERIFY(result);
        QCOMPARE(result->status, 403);
        QCOMPARE(ErrorCode(result), code);
        // The refused body must not have reached the object's file.
        QVERIFY(!QFile::exists(Root() + QStringLiteral("/objects/notes/mine.txt")));
    }

    // Fourteen minutes either side is accepted; the second moment is read from the clock again
    // instead of being derived from the first.
    void dateWithinFifteenMinutesIsAccepted()
    {
        TSigned sign;
        sign.moment = sign.moment.addSecs(-14 * 60);
        QCOMPARE(Put(QStringLiteral("a.txt"), QByteArray("x"), sign)->status, 200);
        sign.moment = QDateTime::currentDateTimeUtc().addSecs(14 * 60);
        QCOMPARE(Get(QStringLiteral("a.txt"), sign)->status, 200);
    }

    // Keys that would leave the bucket folder are refused with 400 and logged, signed or not.
    void traversalKeys_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("parent") << QByteArray("/../escape.txt");
        QTest::newRow("inner parent") << QByteArray("/a/../../escape.txt");
        QTest::newRow("encoded parent") << QByteArray("/%2e%2e/escape.txt");
        QTest::newRow("absolute") << QByteArray("//etc/passwd");
        QTest::newRow("empty segment") << QByteArray("/a//b.txt");
        QTest::newRow("dot segment") << QByteArray("/a/./b.txt");
        QTest::newRow("NUL") << QByteArray("/a%00b.txt");
        QTest::newRow("backslash") << QByteArray("/..%5cescape.txt");
        QTest::newRow("no key") << QByteArray("/");
    }
    // The key is decoded from the raw path only so it can be signed; the path is sent as written,
    // so the server sees the encoded forms and the doubled slashes. The signature is valid, so the
    // 400 must come from the key check.
    void traversalKeys()
    {
        QFETCH(QByteArray, path);
        const QString key = QUrl::fromPercentEncoding(path.mid(1));
        TSigned sign;
        sign.method = QStringLiteral("PUT");
        sign.key = key;
        // The warning is required, not just allowed: QtTest fails the test when an expected
        // message is never logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^refused key")));
        auto result = Client()->Put(path.toStdString(), sign.Headers(), "evil", "text/plain");
        QVERIFY(result);
        QCOMPARE(result->status, 400);
        QCOMPARE(ErrorCode(result), QStringLiteral("InvalidObjectName"));
        // No file at all under the temporary folder, so nothing was written inside the bucket or
        // outside it.
        QCOMPARE(FilesUnder(m_dir->path()), QStringList());
    }

    void keyConfinement_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "a.txt" << true;
        QTest::newRow("folders") << "articles/2019/第一课.rtf" << true;
        QTest::newRow("dots inside a name") << "a..b/c...txt" << true;
        QTest::newRow("parent") << "a/../b" << false;
        QTest::newRow("trailing slash") << "a/" << false;
        QTest::newRow("control") << "a\tb" << false;
        QTest::newRow("too long") << QString(1024, QLatin1Char('k')) << false;
        QTest::newRow("longest") << QString(1023, QLatin1Char('k')) << true;
    }
    // The static check and the store's path mapping must agree, and an unsafe key maps to an empty
    // path. Dots inside a name pass, while a whole ".." segment, a trailing slash (an empty last
    // segment), a tab or 1024 characters are refused; 1023 characters is the longest accepted.
    void keyConfinement()
    {
        QFETCH(QString, key);
        QFETCH(bool, safe);
        QCOMPARE(TBucketStore::IsSafeKey(key), safe);
        QCOMPARE(m_server->store().ObjectPath(key).isEmpty(), !safe);
    }

    // Both limits include their own value: kMaxObject + 1 bytes (307,201) gets 413 and stores
    // nothing, and exactly kMaxObject is accepted; a part of kMaxPart + 1 bytes is refused in the
    // same way.
    void sizeLimits()
    {
        auto tooLarge = Put(QStringLiteral("big.bin"), Pattern(kMaxObject + 1, 2));
        QVERIFY(tooLarge);
        QCOMPARE(tooLarge->status, 413);
        QVERIFY(!QFile::exists(Root() + QStringLiteral("/objects/big.bin")));
        QCOMPARE(Put(QStringLiteral("big.bin"), Pattern(kMaxObject, 2))->status, 200);

        const QString uploadId = Initiate(QStringLiteral("parts.bin"));
        QVERIFY(!uploadId.isEmpty());
        auto part = Put(QStringLiteral("parts.bin"), Pattern(kMaxPart + 1, 3), {},
                        QStringLiteral("partNumber=1&uploadId=") + uploadId);
        QVERIFY(part);
        QCOMPARE(part->status, 413);
        // Nothing of the refused body is left behind.
        QCOMPARE(FilesUnder(Root() + QStringLiteral("/tmp")), QStringList());
    }

    // The digest is of a different body, so the signed Content-MD5 disagrees with what arrives,
    // and no object may be created.
    void contentMd5IsChecked()
    {
        TSigned sign;
        sign.contentMd5 = BucketSigning::Md5Base64("other body");
        auto result = Put(QStringLiteral("a.txt"), QByteArray("the body"), sign);
        QVERIFY(result);
        QCOMPARE(result->status, 400);
        QCOMPARE(ErrorCode(result), QStringLiteral("BadDigest"));
        QVERIFY(!QFile::exists(Root() + QStringLiteral("/objects/a.txt")));
    }

    // Parts uploaded 2, 1, 3 and listed 1, 2, 3 join in number order.
    void multipartRoundTrip()
    {
        // The first two parts are exactly kMaxPart, right at the part limit; the last is short,
        // 1234 bytes.
        const QString key = QStringLiteral("marked/copy.rtf");
        const QString uploadId = Initiate(key);
        QVERIFY(!uploadId.isEmpty());
        const QByteArray parts[] = {Pattern(kMaxPart, 11), Pattern(kMaxPart, 12), Pattern(1234, 13)};
        QString etags[3];
        // Index order 1, 0, 2 uploads part numbers 2, 1, 3; each ETag is kept at its own part's
        // index.
        for (const int index : {1, 0, 2}) {
            auto result = Put(key, parts[index], {},
                              QStringLiteral("partNumber=%1&uploadId=%2").arg(index + 1).arg(uploadId));
            QVERIFY(result);
            QCOMPARE(result->status, 200);
            etags[index] = QString::fromStdString(result->get_header_value("ETag"));
        }
        auto done = Complete(key, uploadId, PartList({{1, etags[0]}, {2, etags[1]}, {3, etags[2]}}));
        QVERIFY(done);
        QCOMPARE(done->status, 200);
        // The object must be the parts joined in part-number order, not in upload order.
        QCOMPARE(QByteArray::fromStdString(Get(key)->body), parts[0] + parts[1] + parts[2]);
        // The upload is gone once completed.
        QCOMPARE(Complete(key, uploadId, PartList({{1, etags[0]}}))->status, 404);
    }

    void multipartRefusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong ETag") << "etag" << 400 << "InvalidPart";
        QTest::newRow("missing part") << "missing" << 400 << "InvalidPart";
        QTest::newRow("descending") << "order" << 400 << "InvalidPartOrder";
        QTest::newRow("unknown upload") << "unknown" << 404 << "NoSuchUpload";
        QTest::newRow("upload of another key") << "otherkey" << 404 << "NoSuchUpload";
        QTest::newRow("not XML") << "garbage" << 400 << "MalformedXML";
    }
    // Two 500-byte parts are uploaded first. Each row then spoils one thing in the completion:
    // part 2 given part 1's ETag, a third part that was never uploaded, the parts listed as 2 then
    // 1, an id of 32 zeros, the right id under another key, or a body cut off mid-element. Neither
    // key may end up with an object.
    void multipartRefusals()
    {
        QFETCH(QString, what);
        QFETCH(int, status);
        QFETCH(QString, code);
        const QString key = QStringLiteral("copy.rtf");
        QString uploadId = Initiate(key);
        QVERIFY(!uploadId.isEmpty());
        QString etags[2];
        for (int n = 1; n <= 2; ++n) {
            auto result = Put(key, Pattern(500, n), {},
                              QStringLiteral("partNumber=%1&uploadId=%2").arg(n).arg(uploadId));
            QCOMPARE(result->status, 200);
            etags[n - 1] = QString::fromStdString(result->get_header_value("ETag"));
        }
        QByteArray list = PartList({{1, etags[0]}, {2, etags[1]}});
        QString completeKey = key;
        if (what == QLatin1String("etag"))
            list = PartList({{1, etags[0]}, {2, etags[0]}});
        else if (what == QLatin1String("missing"))
            list = PartList({{1, etags[0]}, {2, etags[1]}, {3, etags[1]}});
        else if (what == QLatin1String("order"))
            list = PartList({{2, etags[1]}, {1, etags[0]}});
        else if (what == QLatin1String("unknown"))
            uploadId = QString(32, QLatin1Char('0'));
        else if (what == QLatin1String("otherkey"))
            completeKey = QStringLiteral("other.rtf");
        else if (what == QLatin1String("garbage"))
            list = "<CompleteMultipartUpload><Part>";
        auto result = Complete(completeKey, uploadId, list);
        QVERIFY(result);
        QCOMPARE(result->status, status);
        QCOMPARE(ErrorCode(result), code);
        QVERIFY(!QFile::exists(Root() + QStringLiteral("/objects/copy.rtf")));
        QVERIFY(!QFile::exists(Root() + QStringLiteral("/objects/other.rtf")));
    }

    // The pair is written to bucket-keys.ini in the given folder with no read access for group or
    // others. It is loaded unchanged from that folder again, and a different folder gets a new
    // pair with a different id and secret.
    void keyPairIsIssuedOnceAndKeptPrivate()
    {
        QString error;
        const TBucketKeys first = LoadOrIssueBucketKeys(m_dir->path(), &error);
        QVERIFY2(first.isValid(), qPrintable(error));
        const QString path = m_dir->path() + QStringLiteral("/bucket-keys.ini");
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        const TBucketKeys again = LoadOrIssueBucketKeys(m_dir->path());
        QCOMPARE(again.KeyId, first.KeyId);
        QCOMPARE(again.Secret, first.Secret);
        QTemporaryDir other;
        const TBucketKeys elsewhere = LoadOrIssueBucketKeys(other.path());
        QVERIFY(elsewhere.isValid());
        QVERIFY(elsewhere.KeyId != first.KeyId);
        QVERIFY(elsewhere.Secret != first.Secret);
    }

    // The reference server serves its bucket beside the operations with the pair it issued.
    void referenceServerServesItsBucket()
    {
        TServerOptions options;
        options.dataDir = m_dir->path() + QStringLiteral("/server");
        options.contentPath = m_dir->filePath(QStringLiteral("content.db"));
        QString error;
        QVERIFY2(WriteServerContent(options.contentPath, TServerContent(), &error), qPrintable(error));
        TReferenceServer server(options);
        QVERIFY2(server.start(&error), qPrintable(error));
        const TBucketKeys keys = server.bucketKeys();
        QVERIFY(keys.isValid());
        const QUrl url(server.bucketUrl());
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(url.port() > 0 && url.port() != server.port());
        // Signed with the pair the server issued and with TSigned's default bucket name.
        TSigned sign;
        sign.method = QStringLiteral("PUT");
        sign.key = QStringLiteral("x.txt");
        sign.keyId = keys.KeyId;
        sign.secret = keys.Secret;
        httplib::Client client("127.0.0.1", url.port());
        sign.contentType = QStringLiteral("text/plain");
        QCOMPARE(client.Put("/x.txt", sign.Headers(), "hello", "text/plain")->status, 200);
        // The GET carries no body, so the content type is cleared from what is signed.
        sign.contentType.clear();
        sign.method = QStringLiteral("GET");
        QCOMPARE(client.Get("/x.txt", sign.Headers())->body, std::string("hello"));
        server.stop();
        // Once stopped, the server reports no bucket URL.
        QVERIFY(server.bucketUrl().isEmpty());
    }
};

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code for a class
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBucketStore)
#include "tst_bucketstore.moc"
