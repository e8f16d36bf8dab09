/*
 * Drives the reference server through its HTTP operations the way the program sends them, and
 * checks the answers against the state the server keeps. Before each test function, init makes a
 * new temporary folder, a new database (PostgreSQL when the test setup provides one, otherwise a
 * SQLite file in the data folder), the content file from SmallContent, and a server with one
 * account; startServer can restart it with other options. Requests are JSON envelopes posted to
 * /linkkk/<operation>, carrying the session of the last sign-in in a header. The server's
 * accessors (wordState, setting, userId) read back what was stored, and editStoredState rewrites
 * the database while the server is stopped.
 */
#include "platform/DateTime.h"
#include "server/ReferenceServer.h"
#include "server/ServerContent.h"
#include "server/SessionStore.h"
#include "server/SoundStore.h"
#include "server/SqliteConnection.h"
#include "support/ConcurrentPosts.h"
#include "support/TestDatabase.h"
#include "support/WaveFacts.h"
#include "sync/protocol/Protocol.h"
#include "sync/protocol/ReadingKeys.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// The two operation names a request is posted under: kQuery takes most numbered operations and
// kConfig takes the field writes (codes 1 and 8); badRequests shows that a code sent under the
// wrong name is refused.
const QString kQuery = QStringLiteral("KX5QueryVocamo2");
const QString kConfig = QStringLiteral("KX5ConfigVocamo2");
// The account init creates; its name is the country code and the number given to addAccount,
// joined together.
const QString kAccount = QStringLiteral("8613800000001");

// A request envelope with every member at its default, as the program builds it.
QJsonObject Envelope(int operateType, int userId)
{
    // The designated initializers set only the operation and the user, so every other member keeps
    // its default in the JSON.
    return Protocol::TRequest{.OperateType = operateType, .UserId = userId}.ToJson();
}

// A single mark (code 2) unless another code is given; items of a page batch use 26. The track
// goes in WordCategoryID, while most other requests carry it in CategoryID.
QJsonObject Mark(int userId, int category, int book, int word, int ability, int count, int code = 2)
{
    QJsonObject request = Envelope(code, userId);
    request["BookID"] = book;
    request["WordID"] = word;
    request["VocamoAbility"] = ability;
    request["VocamoCount"] = count;
    request["WordCategoryID"] = category;
    return request;
}

// Small content: book 10 with words 1..8, book 20 with words 101..103, book 30 with 400 words;
// the tracks' own books 50 (category 5, words 101..103), 310 (31, words 1..3) and 320 (32,
// words 4..6).
TServerContent SmallContent()
{
    // Built in memory with no word index; bookWordsAreLookedUpAlike shows that only loading the
    // written file fills bookWords.
    TServerContent content;
    // Every word gets the same phonetic symbol, a meaning of "n. 词<id>" and empty example fields;
    // dueWordsOrderAndLimit reads these back.
    const auto addWord = [&](int id) {
        content.words.insert(id, TContentWord{id, QStringLiteral("word%1").arg(id), QStringLiteral("wɜːd"),
                                              QStringLiteral("n. 词%1").arg(id), QString(), QString()});
    };
    TContentBook first{10, QStringLiteral("第一册"), {}};
    for (int id = 1; id <= 8; ++id) {
        addWord(id);
        first.words.append(id);
    }
    TContentBook second{20, QStringLiteral("第二册"), {101, 102, 103}};
    for (const int id : second.words)
        addWord(id);
    TContentBook large{30, QStringLiteral("大书"), {}};
    // Words 1001 to 1400: enough for each of the 8 × 50 marks in concurrentMarksAreAllStored to
    // have its own word.
    for (int id = 1001; id <= 1400; ++id) {
        addWord(id);
        large.words.append(id);
    }
    content.books = {first, second, large};
    // The fourth member gives a track its own book. Books 10, 20 and 30 leave it at its default
    // and are listed as word books (category 1) in categoryBooksOfEachTrack.
    content.books.append(TContentBook{50, QStringLiteral("综合一"), {101, 102, 103}, 5});
    content.books.append(TContentBook{310, QStringLiteral("拼写一"), {1, 2, 3}, 31});
    content.books.append(TContentBook{320, QStringLiteral("听写一"), {4, 5, 6}, 32});
    // A word of no book, with a name that can be said.
    content.words.insert(2000, TContentWord{2000, QStringLiteral("go"), {}, QStringLiteral("v. 去"), {}, {}});
    // The reading library: R01 初级 with R0101 below it; the composition library: W01.
    content.readingChapters = {
        {QStringLiteral("R01"), QStringLiteral("0000"), QStringLiteral("初级"), 1},
        {QStringLiteral("R0101"), QStringLiteral("R01"), QStringLiteral("校园生活"), 1},
        {QStringLiteral("R02"), QStringLiteral("0000"), QStringLiteral("中级"), 2}};
    // An article's sequence is its id, and its material is a fixed text followed by its hash, so
    // each article's bytes differ and libraryMaterialsAreInTheBucket can tell them apart.
    const auto article = [](int id, const char *chapter, const char *hash) {
        return TContentArticle{
            id, QLatin1String(chapter),           QStringLiteral("Article %1").arg(id), QLatin1String(hash),
            id, QByteArray("PK material ") + hash};
    };
    content.articles = {article(1, "R01", "AAA1"), article(2, "R0101", "AAA2"), article(3, "R0101", "AAA3"),
                        article(4, "R02", "AAA4")};
    content.writingChapters = {{QStringLiteral("W01"), QStringLiteral("0000"), QStringLiteral("记叙文"), 1}};
    // Topic 7 has a requirement and two model essays that every account sees
    // (compositionsRoundTrip lists them first); topic 8 has no texts and stays among the unwritten
    // topics.
    content.topics = {
        TContentTopic{7,
                      QStringLiteral("W01"),
                      QStringLiteral("A Happy Weekend"),
                      1,
                      {{TContentText::Requirement, QStringLiteral("R7"), "{\\rtf1 requirement}"},
                       {TContentText::ModelEssay, QStringLiteral("E71"), "{\\rtf1 first}"},
                       {TContentText::ModelEssay, QStringLiteral("E72"), "{\\rtf1 second}"}}},
        TContentTopic{8, QStringLiteral("W01"), QStringLiteral("My Pet"), 2, {}}};
    return content;
}

} // namespace

class TestReferenceServer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TReferenceServer> m_server;
    // Reset before the server whenever the server is restarted or stopped, so no client outlives
    // the server it points at.
    std::unique_ptr<httplib::Client> m_client;
    QString m_session;  // the session of the last sign-in, sent with every request
    QString m_database; // the test's PostgreSQL database; empty: the SQLite file in the data folder
    // Set once in initTestCase; the tests that look at SQLite's own files skip when it is true,
    // and the trigger SQL in storeFailureAsksForARetry depends on it.
    bool m_postgres = false;

    // Replaces any running server with one on the same data folder, database and content file, so
    // stored state survives while options change. A session lifetime is passed on only when it is
    // positive; otherwise the server keeps its own default. The session is cleared, so requests go
    // without one until the next sign-in.
    void startServer(bool openRegistration, int dueBatch = 200, int sessionLifetimeMs = 0,
                     TVoice voice = TVoice::Male)
    {
        // The client is dropped first, and the old server is destroyed before the new one opens
        // the same database.
        m_client.reset();
        m_server.reset();
        TServerOptions options;
        options.dataDir = m_dir->filePath(QStringLiteral("data"));
        options.database = m_database;
        options.contentPath = m_dir->filePath(QStringLiteral("content.db"));
        options.openRegistration = openRegistration;
        options.dueBatch = dueBatch;
        if (sessionLifetimeMs > 0)
            options.sessionLifetimeMs = sessionLifetimeMs;
        options.voice = voice;
        m_server = std::make_unique<TReferenceServer>(options);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        QVERIFY(m_server->port() != 0);
        QCOMPARE(m_server->baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()));
        m_client = std::make_unique<httplib::Client>(m_server->baseUrl().toStdString());
        m_session.clear();
    }

    // Posts a raw body and adds the last session unless the caller already put a session header in
    // extra. It returns an empty object when no HTTP answer came or the body is not a JSON object,
    // and writes status only when an answer came.
    QJsonObject post(const QString &operation, const QByteArray &body, int *status = nullptr,
                     const httplib::Headers &extra = {})
    {
        const std::string path = "/linkkk/" + operation.toStdString();
        httplib::Headers headers = extra;
        if (!m_session.isEmpty() && !headers.count(Protocol::SessionHeader))
            headers.emplace(Protocol::SessionHeader, m_session.toStdString());
        auto result =
            m_client->Post(path, headers, body.constData(), size_t(body.size()), "application/json");
        if (!result)
            return {};
        if (status)
            *status = result->status;
        return QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
    }

    // Compact JSON of the envelope, posted under kQuery unless another operation is named.
    QJsonObject post(const QJsonObject &request, const QString &operation = kQuery)
    {
        return post(operation, QJsonDocument(request).toJson(QJsonDocument::Compact));
    }

    // Signs in; a session handed out is sent with the requests that follow.
    QJsonObject signIn(const QString &account, const QString &password)
    {
        // Code 22 with user id 0; the account and password are joined with "##" in strBookID.
        QJsonObject request = Envelope(22, 0);
        request["strBookID"] = account + "##" + password;
        const QJsonObject answer = post(request);
        const QString session = answer["data"].toObject()["Session"].toString();
        // Only a successful sign-in replaces the session, so a refused one leaves the earlier
        // session in use.
        if (!session.isEmpty())
            m_session = session;
        return answer;
    }

    // A request with its own session header (empty: none) and request id.
    QJsonObject postAs(const QString &session, const QJsonObject &request, const QString &requestId = {},
                       int *status = nullptr, const QString &operation = kQuery)
    {
        // The header is always set, even when it is empty, and that also stops post() from adding
        // m_session, so an empty session here means a request without a valid session.
        httplib::Headers headers{{Protocol::SessionHeader, session.toStdString()}};
        if (!requestId.isEmpty())
            headers.emplace(Protocol::RequestIdHeader, requestId.toStdString());
        return post(operation, QJsonDocument(request).toJson(QJsonDocument::Compact), status, headers);
    }

    // The account record of a sign-in: User_ID, User_Phone and the secret User_PassWord.
    QJsonObject accountInfo()
    {
        // Signs in again, so it also hands out a new session.
        return signIn(kAccount, QStringLiteral("123456"))["data"].toObject()["UserInfo"].toObject();
    }

    // A statistics (24) or day-history request as the program sends it.
    static QJsonObject FiguresRequest(int code, const QJsonObject &info, int category, int days = 0)
    {
        // The number of days goes in VocamoCount; strBookID joins User_Phone and User_PassWord
        // with "&#@#&", so the request proves the account's secret and not its password.
        QJsonObject request = Envelope(code, info["User_ID"].toInt());
        request["CategoryID"] = category;
        request["VocamoCount"] = days;
        request["strBookID"] = info["User_Phone"].toString() + "&#@#&" + info["User_PassWord"].toString();
        return request;
    }

    QJsonArray statistics(const QJsonObject &info, int category)
    {
        const QJsonObject answer = post(FiguresRequest(Protocol::Op::Statistics, info, category));
        // Any refusal gives an empty array, which never equals the five expected figures.
        return answer["code"].toInt(-1) == 0 ? answer["data"].toObject()["StatArray"].toArray()
                                             : QJsonArray();
    }

    // Runs statements on the server's own database while it is stopped, then starts it again.
    bool editStoredState(const QStringList &statements)
    {
        // Drops the client and stops the server so the statements run while nothing else holds the
        // database. It then restarts with closed registration and the default batch, lifetime and
        // voice, and signs in, so sessions and options from before are lost. It returns false when
        // the statements or the restart fail.
        m_client.reset();
        m_server->stop();
        QString error;
        if (!ExecOnTestDatabase(m_database, m_dir->filePath(QStringLiteral("data/VocamoServer.db")),
                                statements, &error)) {
            qWarning() << error;
            return false;
        }
        startServer(false);
        if (!m_server->isRunning())
            return false;
        signIn(kAccount, QStringLiteral("123456"));
        return true;
    }

    int signedInUser()
    {
        // The User_ID of a fresh sign-in, or 0 when it fails, since toInt finds no number then.
        const QJsonObject answer = signIn(kAccount, QStringLiteral("123456"));
        return answer["data"].toObject()["UserInfo"].toObject()["User_ID"].toInt();
    }

