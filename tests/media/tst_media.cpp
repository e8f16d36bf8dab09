/*
 * Tests a media player's rules: how an unopened player behaves, how failed opens are reported
 * (also from another thread), how backend states map to state codes, and the seek, A-B repeat,
 * segment repeat, loop and step logic. The logic tests use a subclass whose duration, position and
 * state are plain fields and whose raw seeks are recorded. Each test sets positions directly and
 * calls Tick to run the checks the timer would otherwise run. Errors are captured by a reporter
 * lambda that counts calls and keeps the last text and caption.
 */
#include "media/MarovekMedia.h"
#include "media/SoundThread.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// The player's rules over a stand-in for the playback backend: position, duration and
// state are set by the test, seeks are recorded.
class TScriptedMedia : public TAVIMedia
{
public:
    // Marking the player opened lets its operations run; an unopened player ignores them, as
    // closedPlayerIgnoresOperations shows.
    TScriptedMedia() : TAVIMedia(nullptr, QString()) { MarkOpened(true); }

    int Duration() const override { return duration; }
    int Position() const override { return position; }
    int State() const override { return state; }

    // Defaults are one minute long, at the start, and state 0, which PlaybackStateCode uses for
    // playing.
    int duration = 60000;
    int position = 0;
    int state = 0;
    QList<int> seeks;

protected:
    // Moves position to the seek target, so later Tick and step calls see where the last seek
    // went.
    void SeekRaw(int pos) override
    {
        seeks.append(pos);
        position = pos;
    }
};

struct TReportedError
{
    int count = 0;
    QString text, caption;
};

// The reporter captures error by reference, so the record must outlive every call on media that
// can report.
void RecordErrors(TAVIMedia &media, TReportedError &error)
{
    media.SetErrorReporter([&error](const QString &text, const QString &caption) {
        ++error.count;
        error.text = text;
        error.caption = caption;
    });
}

// Builds a RIFF/WAVE file in memory holding half a second of silence: 16-bit mono PCM at 8000 Hz,
// which is 16000 bytes per second and 8000 data bytes. All fields are little-endian, as the format
// requires.
QByteArray SilentWave()
{
    QByteArray wave("RIFF");
    const auto le32 = [&wave](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wave.append(char((v >> (8 * i)) & 0xff));
    };
    const auto le16 = [&wave](quint16 v) {
        wave.append(char(v & 0xff));
        wave.append(char(v >> 8));
    };
    const quint32 data = 8000;
    // The RIFF size leaves out the 8 bytes of "RIFF" and of this field itself, so it counts the 36
    // remaining header bytes plus the data.
    le32(36 + data);
    wave.append("WAVEfmt ");
    le32(16);
    le16(1);
    le16(1);
    le32(8000);
    le32(16000);
    le16(2);
    le16(16);
    wave.append("data");
    le32(data);
    wave.append(QByteArray(int(data), '\0'));
    return wave;
}

} // namespace

class TestMedia : public QObject
{
    Q_OBJECT
private slots:
    void freshPlayerIsClosed();
    void closedPlayerIgnoresOperations();
    void missingFileReportsError_data();
    void missingFileReportsError();
    void openAndPlayFromAnotherThreadRunsOnPlayersThread();
    void existingFileWithoutDevice();
    void pronounceNeedsOutputDevice();
    void playbackStateCode_data();
    void playbackStateCode();

    void seekTenth_data();
    void seekTenth();
    void seekOutsideMediaIgnored();
    void abRepeat();
    void markABCycle();
    void segmentRepeat();
    void segmentRepeatCancelsAB();
    void loopRestartsAtEnd();
    void steps();
    void restartSegment();
    void ninthStep();
    void onTimerCalled();
};

void TestMedia::freshPlayerIsClosed()
{
    // State code 2 means stopped, and the default segment length is 8000 ms.
    TAVIMedia media(nullptr, QStringLiteral("nothing.wav"));
    QCOMPARE(media.State(), 2);
    QCOMPARE(media.Duration(), 0);
    QCOMPARE(media.Position(), 0);
    QCOMPARE(media.SegmentLength(), 8000);
    QVERIFY(!media.Loop());
    QVERIFY(!media.SegmentRepeat());
    QVERIFY(!media.Opened());
    QVERIFY(!media.TimerActive());
    QCOMPARE(media.FileName(), QStringLiteral("nothing.wav"));
}

