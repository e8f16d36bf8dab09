// The standalone vocamo-server program: its command line, the add-account sub-command,
// HTTPS with a self-signed certificate, and a clean stop on SIGINT/SIGTERM that keeps the
// data for the next start; two servers on one database answering as one. Runs the real
// executable from the build's bin folder.

#include "support/Certificates.h"
#include "support/TestDatabase.h"
#include "sync/Transport.h"
#include "sync/protocol/Protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <signal.h>
#include <sys/types.h>

namespace {

const QString kZone = QStringLiteral("86");
const QString kPhone = QStringLiteral("13800000009");
const QString kAccount = kZone + kPhone;
const QString kPassword = QStringLiteral("pw");

// Generous bounds for a process to start or finish on a loaded machine; not measurements.
constexpr int kProcessWaitMs = 60000;

// The folder is read from the VOCAMO_BIN_DIR environment variable on every call. If the variable
// is unset, the path becomes "/vocamo-server", and initTestCase fails because that file is
// missing.
QString ServerProgram()
{
    return qEnvironmentVariable("VOCAMO_BIN_DIR") + QStringLiteral("/vocamo-server");
}

// The test's PostgreSQL database (empty: the SQLite file in the data folder), given to every
// run that names a data folder.
QString &TestDatabase()
{
    // This is a function-local static, so every helper sees the value that init() assigns before
    // each test function, without passing it around.
    static QString database;
    return database;
}

// The database argument is appended only when a data folder is named. So --help, --version and the
// rows without --data run without it, while add-account and server runs get it.
QStringList WithDatabase(QStringList arguments)
{
    if (!TestDatabase().isEmpty() && arguments.contains(QStringLiteral("--data")))
        arguments << QStringLiteral("--database") << TestDatabase();
    return arguments;
}

// What a finished run of the program left behind.
struct TRun
{
    // The defaults describe a run that never ended: a crash status and code -1, until RunToEnd
    // fills in the real values.
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString out, err;
};

// The input is written and the write channel closed before waiting. So add-account, reading its
// password from standard input, sees end of input right after the one line. With empty input, it
// sees end of input at once.
TRun RunToEnd(const QStringList &arguments, const QString &workingDir = QString(),
              const QByteArray &input = {})
{
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(ServerProgram(), WithDatabase(arguments));
    process.write(input);
    process.closeWriteChannel();
    TRun run;
    run.finished = process.waitForFinished(kProcessWaitMs);
    // A run that outlives kProcessWaitMs is killed and then reaped. Its exit status and code then
    // describe a crashed run, not a process still going.
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.status = process.exitStatus();
    run.code = process.exitCode();
    // Both streams are read only after the end. QProcess keeps what the program wrote until it is
    // read.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A running vocamo-server; killed on destruction when a test left it running.
class TServerProcess
{
public:
    // The program is killed only if it still runs, so a server already ended by stopWith is left
    // alone.
    ~TServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kProcessWaitMs);
        }
    }

    // Starts the program and waits for the line naming its address. False when it ends first.
    bool start(const QStringList &arguments)
    {
        m_process.start(ServerProgram(), WithDatabase(arguments));
        if (!m_process.waitForStarted(kProcessWaitMs))
            return false;
        static const QRegularExpression serving(QStringLiteral("serving (\\S+)/linkkk/\\n"));
        while (true) {
            // The whole buffer is matched again on each pass, because the line may arrive split
            // over several reads.
            const QRegularExpressionMatch match = serving.match(QString::fromUtf8(m_out));
            if (match.hasMatch()) {
                m_baseUrl = match.captured(1);
                return true;
            }
            // When the wait below fails because the program ended, the rest of its output is still
            // appended. One more pass can then match the line before this check reports false.
            if (m_process.state() == QProcess::NotRunning)
                return false;
            // A failed wait with the program still running is a timeout. A failed wait after it
            // ended falls through to read what is left.
            if (!m_process.waitForReadyRead(kProcessWaitMs) && m_process.state() != QProcess::NotRunning)
                return false;
            m_out += m_process.readAllStandardOutput();
        }
    }

    // Sends a signal and waits for the program to end.
    bool stopWith(int signalNumber)
    {
        // POSIX kill is used with the process id so that any signal, SIGINT included, can be sent.
        // A non-zero return, such as for a process already gone, gives false without waiting.
        if (::kill(pid_t(m_process.processId()), signalNumber) != 0)
            return false;
        const bool finished = m_process.waitForFinished(kProcessWaitMs);
        // Output is read after the end, so lines printed while stopping, like "stopped", show up
        // in out().
        m_out += m_process.readAllStandardOutput();
        return finished;
    }

    QString baseUrl() const { return m_baseUrl; }
    QString out() const { return QString::fromUtf8(m_out); }
    // Reading drains the standard error buffer, so a second call returns only newer text. That is
    // why this accessor is not const.
    QString err() { return QString::fromUtf8(m_process.readAllStandardError()); }
    // This gives tests access to the QProcess, to check exit status and code after stopWith.
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    // m_out holds all standard output read so far. Both start and stopWith append to it, while
    // standard error is never kept here.
    QByteArray m_out;
    // m_baseUrl stays empty until start has seen the serving line.
    QString m_baseUrl;
};

