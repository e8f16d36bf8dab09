// The reference server's throughput for the word mark (operation 2) against its HTTP floor,
// measured in one run: a bare cpp-httplib server that answers the same path with a fixed
// JSON (TCP_NODELAY, as the server; as it comes, it closes a connection after 5 requests),
// the same keeping connections as long as the server's front does (the kept-alive floor),
// the front alone, then vocamo's server on its SQLite file, then on
// PostgreSQL when VOCAMO_BENCH_POSTGRES names the address file of a cluster
// (scripts/run-benchmarks starts a throw-away one). The load: wrk (Debian package) with
// kConnections keep-alive connections, each request marking the next word; without wrk, the
// test support's posting threads. Prints requests per second (the median of kRounds rounds
// taken in turn), the ratios to both floors and the requests not answered with HTTP 200.

#include "server/BoundedFront.h"
#include "server/ReferenceServer.h"
#include "support/BenchServer.h"
#include "support/ConcurrentPosts.h"
#include "sync/protocol/Protocol.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kConnections = 8;
constexpr int kSeconds = 2;
// The floors and the server are measured in turn, kRounds times: the machine's pace drifts
// between runs, and the medians of rounds taken side by side compare fairly.
constexpr int kRounds = 3;
constexpr int kWords = 2000;
// Without wrk: requests per posting thread.
constexpr int kRequestsPerClient = 1500;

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

struct Load
{
    double perSecond = 0;
    long failed = 0; // not answered with HTTP 200 (wrk) or code 0 (posting threads)
    bool ran = false;
};

// wrk's script: each request marks the next word of the book; "WORD" in the body is replaced.
QByteArray WrkScript(const QByteArray &body, const QString &session)
{
    QByteArray script = "local n = 0\n"
                        "wrk.method = \"POST\"\n"
                        "wrk.headers[\"Content-Type\"] = \"application/json\"\n";
    script +=
        "wrk.headers[\"" + QByteArray(Protocol::SessionHeader) + "\"] = \"" + session.toLatin1() + "\"\n";
    script += "local body = [[" + body + "]]\n";
    script += "request = function()\n"
              "  n = n + 1\n"
              "  return wrk.format(nil, nil, nil, (body:gsub(\"WORD\", tostring(n % "
              + QByteArray::number(kWords)
              + " + 1))))\n"
                "end\n";
    return script;
}