void TestMedia::closedPlayerIgnoresOperations()
{
    // Every operation on an unopened player does nothing and reports nothing; the marks stay clear
    // and the state stays stopped.
    TAVIMedia media(nullptr, QString());
    TReportedError error;
    RecordErrors(media, error);
    media.Play();
    media.Pause();
    media.Seek(100);
    media.MarkAB();
    media.SeekTenth(5);
    media.StepBack();
    media.StepForward();
    media.RestartSegment();
    media.SetSegmentRepeat(true);
    media.Refresh();
    media.Tick();
    media.Close();
    media.Stop();
    QCOMPARE(media.ABState(), 0);
    QVERIFY(!media.SegmentRepeat());
    QCOMPARE(media.State(), 2);
    QCOMPARE(error.count, 0);
}

void TestMedia::missingFileReportsError_data()
{
    QTest::addColumn<bool>("andPlay");
    QTest::newRow("Open") << false;
    QTest::newRow("OpenAndPlay") << true;
}

void TestMedia::missingFileReportsError()
{
    QFETCH(bool, andPlay);
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.wav"));
    TAVIMedia media(nullptr, missing);
    TReportedError error;
    RecordErrors(media, error);
    if (andPlay)
        media.OpenAndPlay(missing);
    else
        media.Open();
    QCOMPARE(error.count, 1);
    // The message is compared exactly, including the 30 trailing spaces.
    QCOMPARE(error.text, QStringLiteral("打开文件错误。") + QString(30, u' '));
    QCOMPARE(error.caption, QStringLiteral("错误"));
    QVERIFY(!media.Opened());
    QVERIFY(!media.TimerActive());
    QCOMPARE(media.State(), 2);
}

void TestMedia::openAndPlayFromAnotherThreadRunsOnPlayersThread()
{
    TAVIMedia media(nullptr, QString());
    TReportedError error;
    QThread *reportedOn = nullptr;
    // Records which thread the error reaches, so the test can check the report is delivered on the
    // test's thread.
    media.SetErrorReporter([&](const QString &text, const QString &caption) {
        reportedOn = QThread::currentThread();
        ++error.count;
        error.text = text;
        error.caption = caption;
    });
    const QString missing = QStringLiteral("/nonexistent/folder/word.wav");
    // OpenAndPlay is called from a plain std::thread. After join no error has arrived yet;
    // QTRY_COMPARE then runs the event loop until the queued call runs on this thread.
    std::thread caller([&media, missing] { media.OpenAndPlay(missing); });
    caller.join();
    // Nothing happened on the calling thread: the call waits for the player's thread.
    QCOMPARE(error.count, 0);
    QTRY_COMPARE(error.count, 1);
    QCOMPARE(reportedOn, QThread::currentThread());
    // The file name is stored even though the open failed.
    QCOMPARE(media.FileName(), missing);
}

void TestMedia::existingFileWithoutDevice()
{
    // Whatever the machine offers (no output device, no backend), opening a real wave
    // file must leave a consistent player: open and timed, or closed with the error.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("silence.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SilentWave());
    file.close();

    TAVIMedia media(nullptr, path);
    TReportedError error;
    RecordErrors(media, error);
    media.OpenAndPlay(path);
    // Lets any work that OpenAndPlay queued run before the state is checked.
    QCoreApplication::processEvents();
    // The player is opened exactly when no error was reported, and its timer runs exactly while it
    // is open.
    QCOMPARE(media.Opened(), error.count == 0);
    QCOMPARE(media.TimerActive(), media.Opened());
    QVERIFY(media.State() >= 0 && media.State() <= 2);
    media.Close();
    QVERIFY(!media.Opened());
    QCOMPARE(media.State(), 2);
}

void TestMedia::pronounceNeedsOutputDevice()
{
    TAVIMedia media(nullptr, QString());
    TReportedError error;
    RecordErrors(media, error);
    // An empty word is refused whatever the audio setup; "go" succeeds exactly when a default
    // audio output exists, and without one no sound thread is started.
    QVERIFY(!PronounceWord(&media, QString()));
    QCOMPARE(PronounceWord(&media, QStringLiteral("go")), HasDefaultAudioOutput());
    if (!HasDefaultAudioOutput())
        QCOMPARE(media.SoundThreadCount(), 0);
    media.JoinSoundThreads();
}

