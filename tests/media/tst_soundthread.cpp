/*
 * Tests the threads that probe a word's sound address and hand playable ones to a player, using
 * local httplib servers as plain and https sound stores with one route per case. TRecordingMedia
 * replaces playback with a locked list of the names it is handed. Each test builds an address with
 * SoundUrl, runs PlaySound or a TSoundThread with a shared std::mutex, waits for the threads, then
 * compares what was recorded with what the server counted. Tests that lock that mutex first keep
 * queued threads waiting, so they can be cancelled before any probe is sent.
 */
#include "media/MarovekMedia.h"
#include "media/SoundThread.h"
#include "support/Certificates.h"

#include <QtTest>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A player that only records what the sound threads hand it.
class TRecordingMedia : public TAVIMedia
{
public:
    // Only OpenAndPlay is overridden, so every address a sound thread hands over lands in m_played
    // and nothing is played.
    TRecordingMedia() : TAVIMedia(nullptr, QString()) {}
    // Joins here because by the time the base destructor runs, m_mutex and m_played are already
    // gone, and a running thread could still call OpenAndPlay.
    ~TRecordingMedia() override { JoinSoundThreads(); }

    // Called from the sound threads rather than the test thread, hence the lock around the append.
    void OpenAndPlay(const QString &fileName) override
    {
        std::lock_guard lock(m_mutex);
        m_played.append(fileName);
    }
    // Returns a copy taken under the lock, so the test can read it while threads may still append.
    QStringList Played()
    {
        std::lock_guard lock(m_mutex);
        return m_played;
    }

private:
    std::mutex m_mutex;
    QStringList m_played;
};

