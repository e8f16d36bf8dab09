#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "sync/protocol/Protocol.h"

class TAccountStore;
struct TContentBook;
class TRequestLedger;
class TSessionStore;
class TSignInGuard;
struct TServerContent;

// One request as the HTTP front received it.
struct TServerCall
{
    QString operation; // the last segment of the address
    QByteArray body;   // the JSON envelope
    QString session;   // Protocol::SessionHeader, empty when not sent
    QString requestId; // Protocol::RequestIdHeader, empty when not sent
    QString peer;      // the client's address (sign-in back-off), empty in process
};

// The answer: its HTTP status (200; 503 when the store failed and the request may be sent
// again; 429 for too many attempts) and its JSON text.
struct TServerReply
{
    int status = 200;
    QByteArray body;
};

// The operations behind Protocol::QueryOperation and Protocol::ConfigOperation: one JSON
// request in, one JSON answer out (answer codes: Protocol::Code). Every operation but the
// sign-in needs a living session, and its "UserID" must be the session's account. Holds no
// state of its own besides references.
class TServerOperations
{
public:
    TServerOperations(TAccountStore &store, const TServerContent &content, TSessionStore &sessions,
                      TRequestLedger &ledger, TSignInGuard &guard, bool openRegistration, int dueBatch);

    TServerReply handle(const TServerCall &call);
    // The HTTP status of an answer code.
    static int statusOf(int code);

    static constexpr qsizetype kMaxBody = 1024 * 1024;
    // The longest history Protocol::Op::DailyActivity answers.
    static constexpr int kMaxActivityDays = 366;
    static QByteArray errorAnswer(int code, const QString &message);
    // The integer time value of a day number (units of 10 s since 1970, no time zone).
    static qint64 timeValue(double dayNumber);
    // The first word book of the content on every study track (categories 1, 31, 32).
    QList<QPair<int, int>> firstBooks() const;

    struct Request;

private:
    QJsonObject dispatchQuery(const Request &request);
    QJsonObject dispatchConfig(const Request &request);

    QJsonObject signIn(const Request &request);
    QJsonObject markWords(const Request &request, bool batch);
    QJsonObject dueWords(const Request &request);
    QJsonObject statistics(const Request &request);
    QJsonObject dailyActivity(const Request &request);
    // strBookID ends in "&#@#&" + the account's secret.
    bool secretMatches(const Request &request);
    QJsonObject accountBooks(const Request &request);
    QJsonObject categoryBooks(const Request &request);
    // The books a category offers to be chosen.
    QList<const TContentBook *> offeredBooks(int category) const;
    QJsonObject changeBook(const Request &request, int code);
    QJsonObject itemState(const Request &request, int kind);
    QJsonObject addNote(const Request &request);
    QJsonObject saveComposition(const Request &request);
    QJsonObject deleteComposition(const Request &request);
    QJsonObject compositions(const Request &request);
    QJsonObject saveSettings(const Request &request);
    QJsonObject answers(const Request &request);
    // The catalogue of a kind (29): the exercise chapters for kind 2.
    QJsonObject catalogue(const Request &request);
    // The exercise bank: a chapter's summaries (32), filtered summaries (35), the download (33).
    QJsonObject chapterQuestions(const Request &request);
    QJsonObject filterQuestions(const Request &request);
    QJsonObject exercises(const Request &request);
    QJsonObject userInfo(int userId);
    int speedOf(int userId);

    TAccountStore &m_store;
    const TServerContent &m_content;
    TSessionStore &m_sessions;
    TRequestLedger &m_ledger;
    TSignInGuard &m_guard;
    bool m_openRegistration;
    int m_dueBatch;
};