void TestMedia::playbackStateCode_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("ranToEnd");
    QTest::addColumn<int>("code");
    QTest::newRow("playing") << int(QMediaPlayer::PlayingState) << false << 0;
    QTest::newRow("paused") << int(QMediaPlayer::PausedState) << false << 1;
    QTest::newRow("stopped") << int(QMediaPlayer::StoppedState) << false << 2;
    // A backend that stopped because it ran to the end still reports code 0, playing.
    QTest::newRow("stopped at the end: playing there") << int(QMediaPlayer::StoppedState) << true << 0;
}

void TestMedia::playbackStateCode()
{
    QFETCH(int, state);
    QFETCH(bool, ranToEnd);
    QFETCH(int, code);
    QCOMPARE(PlaybackStateCode(QMediaPlayer::PlaybackState(state), ranToEnd), code);
}

void TestMedia::seekTenth_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expected");
    // The expected seek is duration*(n-1)/9, so n=1 is the start and n=10 the end; with 9000 ms,
    // n=5 gives 9000*4/9 = 4000.
    QTest::newRow("first") << 9000 << 1 << 0;
    QTest::newRow("last") << 9000 << 10 << 9000;
    QTest::newRow("middle") << 9000 << 5 << 4000;
    // 1000 * 1 / 9 = 111.1, 1000 * 4 / 9 = 444.4, 1001 * 6 / 9 = 667.3.
    QTest::newRow("rounded down") << 1000 << 2 << 111;
    QTest::newRow("rounded") << 1000 << 5 << 444;
    QTest::newRow("seventh of 1001") << 1001 << 7 << 667;
}

void TestMedia::seekTenth()
{
    QFETCH(int, duration);
    QFETCH(int, n);
    QFETCH(int, expected);
    TScriptedMedia media;
    media.duration = duration;
    // Starting at 123, away from every expected target, makes sure exactly one raw seek is
    // recorded.
    media.position = 123;
    media.SeekTenth(n);
    QCOMPARE(media.seeks, QList<int>{expected});
}

void TestMedia::seekOutsideMediaIgnored()
{
    TScriptedMedia media;
    media.duration = 10000;
    media.Seek(-1);
    media.Seek(10001);
    QVERIFY(media.seeks.isEmpty());
    // Positions from 0 to duration, both ends included, are accepted; -1 and 10001 are dropped.
    media.Seek(10000);
    QCOMPARE(media.seeks, QList<int>{10000});
    // A stopped player cannot seek.
    media.state = 2;
    media.Seek(5);
    QCOMPARE(media.seeks.size(), 1);
}

void TestMedia::abRepeat()
{
    TScriptedMedia media;
    media.position = 5000;
    media.MarkAB();
    media.position = 9000;
    media.MarkAB();
    // ABState 2 means both marks are set.
    QCOMPARE(media.ABState(), 2);
    QCOMPARE(media.PointA(), 5000);
    QCOMPARE(media.PointB(), 9000);

    // With B at 9000, a Tick 300 ms before B does nothing, while one 150 ms before B jumps back to
    // A; the jump keeps both marks.
    media.position = 8700;
    media.Tick();
    QVERIFY(media.seeks.isEmpty());
    media.position = 8850;
    media.Tick();
    QCOMPARE(media.seeks, QList<int>{5000});
    QCOMPARE(media.ABState(), 2);

    // Seeking past B clears the marks, so the next Tick near the old B adds no jump and only the
    // 12000 seek is new.
    media.Seek(12000);
    QCOMPARE(media.ABState(), 0);
    media.position = 8850;
    media.Tick();
    QCOMPARE(media.seeks.size(), 2);

    // Seeking before A drops a set A as well.
    media.position = 5000;
    media.MarkAB();
    media.Seek(4000);
    QCOMPARE(media.ABState(), 0);
}

void TestMedia::markABCycle()
{
    TScriptedMedia media;
    media.position = 100;
    media.MarkAB();
    media.position = 200;
    media.MarkAB();
    // A third MarkAB clears both marks back to 0, so the marks run in a cycle 0, 1, 2, 0.
    media.MarkAB();
    QCOMPARE(media.ABState(), 0);
    QCOMPARE(media.PointA(), 0);
    QCOMPARE(media.PointB(), 0);
    // Stop clears the marks too.
    media.MarkAB();
    media.Stop();
    QCOMPARE(media.ABState(), 0);
}

