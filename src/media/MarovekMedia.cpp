/*
 * Implements the player layer. TBasicMedia owns the sound threads and guards their list with a
 * mutex. TAVIMedia wraps a QMediaPlayer, with an audio output only when a device exists, and
 * builds a fresh player through Render on each Open or OpenAndPlay. Its 200 ms timer calls Tick,
 * which applies A-B repeat, segment repeat and looping through Seek; Seek first drops the marks
 * the target leaves, then moves the player through SeekRaw. m_opened gates every operation, and
 * m_ranToEnd lets a player that stopped itself at the end still read as playing at its duration,
 * so those repeats can pull it back.
 */
#include "media/MarovekMedia.h"

#include "controls/MarovekUtils.h"
#include "media/SoundThread.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Qt 6.4's GStreamer backend crashes when the GStreamer plugins it needs are not
// installed (a bare or headless machine); its FFmpeg backend needs nothing beyond the
// libraries it links. Chosen before the first multimedia object exists, unless the
// environment already names a backend.
void ChooseMediaBackend()
{
    // call_once makes the environment check run once per process, however many players and
    // HasDefaultAudioOutput calls reach it.
    static std::once_flag once;
    std::call_once(once, [] {
        // An existing QT_MEDIA_BACKEND, whatever backend it names, is left as it is.
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    });
}

} // namespace

TBasicMedia::TBasicMedia(QObject *parent) : QObject(parent) {}

TBasicMedia::~TBasicMedia()
{
    // A subclass destructor has normally joined already; the swap there left the list empty, so
    // this second join does nothing.
    JoinSoundThreads();
}

void TBasicMedia::AdoptSoundThread(std::unique_ptr<TSoundThread> thread)
{
    // A null thread is ignored and does not trigger the sweep of finished threads either.
    if (!thread)
        return;
    std::vector<std::unique_ptr<TSoundThread>> finished;
    {
        std::lock_guard lock(m_threadsMutex);
        // stable_partition keeps running threads at the front in adoption order and moves finished
        // ones behind done.
        auto done = std::stable_partition(m_threads.begin(), m_threads.end(),
                                          [](const auto &t) { return !t->isFinished(); });
        std::move(done, m_threads.end(), std::back_inserter(finished));
        m_threads.erase(done, m_threads.end());
        // The thread is started and listed under one lock, so no other caller sees it started but
        // not yet in m_threads.
        thread->start(QThread::HighestPriority);
        m_threads.push_back(std::move(thread));
    }
    // Finished threads are joined (destroyed) outside the lock.
}

void TBasicMedia::CancelSoundThreads()
{
    std::lock_guard lock(m_threadsMutex);
    // The threads stay listed, so a later JoinSoundThreads or WaitForSoundThreads still waits for
    // them.
    for (auto &thread : m_threads)
        thread->Cancel();
}

void TBasicMedia::JoinSoundThreads()
{
    std::vector<std::unique_ptr<TSoundThread>> threads;
    {
        std::lock_guard lock(m_threadsMutex);
        // The list is swapped out under the lock and waited on after the lock is released, so the
        // mutex stays free while threads finish; m_threads is left empty.
        threads.swap(m_threads);
    }
    // Every thread is cancelled before the first wait, so all of them can stop at once rather than
    // one after another.
    for (auto &thread : threads)
        thread->Cancel();
    for (auto &thread : threads)
        thread->wait();
}

void TBasicMedia::WaitForSoundThreads()
{
    std::vector<std::unique_ptr<TSoundThread>> threads;
    {
        std::lock_guard lock(m_threadsMutex);
        threads.swap(m_threads);
    }
    // Unlike JoinSoundThreads, nothing is cancelled: each thread finishes its fetch and may still
    // call OpenAndPlay.
    for (auto &thread : threads)
        thread->wait();
}

int TBasicMedia::SoundThreadCount()
{
    std::lock_guard lock(m_threadsMutex);
    return int(m_threads.size());
}

const QString TAVIMedia::OpenErrorText = QStringLiteral("打开文件错误。") + QString(30, u' ');
const QString TAVIMedia::OpenErrorCaption = QStringLiteral("错误");

