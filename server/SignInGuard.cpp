/*
 * Throttles sign-in and registration with counts kept in the account store under two kinds: the
 * login and the client address. failed() raises both counts and gives the store a function that
 * turns the new count into a lock moment; mayTry() refuses while either stored moment is still
 * ahead. succeeded() clears only the login's count, so an address's count stays.
 */
#include "SignInGuard.h"

#include "AccountStore.h"

#include <QDateTime>

#include <algorithm>

namespace {

qint64 Ms(std::chrono::seconds span)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

// The moment before which no further attempt is tried, after `failures` failures of which
// `free` cost nothing.
qint64 LockUntil(int failures, int free, qint64 now)
{
    if (failures <= free)
        return 0;
    // With kFreeFailures 5, the 6th failure locks for 1 s, the 7th for 2 s and the 15th for 512 s.
    // From the 16th on, 1024 s is capped at 900 s. The limit of 20 keeps the shift in range.
    const int doublings = std::min(failures - free - 1, 20);
    return now + std::min(Ms(std::chrono::seconds(1LL << doublings)), Ms(TSignInGuard::kMaxLock));
}

} // namespace

bool TSignInGuard::mayTry(const QString &login, const QString &address)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A login or address that was never locked reads as no later than now and passes.
    return m_store.lockedUntil(Account, login) <= now && m_store.lockedUntil(Address, address) <= now;
}

void TSignInGuard::failed(const QString &login, const QString &address)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_store.addFailure(Account, login,
                       [now](int failures) { return LockUntil(failures, kFreeFailures, now); });
    m_store.addFailure(Address, address,
                       [now](int failures) { return LockUntil(failures, kFreeAddressFailures, now); });
    // Forgotten entries go now and then: the table cannot grow without bound.
    if (++m_failures % 1000 == 0)
        m_store.forgetFailures(now - 2 * Ms(kMaxLock));
}

void TSignInGuard::succeeded(const QString &login)
{
    m_store.clearFailures(Account, login);
}

bool TSignInGuard::mayRegister(const QString &address)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 window = std::chrono::duration_cast<std::chrono::milliseconds>(kRegistrationWindow).count();
    // The store gets now, the start of the 600000 ms window and the limit, and both decides and
    // counts the registration.
    return m_store.addRegistration(address, now, now - window, kRegistrationsPerWindow);
}
