/*
 * Wraps the httplib plain and TLS servers so that each connection is bounded. A per-address
 * counter admits or refuses the socket first. The socket is then made non-blocking, and for TLS
 * the handshake runs within the request deadline. TFrontStream serves keep-alive requests through
 * httplib, each with its own deadline and byte budget, and gathers an answer's writes until it is
 * flushed. Afterwards the socket is closed and its address released. Connection jobs run on
 * TElasticPool, which adds threads up to maxWorkers only while queued jobs outnumber idle workers.
 */
#include "BoundedFront.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Each sendNow call has this long to get some bytes out, so flushing a large answer may take
// longer in total.
constexpr int kWriteTimeoutMs = 5000;
constexpr int kSliceMs = 200; // how often a waiting connection checks that the server still runs

// Clamps to 0..2^30 so that poll gets an int that is never negative: a deadline passed 30 ms ago
// gives 0, which means poll does not wait.
int MsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 1 << 30));
}

// True when poll reports an event, which may also be an error or hang-up that the next read or
// write then meets. False on timeout or on a poll error. After EINTR the full timeout starts
// again.
bool WaitFor(socket_t sock, short events, int timeoutMs)
{
    pollfd entry{sock, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

// Numeric host and port only, with no name lookups. On failure it returns an empty string, so
// every connection whose peer cannot be read shares the limiter entry "".
std::string AddressOf(socket_t sock, bool peer, int *port = nullptr)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    const int result = peer ? getpeername(sock, reinterpret_cast<sockaddr *>(&address), &length)
                            : getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length);
    if (result != 0)
        return {};
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (getnameinfo(reinterpret_cast<sockaddr *>(&address), length, host, sizeof(host), service,
                    sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV)
        != 0)
        return {};
    if (port)
        *port = std::atoi(service);
    return host;
}

// One client connection as httplib reads and writes it: non-blocking underneath, every read
// bounded by the deadline of the request in progress and by its byte budget.
class TFrontStream : public httplib::Stream
{
public:
    TFrontStream(socket_t sock, SSL *ssl, const TFrontLimits &limits)
        : m_sock(sock), m_ssl(ssl), m_limits(limits)
    {}

    // The next request starts: its own deadline and byte budget.
    void beginRequest()
    {
        m_deadline = Clock::now() + std::chrono::milliseconds(m_limits.requestDeadlineMs);
        // Bytes already buffered beyond the previous request (pipelined) count toward this
        // request's budget: 100 leftover bytes start the count at 100.
        m_count = m_len - m_pos;
    }

    // Waits up to idleMs for the first byte of a request; false when none came or the server stops.
    bool waitForRequest(const std::function<bool()> &running)
    {
        // The wait runs in slices of at most kSliceMs so that a server stop is noticed within 200
        // ms. The idle deadline bounds the whole wait.
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(m_limits.idleMs);
        while (running()) {
            if (buffered())
                return true;
            const int left = MsUntil(end);
            if (left <= 0)
                return false;
            if (WaitFor(m_sock, POLLIN, std::min(left, kSliceMs)))
                return fill(end);
        }
        return false;
    }

    bool is_readable() const override
    {
        // Decrypted bytes held inside SSL are invisible to poll, so SSL_pending is checked before
        // the socket. Pending output is sent before waiting until the request deadline.
        return m_pos < m_len || (m_ssl && SSL_pending(m_ssl) > 0)
               || (flush() && WaitFor(m_sock, POLLIN, MsUntil(m_deadline)));
    }
    bool is_writable() const override { return WaitFor(m_sock, POLLOUT, kWriteTimeoutMs); }

    ssize_t read(char *ptr, size_t size) override
    {
        // What was written goes out before waiting for more from the client (an answer of
        // "100 Continue" before the body).
        if (m_pos == m_len && (!flush() || !fill(m_deadline)))
            return -1;
        const size_t n = std::min(size, m_len - m_pos);
        std::memcpy(ptr, m_buffer + m_pos, n);
        m_pos += n;
        return ssize_t(n);
    }