TAVIMedia::TAVIMedia(QWidget *owner, const QString &fileName, QObject *parent)
    : TBasicMedia(parent), m_owner(owner), m_timer(std::make_unique<TMarovekTimer>()), m_fileName(fileName)
{
    // Runs before Render creates any QMediaPlayer, so the backend choice applies to it.
    ChooseMediaBackend();
    m_timer->SetInterval(200);
    m_timer->SetEnabled(false);
    // The timer starts disabled; Open and OpenAndPlay enable it only after a successful Render.
    connect(m_timer.get(), &TMarovekTimer::OnTimer, this, &TAVIMedia::Tick);
    // This is the default reporter. m_owner is a QPointer, so a destroyed owner yields a
    // parentless box. An empty reporter set through SetErrorReporter silences RenderFailed.
    m_reportError = [this](const QString &text, const QString &caption) {
        QMessageBox::critical(m_owner, caption, text, QMessageBox::Ok);
    };
}

TAVIMedia::~TAVIMedia()
{
    // No sound thread may reach this player once its members start to go.
    JoinSoundThreads();
    m_timer->SetEnabled(false);
    ReleasePlayer();
}

int PlaybackStateCode(QMediaPlayer::PlaybackState state, bool ranToEnd)
{
    switch (state) {
    case QMediaPlayer::PlayingState: return 0;
    case QMediaPlayer::PausedState: return 1;
    default: return ranToEnd ? 0 : 2;
    }
}

void TAVIMedia::ReleasePlayer()
{
    // Cleared first so that a new player never inherits the old one's end-of-media state.
    m_ranToEnd = false;
    if (m_player) {
        // Disconnecting before stop keeps the stop from raising status or error callbacks into
        // this object.
        m_player->disconnect(this);
        m_player->stop();
    }
    m_player.reset();
    m_audio.reset();
}

bool TAVIMedia::Render()
{
    // Each Render starts from a new player, so nothing from an earlier file or failure carries
    // over.
    ReleasePlayer();
    m_player = std::make_unique<QMediaPlayer>();
    // Qt 6.4's FFmpeg backend crashes on an audio output without a device; without one the
    // player still opens, it only plays nothing.
    if (HasDefaultAudioOutput()) {
        m_audio = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audio.get());
    }
    // Connected before setSource so errors reported while loading reach OnPlayerError; it acts
    // only once m_opened is set.
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, &TAVIMedia::OnPlayerError);
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                // End-of-media from a player that is not marked open leaves m_ranToEnd unset.
                if (status == QMediaPlayer::EndOfMedia && m_opened)
                    m_ranToEnd = true;
            });

    // A plain path becomes a local file URL; a string with a scheme stays a remote URL.
    const QUrl url = QUrl::fromUserInput(m_fileName, QString(), QUrl::AssumeLocalFile);
    // An empty name, an unparsable URL or an unavailable backend fails before any source is set.
    if (m_fileName.isEmpty() || !url.isValid() || !m_player->isAvailable())
        return false;
    // A local source must be an existing regular file; remote sources are not checked here and can
    // fail later through errorOccurred.
    if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isFile())
        return false;
    m_player->setSource(url);
    // Only errors already raised by setSource count here.
    return m_player->error() == QMediaPlayer::NoError;
}

void TAVIMedia::RenderFailed()
{
    // m_opened is cleared first, so OnPlayerError ignores further errors from this player and one
    // failure shows one box.
    m_opened = false;
    m_timer->SetEnabled(false);
    if (m_reportError)
        m_reportError(OpenErrorText, OpenErrorCaption);
}

void TAVIMedia::OnPlayerError()
{
    // The backend reports what it cannot play after the source was set.
    if (m_opened)
        RenderFailed();
}

void TAVIMedia::Open()
{
    // m_opened stays false during Render, so loading errors are not reported twice: a false return
    // from Render reports them through RenderFailed.
    m_opened = false;
    if (!Render()) {
        RenderFailed();
        return;
    }
    m_opened = true;
    // Open loads without playing; Play or PlayFrom starts playback.
    m_timer->SetEnabled(true);
}