private slots:
    void initTestCase()
    {
        // Qt then uses test locations for standard paths, so anything the server places there
        // stays out of the real user folders.
        QStandardPaths::setTestModeEnabled(true);
        // When no test database can be had, every test of the class is skipped; otherwise the kind
        // is kept for the tests that depend on it.
        const TTestDatabase kind = TestDatabaseKind();
        if (!kind.unavailable.isEmpty())
            QSKIP(qPrintable(kind.unavailable));
        m_postgres = kind.postgres;
    }

    // The program's sound URLs point at the same server as its requests; only the words of
    // the content are said, so no one can fill the cache with anything else.
    void servesWordSounds()
    {
        // "go" is the word that belongs to no book in SmallContent, so words outside books are
        // spoken too; the letter folder is the word's first letter.
        auto answer = m_client->Get("/KX5/English/Sound/G/go.wav");
        QVERIFY(answer);
        QCOMPARE(answer->status, 200);
        // A word as a learner hears it: a complete WAV, as long as a spoken word, at the
        // common loudness (-20 dBFS), never clipped.
        const TWaveFacts facts = ReadWaveFacts(QByteArray::fromStdString(answer->body));
        // ReadWaveFacts measures the body. The bounds are more than 0.2 s of speech in under 1.5 s
        // in total, loudness of the spoken part within 1.5 dB of -20 dBFS, a peak below -0.9 dBFS,
        // and a pitch between 60 and 140 Hz.
        QVERIFY(facts.valid);
        QVERIFY2(facts.spokenSeconds > 0.2 && facts.seconds < 1.5,
                 qPrintable(QString::number(facts.seconds)));
        QVERIFY2(qAbs(facts.spokenRmsDb + 20) < 1.5, qPrintable(QString::number(facts.spokenRmsDb)));
        QVERIFY(facts.peakDb < -0.9);
        QVERIFY2(facts.pitchHz > 60 && facts.pitchHz < 140, qPrintable(QString::number(facts.pitchHz)));
        // Once spoken, the sound is cached in the voice's own folder.
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("data/sounds/male/G/go.wav"))));
        // "zebra" is no word of the content, so it is refused and nothing is cached.
        answer = m_client->Get("/KX5/English/Sound/Z/zebra.wav");
        QVERIFY(answer);
        QCOMPARE(answer->status, 404);
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("data/sounds/male/Z/zebra.wav"))));
        // Encoded slashes and a parent segment inside the name are refused like an unknown word.
        answer = m_client->Get("/KX5/English/Sound/G/nowhere%2F..%2Fgo.wav");
        QVERIFY(answer);
        QCOMPARE(answer->status, 404);
    }

    // The server's voice option chooses who says the words; each voice keeps its own cache,
    // and the sounds an earlier synthesiser left in the old folders are not served.
    void soundsInTheChosenVoice()
    {
        // A file planted where sounds lay before the voice folders existed; starting the server
        // must remove it.
        const QString stale = m_dir->filePath(QStringLiteral("data/sounds/G/go.wav"));
        QVERIFY(QDir().mkpath(QFileInfo(stale).absolutePath()));
        QFile old(stale);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("RIFF-old") > 0);
        old.close();
        // Restarted with the female voice, the same word is spoken anew rather than taken from the
        // old file.
        startServer(false, 200, 0, TVoice::Female);
        QVERIFY(!QFile::exists(stale));
        auto answer = m_client->Get("/KX5/English/Sound/G/go.wav");
        QVERIFY(answer);
        QCOMPARE(answer->status, 200);
        // A woman's pitch, where the default voice is a man's (about 70-140 Hz).
        const double pitch = ReadWaveFacts(QByteArray::fromStdString(answer->body)).pitchHz;
        // Above 145 Hz, past the 140 Hz upper bound that servesWordSounds allows for the male
        // voice.
        QVERIFY2(pitch > 145, qPrintable(QString::number(pitch)));
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("data/sounds/female/G/go.wav"))));
    }

    void init()
    {
        // Runs before each test function: a new folder, a new database (an empty error means it
        // was made), the content file, and a closed-registration server with the one account.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QString error;
        m_database = FreshTestDatabase(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(WriteServerContent(m_dir->filePath(QStringLiteral("content.db")), SmallContent(), &error),
                 qPrintable(error));
        startServer(false);
        // Country code, number and password; the account name used for sign-in is the first two
        // joined.
        QVERIFY(m_server->addAccount(QStringLiteral("86"), QStringLiteral("13800000001"),
                                     QStringLiteral("123456")));
    }

    void cleanup()
    {
        // Client, then server, then folder, so nothing still uses the folder when it is deleted.
        m_client.reset();
        m_server.reset();
        m_dir.reset();
    }

    void signIn_data()
    {
        QTest::addColumn<bool>("openRegistration");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("errCode");
        // errCode 4 is the refusal. "password is a prefix" shows the whole password is compared,
        // and the empty-password row shows that open registration still refuses it.
        QTest::newRow("good") << false << kAccount << "123456" << 0;
        QTest::newRow("wrong password") << false << kAccount << "654321" << 4;
        QTest::newRow("password is a prefix") << false << kAccount << "12345" << 4;
        QTest::newRow("unknown, closed") << false << "8613900000000"
                                         << "1" << 4;
        QTest::newRow("unknown, open registration") << true << "8613900000000"
                                                    << "1" << 0;
        QTest::newRow("empty password, open registration") << true << "8613900000000"
                                                           << "" << 4;
    }

    // The server is restarted with the row's registration setting; a new account starts with speed
    // 12 and addition 56.
    void signIn()
    {
        QFETCH(bool, openRegistration);
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(int, errCode);
        startServer(openRegistration);
        const QJsonObject answer = signIn(account, password);
        QCOMPARE(answer["data"].toObject()["errCode"].toInt(-1), errCode);
        const QJsonObject info = answer["data"].toObject()["UserInfo"].toObject();
        if (errCode == 0) {
            QVERIFY(info["User_ID"].toInt() > 0);
            QCOMPARE(info["User_Phone"].toString(), account);
            QCOMPARE(info["User_Speed"].toInt(), 12);
            QCOMPARE(info["User_Addition"].toInt(), 56);
            // The password never travels back; the secret is the account's own.
            QVERIFY(!info["User_PassWord"].toString().isEmpty());
            QVERIFY(info["User_PassWord"].toString() != password);
            QCOMPARE(m_server->userId(account), info["User_ID"].toInt());
        } else {
            QVERIFY(answer["code"].toInt() != 0);
            QVERIFY(info.isEmpty());
            // An unknown account that was refused, even under open registration, must not have
            // been created.
            if (account != kAccount)
                QCOMPARE(m_server->userId(account), 0);
        }
    }

    // Guessing slows down: after five wrong passwords even the right one waits its turn.
    void signInBacksOffAfterWrongPasswords()
    {
        // Six wrong passwords are each refused with errCode 4; after them even the right password
        // gets TryLater and no account data.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(
                signIn(kAccount, QStringLiteral("wrong%1").arg(i))["data"].toObject()["errCode"].toInt(-1),
                4);
        const QJsonObject locked = signIn(kAccount, QStringLiteral("123456"));
        QCOMPARE(locked["code"].toInt(-1), int(Protocol::Code::TryLater));
        QVERIFY(!locked["data"].toObject().contains("UserInfo"));
        // A wait of 1.1 s is long enough here for the back-off to end.
        QTest::qWait(1100);
        QCOMPARE(signIn(kAccount, QStringLiteral("123456"))["data"].toObject()["errCode"].toInt(-1), 0);
    }

    // An unknown name is refused like a wrong password; guessing many names from one
    // address backs off that address, for every account.
    void unknownAccountsBackOffAlike()
    {
        // 21 different unknown names, each number padded to two digits (00 to 20). They all come
        // from this one address, so afterwards the known account is told to try later as well.
        for (int i = 0; i < 21; ++i)
            QCOMPARE(signIn(QStringLiteral("86139000000%1").arg(i, 2, 10, QLatin1Char('0')), "1")["data"]
                         .toObject()["errCode"]
                         .toInt(-1),
                     4);
        QCOMPARE(signIn(kAccount, QStringLiteral("123456"))["code"].toInt(-1), int(Protocol::Code::TryLater));
    }

    void openRegistrationIsRateLimited()
    {
        // With registration open, ten new names are accepted and the eleventh is refused with
        // TryLater and not created, while an account made among the ten can still sign in.
        startServer(true);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(
                signIn(QStringLiteral("86137000000%1").arg(i, 2, 10, QLatin1Char('0')), "pw")["code"].toInt(
                    -1),
                0);
        QCOMPARE(signIn(QStringLiteral("8613700000099"), "pw")["code"].toInt(-1),
                 int(Protocol::Code::TryLater));
        QCOMPARE(m_server->userId(QStringLiteral("8613700000099")), 0);
        // Those who have an account still sign in.
        QCOMPARE(signIn(QStringLiteral("8613700000001"), "pw")["code"].toInt(-1), 0);
    }

    void passwordWithSeparatorIsKeptWhole()
    {
        // The account name is "86137" and the sign-in text becomes "86137##ab##cd": the account
        // ends at the first "##" and the rest, separator included, is the password, so "ab" alone
        // is refused.
        QVERIFY(m_server->addAccount(QStringLiteral("86"), QStringLiteral("137"), QStringLiteral("ab##cd")));
        QCOMPARE(
            signIn(QStringLiteral("86137"), QStringLiteral("ab##cd"))["data"].toObject()["errCode"].toInt(-1),
            0);
        QCOMPARE(
            signIn(QStringLiteral("86137"), QStringLiteral("ab"))["data"].toObject()["errCode"].toInt(-1), 4);
    }

    void addAccountRefusesExistingName()
    {
        // The duplicate is refused and the first password still works, so nothing was overwritten.
        QVERIFY(
            !m_server->addAccount(QStringLiteral("86"), QStringLiteral("13800000001"), QStringLiteral("9")));
        QCOMPARE(signIn(kAccount, QStringLiteral("123456"))["data"].toObject()["errCode"].toInt(-1), 0);
    }

    void newAccountStartsWithFirstBookOnEveryTrack()
    {
        const int user = signedInUser();
        // Code 27 lists the account's chosen books for the categories in strBookID. A new account
        // has book 10 on categories 1, 31 and 32, and nothing on the comprehensive category 5.
        QJsonObject request = Envelope(27, user);
        request["strBookID"] = "1,5,31,32";
        const QJsonArray books = post(request)["data"].toArray();
        QCOMPARE(books.size(), 3);
        QList<int> categories;
        for (const QJsonValue &book : books) {
            QCOMPARE(book["Book_ID"].toInt(), 10);
            QCOMPARE(book["Book_Desc"].toString(), QStringLiteral("第一册"));
            categories << book["Category_ID"].toInt();
        }
        QCOMPARE(categories, (QList<int>{1, 31, 32}));
    }

    void dueWordsOrderAndLimit()
    {
        // A due batch of 4 caps the list below the eight words of book 10.
        startServer(false, 4);
        const int user = signedInUser();
        // Ability 0 makes a marked word due at once; the earlier marked is more overdue.
        QCOMPARE(post(Mark(user, 0, 10, 5, 0, 1))["code"].toInt(-1), 0);
        // A few milliseconds apart, so word 5's mark is strictly earlier than word 2's and comes
        // first.
        QThread::msleep(5);
        QCOMPARE(post(Mark(user, 0, 10, 2, 0, 3))["code"].toInt(-1), 0);
        // Ability 10 at speed 12: due in five days, so not now.
        QCOMPARE(post(Mark(user, 0, 10, 1, 10, 1))["code"].toInt(-1), 0);
        // Another track's state does not count for this one.
        QCOMPARE(post(Mark(user, 31, 10, 3, 10, 1))["code"].toInt(-1), 0);

        // Code 28 with no CategoryID set, which is the list track.
        QJsonObject request = Envelope(28, user);
        const QJsonArray words = post(request)["data"].toArray();
        QList<int> ids;
        for (const QJsonValue &word : words) {
            QCOMPARE(word["Word_Type"].toInt(), 3);
            QCOMPARE(word["Book_ID"].toInt(), 10);
            QCOMPARE(word["Category_ID"].toInt(), 0);
            ids << word["Word_ID"].toInt();
        }
        // Overdue words come first, most overdue (earliest marked) first: 5, then 2. Word 1 is not
        // due yet. Then come never-marked words in book order, where word 3 counts as new because
        // its mark was on track 31, and the batch of 4 ends the list.
        QCOMPARE(ids, (QList<int>{5, 2, 3, 4}));
        QCOMPARE(words[1]["Vocamo_Count"].toInt(), 3);
        QCOMPARE(words[2]["Vocamo_Count"].toInt(), 0);
        QCOMPARE(words[2]["Word_Content"].toString(), QStringLiteral("n. 词3"));
        QCOMPARE(words[2]["Word_Symbol"].toString(), QStringLiteral("wɜːd"));
        // An empty example field comes back as the text "null".
        QCOMPARE(words[2]["Word_Example"].toString(), QStringLiteral("null"));
        // The time value is in units of 10 s since 1970 and converts back to the marking.
        const double day = 25569 + words[0]["Vocamo_Time"].toDouble() * 10000 / 86400000;
        QVERIFY(qAbs(day - nowDayNumber()) < 1.0 / 24);

        // Spelling has its own state: word 3 is not due there; the others are new.
        request["CategoryID"] = 31;
        ids.clear();
        for (const QJsonValue &word : post(request)["data"].toArray())
            ids << word["Word_ID"].toInt();
        QCOMPARE(ids, (QList<int>{1, 2, 4, 5}));
    }

    // Book 10 comes off the list track and book 20 is added as a word book; an unknown book 99 is
    // refused. The due words then come only from book 20.
    void dueWordsFollowChosenBooks()
    {
        const int user = signedInUser();
        QJsonObject remove = Envelope(7, user);
        remove["CategoryID"] = 0;
        remove["strBookID"] = "10";
        QCOMPARE(post(remove)["code"].toInt(-1), 0);
        QJsonObject add = Envelope(8, user);
        add["CategoryID"] = 1;
        add["strBookID"] = "20";
        QCOMPARE(post(add)["code"].toInt(-1), 0);
        QJsonObject unknown = add;
        unknown["strBookID"] = "99";
        QVERIFY(post(unknown)["code"].toInt(0) != 0);

        QList<int> ids;
        for (const QJsonValue &word : post(Envelope(28, user))["data"].toArray())
            ids << word["Word_ID"].toInt();
        QCOMPARE(ids, (QList<int>{101, 102, 103}));
    }

    void categoryBooksOfEachTrack_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QList<int>>("books");
        QTest::addColumn<int>("shownCategory");
        QTest::newRow("list track") << 0 << QList<int>{10, 20, 30} << 1;
        QTest::newRow("word books") << 1 << QList<int>{10, 20, 30} << 1;
        QTest::newRow("comprehensive") << 5 << QList<int>{50} << 5;
        QTest::newRow("spelling: own books first") << 31 << QList<int>{310, 10, 20, 30} << 31;
        QTest::newRow("dictation: own books first") << 32 << QList<int>{320, 10, 20, 30} << 32;
        QTest::newRow("no such category") << 7 << QList<int>{} << 0;
    }

    // Code 6 lists a category's books, each with the category it is shown under and a positive
    // word count. The list track shows word books as category 1, and an unknown category answers
    // code 0 with an empty list.
    void categoryBooksOfEachTrack()
    {
        QFETCH(int, category);
        QFETCH(QList<int>, books);
        QFETCH(int, shownCategory);
        QJsonObject request = Envelope(6, signedInUser());
        request["CategoryID"] = category;
        const QJsonObject answer = post(request);
        QCOMPARE(answer["code"].toInt(-1), 0);
        QList<int> ids;
        for (const QJsonValue &book : answer["data"].toArray()) {
            ids << book["Book_ID"].toInt();
            QCOMPARE(book["Category_ID"].toInt(), shownCategory);
            QVERIFY(book["Book_Count"].toInt() > 0);
        }
        QCOMPARE(ids, books);
    }

    // The settings dialog's lists: "-1" and then the chosen ids, added or removed together.
    void bookListsChangeTogether()
    {
        const int user = signedInUser();
        // Runs code 8 (add) or 7 (remove) on a category with the settings dialog's text and
        // returns the answer code.
        const auto change = [&](int code, int category, const QString &text) {
            QJsonObject request = Envelope(code, user);
            request["CategoryID"] = category;
            request["strBookID"] = text;
            return post(request)["code"].toInt(-1);
        };
        // The chosen books as (category, book) pairs, in the order code 27 lists them.
        const auto chosen = [&] {
            QJsonObject request = Envelope(27, user);
            request["strBookID"] = "1,5,31,32";
            QList<QPair<int, int>> books;
            for (const QJsonValue &book : post(request)["data"].toArray())
                books << qMakePair(book["Category_ID"].toInt(), book["Book_ID"].toInt());
            return books;
        };
        using Books = QList<QPair<int, int>>;
        QCOMPARE(chosen(), (Books{{1, 10}, {31, 10}, {32, 10}}));

        QCOMPARE(change(8, 31, "-1,310,20"), 0);
        QCOMPARE(change(8, 5, "-1,50"), 0);
        // 310 and 20 join book 10 on spelling, and 50 goes onto the comprehensive list.
        QCOMPARE(chosen(), (Books{{1, 10}, {5, 50}, {31, 10}, {31, 310}, {31, 20}, {32, 10}}));
        // A book the category does not offer, or an unknown one, changes nothing at all.
        QCOMPARE(change(8, 32, "-1,320,310"), int(Protocol::Code::BadValue));
        // In "-1,320,99" the valid 320 is not added either; "-1" with no ids counts as not found,
        // and category 2 offers no books. The count of six shows that none of these refusals
        // changed the lists.
        QCOMPARE(change(8, 32, "-1,320,99"), int(Protocol::Code::NotFound));
        QCOMPARE(change(8, 32, "-1"), int(Protocol::Code::NotFound));
        QCOMPARE(change(8, 2, "-1,10"), int(Protocol::Code::BadValue));
        QCOMPARE(chosen().size(), 6);

        // The comprehensive list shows the word books too, and takes them off.
        QCOMPARE(change(7, 5, "-1,10,50"), 0);
        // After category 5 removes 10 and 50, book 10 is gone from category 1 as well; spelling
        // then drops 10 and 20 and keeps 310.
        QCOMPARE(change(7, 31, "-1,10,20"), 0);
        QCOMPARE(chosen(), (Books{{31, 310}, {32, 10}}));
        // Removing a book that is not chosen changes nothing.
        QCOMPARE(change(7, 32, "-1,10,320"), int(Protocol::Code::NotFound));
        // Book 10 stays on dictation although the refused request named it, so a removal happens
        // in full or not at all.
        QCOMPARE(chosen(), (Books{{31, 310}, {32, 10}}));

        // The position in a book goes back with the list.
        QJsonObject index = Envelope(12, user);
        // Code 12 stores position 3 in book 310 on spelling, and code 27 reports it as Book_Index.
        index["CategoryID"] = 31;
        index["BookID"] = 310;
        index["BookIndex"] = 3;
        QCOMPARE(post(index)["code"].toInt(-1), 0);
        QJsonObject request = Envelope(27, user);
        request["strBookID"] = "31";
        QCOMPARE(post(request)["data"].toArray().first()["Book_Index"].toInt(), 3);
    }

    // The due words of a track come from the account's books of that track; the list
    // tracks take the word books and the comprehensive books.
    void dueWordsOfTrackBooks_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("book");
        QTest::addColumn<QList<int>>("words");
        QTest::newRow("list with a comprehensive book") << 0 << 50 << QList<int>{101, 102, 103};
        QTest::newRow("spelling") << 31 << 310 << QList<int>{1, 2, 3};
        QTest::newRow("dictation") << 32 << 320 << QList<int>{4, 5, 6};
    }

    void dueWordsOfTrackBooks()
    {
        QFETCH(int, category);
        QFETCH(int, book);
        QFETCH(QList<int>, words);
        const int user = signedInUser();
        // The list track takes its extra book from the comprehensive category 5; the other tracks
        // use their own category.
        const int bookCategory = category == 0 ? 5 : category;
        QJsonObject add = Envelope(8, user);
        add["CategoryID"] = bookCategory;
        add["strBookID"] = QStringLiteral("-1,%1").arg(book);
        QCOMPARE(post(add)["code"].toInt(-1), 0);
        QJsonObject remove = Envelope(7, user);
        remove["CategoryID"] = bookCategory;
        remove["strBookID"] = "-1,10";
        // With book 10 removed from that category, the due list holds only the added book's words,
        // in book order.
        QCOMPARE(post(remove)["code"].toInt(-1), 0);

        QJsonObject due = Envelope(28, user);
        due["CategoryID"] = category;
        QList<int> ids;
        for (const QJsonValue &word : post(due)["data"].toArray()) {
            QCOMPARE(word["Book_ID"].toInt(), book);
            ids << word["Word_ID"].toInt();
        }
        QCOMPARE(ids, words);
        // A word of that book is marked on the track.
        QCOMPARE(post(Mark(user, category, book, words.first(), 8, 1))["code"].toInt(-1), 0);
    }

    void settingRanges_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("stored");
        // User_SecondValue accepts negative values down to -30000, while -30001 and a negative
        // speed are refused.
        QTest::newRow("认识 below zero") << "User_SecondValue" << -5 << true;
        QTest::newRow("认识 at its lowest") << "User_SecondValue" << -30000 << true;
        QTest::newRow("认识 too low") << "User_SecondValue" << -30001 << false;
        QTest::newRow("speed below zero") << "User_Speed" << -1 << false;
    }

    // The value is written both as an item of a settings batch (code 37) and as a config field
    // write (code 1). Both must accept or refuse it alike, and an accepted value is what the
    // server then reports.
    void settingRanges()
    {
        QFETCH(QString, key);
        QFETCH(int, value);
        QFETCH(bool, stored);
        const int user = signedInUser();
        QJsonObject entry = Envelope(37, user);
        entry["strBookID"] = key;
        entry["VocamoAbility"] = value;
        const int code =
            post(QJsonObject{{"OperateType", 37}, {"params", QJsonArray{entry}}})["code"].toInt(-1);
        QCOMPARE(code == 0, stored);
        const QJsonObject field{
            {"OperateType", 1}, {"UserID", user}, {"FieldValue", value}, {"FieldName", key}};
        QCOMPARE(post(field, kConfig)["code"].toInt(-1) == 0, stored);
        if (stored)
            QCOMPARE(m_server->setting(kAccount, key), value);
    }

    void wordMarkChangesState()
    {
        const int user = signedInUser();
        // No state exists before the first mark.
        QVERIFY(!m_server->wordState(kAccount, 0, 10, 4).exists);
        const double before = nowDayNumber();
        QCOMPARE(post(Mark(user, 0, 10, 4, 9, 1))["code"].toInt(-1), 0);
        TReferenceServer::WordState state = m_server->wordState(kAccount, 0, 10, 4);
        QVERIFY(state.exists);
        QCOMPARE(state.ability, 9);
        QCOMPARE(state.count, 1);
        // The stored time lies between the clock readings taken before and after the request, with
        // 1e-6 of a day (under 0.1 s) allowed for rounding.
        QVERIFY(state.time >= before - 1e-6 && state.time <= nowDayNumber() + 1e-6);
        // A second mark replaces the first.
        QCOMPARE(post(Mark(user, 0, 10, 4, 17, 2))["code"].toInt(-1), 0);
        state = m_server->wordState(kAccount, 0, 10, 4);
        QCOMPARE(state.ability, 17);
        QCOMPARE(state.count, 2);
        // The same word on track 31 is untouched.
        QVERIFY(!m_server->wordState(kAccount, 31, 10, 4).exists);
    }

    void pageMarkChangesState()
    {
        const int user = signedInUser();
        QJsonArray params;
        // Three items of a page batch, each a mark envelope with code 26, all on dictation.
        params << Mark(user, 32, 10, 6, 8, 1, 26) << Mark(user, 32, 10, 7, 1, 4, 26)
               << Mark(user, 32, 10, 8, 56, 2, 26);
        const QJsonObject batch{{"OperateType", 26}, {"params", params}};
        QCOMPARE(post(batch)["code"].toInt(-1), 0);
        const QList<QList<int>> expected = {{6, 8, 1}, {7, 1, 4}, {8, 56, 2}};
        for (const QList<int> &row : expected) {
            const auto state = m_server->wordState(kAccount, 32, 10, row[0]);
            QVERIFY(state.exists);
            QCOMPARE(state.ability, row[1]);
            QCOMPARE(state.count, row[2]);
        }
        // A batch with one bad item stores none of them.
        QJsonArray bad;
        // The second item has no book, word or ability, and the first item, valid on its own, must
        // not be stored either.
        bad << Mark(user, 32, 10, 1, 8, 1, 26) << QJsonObject{{"OperateType", 26}, {"UserID", user}};
        QVERIFY(post(QJsonObject{{"OperateType", 26}, {"params", bad}})["code"].toInt(0) != 0);
        QVERIFY(!m_server->wordState(kAccount, 32, 10, 1).exists);
    }

    void settingsRoundTrip()
    {
        const int user = signedInUser();
        // 22 settings, each written as 1000 plus its index, so User_Speed at index 18 gets 1018.
        const QStringList keys = {"User_Examining",
                                  "User_IsUpperCase",
                                  "User_UseDeskTop",
                                  "User_ShowCenter",
                                  "User_ShowToolBar",
                                  "User_ShowTipPanel",
                                  "User_Pronounce",
                                  "User_AlwaysShowTrans",
                                  "User_ShowExampleTrans",
                                  "User_GeneralFontSize",
                                  "User_FirstLineWidth",
                                  "User_DeskTopColor",
                                  "User_InitialVocamoState",
                                  "User_BookColor",
                                  "User_QuestionAnswerColor",
                                  "User_QuestionKeyColor",
                                  "User_FormWidth",
                                  "User_FormHeight",
                                  "User_Speed",
                                  "User_Addition",
                                  "User_FirstValue",
                                  "User_SecondValue"};
        QJsonArray params;
        for (int i = 0; i < keys.size(); ++i) {
            QJsonObject entry = Envelope(37, user);
            entry["strBookID"] = keys[i];
            entry["VocamoAbility"] = 1000 + i;
            params << entry;
        }
        QCOMPARE(post(QJsonObject{{"OperateType", 37}, {"params", params}})["code"].toInt(-1), 0);
        QJsonObject field{
            {"OperateType", 1}, {"UserID", user}, {"FieldValue", 31}, {"FieldName", "User_VocamoContent"}};
        // User_VocamoContent is written through the config operation instead.
        QCOMPARE(post(field, kConfig)["code"].toInt(-1), 0);

        // A new sign-in returns every stored setting in UserInfo.
        const QJsonObject info = signIn(kAccount, "123456")["data"].toObject()["UserInfo"].toObject();
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(info[keys[i]].toInt(), 1000 + i);
        QCOMPARE(info["User_VocamoContent"].toInt(), 31);
        QCOMPARE(m_server->setting(kAccount, "User_Speed"), 1018);

        // The account's identity is not a setting.
        QJsonObject forged = Envelope(37, user);
        forged["strBookID"] = "User_ID";
        forged["VocamoAbility"] = 99;
        // User_ID is refused as a setting key, and the account keeps its id.
        QVERIFY(post(QJsonObject{{"OperateType", 37}, {"params", QJsonArray{forged}}})["code"].toInt(0) != 0);
        QCOMPARE(signIn(kAccount, "123456")["data"].toObject()["UserInfo"].toObject()["User_ID"].toInt(),
                 user);
    }

    void statisticsNeedTheAccountSecret()
    {
        const QJsonObject info = signIn(kAccount, "123456")["data"].toObject()["UserInfo"].toObject();
        const int user = info["User_ID"].toInt();
        // Word 1 at ability 56, equal to a new account's addition, and word 2 at 0, which is due
        // at once.
        QCOMPARE(post(Mark(user, 0, 10, 1, 56, 1))["code"].toInt(-1), 0);
        QCOMPARE(post(Mark(user, 0, 10, 2, 0, 1))["code"].toInt(-1), 0);
        QJsonObject request = Envelope(24, user);
        request["strBookID"] = info["User_Phone"].toString() + "&#@#&" + info["User_PassWord"].toString();
        const QJsonObject answer = post(request);
        QCOMPARE(answer["code"].toInt(-1), 0);
        const QJsonArray figures = answer["data"].toObject()["StatArray"].toArray();
        // 2 marked; 7 pending (6 new + word 2); 2 today; 2 new today; 1 firmly remembered.
        QCOMPARE(figures, (QJsonArray{2, 7, 2, 2, 1}));
        // Giving the password in place of the secret is refused.
        request["strBookID"] = info["User_Phone"].toString() + "&#@#&123456";
        QVERIFY(post(request)["code"].toInt(0) != 0);
    }

    // Every operation but the sign-in acts only for the account of the request's session:
    // no session, an unknown one or another account's leaves the account untouched.
    void operationsNeedTheSessionOfTheAccount_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("code");
        QTest::newRow("mark") << kQuery << 2;
        QTest::newRow("page marks") << kQuery << 26;
        QTest::newRow("due words") << kQuery << 28;
        QTest::newRow("account books") << kQuery << 27;
        QTest::newRow("remove book") << kQuery << 7;
        QTest::newRow("note") << kQuery << 23;
        QTest::newRow("compositions") << kQuery << 39;
        QTest::newRow("delete composition") << kQuery << 41;
        QTest::newRow("settings") << kQuery << 37;
        QTest::newRow("answers") << kQuery << 34;
        QTest::newRow("config setting") << kConfig << 1;
        QTest::newRow("config field") << kConfig << 8;
    }

    void operationsNeedTheSessionOfTheAccount()
    {
        QFETCH(QString, operation);
        QFETCH(int, code);
        // The victim signs in first; a second account then signs in, so m_session now holds the
        // other account's session.
        const int victim = signedInUser();
        const QString victimSession = m_session;
        QVERIFY(m_server->addAccount(QStringLiteral("86"), QStringLiteral("13800000002"),
                                     QStringLiteral("654321")));
        QCOMPARE(signIn(QStringLiteral("8613800000002"), QStringLiteral("654321"))["code"].toInt(-1), 0);
        const QString otherSession = m_session;
        QVERIFY(!victimSession.isEmpty() && otherSession != victimSession);

        // One request shaped for each operation, with the victim's user id, a book id (or
        // User_Speed for code 37) and a text. Batch codes wrap it as their only item, and config
        // codes get a field write of User_Speed.
        QJsonObject request = Mark(victim, 0, 10, 1, 5, 1, code);
        request["strBookID"] = code == 37 ? "User_Speed" : "10";
        request["strDesc"] = "text";
        if (code == 26 || code == 34 || code == 37) {
            QJsonObject item = request;
            item["VocamoAbility"] = code == 34 ? 1 : 99; // an answer is right (1) or wrong (0)
            request = QJsonObject{{"OperateType", code}, {"params", QJsonArray{item}}};
        } else if (operation == kConfig) {
            request = QJsonObject{
                {"OperateType", code}, {"UserID", victim}, {"FieldName", "User_Speed"}, {"FieldValue", 99}};
        }
        // An empty session header and a well-formed but unknown session are both answered
        // SessionRequired.
        QCOMPARE(postAs(QString(), request, {}, nullptr, operation)["code"].toInt(-1),
                 int(Protocol::Code::SessionRequired));
        QCOMPARE(
            postAs(QStringLiteral("0123456789abcdef"), request, {}, nullptr, operation)["code"].toInt(-1),
            int(Protocol::Code::SessionRequired));
        // The other account's session with the victim's user id is refused as WrongAccount and
        // returns no data, and the victim's word state and speed (default 12) stay as they were.
        const QJsonObject foreign = postAs(otherSession, request, {}, nullptr, operation);
        QCOMPARE(foreign["code"].toInt(-1), int(Protocol::Code::WrongAccount));
        QVERIFY(!foreign.contains("data") || foreign["data"].toObject().isEmpty());
        QVERIFY(!m_server->wordState(kAccount, 0, 10, 1).exists);
        QCOMPARE(m_server->setting(kAccount, QStringLiteral("User_Speed"), 12), 12);

        // The same request under the victim's own session is accepted, so the refusals came from
        // the session alone.
        QCOMPARE(postAs(victimSession, request, {}, nullptr, operation)["code"].toInt(-1), 0);
    }

    void expiredSessionIsRefused()
    {
        // Sessions last 300 ms here; after 500 ms the session is refused, and a new sign-in of the
        // same account works again.
        startServer(false, 200, 300);
        const int user = signedInUser();
        QJsonObject books = Envelope(27, user);
        books["strBookID"] = "1";
        QCOMPARE(post(books)["code"].toInt(-1), 0);
        QTest::qWait(500);
        QCOMPARE(post(books)["code"].toInt(-1), int(Protocol::Code::SessionRequired));
        QCOMPARE(signedInUser(), user);
        QCOMPARE(post(books)["code"].toInt(-1), 0);
    }

    // Signing in once more than an account may keep sessions ends its oldest at once, though
    // that session was used (and so known to the server) a moment before.
    void oldestSessionEndsAtOnce()
    {
        // The first session is used once; kPerAccount - 1 more sign-ins bring the account to its
        // limit with the oldest still valid, and one sign-in more ends it even though it was just
        // used.
        const int user = signedInUser();
        const QString oldest = m_session;
        QJsonObject books = Envelope(27, user);
        books["strBookID"] = "1";
        QCOMPARE(postAs(oldest, books)["code"].toInt(-1), 0);
        for (int i = 0; i < TSessionStore::kPerAccount - 1; ++i)
            QCOMPARE(signedInUser(), user);
        QCOMPARE(postAs(oldest, books)["code"].toInt(-1), 0);
        QCOMPARE(signedInUser(), user);
        QCOMPARE(postAs(oldest, books)["code"].toInt(-1), int(Protocol::Code::SessionRequired));
        // The newest session still works.
        QCOMPARE(post(books)["code"].toInt(-1), 0);
    }

    // An answer lost on the way makes the program send the request again, under the same id.
    void repeatedRequestIsAppliedOnce()
    {
        const int user = signedInUser();
        // Code 40 saves a composition, with the text as hex in strBookID and its hash in strDesc.
        QJsonObject save = Envelope(40, user);
        save["WordID"] = 9; // a topic without shared texts
        save["strBookID"] = QString::fromLatin1(QByteArray("{\\rtf1 essay}").toHex());
        save["strDesc"] = "HASH1";
        QJsonObject list = Envelope(39, user);
        list["WordID"] = 9; // a topic without shared texts
        QCOMPARE(postAs(m_session, save, QStringLiteral("request-1"))["code"].toInt(-1), 0);
        // The same request id again answers 0 but stores nothing new, so the list holds one
        // composition.
        QCOMPARE(postAs(m_session, save, QStringLiteral("request-1"))["code"].toInt(-1), 0);
        QCOMPARE(post(list)["data"].toArray().size(), 1);
        // A new request is new work.
        QCOMPARE(postAs(m_session, save, QStringLiteral("request-2"))["code"].toInt(-1), 0);
        QCOMPARE(post(list)["data"].toArray().size(), 2);

        // A repeated mark does not undo a later one.
        QCOMPARE(postAs(m_session, Mark(user, 0, 10, 4, 20, 3), QStringLiteral("mark-3"))["code"].toInt(-1),
                 0);
        QCOMPARE(postAs(m_session, Mark(user, 0, 10, 4, 30, 4), QStringLiteral("mark-4"))["code"].toInt(-1),
                 0);
        // mark-3 sent again after mark-4 leaves mark-4's ability of 30.
        QCOMPARE(postAs(m_session, Mark(user, 0, 10, 4, 20, 3), QStringLiteral("mark-3"))["code"].toInt(-1),
                 0);
        QCOMPARE(m_server->wordState(kAccount, 0, 10, 4).ability, 30);
    }

    // Marks sent late and out of order: the one with the higher count stays.
    void olderMarkDoesNotOverwriteNewer()
    {
        const int user = signedInUser();
        // Count 3, then a late count 2: the state keeps ability 20 and count 3, and count 4 then
        // replaces it.
        QCOMPARE(post(Mark(user, 0, 10, 4, 20, 3))["code"].toInt(-1), 0);
        QCOMPARE(post(Mark(user, 0, 10, 4, 9, 2))["code"].toInt(-1), 0);
        QCOMPARE(m_server->wordState(kAccount, 0, 10, 4).ability, 20);
        QCOMPARE(m_server->wordState(kAccount, 0, 10, 4).count, 3);
        QCOMPARE(post(Mark(user, 0, 10, 4, 30, 4))["code"].toInt(-1), 0);
        QCOMPARE(m_server->wordState(kAccount, 0, 10, 4).ability, 30);
    }

    // A mark counts from the moment it was given, not from its arrival; never from the future.
    void markKeepsTheMomentItWasGiven()
    {
        const int user = signedInUser();
        // Half a day ago, sent as MarkTime in protocol time units; it must be stored within 0.001
        // of a day (about 86 s).
        const double given = nowDayNumber() - 0.5;
        QJsonObject mark = Mark(user, 0, 10, 5, 8, 1);
        mark["MarkTime"] = Protocol::TimeValue(given);
        QCOMPARE(post(mark)["code"].toInt(-1), 0);
        QVERIFY(std::abs(m_server->wordState(kAccount, 0, 10, 5).time - given) < 0.001);
        QJsonObject future = Mark(user, 0, 10, 6, 8, 1);
        // A time 30 days ahead is stored no later than now.
        future["MarkTime"] = Protocol::TimeValue(nowDayNumber() + 30);
        QCOMPARE(post(future)["code"].toInt(-1), 0);
        QVERIFY(m_server->wordState(kAccount, 0, 10, 6).time <= nowDayNumber() + 0.001);
    }

    // A store failure is answered 503 (code 8) and the request id stays unused, so the
    // program's second try is applied.
    void storeFailureAsksForARetry()
    {
        const int user = signedInUser();
        const QString file = m_dir->filePath(QStringLiteral("data/VocamoServer.db"));
        // A trigger that aborts every insert into memo, the table that holds the marks, written in
        // PostgreSQL's form or SQLite's.
        const QStringList refuse =
            m_postgres
                ? QStringList{QStringLiteral("create function refuse() returns trigger language plpgsql as "
                                             "$$ begin raise exception 'disk full'; end $$"),
                              QStringLiteral("create trigger refuse before insert on memo for each row "
                                             "execute function refuse()")}
                : QStringList{QStringLiteral("create trigger refuse before insert on memo begin "
                                             "select raise(abort, 'disk full'); end")};
        QString error;
        QVERIFY2(ExecOnTestDatabase(m_database, file, refuse, &error), qPrintable(error));
        int status = 0;
        const QJsonObject failed =
            postAs(m_session, Mark(user, 0, 10, 2, 8, 1), QStringLiteral("m-1"), &status);
        // The failed write is answered with HTTP 503 and StoreFailed.
        QCOMPARE(status, 503);
        QCOMPARE(failed["code"].toInt(-1), int(Protocol::Code::StoreFailed));
        const QString drop = m_postgres ? QStringLiteral("drop trigger refuse on memo")
                                        : QStringLiteral("drop trigger refuse");
        QVERIFY2(ExecOnTestDatabase(m_database, file, {drop}, &error), qPrintable(error));
        // After the trigger is dropped, the same request id is applied: answer 200, with ability 8
        // stored.
        QCOMPARE(
            postAs(m_session, Mark(user, 0, 10, 2, 8, 1), QStringLiteral("m-1"), &status)["code"].toInt(-1),
            0);
        QCOMPARE(status, 200);
        QCOMPARE(m_server->wordState(kAccount, 0, 10, 2).ability, 8);
    }

    // Values are checked against the content, the account and their ranges.
    void valuesAreChecked_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QJsonObject>("request");
        // Every row is sent as user 1, the first account of a new database; valuesAreChecked
        // asserts that id.
        const auto mark = [](int book, int word, int ability, int category = 0) {
            return Mark(1, category, book, word, ability, 1);
        };
        // The largest 32-bit integer as an ability is refused.
        QTest::newRow("largest ability") << kQuery << mark(10, 1, 2147483647);
        QTest::newRow("unknown book") << kQuery << mark(99, 1, 8);
        // Word 101 is in book 20, not book 10; book 20 exists but the account never chose it, and
        // category 7 does not exist.
        QTest::newRow("word of another book") << kQuery << mark(10, 101, 8);
        QTest::newRow("book never chosen") << kQuery << mark(20, 101, 8);
        QTest::newRow("unknown category") << kQuery << mark(10, 1, 8, 7);
        QJsonObject setting = Envelope(37, 1);
        setting["strBookID"] = "User_Speed";
        setting["VocamoAbility"] = -5;
        QTest::newRow("negative setting")
            << kQuery << QJsonObject{{"OperateType", 37}, {"params", QJsonArray{setting}}};
        // Over-long texts: a 100,000-character field name, a 10,000-character note title and a
        // 900,000-character sign-in text are each refused as bad values.
        QTest::newRow("100 kB field name") << kConfig
                                           << QJsonObject{{"OperateType", 8},
                                                          {"UserID", 1},
                                                          {"FieldName", QString(100000, QLatin1Char('x'))},
                                                          {"FieldValue", 1}};
        QJsonObject note = Envelope(23, 1);
        note["strBookID"] = QString(10000, QLatin1Char('t'));
        QTest::newRow("10 kB note title") << kQuery << note;
        QJsonObject login = Envelope(22, 0);
        login["strBookID"] = QString(900000, QLatin1Char('8')) + "##1";
        QTest::newRow("900 kB login") << kQuery << login;
    }

    // Each account may keep only so many notes, compositions and answer batches; filling
    // the store to one below the limit leaves room for exactly one more.
    void quotasStopAnAccountAtItsLimit_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<int>("limit");
        QTest::newRow("notes") << 23 << "notes"
                               << "user_id, title, body, created" << 10000;
        QTest::newRow("compositions") << 40 << "compositions"
                                      << "user_id, article_id, hash, content, write_date" << 10000;
        QTest::newRow("answer batches") << 34 << "answers"
                                        << "user_id, body" << 100000;
    }

    void quotasStopAnAccountAtItsLimit()
    {
        QFETCH(int, operation);
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QFETCH(int, limit);
        const int user = signedInUser();
        // The values of one row per table, with %1 as the user. Compositions get distinct hashes
        // from 'H' || n and a one-byte blob, written as decode('00', 'hex') for PostgreSQL and
        // x'00' for SQLite.
        const QString values =
            table == QLatin1String("notes")          ? QStringLiteral("%1, 't', 'b', 0")
            : table == QLatin1String("compositions") ? QString::fromLatin1(
                  m_postgres ? "%1, 7, 'H' || n, decode('00', 'hex'), 0" : "%1, 7, 'H' || n, x'00', 0")
                                                     : QStringLiteral("%1, '[]'");
        // The recursive query counts n from 1 to limit - 1 and inserts one row for each n, in SQL
        // that both databases accept. For notes that is 9,999 rows, so the 10,000th comes through
        // the protocol and the 10,001st is refused.
        QVERIFY(
            editStoredState({QStringLiteral("with recursive k(n) as (select 1 union all select n + 1 from k "
                                            "where n < %1) insert into %2(%3) select %4 from k")
                                 .arg(limit - 1)
                                 .arg(table, columns, values.arg(user))}));
        QJsonObject request = Envelope(operation, user);
        // One request of each kind: a note with a title and text, a composition of topic 7, or an
        // answer batch with one item.
        if (operation == 23) {
            request["strBookID"] = "title";
            request["strDesc"] = "note";
        } else if (operation == 40) {
            request["WordID"] = 7;
            request["strBookID"] = QString::fromLatin1(QByteArray("{\\rtf1 essay}").toHex());
            request["strDesc"] = "LAST";
        } else {
            QJsonObject answer = Envelope(operation, user);
            answer["WordID"] = 1;
            answer["VocamoAbility"] = 1;
            request["params"] = QJsonArray{answer};
        }
        QCOMPARE(post(request)["code"].toInt(-1), 0);
        QCOMPARE(post(request)["code"].toInt(-1), int(Protocol::Code::QuotaReached));
    }

    void valuesAreChecked()
    {
        QFETCH(QString, operation);
        QFETCH(QJsonObject, request);
        // The rows of valuesAreChecked_data name user 1, so the account that signs in must have
        // that id.
        QCOMPARE(signedInUser(), 1);
        // Each request is refused as a bad value and changes nothing: no state in book 10 or book
        // 20, and the speed is still its default of 12.
        QCOMPARE(post(request, operation)["code"].toInt(-1), int(Protocol::Code::BadValue));
        QVERIFY(!m_server->wordState(kAccount, 0, 10, 1).exists);
        QVERIFY(!m_server->wordState(kAccount, 0, 20, 101).exists);
        QCOMPARE(m_server->setting(kAccount, QStringLiteral("User_Speed"), 12), 12);
    }

    // Each figure against the stored state: marks of today through the protocol, marks of
    // earlier days written into the server's file.
    void statisticsFollowTheStoredState()
    {
        const QJsonObject info = accountInfo();
        const int user = info["User_ID"].toInt();
        // Before any mark: nothing marked, and all 8 words of book 10 pending.
        QCOMPARE(statistics(info, 0), (QJsonArray{0, 8, 0, 0, 0}));
        // Word 3 is marked twice, ending at ability 16 and count 2; word 4 goes to spelling.
        for (const QJsonObject &mark :
             {Mark(user, 0, 10, 1, 56, 1), Mark(user, 0, 10, 2, 0, 1), Mark(user, 0, 10, 3, 8, 1),
              Mark(user, 0, 10, 3, 16, 2), Mark(user, 31, 10, 4, 99, 1)})
            QCOMPARE(post(mark)["code"].toInt(-1), 0);
        // Three days ago: word 4 (ability 8, due again in a day), word 5 (ability 1, due for
        // two and a half days), word 6 (ability 100).
        const QString earlier = QString::number(nowDayNumber() - 3, 'f', 6);
        // Rows dated three days ago, written with six decimals of a day, go straight into memo
        // with count 3.
        QStringList rows;
        for (const auto &[word, ability] : {std::pair{4, 8}, std::pair{5, 1}, std::pair{6, 100}}) {
            rows << QStringLiteral(
                        "insert into memo(user_id, category, book_id, word_id, ability, count, round, "
                        "time) values(%1, 0, 10, %2, %3, 3, 0, %4)")
                        .arg(user)
                        .arg(word)
                        .arg(ability)
                        .arg(earlier);
        }
        // Today, in book 20, which the account no longer has (the server takes marks only for
        // the account's books): word 101, first marked today, ability 60.
        const QString today = QString::number(nowDayNumber(), 'f', 6);
        // A row for word 101 dated today, and one more new word on today's day number in
        // daily_activity, so the day figures agree with the marks.
        rows << QStringLiteral(
                    "insert into memo(user_id, category, book_id, word_id, ability, count, round, time) "
                    "values(%1, 0, 20, 101, 60, 1, 0, %2)")
                    .arg(user)
                    .arg(today)
             << QStringLiteral("update daily_activity set new_words = new_words + 1 where user_id = %1 and "
                               "category = 0 and day = %2")
                    .arg(user)
                    .arg(int(std::floor(nowDayNumber())));
        // The server is stopped for the inserts and started again, and editStoredState signs in
        // anew. On spelling, word 4 at ability 99 is the only mark, which gives 1 marked, 7
        // pending, 1 today, 1 new and 1 firmly remembered.
        QVERIFY(editStoredState(rows));

        // Memorised: 1 2 3 4 5 6 101. Due (book 10 at 12 hours per ability point): 2 and 5,
        // 7 and 8 never marked. Marked today: 1 2 3 101, all of them first marked today.
        // Firmly remembered (ability >= the account's addition, 56): 1 6 101.
        QCOMPARE(statistics(info, 0), (QJsonArray{7, 4, 4, 4, 3}));
        // The spelling track counts only its own marks.
        QCOMPARE(statistics(info, 31), (QJsonArray{1, 7, 1, 1, 1}));

        // The account's speed and addition change the rule: at one hour per ability point
        // word 4 is due too; only word 6 reaches an addition of 100.
        QJsonArray params;
        // Speed 1 and addition 100 in one batch. Word 4, at ability 8 three days ago, was due 96
        // hours later at 12 hours per point but 8 hours later at one hour per point, so the due
        // figure rises to 5; only word 6 reaches 100.
        for (const auto &[key, value] : {std::pair{"User_Speed", 1}, std::pair{"User_Addition", 100}}) {
            QJsonObject entry = Envelope(37, user);
            entry["strBookID"] = QLatin1String(key);
            entry["VocamoAbility"] = value;
            params << entry;
        }
        QCOMPARE(post(QJsonObject{{"OperateType", 37}, {"params", params}})["code"].toInt(-1), 0);
        QCOMPARE(statistics(info, 0), (QJsonArray{7, 5, 4, 4, 1}));
    }

    // Our day history (Protocol::Op::DailyActivity): first marks of a word count as new,
    // later ones as reviews, per category and day, stored with the marks.
    void dailyActivityCountsReviewsAndNewWords()
    {
        const QJsonObject info = accountInfo();
        const int user = info["User_ID"].toInt();
        QJsonArray batch;
        // In one batch word 1 is marked twice and word 2 once; then word 2 alone, and word 1 on
        // spelling.
        batch << Mark(user, 0, 10, 1, 8, 1, 26) << Mark(user, 0, 10, 2, 8, 1, 26)
              << Mark(user, 0, 10, 1, 16, 2, 26);
        QCOMPARE(post(QJsonObject{{"OperateType", 26}, {"params", batch}})["code"].toInt(-1), 0);
        QCOMPARE(post(Mark(user, 0, 10, 2, 16, 2))["code"].toInt(-1), 0);
        QCOMPARE(post(Mark(user, 31, 10, 1, 8, 1))["code"].toInt(-1), 0);
        // A batch refused as a whole counts nothing.
        QJsonArray bad;
        // The bad second item makes the whole batch refused, so word 5's first mark is not
        // counted.
        bad << Mark(user, 0, 10, 5, 8, 1, 26) << QJsonObject{{"OperateType", 26}, {"UserID", user}};
        QVERIFY(post(QJsonObject{{"OperateType", 26}, {"params", bad}})["code"].toInt(0) != 0);

        const int today = int(std::floor(nowDayNumber()));
        // History for a category over a number of days as rows of [day - today, reviews, new]; an
        // empty list when the request is refused or when the server's Today differs from the
        // test's day.
        const auto history = [&](int category, int days) {
            const QJsonObject answer =
                post(FiguresRequest(Protocol::Op::DailyActivity, info, category, days));
            const QJsonObject data = answer["data"].toObject();
            QList<QList<int>> result;
            if (answer["code"].toInt(-1) != 0 || data["Today"].toInt() != today)
                return result;
            for (const QJsonValue &day : data["Days"].toArray())
                result << QList<int>{day["Day"].toInt() - today, day["Reviews"].toInt(), day["New"].toInt()};
            return result;
        };
        // Rows of no activity for each day offset from from to to, inclusive.
        const auto quiet = [](int from, int to) {
            QList<QList<int>> days;
            for (int day = from; day <= to; ++day)
                days << QList<int>{day, 0, 0};
            return days;
        };
        // Words 1 and 2 are new; word 1 again in the batch and word 2 alone are reviews.
        QCOMPARE(history(0, 30), (quiet(-29, -1) << QList<int>{0, 2, 2}));
        // Spelling shows one new word today; dictation over one day is today alone, with nothing
        // in it.
        QCOMPARE(history(31, 3), (quiet(-2, -1) << QList<int>{0, 0, 1}));
        QCOMPARE(history(32, 1), quiet(0, 0));

        // Stored days: 29 days ago is the first day of a 30-day window, 30 days ago is not.
        QVERIFY(editStoredState(
            {QStringLiteral("insert into daily_activity values(%1, 0, %2, 5, 1)").arg(user).arg(today - 29),
             QStringLiteral("insert into daily_activity values(%1, 0, %2, 7, 7)")
                 .arg(user)
                 .arg(today - 30)}));
        // The inserted rows give reviews, then new words, for a day; today - 29 falls inside the
        // 30-day window, and today - 30 only inside a 31-day one.
        QCOMPARE(history(0, 30), (QList<QList<int>>{{-29, 5, 1}} << quiet(-28, -1) << QList<int>{0, 2, 2}));
        QCOMPARE(history(0, 31).first(), (QList<int>{-30, 7, 7}));
    }

    void dailyActivityRefusals_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("rightSecret");
        QTest::addColumn<int>("code");
        // Day counts outside 1 to 366 are refused as a missing member; the password sent in place
        // of the secret is refused as a sign-in.
        QTest::newRow("no days") << 0 << true << int(Protocol::Code::MissingMember);
        QTest::newRow("over a year") << 367 << true << int(Protocol::Code::MissingMember);
        QTest::newRow("wrong secret") << 30 << false << int(Protocol::Code::SignInRefused);
        QTest::newRow("a year") << 366 << true << int(Protocol::Code::Ok);
    }
    void dailyActivityRefusals()
    {
        QFETCH(int, days);
        QFETCH(bool, rightSecret);
        QFETCH(int, code);
        QJsonObject info = accountInfo();
        if (!rightSecret)
            info["User_PassWord"] = QStringLiteral("123456");
        const QJsonObject answer = post(FiguresRequest(Protocol::Op::DailyActivity, info, 0, days));
        QCOMPARE(answer["code"].toInt(-1), code);
        // A request for 366 days returns one row per day.
        if (code == Protocol::Code::Ok)
            QCOMPARE(int(answer["data"].toObject()["Days"].toArray().size()), days);
    }

    void compositionsRoundTrip()
    {
        const int user = signedInUser();
        // Quotes, backslashes and Chinese come back byte for byte.
        const QByteArray essay = QStringLiteral("He said \"go\" \\ 走 {\\rtf1}").toUtf8();
        // Code 40 saves an essay for topic 7, with its text as uppercase hex.
        QJsonObject save = Envelope(40, user);
        save["WordID"] = 7;
        save["strBookID"] = QString::fromLatin1(essay.toHex().toUpper());
        save["strDesc"] = "HASH1";
        QCOMPARE(post(save)["code"].toInt(-1), 0);
        QJsonObject list = Envelope(39, user);
        list["WordID"] = 7;
        // Code 39 lists topic 7's texts.
        const QJsonArray items = post(list)["data"].toArray();
        // The shared texts first (user 2; the first essay sorts first by sequence descending),
        // then the account's own, numbered in that order.
        QCOMPARE(items.size(), 4);
        // Each item is reduced to "ID UserID Type Hashcode text", with the text decoded back from
        // hex.
        QStringList rows;
        for (const QJsonValue &item : items) {
            const QJsonObject row = item.toObject();
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(row["ID"].toInt())
                        .arg(row["UserID"].toInt())
                        .arg(row["Type"].toInt())
                        .arg(row["Hashcode"].toString(), QString::fromUtf8(QByteArray::fromHex(
                                                             row["WriteContent"].toString().toLatin1())));
        }
        QCOMPARE(rows, (QStringList{QStringLiteral("1 2 0 R7 {\\rtf1 requirement}"),
                                    QStringLiteral("2 2 2 E71 {\\rtf1 first}"),
                                    QStringLiteral("3 2 2 E72 {\\rtf1 second}"),
                                    QStringLiteral("4 %1 1 HASH1 ").arg(user) + QString::fromUtf8(essay)}));
        QVERIFY(items[1].toObject()["Sequence"].toInt() > items[2].toObject()["Sequence"].toInt());
        // The essay comes back as uppercase hex, as it was sent.
        const QString hex = items[3].toObject()["WriteContent"].toString();
        QCOMPARE(hex, hex.toUpper());
        const int today = int(std::floor(nowDayNumber()));
        // The account's own composition has today's day number as its sequence and a write date of
        // today.
        QCOMPARE(items[3].toObject()["Sequence"].toInt(), today);
        QCOMPARE(
            int(std::floor(Protocol::DayNumberOfTimeValue(items[3].toObject()["WriteDate"].toInteger()))),
            today);

        // The written topic is acquainted now, dated today; the other stays strange.
        QJsonObject topics = Envelope(38, user);
        // Code 38 splits the topics of library W01 into written and unwritten ones.
        topics["strBookID"] = "W01";
        const QJsonObject split = post(topics)["data"].toObject();
        QCOMPARE(split["Acquainted"].toArray().size(), 1);
        QCOMPARE(split["Acquainted"].toArray()[0].toObject()["Writing_ID"].toInt(), 7);
        QCOMPARE(int(std::floor(Protocol::DayNumberOfTimeValue(
                     split["Acquainted"].toArray()[0].toObject()["LastDate"].toInteger()))),
                 today);
        QCOMPARE(split["Strange"].toArray().size(), 1);
        QCOMPARE(split["Strange"].toArray()[0].toObject()["Writing_Title"].toString(),
                 QStringLiteral("My Pet"));

        QJsonObject remove = Envelope(41, user);
        remove["strBookID"] = "HASH1";
        // Code 41 deletes the account's composition by its hash, leaving the three shared texts.
        QCOMPARE(post(remove)["code"].toInt(-1), 0);
        QCOMPARE(post(list)["data"].toArray().size(), 3);
        list["WordID"] = 99; // no such topic, no compositions
        QVERIFY(post(list)["data"].toArray().isEmpty());
    }

    void catalogues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("chapters");
        // Kind 1 lists every reading chapter, sub-chapters included; kind 2 has none in this
        // content, and an unknown kind gives an empty list.
        QTest::newRow("reading") << 1
                                 << QStringList{QStringLiteral("R01 0000 初级 1"),
                                                QStringLiteral("R0101 R01 校园生活 1"),
                                                QStringLiteral("R02 0000 中级 2")};
        QTest::newRow("exercises (none here)") << 2 << QStringList();
        QTest::newRow("writing") << 3 << QStringList{QStringLiteral("W01 0000 记叙文 1")};
        QTest::newRow("unknown") << 9 << QStringList();
    }
    void catalogues()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, chapters);
        // Code 29 with the library kind in CategoryID and the root "0000"; the answer is code 0
        // even when the list is empty.
        QJsonObject request = Envelope(29, signedInUser());
        request["CategoryID"] = kind;
        request["strBookID"] = "0000";
        const QJsonObject answer = post(request);
        QCOMPARE(answer["code"].toInt(-1), 0);
        QStringList found;
        for (const QJsonValue &item : answer["data"].toArray()) {
            const QJsonObject chapter = item.toObject();
            found << QStringLiteral("%1 %2 %3 %4")
                         .arg(chapter["List_ID"].toString(), chapter["List_PID"].toString(),
                              chapter["List_Title"].toString())
                         .arg(chapter["List_Sequence"].toInt());
        }
        QCOMPARE(found, chapters);
    }

    void articlesWithTheReadingState()
    {
        const int user = signedInUser();
        QJsonObject reading = Envelope(31, user);
        // Code 31 stores the reading state of an article: WordID is the article, VocamoAbility its
        // hardness and VocamoCount its last date.
        reading["WordID"] = 3;
        reading["VocamoAbility"] = 2;
        reading["VocamoCount"] = 45000;
        QCOMPARE(post(reading)["code"].toInt(-1), 0);
        reading["WordID"] = 1;
        reading["VocamoAbility"] = 1;
        reading["VocamoCount"] = 100; // before 2011: answered as 2011-01-01
        QCOMPARE(post(reading)["code"].toInt(-1), 0);

        // Lists a chapter with code 30: "read id hash sequence hardness lastdate" rows for read
        // articles, then "new id title member-count" rows for unread ones.
        const auto list = [&](const QString &chapter) {
            QJsonObject request = Envelope(30, user);
            request["strBookID"] = chapter;
            const QJsonObject data = post(request)["data"].toObject();
            QStringList rows;
            for (const QJsonValue &item : data["Acquainted"].toArray()) {
                const QJsonObject row = item.toObject();
                rows << QStringLiteral("read %1 %2 %3 %4 %5")
                            .arg(row["Content_ID"].toInt())
                            .arg(row["Content_Hashcode"].toString())
                            .arg(row["Content_Sequence"].toInt())
                            .arg(row["ContentInfo_Hardness"].toInt())
                            .arg(row["ContentInfo_LastDate"].toInt());
            }
            for (const QJsonValue &item : data["Strange"].toArray()) {
                const QJsonObject row = item.toObject();
                rows << QStringLiteral("new %1 %2 %3")
                            .arg(row["Content_ID"].toInt())
                            .arg(row["Content_Title"].toString())
                            .arg(row.size());
            }
            return rows;
        };
        // A chapter holds its own articles and those of the chapters below it.
        QCOMPARE(list(QStringLiteral("R01")),
                 (QStringList{QStringLiteral("read 1 AAA1 1 1 40544"),
                              QStringLiteral("read 3 AAA3 3 2 45000"), QStringLiteral("new 2 Article 2 4")}));
        // R02 holds only article 4; the root lists all four, read and unread, and an unknown
        // chapter lists none.
        QCOMPARE(list(QStringLiteral("R02")), QStringList{QStringLiteral("new 4 Article 4 4")});
        QCOMPARE(list(QStringLiteral("0000")).size(), 4);
        QCOMPARE(list(QStringLiteral("R99")), QStringList());
    }

    void libraryMaterialsAreInTheBucket()
    {
        // At start the server puts each article's material into its bucket's objects folder, under
        // the key ReadingKeys::Material gives for the article's hash.
        const QString objects = m_dir->filePath(QStringLiteral("data/bucket/objects/"));
        QFile file(objects + ReadingKeys::Material(QStringLiteral("AAA2")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("PK material AAA2"));
        file.close();
        // A changed material replaces the old one at the next start; a learner's copy stays.
        TServerContent content = SmallContent();
        // Article 2's material changes in the content file.
        content.articles[1].material = "PK new material";
        QString error;
        QVERIFY(WriteServerContent(m_dir->filePath(QStringLiteral("content.db")), content, &error));
        // A learner's own copy is made in its folder before the restart.
        QVERIFY(QDir().mkpath(objects + QStringLiteral("Reading/Users/8613800000001")));
        QFile copy(objects + ReadingKeys::LearnerCopy(kAccount, QStringLiteral("AAA2")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("marked");
        copy.close();
        // The restart rewrites article 2's material and leaves the learner's copy as it was.
        startServer(false);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("PK new material"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("marked"));
    }

    void contentOperationsAnswerEmptyLists_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("member");
        QTest::newRow("catalogue") << 29 << "";
        QTest::newRow("articles") << 30 << "Strange";
        QTest::newRow("chapter questions") << 32 << "Acquainted";
        QTest::newRow("exercises") << 33 << "Question";
        QTest::newRow("filter") << 35 << "";
        QTest::newRow("writing topics") << 38 << "Strange";
    }

    void contentOperationsAnswerEmptyLists()
    {
        QFETCH(int, code);
        QFETCH(QString, member);
        // Only the envelope, with no chapter or topic, yet each operation answers code 0 with an
        // array where the program reads its list.
        const QJsonObject answer = post(Envelope(code, signedInUser()));
        QCOMPARE(answer["code"].toInt(-1), 0);
        const QJsonValue data = answer["data"];
        QVERIFY(member.isEmpty() ? data.isArray() : data.toObject()[member].isArray());
    }

    void badRequests_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("body");
        // One valid mark serves as the base for the rows that change a single member.
        const QByteArray mark = QJsonDocument(Mark(1, 0, 10, 1, 1, 1)).toJson();
        QJsonObject noWord = Mark(1, 0, 10, 1, 1, 1);
        noWord.remove("WordID");
        QJsonObject textAbility = Mark(1, 0, 10, 1, 1, 1);
        textAbility["VocamoAbility"] = "8";
        QJsonObject fractional = Mark(1, 0, 10, 1, 1, 1);
        fractional["WordID"] = 1.5;
        QJsonObject noUser = Mark(1, 0, 10, 1, 1, 1);
        noUser.remove("UserID");
        QTest::newRow("malformed JSON") << kQuery << QByteArray("{\"OperateType\": 2,");
        QTest::newRow("empty body") << kQuery << QByteArray();
        QTest::newRow("array") << kQuery << QByteArray("[1, 2]");
        QTest::newRow("no OperateType") << kQuery << QByteArray("{\"UserID\": 1}");
        QTest::newRow("unknown operation name") << "KX5Unknown" << mark;
        QTest::newRow("unknown code") << kQuery << QJsonDocument(Envelope(999, 1)).toJson();
        QTest::newRow("config code on query") << kConfig << mark;
        QTest::newRow("missing WordID") << kQuery << QJsonDocument(noWord).toJson();
        QTest::newRow("missing UserID") << kQuery << QJsonDocument(noUser).toJson();
        QTest::newRow("text for integer") << kQuery << QJsonDocument(textAbility).toJson();
        QTest::newRow("fraction for integer") << kQuery << QJsonDocument(fractional).toJson();
        QTest::newRow("unknown UserID") << kQuery << QJsonDocument(Mark(4242, 0, 10, 1, 1, 1)).toJson();
        QTest::newRow("batch without params") << kQuery << QByteArray("{\"OperateType\": 26}");
        QTest::newRow("batch params not objects")
            << kQuery << QByteArray("{\"OperateType\": 26, \"params\": [1]}");
        // 2 MiB of text inside an otherwise well-formed sign-in request; this is the row that may
        // be answered 413.
        QTest::newRow("2 MiB body") << kQuery
                                    << QByteArray("{\"OperateType\": 22, \"strBookID\": \"")
                                           + QByteArray(2 * 1024 * 1024, 'a') + QByteArray("\"}");
    }

    void badRequests()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, body);
        // Signed in, so a refusal comes from the request itself and not from a missing session.
        signedInUser();
        int status = 0;
        const QJsonObject answer = post(operation, body, &status);
        QVERIFY2(answer.contains("code"), "every answer is a JSON object with a code");
        QVERIFY(answer["code"].toInt(0) != 0);
        // Refusals keep HTTP 200 with a code that is not 0; only the oversized body may get 413.
        QVERIFY(status == 200 || status == 413);
        QVERIFY(!m_server->wordState(kAccount, 0, 10, 1).exists);
        // The server keeps serving.
        QCOMPARE(signIn(kAccount, "123456")["data"].toObject()["errCode"].toInt(-1), 0);
    }

    void otherPathsAnswerJson()
    {
        // A GET on an operation path is answered 404, still with a JSON body carrying a code that
        // is not 0.
        auto result = m_client->Get("/linkkk/KX5QueryVocamo2");
        QVERIFY(result);
        QCOMPARE(result->status, 404);
        QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object()["code"].toInt(0)
                != 0);
    }

    void concurrentMarksAreAllStored()
    {
        const int user = signedInUser();
        QJsonObject add = Envelope(8, user);
        add["CategoryID"] = 1;
        // Book 30's 400 words become a word book of the account.
        add["strBookID"] = "30";
        QCOMPARE(post(add)["code"].toInt(-1), 0);
        constexpr int kClients = 8;
        constexpr int kRequests = 50;
        // The last client marks the words on the spelling track (31), where the account has
        // not chosen the book: its marks meet the others' in one transaction and are refused
        // alone.
        constexpr int kRefused = kClients - 1;
        const int failures = PostConcurrently(
            m_server->baseUrl(), QStringLiteral("/linkkk/KX5QueryVocamo2"), kClients, kRequests,
            [user](int c, int r) {
                // Client c, request r marks word 1001 + 50c + r, so the 8 × 50 requests cover
                // words 1001 to 1400 once each; for example c = 7, r = 0 marks 1351 on spelling.
                // The ability, word % 50 + 1, lies between 1 and 50.
                const int word = 1001 + c * kRequests + r;
                const int category = c == kRefused ? 31 : 0;
                return QJsonDocument(Mark(user, category, 30, word, word % 50 + 1, 1)).toJson();
            },
            false, m_session);
        // Exactly the 50 requests of the spelling client fail.
        QCOMPARE(failures, kRequests);
        for (int word = 1001; word < 1001 + kClients * kRequests; ++word) {
            // (word - 1001) / 50 recovers the client; the spelling client's words must have no
            // state, and every other word its own ability.
            const bool refused = (word - 1001) / kRequests == kRefused;
            const auto state = m_server->wordState(kAccount, refused ? 31 : 0, 30, word);
            QVERIFY2(state.exists != refused, qPrintable(QString::number(word)));
            if (!refused)
                QCOMPARE(state.ability, word % 50 + 1);
        }
    }

    void stateSurvivesRestart()
    {
        const int user = signedInUser();
        QCOMPARE(post(Mark(user, 0, 10, 3, 12, 1))["code"].toInt(-1), 0);
        // A stop, then a new server on the same data folder and database: the mark and the
        // account's id remain.
        m_server->stop();
        QVERIFY(!m_server->isRunning());
        startServer(false);
        QCOMPARE(m_server->wordState(kAccount, 0, 10, 3).ability, 12);
        QCOMPARE(signedInUser(), user);
    }

    // Password hashes stay private to the server's user.
    void databaseIsPrivateToItsOwner()
    {
        if (m_postgres)
            QSKIP("the SQLite file only: PostgreSQL keeps its own files");
        signedInUser();
        const QString path = m_dir->filePath(QStringLiteral("data/VocamoServer.db"));
        // Neither the database file nor its -wal file may be readable or writable by group or
        // others, while the owner can read it.
        const QFile::Permissions others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QVERIFY(QFile::permissions(path) & QFile::ReadOwner);
        QVERIFY(!(QFile::permissions(path) & others));
        QVERIFY(!(QFile::permissions(path + QStringLiteral("-wal")) & others));
    }

    void startFailsWithoutContent()
    {
        TServerOptions options;
        options.dataDir = m_dir->filePath(QStringLiteral("other"));
        // A content path that does not exist: start fails, and the error names the file.
        options.contentPath = m_dir->filePath(QStringLiteral("missing.content"));
        TReferenceServer server(options);
        QString error;
        QVERIFY(!server.start(&error));
        QVERIFY(error.contains(QStringLiteral("missing.content")));
    }

    // The write-ahead log is copied into the database file (on a thread of its own) while
    // commits go on, it starts again from its beginning now and then instead of growing
    // without end, and everything committed is there when the file is opened again.
    void logIsCheckpointedWhileCommitsGoOn()
    {
        if (m_postgres)
            QSKIP("the write-ahead log is SQLite's");
        const QString dir = m_dir->filePath(QStringLiteral("log"));
        const QString file = QDir(dir).filePath(QStringLiteral("VocamoServer.db"));
        // One commit (and log frame) each: past the 16,000 frames at which the writer
        // restarts the log.
        constexpr int kRows = 24000;
        QString error;
        {
            // A connection opened straight on a folder of its own, with no server involved.
            const std::unique_ptr<TStoreConnection> db = OpenSqliteConnection(dir, &error);
            QVERIFY2(db, qPrintable(error));
            QVERIFY(db->exec("create table rows(n integer primary key, body blob)"));
            auto insert = db->prepare("insert into rows(body) values(?)");
            // 24,000 single-row inserts of 100 bytes, each its own commit; then up to 10 s of
            // polling until the file itself holds more than 100,000 bytes.
            for (int i = 0; i < kRows; ++i)
                QVERIFY(insert.bind(QByteArray(100, 'x')).run());
            // The rows reach the database file itself, not only the log.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 1000 * 100, 10000);
            // The log must stay below 20,000 × (4096 + 24) = 82,400,000 bytes while 24,000 commits
            // go through it.
            QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() < 20000 * (4096 + 24));
        }
        // The block above closed the first connection, so the count is read by a new one from the
        // files.
        const std::unique_ptr<TStoreConnection> again = OpenSqliteConnection(dir, &error);
        QVERIFY2(again, qPrintable(error));
        auto count = again->prepare("select count(*) from rows");
        QVERIFY(count.step());
        // All 24,000 rows are there.
        QCOMPARE(count.integer(0), kRows);
    }

    // Whether a book holds a word is answered alike by the books' lists and by the index
    // that reading a content file builds.
    void bookWordsAreLookedUpAlike()
    {
        const TServerContent listed = SmallContent();
        const QString path = m_dir->filePath(QStringLiteral("indexed.db"));
        QString error;
        QVERIFY2(WriteServerContent(path, listed, &error), qPrintable(error));
        TServerContent indexed;
        QVERIFY2(LoadServerContent(path, indexed, &error), qPrintable(error));
        // Content built in memory has no word index; loading the file builds one.
        QVERIFY(listed.bookWords.isEmpty());
        QVERIFY(!indexed.bookWords.isEmpty());
        QVERIFY(indexed.bookHasWord(30, 1400));
        QVERIFY(!indexed.bookHasWord(10, 101));
        // Book 99 and words 0, 9 and 1401 lie outside the content, and 101 is in book 20 but not
        // in book 10, so both yes and no answers are compared.
        for (const int book : {10, 20, 30, 50, 310, 99}) {
            for (const int word : {0, 1, 4, 8, 9, 101, 1001, 1400, 1401})
                QCOMPARE(indexed.bookHasWord(book, word), listed.bookHasWord(book, word));
        }
    }

    void builtContentMatchesStoreIds()
    {
        // The content file built with the program, in the folder the environment variable names;
        // the test is skipped when the file is not there.
        const QString path = qEnvironmentVariable("VOCAMO_BIN_DIR") + QStringLiteral("/VocamoServer.content");
        if (!QFile::exists(path))
            QSKIP("the built content file is not there");
        TServerContent content;
        QString error;
        QVERIFY2(LoadServerContent(path, content, &error), qPrintable(error));
        QVERIFY(!content.books.isEmpty());
        // words.tsv starts with "able": word id 1, the first word of the first book.
        QCOMPARE(content.words.value(1).name, QStringLiteral("able"));
        QCOMPARE(content.books.first().words.first(), 1);
        // Every word that any book names must exist among the content's words.
        for (const TContentBook &book : content.books) {
            for (const int word : book.words)
                QVERIFY(content.words.contains(word));
        }
    }
};

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code for the
// class declared in this file.
QTEST_GUILESS_MAIN(TestReferenceServer)
#include "tst_referenceserver.moc"
