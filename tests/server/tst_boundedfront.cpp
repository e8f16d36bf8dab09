// The reference server's HTTP front against clients that misbehave on purpose: idle and
// slow connections, many from one address, an endless chunked body, requests a web page
// could forge, and TLS without forward secrecy. Every client is a real socket on loopback
// (127.0.0.x: each its own client address).

#include "server/ReferenceServer.h"
#include "server/ServerContent.h"
#include "support/Certificates.h"
#include "support/TestDatabase.h"
#include "sync/protocol/Protocol.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

// The account as sign-in sends it; startServer adds it as country code 86 plus the number, and
// SignInBody joins it to the password with "##".
const QString kAccount = QStringLiteral("8613800000001");

// A TCP connection to 127.0.0.1:port from the loopback address `from`; -1 when it fails.
int ConnectFrom(const char *from, quint16 port)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    // Creation, bind and connect failures all take the same path; the socket is closed when it was
    // made, so no descriptor leaks.
    if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0
        || ::connect(sock, reinterpret_cast<sockaddr *>(&remote), sizeof(remote)) != 0) {
        if (sock >= 0)
            ::close(sock);
        return -1;
    }
    return sock;
}

// True when the server closed the connection within timeoutMs (what it answered first is
// read and dropped).
bool ClosedWithin(int sock, int timeoutMs)
{
    pollfd entry{sock, POLLIN, 0};
    // Waits for readability, meaning data or end of stream; a time-out (0) or a poll error gives
    // false.
    if (::poll(&entry, 1, timeoutMs) <= 0)
        return false;
    char buffer[4096];
    // Drains without blocking: recv returning 0 means the peer closed, and an error other than
    // EAGAIN or EWOULDBLOCK, such as a reset, also counts as closed; EAGAIN means data was read
    // but the connection is still open.
    for (;;) {
        const ssize_t n = ::recv(sock, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n <= 0)
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

// Sockets closed when the test ends.
struct Sockets
{
    // Owned descriptors; the destructor closes each, so a QVERIFY that returns early leaves none
    // open.
    std::vector<int> all;
    ~Sockets()
    {
        for (const int sock : all)
            ::close(sock);
    }
};

// One whole answer read from the connection (head and body by its Content-Length); empty
// when none came within timeoutMs or the connection closed first.
QByteArray ReadAnswer(int sock, int timeoutMs)
{
    QByteArray answer;
    // Stays -1 until the head is complete, then holds the head length plus Content-Length.
    qsizetype wanted = -1;
    while (wanted < 0 || answer.size() < wanted) {
        pollfd entry{sock, POLLIN, 0};
        char buffer[4096];
        if (::poll(&entry, 1, timeoutMs) <= 0)
            return {};
        const ssize_t n = ::recv(sock, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return {};
        answer.append(buffer, n);
        const qsizetype headEnd = answer.indexOf("\r\n\r\n");
        if (wanted < 0 && headEnd >= 0) {
            // Headers are matched case-insensitively by searching a lower-cased copy; with no
            // Content-Length in the head the answer cannot be measured here, so empty is returned.
            const qsizetype at = answer.toLower().indexOf("content-length:");
            if (at < 0 || at > headEnd)
                return {};
            const qsizetype lineEnd = answer.indexOf("\r\n", at);
            // 15 is the length of "content-length:"; e.g. a head whose blank line starts at 100
            // with "Content-Length: 15" gives wanted = 100 + 4 + 15 = 119 bytes.
            wanted = headEnd + 4 + answer.mid(at + 15, lineEnd - at - 15).trimmed().toLongLong();
        }
    }
    return answer;
}

QByteArray SignInBody(const QString &password)
{
    // The sign-in request as compact JSON, with the kAccount##password text.
    const Protocol::TRequest request{.OperateType = Protocol::Op::SignIn, .Text = kAccount + "##" + password};
    return QJsonDocument(request.ToJson()).toJson(QJsonDocument::Compact);
}

} // namespace

class TestBoundedFront : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TReferenceServer> m_server;

    // Builds a server from the caller's options (limits, certificates), pointing its data and
    // content into the test's folder, where init wrote the content, and giving it a fresh
    // database; once started, it gets the account signInAnswered signs in with.
    void startServer(TServerOptions options)
    {
        // The previous server is destroyed before a new one is built.
        m_server.reset();
        options.dataDir = m_dir->filePath(QStringLiteral("data"));
        options.contentPath = m_dir->filePath(QStringLiteral("content"));
        QString error;
        options.database = FreshTestDatabase(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_server = std::make_unique<TReferenceServer>(options);
        QVERIFY2(m_server->start(&error), qPrintable(error));
        QVERIFY(m_server->addAccount(QStringLiteral("86"), QStringLiteral("13800000001"),
                                     QStringLiteral("123456")));
    }

    // A sign-in from 127.0.0.1 answered within the client's 3 s read time-out.
    bool signInAnswered()
    {
        // True only for status 200 with a JSON code of 0; a refusal, time-out or missing code
        // (read as -1) gives false.
        httplib::Client client(m_server->baseUrl().toStdString());
        client.set_connection_timeout(3);
        client.set_read_timeout(3);
        const QByteArray body = SignInBody(QStringLiteral("123456"));
        auto result =
            client.Post("/linkkk/KX5QueryVocamo2", body.constData(), size_t(body.size()), "application/json");
        return result && result->status == 200
               && QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object()["code"].toInt(-1)
                      == 0;
    }

private slots:
    void initTestCase()
    {
        // Test mode makes QStandardPaths use test locations instead of the user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        const TTestDatabase kind = TestDatabaseKind();
        // The whole test case is skipped when no test database can be used.
        if (!kind.unavailable.isEmpty())
            QSKIP(qPrintable(kind.unavailable));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        TServerContent content;
        // Minimal content: word 1 ("go") and book 10 listing it, written where startServer's
        // contentPath points.
        content.words.insert(1, TContentWord{1, QStringLiteral("go"), {}, QStringLiteral("v. 去"), {}, {}});
        content.books.append(TContentBook{10, QStringLiteral("第一册"), {1}});
        QString error;
        QVERIFY2(WriteServerContent(m_dir->filePath(QStringLiteral("content")), content, &error),
                 qPrintable(error));
    }

    void cleanup()
    {
        m_server.reset();
        m_dir.reset();
    }

    // Connections that never send a byte hold no one else up.
    void idleConnectionsDoNotStarveOthers()
    {
        startServer({});
        Sockets idle;
        // 60 connections that never send, alternating between two addresses, 30 from each.
        for (int i = 0; i < 60; ++i) {
            const int sock = ConnectFrom(i % 2 ? "127.0.0.2" : "127.0.0.3", m_server->port());
            QVERIFY(sock >= 0);
            idle.all.push_back(sock);
        }
        // Gives the server time to accept them before the sign-in from 127.0.0.1.
        QTest::qWait(100);
        QVERIFY(signInAnswered());
    }

    // More connections from one address than the cap are closed at once; others are served.
    void connectionsPerAddressAreCapped()
    {
        TServerOptions options;
        options.connectionsPerAddress = 4;
        startServer(options);
        Sockets open;
        for (int i = 0; i < 6; ++i) {
            const int sock = ConnectFrom("127.0.0.2", m_server->port());
            QVERIFY(sock >= 0);
            open.all.push_back(sock);
            // The short pause lets the server accept the connections in order, so the fifth and
            // sixth are the ones over the cap of 4.
            QTest::qWait(20);
        }
        // Indexes 4 and 5 are the fifth and sixth connections.
        QVERIFY(ClosedWithin(open.all[4], 2000));
        QVERIFY(ClosedWithin(open.all[5], 2000));
        // The first four stay open: nothing arrives on them within 50 ms.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!ClosedWithin(open.all[size_t(i)], 50));
        QVERIFY(signInAnswered());
    }

    // A busy client keeps its connection: the front does not close it after a handful of
    // requests (each new connection costs a handshake and a worker hand-over).
    void keptAliveConnectionServesManyRequests()
    {
        startServer({});
        const int sock = ConnectFrom("127.0.0.2", m_server->port());
        QVERIFY(sock >= 0);
        Sockets held{{sock}};
        // "{}" holds no sign-in; the test needs only an HTTP answer, whatever its code.
        const QByteArray body = "{}";
        const QByteArray request = "POST /linkkk/KX5QueryVocamo2 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Content-Type: application/json\r\nContent-Length: "
                                   + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        // Each answer is read in full by its Content-Length before the next request is sent, so no
        // bytes carry over into the next answer.
        for (int i = 0; i < 12; ++i) {
            QVERIFY(::send(sock, request.constData(), size_t(request.size()), MSG_NOSIGNAL)
                    == request.size());
            const QByteArray answer = ReadAnswer(sock, 5000);
            QVERIFY2(answer.startsWith("HTTP/1.1 "), qPrintable(QStringLiteral("request %1").arg(i + 1)));
            // A "Connection: close" header would mean the server means to drop the connection.
            QVERIFY2(!answer.toLower().contains("connection: close"),
                     qPrintable(QStringLiteral("closed after request %1").arg(i + 1)));
        }
        QVERIFY(!ClosedWithin(sock, 50));
    }

    // A client that asks before sending its body hears "100 Continue" at once, though the
    // front gathers what it writes.
    void continueIsSentBeforeTheBody()
    {
        startServer({});
        const int sock = ConnectFrom("127.0.0.2", m_server->port());
        QVERIFY(sock >= 0);
        Sockets held{{sock}};
        const QByteArray body = "{}";
        // Only the head, with Expect: 100-continue; the body is held back until the interim answer
        // arrives.
        const QByteArray head = "POST /linkkk/KX5QueryVocamo2 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: "
                                + QByteArray::number(body.size()) + "\r\n\r\n";
        QVERIFY(::send(sock, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size());
        pollfd entry{sock, POLLIN, 0};
        // Data must arrive within 2 s while the server still lacks the body.
        QVERIFY2(::poll(&entry, 1, 2000) == 1, "no answer before the body");
        char buffer[256] = {};
        const ssize_t n = ::recv(sock, buffer, sizeof(buffer) - 1, 0);
        QVERIFY(n > 0);
        QVERIFY(QByteArray(buffer, n).startsWith("HTTP/1.1 100 Continue"));
        // After the body, the final answer comes on the same connection.
        QVERIFY(::send(sock, body.constData(), size_t(body.size()), MSG_NOSIGNAL) == body.size());
        QVERIFY(ReadAnswer(sock, 5000).startsWith("HTTP/1.1 "));
    }

    // A client that dribbles its request byte by byte is cut off at the request's deadline.
    void slowRequestIsCutAtItsDeadline()
    {
        TServerOptions options;
        options.requestDeadlineMs = 1000;
        startServer(options);
        const int sock = ConnectFrom("127.0.0.2", m_server->port());
        QVERIFY(sock >= 0);
        Sockets held{{sock}};
        // The head stops in the middle of a header, so the request is never complete.
        const QByteArray head = "POST /linkkk/KX5QueryVocamo2 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        QVERIFY(::send(sock, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size());
        bool cut = false;
        // One byte per round with up to 100 ms of waiting, 40 rounds at most, so about 4 s against
        // a 1 s deadline; a failed send also counts as cut.
        for (int i = 0; i < 40 && !cut; ++i) {
            cut = ::send(sock, "a", 1, MSG_NOSIGNAL) != 1 || ClosedWithin(sock, 100);
        }
        QVERIFY2(cut, "the connection outlived its deadline by seconds");
    }

    // A chunked body is counted while it arrives: the server stops reading past 1 MiB.
    void chunkedBodyIsCountedWhileItArrives()
    {
        startServer({});
        const int sock = ConnectFrom("127.0.0.2", m_server->port());
        QVERIFY(sock >= 0);
        Sockets held{{sock}};
        const QByteArray head = "POST /linkkk/KX5QueryVocamo2 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        QVERIFY(::send(sock, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size());
        const timeval wait{5, 0};
        // SO_RCVTIMEO limits each recv below to 5 s, so the test ends even if the server neither
        // answers nor closes.
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        // Each chunk declares hex 10000 = 65536 bytes, so 256 chunks carry 16 MiB, sixteen times
        // the 1 MiB limit.
        const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
        int sent = 0;
        bool refused = false;
        // A short or failed send means the server stopped reading or closed, and ends the loop.
        for (; sent < 256 && !refused; ++sent) // at most 16 MiB
            refused = ::send(sock, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL) != chunk.size();
        ::send(sock, "0\r\n\r\n", 5, MSG_NOSIGNAL);
        QByteArray answer;
        char buffer[4096];
        // Reads until the server closes, an error occurs or the 5 s time-out passes.
        for (ssize_t n = 0; (n = ::recv(sock, buffer, sizeof(buffer), 0)) > 0;)
            answer.append(buffer, n);
        // Passes when the server stopped reading or answered 413.
        QVERIFY2(refused || answer.startsWith("HTTP/1.1 413"), answer.left(80).constData());
        QVERIFY(!answer.startsWith("HTTP/1.1 200"));
        // The server still serves other clients afterwards.
        QVERIFY(signInAnswered());
    }

    // What a web page could send (a form post, another site, a rebound DNS name) is refused
    // before anything is read; the program's own requests pass.
    void foreignRequestsAreRefused_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("origin");
        // 0 is the JSON code of an accepted sign-in; 14 is the code the refused rows expect, with
        // status 403.
        QTest::addColumn<int>("code");
        // An empty host or origin adds no header, so httplib sends its own Host for 127.0.0.1.
        QTest::newRow("program") << "application/json; charset=utf-8"
                                 << ""
                                 << "" << 0;
        QTest::newRow("localhost") << "application/json"
                                   << "localhost"
                                   << "" << 0;
        QTest::newRow("same origin") << "application/json"
                                     << ""
                                     << "http://127.0.0.1" << 0;
        // Form posts and text/plain are the content types a page can send without a preflight.
        QTest::newRow("form post") << "application/x-www-form-urlencoded"
                                   << ""
                                   << "" << 14;
        QTest::newRow("plain text") << "text/plain"
                                    << ""
                                    << "" << 14;
        QTest::newRow("rebound name") << "application/json"
                                      << "attacker.example"
                                      << "" << 14;
        QTest::newRow("other site") << "application/json"
                                    << ""
                                    << "http://attacker.example" << 14;
        // "null" is the Origin a sandboxed page sends.
        QTest::newRow("sandboxed page") << "application/json"
                                        << ""
                                        << "null" << 14;
    }

    void foreignRequestsAreRefused()
    {
        QFETCH(QString, contentType);
        QFETCH(QString, host);
        QFETCH(QString, origin);
        QFETCH(int, code);
        startServer({});
        httplib::Client client(m_server->baseUrl().toStdString());
        httplib::Headers headers;
        if (!host.isEmpty())
            headers.emplace("Host", QStringLiteral("%1:%2").arg(host).arg(m_server->port()).toStdString());
        if (!origin.isEmpty())
            headers.emplace("Origin", origin.toStdString());
        const QByteArray body = SignInBody(QStringLiteral("123456"));
        auto result = client.Post("/linkkk/KX5QueryVocamo2", headers, body.constData(), size_t(body.size()),
                                  contentType.toStdString());
        QVERIFY(result);
        // A refusal answers with JSON too, so its code is compared as well.
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object()["code"].toInt(-1),
                 code);
        QCOMPARE(result->status, code == 0 ? 200 : 403);
    }

    // Each request's Host is checked, also when one connection sends several.
    void hostIsCheckedOnEveryRequest()
    {
        startServer({});
        httplib::Client client(m_server->baseUrl().toStdString());
        // Keep-alive makes httplib reuse one connection for the posts, so the second and fourth
        // are refused only if Host is checked on each request.
        client.set_keep_alive(true);
        const QByteArray body = SignInBody(QStringLiteral("123456"));
        for (const char *host : {"127.0.0.1", "attacker.example", "localhost", "attacker.example"}) {
            const httplib::Headers headers{
                {"Host",
                 QStringLiteral("%1:%2").arg(QLatin1String(host)).arg(m_server->port()).toStdString()}};
            auto result = client.Post("/linkkk/KX5QueryVocamo2", headers, body.constData(),
                                      size_t(body.size()), "application/json");
            QVERIFY(result);
            QCOMPARE(result->status, QLatin1String(host).startsWith(QLatin1String("attacker")) ? 403 : 200);
            // After a refusal stop makes the client open a new connection for the next post.
            if (result->status == 403)
                client.stop(); // the refusal closes the connection
        }
    }

    // TLS 1.2 without forward secrecy is refused; the program's TLS works.
    void tlsNeedsForwardSecrecy_data()
    {
        QTest::addColumn<QString>("ciphers");
        QTest::addColumn<bool>("accepted");
        // Suites with plain RSA key exchange lack forward secrecy; ECDHE with CBC has it and is
        // still expected to fail; only ECDHE with GCM is expected through.
        QTest::newRow("RSA key exchange") << "AES128-GCM-SHA256:AES256-SHA256:AES128-SHA" << false;
        QTest::newRow("ECDHE with CBC") << "ECDHE-RSA-AES128-SHA256:ECDHE-RSA-AES128-SHA" << false;
        QTest::newRow("ECDHE with GCM") << "ECDHE-RSA-AES128-GCM-SHA256" << true;
    }

    void tlsNeedsForwardSecrecy()
    {
        QFETCH(QString, ciphers);
        QFETCH(bool, accepted);
        QTemporaryDir certs;
        // A new self-signed certificate in its own folder; starting the server with it makes the
        // port speak TLS.
        const TTestCertificate certificate = MakeSelfSignedCertificate(certs.path());
        QVERIFY2(certificate.ok(), qPrintable(certificate.Error));
        TServerOptions options;
        options.tlsCert = certificate.Cert;
        options.tlsKey = certificate.Key;
        startServer(options);
        const int sock = ConnectFrom("127.0.0.2", m_server->port());
        QVERIFY(sock >= 0);
        Sockets held{{sock}};
        std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                                  SSL_CTX_free);
        // The client is held to TLS 1.2 because the cipher list set next does not apply to TLS
        // 1.3.
        SSL_CTX_set_max_proto_version(context.get(), TLS1_2_VERSION);
        // Level 0 lets OpenSSL offer the old suites, so a refusal comes from the server, not from
        // the client.
        SSL_CTX_set_security_level(context.get(), 0);
        QVERIFY(SSL_CTX_set_cipher_list(context.get(), ciphers.toLatin1().constData()) == 1);
        std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
        SSL_set_fd(ssl.get(), sock);
        // SSL_connect returns 1 only for a completed handshake; no verify mode is set, so the
        // self-signed certificate does not stop it.
        QCOMPARE(SSL_connect(ssl.get()) == 1, accepted);
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestBoundedFront)
#include "tst_boundedfront.moc"