void TAVIMedia::OpenAndPlay(const QString &fileName)
{
    // Calls from sound threads are posted to this object's thread with a copy of fileName, because
    // the player is driven there; the caller returns before the file opens.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, fileName] { OpenAndPlay(fileName); }, Qt::QueuedConnection);
        return;
    }
    m_opened = false;
    m_fileName = fileName;
    if (!Render()) {
        RenderFailed();
        return;
    }
    m_opened = true;
    m_timer->SetEnabled(true);
    m_player->play();
}

void TAVIMedia::PlayFrom(int pos)
{
    // A-B marks are dropped before reopening; segment repeat stays, though Seek's DropMarks may
    // still clear it.
    m_abState = 0;
    Open();
    Play();
    // Seek runs after Play, so SeekRaw sees a playing player and restarts it at pos.
    Seek(pos);
}

void TAVIMedia::Play()
{
    if (m_opened && m_player) {
        // An explicit play, pause or stop ends the ran-to-end state, so the real player state is
        // read from then on.
        m_ranToEnd = false;
        m_player->play();
    }
}

void TAVIMedia::Pause()
{
    if (m_opened && m_player) {
        m_ranToEnd = false;
        m_player->pause();
    }
}

void TAVIMedia::Stop()
{
    // Stop drops A-B marks, but segment repeat and loop stay set.
    m_abState = 0;
    if (m_opened && m_player) {
        m_ranToEnd = false;
        m_player->stop();
    }
}

void TAVIMedia::Close()
{
    // Close keeps the player object; the next Open or OpenAndPlay replaces it through Render.
    if (!m_opened)
        return;
    if (m_player)
        m_player->stop();
    m_ranToEnd = false;
    m_opened = false;
    m_timer->SetEnabled(false);
}

bool TAVIMedia::Seekable() const
{
    // State 2 covers both "not open" and "stopped". A player that ran to its end reads as playing,
    // so it stays seekable there.
    return m_opened && State() != 2;
}

void TAVIMedia::RestartSegment()
{
    if (!Seekable() || m_segmentLength <= 0)
        return;
    const int pos = Position();
    // Example: length 8000 at position 19500 goes to 19500 - 3500 = 16000, the start of the
    // current segment.
    Seek(pos - pos % m_segmentLength);
}

void TAVIMedia::StepBack()
{
    if (Seekable())
        Seek(std::max(0, Position() - m_segmentLength));
}

void TAVIMedia::StepForward()
{
    if (Seekable())
        Seek(std::min(Position() + m_segmentLength, Duration() - m_segmentLength / 10));
}

void TAVIMedia::DropMarks(int pos)
{
    // Marks the jump leaves are dropped: landing before A clears a half-set or full A-B, and
    // landing past B clears a full one.
    if (m_abState != 0 && pos < m_pointA)
        m_abState = 0;
    if (m_abState == 2 && pos > m_pointB)
        m_abState = 0;
    if (m_segmentLength > 0 && m_segmentRepeat) {
        // start is the beginning of the anchor's segment: anchor 19500 with length 8000 gives
        // 16000, and positions 16000 to 24000 keep repeat on.
        const qint64 start = qint64(m_segmentLength) * (m_segmentAnchor / m_segmentLength);
        if (pos < start || pos > start + m_segmentLength)
            m_segmentRepeat = false;
    }
}

void TAVIMedia::SeekRaw(int pos)
{
    if (!m_player)
        return;
    // Qt 6.4's FFmpeg backend loses its clock when it seeks while it plays (the position
    // then crawls on by a millisecond a second): a playing player is stopped, moved and
    // started again. One stopped at the end runs again from pos.
    const bool run = m_ranToEnd || m_player->playbackState() == QMediaPlayer::PlayingState;
    m_ranToEnd = false;
    if (run)
        m_player->stop();
    m_player->setPosition(pos);
    if (run)
        m_player->play();
}

