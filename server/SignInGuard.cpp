#include "SignInGuard.h"

#include <algorithm>

bool TSignInGuard::mayTry(const QString &login, const QString &address)
{
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(m_mutex);
    const auto account = m_accounts.constFind(login);
    if (account != m_accounts.cend() && account->until > now)
        return false;
    const auto from = m_addresses.constFind(address);
    return from == m_addresses.cend() || from->until <= now;
}

void TSignInGuard::note(Failures &failures, int free, Clock::time_point now)
{
    ++failures.count;
    if (failures.count <= free)
        return;
    const int doublings = std::min(failures.count - free - 1, 20);
    const auto lock = std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), kMaxLock);
    failures.until = now + lock;
}

void TSignInGuard::failed(const QString &login, const QString &address)
{
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(m_mutex);
    note(m_accounts[login], kFreeFailures, now);
    note(m_addresses[address], kFreeAddressFailures, now);
    // Forgotten entries go: the tables cannot grow without bound.
    if (m_accounts.size() > 100000)
        m_accounts.removeIf([now](const auto &entry) { return entry.value().until + kMaxLock < now; });
    if (m_addresses.size() > 100000)
        m_addresses.removeIf([now](const auto &entry) { return entry.value().until + kMaxLock < now; });
}

void TSignInGuard::succeeded(const QString &login)
{
    std::lock_guard lock(m_mutex);
    m_accounts.remove(login);
}

bool TSignInGuard::mayRegister(const QString &address)
{
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(m_mutex);
    std::deque<Clock::time_point> &times = m_registrations[address];
    while (!times.empty() && now - times.front() > kRegistrationWindow)
        times.pop_front();
    if (int(times.size()) >= kRegistrationsPerWindow)
        return false;
    times.push_back(now);
    return true;
}