    // Writes are gathered and sent by flush() (at the latest when the answer is complete),
    // so that an answer's head and body leave in one segment.
    ssize_t write(const char *ptr, size_t size) override
    {
        // With 10 KiB gathered, an 8 KiB write first flushes the 10 KiB and then gathers the 8
        // KiB. A 20 KiB write flushes, then goes straight to sendNow and returns however much it
        // sent.
        if (m_out.size() + size > kGatherBytes) {
            if (!flush())
                return -1;
            if (size > kGatherBytes)
                return sendNow(ptr, size);
        }
        m_out.append(ptr, size);
        return ssize_t(size);
    }

    // Sends what was gathered; false when the connection failed.
    bool flush() const
    {
        // The gathered bytes are cleared even on failure, so nothing is sent twice. It is const,
        // through mutable m_out, so that the const is_readable can call it.
        size_t sent = 0;
        while (sent < m_out.size()) {
            const ssize_t n = sendNow(m_out.data() + sent, m_out.size() - sent);
            if (n <= 0) {
                m_out.clear();
                return false;
            }
            sent += size_t(n);
        }
        m_out.clear();
        return true;
    }

    ssize_t sendNow(const char *ptr, size_t size) const
    {
        // A TLS write may need to read first, so the wait switches to POLLIN. The size is capped
        // at 2^30 to fit SSL_write's int. MSG_NOSIGNAL turns a closed peer into an error return
        // instead of SIGPIPE.
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
        for (;;) {
            short wait = POLLOUT;
            if (m_ssl) {
                const int n = SSL_write(m_ssl, ptr, int(std::min<size_t>(size, 1 << 30)));
                if (n > 0)
                    return n;
                const int error = SSL_get_error(m_ssl, n);
                if (error == SSL_ERROR_WANT_READ)
                    wait = POLLIN;
                else if (error != SSL_ERROR_WANT_WRITE)
                    return -1;
            } else {
                const ssize_t n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
                if (n >= 0)
                    return n;
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    return -1;
            }
            const int left = MsUntil(end);
            if (left <= 0 || !WaitFor(m_sock, wait, left))
                return -1;
        }
    }

    // A request was cut off (deadline, byte budget): the connection ends after its answer.
    bool isBroken() const { return m_broken; }

    // Asked for every request; a connected socket's ends never change, so each is looked
    // up once.
    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        // Cached on first use; mutable because httplib calls this through a const stream.
        if (!m_remote.known) {
            m_remote.ip = AddressOf(m_sock, true, &m_remote.port);
            m_remote.known = true;
        }
        ip = m_remote.ip;
        port = m_remote.port;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        if (!m_local.known) {
            m_local.ip = AddressOf(m_sock, false, &m_local.port);
            m_local.known = true;
        }
        ip = m_local.ip;
        port = m_local.port;
    }
    socket_t socket() const override { return m_sock; }

private:
    // The same test as the start of is_readable, without the flush or the wait.
    bool buffered() const { return m_pos < m_len || (m_ssl && SSL_pending(m_ssl) > 0); }

    // Reads what has arrived, waiting at most until `end`; false at the end of the stream,
    // on an error, past the deadline or past the byte budget.
    bool fill(Clock::time_point end)
    {
        // Only called once m_buffer has been consumed, because each successful read replaces its
        // whole contents with one chunk of at most 4096 bytes.
        for (;;) {
            // A client that keeps sending, a byte at a time, still meets the deadline.
            if (Clock::now() >= end)
                return broken();
            short wait = POLLIN;
            ssize_t n = 0;
            if (m_ssl) {
                const int got = SSL_read(m_ssl, m_buffer, int(sizeof(m_buffer)));
                if (got > 0) {
                    n = got;
                } else {
                    const int error = SSL_get_error(m_ssl, got);
                    if (error == SSL_ERROR_WANT_WRITE)
                        wait = POLLOUT;
                    else if (error != SSL_ERROR_WANT_READ)
                        return false;
                }
            } else {
                n = ::recv(m_sock, m_buffer, sizeof(m_buffer), 0);
                if (n == 0)
                    return false;
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    if (errno != EAGAIN && errno != EWOULDBLOCK)
                        return false;
                    n = 0;
                }
            }
            // Every byte read counts toward the budget: with a 1 MiB limit, the chunk that takes
            // m_count past 1048576 ends the request as broken instead of being handed to httplib.
            if (n > 0) {
                m_count += size_t(n);
                if (m_count > m_limits.maxRequestBytes)
                    return broken();
                m_pos = 0;
                m_len = size_t(n);
                return true;
            }
            const int left = MsUntil(end);
            if (left <= 0 || !WaitFor(m_sock, wait, left))
                return broken();
        }
    }

    // Marks the connection so Serve ends it after the current answer; the false return makes read
    // report -1 to httplib.
    bool broken()
    {
        m_broken = true;
        return false;
    }

    struct End
    {
        bool known = false;
        std::string ip;
        int port = 0;
    };

    static constexpr size_t kGatherBytes = 16 * 1024;

    socket_t m_sock;
    mutable End m_remote, m_local;
    mutable std::string m_out; // written, not yet sent
    bool m_broken = false;
    SSL *m_ssl;
    const TFrontLimits &m_limits;
    Clock::time_point m_deadline = Clock::now();
    size_t m_count = 0;
    char m_buffer[4096];
    size_t m_pos = 0, m_len = 0;
};

