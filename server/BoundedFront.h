#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The limits of the HTTP front, so that idle, slow or greedy clients cannot starve others.
struct TFrontLimits
{
    int idleMs = 5000;             // a connection waiting for its (next) request is closed after this
    int requestDeadlineMs = 10000; // the whole of one request's head and body must arrive within this
    int perAddress = 32;           // open connections from one client address; more are closed at once
    int maxWorkers = 512;          // connections served at once (a thread each, started when needed)
    // Requests one kept-alive connection serves before it is closed (cpp-httplib's default, 5,
    // makes a busy client connect again every fifth request).
    int requestsPerConnection = 1000;
    size_t maxRequestBytes = 64u * 1024 * 1024; // head and body of one request, counted as they arrive
};

// Counts the open connections per client address.
class TConnectionLimiter
{
public:
    explicit TConnectionLimiter(int perAddress) : m_perAddress(perAddress) {}
    // True (and counted) when the address may open one more connection.
    bool admit(const std::string &address);
    void release(const std::string &address);

private:
    int m_perAddress;
    std::mutex m_mutex;
    std::map<std::string, int> m_open;
};

// A task queue that starts a worker when every running one is busy, up to a maximum;
// workers stay for the next connection. Tasks wait only when the maximum is reached.
class TElasticPool : public httplib::TaskQueue
{
public:
    explicit TElasticPool(int maxWorkers) : m_maxWorkers(std::max(1, maxWorkers)) {}
    ~TElasticPool() override;
    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

private:
    void work();

    int m_maxWorkers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_shutdown = false;
};

// The reference server's HTTP front on cpp-httplib, with TFrontLimits: each connection is
// admitted against the per-address cap, waits at most idleMs for a request, and must
// deliver each request's head and body within requestDeadlineMs and maxRequestBytes
// (chunked bodies included, counted while they arrive). Plain HTTP and HTTPS (TLS 1.2 or
// later with forward-secret AEAD ciphers only).
class TBoundedServer : public httplib::Server
{
public:
    explicit TBoundedServer(TFrontLimits limits);

private:
    bool process_and_close_socket(socket_t sock) override;

    TFrontLimits m_limits;
    TConnectionLimiter m_limiter;
};

class TBoundedSslServer : public httplib::SSLServer
{
public:
    TBoundedSslServer(TFrontLimits limits, const char *certPath, const char *keyPath);

private:
    bool process_and_close_socket(socket_t sock) override;

    TFrontLimits m_limits;
    TConnectionLimiter m_limiter;
};

// The TLS settings of the front: TLS 1.2 or later, ECDHE key exchange with AEAD ciphers.
void RestrictTlsCiphers(SSL_CTX *context);
