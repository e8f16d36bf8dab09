#pragma once

#include <QString>

#include <memory>
#include <vector>

// The base of every request queued on a worker pool; the pool frees an item once it was
// processed.
class TWorkItem
{
public:
    virtual ~TWorkItem() = default;
    // False by default; the pool does not use it.
    virtual bool Matches(const TWorkItem &other) const;
    // "Request" by default; used in log texts.
    virtual QString Description() const;
};

// The pool's first-in-first-out queue: slots already taken hold none, an index points at
// the next slot to take. Not thread-safe (the pool holds its queue lock around it).
class TRequestQueue
{
public:
    // Queues at most this many slots before taking compacts them.
    static constexpr size_t kPackLength = 127;

    struct TTaken
    {
        std::unique_ptr<TWorkItem> Item; // none when nothing was pending
        bool Packed = false;             // the taken slots were dropped first
        bool Emptied = false;            // this was the last pending item
    };

    void Append(std::unique_ptr<TWorkItem> item);
    // Skips taken slots; when the queue is longer than 127 slots and the index has reached
    // three quarters of it, drops the taken slots first. Takes the next item and, when it
    // was the last, clears the queue (Emptied).
    TTaken Take();
    bool HasPending() const { return m_index < m_slots.size(); }
    size_t Length() const { return m_slots.size(); }
    size_t Index() const { return m_index; }
    // Frees the remaining items from the last to the first.
    void Clear();

private:
    std::vector<std::unique_ptr<TWorkItem>> m_slots;
    size_t m_index = 0;
};
