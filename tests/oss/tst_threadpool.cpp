/*
 * Exercises the worker pool in two layers: first the pure rules that smooth timings, decide
 * growth, retirement and death of workers, and compact the request queue; then a live TThreadsPool
 * driven through its callbacks. The live tests inject TManualClock, so elapsed time changes only
 * when the test advances it, and call SignalCheckTimer to make the periodic pool check run against
 * that time. TCountedItem records its destruction so tests can prove each request is freed once.
 * TGate holds a request inside OnProcessRequest until released, and TLogCapture installs the pool
 * log hook to observe log lines with their levels.
 */
#include "oss/PoolRules.h"
#include "oss/RequestQueue.h"
#include "oss/ThreadPool.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

// A clock the test moves by hand.
struct TManualClock
{
    // Atomic because worker threads read the time while the test thread advances it.
    std::atomic<quint64> now{1000000};
    // The returned function captures this, so the clock must outlive any pool given it; each test
    // therefore declares the clock before the pool.
    TPoolClock Function()
    {
        return [this] { return now.load(); };
    }
};

// A request that counts its own destruction.
class TCountedItem : public TWorkItem
{
public:
    // freed may be null when a test does not count destruction; otherwise one counter is shared by
    // all items of a test, and destructors may run on worker threads, hence the atomic.
    TCountedItem(int number, std::atomic<int> *freed) : Number(number), m_freed(freed) {}
    ~TCountedItem() override
    {
        if (m_freed)
            ++*m_freed;
    }
    QString Description() const override { return QStringLiteral("item %1").arg(Number); }
    int Number;

private:
    std::atomic<int> *m_freed;
};

