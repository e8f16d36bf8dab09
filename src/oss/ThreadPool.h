#pragma once

#include "oss/PoolRules.h"
#include "oss/RequestQueue.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TThreadsPool;

// Milliseconds of a monotonic clock; the pool reads the time only through such a function,
// so tests can drive its timing rules with a clock of their own.
using TPoolClock = std::function<quint64()>;
quint64 SteadyMilliseconds();

// The process-wide log hook of the pools: text, thread (0 for the pool, else the worker's
// serial number) and level 1 to 9. Nothing is logged without one.
using TPoolLogHook = std::function<void(const QString &text, quint64 thread, int level)>;
void SetPoolLogHook(TPoolLogHook hook);

enum TEmptyKind { ekQueueEmpty = 0, ekProcessingFinished = 1 };

// One worker of a pool: waits for the first of its terminate signal, a queued request and
// the pool's check timer, and processes one request at a time.
class TProcessorThread
{
public:
    ~TProcessorThread();
    TProcessorThread(const TProcessorThread &) = delete;
    TProcessorThread &operator=(const TProcessorThread &) = delete;

    // Starts a worker and waits until it has initialised; none (with the message of the
    // pool's OnThreadInitializing in `error`) when that failed.
    static std::unique_ptr<TProcessorThread> Start(TThreadsPool &pool, QString *error);

    // Asks the worker to leave its loop (after its current request).
    void Terminate();
    bool Terminated() const { return m_terminated.load(); }
    // The worker's loop has returned.
    bool Ended() const { return m_ended.load(); }
    TThreadState State() const { return m_state.load(); }
    // The figures the pool's rules read, taken without a lock.
    TThreadFigures Figures() const;
    quint64 Serial() const { return m_serial; }
    TThreadsPool &Pool() const { return m_pool; }
    // The request being processed (only on the worker's own thread).
    TWorkItem *Current() const { return m_current.get(); }

private:
    friend class TThreadsPool;
    explicit TProcessorThread(TThreadsPool &pool);
    void Execute();
    void Join();
    // Called by the pool's destruction when the worker did not end in time. A worker inside
    // a request owns itself from then on and frees itself when the request returns, without
    // touching the pool again (true); one outside a request gives `self` back (false).
    bool Abandon(std::unique_ptr<TProcessorThread> &self);

    TThreadsPool &m_pool;
    const quint64 m_serial;
    std::thread m_thread;
    std::mutex m_lock; // guards m_current while it is freed, and m_self
    std::unique_ptr<TWorkItem> m_current;
    std::unique_ptr<TProcessorThread> m_self; // set once abandoned
    std::atomic<TThreadState> m_state{tcsInitializing};
    std::atomic<quint32> m_avgWaiting{1000};
    std::atomic<quint32> m_avgProcessing{3000};
    std::atomic<quint64> m_waitStart{0};
    std::atomic<quint64> m_processStart{0};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_ended{false};
    // Initialisation handshake.
    std::mutex m_initMutex;
    std::condition_variable m_initDone;
    bool m_initialised = false;
    QString m_initError;
};

// A self-sizing pool of worker threads fed from a first-in-first-out queue: each request
// is handed to OnProcessRequest on a worker. It grows while requests are taken without
// waiting, retires an idle worker every 30 seconds, replaces workers that hang for longer
// than ThreadDeadTimeout, and reports ekQueueEmpty when the last pending request was taken
// and ekProcessingFinished when every queued request has been processed.
class TThreadsPool
{
public:
    explicit TThreadsPool(TPoolClock clock = {});
    // Terminates every worker, waits at most DestroyTimeout ms for them, frees the rest of
    // the queue. A worker still inside its request then is left to finish on its own; it no
    // longer touches the pool.
    virtual ~TThreadsPool();
    TThreadsPool(const TThreadsPool &) = delete;
    TThreadsPool &operator=(const TThreadsPool &) = delete;

    // Events; they run on the worker threads. Set them before the first request.
    std::function<void(TThreadsPool &pool, TWorkItem &item, TProcessorThread &thread)> OnProcessRequest;
    std::function<void(TThreadsPool &pool, TEmptyKind kind)> OnQueueEmpty;
    std::function<void(TThreadsPool &pool, TProcessorThread &thread)> OnThreadFinalizing;
    std::function<void(TThreadsPool &pool, TProcessorThread &thread)> OnThreadInitializing;

    std::atomic<quint32> ThreadDeadTimeout{0}; // ms; 0 = never dead
    std::atomic<quint32> ThreadsMax{1};
    std::atomic<quint32> ThreadsMin{0};
    std::atomic<int> TaskCount{0};              // tasks of the current job, kept for the pool's user
    std::atomic<quint32> DestroyTimeout{30000}; // ms the destruction waits for the workers

    // Queues a request, signals it once, and starts the first worker (up to ThreadsMin)
    // when the pool has none.
    void AddRequest(std::unique_ptr<TWorkItem> item);
    // Wakes one worker for the shrinking check now (the timer does so every 30 s).
    void SignalCheckTimer();

    int ThreadCount() const;
    int DeadCount() const;
    // The figures of the working threads, in their order.
    std::vector<TThreadFigures> ThreadFigures() const;
    quint64 Now() const { return m_clock(); }

    // Run by the workers (public for the rules' tests and for subclasses).
    std::unique_ptr<TWorkItem> TakeRequest();
    void Grow();
    void TestFinished();
    void CheckPoolDown();
    void ReplaceDeadThreads();
    void FreeFinishedThreads();

protected:
    virtual void FireProcessRequest(TWorkItem &item, TProcessorThread &thread);
    virtual void FireQueueEmpty(TEmptyKind kind);
    virtual void FireThreadFinalizing(TProcessorThread &thread);
    virtual void FireThreadInitializing(TProcessorThread &thread);

private:
    friend class TProcessorThread;
    enum class TWake { Terminate, Request, Check };
    TWake WaitForWork(TProcessorThread &thread);
    void WakeAll();
    // Starts `count` workers into m_threads (m_threadsLock held); failures are logged.
    void StartThreads(int count);
    std::unique_ptr<TProcessorThread> StartOne();

    TPoolClock m_clock;
    mutable std::recursive_mutex m_queueLock;
    TRequestQueue m_queue;
    mutable std::recursive_mutex m_threadsLock;
    std::vector<std::unique_ptr<TProcessorThread>> m_threads;
    std::vector<std::unique_ptr<TProcessorThread>> m_dead;
    // The request semaphore and the check timer.
    std::mutex m_signalMutex;
    std::condition_variable m_signal;
    quint64 m_requests = 0;
    bool m_checkSignalled = false;
    quint64 m_nextCheck = 0;
    // Requests queued and not yet processed.
    std::atomic<qint64> m_outstanding{0};
    std::atomic<quint64> m_nextSerial{1};
    bool m_destroying = false; // guarded by m_threadsLock: no worker is started any more
};