void TestMedia::segmentRepeat()
{
    TScriptedMedia media;
    // With 8000 ms segments, 17500 lies in [16000, 24000). A Tick at 23700, 300 ms before the end,
    // does nothing; one at 23850, 150 ms before, jumps to 16000.
    media.position = 17500;
    media.SetSegmentRepeat(true);
    QVERIFY(media.SegmentRepeat());
    media.position = 23700;
    media.Tick();
    QVERIFY(media.seeks.isEmpty());
    media.position = 23850;
    media.Tick();
    QCOMPARE(media.seeks, QList<int>{16000});

    // A seek inside the segment keeps it; one outside switches it off.
    media.Seek(20000);
    QVERIFY(media.SegmentRepeat());
    media.Seek(30000);
    QVERIFY(!media.SegmentRepeat());
    // Setting A switches segment repeat off.
    media.SetSegmentRepeat(true);
    media.MarkAB();
    QVERIFY(!media.SegmentRepeat());
}

void TestMedia::segmentRepeatCancelsAB()
{
    TScriptedMedia media;
    // A-B inside the segment [16000, 24000) but B short of its end: cancelled.
    media.position = 17000;
    media.MarkAB();
    media.position = 20000;
    media.MarkAB();
    media.position = 18000;
    media.SetSegmentRepeat(true);
    // A-B from 17000 to 20000 lies inside the segment around 18000, so turning segment repeat on
    // clears it.
    QCOMPARE(media.ABState(), 0);

    // A before the segment and B beyond it: kept.
    TScriptedMedia other;
    other.position = 15000;
    other.MarkAB();
    other.position = 25000;
    other.MarkAB();
    other.position = 18000;
    other.SetSegmentRepeat(true);
    // A at 15000 is before the segment and B at 25000 is past its end, so the marks stay.
    QCOMPARE(other.ABState(), 2);
}

void TestMedia::loopRestartsAtEnd()
{
    TScriptedMedia media;
    media.duration = 3000;
    media.position = 2995;
    // Near the 3000 ms end, a Tick neither restarts with loop off nor while paused (state 1); only
    // playing with loop on seeks to 0.
    media.Tick();
    QVERIFY(media.seeks.isEmpty());
    media.SetLoop(true);
    media.state = 1;
    media.Tick();
    QVERIFY(media.seeks.isEmpty());
    media.state = 0;
    media.Tick();
    QCOMPARE(media.seeks, QList<int>{0});
}

void TestMedia::steps()
{
    TScriptedMedia media;
    media.duration = 20000;
    media.position = 5000;
    // Steps move by the 8000 ms segment length: 1000 goes to 9000, 5000 - 8000 clamps to 0, and
    // 15000 + 8000 passes the 20000 end, so the step stops 800 ms before it.
    media.StepBack();
    QCOMPARE(media.position, 0);
    media.position = 15000;
    media.StepForward();
    QCOMPARE(media.position, 20000 - 800);
    media.position = 1000;
    media.StepForward();
    QCOMPARE(media.position, 9000);
}

void TestMedia::restartSegment()
{
    TScriptedMedia media;
    media.position = 17500;
    // 17500 lies in the segment starting at 16000, so that is the seek target; with segment length
    // 0, RestartSegment does not seek.
    media.RestartSegment();
    QCOMPARE(media.seeks, QList<int>{16000});
    media.SetSegmentLength(0);
    media.RestartSegment();
    QCOMPARE(media.seeks.size(), 1);
}

void TestMedia::ninthStep()
{
    TScriptedMedia media;
    media.duration = 100;
    // 100 ms in ninths is 9*11 + 1, so the quotient 11 is in the low 32 bits and the remainder 1
    // in the high 32 bits.
    QCOMPARE(media.NinthStep(), qint64(11) | (qint64(1) << 32));
}

void TestMedia::onTimerCalled()
{
    TAVIMedia media(nullptr, QString());
    int calls = 0;
    TBasicMedia *sender = nullptr;
    media.SetOnTimer([&](TBasicMedia *from) {
        ++calls;
        sender = from;
    });
    // Tick calls the callback even on an unopened player and passes the player itself.
    media.Tick();
    QCOMPARE(calls, 1);
    QCOMPARE(sender, &media);
    QVERIFY(media.GetOnTimer());
}

// QApplication is included, so QTEST_MAIN creates a full application object for the player.
QTEST_MAIN(TestMedia)
#include "tst_media.moc"
