#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>

// The request ids the server has recently answered, per account, with the answer it gave:
// a request sent again (its answer was lost on the way) is answered the same without
// being applied a second time. Per account the newest kPerAccount ids are kept, none
// longer than kKeep. Held in memory. Thread-safe; apply() runs the lookup, the work and
// the record under one lock, so two copies of one request in flight at once are applied
// once.
class TRequestLedger
{
public:
    using Clock = std::chrono::steady_clock;

    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool remember = true; // false: not applied (the store failed), let a repeat try again
    };

    // The recorded answer of (userId, requestId), else work()'s answer, recorded when
    // work() asks for it. Without a request id work() simply runs.
    template <typename Work> Answer apply(int userId, const QString &requestId, Work work)
    {
        if (requestId.isEmpty())
            return work();
        std::lock_guard lock(m_mutex);
        if (const std::optional<Answer> seen = find(userId, requestId))
            return *seen;
        Answer answer = work();
        if (answer.remember)
            record(userId, requestId, answer);
        return answer;
    }

    static constexpr int kPerAccount = 2000;
    static constexpr std::chrono::hours kKeep{48};
    static constexpr qsizetype kMaxIdLength = 128;

private:
    struct Entry
    {
        QString id;
        Answer answer;
        Clock::time_point at;
    };
    struct Account
    {
        std::deque<Entry> entries;       // oldest first
        QHash<QString, qsizetype> count; // id -> copies in entries (normally 1)
    };
    std::optional<Answer> find(int userId, const QString &requestId);
    void record(int userId, const QString &requestId, const Answer &answer);

    std::mutex m_mutex;
    QHash<int, Account> m_accounts;
};
