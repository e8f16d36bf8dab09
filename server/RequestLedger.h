#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

class TAccountStore;

// The request ids the server has recently answered, per account, with the answer it gave:
// a request sent again (its answer was lost on the way) is answered the same without
// being applied a second time. Per account the newest kPerAccount ids are kept, none
// longer than kKeep. Kept in the server's database, so a repeat that reaches another
// server on the same database is answered the same. Thread-safe: a request id is claimed
// before the work runs, so two copies of one request in flight at once (on one server or
// two) are applied once; the second waits for the first's answer.
class TRequestLedger
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool remember = true; // false: not applied (the store failed), let a repeat try again
    };

    explicit TRequestLedger(TAccountStore &store) : m_store(store) {}

    // The recorded answer of (userId, requestId), else work()'s answer, recorded when
    // work() asks for it. Without a request id work() simply runs. refused() answers when
    // the id cannot be claimed (the store failed, or another copy is still being applied
    // after kWaitForCopy).
    template <typename Work, typename Refused>
    Answer apply(int userId, const QString &requestId, Work work, Refused refused)
    {
        if (requestId.isEmpty())
            return work();
        Answer answer;
        if (!claim(userId, requestId, answer))
            return refused();
        if (answer.remember)
            return answer; // answered before
        answer = work();
        finish(userId, requestId, answer);
        return answer;
    }

    static constexpr int kPerAccount = 2000;
    static constexpr std::chrono::hours kKeep{48};
    static constexpr qsizetype kMaxIdLength = 128;
    // How long a copy waits for the other copy's answer; a claim older than kStaleClaim
    // belongs to a server that stopped half-way and is taken over.
    static constexpr std::chrono::seconds kWaitForCopy{10};
    static constexpr std::chrono::seconds kStaleClaim{60};

private:
    // True with answer.remember set and the recorded answer, or unset: the id is ours.
    bool claim(int userId, const QString &requestId, Answer &answer);
    void finish(int userId, const QString &requestId, const Answer &answer);

    TAccountStore &m_store;
};
