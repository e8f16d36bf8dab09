/*
 * Implements the pool's timing rules as arithmetic on one snapshot of a worker's figures. Stored
 * averages are smoothed with the elapsed time of the phase in progress, and the dead, retire and
 * grow decisions compare these against the header's constants.
 */
#include "oss/PoolRules.h"

quint32 Smooth(quint32 average, quint64 sample)
{
    // Widening to 64 bits keeps 2 x average from overflowing; for example, average 1000 and sample
    // 100 give (100 + 2000) / 3 = 700.
    return quint32((sample + 2 * quint64(average)) / 3);
}

quint32 CurrentAvgWaiting(const TThreadFigures &figures, quint64 now)
{
    if (figures.State == tcsWaiting || figures.State == tcsCheckingDown)
        return Smooth(figures.AvgWaiting, now > figures.WaitStart ? now - figures.WaitStart : 0);
    return figures.AvgWaiting;
}

quint32 CurrentAvgProcessing(const TThreadFigures &figures, quint64 now)
{
    if (figures.State == tcsProcessing)
        return Smooth(figures.AvgProcessing, now > figures.ProcessStart ? now - figures.ProcessStart : 0);
    return figures.AvgProcessing;
}

bool IsDead(const TThreadFigures &figures, quint64 now, quint32 deadTimeout)
{
    if (figures.TerminateRequested)
        return true;
    return deadTimeout != 0 && figures.State == tcsProcessing && now > figures.ProcessStart
           && now - figures.ProcessStart > deadTimeout;
}

bool IsIdleForShrinking(const TThreadFigures &figures, quint64 now)
{
    if (figures.State != tcsWaiting && figures.State != tcsCheckingDown)
        return false;
    const quint64 waiting = CurrentAvgWaiting(figures, now);
    return waiting >= kIdleWaitMs && CurrentAvgProcessing(figures, now) < 2 * waiting;
}

quint32 PoolAverageWaiting(const std::vector<TThreadFigures> &threads, quint64 now)
{
    if (threads.empty())
        return 1;
    quint64 sum = 0;
    for (const TThreadFigures &figures : threads)
        sum += CurrentAvgWaiting(figures, now);
    return quint32(sum / threads.size());
}

int GrowCount(int threadCount, quint32 threadsMin, quint32 threadsMax, quint32 poolAverageWaiting)
{
    // Comparing as qint64 avoids mixing int with unsigned; for example, 1 worker with threadsMin 3
    // gives 2.
    if (qint64(threadCount) < qint64(threadsMin))
        return int(qint64(threadsMin) - threadCount);
    if (qint64(threadCount) < qint64(threadsMax) && poolAverageWaiting < kGrowAverageMs)
        return 1;
    return 0;
}

int RetireIndex(const std::vector<TThreadFigures> &threads, quint32 threadsMin, quint64 now)
{
    // The signed index lets the loop run zero times when there are no more workers than
    // threadsMin; with 4 workers and threadsMin 2, only indices 3 and 2 are checked.
    for (qint64 i = qint64(threads.size()) - 1; i >= qint64(threadsMin); --i) {
        if (IsIdleForShrinking(threads[size_t(i)], now))
            return int(i);
    }
    return -1;
}
