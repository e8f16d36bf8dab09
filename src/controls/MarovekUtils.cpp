/*
 * Implements a bounds-checked integer list and a timer wrapper. The wrapper's Qt timer runs only
 * while the interval is positive, Enabled is on and OnTimer has a receiver. Each change to one of
 * these three goes through UpdateTimer. UpdateTimer kills any running timer before it may start a
 * new one, so a change restarts the count. Connects are seen in connectNotify at once, and
 * disconnects through a queued RecheckHandler call.
 */
#include "MarovekUtils.h"

#include <QMetaMethod>
#include <QTimerEvent>
#include <QtDebug>

#include <exception>

// qMax turns a negative count into an empty list, so no negative size reaches QVector.
TIntList::TIntList(int count) : m_items(qMax(0, count), 0) {}

int TIntList::Add(qint32 value)
{
    m_items.append(value);
    return Count() - 1;
}

qint32 TIntList::Get(int index) const
{
    return (index >= 0 && index < Count()) ? m_items[index] : 0;
}

bool TIntList::Put(int index, qint32 value)
{
    if (index < 0 || index >= Count())
        return false;
    m_items[index] = value;
    return true;
}

TMarovekTimer::TMarovekTimer(QObject *parent) : QObject(parent) {}

void TMarovekTimer::SetInterval(int ms)
{
    if (ms == m_interval)
        return;
    m_interval = ms;
    UpdateTimer();
}

void TMarovekTimer::SetEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    UpdateTimer();
}

bool TMarovekTimer::HasHandler() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TMarovekTimer::OnTimer));
}

void TMarovekTimer::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&TMarovekTimer::OnTimer) && !m_handler) {
        m_handler = true;
        UpdateTimer();
    }
}

void TMarovekTimer::disconnectNotify(const QMetaMethod &signal)
{
    // An invalid method means "all signals" (disconnect() without arguments). Qt holds its
    // connection lock here, so the remaining connections are looked at on the next turn.
    if (signal.isValid() && signal != QMetaMethod::fromSignal(&TMarovekTimer::OnTimer))
        return;
    QMetaObject::invokeMethod(this, &TMarovekTimer::RecheckHandler, Qt::QueuedConnection);
}

void TMarovekTimer::RecheckHandler()
{
    const bool handler = HasHandler();
    if (handler != m_handler) {
        m_handler = handler;
        UpdateTimer();
    }
}

void TMarovekTimer::UpdateTimer()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    // For example, an interval of 0 leaves the timer stopped even when it is enabled and has a
    // receiver, and Active() then reports false.
    if (m_interval > 0 && m_enabled && m_handler)
        m_timerId = startTimer(m_interval);
}

void TMarovekTimer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    // A tick can arrive after the last receiver disconnected but before the queued RecheckHandler
    // has run, so the check stops the timer here and emits to nobody.
    if (!HasHandler()) {
        RecheckHandler();
        return;
    }
    // An exception must not unwind through the event loop: report it and keep running.
    try {
        emit OnTimer();
    } catch (const std::exception &e) {
        qWarning("TMarovekTimer: handler failed: %s", e.what());
    } catch (...) {
        qWarning("TMarovekTimer: handler failed");
    }
}