// TCP_NODELAY is set because answers are already gathered into one write, so waiting to coalesce
// small segments would only add delay.
void MakeNonBlocking(socket_t sock)
{
    const int flags = fcntl(sock, F_GETFL, 0);
    fcntl(sock, F_SETFL, flags | O_NONBLOCK);
    int yes = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
}

void CloseSocket(socket_t sock)
{
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

// Serves the requests of one admitted connection, one after another (keep-alive).
template <typename Process>
bool Serve(socket_t sock, SSL *ssl, const TFrontLimits &limits, size_t keepAliveMax,
           const std::function<bool()> &running, Process process)
{
    // The countdown passes last = true on the final allowed request so httplib closes after
    // answering. With keepAliveMax 5, the fifth request is the last, and 0 is raised to 1. The
    // loop also stops when processing fails, the flush fails, httplib asks to close, or the stream
    // is broken.
    TFrontStream stream(sock, ssl, limits);
    bool served = false;
    for (size_t count = std::max<size_t>(1, keepAliveMax); count > 0; --count) {
        if (!stream.waitForRequest(running))
            break;
        stream.beginRequest();
        bool closed = false;
        served = process(stream, count == 1, closed);
        const bool sent = stream.flush();
        if (!served || !sent || closed || stream.isBroken())
            break;
    }
    return served;
}

// The TLS handshake within the request deadline.
bool Handshake(SSL *ssl, socket_t sock, const TFrontLimits &limits)
{
    // The non-blocking socket makes SSL_accept return WANT_READ or WANT_WRITE. The loop polls for
    // that direction until the deadline.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limits.requestDeadlineMs);
    for (;;) {
        const int result = SSL_accept(ssl);
        if (result == 1)
            return true;
        const int error = SSL_get_error(ssl, result);
        short wait = 0;
        if (error == SSL_ERROR_WANT_READ)
            wait = POLLIN;
        else if (error == SSL_ERROR_WANT_WRITE)
            wait = POLLOUT;
        else
            return false;
        const int left = MsUntil(end);
        if (left <= 0 || !WaitFor(sock, wait, left))
            return false;
    }
}

} // namespace

// operator[] creates a zero entry for a new address. Once perAddress connections from it are open,
// further ones are refused until release; each successful admit needs exactly one release.
bool TConnectionLimiter::admit(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    int &open = m_open[address];
    if (open >= m_perAddress)
        return false;
    ++open;
    return true;
}

// The entry is erased at zero so the map holds only addresses with open connections.
void TConnectionLimiter::release(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_open.find(address);
    if (found != m_open.end() && --found->second <= 0)
        m_open.erase(found);
}

TElasticPool::~TElasticPool()
{
    shutdown();
}

