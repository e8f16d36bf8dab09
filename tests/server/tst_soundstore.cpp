/*
 * Tests the store that speaks a word into a WAV file, serves it over HTTP and keeps it in a cache
 * folder. TStoreServer registers the store on an httplib server on a free loopback port and runs
 * the server's loop on its own thread. Each test builds one over a fresh temporary cache, so files
 * from one test never reach another. The HTTP tests check the answer's status, type and body, then
 * use FilesUnder to see what was written to disk. Other tests call TSoundStore directly to check
 * the word rule, the marker and the byte cap, and initTestCase stops the run early when synthesis
 * yields nothing.
 */
#include "server/SoundStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

#include <thread>

namespace {

// RegisterSoundStore on a real server at 127.0.0.1.
class TStoreServer
{
public:
    explicit TStoreServer(const QString &cacheDir)
    {
        RegisterSoundStore(m_server, cacheDir);
        // A free port is chosen so that concurrent runs cannot collide; the number is kept for the
        // clients made in Get and Head.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // The thread captures this, so the destructor must stop the server and join the thread
        // before m_server is destroyed.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only ends a server that runs, so wait for the loop to start.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~TStoreServer()
    {
        // listen_after_bind only returns once stop is called, so join would block forever without
        // this line.
        m_server.stop();
        m_thread.join();
    }
    // A new client is made for each request. The Result is false when the connection fails, so
    // callers check it before reading status or body.
    httplib::Result Get(const std::string &path)
    {
        httplib::Client client("127.0.0.1", m_port);
        return client.Get(path);
    }
    httplib::Result Head(const std::string &path)
    {
        httplib::Client client("127.0.0.1", m_port);
        return client.Head(path);
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

bool IsWave(const std::string &body)
{
    // This checks the fixed 44-byte header: RIFF at byte 0, WAVE at byte 8 and the data chunk id
    // at byte 36. It also requires at least one byte of samples, so a 44-byte header with no
    // samples fails.
    return body.size() > 44 && body.compare(0, 4, "RIFF") == 0 && body.compare(8, 4, "WAVE") == 0
           && body.compare(36, 4, "data") == 0;
}

QStringList FilesUnder(const QString &root)
{
    QStringList files;
    // Hidden is included so that a dot file such as .go.wav would still be found, and
    // Subdirectories walks the letter folders.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    // Sorting makes the comparison with an expected list independent of directory order.
    files.sort();
    return files;
}

} // namespace

class TestSoundStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void servesSpeech();
    void secondRequestFromCache();
    void anyPrefixAndHead();
    void rejected_data();
    void rejected();
    void plainWord_data();
    void plainWord();
    void markerIsNotSpoken();
    void cacheKeepsToItsCap();

private:
    QTemporaryDir m_root;
};

void TestSoundStore::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Synthesis is probed once here so that a missing speech engine fails with one clear message
    // instead of in every test.
    if (TSoundStore::Synthesise(QStringLiteral("go")).isEmpty())
        QFAIL("the synthesiser cannot speak: install flite1-dev");
}

void TestSoundStore::servesSpeech()
{
    QTemporaryDir cache;
    TStoreServer server(cache.path());
    auto answer = server.Get("/KX5/English/Sound/G/go.wav");
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    QCOMPARE(answer->get_header_value("Content-Type"), std::string("audio/wav"));
    QVERIFY(IsWave(answer->body));
    // Exactly one file is written, filed under the word's capital first letter.
    QCOMPARE(FilesUnder(cache.path()), QStringList{QStringLiteral("G/go.wav")});
    QFile cached(cache.filePath(QStringLiteral("G/go.wav")));
    QVERIFY(cached.open(QIODevice::ReadOnly));
    QCOMPARE(cached.readAll().toStdString(), answer->body);
}

void TestSoundStore::secondRequestFromCache()
{
    QTemporaryDir cache;
    TStoreServer server(cache.path());
    QCOMPARE(server.Get("/KX5/English/Sound/G/go.wav")->status, 200);
    // Replace the cached file: the next answer must be the file, not a new synthesis.
    const QByteArray marker = "RIFF\x24\0\0\0WAVEcached";
    // The cached file is overwritten in place, and the answer must match these bytes exactly.
    QFile cached(cache.filePath(QStringLiteral("G/go.wav")));
    QVERIFY(cached.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cached.write(marker);
    cached.close();
    auto again = server.Get("/KX5/English/Sound/G/go.wav");
    QCOMPARE(again->status, 200);
    QCOMPARE(QByteArray::fromStdString(again->body), marker);
    // Upper-case names share the cached file.
    QCOMPARE(QByteArray::fromStdString(server.Get("/KX5/English/Sound/G/Go.wav")->body), marker);
}

void TestSoundStore::anyPrefixAndHead()
{
    QTemporaryDir cache;
    TStoreServer server(cache.path());
    // Everything before KX5 is ignored. %20 is decoded to a blank, and the cached name keeps that
    // blank.
    auto prefixed = server.Get("/sounds/v1/KX5/English/Sound/L/look%20up.wav");
    QCOMPARE(prefixed->status, 200);
    QVERIFY(IsWave(prefixed->body));
    QVERIFY(QFile::exists(cache.filePath(QStringLiteral("L/look up.wav"))));
    auto head = server.Head("/KX5/English/Sound/W/well-known.wav");
    QCOMPARE(head->status, 200);
    // HEAD reports the status without sending the sound's bytes.
    QVERIFY(head->body.empty());
    auto quote = server.Get("/KX5/English/Sound/O/o%27clock.wav");
    QCOMPARE(quote->status, 200);
}

void TestSoundStore::rejected_data()
{
    QTest::addColumn<QString>("path");
    // Every row must get a 404: traversal, encoded separators, a folder that is not the word's
    // capital first letter, characters other than letters, apostrophe, hyphen or a single inner
    // blank, and the wrong extension or path.
    QTest::newRow("dotdot segments") << "/KX5/English/Sound/G/../../../etc/passwd.wav";
    QTest::newRow("dotdot as letter") << "/KX5/English/Sound/../passwd.wav";
    QTest::newRow("encoded slashes") << "/KX5/English/Sound/E/..%2F..%2Fetc%2Fpasswd.wav";
    QTest::newRow("encoded dots in name") << "/KX5/English/Sound/G/%2E%2E.wav";
    QTest::newRow("backslash") << "/KX5/English/Sound/G/go%5C..%5Cx.wav";
    QTest::newRow("nul") << "/KX5/English/Sound/G/go%00.wav";
    QTest::newRow("wrong folder") << "/KX5/English/Sound/A/go.wav";
    QTest::newRow("lower-case folder") << "/KX5/English/Sound/g/go.wav";
    QTest::newRow("two-letter folder") << "/KX5/English/Sound/GO/go.wav";
    QTest::newRow("digit") << "/KX5/English/Sound/G/go1.wav";
    QTest::newRow("empty name") << "/KX5/English/Sound/G/.wav";
    QTest::newRow("hidden file") << "/KX5/English/Sound/G/.go.wav";
    QTest::newRow("other extension") << "/KX5/English/Sound/G/go.mp3";
    QTest::newRow("leading blank") << "/KX5/English/Sound/G/%20go.wav";
    QTest::newRow("double blank") << "/KX5/English/Sound/G/go%20%20on.wav";
    QTest::newRow("non-ascii") << "/KX5/English/Sound/G/g%C3%B6.wav";
    // Folder A matches the word, so only the length of 65 letters, one past the limit, rejects it.
    QTest::newRow("too long") << "/KX5/English/Sound/A/" + QString(65, u'a') + ".wav";
    QTest::newRow("marker only") << "/KX5/English/Sound/K/kkkk.wav";
    QTest::newRow("other path") << "/KX5/English/Picture/G/go.wav";
}

void TestSoundStore::rejected()
{
    QFETCH(QString, path);
    QTemporaryDir cache;
    // The cache is one level down, so a file that escapes it still lands inside the temporary
    // directory and shows up in FilesUnder.
    const QString inside = cache.filePath(QStringLiteral("inside"));
    QVERIFY(QDir().mkpath(inside));
    TStoreServer server(inside);
    auto answer = server.Get(path.toStdString());
    QVERIFY(answer);
    QCOMPARE(answer->status, 404);
    // Nothing was written, in the cache or beside it.
    QCOMPARE(FilesUnder(cache.path()), QStringList{});
}

void TestSoundStore::plainWord_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("word") << "go" << true;
    QTest::newRow("capital") << "Apple" << true;
    QTest::newRow("apostrophe") << "o'clock" << true;
    QTest::newRow("hyphen") << "well-known" << true;
    QTest::newRow("phrase") << "look up" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dotdot") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("dot") << "a.b" << false;
    QTest::newRow("leading hyphen") << "-go" << false;
    QTest::newRow("leading apostrophe") << "'tis" << false;
    QTest::newRow("trailing blank") << "go " << false;
    QTest::newRow("tab") << "go\ton" << false;
    // 64 letters is the longest name accepted; 65 is refused.
    QTest::newRow("64 letters") << QString(64, u'a') << true;
    QTest::newRow("65 letters") << QString(65, u'a') << false;
}

void TestSoundStore::plainWord()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(TSoundStore::IsPlainWord(name), plain);
}

