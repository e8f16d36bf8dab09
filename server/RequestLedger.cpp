#include "RequestLedger.h"

std::optional<TRequestLedger::Answer> TRequestLedger::find(int userId, const QString &requestId)
{
    const auto account = m_accounts.find(userId);
    if (account == m_accounts.end() || !account->count.contains(requestId))
        return std::nullopt;
    for (auto it = account->entries.crbegin(); it != account->entries.crend(); ++it) {
        if (it->id == requestId)
            return it->answer;
    }
    return std::nullopt;
}

void TRequestLedger::record(int userId, const QString &requestId, const Answer &answer)
{
    Account &account = m_accounts[userId];
    const Clock::time_point now = Clock::now();
    account.entries.push_back(Entry{requestId, answer, now});
    ++account.count[requestId];
    while (!account.entries.empty()
           && (qsizetype(account.entries.size()) > kPerAccount || now - account.entries.front().at > kKeep)) {
        const QString oldest = account.entries.front().id;
        account.entries.pop_front();
        if (--account.count[oldest] <= 0)
            account.count.remove(oldest);
    }
}