// The sign-in request (operation 22) as the program sends it: "account##password".
QByteArray SignInBody(const QString &account, const QString &password)
{
    // Every field except the operation and strBookID is zero, apart from WordCategoryID -1 and an
    // empty strDesc. For example, account "8613800000009" with password "pw" gives strBookID
    // "8613800000009##pw".
    const QJsonObject request{
        {"OperateType", 22}, {"CategoryID", 0},      {"UserID", 0},
        {"BookID", 0},       {"WordID", 0},          {"VocamoAbility", 0},
        {"VocamoCount", 0},  {"VocamoRound", 0},     {"GetNewData", 0},
        {"BookIndex", 0},    {"WordCategoryID", -1}, {"strBookID", account + QStringLiteral("##") + password},
        {"strDesc", ""}};
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

THttpAnswer PostSignIn(const QString &baseUrl, const QString &account, const QString &password,
                       const QString &caFile = QString())
{
    // Sign-in goes to the same endpoint as every other operation, told apart only by OperateType.
    // When caFile is left empty, the HTTPS test expects the request not to reach the server.
    return HttpPostJson(baseUrl + QStringLiteral("/linkkk/KX5QueryVocamo2"), SignInBody(account, password),
                        caFile);
}

// The answer's "data" -> "errCode" (0 = signed in, 4 = refused); -1 when unreachable or malformed.
int SignInErrCode(const THttpAnswer &answer)
{
    // Any status other than 200 maps to -1, so a 429 from a locked account also reads as -1. The
    // lock test therefore reads Status directly. toInt(-1) also gives -1 when errCode is missing
    // or the body is not JSON.
    if (!answer.Reached || answer.Status != 200)
        return -1;
    return QJsonDocument::fromJson(answer.Body).object().value("data").toObject().value("errCode").toInt(-1);
}

QJsonObject SignInData(const THttpAnswer &answer)
{
    // Reachability is not checked here. An unreachable answer's body parses to an empty object,
    // which callers receive as it is.
    return QJsonDocument::fromJson(answer.Body).object().value("data").toObject();
}

int SignedInUserId(const THttpAnswer &answer)
{
    // A missing UserInfo or User_ID gives 0, which is why tests require an id above 0.
    return SignInData(answer).value("UserInfo").toObject().value("User_ID").toInt();
}

// An operation of a signed-in account: the answer's JSON object (empty when unreachable).
QJsonObject PostAs(const QString &baseUrl, const QString &session, const QJsonObject &request,
                   const QString &requestId = {})
{
    // The session token comes from the sign-in answer's "Session" field. The request id header is
    // added only when one is given. The test below relies on a repeated id returning the stored
    // answer.
    QList<QByteArray> headers{QByteArray(Protocol::SessionHeader) + ": " + session.toLatin1()};
    if (!requestId.isEmpty())
        headers << QByteArray(Protocol::RequestIdHeader) + ": " + requestId.toLatin1();
    const THttpAnswer answer =
        HttpPostJson(baseUrl + QStringLiteral("/linkkk/KX5QueryVocamo2"),
                     QJsonDocument(request).toJson(QJsonDocument::Compact), {}, headers);
    // The HTTP status is not checked. Only the body is parsed, so any failure shows up as missing
    // fields.
    return QJsonDocument::fromJson(answer.Body).object();
}

} // namespace

