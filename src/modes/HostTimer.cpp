/*
 * Drives one TMarovekTimer and a list of listeners kept as (owner, callback) pairs in order.
 * Connect routes the timer's OnTimer signal to Tick, which calls each listener that is still
 * registered and then the host's tick. The destructor stops the timer and cuts its connections
 * before the members go.
 */
#include "modes/HostTimer.h"

#include "controls/MarovekUtils.h"

#include <algorithm>

THostTimer::THostTimer(std::function<void()> hostTick)
    : m_timer(std::make_unique<TMarovekTimer>()), m_hostTick(std::move(hostTick))
{}

THostTimer::~THostTimer()
{
    m_timer->SetEnabled(false);
    QObject::disconnect(m_timer.get(), nullptr, nullptr, nullptr);
}

void THostTimer::AddListener(const void *owner, std::function<void()> listener)
{
    for (const auto &entry : m_listeners) {
        // A second listener for the same owner is ignored, and the first one stays.
        if (entry.first == owner)
            return;
    }
    m_listeners.emplace_back(owner, std::move(listener));
}

void THostTimer::RemoveListener(const void *owner)
{
    std::erase_if(m_listeners, [owner](const auto &entry) { return entry.first == owner; });
}

void THostTimer::RemoveAllListeners()
{
    m_listeners.clear();
}

void THostTimer::Tick()
{
    // A listener may remove itself (or others) while it runs: call a snapshot.
    const auto listeners = m_listeners;
    // A listener removed earlier in this tick is skipped, and one added during the tick first runs
    // on the next tick.
    for (const auto &entry : listeners) {
        const bool stillThere = std::any_of(m_listeners.begin(), m_listeners.end(),
                                            [&entry](const auto &e) { return e.first == entry.first; });
        if (stillThere)
            entry.second();
    }
    if (m_hostTick)
        m_hostTick();
}

void THostTimer::Connect()
{
    if (m_connected)
        QObject::disconnect(m_timer.get(), &TMarovekTimer::OnTimer, nullptr, nullptr);
    // The timer itself is the connection's context, so the connection ends with the timer.
    QObject::connect(m_timer.get(), &TMarovekTimer::OnTimer, m_timer.get(), [this] { Tick(); });
    m_connected = true;
}

int THostTimer::Interval() const
{
    return m_timer->Interval();
}

void THostTimer::SetInterval(int ms)
{
    m_timer->SetInterval(ms);
}

bool THostTimer::Enabled() const
{
    return m_timer->Enabled();
}

void THostTimer::SetEnabled(bool on)
{
    m_timer->SetEnabled(on);
}

void THostTimer::Restart()
{
    m_timer->SetEnabled(false);
    m_timer->SetEnabled(true);
}

bool THostTimer::Active() const
{
    return m_timer->Active();
}
