/*
 * Starts one thread per client, each with its own httplib client, and has each post its bodies one
 * after another. Failed answers are counted in one atomic shared by all threads, which is read
 * only after every thread has been joined.
 */
#include "support/ConcurrentPosts.h"

#include <httplib.h>

#include "sync/protocol/Protocol.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <thread>
#include <vector>

int PostConcurrently(const QString &baseUrl, const QString &path, int clients, int requestsPerClient,
                     const std::function<QByteArray(int client, int request)> &body, bool keepAlive,
                     const QString &session)
{
    // Atomic because every posting thread increments it.
    std::atomic<int> failures{0};
    const std::string base = baseUrl.toStdString();
    const std::string target = path.toStdString();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        // Capturing locals by reference holds because every thread is joined before the function
        // returns; c is copied so each thread keeps its own index.
        threads.emplace_back([&, c] {
            httplib::Client client(base);
            if (!session.isEmpty())
                client.set_default_headers({{Protocol::SessionHeader, session.toStdString()}});
            if (keepAlive) {
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
            }
            for (int r = 0; r < requestsPerClient; ++r) {
                const QByteArray content = body(c, r);
                auto result =
                    client.Post(target, content.constData(), size_t(content.size()), "application/json");
                // A failure is no result at all (connection error), a body that is not a JSON
                // object (fromJson gives an empty object), a missing "code" (toInt(-1) gives -1),
                // or any nonzero code.
                if (!result
                    || QJsonDocument::fromJson(QByteArray::fromStdString(result->body))
                               .object()[QStringLiteral("code")]
                               .toInt(-1)
                           != 0)
                    ++failures;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return failures.load();
}
