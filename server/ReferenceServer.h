#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "server/Voice.h"

#include <memory>

struct TBucketKeys;

// Options of the reference application server.
struct TServerOptions
{
    QString dataDir; // its database (VocamoServer.db; created when missing), sounds and bucket
    // A PostgreSQL database ("postgresql://..."), shared by every server started on it,
    // instead of the SQLite file in dataDir.
    QString database;
    QString listen = QStringLiteral("127.0.0.1");
    quint16 port = 0;              // 0 = any free port
    bool openRegistration = false; // an unknown account is created at its first sign-in
    QString tlsCert, tlsKey;       // both set = HTTPS
    QString contentPath;           // books and words; empty = VocamoServer.content beside the executable
    int dueBatch = 200;            // at most this many due words per download
    quint16 bucketPort = 0;        // the bucket's own listener; 0 = any free port
    int sessionLifetimeMs = 12 * 3600 * 1000; // how long a sign-in's session lives
    // The HTTP front: a connection waits at most idleMs for a request, whose head and body
    // must arrive within requestDeadlineMs; at most connectionsPerAddress connections from
    // one client address, maxWorkers served at once.
    QStringList hostNames; // the Host names served; empty: the loopback names on a loopback address, else any
    int idleMs = 5000;
    int requestDeadlineMs = 10000;
    int connectionsPerAddress = 32;
    int maxWorkers = 512;
    TVoice voice = TVoice::Male; // the voice of the word sounds
};

// The reference application server: POST base URL + "/linkkk/" + operation name
// ("KX5QueryVocamo2", "KX5ConfigVocamo2") with a JSON request envelope, answered by a JSON
// object {"code": 0 = success, "data": ...}. Every request is answered with JSON, also a bad
// one. Every operation but sign-in needs the session of the sign-in answer in the header
// Protocol::SessionHeader and acts for its account only; Protocol::RequestIdHeader makes a
// repeat answer without applying again. The codes (Protocol::Code in
// sync/protocol/Protocol.h) and their HTTP statuses are listed in server/README.md.
// The account record ("data" -> "UserInfo" of sign-in) holds User_ID, User_Phone (the
// account name: zone + phone), User_PassWord (an opaque per-account secret, never the
// password), and the settings keys, all JSON integers (booleans 0 or 1).
// Moments ("Vocamo_Time", "WriteDate", "LastDate") are integers in units of 10 seconds since
// 1970-01-01 00:00 local time.
//
// Thread-safe: requests are served on a pool of threads; the store is serialised.
class TReferenceServer
{
public:
    explicit TReferenceServer(TServerOptions options);
    ~TReferenceServer();
    TReferenceServer(const TReferenceServer &) = delete;
    TReferenceServer &operator=(const TReferenceServer &) = delete;

    // Opens the store and the content, binds, and serves on a background thread.
    // False (with a reason) when the store, the content or the address cannot be used.
    bool start(QString *error = nullptr);
    // Stops serving and waits for the serving thread; safe to call twice.
    void stop();
    bool isRunning() const;
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT" ("https://..." with TLS)

    // Adds an account (zone + phone is its name); false when it exists already or the
    // store cannot be opened. Works with or without start() (the sub-command uses it).
    bool addAccount(const QString &zone, const QString &phone, const QString &password);

    // Test-side queries of the server's own state. `account` is zone + phone (a bare phone
    // number is accepted when it names one account).
    struct WordState
    {
        int ability = 0, count = 0, round = 0;
        double time = 0; // day number of the last marking (see platform/DateTime.h)
        bool exists = false;
    };
    WordState wordState(const QString &account, int category, int bookId, int wordId);
    int userId(const QString &account); // 0 when unknown
    // The account's record of an exercise question: answers, right answers, last day,
    // hardness (all 0 when it has none).
    struct QuestionRecord
    {
        int answers = 0, correct = 0, lastDay = 0, hardness = 0;
    };
    QuestionRecord questionRecord(const QString &account, int questionId);
    // A stored setting of the account (UserInfo member); `fallback` when not stored.
    int setting(const QString &account, const QString &key, int fallback = 0);

    // Answers one request in process, as the HTTP front does: operation name, body and
    // session token in, the answer's JSON text out.
    QByteArray handle(const QString &operation, const QByteArray &body, const QString &session = {});

    // The bucket (server/BucketStore.h) on its own listener beside the operations, with the
    // key pair issued into the data folder at the first start: its base URL ("" before
    // start) and the pair the program signs with.
    QString bucketUrl() const;
    TBucketKeys bucketKeys() const;

    // VocamoServer.content where the program keeps its shipped files (ShippedFile: the
    // program folder, the executable's folder, <prefix>/share/<name> when installed).
    static QString defaultContentPath();

private:
    bool startBucket(QString *error);

    struct Private;
    std::unique_ptr<Private> d;
};