// A sound store on 127.0.0.1 that knows "go" (also under /sounds/), refuses HEAD for
// "nohead", redirects "moved" to nothing, "r301", "r302" and "r307" to /sounds/go.wav,
// answers "bare302" with a 302 that names no target, "endless" with a body without end,
// and counts how many probes it answers
// at the same time.
class TSoundServer
{
public:
    TSoundServer()
    {
        const auto sound = [](const httplib::Request &, httplib::Response &response) {
            response.set_content("RIFF....WAVE", "audio/wav");
        };
        Route("/KX5/English/Sound/G/go.wav", sound);
        Route("/sounds/go.wav", sound);
        Route("/KX5/English/Sound/N/nohead.wav",
              [](const httplib::Request &request, httplib::Response &response) {
                  if (request.method == "HEAD")
                      response.status = 405;
                  else
                      response.set_content("RIFF....WAVE", "audio/wav");
              });
        Route("/KX5/English/Sound/M/moved.wav", [](const httplib::Request &, httplib::Response &response) {
            response.set_redirect("/elsewhere/moved.wav");
        });
        // The pattern is a regular expression, and matches[1] holds the three digits: for
        // r307.wav, std::stoi("307") gives 307, so the redirect to /sounds/go.wav carries status
        // 307.
        Route(R"(/KX5/English/Sound/R/r(30[127])\.wav)",
              [](const httplib::Request &request, httplib::Response &response) {
                  response.set_redirect("/sounds/go.wav", std::stoi(request.matches[1]));
              });
        // Only a status and no Location header; the probe reports "302" and the row still expects
        // the sound to play.
        Route("/KX5/English/Sound/B/bare302.wav",
              [](const httplib::Request &, httplib::Response &response) { response.status = 302; });
        // A store that ignores the range and would send without end.
        Route("/KX5/English/Sound/E/endless.wav", [](const httplib::Request &, httplib::Response &response) {
            // The provider writes 64 KiB blocks and always returns the result of the write, so the
            // body has no end; the row passes only if the probe stops reading by itself.
            response.set_chunked_content_provider("audio/wav", [](size_t, httplib::DataSink &sink) {
                static const std::string block(64 * 1024, 'x');
                return sink.write(block.data(), block.size());
            });
        });
        Route("/KX5/English/Sound/E/error.wav",
              [](const httplib::Request &, httplib::Response &response) { response.status = 500; });
        // Port 0 is never used: bind_to_any_port returns the port it got, and Base builds every
        // address from it.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only ends a server that runs, so wait for the loop to start.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~TSoundServer()
    {
        // listen_after_bind returns only after stop, so stop must come first or the join would
        // never return.
        m_server.stop();
        m_thread.join();
    }

    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // The highest number of handlers that ran at the same time, kept by Enter. threadsNeverOverlap
    // expects 1.
    int MaxConcurrent() const { return m_max; }
    int Requests() const { return m_requests; }
    std::string LastUserAgent()
    {
        std::lock_guard lock(m_mutex);
        return m_agent;
    }
    std::string LastCacheControl()
    {
        std::lock_guard lock(m_mutex);
        return m_cacheControl;
    }
    std::string LastMethod()
    {
        std::lock_guard lock(m_mutex);
        return m_method;
    }
    std::string LastRange()
    {
        std::lock_guard lock(m_mutex);
        return m_range;
    }

private:
    // Answers GET (and so HEAD) on pattern, counted as one probe.
    void Route(const std::string &pattern, httplib::Server::Handler answer)
    {
        // Wraps each handler between Enter and Leave, so headers are recorded and overlap counted
        // even when the answer only sets a status.
        m_server.Get(pattern, [this, answer = std::move(answer)](const httplib::Request &request,
                                                                 httplib::Response &response) {
            Enter(request);
            answer(request, response);
            Leave();
        });
    }
    // Stores the headers of the latest request under m_mutex so the Last... getters can read them
    // from the test thread.
    void Enter(const httplib::Request &request)
    {
        {
            std::lock_guard lock(m_mutex);
            m_agent = request.get_header_value("User-Agent");
            m_cacheControl = request.get_header_value("Cache-Control");
            m_method = request.method;
            m_range = request.get_header_value("Range");
        }
        ++m_requests;
        // The value after the increment is this probe's count of probes in flight, including
        // itself.
        const int now = ++m_active;
        int seen = m_max;
        // Raises m_max to now only if now is higher. On failure compare_exchange_weak loads the
        // current maximum into seen, so the loop ends once m_max is at least now. Example: m_max
        // is 1 and now is 2, so 2 is stored; if another thread has already stored 3, seen becomes
        // 3 and the loop stops.
        while (now > seen && !m_max.compare_exchange_weak(seen, now)) {
        }
        // Holds the probe open a little so that overlapping probes would be seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    void Leave() { --m_active; }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<int> m_active{0};
    std::atomic<int> m_max{0};
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::string m_agent, m_cacheControl, m_method, m_range;
};

// An https sound store on 127.0.0.1 with a self-signed certificate: "go" is there, "plain"
// redirects to plain http, "huge" sends more than a sound may hold.
class TSecureSoundServer
{
public:
    // httplib's SSLServer takes file paths, so Cert and Key name the certificate and key files
    // made by MakeSelfSignedCertificate.
    explicit TSecureSoundServer(const TTestCertificate &certificate)
        : m_server(certificate.Cert.toLocal8Bit().constData(), certificate.Key.toLocal8Bit().constData())
    {
        m_server.Get("/KX5/English/Sound/G/go.wav",
                     [](const httplib::Request &, httplib::Response &response) {
                         response.set_content(Body(), "audio/wav");
                     });
        m_server.Get("/KX5/English/Sound/P/plain.wav",
                     [](const httplib::Request &, httplib::Response &response) {
                         // Points from https to plain http on port 1. The matching row expects
                         // nothing to play.
                         response.set_redirect("http://127.0.0.1:1/go.wav");
                     });
        m_server.Get("/KX5/English/Sound/H/huge.wav",
                     [](const httplib::Request &, httplib::Response &response) {
                         // One byte more than MaxSoundBytes, so a copy that keeps the limit cannot
                         // hold the whole body.
                         response.set_content(std::string(size_t(MaxSoundBytes) + 1, 'x'), "audio/wav");
                     });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~TSecureSoundServer()
    {
        m_server.stop();
        m_thread.join();
    }

    // The server sends this value and the test compares the downloaded copy with it.
    static std::string Body() { return "RIFF$\0\0\0WAVEfmt verified"; }
    QString Base() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }

private:
    httplib::SSLServer m_server;
    std::thread m_thread;
    int m_port = 0;
};

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort()
{
    // Binds to port 0 so the kernel picks a free loopback port, reads that port back with
    // getsockname, then closes the socket so nothing listens on it. Returns 0 if bind or
    // getsockname fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

class TestSoundThread : public QObject
{
    Q_OBJECT
private slots:
    void playsWhatTheStoreHas_data();
    void playsWhatTheStoreHas();
    void probeIsFresh();
    void unreachablePlaysNothing();
    void emptyUrlPlaysNothing();
    void threadsNeverOverlap();
    void cancelledWhileWaitingSkipsProbe();
    void queuedSoundsAreDroppedWhenThePlayerGoes();
    void httpsSoundIsPlayedFromAVerifiedCopy_data();
    void httpsSoundIsPlayedFromAVerifiedCopy();
};

// Each row gives the word, the status ProbeSound must report as text, and whether the thread must
// hand the address to the player. The "nohead" row expects 200 because the probe uses GET, as
// probeIsFresh shows.
void TestSoundThread::playsWhatTheStoreHas_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("plays");
    QTest::newRow("200") << "go"
                         << "200" << true;
    QTest::newRow("405 on HEAD") << "nohead"
                                 << "200" << true;
    QTest::newRow("301 to a 200") << "r301"
                                  << "200" << true;
    QTest::newRow("302 to a 200") << "r302"
                                  << "200" << true;
    QTest::newRow("307 to a 200") << "r307"
                                  << "200" << true;
    QTest::newRow("302 naming no target") << "bare302"
                                          << "302" << true;
    QTest::newRow("200 ignoring the range") << "endless"
                                            << "200" << true;
    QTest::newRow("404") << "gone"
                         << "404" << false;
    QTest::newRow("redirect to a 404") << "moved"
                                       << "404" << false;
    QTest::newRow("500") << "error"
                         << "500" << false;
}

// The probe status is checked directly first, then the same address goes through PlaySound. A
// playable row must be recorded exactly once, with the address unchanged.
void TestSoundThread::playsWhatTheStoreHas()
{
    QFETCH(QString, word);
    QFETCH(QString, status);
    QFETCH(bool, plays);

    TSoundServer server;
    TRecordingMedia media;
    std::mutex lock;
    const QString url = SoundUrl(word, server.Base());
    QCOMPARE(ProbeSound(url).Status, status);

    PlaySound(&media, url, lock);
    media.WaitForSoundThreads();
    QCOMPARE(media.Played(), plays ? QStringList{url} : QStringList{});
}

void TestSoundThread::probeIsFresh()
{
    TSoundServer server;
    const TSoundProbe probe = ProbeSound(SoundUrl(QStringLiteral("go"), server.Base()));
    QVERIFY(probe.Playable());
    // The probe asks for byte 0 only (Range bytes=0-0) and sends no-cache, so a cache in between
    // cannot answer for a sound the store has lost.
    QCOMPARE(server.LastUserAgent(), std::string("InetURL:/1.0"));
    QCOMPARE(server.LastCacheControl(), std::string("no-cache"));
    QCOMPARE(server.LastMethod(), std::string("GET"));
    QCOMPARE(server.LastRange(), std::string("bytes=0-0"));
}

void TestSoundThread::unreachablePlaysNothing()
{
    const QString url =
        SoundUrl(QStringLiteral("go"), QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()));
    // With no server answering, the status is an empty string rather than an HTTP code.
    QCOMPARE(ProbeSound(url).Status, QString());
    TRecordingMedia media;
    std::mutex lock;
    PlaySound(&media, url, lock);
    media.WaitForSoundThreads();
    QVERIFY(media.Played().isEmpty());
}

void TestSoundThread::emptyUrlPlaysNothing()
{
    TRecordingMedia media;
    std::mutex lock;
    // An empty word gives an empty address from SoundUrl, so there is nothing to probe and nothing
    // is played.
    PlaySound(&media, SoundUrl(QString(), QStringLiteral("http://127.0.0.1:1")), lock);
    media.WaitForSoundThreads();
    QVERIFY(media.Played().isEmpty());
}

void TestSoundThread::threadsNeverOverlap()
{
    TSoundServer server;
    TRecordingMedia media;
    std::mutex lock;
    const QString url = SoundUrl(QStringLiteral("go"), server.Base());
    // All ten share one mutex. Each handler holds for 15 ms, so probes that ran at the same time
    // would push MaxConcurrent above 1.
    for (int i = 0; i < 10; ++i)
        PlaySound(&media, url, lock);
    media.WaitForSoundThreads();
    QCOMPARE(server.Requests(), 10);
    QCOMPARE(server.MaxConcurrent(), 1);
    QCOMPARE(media.Played().size(), 10);
}

void TestSoundThread::cancelledWhileWaitingSkipsProbe()
{
    TSoundServer server;
    TRecordingMedia media;
    std::mutex lock;
    // The test holds the mutex, so the thread blocks before probing. Cancel comes while it waits,
    // and the lock is released only afterwards, so the thread must check the cancel after it gets
    // the lock.
    std::unique_lock held(lock);
    TSoundThread thread(&media, SoundUrl(QStringLiteral("go"), server.Base()), lock);
    thread.start();
    thread.Cancel();
    held.unlock();
    thread.wait();
    QCOMPARE(server.Requests(), 0);
    QVERIFY(media.Played().isEmpty());
}

void TestSoundThread::queuedSoundsAreDroppedWhenThePlayerGoes()
{
    TSoundServer server;
    std::mutex lock;
    {
        TRecordingMedia media;
        // Holding the shared mutex keeps all three queued threads from probing until
        // CancelSoundThreads has marked them.
        std::unique_lock held(lock);
        const QString url = SoundUrl(QStringLiteral("go"), server.Base());
        for (int i = 0; i < 3; ++i)
            PlaySound(&media, url, lock);
        QCOMPARE(media.SoundThreadCount(), 3);
        media.CancelSoundThreads();
        held.unlock();
        // The destructor joins the threads.
    }
    // Checked after the scope ends, once the destructor has joined the threads, so any late probe
    // would already be counted.
    QCOMPARE(server.Requests(), 0);
}

void TestSoundThread::httpsSoundIsPlayedFromAVerifiedCopy_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("plays");
    QTest::newRow("trusted through the authorities file") << "go" << true << true;
    QTest::newRow("certificate not trusted") << "go" << false << false;
    QTest::newRow("redirect to plain http") << "plain" << true << false;
    QTest::newRow("longer than a sound") << "huge" << true << false;
    QTest::newRow("not there") << "gone" << true << false;
}

