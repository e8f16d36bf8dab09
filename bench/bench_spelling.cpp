// The spelling and dictation modes' main-thread work per key, signed in against a
// reference server of the benchmark's own whose first book holds a few thousand words:
// every key a learner presses on a word, each followed by the event loop's pass so that
// the time includes the repaint Qt runs for what the key changed:
//   a letter typed into the input box; Enter in the box on a wrong answer (the check and
//   its colours); Enter on the host after it (asked again); Enter in the box on the right
//   answer; Enter on the host after it (commit, next word; a refill from the server when
//   the pool runs low, reported apart); F2 (skip); Left in the empty box (next word).
// Wall time includes the waits for the disk (commits) and for a busy machine; the main
// thread's CPU time is printed beside it. Marks go out on the background sender.

#include "controls/RichEdits.h"
#include "modes/Dictate2Strategy.h"
#include "modes/QueueWorld.h"
#include "server/ReferenceServer.h"
#include "store/DataCenter.h"
#include "support/StudySession.h"
#include "sync/Requests.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kStoreWords = 3000;
constexpr int kDueWords = 200;    // the reference server's own batch
constexpr int kWordsPerMode = 50; // more than a pool of 60 less the refill threshold of 20

struct TSamples
{
    std::vector<double> Wall;
    std::vector<double> Cpu;
};

void report(const std::string &label, std::vector<double> us)
{
    if (us.empty()) {
        std::printf("%-52s no samples\n", label.c_str());
        return;
    }
    std::sort(us.begin(), us.end());
    std::printf("%-52s n=%4zu  median %7.0f us  p90 %7.0f us  max %7.0f us\n", label.c_str(), us.size(),
                us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 9 / 10)], us.back());
}

double threadCpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1000.0;
}

// Runs a key and the event loop's pass after it, and records both times under label.
class TKeyTimer
{
public:
    // The key's label is asked for after the key ran (it may depend on what the key did).
    void Time(const std::function<std::string()> &keyThenLabel)
    {
        QElapsedTimer wall;
        const double cpu = threadCpuMicros();
        wall.start();
        const std::string label = keyThenLabel();
        QCoreApplication::processEvents();
        TSamples &samples = m_samples[label];
        samples.Wall.push_back(double(wall.nsecsElapsed()) / 1000.0);
        samples.Cpu.push_back(threadCpuMicros() - cpu);
        m_order.push_back(label);
    }

    void Time(const std::string &label, const std::function<void()> &key)
    {
        Time([&] {
            key();
            return label;
        });
    }

    void Report(const char *mode)
    {
        std::printf("-- %s\n", mode);
        std::vector<std::string> shown;
        for (const std::string &label : m_order) {
            if (std::find(shown.begin(), shown.end(), label) != shown.end())
                continue;
            shown.push_back(label);
            report(label, m_samples[label].Wall);
            report("  the same, main thread's CPU time", m_samples[label].Cpu);
        }
        m_samples.clear();
        m_order.clear();
    }

private:
    std::map<std::string, TSamples> m_samples;
    std::vector<std::string> m_order;
};

void sendKey(QWidget *target, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

int qtKeyOf(QChar c)
{
    const QChar lower = c.toLower();
    if (lower >= u'a' && lower <= u'z')
        return Qt::Key_A + (lower.unicode() - u'a');
    return c == u' ' ? int(Qt::Key_Space) : int(Qt::Key_unknown);
}

// One mode: kWordsPerMode words, each answered wrong once and then right, with an F2 and
// a Left in between now and then.
bool runMode(TQueueWorld &world, TSyncClient &client, TKeyTimer &keys)
{
    auto *spell = dynamic_cast<TSpell2Strategy *>(world.TopLayer());
    if (!spell || !spell->CurrentWord())
        return false;
    TSpell2Memo *box = spell->Controls().InputBox();
    for (int round = 0; round < kWordsPerMode && spell->CurrentWord(); ++round) {
        client.WaitForQueue(30000); // earlier marks are not this key's work
        QCoreApplication::processEvents();
        const QString name = spell->CurrentWord()->Name;
        const QString wrong = name.left(name.size() - 1) + QStringLiteral("q");
        for (const QChar c : wrong)
            keys.Time("a letter typed", [&] { sendKey(box, qtKeyOf(c), QString(c)); });
        keys.Time("Enter in the box, wrong: check, colours", [&] { sendKey(box, Qt::Key_Return); });
        keys.Time("Enter on the host: asked again", [&] { world.Perform(13, 0); });
        for (const QChar c : name)
            sendKey(box, qtKeyOf(c), QString(c));
        QCoreApplication::processEvents();
        keys.Time("Enter in the box, right: check", [&] { sendKey(box, Qt::Key_Return); });
        keys.Time([&] {
            const int generation = spell->RefillGeneration;
            world.Perform(13, 0);
            return std::string(spell->RefillGeneration == generation
                                   ? "Enter on the host: commit, next word"
                                   : "Enter on the host: commit, refill, next word");
        });
        if (round % 5 == 4) {
            keys.Time("F2: skip", [&] { world.Perform(113, 0); });
            keys.Time("Left in the empty box: next word", [&] { sendKey(box, Qt::Key_Left); });
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    TStudySession session;
    if (!session.Start("bench_spelling", kStoreWords, kDueWords))
        return 1;
    TDataCenter &centre = session.Centre();
    TSyncClient &client = session.Client();
    TFoundation foundation(&session.Window());
    TQueueWorld world(&foundation);
    world.Attach();
    world.Arrange();
    centre.CurrentUser->LoadBooks();
    std::printf("spelling and dictation, main-thread work per key including the repaint\n"
                "(due words per download %d, pool %d; target < 16000 us)\n",
                kDueWords, centre.Config.RefillSize);

    TKeyTimer keys;
    for (const auto &[track, name] :
         {std::pair{2, "spelling (layer 5)"}, std::pair{3, "dictation (layer 6)"}}) {
        world.ChooseStudyTrack(track);
        QCoreApplication::processEvents();
        if (!runMode(world, client, keys)) {
            std::printf("bench_spelling: no words in the %s mode\n", name);
            return 1;
        }
        keys.Report(name);
    }
    client.WaitForQueue(30000);
    world.StopAll();
    world.Load();
    return 0;
}
