#pragma once

#include <QtGlobal>

#include <vector>

// The timing rules of the worker pool as pure functions of a worker's figures and the
// moment `now` (milliseconds of the pool's clock), so they are checked without threads.

// States of a worker, in order of their values.
enum TThreadState {
    tcsInitializing = 0,
    tcsWaiting = 1,
    tcsGetting = 2,
    tcsProcessing = 3,
    tcsProcessed = 4,
    tcsTerminating = 5,
    tcsCheckingDown = 6
};

// The figures of one worker that the rules read.
struct TThreadFigures
{
    TThreadState State = tcsInitializing;
    quint32 AvgWaiting = 1000;    // smoothed waiting time, ms
    quint32 AvgProcessing = 3000; // smoothed processing time, ms
    quint64 WaitStart = 0;        // when it last began to wait
    quint64 ProcessStart = 0;     // when it began its current request
    bool TerminateRequested = false;
};

// A waiting time below this (ms) makes the worker that took a request try to grow the pool.
inline constexpr quint64 kGrowWaitMs = 5;
// The pool grows only while its average waiting time is below this (ms).
inline constexpr quint32 kGrowAverageMs = 100;
// A worker waiting on average at least this long (ms) may be retired.
inline constexpr quint32 kIdleWaitMs = 101;
// Period of the shrinking check (ms).
inline constexpr quint64 kCheckPeriodMs = 30000;

// (sample + 2 x average) div 3.
quint32 Smooth(quint32 average, quint64 sample);

// The current average waiting time: in tcsWaiting or tcsCheckingDown the average smoothed
// with the time waited until now; otherwise the stored average.
quint32 CurrentAvgWaiting(const TThreadFigures &figures, quint64 now);
// The current average processing time: in tcsProcessing the average smoothed with the time
// spent until now; otherwise the stored average.
quint32 CurrentAvgProcessing(const TThreadFigures &figures, quint64 now);
// Asked to terminate, or processing one request for longer than deadTimeout ms (0: never).
bool IsDead(const TThreadFigures &figures, quint64 now, quint32 deadTimeout);
// Waiting (or checking), waiting on average 101 ms or more, and processing on average less
// than twice as long as it waits.
bool IsIdleForShrinking(const TThreadFigures &figures, quint64 now);
// The integer mean of the current average waiting times; 1 for no worker.
quint32 PoolAverageWaiting(const std::vector<TThreadFigures> &threads, quint64 now);
// How many workers Grow starts: up to threadsMin when below it; else one when below
// threadsMax and the pool's average waiting time is below 100 ms; else none.
int GrowCount(int threadCount, quint32 threadsMin, quint32 threadsMax, quint32 poolAverageWaiting);
// The worker CheckPoolDown retires: the last one, down to index threadsMin, that is idle for
// shrinking; -1 when none is.
int RetireIndex(const std::vector<TThreadFigures> &threads, quint32 threadsMin, quint64 now);
