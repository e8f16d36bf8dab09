#include "media/MarovekMedia.h"
#include "server/SoundStore.h"

#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// A private PulseAudio server with one null sink, so that the player runs for real (and
// silently) on machines without a sound card. Nothing when `pulseaudio` is not installed.
class TNullSink
{
public:
    TNullSink()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || !m_dir.isValid())
            return;
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The server idles out 10 s after its last client, so it goes soon after the test
        // even when the test is killed (Qt's audio layer stays connected while it runs).
        m_server.start(program,
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=10"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                        QStringLiteral("module-null-sink sink_name=vocamo_null"), QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix auth-anonymous=1 "
                                       "socket=")
                            + socket});
        if (!m_server.waitForStarted()
            || !QTest::qWaitFor(
                [&] { return QFileInfo::exists(socket) || m_server.state() == QProcess::NotRunning; }, 10000)
            || !QFileInfo::exists(socket))
            return;
        // Read by Qt's audio layer when it first connects (no multimedia object exists yet).
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    }
    ~TNullSink()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
};

// What the player did, seen tick by tick.
struct TPlaybackLog
{
    int Restarts = 0; // the position went back
    int LowestAfterRestart = -1;
    int Highest = 0;
    int LastPosition = 0;
    bool Stopped = false; // State() read 2 while open
    int Errors = 0;
};

} // namespace

class TestMediaPlayback : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void repeatsOnTheRealPlayer_data();
    void repeatsOnTheRealPlayer();
    void withoutRepeatItRestsAtTheEnd();

private:
    // Opens the spoken sample and plays it, logging every tick.
    void Start(TAVIMedia &media, TPlaybackLog &log);

    std::unique_ptr<TNullSink> m_sink;
    QTemporaryDir m_dir;
    QString m_wave;
};

void TestMediaPlayback::initTestCase()
{
    m_sink = std::make_unique<TNullSink>();
    const QByteArray wave =
        TSoundStore::Synthesise(QStringLiteral("one two three four five six seven eight nine ten"));
    if (wave.isEmpty())
        QSKIP("espeak-ng cannot speak here: no sample to play");
    m_wave = m_dir.filePath(QStringLiteral("sample.wav"));
    QFile file(m_wave);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(wave), qint64(wave.size()));
    file.close();
    if (!HasDefaultAudioOutput())
        QSKIP("no audio output device and no pulseaudio for a null sink: Qt's player cannot "
              "run here (the rules are covered by tst_media)");
}

void TestMediaPlayback::Start(TAVIMedia &media, TPlaybackLog &log)
{
    media.SetErrorReporter([&log](const QString &, const QString &) { ++log.Errors; });
    media.SetOnTimer([&log](TBasicMedia *sender) {
        const int pos = sender->Position();
        if (pos + 300 < log.LastPosition) {
            ++log.Restarts;
            log.LowestAfterRestart = log.LowestAfterRestart < 0 ? pos : std::min(log.LowestAfterRestart, pos);
        }
        log.Highest = std::max(log.Highest, pos);
        log.LastPosition = pos;
        if (sender->State() == 2)
            log.Stopped = true;
    });
    media.OpenAndPlay(m_wave);
    QVERIFY(media.Opened());
    QTRY_VERIFY_WITH_TIMEOUT(media.Duration() > 2000, 10000);
}

void TestMediaPlayback::repeatsOnTheRealPlayer_data()
{
    QTest::addColumn<QString>("repeat");
    QTest::newRow("loop") << QStringLiteral("loop");
    QTest::newRow("A-B inside the sound") << QStringLiteral("ab");
    QTest::newRow("A-B with B at the end") << QStringLiteral("ab-end");
}

void TestMediaPlayback::repeatsOnTheRealPlayer()
{
    QFETCH(QString, repeat);
    TAVIMedia media(nullptr, QString());
    TPlaybackLog log;
    Start(media, log);
    int from = 0;
    int to = media.Duration();
    if (repeat == QLatin1String("loop")) {
        media.SetLoop(true);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(media.Position() >= 500, 10000);
        media.MarkAB();
        from = media.PointA();
        if (repeat == QLatin1String("ab")) {
            QTRY_VERIFY_WITH_TIMEOUT(media.Position() >= from + 800, 10000);
        } else {
            // Qt's player stops at the end; the mark still lands there.
            QTRY_VERIFY_WITH_TIMEOUT(media.Position() == media.Duration(), 20000);
        }
        media.MarkAB();
        QCOMPARE(media.ABState(), 2);
        to = media.PointB();
        QVERIFY(to > from);
        log.Highest = 0;
    }
    QTRY_VERIFY_WITH_TIMEOUT(log.Restarts >= 2, 30000);
    QCOMPARE(log.Errors, 0);
    QVERIFY(!log.Stopped);
    // Every restart goes back to the start of the repeat, never before it.
    QVERIFY2(
        log.LowestAfterRestart >= from && log.LowestAfterRestart < from + 500,
        qPrintable(QStringLiteral("restarted at %1, repeat from %2").arg(log.LowestAfterRestart).arg(from)));
    // The repeat never runs on beyond its end (one tick and one position step late at most).
    QVERIFY2(log.Highest <= to + 500,
             qPrintable(QStringLiteral("reached %1 of %2").arg(log.Highest).arg(to)));
    if (repeat == QLatin1String("ab"))
        QVERIFY(media.Player()->mediaStatus() != QMediaPlayer::EndOfMedia);
    media.Close();
    QCOMPARE(media.State(), 2);
}

void TestMediaPlayback::withoutRepeatItRestsAtTheEnd()
{
    TAVIMedia media(nullptr, QString());
    TPlaybackLog log;
    Start(media, log);
    QTRY_VERIFY_WITH_TIMEOUT(media.Player()->mediaStatus() == QMediaPlayer::EndOfMedia, 20000);
    // Still "playing" at the end, as the rules expect: a later loop or seek runs on.
    QCOMPARE(media.State(), 0);
    QCOMPARE(media.Position(), media.Duration());
    media.Seek(0);
    QCOMPARE(media.Player()->playbackState(), QMediaPlayer::PlayingState);
    QCOMPARE(log.Errors, 0);
}

QTEST_MAIN(TestMediaPlayback)
#include "tst_mediaplayback.moc"
