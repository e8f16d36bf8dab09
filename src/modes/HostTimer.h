#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TMarovekTimer;

// The host's one timer and its listeners: each tick calls the listeners in registration
// order, then the host's own tick. A listener is known by its owner and registered at most
// once per owner; it may remove itself (or others) while it runs.
class THostTimer
{
public:
    explicit THostTimer(std::function<void()> hostTick);
    ~THostTimer();
    THostTimer(const THostTimer &) = delete;
    THostTimer &operator=(const THostTimer &) = delete;

    void AddListener(const void *owner, std::function<void()> listener);
    void RemoveListener(const void *owner);
    void RemoveAllListeners();
    // Calls the listeners, then the host's tick.
    void Tick();

    // Connects the tick (once; a second call replaces the first connection).
    void Connect();
    int Interval() const;
    void SetInterval(int ms);
    bool Enabled() const;
    // Runs while true; true after false again restarts the count.
    void SetEnabled(bool on);
    // Stopped and started again, so the next tick is a whole interval away.
    void Restart();
    // True while the underlying timer runs.
    bool Active() const;

private:
    std::unique_ptr<TMarovekTimer> m_timer;
    std::function<void()> m_hostTick;
    std::vector<std::pair<const void *, std::function<void()>>> m_listeners;
    bool m_connected = false;
};
