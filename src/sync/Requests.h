#pragma once

#include "store/WordMarkSender.h"
#include "sync/ServerSettings.h"
#include "sync/protocol/Protocol.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;
class TDataCenter;
class TMyThread;
class TPendingRequests;
class TServerLink;
struct TPendingRequest;
struct THttpAnswer;
enum class TSendResult;

using TAnswer = std::optional<QJsonObject>;

// The integer "code" of the answer; -1 without an answer or a readable code.
int AnswerCode(const TAnswer &answer);
// A server moment (units of 10 seconds since 1970-01-01 00:00) as a day number:
// 25569 + v * 10000 / 86400000, no time-zone adjustment.
double TimeValueToDayNumber(qint64 value);

// The hourglass around synchronous requests: called with true before and false after
// (also after a failure). The user interface installs it; nothing happens without one.
void SetBusyCursorHook(std::function<void(bool busy)> hook);

// The sync layer of the program: the server addresses, the session, the synchronous and
// background requests and the durable queue of background requests.
//
// Session: the sign-in answer's token goes with every request (Protocol::SessionHeader);
// when the server answers that the session is gone (expired, server restarted), the client
// signs in again with the account and password of the last sign-in (kept in memory only)
// and sends the request once more, so the learner notices nothing.
//
// Queue: background requests are first written to table "PendingRequest" with the server
// and account they are for and a request id of their own (Protocol::RequestIdHeader), then
// sent one at a time in order, only to that server and account; a row is removed only once
// the server answered it for good (a store failure, HTTP 503 or 429, is sent again), so what
// could not be sent (offline, time-out, server down) goes out at the next request, at
// Flush() or at the next sign-in. A row written inside a transaction is sent only after that
// transaction committed. One instance, created after the data centre and destroyed before
// it; SyncClient() reaches it. It installs itself as the data centre's word-mark sender.
// Main thread only.
class TSyncClient : public TWordMarkSender
{
public:
    explicit TSyncClient(TDataCenter &centre, TServerSettings settings = TServerSettings::FromIni());
    ~TSyncClient() override;
    TSyncClient(const TSyncClient &) = delete;
    TSyncClient &operator=(const TSyncClient &) = delete;

    // Posts the request and waits (at most the time-out) for the answer object; none when
    // offline, unreachable, on an HTTP error or when the answer is not a JSON object.
    // Reaching the server also sets queued background requests going again.
    TAnswer PostRequest(const QString &operation, const QJsonObject &request);
    // Stores the request in the queue and returns at once; the request thread sends it.
    // False when it could not be stored.
    bool PostInBackground(const QString &operation, const QJsonObject &request);
    // Sets the queue going again (after the server came back) and removes answered rows.
    void Flush();
    // Waits until every queued request was answered or the queue stalled; removes the
    // answered rows. True when the queue is empty.
    bool WaitForQueue(int timeoutMs = 30000);
    // Requests stored and not yet answered.
    int PendingCount();

    // Protocol::Op::MarkWord in the background, with the moment of marking; lowers
    // DueCount by one when above 0. False when it could not be queued.
    bool SendWordMark(int categoryId, int bookId, int studyCount, int ability, int wordId) override;

    // Signs in (Protocol::Op::SignIn) and keeps the session; the answer as PostRequest gives
    // it. On success the queued requests of this account at this server are set going.
    TAnswer SignInRequest(const QString &account, const QString &password);
    // The session token in use (empty before a sign-in).
    QString Session() const;

    TDataCenter &Centre() { return m_centre; }
    TServerLink &Link() { return *m_link; }

private:
    bool ensureTable();
    void loadStoredRequests();
    void loadStoredLater();
    qint64 store(const QString &operation, const QByteArray &body, const QString &requestId);
    void removeAnswered();
    TSendResult sendStored(const TPendingRequest &request);
    bool startLink();
    // One POST with the session header (and the request id when given).
    THttpAnswer post(const QString &operation, const QByteArray &body, const QString &requestId = {});
    // Signs in again with the kept account and password; true when a new session is held.
    bool renewSession();
    bool isFor(const TPendingRequest &request) const;

    struct TSessionState
    {
        QString token, account, password;
        int userId = 0;
    };

    TDataCenter &m_centre;
    std::unique_ptr<TServerLink> m_link;
    std::unique_ptr<QObject> m_context;        // receives the thread's "answered" notes
    std::unique_ptr<TPendingRequests> m_queue; // the stored queue; none without a channel
    bool m_tableReady = false;
    bool m_linkStarted = false;
    bool m_loadScheduled = false;
    mutable std::mutex m_sessionMutex; // the request thread reads and renews the session too
    TSessionState m_session;
    std::unique_ptr<TMyThread> m_thread; // last: stopped first
};

// The living sync client, or nullptr.
TSyncClient *SyncClient();

// The protocol operations on the living sync client (failures, or nothing, without one).
TAnswer PostRequest(const QString &operation, const QJsonObject &request);
// False when the request could not be queued (or there is no sync client).
bool PostInBackground(const QString &operation, const QJsonObject &request);
// Waits (at most timeoutMs) until the queued requests ahead have been answered, so that an
// answer read next (due words) already knows them; true when the queue is empty.
bool WaitForQueue(int timeoutMs);
// Protocol::Op::SignIn with account + "##" + password. errCode 0: UserInfo := "data" -> "UserInfo"
// and the account's settings are loaded into Config, the session is kept; true. errCode 4: the notifier shows
// "用户不存在或密码不对！"; false. Anything else (offline, no errCode): false, silently.
bool SignIn(const QString &account, const QString &password);
