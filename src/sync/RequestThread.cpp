/*
 * Runs one worker thread that works through a FIFO of pending requests and sends the head under
 * the shared request lock. The queue, the busy, stalled and stop flags and the answered ids are
 * all guarded by m_mutex. m_wake wakes the worker on new work, Retry or stop, and m_idle wakes
 * WaitIdle after each attempt. A Stalled result leaves the head in place and parks the worker
 * until Enqueue or Retry clears the flag.
 */
#include "sync/RequestThread.h"

#include <chrono>
#include <utility>

TMyThread::TMyThread(std::mutex &requestLock, std::function<TSendResult(const TPendingRequest &)> send,
                     std::function<void()> answered)
    : m_requestLock(requestLock), m_send(std::move(send)), m_answeredHook(std::move(answered)),
      m_thread([this] { run(); })
{}

// m_stop is set under the lock before notifying, so the worker is sure to see it, but it checks
// the flag only between requests; join therefore waits for any send in flight.
TMyThread::~TMyThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TMyThread::Enqueue(TPendingRequest request)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(request));
        m_stalled = false;
    }
    m_wake.notify_all();
}

void TMyThread::Retry()
{
    {
        std::lock_guard lock(m_mutex);
        m_stalled = false;
    }
    m_wake.notify_all();
}

std::vector<qint64> TMyThread::TakeAnswered()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_answered, {});
}

bool TMyThread::WaitIdle(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return !m_busy && (m_queue.empty() || m_stalled); });
}

int TMyThread::Queued() const
{
    std::lock_guard lock(m_mutex);
    return int(m_queue.size());
}

std::vector<qint64> TMyThread::QueuedIds() const
{
    std::lock_guard lock(m_mutex);
    std::vector<qint64> ids;
    for (const TPendingRequest &request : m_queue)
        ids.push_back(request.Id);
    return ids;
}

bool TMyThread::Stalled() const
{
    std::lock_guard lock(m_mutex);
    return m_stalled;
}

void TMyThread::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || (!m_queue.empty() && !m_stalled); });
        if (m_stop)
            break;
        // The head is copied so the send can run with m_mutex released; Enqueue may append
        // meanwhile, but only this thread pops.
        const TPendingRequest request = m_queue.front();
        m_busy = true;
        lock.unlock();
        TSendResult result = TSendResult::Stalled;
        {
            std::lock_guard requestLock(m_requestLock);
            result = m_send(request);
        }
        lock.lock();
        m_busy = false;
        const bool answered = result == TSendResult::Answered;
        // Deferred also pops, yet its id stays out of m_answered, so the row remains stored and a
        // later load can queue it again.
        if (result == TSendResult::Stalled) {
            m_stalled = true;
        } else {
            m_queue.pop_front();
            if (answered && request.Id > 0)
                m_answered.push_back(request.Id);
        }
        m_idle.notify_all();
        if (answered && m_answeredHook) {
            lock.unlock();
            m_answeredHook();
            lock.lock();
        }
    }
    m_busy = false;
    m_idle.notify_all();
}
