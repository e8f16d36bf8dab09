// The reference server's HTTP front under a crowd of bad clients: 200 connections that
// never send a byte and 20 that dribble a request one byte every 100 ms, spread over
// loopback addresses 127.0.0.2 and up (20 per address, under the per-address cap). Meanwhile
// one client on 127.0.0.1 signs in once and then sends word marks, each on a fresh
// connection, for 3 seconds. Prints its requests per second and its worst and median
// latency.

#include "server/ReferenceServer.h"
#include "support/BenchServer.h"
#include "sync/protocol/Protocol.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kIdle = 200;
constexpr int kSlow = 20;
// At most 20 connections come from each source address. The crowd is spread so no address reaches
// the server's per-address cap.
constexpr int kPerAddress = 20;
constexpr int kSeconds = 3;

// Binds a chosen loopback source before connecting, so the server sees the connection come from
// that address. Returns -1 on any failure, closing the socket if it was created.
int ConnectFrom(const std::string &from, quint16 port)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0
        || ::connect(sock, reinterpret_cast<sockaddr *>(&remote), sizeof(remote)) != 0) {
        if (sock >= 0)
            ::close(sock);
        return -1;
    }
    return sock;
}

std::string AddressNumber(int n)
{
    return "127.0.0." + std::to_string(2 + n / kPerAddress);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::unique_ptr<TReferenceServer> started = StartBenchServer(dir.path(), 1000, "bench_front");
    if (!started)
        return 1;
    TReferenceServer &server = *started;
    const quint16 port = server.port();

    std::vector<int> held;
    // A failed connect stores -1, which the closing loop skips.
    for (int i = 0; i < kIdle; ++i)
        held.push_back(ConnectFrom(AddressNumber(i), port));
    std::atomic<bool> done{false};
    std::vector<std::thread> slow;
    for (int i = 0; i < kSlow; ++i) {
        slow.emplace_back([&, i] {
            // The request head is left open at a header value. One byte per 100 ms is added and
            // the headers are never finished.
            const std::string head = "POST /linkkk/KX5QueryVocamo2 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
            // The slow ones reconnect when the server cuts them off at their deadline.
            while (!done) {
                const int sock = ConnectFrom(AddressNumber(kIdle + i), port);
                // If a reconnect fails, this thread stops for good.
                if (sock < 0)
                    break;
                // MSG_NOSIGNAL makes a send on a closed connection fail with a return value
                // instead of raising SIGPIPE.
                bool open = ::send(sock, head.data(), head.size(), MSG_NOSIGNAL) > 0;
                while (open && !done) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    open = ::send(sock, "a", 1, MSG_NOSIGNAL) == 1;
                }
                ::close(sock);
            }
        });
    }
    // Gives the crowd time to connect and start dribbling before the measured client begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    httplib::Client client(server.baseUrl().toStdString());
    client.set_read_timeout(10);
    const Protocol::TRequest signIn{.OperateType = Protocol::Op::SignIn, .Text = "861##1"};
    const QByteArray signInBody = QJsonDocument(signIn.ToJson()).toJson(QJsonDocument::Compact);
    auto answer = client.Post("/linkkk/KX5QueryVocamo2", signInBody.constData(), size_t(signInBody.size()),
                              "application/json");
    // data is empty when no answer came, which leaves session empty and takes the failure path.
    const QJsonObject data =
        answer ? QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object()["data"].toObject()
               : QJsonObject();
    const std::string session = data["Session"].toString().toStdString();
    const int userId = data["UserInfo"].toObject()["User_ID"].toInt();
    if (session.empty()) {
        std::fprintf(stderr, "bench_front: no sign-in while the crowd waits\n");
        // The slow threads are joined before returning, because destroying a joinable std::thread
        // calls std::terminate.
        done = true;
        for (std::thread &thread : slow)
            thread.join();
        return 1;
    }
    // Sent on every later request, so the marks run as the signed-in user.
    client.set_default_headers({{Protocol::SessionHeader, session}});

    std::vector<double> latencies;
    int failures = 0;
    QElapsedTimer total;
    total.start();
    for (int r = 0; total.elapsed() < kSeconds * 1000; ++r) {
        // WordId cycles 1–1000, and Count rises every 1000 requests. For example, r = 1234 gives
        // WordId 235 and Count 2.
        const Protocol::TRequest mark{.OperateType = Protocol::Op::MarkWord,
                                      .UserId = userId,
                                      .BookId = 1,
                                      .WordId = 1 + r % 1000,
                                      .Ability = 8,
                                      .Count = 1 + r / 1000,
                                      .WordCategoryId = 0};
        const QByteArray body = QJsonDocument(mark.ToJson()).toJson(QJsonDocument::Compact);
        QElapsedTimer one;
        one.start();
        auto result =
            client.Post("/linkkk/KX5QueryVocamo2", body.constData(), size_t(body.size()), "application/json");
        latencies.push_back(one.nsecsElapsed() / 1e6);
        // A request fails if it got no response or its code is not 0. A missing code reads as -1.
        if (!result
            || QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object()["code"].toInt(-1)
                   != 0)
            ++failures;
    }
    const double seconds = total.nsecsElapsed() / 1e9;
    // Slow threads may sleep up to 100 ms more before they see done.
    done = true;
    for (std::thread &thread : slow)
        thread.join();
    for (const int sock : held)
        if (sock >= 0)
            ::close(sock);
    // Sorted so that the middle element is the median and the last one is the worst. The loop ran
    // at least once, so the vector is not empty.
    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "marks while %d idle and %d slow connections are open: %.0f requests/s, median %.2f ms, worst "
        "%.2f ms, %d not answered with code 0\n",
        kIdle, kSlow, double(latencies.size()) / seconds, latencies[latencies.size() / 2], latencies.back(),
        failures);
    server.stop();
    // Exits with 1 if any mark was not answered with code 0.
    return failures == 0 ? 0 : 1;
}