// A gate the test opens once.
class TGate
{
public:
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        // The predicate makes Wait return at once if Open already ran, and keeps spurious wakeups
        // from releasing the waiter.
        m_opened.wait(lock, [this] { return m_open; });
    }
    void Open()
    {
        {
            // The flag is set under the mutex so a waiter cannot miss the notification between
            // testing the flag and sleeping; notification follows the unlock.
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// Log texts of the pools, collected while the test runs.
class TLogCapture
{
public:
    TLogCapture()
    {
        // Each log call is stored as "level text", so tests look for strings such as "1
        // TThreadsPool.CheckPoolDown"; the second argument is ignored. The hook runs on pool
        // threads, hence the mutex.
        SetPoolLogHook([this](const QString &text, quint64, int level) {
            std::lock_guard lock(m_mutex);
            m_lines << QStringLiteral("%1 %2").arg(level).arg(text);
        });
    }
    // Clearing the hook stops later log calls from reaching this object; tests declare the capture
    // before the pool so it outlives the pool's threads.
    ~TLogCapture() { SetPoolLogHook({}); }
    bool Contains(const QString &line)
    {
        std::lock_guard lock(m_mutex);
        return m_lines.contains(line);
    }
    int Count(const QString &line)
    {
        std::lock_guard lock(m_mutex);
        return int(m_lines.count(line));
    }

private:
    std::mutex m_mutex;
    QStringList m_lines;
};

// Builds figures for a waiting worker whose current wait began waitedFor ms before now, with the
// given stored averages; ProcessStart keeps its default.
TThreadFigures Waiting(quint32 avgWaiting, quint64 waitedFor, quint32 avgProcessing, quint64 now)
{
    TThreadFigures figures;
    figures.State = tcsWaiting;
    figures.AvgWaiting = avgWaiting;
    figures.WaitStart = now - waitedFor;
    figures.AvgProcessing = avgProcessing;
    return figures;
}

} // namespace

class TestThreadPool : public QObject
{
    Q_OBJECT

private slots:
    void smoothing_data()
    {
        QTest::addColumn<quint32>("average");
        QTest::addColumn<quint64>("sample");
        QTest::addColumn<quint32>("expected");
        // Every row fits two thirds of the old average plus one third of the sample, truncated:
        // (2·1000 + 0)/3 = 666, (2·3000 + 300)/3 = 2100, (2·1 + 0)/3 = 0, (2·100 + 1000000)/3 =
        // 333400.
        QTest::newRow("start of waiting, at once") << 1000u << quint64(0) << 666u;
        QTest::newRow("start of processing, 300 ms") << 3000u << quint64(300) << 2100u;
        QTest::newRow("steady") << 150u << quint64(150) << 150u;
        QTest::newRow("rounds down") << 1u << quint64(0) << 0u;
        QTest::newRow("long sample") << 100u << quint64(1000000) << 333400u;
    }
    void smoothing()
    {
        QFETCH(quint32, average);
        QFETCH(quint64, sample);
        QFETCH(quint32, expected);
        QCOMPARE(Smooth(average, sample), expected);
    }

    void currentAverages_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<quint32>("waiting");
        QTest::addColumn<quint32>("processing");
        // AvgWaiting 300, waiting since 600 ms; AvgProcessing 900, processing since 300 ms.
        QTest::newRow("waiting") << int(tcsWaiting) << 400u << 900u;
        QTest::newRow("checking down") << int(tcsCheckingDown) << 400u << 900u;
        QTest::newRow("processing") << int(tcsProcessing) << 300u << 700u;
        QTest::newRow("getting") << int(tcsGetting) << 300u << 900u;
        QTest::newRow("processed") << int(tcsProcessed) << 300u << 900u;
    }
    void currentAverages()
    {
        QFETCH(int, state);
        QFETCH(quint32, waiting);
        QFETCH(quint32, processing);
        const quint64 now = 50000;
        TThreadFigures figures;
        figures.State = TThreadState(state);
        figures.AvgWaiting = 300;
        figures.WaitStart = now - 600;
        figures.AvgProcessing = 900;
        figures.ProcessStart = now - 300;
        QCOMPARE(CurrentAvgWaiting(figures, now), waiting);
        QCOMPARE(CurrentAvgProcessing(figures, now), processing);
    }

    // A worker that took its request without waiting grows the pool: with 3 of 10 workers
    // and a pool average of 150 ms nothing is added, with 40 ms one worker.
    void growth_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<quint32>("minimum");
        QTest::addColumn<quint32>("maximum");
        QTest::addColumn<quint32>("average");
        QTest::addColumn<int>("added");
        // Below ThreadsMin the pool is filled up to the minimum whatever the wait (1 of minimum 4
        // adds 3). Otherwise one worker is added when the pool average is under 100 ms (99 adds,
        // 100 does not) and the pool is below ThreadsMax.
        QTest::newRow("3 of 10, 150 ms") << 3 << 0u << 10u << 150u << 0;
        QTest::newRow("3 of 10, 40 ms") << 3 << 0u << 10u << 40u << 1;
        QTest::newRow("3 of 10, exactly 100 ms") << 3 << 0u << 10u << 100u << 0;
        QTest::newRow("3 of 10, 99 ms") << 3 << 0u << 10u << 99u << 1;
        QTest::newRow("10 of 10, 40 ms") << 10 << 0u << 10u << 40u << 0;
        QTest::newRow("below the minimum, whatever the wait") << 1 << 4u << 10u << 5000u << 3;
        QTest::newRow("at the minimum, quick") << 4 << 4u << 10u << 10u << 1;
    }
    void growth()
    {
        QFETCH(int, threads);
        QFETCH(quint32, minimum);
        QFETCH(quint32, maximum);
        QFETCH(quint32, average);
        QFETCH(int, added);
        QCOMPARE(GrowCount(threads, minimum, maximum, average), added);
    }

    void poolAverage()
    {
        const quint64 now = 90000;
        // Current averages 150, 200 and 100 (a processing worker counts its stored average).
        std::vector<TThreadFigures> threads{Waiting(150, 150, 0, now), Waiting(300, 0, 0, now),
                                            Waiting(100, 0, 0, now)};
        threads[2].State = tcsProcessing;
        // Waiting(150, 150) smooths to (300 + 150)/3 = 150 and Waiting(300, 0) to (600 + 0)/3 =
        // 200; the processing worker keeps its stored 100, so the mean is 450/3 = 150.
        QCOMPARE(PoolAverageWaiting(threads, now), 150u);
        // An empty pool reports 1 rather than 0.
        QCOMPARE(PoolAverageWaiting({}, now), 1u);
    }

    // A waiting worker at or above ThreadsMin with a current average waiting time of 150 ms
    // is retired when it processes on average less than 300 ms.
    void retiring_data()
    {
        QTest::addColumn<quint32>("processing");
        QTest::addColumn<int>("state");
        QTest::addColumn<quint32>("minimum");
        QTest::addColumn<int>("retired");
        // RetireIndex returns the index of the worker to retire, or -1. Worker 1 qualifies only
        // when its index reaches ThreadsMin, so minimum 2 keeps it; a state other than waiting or
        // checking down disqualifies it.
        QTest::newRow("280 < 300") << 280u << int(tcsWaiting) << 1u << 1;
        QTest::newRow("310 not") << 310u << int(tcsWaiting) << 1u << -1;
        QTest::newRow("exactly 300 not") << 300u << int(tcsWaiting) << 1u << -1;
        QTest::newRow("checking down counts as waiting") << 280u << int(tcsCheckingDown) << 1u << 1;
        QTest::newRow("processing is never idle") << 280u << int(tcsProcessing) << 1u << -1;
        QTest::newRow("below ThreadsMin stays") << 280u << int(tcsWaiting) << 2u << -1;
    }
    void retiring()
    {
        QFETCH(quint32, processing);
        QFETCH(int, state);
        QFETCH(quint32, minimum);
        QFETCH(int, retired);
        const quint64 now = 70000;
        // Index 0 is idle as well but below every ThreadsMin of the table.
        std::vector<TThreadFigures> threads{Waiting(150, 150, 0, now), Waiting(150, 150, processing, now)};
        threads[1].State = TThreadState(state);
        QCOMPARE(RetireIndex(threads, minimum, now), retired);
    }

    void retiringTakesTheLastIdleOnly()
    {
        const quint64 now = 70000;
        std::vector<TThreadFigures> threads{Waiting(150, 150, 0, now), Waiting(150, 150, 0, now),
                                            Waiting(150, 150, 5000, now)};
        // Workers 0 and 1 both qualify and the highest index, 1, is taken; worker 2 is
        // disqualified by its 5000 ms processing average. Once worker 1 stops qualifying, the
        // search falls back to index 0.
        QCOMPARE(RetireIndex(threads, 0, now), 1);
        // A short wait is not idle: 100 ms on average.
        threads[1] = Waiting(100, 100, 0, now);
        QCOMPARE(RetireIndex(threads, 0, now), 0);
    }

    void dead_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<quint64>("busyFor");
        QTest::addColumn<quint32>("timeout");
        QTest::addColumn<bool>("terminated");
        QTest::addColumn<bool>("dead");
        // A timeout of 0 disables the time test. Time counts only in the processing state and only
        // when strictly over the limit (2001 over 2000, not 2000). A worker asked to terminate is
        // dead regardless of state or time.
        QTest::newRow("timeout off") << int(tcsProcessing) << quint64(999999) << 0u << false << false;
        QTest::newRow("over the timeout") << int(tcsProcessing) << quint64(2001) << 2000u << false << true;
        QTest::newRow("at the timeout") << int(tcsProcessing) << quint64(2000) << 2000u << false << false;
        QTest::newRow("waiting long is not dead")
            << int(tcsWaiting) << quint64(99999) << 2000u << false << false;
        QTest::newRow("asked to terminate") << int(tcsWaiting) << quint64(0) << 0u << true << true;
    }
    void dead()
    {
        QFETCH(int, state);
        QFETCH(quint64, busyFor);
        QFETCH(quint32, timeout);
        QFETCH(bool, terminated);
        QFETCH(bool, dead);
        const quint64 now = 500000;
        TThreadFigures figures;
        figures.State = TThreadState(state);
        figures.ProcessStart = now - busyFor;
        figures.TerminateRequested = terminated;
        QCOMPARE(IsDead(figures, now, timeout), dead);
    }

    // A queue of 200 slots of which 150 are taken is compacted on the next take; at 149
    // taken it is not yet.
    void queueCompaction_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("taken");
        QTest::addColumn<bool>("packed");
        QTest::addColumn<int>("lengthAfter");
        QTest::addColumn<int>("indexAfter");
        // The rows fit packing on a take once three quarters of the slots are taken and the queue
        // holds at least 128: 150 of 200 and 96 of 128 pack, 149 of 200 and 120 of 127 do not.
        // Packing drops the taken slots, so 200 − 150 leaves 50, with the index just past the item
        // returned.
        QTest::newRow("200, 150 taken") << 200 << 150 << true << 50 << 1;
        QTest::newRow("200, 149 taken") << 200 << 149 << false << 200 << 150;
        QTest::newRow("127 slots never") << 127 << 120 << false << 127 << 121;
        QTest::newRow("128, 96 taken") << 128 << 96 << true << 32 << 1;
    }
    void queueCompaction()
    {
        QFETCH(int, length);
        QFETCH(int, taken);
        QFETCH(bool, packed);
        QFETCH(int, lengthAfter);
        QFETCH(int, indexAfter);
        TRequestQueue queue;
        // Items are appended in number order, so the number of each taken item shows queue order;
        // nullptr leaves destruction uncounted.
        for (int i = 0; i < length; ++i)
            queue.Append(std::make_unique<TCountedItem>(i, nullptr));
        for (int i = 0; i < taken; ++i)
            QVERIFY(!queue.Take().Packed);
        TRequestQueue::TTaken next = queue.Take();
        QCOMPARE(next.Packed, packed);
        QCOMPARE(static_cast<TCountedItem *>(next.Item.get())->Number, taken);
        QCOMPARE(int(queue.Length()), lengthAfter);
        QCOMPARE(int(queue.Index()), indexAfter);
        // The order survives the compaction.
        QCOMPARE(static_cast<TCountedItem *>(queue.Take().Item.get())->Number, taken + 1);
    }

    void queueEmptiedByTheLastTake()
    {
        TRequestQueue queue;
        queue.Append(std::make_unique<TCountedItem>(1, nullptr));
        queue.Append(std::make_unique<TCountedItem>(2, nullptr));
        // Taking the last item reports Emptied and resets both length and index to 0.
        QVERIFY(!queue.Take().Emptied);
        TRequestQueue::TTaken last = queue.Take();
        QVERIFY(last.Emptied);
        QCOMPARE(queue.Length(), size_t(0));
        QCOMPARE(queue.Index(), size_t(0));
        // Nothing pending: no item, an orderly answer instead of an assertion.
        TRequestQueue::TTaken none = queue.Take();
        QVERIFY(!none.Item);
        QVERIFY(!none.Emptied);
    }

    // Every request is processed once; ekQueueEmpty comes once, before ekProcessingFinished,
    // which comes once after the last request was processed.
    void processesEverythingAndReportsInOrder()
    {
        std::atomic<int> freed{0};
        std::mutex mutex;
        QStringList events;
        std::atomic<int> processed{0};
        std::atomic<int> running{0};
        std::atomic<int> mostRunning{0};
        {
            TThreadsPool pool;
            pool.ThreadsMax = 4;
            // running counts callbacks in flight. The compare-exchange loop raises mostRunning to
            // the highest value seen without losing a concurrent update, since
            // compare_exchange_weak reloads seen on failure and may fail spuriously.
            pool.OnProcessRequest = [&](TThreadsPool &, TWorkItem &, TProcessorThread &) {
                const int now = ++running;
                int seen = mostRunning.load();
                while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) {
                }
                // The sleep keeps callbacks overlapping, so ThreadsMax has something to limit.
                QThread::msleep(2);
                --running;
                ++processed;
            };
            // Events are recorded under the mutex because the callback may run on any worker.
            // "finished" carries the processed count at that moment, so "finished 60" shows it
            // came after the last request.
            pool.OnQueueEmpty = [&](TThreadsPool &, TEmptyKind kind) {
                std::lock_guard lock(mutex);
                events << (kind == ekQueueEmpty ? QStringLiteral("empty")
                                                : QStringLiteral("finished %1").arg(processed.load()));
            };
            for (int i = 0; i < 60; ++i)
                pool.AddRequest(std::make_unique<TCountedItem>(i, &freed));
            QTRY_COMPARE_WITH_TIMEOUT(processed.load(), 60, 20000);
            QTRY_COMPARE(freed.load(), 60);
            // The lambda is invoked on each retry, so the mutex is held only for the check and not
            // across QTRY's waiting.
            QTRY_VERIFY([&] {
                std::lock_guard lock(mutex);
                return events.contains(QStringLiteral("finished 60"));
            }());
            QVERIFY(pool.ThreadCount() >= 1);
            QVERIFY(pool.ThreadCount() <= 4);
        }
        // These checks run after the block has destroyed the pool, so no callback can still append
        // to events or change mostRunning.
        QVERIFY(mostRunning.load() <= 4);
        std::lock_guard lock(mutex);
        QCOMPARE(events.count(QStringLiteral("finished 60")), 1);
        QCOMPARE(events.last(), QStringLiteral("finished 60"));
        QVERIFY(events.indexOf(QStringLiteral("empty")) >= 0);
        QVERIFY(events.lastIndexOf(QStringLiteral("empty")) < events.indexOf(QStringLiteral("finished 60")));
    }

    // Requests taken without waiting grow the pool beyond its first worker, never past
    // ThreadsMax.
    void backlogGrowsThePool()
    {
        TManualClock clock; // stands still: every request is taken after 0 ms
        std::atomic<int> processed{0};
        std::atomic<int> mostThreads{0};
        TThreadsPool pool(clock.Function());
        pool.ThreadsMax = 3;
        // ThreadCount is read inside the callback to sample the pool size while requests run. The
        // largest sample must reach 2, showing growth, and stay within ThreadsMax.
        pool.OnProcessRequest = [&](TThreadsPool &self, TWorkItem &, TProcessorThread &) {
            QThread::msleep(1);
            int seen = mostThreads.load();
            const int now = self.ThreadCount();
            while (now > seen && !mostThreads.compare_exchange_weak(seen, now)) {
            }
            ++processed;
        };
        for (int i = 0; i < 200; ++i)
            pool.AddRequest(std::make_unique<TCountedItem>(i, nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(processed.load(), 200, 30000);
        QVERIFY2(mostThreads.load() >= 2, qPrintable(QString::number(mostThreads.load())));
        QVERIFY(mostThreads.load() <= 3);
    }

    // The shrinking check retires an idle worker above ThreadsMin and keeps one below it.
    void idleWorkerRetires_data()
    {
        QTest::addColumn<quint32>("minimum");
        QTest::addColumn<int>("remaining");
        QTest::newRow("no minimum") << 0u << 0;
        QTest::newRow("ThreadsMin 1") << 1u << 1;
    }
    void idleWorkerRetires()
    {
        QFETCH(quint32, minimum);
        QFETCH(int, remaining);
        // Declared first so the hook outlives the pool's threads.
        TLogCapture log;
        TManualClock clock;
        std::atomic<int> processed{0};
        std::atomic<int> finalized{0};
        TThreadsPool pool(clock.Function());
        pool.ThreadsMin = minimum;
        pool.OnProcessRequest = [&](TThreadsPool &, TWorkItem &, TProcessorThread &) { ++processed; };
        pool.OnThreadFinalizing = [&](TThreadsPool &, TProcessorThread &) { ++finalized; };
        pool.AddRequest(std::make_unique<TCountedItem>(1, nullptr));
        // The single worker must settle back into the waiting state before time moves, or the
        // check would see it processing.
        QTRY_COMPARE(processed.load(), 1);
        QCOMPARE(pool.ThreadCount(), 1);
        QTRY_COMPARE(int(pool.ThreadFigures().front().State), int(tcsWaiting));
        // Ten seconds later the worker waits 4000 ms on average against 3000 ms processing.
        // The check due at once when the worker started has run.
        QTRY_COMPARE(log.Count(QStringLiteral("1 TThreadsPool.CheckPoolDown")), 1);
        // Moving the clock and then signalling forces exactly one more check, which sees the
        // ten-second wait. With ThreadsMin 1 the only worker has index 0, below the minimum, so it
        // stays; with 0 it is retired and finalized once.
        clock.now += 10000;
        pool.SignalCheckTimer();
        QTRY_COMPARE(log.Count(QStringLiteral("1 TThreadsPool.CheckPoolDown")), 2);
        QTRY_COMPARE(pool.ThreadCount(), remaining);
        QTRY_COMPARE(finalized.load(), 1 - remaining);
        // A retired worker is freed by a later check.
        if (remaining == 0)
            QCOMPARE(pool.DeadCount(), 1);
    }

    // A worker busy with one request for longer than ThreadDeadTimeout is replaced; its
    // request still completes, and the ended worker is freed by the next check.
    void hungWorkerIsReplaced()
    {
        TManualClock clock;
        TGate gate;
        std::atomic<int> processed{0};
        std::atomic<int> hung{0};
        std::atomic<int> finished{0};
        TThreadsPool pool(clock.Function());
        // Two fixed workers: one blocks on the gate with request 0, the other stays free.
        pool.ThreadsMin = 2;
        pool.ThreadsMax = 2;
        pool.ThreadDeadTimeout = 1000;
        pool.OnProcessRequest = [&](TThreadsPool &, TWorkItem &item, TProcessorThread &) {
            if (static_cast<TCountedItem &>(item).Number == 0) {
                ++hung;
                gate.Wait();
            }
            ++processed;
        };
        pool.OnQueueEmpty = [&](TThreadsPool &, TEmptyKind kind) {
            if (kind == ekProcessingFinished)
                ++finished;
        };
        pool.AddRequest(std::make_unique<TCountedItem>(0, nullptr));
        QTRY_COMPARE(hung.load(), 1);
        QCOMPARE(pool.ThreadCount(), 2);
        // 1500 ms exceeds the 1000 ms ThreadDeadTimeout, so the check marks the blocked worker
        // dead and starts a replacement; ThreadCount stays 2 while DeadCount holds the blocked
        // one.
        clock.now += 1500;
        pool.SignalCheckTimer();
        QTRY_COMPARE(pool.DeadCount(), 1);
        QCOMPARE(pool.ThreadCount(), 2);
        // The replacement works while the hung request still runs.
        pool.AddRequest(std::make_unique<TCountedItem>(1, nullptr));
        QTRY_COMPARE(processed.load(), 1);
        QCOMPARE(finished.load(), 0); // the hung request is not processed yet
        gate.Open();
        QTRY_COMPARE(processed.load(), 2);
        // ekProcessingFinished comes only after both requests completed, including the one that
        // outlived its worker's death.
        QTRY_COMPARE(finished.load(), 1);
        // The blocked worker has ended by now, so this check frees it.
        pool.SignalCheckTimer();
        QTRY_COMPARE(pool.DeadCount(), 0);
    }

    void failingRequestIsLoggedAndTheWorkerCarriesOn()
    {
        TLogCapture log;
        std::atomic<int> processed{0};
        std::atomic<int> freed{0};
        TThreadsPool pool;
        // Request 1 throws; requests 0 and 2 must still be processed and all three freed, and the
        // exception is logged at level 8 with the item's Description and message.
        pool.OnProcessRequest = [&](TThreadsPool &, TWorkItem &item, TProcessorThread &) {
            ++processed;
            if (static_cast<TCountedItem &>(item).Number == 1)
                throw std::runtime_error("disk full");
        };
        for (int i = 0; i < 3; ++i)
            pool.AddRequest(std::make_unique<TCountedItem>(i, &freed));
        QTRY_COMPARE(processed.load(), 3);
        QTRY_COMPARE(freed.load(), 3);
        QVERIFY(log.Contains(QStringLiteral("8 OnProcessRequest for item 1\r\nraise Exception: disk full")));
    }

    // A worker whose initialisation fails is not started; the queued requests are freed
    // with the pool.
    void failedStartIsLoggedAndQueueFreed()
    {
        TLogCapture log;
        std::atomic<int> freed{0};
        std::atomic<int> processed{0};
        {
            TThreadsPool pool;
            // Every worker start throws, so ThreadCount stays 0 and the two requests remain
            // queued, unprocessed and unfreed, until the pool destructor frees them; the failure
            // is logged at level 9.
            pool.OnThreadInitializing = [](TThreadsPool &, TProcessorThread &) {
                throw std::runtime_error("no session");
            };
            pool.OnProcessRequest = [&](TThreadsPool &, TWorkItem &, TProcessorThread &) { ++processed; };
            pool.AddRequest(std::make_unique<TCountedItem>(1, &freed));
            pool.AddRequest(std::make_unique<TCountedItem>(2, &freed));
            QCOMPARE(pool.ThreadCount(), 0);
            QCOMPARE(freed.load(), 0);
        }
        QCOMPARE(freed.load(), 2);
        QCOMPARE(processed.load(), 0);
        QVERIFY(log.Contains(
            QStringLiteral("9 TProcessorThread.Create raise: Exception\r\n\tMessage: no session")));
    }

    // Destruction does not wait for ever on a request that hangs: after its limit the
    // worker is left to finish alone, frees its request and itself, and touches nothing of
    // the pool that is gone.
    void destructionLeavesAHungRequest()
    {
        TLogCapture log;
        TGate gate;
        std::atomic<int> started{0};
        std::atomic<int> freed{0};
        std::atomic<int> finalized{0};
        // Held in a unique_ptr so the test can destroy the pool while a worker is still blocked in
        // OnProcessRequest.
        auto pool = std::make_unique<TThreadsPool>();
        // The destructor stops waiting for the blocked worker after 200 ms instead of waiting for
        // the gate.
        pool->DestroyTimeout = 200;
        pool->OnProcessRequest = [&](TThreadsPool &, TWorkItem &, TProcessorThread &) {
            ++started;
            gate.Wait();
        };
        pool->OnThreadFinalizing = [&](TThreadsPool &, TProcessorThread &) { ++finalized; };
        pool->AddRequest(std::make_unique<TCountedItem>(1, &freed));
        pool->AddRequest(std::make_unique<TCountedItem>(2, &freed));
        QTRY_COMPARE(started.load(), 1);
        pool.reset(); // returns after 200 ms; the queued request 2 is freed with the pool
        // Only queued request 2 has been freed; request 1 is still held by the blocked worker.
        QCOMPARE(freed.load(), 1);
        gate.Open();
        // Opening the gate lets the left-behind worker return, free request 1 and end;
        // OnThreadFinalizing is not called, because the pool is already gone.
        QTRY_COMPARE(freed.load(), 2);
        QCOMPARE(finalized.load(), 0);
        // The worker has freed itself (and logs nothing after that).
        QTRY_VERIFY(log.Contains(QStringLiteral("5 工作线程销毁")));
    }
};

// Runs every private slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestThreadPool)
#include "tst_threadpool.moc"
