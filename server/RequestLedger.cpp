/*
 * Claims a request id in the account store before its work runs, then records the answer or
 * releases the id; claim() retries the store until it wins the id, finds an earlier answer, the
 * store fails, or kWaitForCopy runs out.
 */
#include "RequestLedger.h"

#include "AccountStore.h"

#include <QDateTime>

#include <thread>

bool TRequestLedger::claim(int userId, const QString &requestId, Answer &answer)
{
    using namespace std::chrono;
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    for (qint64 now = start; now - start <= duration_cast<milliseconds>(kWaitForCopy).count();
         now = QDateTime::currentMSecsSinceEpoch()) {
        switch (m_store.claimRequest(userId, requestId, now, duration_cast<milliseconds>(kStaleClaim).count(),
                                     &answer.status, &answer.body)) {
        case TAccountStore::Claim::Mine: answer.remember = false; return true;
        case TAccountStore::Claim::Answered: answer.remember = true; return true;
        case TAccountStore::Claim::Failed: return false;
        // Another copy holds the claim: poll every 5 ms until the 10 s budget set by kWaitForCopy
        // is spent.
        case TAccountStore::Claim::Busy: std::this_thread::sleep_for(milliseconds(5)); break;
        }
    }
    return false;
}

void TRequestLedger::finish(int userId, const QString &requestId, const Answer &answer)
{
    // An unapplied answer is not recorded; dropping the claim lets a repeat run the work again.
    if (!answer.remember) {
        m_store.dropRequest(userId, requestId);
        return;
    }
    // The cutoff is now minus 48 h (172,800,000 ms): the oldest moment a kept answer may date
    // from.
    const qint64 keepAfter = QDateTime::currentMSecsSinceEpoch()
                             - std::chrono::duration_cast<std::chrono::milliseconds>(kKeep).count();
    m_store.finishRequest(userId, requestId, answer.status, answer.body, keepAfter, kPerAccount);
}
