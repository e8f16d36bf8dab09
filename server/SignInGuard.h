#pragma once

#include <QString>

#include <atomic>
#include <chrono>

class TAccountStore;

// Slows down password guessing and mass registration. After kFreeFailures wrong passwords
// for one account (or kFreeAddressFailures from one client address) each further attempt
// waits twice as long as the one before, from 1 s up to kMaxLock; a right password clears
// the account's count. An address may open at most kRegistrationsPerWindow accounts per
// kRegistrationWindow. Kept in the server's database: the servers on one database count
// together. Thread-safe.
class TSignInGuard
{
public:
    static constexpr int kFreeFailures = 5;
    static constexpr int kFreeAddressFailures = 20;
    static constexpr std::chrono::seconds kMaxLock{900};
    static constexpr int kRegistrationsPerWindow = 10;
    static constexpr std::chrono::minutes kRegistrationWindow{10};

    explicit TSignInGuard(TAccountStore &store) : m_store(store) {}

    // True when a sign-in for `login` from `address` may be tried now.
    bool mayTry(const QString &login, const QString &address);
    void failed(const QString &login, const QString &address);
    void succeeded(const QString &login);
    // True (and counted) when `address` may open one more account now.
    bool mayRegister(const QString &address);

private:
    enum Kind { Account = 0, Address = 1 };

    TAccountStore &m_store;
    std::atomic<int> m_failures{0}; // since the last clean-up
};
