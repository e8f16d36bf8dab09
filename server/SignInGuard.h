#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <mutex>

// Slows down password guessing and mass registration. After kFreeFailures wrong passwords
// for one account (or kFreeAddressFailures from one client address) each further attempt
// waits twice as long as the one before, from 1 s up to kMaxLock; a right password clears
// the account's count. An address may open at most kRegistrationsPerWindow accounts per
// kRegistrationWindow. Held in memory. Thread-safe.
class TSignInGuard
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kFreeFailures = 5;
    static constexpr int kFreeAddressFailures = 20;
    static constexpr std::chrono::seconds kMaxLock{900};
    static constexpr int kRegistrationsPerWindow = 10;
    static constexpr std::chrono::minutes kRegistrationWindow{10};

    // True when a sign-in for `login` from `address` may be tried now.
    bool mayTry(const QString &login, const QString &address);
    void failed(const QString &login, const QString &address);
    void succeeded(const QString &login);
    // True (and counted) when `address` may open one more account now.
    bool mayRegister(const QString &address);

private:
    struct Failures
    {
        int count = 0;
        Clock::time_point until; // no attempt before this
    };
    static void note(Failures &failures, int free, Clock::time_point now);

    std::mutex m_mutex;
    QHash<QString, Failures> m_accounts;
    QHash<QString, Failures> m_addresses;
    QHash<QString, std::deque<Clock::time_point>> m_registrations;
};