void TestSoundThread::httpsSoundIsPlayedFromAVerifiedCopy()
{
    QFETCH(QString, word);
    QFETCH(bool, trusted);
    QFETCH(bool, plays);

    // Qt's test mode sends writable standard locations to test folders for anything written there
    // during the test.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir certs;
    const TTestCertificate certificate = MakeSelfSignedCertificate(certs.path());
    QVERIFY2(certificate.ok(), qPrintable(certificate.Error));
    TSecureSoundServer server(certificate);
    TRecordingMedia media;
    std::mutex lock;
    const QString url = SoundUrl(word, server.Base());
    {
        // When trusted, the self-signed certificate is passed as the authorities file; otherwise
        // an empty string. The block scope destroys the thread before Played is read.
        TSoundThread thread(&media, url, lock, trusted ? certificate.Cert : QString());
        thread.start();
        thread.wait();
    }
    const QStringList played = media.Played();
    if (!plays) {
        QVERIFY(played.isEmpty());
        return;
    }
    // The player never gets the https address itself: its own network stack would not
    // check the server against the authorities file.
    QCOMPARE(played.size(), 1);
    QVERIFY(!played.first().startsWith(QLatin1String("https:")));
    // The recorded name is a local file; its bytes must equal what the server sent.
    QFile copy(played.first());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll().toStdString(), TSecureSoundServer::Body());
}

QTEST_GUILESS_MAIN(TestSoundThread)
#include "tst_soundthread.moc"