void TestSoundStore::markerIsNotSpoken()
{
    // The marker is dropped from the spoken text: "kkkkgo" lasts as long as "go" (the
    // synthesiser's output varies by a few samples), far shorter than the letters spoken.
    const qsizetype go = TSoundStore::Synthesise(QStringLiteral("go")).size();
    const qsizetype marked = TSoundStore::Synthesise(QStringLiteral("kkkkgo")).size();
    const qsizetype spelled = TSoundStore::Synthesise(QStringLiteral("k k k k go")).size();
    // The marked word must be within a tenth of go's size. For example, a 20000-byte go allows a
    // difference of at most 1999 bytes.
    QVERIFY(qAbs(marked - go) < go / 10);
    QVERIFY(spelled > go * 2);
    QVERIFY(TSoundStore::Synthesise(QStringLiteral("kkkk")).isEmpty());
}

// Past its cap the cache drops the sounds used least recently.
void TestSoundStore::cacheKeepsToItsCap()
{
    QTemporaryDir cache;
    const qint64 one = TSoundStore::Synthesise(QStringLiteral("go")).size();
    // The cap is two and a half sounds of go's size, so a third word forces one out. Because go
    // was used again after so, so is the least recent and is dropped.
    TSoundStore store(cache.path(), {}, one * 5 / 2);
    QVERIFY(!store.Sound(QStringLiteral("G"), QStringLiteral("go")).isEmpty());
    QVERIFY(!store.Sound(QStringLiteral("S"), QStringLiteral("so")).isEmpty());
    QVERIFY(!store.Sound(QStringLiteral("G"), QStringLiteral("go")).isEmpty()); // used again
    QVERIFY(!store.Sound(QStringLiteral("N"), QStringLiteral("no")).isEmpty());
    QVERIFY(store.CachedBytes() <= one * 5 / 2);
    QVERIFY(QFile::exists(store.CachePath(QStringLiteral("go"))));
    QVERIFY(!QFile::exists(store.CachePath(QStringLiteral("so"))));
    QVERIFY(QFile::exists(store.CachePath(QStringLiteral("no"))));
    // A store that knows only some words says no others.
    TSoundStore known(cache.path(), [](const QString &word) { return word == QLatin1String("go"); });
    QVERIFY(!known.Sound(QStringLiteral("G"), QStringLiteral("Go")).isEmpty());
    QVERIFY(known.Sound(QStringLiteral("Y"), QStringLiteral("yes")).isEmpty());
}

// No GUI is needed, so the test runs headless.
QTEST_GUILESS_MAIN(TestSoundStore)
#include "tst_soundstore.moc"