class TestServerCli : public QObject
{
    Q_OBJECT

private:
    // A new temporary folder is made in init and removed in cleanup, so no data folder survives
    // from one test function to the next.
    std::unique_ptr<QTemporaryDir> m_dir;

    // The test never creates this folder. It is left to the program run with --data.
    QString dataDir() const { return m_dir->filePath(QStringLiteral("data")); }

    // The password goes on standard input with a newline, because the command line refuses it as
    // an argument. The run must succeed and print the joined account, "86" + "13800000009" =
    // "8613800000009".
    void addAccount(const QString &password = kPassword)
    {
        const TRun run =
            RunToEnd({QStringLiteral("add-account"), kZone, kPhone, QStringLiteral("--data"), dataDir()}, {},
                     password.toUtf8() + "\n");
        QVERIFY(run.finished);
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(kAccount));
    }

    // A self-signed certificate for 127.0.0.1 in the test's folder.
    void makeCertificate(QString &cert, QString &key)
    {
        // A QVERIFY failure here returns only from this helper, so callers check
        // QTest::currentTestFailed() before going on. The paths are assigned before the check, so
        // the caller still has them.
        const TTestCertificate made = MakeSelfSignedCertificate(m_dir->path(), kProcessWaitMs);
        cert = made.Cert;
        key = made.Key;
        QVERIFY2(made.ok(), qPrintable(made.Error));
    }

