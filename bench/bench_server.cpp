// The reference server's throughput for the word mark (operation 2): 8 loopback clients,
// each on its own keep-alive connection, send marks as fast as they are answered.
// Prints requests per second and the number of requests not answered with code 0.

#include "server/ReferenceServer.h"
#include "support/BenchServer.h"
#include "support/ConcurrentPosts.h"
#include "sync/protocol/Protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kClients = 8;
constexpr int kRequestsPerClient = 500;
constexpr int kWords = 2000;

QByteArray MarkBody(int userId, int wordId)
{
    const Protocol::TRequest mark{.OperateType = Protocol::Op::MarkWord,
                                  .UserId = userId,
                                  .BookId = 1,
                                  .WordId = wordId,
                                  .Ability = 8,
                                  .Count = 1,
                                  .WordCategoryId = 0};
    return QJsonDocument(mark.ToJson()).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::unique_ptr<TReferenceServer> started = StartBenchServer(dir.path(), kWords, "bench_server");
    if (!started)
        return 1;
    TReferenceServer &server = *started;
    const int userId = server.userId("861");
    const Protocol::TRequest signIn{.OperateType = Protocol::Op::SignIn, .Text = "861##1"};
    const QString session =
        QJsonDocument::fromJson(server.handle(QLatin1String(Protocol::QueryOperation),
                                              QJsonDocument(signIn.ToJson()).toJson(QJsonDocument::Compact)))
            .object()["data"]
            .toObject()["Session"]
            .toString();
    QElapsedTimer timer;
    timer.start();
    const int failures = PostConcurrently(
        server.baseUrl(), QLatin1String(Protocol::PathPrefix) + QLatin1String(Protocol::QueryOperation),
        kClients, kRequestsPerClient,
        [userId](int c, int r) { return MarkBody(userId, 1 + (c * kRequestsPerClient + r) % kWords); },
        /*keepAlive=*/true, session);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int total = kClients * kRequestsPerClient;
    std::printf(
        "operation 2, %d clients x %d requests: %.0f requests/s (%.3f s), %d not answered with code 0\n",
        kClients, kRequestsPerClient, total / seconds, seconds, failures);
    server.stop();
    return failures == 0 ? 0 : 1;
}