Load RunLoad(const QString &baseUrl, const QString &session, int userId, const QString &scriptDir)
{
    Load load;
    const QString path = QLatin1String(Protocol::PathPrefix) + QLatin1String(Protocol::QueryOperation);
    const QString wrk = QStandardPaths::findExecutable(QStringLiteral("wrk"));
    if (!wrk.isEmpty()) {
        QByteArray body = MarkBody(userId, 999999);
        body.replace("999999", "WORD");
        const QString script = QDir(scriptDir).filePath(QStringLiteral("mark.lua"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(WrkScript(body, session)) < 0)
            return load;
        file.close();
        QProcess process;
        process.start(wrk,
                      {QStringLiteral("-t2"), QStringLiteral("-c%1").arg(kConnections),
                       QStringLiteral("-d%1s").arg(kSeconds), QStringLiteral("-s"), script, baseUrl + path});
        if (!process.waitForFinished(60000))
            return load;
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const auto rate = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
        const auto bad = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses: (\\d+)")).match(out);
        load.perSecond = rate.captured(1).toDouble();
        load.failed = bad.hasMatch() ? bad.captured(1).toLong() : 0;
        load.ran = rate.hasMatch();
        if (!load.ran)
            std::fprintf(stderr, "bench_server: wrk said: %s\n", qPrintable(out));
        return load;
    }
    QElapsedTimer timer;
    timer.start();
    load.failed = PostConcurrently(
        baseUrl, path, kConnections, kRequestsPerClient,
        [userId](int c, int r) { return MarkBody(userId, 1 + (c * kRequestsPerClient + r) % kWords); },
        /*keepAlive=*/true, session);
    load.perSecond = kConnections * kRequestsPerClient / (timer.nsecsElapsed() / 1e9);
    load.ran = true;
    return load;
}

// The floor: cpp-httplib alone (or the server's bounded front alone), the same path, a fixed
// answer.
Load MeasureFloor(const QString &scriptDir, httplib::Server &bare)
{
    bare.set_tcp_nodelay(true);
    bare.Post(std::string(Protocol::PathPrefix) + "([^/]+)",
              [](const httplib::Request &, httplib::Response &response) {
                  response.set_content("{\"code\":0,\"data\":{}}", "application/json; charset=utf-8");
              });
    const int port = bare.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { bare.listen_after_bind(); });
    while (!bare.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Load load =
        RunLoad(QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("none"), 1, scriptDir);
    bare.stop();
    serving.join();
    return load;
}

// The server on `database` (empty: its SQLite file), signed in, under the same load.
Load MeasureServer(const QString &dir, const QString &database, bool *stored)
{
    QDir().mkpath(dir);
    const std::unique_ptr<TReferenceServer> server =
        StartBenchServer(dir, kWords, "bench_server", {}, database);
    if (!server)
        return {};
    const int userId = server->userId(QStringLiteral("861"));
    const Protocol::TRequest signIn{.OperateType = Protocol::Op::SignIn, .Text = "861##1"};
    const QString session =
        QJsonDocument::fromJson(server->handle(QLatin1String(Protocol::QueryOperation),
                                               QJsonDocument(signIn.ToJson()).toJson(QJsonDocument::Compact)))
            .object()["data"]
            .toObject()["Session"]
            .toString();
    const Load load = RunLoad(server->baseUrl(), session, userId, dir);
    *stored = server->wordState(QStringLiteral("861"), 0, 1, 2).exists;
    server->stop();
    return load;
}

// The rounds of one measurement: the median rate, the lowest and highest, and the requests
// that failed in all of them.
struct Rounds
{
    std::vector<double> rates;
    long failed = 0;
    bool ran = true;

    void add(const Load &load)
    {
        rates.push_back(load.perSecond);
        failed += load.failed;
        ran = ran && load.ran;
    }
    double median() const
    {
        std::vector<double> sorted = rates;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }
};

double Ratio(const Rounds &load, const Rounds &floor)
{
    return floor.median() > 0 ? load.median() / floor.median() : 0.0;
}

void PrintRate(const char *what, const Rounds &load)
{
    const auto [low, high] = std::minmax_element(load.rates.begin(), load.rates.end());
    std::printf("%-34s %8.0f requests/s (%.0f–%.0f)", what, load.median(), *low, *high);
}

// `kept`: the bare server keeping its connections as long as the server's front does.
void Report(const char *what, const Rounds &load, const Rounds &floor, const Rounds &kept)
{
    PrintRate(what, load);
    std::printf("  %.2f of the floor  %.2f of the kept-alive floor  %ld failed\n", Ratio(load, floor),
                Ratio(load, kept), load.failed);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const bool wrk = !QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty();
    std::printf("operation 2 (word mark), %d keep-alive connections, load by %s\n", kConnections,
                wrk ? "wrk" : "posting threads (install wrk for a lighter load generator)");
    // The floor: cpp-httplib as it comes (a connection closed after 5 requests); beside it
    // the same with connections kept for as many requests as the server's front keeps them.
    const TFrontLimits limits;
    Rounds floor, kept, front, sqlite;
    bool stored = true;
    for (int round = 0; round < kRounds; ++round) {
        httplib::Server bare;
        floor.add(MeasureFloor(dir.path(), bare));
        httplib::Server bareKept;
        bareKept.set_keep_alive_max_count(size_t(limits.requestsPerConnection));
        kept.add(MeasureFloor(dir.path(), bareKept));
        TBoundedServer frontAlone{limits};
        front.add(MeasureFloor(dir.path(), frontAlone));
        bool roundStored = false;
        sqlite.add(MeasureServer(QDir(dir.path()).filePath(QStringLiteral("sqlite%1").arg(round)), {},
                                 &roundStored));
        stored = stored && roundStored;
    }
    std::printf("medians of %d rounds of %d s (lowest–highest)\n", kRounds, kSeconds);
    PrintRate("floor: bare cpp-httplib", floor);
    std::printf("\n");
    PrintRate("kept-alive floor: bare cpp-httplib", kept);
    std::printf("  (%d requests per connection)\n", limits.requestsPerConnection);
    Report("the server's HTTP front alone", front, floor, kept);
    Report("vocamo-server on SQLite", sqlite, floor, kept);
    bool ok = sqlite.ran && sqlite.failed == 0 && stored;

    const QString postgresFile = qEnvironmentVariable("VOCAMO_BENCH_POSTGRES");
    QFile address(postgresFile);
    if (!postgresFile.isEmpty() && address.open(QIODevice::ReadOnly)) {
        const QString database = QString::fromUtf8(address.readLine()).trimmed();
        if (database.startsWith(QLatin1String("postgres"))) {
            // One round: the database keeps the account the first start adds.
            Rounds postgres;
            postgres.add(
                MeasureServer(QDir(dir.path()).filePath(QStringLiteral("postgres")), database, &stored));
            Report("vocamo-server on PostgreSQL", postgres, floor, kept);
            ok = ok && postgres.ran && postgres.failed == 0 && stored;
        } else {
            std::printf("PostgreSQL: %s\n", qPrintable(database));
        }
    } else {
        std::printf("PostgreSQL: not measured (VOCAMO_BENCH_POSTGRES names no cluster address)\n");
    }
    return ok ? 0 : 1;
}
