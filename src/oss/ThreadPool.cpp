/*
 * Runs each queued work item on one of a set of worker threads and sizes that set from the
 * workers' timing figures. AddRequest appends to the queue under m_queueLock and raises a counted
 * request signal under m_signalMutex. Each worker loops in Execute on WaitForWork, which hands it
 * termination, a request or a shrinking check. A worker that got a request quickly calls Grow,
 * then takes and processes the item and calls TestFinished, while a checking worker calls
 * CheckPoolDown. The worker lists are guarded by the recursive m_threadsLock, and destruction
 * terminates every worker, then joins or abandons it.
 */
#include "oss/ThreadPool.h"

#include <chrono>
#include <exception>
#include <typeinfo>

namespace {

// Function-local statics exist from their first use, whatever the order of static initialisation;
// one mutex serialises both replacing the hook and calling it.
std::mutex &LogMutex()
{
    static std::mutex mutex;
    return mutex;
}

TPoolLogHook &LogHook()
{
    static TPoolLogHook hook;
    return hook;
}

void Log(const QString &text, quint64 thread, int level)
{
    // The hook runs with the log mutex held, so log calls from all workers reach it one at a time.
    std::lock_guard lock(LogMutex());
    if (LogHook())
        LogHook()(text, thread, level);
}

QString ExceptionText(const std::exception_ptr &error)
{
    try {
        // Rethrowing is the only way to inspect an exception_ptr; a std::exception gives its
        // what() text and any other type gives a fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

QString ExceptionClass(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // typeid on the reference names the dynamic type, in the compiler's own format.
        return QString::fromLatin1(typeid(e).name());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace

quint64 SteadyMilliseconds()
{
    using namespace std::chrono;
    // steady_clock never goes backwards when the wall clock is changed.
    return quint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetPoolLogHook(TPoolLogHook hook)
{
    std::lock_guard lock(LogMutex());
    LogHook() = std::move(hook);
}

// ---- TProcessorThread ----

TProcessorThread::TProcessorThread(TThreadsPool &pool)
    : m_pool(pool), m_serial(pool.m_nextSerial.fetch_add(1))
{}

TProcessorThread::~TProcessorThread()
{
    Log(QStringLiteral("工作线程销毁"), m_serial, 5);
    // An abandoned worker was detached and is destroyed on its own thread, so joinable is false
    // and it never tries to join itself.
    if (m_thread.joinable())
        m_thread.join();
}

std::unique_ptr<TProcessorThread> TProcessorThread::Start(TThreadsPool &pool, QString *error)
{
    // new is used instead of make_unique because the constructor is private.
    std::unique_ptr<TProcessorThread> thread(new TProcessorThread(pool));
    Log(QStringLiteral("创建工作线程"), thread->m_serial, 5);
    Log(QStringLiteral("TProcessorThread.Create::Resume"), thread->m_serial, 3);
    TProcessorThread *raw = thread.get();
    // The thread captures the raw pointer; the unique_ptr keeps the object alive until the thread
    // is joined, or until ownership passes to the worker itself.
    raw->m_thread = std::thread([raw] { raw->Execute(); });
    {
        std::unique_lock lock(raw->m_initMutex);
        // Blocks until Execute has run OnThreadInitializing and published its result; the
        // predicate also covers a notify sent before this wait starts.
        raw->m_initDone.wait(lock, [raw] { return raw->m_initialised; });
    }
    if (!raw->m_initError.isEmpty()) {
        if (error)
            *error = raw->m_initError;
        // The failed worker's loop has already returned, so this only reaps its thread before the
        // object is freed.
        raw->Terminate();
        raw->Join();
        return nullptr;
    }
    Log(QStringLiteral("TProcessorThread.Create::Finished"), raw->m_serial, 3);
    return thread;
}

void TProcessorThread::Terminate()
{
    // The flag is set before waking, and every waiter is woken because the pool cannot wake one
    // chosen worker.
    m_terminated = true;
    Log(QStringLiteral("TProcessorThread.Terminate"), m_serial, 5);
    m_pool.WakeAll();
}

void TProcessorThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

TThreadFigures TProcessorThread::Figures() const
{
    TThreadFigures figures;
    // Each field is loaded on its own, so a snapshot may mix values from slightly different
    // moments.
    figures.State = m_state.load();
    figures.AvgWaiting = m_avgWaiting.load();
    figures.AvgProcessing = m_avgProcessing.load();
    figures.WaitStart = m_waitStart.load();
    figures.ProcessStart = m_processStart.load();
    figures.TerminateRequested = m_terminated.load();
    return figures;
}

bool TProcessorThread::Abandon(std::unique_ptr<TProcessorThread> &self)
{
    // Holding m_lock makes this test and the ownership handover exclusive with the worker's reset
    // of m_current: either the worker finds m_self after its request, or the pool keeps ownership.
    std::lock_guard lock(m_lock);
    if (!m_current)
        return false;
    // Detached because the thread itself will destroy this object and nothing will join it.
    m_thread.detach();
    m_self = std::move(self);
    return true;
}

void TProcessorThread::Execute()
{
    Log(QStringLiteral("工作线程进常运行"), m_serial, 3);
    m_state = tcsInitializing;
    QString initError;
    try {
        m_pool.FireThreadInitializing(*this);
    } catch (...) {
        // An empty what() is replaced, so an empty m_initError always means that initialisation
        // succeeded.
        initError = ExceptionText(std::current_exception());
        if (initError.isEmpty())
            initError = QStringLiteral("initialisation failed");
    }
    {
        std::lock_guard lock(m_initMutex);
        m_initError = initError;
        m_initialised = true;
    }
    // Start reads m_initialised under m_initMutex, so notifying after unlocking cannot be missed.
    m_initDone.notify_all();
    if (!initError.isEmpty()) {
        m_ended = true;
        return;
    }
    Log(QStringLiteral("TProcessorThread.Execute::Initialized"), m_serial, 3);

    TThreadsPool &pool = m_pool;
    // The first waiting sample is measured from the end of initialisation.
    m_waitStart = pool.Now();
    while (!m_terminated) {
        m_state = tcsWaiting;
        const TThreadsPool::TWake wake = pool.WaitForWork(*this);
        if (wake == TThreadsPool::TWake::Terminate) {
            Log(QStringLiteral("TProcessorThread.Execute:: Terminate event signaled "), m_serial, 5);
            break;
        }
        if (wake == TThreadsPool::TWake::Check) {
            Log(QStringLiteral("TProcessorThread.Execute:: CheckPoolDown timer signaled "), m_serial, 4);
            m_state = tcsCheckingDown;
            pool.CheckPoolDown();
            continue;
        }
        Log(QStringLiteral("TProcessorThread.Execute:: Request semaphore signaled "), m_serial, 3);
        const quint64 now = pool.Now();
        // qMin clamps a start later than now to a zero wait instead of a wrapped value.
        const quint64 waited = now - qMin(now, m_waitStart.load());
        m_avgWaiting = Smooth(m_avgWaiting, waited);
        m_state = tcsGetting;
        // A request served within kGrowWaitMs suggests work is waiting for workers; for example, a
        // 3 ms wait calls Grow and a 40 ms wait does not.
        if (waited < kGrowWaitMs)
            pool.Grow();
        std::unique_ptr<TWorkItem> item = pool.TakeRequest();
        if (!item) {
            // A signal without a queued request: reported, and the worker waits again.
            Log(QStringLiteral("TakeRequest: the request semaphore was signalled with no request queued"),
                m_serial, 8);
            m_waitStart = pool.Now();
            continue;
        }
        {
            std::lock_guard lock(m_lock);
            // m_current is set under m_lock so that Abandon sees it.
            m_current = std::move(item);
        }
        m_processStart = pool.Now();
        m_state = tcsProcessing;
        // The description is taken before the handler runs, so the exception log can still use it.
        const QString description = m_current->Description();
        Log(QStringLiteral("Processing: ") + description, m_serial, 2);
        try {
            // Exceptions from the handler are logged and swallowed, so the worker keeps serving.
            pool.FireProcessRequest(*m_current, *this);
        } catch (...) {
            Log(QStringLiteral("OnProcessRequest for ") + description
                    + QStringLiteral("\r\nraise Exception: ") + ExceptionText(std::current_exception()),
                m_serial, 8);
        }
        {
            std::unique_lock lock(m_lock);
            m_current.reset();
            if (m_self) {
                // Abandoned by a pool that is gone: free this worker and touch nothing else.
                std::unique_ptr<TProcessorThread> self = std::move(m_self);
                lock.unlock();
                return;
            }
        }
        const quint64 done = pool.Now();
        m_avgProcessing = Smooth(m_avgProcessing, done - qMin(done, m_processStart.load()));
        m_state = tcsProcessed;
        // The request is counted only after processing, so ekProcessingFinished follows the last
        // handler's return.
        pool.TestFinished();
        m_waitStart = pool.Now();
    }
    m_state = tcsTerminating;
    pool.FireThreadFinalizing(*this);
    m_ended = true;
    // Wakes the destructor's wait so it re-checks whether every worker has ended.
    pool.WakeAll(); // a destruction waiting for the workers to end
}

// ---- TThreadsPool ----

TThreadsPool::TThreadsPool(TPoolClock clock)
    : m_clock(clock ? std::move(clock) : TPoolClock(SteadyMilliseconds))
{
    Log(QStringLiteral("创建线程池"), 0, 5);
    // With m_nextCheck at the current time, the first WaitForWork without requests returns Check
    // at once.
    m_nextCheck = m_clock(); // the check timer is first due at once
}

TThreadsPool::~TThreadsPool()
{
    Log(QStringLiteral("线程池销毁"), 0, 5);
    std::vector<std::unique_ptr<TProcessorThread>> all;
    {
        std::lock_guard lock(m_threadsLock);
        // Set under m_threadsLock, this stops StartThreads and ReplaceDeadThreads from starting
        // workers once collection has begun.
        m_destroying = true;
        for (auto &thread : m_threads)
            all.push_back(std::move(thread));
        for (auto &thread : m_dead)
            all.push_back(std::move(thread));
        m_threads.clear();
        m_dead.clear();
        for (auto &thread : all)
            thread->Terminate();
    }
    {
        // Waits on real time: the workers end on their own, whatever the pool's clock says.
        std::unique_lock lock(m_signalMutex);
        // Each wake re-tests Ended on every worker; wait_for returns after DestroyTimeout even
        // when some have not ended.
        m_signal.wait_for(lock, std::chrono::milliseconds(DestroyTimeout.load()), [&all] {
            for (const auto &thread : all) {
                if (!thread->Ended())
                    return false;
            }
            return true;
        });
    }
    for (auto &thread : all) {
        TProcessorThread *raw = thread.get();
        // A worker that has not ended and holds no request makes Abandon return false; it keeps
        // its owner and is joined below, and it leaves its loop because it was terminated.
        if (!raw->Ended() && raw->Abandon(thread)) {
            Log(QStringLiteral("TThreadsPool.Destroy: a worker is still processing; left to finish"),
                raw->Serial(), 5);
            continue;
        }
        thread.reset(); // ended, or about to: joined
    }
    std::lock_guard lock(m_queueLock);
    // The queue is freed last, when no remaining worker takes from it again.
    m_queue.Clear();
}

void TThreadsPool::WakeAll()
{
    {
        // Locking and unlocking orders any state change made outside m_signalMutex before a
        // waiter's next check, so a worker between its checks and its wait cannot miss the notify.
        std::lock_guard lock(m_signalMutex);
    }
    m_signal.notify_all();
}

TThreadsPool::TWake TThreadsPool::WaitForWork(TProcessorThread &thread)
{
    std::unique_lock lock(m_signalMutex);
    for (;;) {
        // Termination is tested first and requests before checks, so a pending request is served
        // ahead of a shrinking check.
        if (thread.Terminated())
            return TWake::Terminate;
        if (m_requests > 0) {
            --m_requests;
            return TWake::Request;
        }
        const quint64 now = m_clock();
        if (m_checkSignalled) {
            m_checkSignalled = false;
            return TWake::Check;
        }
        if (now >= m_nextCheck) {
            m_nextCheck = now + kCheckPeriodMs;
            return TWake::Check;
        }
        // Sleeps until the next check is due; any wake, early or spurious, loops and re-tests
        // everything.
        m_signal.wait_for(lock, std::chrono::milliseconds(m_nextCheck - now));
    }
}

void TThreadsPool::AddRequest(std::unique_ptr<TWorkItem> item)
{
    if (!item)
        return;
    // The item is counted before it is queued, so processing it can never decrement the count
    // before the increment.
    ++m_outstanding;
    {
        std::lock_guard lock(m_queueLock);
        m_queue.Append(std::move(item));
    }
    {
        std::lock_guard lock(m_signalMutex);
        // m_requests acts as a semaphore count; each Request returned by WaitForWork consumes one.
        ++m_requests;
    }
    m_signal.notify_one();
    std::lock_guard lock(m_threadsLock);
    if (m_threads.empty())
        StartThreads(int(qMax(1u, ThreadsMin.load())));
}

void TThreadsPool::SignalCheckTimer()
{
    {
        std::lock_guard lock(m_signalMutex);
        // One WaitForWork consumes the flag and returns Check without moving m_nextCheck.
        m_checkSignalled = true;
    }
    m_signal.notify_one();
}

int TThreadsPool::ThreadCount() const
{
    std::lock_guard lock(m_threadsLock);
    return int(m_threads.size());
}

int TThreadsPool::DeadCount() const
{
    std::lock_guard lock(m_threadsLock);
    return int(m_dead.size());
}

std::vector<TThreadFigures> TThreadsPool::ThreadFigures() const
{
    std::lock_guard lock(m_threadsLock);
    std::vector<TThreadFigures> figures;
    figures.reserve(m_threads.size());
    for (const auto &thread : m_threads)
        figures.push_back(thread->Figures());
    return figures;
}

std::unique_ptr<TWorkItem> TThreadsPool::TakeRequest()
{
    Log(QStringLiteral("申请任务"), 0, 2);
    std::lock_guard lock(m_queueLock);
    TRequestQueue::TTaken taken = m_queue.Take();
    if (taken.Packed)
        Log(QStringLiteral("FQueue.Pack"), 0, 1);
    // The event runs on the worker thread with m_queueLock held; because the mutex is recursive, a
    // handler that calls AddRequest from that thread can lock it again.
    if (taken.Emptied)
        FireQueueEmpty(ekQueueEmpty);
    return std::move(taken.Item);
}

void TThreadsPool::TestFinished()
{
    // Exactly one worker, the one that processed the last outstanding request, reports.
    if (--m_outstanding == 0)
        FireQueueEmpty(ekProcessingFinished);
}

std::unique_ptr<TProcessorThread> TThreadsPool::StartOne()
{
    QString error;
    try {
        // Creating the thread may throw, and that exception is caught and logged below.
        auto thread = TProcessorThread::Start(*this, &error);
        if (thread)
            return thread;
        Log(QStringLiteral("TProcessorThread.Create raise: Exception\r\n\tMessage: ") + error, 0, 9);
    } catch (...) {
        const auto exception = std::current_exception();
        Log(QStringLiteral("TProcessorThread.Create raise: ") + ExceptionClass(exception)
                + QStringLiteral("\r\n\tMessage: ") + ExceptionText(exception),
            0, 9);
    }
    return nullptr;
}

void TThreadsPool::StartThreads(int count)
{
    if (m_destroying)
        return;
    for (int i = 0; i < count; ++i) {
        if (auto thread = StartOne())
            m_threads.push_back(std::move(thread));
    }
}

void TThreadsPool::Grow()
{
    std::lock_guard lock(m_threadsLock);
    // Runs first, so the count and the average leave out workers that were just moved to m_dead.
    ReplaceDeadThreads();
    const int count = int(m_threads.size());
    const quint32 average = [this] {
        std::vector<TThreadFigures> figures;
        for (const auto &thread : m_threads)
            figures.push_back(thread->Figures());
        return PoolAverageWaiting(figures, m_clock());
    }();
    if (quint32(count) < ThreadsMin) {
        Log(QStringLiteral("工作线程数小于最小线程数"), 0, 3);
    } else if (quint32(count) < ThreadsMax) {
        Log(QStringLiteral("工作线程数小于最大线程数 and 线程池平均等待时间 < 100ms"), 0, 4);
        Log(QStringLiteral("FThreads.Count (%1)<FThreadsMax(%2), AvgWait=%3")
                .arg(count)
                .arg(ThreadsMax.load())
                .arg(average),
            0, 4);
    }
    // GrowCount alone decides how many workers start; the logs above only describe the case.
    StartThreads(GrowCount(count, ThreadsMin, ThreadsMax, average));
}

void TThreadsPool::ReplaceDeadThreads()
{
    // Grow and CheckPoolDown already hold the recursive mutex, so this succeeds on their thread; a
    // direct caller on another thread skips the pass instead of blocking.
    std::unique_lock lock(m_threadsLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    const quint64 now = m_clock();
    for (size_t i = 0; i < m_threads.size();) {
        if (!IsDead(m_threads[i]->Figures(), now, ThreadDeadTimeout)) {
            ++i;
            continue;
        }
        Log(QStringLiteral("Thread dead"), m_threads[i]->Serial(), 5);
        m_threads[i]->Terminate();
        m_dead.push_back(std::move(m_threads[i]));
        // A replacement takes the dead worker's slot and keeps later indices in place; when none
        // starts, the erase shifts the next worker into i, so i is not advanced.
        if (auto replacement = m_destroying ? nullptr : StartOne()) {
            m_threads[i] = std::move(replacement);
            ++i;
        } else {
            m_threads.erase(m_threads.begin() + qsizetype(i));
        }
    }
}

void TThreadsPool::FreeFinishedThreads()
{
    std::unique_lock lock(m_threadsLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Walks backwards so erasing does not shift entries still to be visited; erasing destroys the
    // worker, which joins its thread after its loop has ended.
    for (qsizetype i = qsizetype(m_dead.size()) - 1; i >= 0; --i) {
        if (m_dead[size_t(i)]->Ended())
            m_dead.erase(m_dead.begin() + i);
    }
}

void TThreadsPool::CheckPoolDown()
{
    Log(QStringLiteral("TThreadsPool.CheckPoolDown"), 0, 1);
    std::lock_guard lock(m_threadsLock);
    ReplaceDeadThreads();
    FreeFinishedThreads();
    std::vector<TThreadFigures> figures;
    for (const auto &thread : m_threads)
        figures.push_back(thread->Figures());
    const int index = RetireIndex(figures, ThreadsMin, m_clock());
    if (index < 0)
        return;
    // The retired worker is parked in m_dead until a later FreeFinishedThreads finds it ended.
    m_threads[size_t(index)]->Terminate();
    m_dead.push_back(std::move(m_threads[size_t(index)]));
    m_threads.erase(m_threads.begin() + index);
}

void TThreadsPool::FireProcessRequest(TWorkItem &item, TProcessorThread &thread)
{
    // An unset OnProcessRequest leaves each item processed without any work.
    if (OnProcessRequest)
        OnProcessRequest(*this, item, thread);
}

void TThreadsPool::FireQueueEmpty(TEmptyKind kind)
{
    if (OnQueueEmpty)
        OnQueueEmpty(*this, kind);
}

void TThreadsPool::FireThreadFinalizing(TProcessorThread &thread)
{
    if (OnThreadFinalizing)
        OnThreadFinalizing(*this, thread);
}

void TThreadsPool::FireThreadInitializing(TProcessorThread &thread)
{
    if (OnThreadInitializing)
        OnThreadInitializing(*this, thread);
}