// A thread is added when queued jobs outnumber idle workers and the pool is below m_maxWorkers.
// Example: no idle worker, one queued job and 3 of 8 threads gives a fourth thread. Otherwise one
// waiting worker is woken. After shutdown, jobs are dropped.
void TElasticPool::enqueue(std::function<void()> fn)
{
    std::lock_guard lock(m_mutex);
    if (m_shutdown)
        return;
    m_jobs.push_back(std::move(fn));
    if (m_idle < int(m_jobs.size()) && int(m_threads.size()) < m_maxWorkers)
        m_threads.emplace_back([this] { work(); });
    else
        m_wake.notify_one();
}

// The threads are swapped out under the lock but joined outside it, because workers need the lock
// to drain the queue and exit. A second call finds no threads to join.
void TElasticPool::shutdown()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread &thread : threads)
        thread.join();
}

// m_idle counts workers blocked in wait, which enqueue reads to decide whether to add a thread. A
// worker leaves only when the queue is empty, so after shutdown the queued jobs still run.
void TElasticPool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_shutdown || !m_jobs.empty(); });
        --m_idle;
        if (m_jobs.empty())
            return; // shut down with nothing left to do
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

// The httplib task-queue hook makes every server use the elastic pool. The keep-alive count is at
// least 1 so that each admitted connection gets a request.
TBoundedServer::TBoundedServer(TFrontLimits limits) : m_limits(limits), m_limiter(limits.perAddress)
{
    new_task_queue = [max = limits.maxWorkers] { return new TElasticPool(max); };
    set_keep_alive_max_count(size_t(std::max(1, limits.requestsPerConnection)));
}

// A refused connection is closed without any answer. The address is released only after the socket
// is closed, so the count covers the socket's whole life.
bool TBoundedServer::process_and_close_socket(socket_t sock)
{
    const std::string peer = AddressOf(sock, true);
    if (!m_limiter.admit(peer)) {
        CloseSocket(sock);
        return false;
    }
    MakeNonBlocking(sock);
    const bool served = Serve(
        sock, nullptr, m_limits, keep_alive_max_count_, [this] { return is_running(); },
        [this](httplib::Stream &stream, bool last, bool &closed) {
            return process_request(stream, last, closed, nullptr);
        });
    CloseSocket(sock);
    m_limiter.release(peer);
    return served;
}

TBoundedSslServer::TBoundedSslServer(TFrontLimits limits, const char *certPath, const char *keyPath)
    : httplib::SSLServer(certPath, keyPath), m_limits(limits), m_limiter(limits.perAddress)
{
    new_task_queue = [max = limits.maxWorkers] { return new TElasticPool(max); };
    set_keep_alive_max_count(size_t(std::max(1, limits.requestsPerConnection)));
    if (SSL_CTX *context = ssl_context())
        RestrictTlsCiphers(context);
}

// Same order as the plain server, with the handshake between admission and serving. Each request
// carries the connection's SSL object for the handlers.
bool TBoundedSslServer::process_and_close_socket(socket_t sock)
{
    const std::string peer = AddressOf(sock, true);
    if (!m_limiter.admit(peer)) {
        CloseSocket(sock);
        return false;
    }
    MakeNonBlocking(sock);
    bool served = false;
    if (SSL *ssl = SSL_new(ssl_context())) {
        if (SSL_set_fd(ssl, int(sock)) == 1 && Handshake(ssl, sock, m_limits)) {
            served = Serve(
                sock, ssl, m_limits, keep_alive_max_count_, [this] { return is_running(); },
                [this, ssl](httplib::Stream &stream, bool last, bool &closed) {
                    return process_request(stream, last, closed,
                                           [ssl](httplib::Request &request) { request.ssl = ssl; });
                });
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    }
    // Clears this thread's OpenSSL error queue so that errors from this connection do not show up
    // in the next job run on the same pooled thread.
    ERR_clear_error();
    CloseSocket(sock);
    m_limiter.release(peer);
    return served;
}

// Sets TLS 1.2 as the lowest version, uses the server's cipher order instead of the client's, and
// refuses renegotiation.
void RestrictTlsCiphers(SSL_CTX *context)
{
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // TLS 1.2: ECDHE key exchange with AES-GCM or ChaCha20-Poly1305 only (TLS 1.3's own
    // suites are all forward-secret AEAD).
    SSL_CTX_set_cipher_list(context, "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                     "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                     "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
    SSL_CTX_set_options(context, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
}