void TAVIMedia::Seek(int pos)
{
    // Positions outside 0..Duration are ignored, and so is any seek while closed or stopped.
    if (!Seekable() || pos < 0 || pos > Duration())
        return;
    DropMarks(pos);
    SeekRaw(pos);
}

void TAVIMedia::MarkAB()
{
    if (!Seekable())
        return;
    // A three-step cycle: the first press sets A at the current position and turns segment repeat
    // off, the second sets B, and the third clears both.
    switch (m_abState) {
    case 0:
        m_pointA = Position();
        m_abState = 1;
        m_segmentRepeat = false;
        break;
    case 1:
        m_pointB = Position();
        m_abState = 2;
        break;
    default:
        m_abState = 0;
        m_pointA = 0;
        m_pointB = 0;
        break;
    }
}

void TAVIMedia::SeekTenth(int n)
{
    // n from 1 to 10 maps to evenly spaced points: with duration 90000, n = 1 gives 0, n = 4 gives
    // 30000 and n = 10 gives 90000, which Seek still accepts.
    if (m_opened)
        Seek(int(std::nearbyint(double(Duration()) * (n - 1) / 9.0)));
}

int TAVIMedia::Duration() const
{
    return m_opened && m_player ? int(m_player->duration()) : 0;
}

int TAVIMedia::Position() const
{
    if (!m_opened || !m_player)
        return 0;
    return int(m_ranToEnd ? m_player->duration() : m_player->position());
}

qint64 TAVIMedia::NinthStep() const
{
    const int duration = Duration();
    // The quotient goes in the low 32 bits and the remainder in the high bits: duration 100 gives
    // 11 and 1, packed as 4294967307.
    return qint64(quint32(duration / 9)) | (qint64(duration % 9) << 32);
}

void TAVIMedia::SetSegmentRepeat(bool on)
{
    // It needs an open, non-stopped player and a positive length; otherwise the flag is left
    // unchanged.
    if (!Seekable() || m_segmentLength <= 0)
        return;
    m_segmentRepeat = on;
    if (!on)
        return;
    // The anchor fixes which segment repeats: the one that holds the current position.
    m_segmentAnchor = Position();
    const qint64 k = m_segmentAnchor / m_segmentLength;
    // A-B is kept only when it encloses that segment: with length 8000 and anchor 19500 (k = 2,
    // segment 16000 to 24000), A = 10000 with B = 30000 stays, while A = 17000 clears it.
    if (m_pointA > m_segmentLength * k || (m_abState == 2 && m_pointB < m_segmentLength * (k + 1)))
        m_abState = 0;
}

int TAVIMedia::State() const
{
    if (!m_opened || !m_player)
        return 2;
    return PlaybackStateCode(m_player->playbackState(), m_ranToEnd);
}

void TAVIMedia::Refresh()
{
    if (m_opened)
        (void)State();
}

bool TAVIMedia::TimerActive() const
{
    return m_timer->Enabled() && m_timer->Active();
}

void TAVIMedia::Tick()
{
    if (m_opened) {
        const int pos = Position();
        // The 200 ms margin equals the timer interval: with B at 10000, any tick at 9800 or later
        // jumps back to A.
        if (m_abState == 2 && pos >= m_pointB - 200)
            Seek(m_pointA);
        if (m_segmentLength > 0 && m_segmentRepeat) {
            const qint64 k = m_segmentAnchor / m_segmentLength;
            // Example: length 8000 with anchor 19500 gives k = 2, so a tick past 23800 jumps to
            // 16000.
            if (pos > m_segmentLength * (k + 1) - 200)
                Seek(int(m_segmentLength * k));
        }
        // Looping restarts from 0 within 10 ms of the end; a player that ran to its end reads as
        // playing at its duration, so this catches it.
        if (m_loop && State() == 0 && Position() >= Duration() - 10)
            Seek(0);
    }
    // The handler runs on every tick, whether or not a file is open.
    if (m_onTimer)
        m_onTimer(this);
}

bool HasDefaultAudioOutput()
{
    // The backend is fixed before QMediaDevices is first used.
    ChooseMediaBackend();
    return !QMediaDevices::defaultAudioOutput().isNull();
}
