// The request protocol against the real reference server and a canned-answer server:
// sign-in, answers, background requests in order and one at a time, the durable queue
// that keeps marks made offline, and TLS trusted only through the configured CA file.

#include "SyncFixture.h"

#include "platform/DateTime.h"
#include "platform/SqliteDatabase.h"
#include "store/Environment.h"
#include "support/Certificates.h"
#include "sync/ServerLink.h"
#include "sync/Transport.h"

#include <QJsonArray>
#include <QJsonDocument>

// Each slot starts on a new store with one user row and a centre whose notifier records every
// message, so tests can check both what reached the server and what the user would have seen.
class TestRequests : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<TDataCenter> m_centre;
    // Every text the centre shows through its notifier, in order; cleared each time a store is
    // opened.
    QStringList m_messages;

    // The notifier is set after the centre is opened, so the messages of each test start empty.
    void openStore()
    {
        m_store = std::make_unique<StoreFixture>();
        QVERIFY(m_store->create(userRow(1, QStringLiteral("me"))));
        m_centre = m_store->openCentre();
        m_messages.clear();
        m_centre->SetNotifier([this](const QString &text) { m_messages << text; });
    }

private slots:
    void init() { openStore(); }
    // The centre is opened from the store fixture, so it is released first and never outlives the
    // store it reads from.
    void cleanup()
    {
        m_centre.reset();
        m_store.reset();
    }

    void buildRequestFillsEveryMember()
    {
        // Members left out still go on the wire: WordCategoryID defaults to -1 and BookIndex and
        // GetNewData to 0, for 13 members in all, and Text2 goes out as strDesc.
        const QJsonObject request = Protocol::TRequest{.OperateType = 2,
                                                       .CategoryId = 31,
                                                       .UserId = 7,
                                                       .BookId = 5,
                                                       .WordId = 9,
                                                       .Ability = 12,
                                                       .Count = 3,
                                                       .Round = 1,
                                                       .Text = QStringLiteral("a"),
                                                       .Text2 = QStringLiteral("b")}
                                        .ToJson();
        // The 13 members do not depend on which fields are set.
        QCOMPARE(request.size(), 13);
        QCOMPARE(request.value("OperateType").toInt(), 2);
        QCOMPARE(request.value("CategoryID").toInt(), 31);
        QCOMPARE(request.value("UserID").toInt(), 7);
        QCOMPARE(request.value("VocamoRound").toInt(), 1);
        QCOMPARE(request.value("WordCategoryID").toInt(), -1);
        QCOMPARE(request.value("BookIndex").toInt(), 0);
        QCOMPARE(request.value("GetNewData").toInt(), 0);
        QCOMPARE(request.value("strDesc").toString(), QStringLiteral("b"));
        // BatchEnvelope puts the given array under params next to the batch's own OperateType.
        const QJsonObject batch = Protocol::BatchEnvelope(26, QJsonArray{request});
        QCOMPARE(batch.value("params").toArray().size(), 1);
    }

    // The bytes on the wire, member by member, as the server has always received them.
    void requestWireBytes()
    {
        // Fields left unset go out as 0 and Text as an empty strBookID; QJsonObject keeps its keys
        // sorted, so the compact form lists members alphabetically, and the non-ASCII strDesc is
        // written as UTF-8.
        const Protocol::TRequest mark{.OperateType = Protocol::Op::MarkWord,
                                      .UserId = 7,
                                      .BookId = 5,
                                      .WordId = 9,
                                      .Ability = 12,
                                      .Count = 3,
                                      .WordCategoryId = 31,
                                      .Text2 = QStringLiteral("说明")};
        QCOMPARE(QJsonDocument(mark.ToJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"BookID":5,"BookIndex":0,"CategoryID":0,"GetNewData":0,"OperateType":2,)"
                            R"("UserID":7,"VocamoAbility":12,"VocamoCount":3,"VocamoRound":0,)"
                            R"("WordCategoryID":31,"WordID":9,"strBookID":"","strDesc":"说明"})"));
        // The envelope carries whatever array it is given; a bare 1 shows that its elements are
        // not checked.
        const QJsonObject batch = Protocol::BatchEnvelope(Protocol::Op::MarkWords, QJsonArray{1});
        QCOMPARE(QJsonDocument(batch).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"OperateType":26,"params":[1]})"));
    }

    void timeValue()
    {
        // Time value 0 is day number 25569, and each further 8640 units add one day, so 8640 gives
        // 25570.
        QCOMPARE(TimeValueToDayNumber(0), 25569.0);
        QCOMPARE(TimeValueToDayNumber(8640), 25570.0); // one day of 10-second units
    }

    // Each row pairs an answer body with the code AnswerCode must read from it: the integer code
    // when there is one, and -1 for a missing or textual code, for text that is not JSON, and for
    // a JSON array.
    void answerCode_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        QTest::newRow("success") << QByteArray(R"({"code":0,"data":[]})") << 0;
        QTest::newRow("refused") << QByteArray(R"({"code":3})") << 3;
        QTest::newRow("no code") << QByteArray(R"({"data":[]})") << -1;
        QTest::newRow("text code") << QByteArray(R"({"code":"x"})") << -1;
        QTest::newRow("not json") << QByteArray("<html>oops</html>") << -1;
        QTest::newRow("array") << QByteArray("[1,2]") << -1;
    }
    void answerCode()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        CannedServer canned(answer);
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        // Operation 24 is posted to the query operation, and the canned server's body decides the
        // code.
        QCOMPARE(AnswerCode(PostRequest(QLatin1String(Protocol::QueryOperation),
                                        Protocol::TRequest{.OperateType = 24}.ToJson())),
                 code);
    }

    // A good sign-in fills the account: a positive user id, the account name, StateValue4 of
    // -30000 and a Speed of at least 1, and shows no message.
    void signInGood()
    {
        ServerFixture server;
        TSyncClient client(*m_centre, settingsFor(server.baseUrl()));
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        QVERIFY(m_centre->CurrentUserId() > 0);
        QCOMPARE(m_centre->AccountName(), testAccount());
        QCOMPARE(m_centre->Config.StateValue4, -30000);
        QVERIFY(m_centre->Config.Speed >= 1);
        QVERIFY(m_messages.isEmpty());
    }

    // The account exists with password 111111 and the sign-in uses 222222: the user sees exactly
    // one message and no user info is kept.
    void signInWrongPassword()
    {
        ServerFixture server;
        QVERIFY(server.server().addAccount(QLatin1String(TestZone), QLatin1String(TestPhone),
                                           QStringLiteral("111111")));
        TSyncClient client(*m_centre, settingsFor(server.baseUrl()));
        QVERIFY(!SignIn(testAccount(), QStringLiteral("222222")));
        QCOMPARE(m_messages, QStringList{QStringLiteral("用户不存在或密码不对！")});
        QVERIFY(m_centre->UserInfo.isEmpty());
    }

    // A server that cannot be reached fails the sign-in without any message, unlike a refused
    // password.
    void signInOffline()
    {
        ServerFixture server;
        const QString url = server.baseUrl();
        server.stop();
        TSyncClient client(*m_centre, settingsFor(url));
        QVERIFY(!SignIn(testAccount(), QLatin1String(TestPassword)));
        QVERIFY(m_messages.isEmpty());
    }

    // Each answer has code 0 but lacks an errCode the sign-in accepts: none at all, a text, 9, or
    // no data; each must fail without a message.
    void signInWithoutErrCode_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no errCode") << QByteArray(R"({"code":0,"data":{"UserInfo":{"User_ID":5}}})");
        QTest::newRow("errCode text")
            << QByteArray(R"({"code":0,"data":{"errCode":"x","UserInfo":{"User_ID":5}}})");
        QTest::newRow("other errCode")
            << QByteArray(R"({"code":0,"data":{"errCode":9,"UserInfo":{"User_ID":5}}})");
        QTest::newRow("no data") << QByteArray(R"({"code":0})");
    }
    void signInWithoutErrCode()
    {
        QFETCH(QByteArray, answer);
        CannedServer canned(answer);
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        // With the password a##b the request's strBookID is the account, then ##, then a##b, and
        // its operation is 22.
        QVERIFY(!SignIn(testAccount(), QStringLiteral("a##b")));
        QVERIFY(m_messages.isEmpty());
        QVERIFY(m_centre->UserInfo.isEmpty());
        // The separator inside a password goes out unchanged.
        QCOMPARE(canned.requests().at(0).value("strBookID").toString(),
                 testAccount() + QStringLiteral("##a##b"));
        QCOMPARE(canned.requests().at(0).value("OperateType").toInt(), 22);
    }

    // The hook is switched on and off exactly once around a waiting request even when the server
    // cannot be reached; it is cleared before the check so later tests do not append to calls.
    void busyCursorAroundWaitingRequests()
    {
        ServerFixture server;
        const QString url = server.baseUrl();
        server.stop();
        QStringList calls;
        SetBusyCursorHook(
            [&calls](bool busy) { calls << (busy ? QStringLiteral("on") : QStringLiteral("off")); });
        TSyncClient client(*m_centre, settingsFor(url));
        QVERIFY(!PostRequest(QLatin1String(Protocol::QueryOperation),
                             Protocol::TRequest{.OperateType = 24}.ToJson()));
        SetBusyCursorHook({});
        QCOMPARE(calls, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
    }

    // Holding RequestLock stands for another request in progress: ten background posts are queued
    // and none goes out; once the lock is released all ten arrive in WordID order 0 to 9, never
    // more than one at a time.
    void backgroundRequestsOneAtATimeInOrder()
    {
        CannedServer canned(R"({"code":0,"data":[]})", 20);
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        {
            // While another request holds the lock, nothing goes out.
            std::lock_guard held(m_centre->RequestLock);
            for (int i = 0; i < 10; ++i)
                PostInBackground(QLatin1String(Protocol::QueryOperation),
                                 Protocol::TRequest{.OperateType = 31, .UserId = 1, .WordId = i}.ToJson());
            QTest::qWait(100);
            QCOMPARE(int(canned.requests().size()), 0);
            // All ten are counted as pending while they wait.
            QCOMPARE(client.PendingCount(), 10);
        }
        QVERIFY(client.WaitForQueue());
        const std::vector<QJsonObject> requests = canned.requests();
        QCOMPARE(int(requests.size()), 10);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(requests[size_t(i)].value("WordID").toInt(), i);
        QCOMPARE(canned.maxInFlight(), 1);
        QCOMPARE(client.PendingCount(), 0);
    }

    void marksMadeOfflineArriveOnceTheServerIsBack()
    {
        ServerFixture server;
        const quint16 port = server.port();
        // Held by pointer so the client can be destroyed and made again, as at a program restart.
        auto client = std::make_unique<TSyncClient>(*m_centre, settingsFor(server.baseUrl()));
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        server.stop();

        // The arguments are category, book, count, ability and word, so word 11 is marked with
        // count 1 and ability 17.
        client->SendWordMark(0, 1, 1, 17, 11);
        client->SendWordMark(0, 1, 2, 18, 12);
        client->SendWordMark(0, 1, 3, 19, 11); // a later mark of the same word wins
        QVERIFY(!client->WaitForQueue());
        // Each of the three marks is queued on its own, the repeated word included.
        QCOMPARE(client->PendingCount(), 3);

        // The program ends while offline: the marks stay in the store for the next start.
        client.reset();
        // The three queued marks are still rows of PendingRequest after the client is gone.
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from PendingRequest")), 3);

        // Same port, so the address in the new client's settings is valid again.
        QVERIFY(server.start(port));
        client = std::make_unique<TSyncClient>(*m_centre, settingsFor(server.baseUrl()));
        // The next start signs in; the account's queued marks go out then.
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        QVERIFY(client->WaitForQueue());
        QCOMPARE(client->PendingCount(), 0);

        // Word 11 ends with the values of its later mark (ability 19, count 3), and word 12 with
        // its own (18, 2).
        const auto first = server.server().wordState(testAccount(), 0, 1, 11);
        QVERIFY(first.exists);
        QCOMPARE(first.ability, 19);
        QCOMPARE(first.count, 3);
        const auto second = server.server().wordState(testAccount(), 0, 1, 12);
        QCOMPARE(second.ability, 18);
        QCOMPARE(second.count, 2);
    }

    // A mark queued while the server was down goes out as soon as the next request, here a
    // sign-in, reaches the server again.
    void queueFlushesAtTheNextRequest()
    {
        ServerFixture server;
        const quint16 port = server.port();
        TSyncClient client(*m_centre, settingsFor(server.baseUrl()));
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        server.stop();
        client.SendWordMark(0, 1, 1, 23, 25);
        QVERIFY(!client.WaitForQueue());
        QCOMPARE(client.PendingCount(), 1);

        QVERIFY(server.start(port));
        // Reaching the server with a waiting request sets the queue going again.
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        QVERIFY(client.WaitForQueue());
        QCOMPARE(client.PendingCount(), 0);
        QCOMPARE(server.server().wordState(testAccount(), 0, 1, 25).ability, 23);
    }

    // The session expires (or the server restarted); the client signs in again by itself and
    // neither a waiting nor a background request is lost or shows anything.
    void expiredSessionIsRenewedUnnoticed()
    {
        // After each wait of 500 the session from the sign-in is expected to be gone.
        ServerFixture server(0, {}, {}, 300);
        TSyncClient client(*m_centre, settingsFor(server.baseUrl()));
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        const QString first = client.Session();
        QVERIFY(!first.isEmpty());
        QTest::qWait(500);
        const Protocol::TRequest books{
            .OperateType = Protocol::Op::AccountBooks, .UserId = m_centre->CurrentUserId(), .Text = "1"};
        // The books request still answers with code 0, and the client now holds a session other
        // than the first.
        QCOMPARE(AnswerCode(PostRequest(QLatin1String(Protocol::QueryOperation), books.ToJson())), 0);
        QVERIFY(client.Session() != first);
        QTest::qWait(500);
        // The mark sent after the second wait reaches the server as well, and nothing was shown to
        // the user.
        QVERIFY(client.SendWordMark(0, 1, 1, 17, 11));
        QVERIFY(client.WaitForQueue());
        QCOMPARE(client.PendingCount(), 0);
        QCOMPARE(server.server().wordState(testAccount(), 0, 1, 11).ability, 17);
        QVERIFY(m_messages.isEmpty());
    }

    // The server's store fails: the mark stays queued and goes once the store is back.
    void storeFailureKeepsTheQueuedMark()
    {
        // A trigger on the server's memo table aborts each insert, so the server cannot store the
        // mark.
        ServerFixture server;
        TSyncClient client(*m_centre, settingsFor(server.baseUrl()));
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        SqliteDatabase database;
        QVERIFY(database.open(server.databasePath()));
        QVERIFY(database.exec(QStringLiteral(
            "create trigger refuse before insert on memo begin select raise(abort, 'disk full'); end")));
        QVERIFY(client.SendWordMark(0, 1, 1, 17, 11));
        // The mark is still queued after the 3000 limit; it is not dropped when the server fails
        // to store it.
        QVERIFY(!client.WaitForQueue(3000));
        QCOMPARE(client.PendingCount(), 1);
        QVERIFY(database.exec(QStringLiteral("drop trigger refuse")));
        database.close();
        // Flush sets the queue going again without another request; the mark then reaches the
        // server with ability 17.
        client.Flush();
        QVERIFY(client.WaitForQueue());
        QCOMPARE(client.PendingCount(), 0);
        QCOMPARE(server.server().wordState(testAccount(), 0, 1, 11).ability, 17);
    }

    // A queued mark goes only to the server and account it was made for, even when the
    // settings name another server where the same account name exists.
    void queuedMarksGoOnlyToTheirServerAndAccount()
    {
        // The mark is queued for the first server and the test account, with the first server
        // down.
        ServerFixture first;
        ServerFixture second;
        const quint16 port = first.port();
        {
            TSyncClient client(*m_centre, settingsFor(first.baseUrl()));
            QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
            first.stop();
            QVERIFY(client.SendWordMark(0, 1, 1, 17, 11));
            QVERIFY(!client.WaitForQueue(3000));
        }
        {
            // The second server has the same account name, yet the mark stays queued and that
            // server holds no record of the word.
            TSyncClient client(*m_centre, settingsFor(second.baseUrl()));
            QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
            QVERIFY(client.WaitForQueue());
            QCOMPARE(client.PendingCount(), 1);
            QVERIFY(!second.server().wordState(testAccount(), 0, 1, 11).exists);
        }
        QVERIFY(first.start(port));
        TSyncClient client(*m_centre, settingsFor(first.baseUrl()));
        // Another account on the first server does not send the mark either; only signing in to
        // the test account there sends it.
        const QString other = QStringLiteral("8613900000009");
        QVERIFY(SignIn(other, QLatin1String(TestPassword)));
        QVERIFY(client.WaitForQueue());
        QCOMPARE(client.PendingCount(), 1);
        QVERIFY(!first.server().wordState(other, 0, 1, 11).exists);
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        QVERIFY(client.WaitForQueue());
        QCOMPARE(client.PendingCount(), 0);
        QCOMPARE(first.server().wordState(testAccount(), 0, 1, 11).ability, 17);
    }

    // The mark carries the moment it was given.
    void markCarriesItsMoment()
    {
        CannedServer canned(R"({"code":0})");
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        // The mark's MarkTime must lie between the time values taken before and after the send.
        const qint64 before = Protocol::TimeValue(nowDayNumber());
        QVERIFY(client.SendWordMark(0, 1, 1, 17, 11));
        QVERIFY(client.WaitForQueue());
        const qint64 given = canned.requests().at(0).value("MarkTime").toInteger();
        QVERIFY(given >= before && given <= Protocol::TimeValue(nowDayNumber()));
    }

    // A redirect never takes a request elsewhere: not to another origin, not to plain http.
    void redirectToAnotherOriginIsRefused()
    {
        // This server would answer a sign-in, but no request may ever reach it.
        CannedServer target(R"({"code":0,"data":{"errCode":0,"UserInfo":{"User_ID":5}}})");
        httplib::Server redirector;
        const std::string location = target.baseUrl().toStdString() + "/linkkk/KX5QueryVocamo2";
        // Every POST under /linkkk/ is answered with a 307 redirect to the target.
        redirector.Post(R"(/linkkk/(.*))", [&](const httplib::Request &, httplib::Response &response) {
            response.set_redirect(location, 307);
        });
        // Bound to a free port on the loopback address; the listening thread is started only after
        // the bind, and the loop waits until it runs so the client does not connect before it
        // listens.
        const int port = redirector.bind_to_any_port("127.0.0.1");
        std::thread thread([&] { redirector.listen_after_bind(); });
        while (!redirector.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            TSyncClient client(*m_centre, settingsFor(QStringLiteral("http://127.0.0.1:%1").arg(port)));
            QVERIFY(!SignIn(testAccount(), QLatin1String(TestPassword)));
        }
        // Stopped before the join, since listen_after_bind returns only once the server stops.
        redirector.stop();
        thread.join();
        QVERIFY(target.requests().empty());
    }

    void serverAddressesAllowed_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://example.org/app" << true;
        QTest::newRow("http remote") << "http://example.org/app" << false;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http localhost") << "http://localhost:8080" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:8080" << true;
        QTest::newRow("http lookalike") << "http://127.0.0.1.example.org" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/" << false;
    }

    void serverAddressesAllowed()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(IsAllowedServerUrl(url), allowed);
        // For a refused address, HttpPostJson does not reach the server.
        if (!allowed)
            QVERIFY(!HttpPostJson(url + QStringLiteral("/linkkk/x"), "{}", QString(), {}, 1000).Reached);
    }

    // An endless answer is cut off rather than read into memory.
    void oversizedAnswerIsRefused()
    {
        // The body is larger than MaxAnswerBytes by more than 1024 bytes, so the post must fail
        // rather than return it.
        CannedServer canned(QByteArray("{\"code\":0,\"data\":\"") + QByteArray(MaxAnswerBytes + 1024, 'a')
                            + QByteArray("\"}"));
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        const Protocol::TRequest books{.OperateType = Protocol::Op::AccountBooks, .UserId = 1};
        QVERIFY(!PostRequest(QLatin1String(Protocol::QueryOperation), books.ToJson()));
    }

    void olderStoreGetsTheQueueTable()
    {
        // With the queue table gone, as in a store made before it existed, constructing the client
        // alone creates it again.
        QVERIFY(m_store->run(QStringLiteral("drop table PendingRequest")));
        TSyncClient client(*m_centre, settingsFor(QStringLiteral("http://127.0.0.1:1")));
        QCOMPARE(m_store->scalar(
                     QStringLiteral("select count(*) from sqlite_master where name = 'PendingRequest'")),
                 1);
    }

    // The server presents a self-signed certificate: a client without a CA file cannot sign in,
    // while one given that certificate as its CA file can.
    void selfSignedServerTrustedOnlyThroughCaFile()
    {
        QTemporaryDir certs;
        const TTestCertificate certificate = MakeSelfSignedCertificate(certs.path());
        // On failure the test names the error the certificate maker reported.
        QVERIFY2(certificate.ok(), qPrintable(certificate.Error));
        const QString &cert = certificate.Cert;
        const QString &key = certificate.Key;

        ServerFixture server(0, cert, key);
        QVERIFY(server.baseUrl().startsWith(QLatin1String("https://")));
        {
            TSyncClient untrusting(*m_centre, settingsFor(server.baseUrl()));
            QVERIFY(!SignIn(testAccount(), QLatin1String(TestPassword)));
        }
        TSyncClient trusting(*m_centre, settingsFor(server.baseUrl(), cert));
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
    }

    // The Server section's BaseUrl loses its trailing slash, CaFile is kept as written and
    // SoundUrl stays empty, which makes the link use BaseUrl for sounds; the section is set back
    // to Config after reading.
    void settingsFileNamesTheServers()
    {
        TIni ini(m_store->dir() + QStringLiteral("/vocamo.ini"));
        ini.Section = QStringLiteral("Server");
        ini.WriteText(QStringLiteral("BaseUrl"), QStringLiteral("https://example.org/app/"));
        ini.WriteText(QStringLiteral("CaFile"), QStringLiteral("/etc/ca.pem"));
        ini.Section = QStringLiteral("Config");
        const TServerSettings settings = TServerSettings::FromIni(ini);
        QCOMPARE(settings.BaseUrl, QStringLiteral("https://example.org/app"));
        QCOMPARE(settings.CaFile, QStringLiteral("/etc/ca.pem"));
        QVERIFY(settings.SoundUrl.isEmpty());
        QCOMPARE(ini.Section, QStringLiteral("Config"));
        TServerLink link(settings);
        QVERIFY(!link.IsLocal());
        QCOMPARE(link.SoundUrl(), QStringLiteral("https://example.org/app"));
    }

    // How many times the embedded server is asked to start in the background before the first
    // request: 0, 1 or 2.
    void embeddedServerWhenNoneIsConfigured_data()
    {
        QTest::addColumn<int>("backgroundStarts"); // before the first request
        QTest::newRow("started by the first request") << 0;
        QTest::newRow("started in the background") << 1;
        QTest::newRow("asked twice in the background") << 2;
    }
    void embeddedServerWhenNoneIsConfigured()
    {
        QFETCH(int, backgroundStarts);
        // The embedded server keeps its data in the user's data folder: a home of its own.
        qputenv("HOME", m_store->dir().toUtf8());
        // The program finds the server's content beside itself (here: the store's folder).
        QVERIFY(QFile::copy(qEnvironmentVariable("VOCAMO_BIN_DIR") + QStringLiteral("/VocamoServer.content"),
                            m_store->dir() + QStringLiteral("/VocamoServer.content")));
        // Empty settings name no server, so the centre marks the server as local and the sign-in
        // must still succeed through an embedded server listening on http at 127.0.0.1.
        TSyncClient client(*m_centre, TServerSettings{});
        QVERIFY(m_centre->ServerIsLocal);
        for (int i = 0; i < backgroundStarts; ++i)
            client.Link().StartInBackground();
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        QVERIFY(client.Link().EmbeddedServer());
        QVERIFY(client.Link().BaseUrl().startsWith(QLatin1String("http://127.0.0.1:")));
    }
};

// QTEST_GUILESS_MAIN runs every private slot of the class under a QCoreApplication, so the tests
// need no display.
QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