private slots:
    void initTestCase()
    {
        // Test mode changes standard paths only in this test process, not in the server programs
        // it starts.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(QFile::exists(ServerProgram()), qPrintable(ServerProgram()));
        const TTestDatabase kind = TestDatabaseKind();
        // QSKIP in initTestCase skips every test function when the configured database kind is not
        // available.
        if (!kind.unavailable.isEmpty())
            QSKIP(qPrintable(kind.unavailable));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QString error;
        // Each test gets a new database, so an account added by an earlier test cannot trigger
        // add-account's refusal of an existing one.
        TestDatabase() = FreshTestDatabase(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup() { m_dir.reset(); }

    void helpNamesEveryOption()
    {
        const TRun run = RunToEnd({QStringLiteral("--help")});
        QVERIFY(run.finished);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.code, 0);
        // Each listed name must appear in standard output. Help exits with 0 and writes nothing to
        // standard error, unlike the usage errors below.
        for (const char *option : {"--port", "--data", "--open-registration", "--tls-cert", "--tls-key",
                                   "--listen", "--host", "--help", "--version", "add-account"})
            QVERIFY2(run.out.contains(QLatin1String(option)), option);
        QVERIFY(run.err.isEmpty());
    }

    void versionPrintsAndEnds()
    {
        const TRun run = RunToEnd({QStringLiteral("--version")});
        QVERIFY(run.finished);
        QCOMPARE(run.code, 0);
        // The pattern is anchored, so the output must be this one line. For example,
        // "vocamo-server 1.4\n" and "vocamo-server 1.4.2\n" both match.
        QVERIFY2(QRegularExpression(QStringLiteral("^vocamo-server \\d+\\.\\d+(\\.\\d+)?\n$"))
                     .match(run.out)
                     .hasMatch(),
                 qPrintable(run.out));
        QVERIFY(run.err.isEmpty());
    }

    void badCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The message column is a substring that standard error must contain, not the whole text.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "unknown option --bogus";
        QTest::newRow("port without value") << QStringList{"--port"} << "--port needs a value";
        QTest::newRow("port not a number") << QStringList{"--port", "eighty"} << "--port takes a number";
        // 65536 is one past the largest TCP port, 65535, so a value made only of digits must also
        // be in range.
        QTest::newRow("port too large") << QStringList{"--port", "65536"} << "--port takes a number";
        QTest::newRow("certificate without key")
            << QStringList{"--tls-cert", "cert.pem"} << "--tls-cert and --tls-key";
        QTest::newRow("key without certificate")
            << QStringList{"--tls-key", "key.pem"} << "--tls-cert and --tls-key";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command frobnicate";
        QTest::newRow("add-account without data")
            << QStringList{"add-account", "86", "13800000009"} << "add-account needs";
        // A password on the command line is visible to every user of the machine.
        QTest::newRow("add-account with the password as an argument")
            << QStringList{"add-account", "86", "13800000009", "pw", "--data", "data"} << "add-account needs";
        // Here standard input is closed with nothing written, so the program finds no password to
        // read.
        QTest::newRow("add-account without password")
            << QStringList{"add-account", "86", "13800000009", "--data", "data"} << "standard input";
    }
    void badCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Run in an empty folder: a refused command line must not create a store anywhere.
        const TRun run = RunToEnd(arguments, m_dir->path());
        QVERIFY(run.finished);
        QCOMPARE(run.status, QProcess::NormalExit);
        // Every refused command line exits normally with a non-zero code, prints the message and
        // the usage text on standard error, and prints nothing on standard output.
        QVERIFY(run.code != 0);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.err.contains(QLatin1String("usage:")));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void addedAccountSignsIn()
    {
        addAccount();
        TServerProcess server;
        QVERIFY2(server.start(
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataDir()}),
                 qPrintable(server.err()));
        // With --port 0 the kernel picks a port, and the printed address must name the real one,
        // never ":0".
        QVERIFY(server.baseUrl().startsWith(QLatin1String("http://127.0.0.1:")));
        QVERIFY(!server.baseUrl().endsWith(QLatin1String(":0")));

        const THttpAnswer good = PostSignIn(server.baseUrl(), kAccount, kPassword);
        QVERIFY2(good.Reached, qPrintable(good.Error));
        QCOMPARE(SignInErrCode(good), 0);
        QVERIFY(SignedInUserId(good) > 0);
        // The account record carries a per-account secret, never the password itself.
        QVERIFY(QJsonDocument::fromJson(good.Body)["data"]["UserInfo"]["User_PassWord"].toString()
                != kPassword);

        // A wrong password and an unknown account both give 4, so errCode does not tell the two
        // apart.
        QCOMPARE(SignInErrCode(PostSignIn(server.baseUrl(), kAccount, QStringLiteral("wrong"))), 4);
        // Without --open-registration an unknown account is refused, and not created by the
        // attempt: the same sign-in is refused again.
        QCOMPARE(SignInErrCode(PostSignIn(server.baseUrl(), QStringLiteral("8613900000000"), kPassword)), 4);
        QCOMPARE(SignInErrCode(PostSignIn(server.baseUrl(), QStringLiteral("8613900000000"), kPassword)), 4);
    }

    void addAccountTwiceIsRefused()
    {
        addAccount();
        // A different password, "other", is given so that the sign-ins below show which one was
        // stored.
        const TRun again =
            RunToEnd({QStringLiteral("add-account"), kZone, kPhone, QStringLiteral("--data"), dataDir()}, {},
                     "other\n");
        QVERIFY(again.finished);
        QCOMPARE(again.status, QProcess::NormalExit);
        QVERIFY(again.code != 0);
        QVERIFY2(again.err.contains(QLatin1String("exists already")), qPrintable(again.err));

        // The first password still holds; the refused one was not stored.
        TServerProcess server;
        QVERIFY(server.start({QStringLiteral("--data"), dataDir()}));
        QCOMPARE(SignInErrCode(PostSignIn(server.baseUrl(), kAccount, kPassword)), 0);
        QCOMPARE(SignInErrCode(PostSignIn(server.baseUrl(), kAccount, QStringLiteral("other"))), 4);
    }

    void explicitPortInUseFailsClearly()
    {
        TServerProcess first;
        QVERIFY(first.start({QStringLiteral("--data"), dataDir()}));
        const QString port = first.baseUrl().section(QLatin1Char(':'), -1);
        QVERIFY(port.toInt() > 0);

        // The second run uses a different data folder, so the only thing the two runs share is the
        // port.
        const TRun second = RunToEnd({QStringLiteral("--port"), port, QStringLiteral("--data"),
                                      m_dir->filePath(QStringLiteral("other"))});
        QVERIFY(second.finished);
        QCOMPARE(second.status, QProcess::NormalExit);
        QVERIFY(second.code != 0);
        QVERIFY2(second.err.contains(QLatin1String("cannot listen on 127.0.0.1:") + port),
                 qPrintable(second.err));
    }

    void explicitPortIsUsed()
    {
        // A port that was free a moment ago: the one the kernel gave a first server.
        QString port;
        {
            TServerProcess probe;
            QVERIFY(probe.start({QStringLiteral("--data"), dataDir()}));
            port = probe.baseUrl().section(QLatin1Char(':'), -1);
            // The probe is stopped inside this block, so its port is released before the server
            // below asks for it. The same data folder is used again afterwards.
            QVERIFY(probe.stopWith(SIGTERM));
        }
        addAccount();
        TServerProcess server;
        QVERIFY2(server.start({QStringLiteral("--port"), port, QStringLiteral("--data"), dataDir()}),
                 qPrintable(server.err()));
        QCOMPARE(server.baseUrl(), QStringLiteral("http://127.0.0.1:") + port);
        QCOMPARE(SignInErrCode(PostSignIn(server.baseUrl(), kAccount, kPassword)), 0);
    }

    void httpsTrustedOnlyThroughCaFile()
    {
        QString cert, key;
        makeCertificate(cert, key);
        // makeCertificate can fail through QVERIFY without ending this function, so the test stops
        // here by hand.
        if (QTest::currentTestFailed())
            return;
        addAccount();
        TServerProcess server;
        QVERIFY2(server.start({QStringLiteral("--data"), dataDir(), QStringLiteral("--tls-cert"), cert,
                               QStringLiteral("--tls-key"), key}),
                 qPrintable(server.err()));
        QVERIFY(server.baseUrl().startsWith(QLatin1String("https://127.0.0.1:")));

        // The self-signed certificate itself serves as the CA file, since it is its own issuer.
        const THttpAnswer trusted = PostSignIn(server.baseUrl(), kAccount, kPassword, cert);
        QVERIFY2(trusted.Reached, qPrintable(trusted.Error));
        QCOMPARE(SignInErrCode(trusted), 0);
        QCOMPARE(SignInErrCode(PostSignIn(server.baseUrl(), kAccount, QStringLiteral("wrong"), cert)), 4);

        const THttpAnswer untrusted = PostSignIn(server.baseUrl(), kAccount, kPassword);
        QVERIFY(!untrusted.Reached);
        QVERIFY2(untrusted.Error.contains(QLatin1String("certificate"), Qt::CaseInsensitive),
                 qPrintable(untrusted.Error));

        // Plain HTTP to the HTTPS port gets no answer either.
        QString plain = server.baseUrl();
        plain.replace(QLatin1String("https://"), QLatin1String("http://"));
        // The expected -1 covers both an unreachable server and a non-200 status.
        QCOMPARE(SignInErrCode(PostSignIn(plain, kAccount, kPassword)), -1);
    }

    void unusableTlsFilesStopTheStart_data()
    {
        QTest::addColumn<bool>("certMissing");
        QTest::addColumn<bool>("keyMissing");
        QTest::addColumn<bool>("swapped");
        QTest::newRow("missing key") << false << true << false;
        QTest::newRow("missing certificate") << true << false << false;
        QTest::newRow("key and certificate swapped") << false << false << true;
    }
    void unusableTlsFilesStopTheStart()
    {
        QFETCH(bool, certMissing);
        QFETCH(bool, keyMissing);
        QFETCH(bool, swapped);
        QString cert, key;
        makeCertificate(cert, key);
        if (QTest::currentTestFailed())
            return;
        // These names lie in the temporary folder and are never created, so the file is truly
        // missing.
        if (certMissing)
            cert = m_dir->filePath(QStringLiteral("no-cert.pem"));
        if (keyMissing)
            key = m_dir->filePath(QStringLiteral("no-key.pem"));
        // After the swap, the key file is given as the certificate and the certificate file as the
        // key.
        if (swapped)
            std::swap(cert, key);
        const TRun run = RunToEnd({QStringLiteral("--data"), dataDir(), QStringLiteral("--tls-cert"), cert,
                                   QStringLiteral("--tls-key"), key});
        QVERIFY(run.finished);
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY(run.code != 0);
        QVERIFY2(run.err.contains(QLatin1String("cannot use the TLS certificate")), qPrintable(run.err));
        // No serving line means the TLS files are checked before the program reports an address.
        QVERIFY(!run.out.contains(QLatin1String("serving")));
    }

    void stopSignalKeepsTheData_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void stopSignalKeepsTheData()
    {
        QFETCH(int, signalNumber);
        // This account differs from kAccount and exists only once the first sign-in under
        // --open-registration creates it.
        const QString registered = QStringLiteral("8613700000007");
        int userId = 0;
        {
            // The account is created by the running server itself (first sign-in).
            TServerProcess server;
            QVERIFY(
                server.start({QStringLiteral("--data"), dataDir(), QStringLiteral("--open-registration")}));
            const THttpAnswer first = PostSignIn(server.baseUrl(), registered, kPassword);
            QCOMPARE(SignInErrCode(first), 0);
            userId = SignedInUserId(first);
            QVERIFY(userId > 0);

            // NormalExit with code 0 shows the program handled the signal itself. A signal left to
            // its default action would show as CrashExit in QProcess.
            QVERIFY(server.stopWith(signalNumber));
            // The block ends here, so this server is destroyed before the restart below uses the
            // same data folder.
            QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(server.process().exitCode(), 0);
            QVERIFY2(server.out().contains(QLatin1String("stopped")), qPrintable(server.out()));
        }
        // Restarted without open registration: the account is known, with the same id.
        TServerProcess again;
        QVERIFY(again.start({QStringLiteral("--data"), dataDir()}));
        const THttpAnswer later = PostSignIn(again.baseUrl(), registered, kPassword);
        QCOMPARE(SignInErrCode(later), 0);
        QCOMPARE(SignedInUserId(later), userId);
        QCOMPARE(SignInErrCode(PostSignIn(again.baseUrl(), registered, QStringLiteral("wrong"))), 4);
    }

    // Two servers on one database answer as one: the session of a sign-in on the first
    // carries a mark on the second, a request id the second applied is answered by the first
    // without applying it again, and sign-in failures count on both. (On SQLite the two
    // share the data folder's file; on PostgreSQL each has a data folder of its own.)
    void twoServersAnswerAsOne()
    {
        addAccount();
        TServerProcess first, second;
        QVERIFY(first.start({QStringLiteral("--data"), dataDir()}));
        const QString secondData =
            TestDatabase().isEmpty() ? dataDir() : m_dir->filePath(QStringLiteral("second"));
        QVERIFY(second.start({QStringLiteral("--data"), secondData}));

        const THttpAnswer signedIn = PostSignIn(first.baseUrl(), kAccount, kPassword);
        QCOMPARE(SignInErrCode(signedIn), 0);
        const QString session = SignInData(signedIn).value("Session").toString();
        const QJsonObject info = SignInData(signedIn).value("UserInfo").toObject();
        const int user = info.value("User_ID").toInt();

        // The envelope sets only the operation and the user id in a TRequest, and leaves every
        // other field at its default before conversion to JSON.
        const auto envelope = [user](int operation) {
            return Protocol::TRequest{.OperateType = operation, .UserId = user}.ToJson();
        };
        QJsonObject dueRequest = envelope(Protocol::Op::DueWords);
        const QJsonArray due = PostAs(second.baseUrl(), session, dueRequest).value("data").toArray();
        // The test relies on a freshly added account having due words, so that the first entry
        // gives a word to mark.
        QVERIFY(!due.isEmpty());
        const int book = due.first()["Book_ID"].toInt();
        const int word = due.first()["Word_ID"].toInt();
        QJsonObject mark = envelope(Protocol::Op::MarkWord);
        mark["BookID"] = book;
        mark["WordID"] = word;
        mark["VocamoAbility"] = 8;
        mark["VocamoCount"] = 1;
        mark["WordCategoryID"] = 0;
        // The id "mark-1" goes to the second server, then the same id and body go to the first.
        // Equal answer objects show that the first returned the stored answer.
        const QJsonObject marked = PostAs(second.baseUrl(), session, mark, QStringLiteral("mark-1"));
        QCOMPARE(marked["code"].toInt(-1), 0);
        QCOMPARE(PostAs(first.baseUrl(), session, mark, QStringLiteral("mark-1")), marked);

        // The first server sees the mark: the word is no longer due, and the day history
        // counts one new word (the repeat was not applied again).
        const QJsonArray dueAfter = PostAs(first.baseUrl(), session, dueRequest).value("data").toArray();
        // The word counts as gone only if no entry has both its Word_ID and its Book_ID. An entry
        // that matches just one of the two is allowed.
        for (const QJsonValue &entry : dueAfter)
            QVERIFY(entry["Word_ID"].toInt() != word || entry["Book_ID"].toInt() != book);
        QJsonObject history = envelope(Protocol::Op::DailyActivity);
        history["VocamoCount"] = 1;
        // strBookID is built from the UserInfo phone and stored User_PassWord, not from kPassword,
        // joined by the separator shown.
        history["strBookID"] = info["User_Phone"].toString() + "&#@#&" + info["User_PassWord"].toString();
        const QJsonArray days =
            PostAs(first.baseUrl(), session, history).value("data").toObject().value("Days").toArray();
        // One day with New 1 and Reviews 0 is expected. A second application of the mark would
        // have changed these counts.
        QCOMPARE(days.size(), 1);
        QCOMPARE(days.first().toObject().value("New").toInt(), 1);
        QCOMPARE(days.first().toObject().value("Reviews").toInt(), 0);

        // Wrong passwords on both servers together lock the account on both.
        for (int attempt = 0; attempt <= 5; ++attempt) {
            const TServerProcess &server = attempt % 2 ? second : first;
            QCOMPARE(SignInErrCode(PostSignIn(server.baseUrl(), kAccount, QStringLiteral("wrong"))), 4);
        }
        // QCOMPARE needs both sides to have one type, hence 429L. The correct password is refused
        // on both servers, so the failure count is shared.
        QCOMPARE(PostSignIn(second.baseUrl(), kAccount, kPassword).Status, 429L);
        QCOMPARE(PostSignIn(first.baseUrl(), kAccount, kPassword).Status, 429L);
    }

    void signalRightAfterStartStopsCleanly()
    {
        // A stop request that arrives as soon as the address is printed is still a clean stop.
        for (int round = 0; round < 5; ++round) {
            TServerProcess server;
            QVERIFY(server.start({QStringLiteral("--data"), dataDir()}));
            QVERIFY(server.stopWith(SIGINT));
            QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(server.process().exitCode(), 0);
        }
    }
};

// QTEST_GUILESS_MAIN builds main with a QCoreApplication. The moc file is included because this
// Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestServerCli)
#include "tst_servercli.moc"
