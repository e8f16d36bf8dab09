/*
 * Implements the sync client that the free functions reach through one global instance.
 * PostRequest sends a request at once and parses its JSON answer, while PostInBackground stores
 * the request in PendingRequest and hands it to the TMyThread worker, whose send callback is
 * sendStored. Both paths attach the session token and, when the server demands a session, sign in
 * again with the kept account and password. Answered row ids are deleted through a queued call on
 * the context object's thread. Stored rows reach the worker only outside transactions and only for
 * the current server and account. The session is shared with the worker under m_sessionMutex.
 */
#include "sync/Requests.h"

#include "platform/DateTime.h"
#include "store/Channels.h"
#include "store/DataCenter.h"
#include "store/PendingRequests.h"
#include "sync/RequestThread.h"
#include "sync/ServerLink.h"
#include "sync/Transport.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <climits>

namespace {

TSyncClient *g_client = nullptr;
std::function<void(bool)> g_busyHook;

// The hourglass for the length of one synchronous request.
class BusyCursor
{
public:
    // The hook gets true here and false in the destructor, so any way out of the guarded block
    // restores the cursor.
    BusyCursor()
    {
        if (g_busyHook)
            g_busyHook(true);
    }
    ~BusyCursor()
    {
        if (g_busyHook)
            g_busyHook(false);
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

QString requestUrl(const QString &base, const QString &operation)
{
    return base + QLatin1String(Protocol::PathPrefix) + operation;
}

// An answer counts as given for good when the server replied with a status below 500 other
// than 429: a request it refused (a 4xx or a non-zero code) will not fare better when sent
// again, but a store failure (503) or too many attempts (429) will.
bool answeredForGood(const THttpAnswer &answer)
{
    // An unreached answer fails whatever its Status; a 404 counts as answered, while 429 or 503
    // keep the request.
    return answer.Reached && answer.Status < 500 && answer.Status != 429;
}

// The "code" of an answer's JSON text; -1 when there is none.
int CodeOf(const THttpAnswer &answer)
{
    if (!answer.Reached)
        return -1;
    // A body that is not a JSON object, or a code given as a string, yields -1 here, unlike
    // AnswerCode, which also accepts numeric strings.
    const QJsonValue code = QJsonDocument::fromJson(answer.Body).object().value(Protocol::Member::AnswerCode);
    return code.isDouble() ? code.toInt(-1) : -1;
}

bool IsSignIn(const QString &operation, const QJsonObject &request)
{
    return operation == QLatin1String(Protocol::QueryOperation)
           && request.value(Protocol::Member::OperateType).toInt() == Protocol::Op::SignIn;
}

// The errCode of a sign-in answer ("data" -> "errCode"), -1 when it cannot be read.
int SignInErrCode(const TAnswer &answer)
{
    if (!answer)
        return -1;
    const QJsonValue value =
        answer->value(Protocol::Member::Data).toObject().value(Protocol::Member::ErrCode);
    if (value.isDouble())
        return value.toInt(-1);
    // A numeric string is accepted as well: "0" gives 0, while "x" gives -1.
    if (value.isString()) {
        bool ok = false;
        const int parsed = value.toString().toInt(&ok);
        return ok ? parsed : -1;
    }
    return -1;
}

TAnswer ParseAnswer(const THttpAnswer &reply)
{
    // A refusal to be tried again later (429, 503) still carries its JSON answer.
    if (!reply.Reached || (reply.Status >= 400 && reply.Status != 429 && reply.Status != 503))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.Body, &error);
    // A JSON array or text that fails to parse is treated like no answer at all.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QByteArray SignInBody(const QString &account, const QString &password)
{
    // Account and password travel as one Text joined by "##", the same form SignInRequest sends,
    // so a renewal signs in exactly as the user did.
    const Protocol::TRequest request{.OperateType = Protocol::Op::SignIn,
                                     .Text = account + QStringLiteral("##") + password};
    return QJsonDocument(request.ToJson()).toJson(QJsonDocument::Compact);
}

} // namespace

int AnswerCode(const TAnswer &answer)
{
    if (!answer)
        return -1;
    const QJsonValue code = answer->value(Protocol::Member::AnswerCode);
    if (code.isDouble()) {
        const double value = code.toDouble();
        // Only whole numbers in int range count: 3.5 or 1e12 give -1 rather than a truncated
        // value.
        if (value == double(qint64(value)) && value >= INT_MIN && value <= INT_MAX)
            return int(value);
        return -1;
    }
    if (code.isString()) {
        bool ok = false;
        const int value = code.toString().toInt(&ok);
        return ok ? value : -1;
    }
    return -1;
}

double TimeValueToDayNumber(qint64 value)
{
    // A value of 0 maps to day 25569.0, and every 8640 units add one day, so 17280 gives 25571.0.
    return 25569.0 + double(value) * 10000.0 / 86400000.0;
}

void SetBusyCursorHook(std::function<void(bool)> hook)
{
    g_busyHook = std::move(hook);
}

TSyncClient::TSyncClient(TDataCenter &centre, TServerSettings settings)
    : m_centre(centre), m_link(std::make_unique<TServerLink>(std::move(settings))),
      m_context(std::make_unique<QObject>())
{
    m_centre.ServerIsLocal = m_link->IsLocal();
    if (m_centre.Channel)
        m_queue = std::make_unique<TPendingRequests>(*m_centre.Channel);
    // The QPointer becomes null once m_context is destroyed, so the hook's queued call does not
    // target a deleted object.
    QPointer<QObject> context = m_context.get();
    m_thread = std::make_unique<TMyThread>(
        m_centre.RequestLock, [this](const TPendingRequest &request) { return sendStored(request); },
        [this, context] {
            // Rows are removed on the main thread, which owns the database connection.
            QMetaObject::invokeMethod(
                context.data(), [this] { removeAnswered(); }, Qt::QueuedConnection);
        });
    // Set before the stored rows are loaded, so the free functions already reach this client while
    // that happens.
    g_client = this;
    m_centre.SetWordMarkSender(this);
    m_tableReady = ensureTable();
    {
        std::lock_guard lock(m_sessionMutex);
        // The session starts on the current account, so its stored rows pass isFor before any
        // sign-in.
        m_session.userId = m_centre.CurrentUserId();
    }
    loadStoredRequests();
}

TSyncClient::~TSyncClient()
{
    // Destroying the worker waits for the send in flight; whatever is still queued stays in the
    // store.
    m_thread.reset();
    removeAnswered();
    if (m_centre.WordMarkSender() == this)
        m_centre.SetWordMarkSender(nullptr);
    if (g_client == this)
        g_client = nullptr;
}

bool TSyncClient::ensureTable()
{
    return m_queue && m_queue->Ensure();
}

bool TSyncClient::isFor(const TPendingRequest &request) const
{
    // Rows of an older program name no server or account: the server judges them by the
    // body's UserID.
    if (!request.Server.isEmpty() && request.Server != m_link->Identity())
        return false;
    // A row with UserId 0 passes for any account; a row naming another server identity is held
    // back whatever its account.
    std::lock_guard lock(m_sessionMutex);
    return request.UserId == 0 || request.UserId == m_session.userId;
}

// Sets going the stored requests for the server and account in use that the thread does
// not hold yet, oldest first. Requests for another server or account stay stored.
void TSyncClient::loadStoredRequests()
{
    // Cleared first, so a load that meets a still-open transaction can schedule itself again.
    m_loadScheduled = false;
    if (!m_tableReady || !m_queue)
        return;
    if (m_centre.Channel && m_centre.Channel->database().transactionDepth() > 0) {
        loadStoredLater();
        return;
    }
    // Answered rows are deleted before the store is read, so a request just answered is not queued
    // a second time.
    removeAnswered();
    const std::vector<qint64> queued = m_thread->QueuedIds();
    bool started = false;
    for (const TStoredRequest &stored : m_queue->LoadAll()) {
        const TPendingRequest request{stored.Id,     stored.Operation, stored.Body,
                                      stored.Server, stored.UserId,    stored.RequestId};
        // Ids the worker already holds are skipped, so repeated loads never duplicate a request.
        if (std::find(queued.begin(), queued.end(), stored.Id) != queued.end() || !isFor(request))
            continue;
        // The link is started only when at least one row is to be sent, and only once per load.
        if (!started)
            started = startLink();
        m_thread->Enqueue(request);
    }
}

// A row written inside a transaction goes to the thread once the transaction has ended:
// if it was rolled back, the row (and its id) never existed.
void TSyncClient::loadStoredLater()
{
    // Several writes within one transaction collapse into a single queued load.
    if (m_loadScheduled)
        return;
    m_loadScheduled = true;
    QMetaObject::invokeMethod(
        m_context.get(), [this] { loadStoredRequests(); }, Qt::QueuedConnection);
}

qint64 TSyncClient::store(const QString &operation, const QByteArray &body, const QString &requestId)
{
    // The table is retried here on demand; 0 means nothing was stored.
    if (!m_tableReady)
        m_tableReady = ensureTable();
    if (!m_tableReady)
        return 0;
    return m_queue->Append(operation, body, nowDayNumber(), m_link->Identity(), m_centre.CurrentUserId(),
                           requestId);
}

void TSyncClient::removeAnswered()
{
    const std::vector<qint64> ids = m_thread ? m_thread->TakeAnswered() : std::vector<qint64>{};
    if (ids.empty() || !m_queue)
        return;
    m_queue->Remove(ids);
}

bool TSyncClient::startLink()
{
    // A failed start leaves the flag false, so the next call tries again.
    if (!m_linkStarted)
        m_linkStarted = m_link->Start();
    return m_linkStarted;
}

QString TSyncClient::Session() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_session.token;
}

THttpAnswer TSyncClient::post(const QString &operation, const QByteArray &body, const QString &requestId)
{
    QList<QByteArray> headers;
    // The token is read under the session lock, because the worker thread posts too.
    const QString token = Session();
    if (!token.isEmpty())
        headers.append(QByteArray(Protocol::SessionHeader) + ": " + token.toLatin1());
    if (!requestId.isEmpty())
        headers.append(QByteArray(Protocol::RequestIdHeader) + ": " + requestId.toLatin1());
    return HttpPostJson(requestUrl(m_link->BaseUrl(), operation), body, m_link->CaFile(), headers);
}

bool TSyncClient::renewSession()
{
    // The session is copied so that the sign-in runs without holding m_sessionMutex.
    TSessionState kept;
    {
        std::lock_guard lock(m_sessionMutex);
        kept = m_session;
    }
    if (kept.account.isEmpty() || m_link->BaseUrl().isEmpty())
        return false;
    const TAnswer answer =
        ParseAnswer(post(QLatin1String(Protocol::QueryOperation), SignInBody(kept.account, kept.password)));
    if (SignInErrCode(answer) != Protocol::SignInError::None)
        return false;
    const QJsonObject data = answer->value(Protocol::Member::Data).toObject();
    const QString token = data.value(Protocol::Member::Session).toString();
    const int userId =
        data.value(Protocol::Member::UserInfo).toObject().value(QLatin1String("User_ID")).toInt();
    std::lock_guard lock(m_sessionMutex);
    // Only the same account: a sign-in elsewhere in the meantime keeps its own session.
    if (token.isEmpty() || userId != kept.userId || m_session.account != kept.account)
        return false;
    m_session.token = token;
    return true;
}

TSendResult TSyncClient::sendStored(const TPendingRequest &request)
{
    // With no base URL the request cannot go anywhere, so the queue stalls rather than dropping
    // it.
    if (m_link->BaseUrl().isEmpty())
        return TSendResult::Stalled;
    if (!isFor(request))
        return TSendResult::Deferred;
    THttpAnswer reply = post(request.Operation, request.Body, request.RequestId);
    int code = CodeOf(reply);
    // One renewal and one resend per attempt; a second demand for a session stalls the queue
    // instead of looping.
    if (code == Protocol::Code::SessionRequired) {
        if (!renewSession())
            return TSendResult::Stalled;
        reply = post(request.Operation, request.Body, request.RequestId);
        code = CodeOf(reply);
    }
    // Answers the server may accept later stall the queue to keep the order: a TryLater code or a
    // 503 holds this request and every one behind it.
    if (code == Protocol::Code::SessionRequired || code == Protocol::Code::StoreFailed
        || code == Protocol::Code::TryLater || !answeredForGood(reply))
        return TSendResult::Stalled;
    // Meant for another account than the one signed in now: it waits for its own.
    if (code == Protocol::Code::WrongAccount)
        return TSendResult::Deferred;
    return TSendResult::Answered;
}

TAnswer TSyncClient::PostRequest(const QString &operation, const QJsonObject &request)
{
    // Rows answered since the last call are deleted first, on the calling thread.
    removeAnswered();
    // Offline, or when the link cannot start, nothing is sent and no answer is returned.
    if (!m_centre.IsOnline() || !startLink())
        return std::nullopt;
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    THttpAnswer reply;
    {
        BusyCursor hourglass;
        reply = post(operation, body);
        // A sign-in answer is never retried through renewal, which would itself be another
        // sign-in.
        if (CodeOf(reply) == Protocol::Code::SessionRequired && !IsSignIn(operation, request)
            && renewSession())
            reply = post(operation, body);
    }
    if (!reply.Reached)
        return std::nullopt;
    // The server is reachable again: whatever waits in the queue can go now.
    m_thread->Retry();
    return ParseAnswer(reply);
}

bool TSyncClient::PostInBackground(const QString &operation, const QJsonObject &request)
{
    removeAnswered();
    startLink();
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // One id per request, stored with its row, so every resend carries the same request id header.
    const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const qint64 id = store(operation, body, requestId);
    if (id == 0) {
        // Not stored (no local store): sent once, as it is.
        m_thread->Enqueue({0, operation, body, m_link->Identity(), m_centre.CurrentUserId(), requestId});
        // True only when there is no store at all; when a store exists but the write failed, the
        // request is still sent once, but false is returned.
        return !m_queue;
    }
    // Inside an open transaction the row may yet be rolled back, so a later load queues it
    // instead.
    if (m_centre.Channel && m_centre.Channel->database().transactionDepth() > 0)
        loadStoredLater();
    else
        m_thread->Enqueue({id, operation, body, m_link->Identity(), m_centre.CurrentUserId(), requestId});
    return true;
}

void TSyncClient::Flush()
{
    removeAnswered();
    startLink();
    // Loading adds the stored rows for the server and account now in use, and Retry restarts a
    // stalled queue.
    loadStoredRequests();
    m_thread->Retry();
}

bool TSyncClient::WaitForQueue(int timeoutMs)
{
    loadStoredRequests();
    m_thread->Retry();
    m_thread->WaitIdle(timeoutMs);
    removeAnswered();
    // The result comes from the worker's queue, not from WaitIdle: a queue that is stalled, or
    // still busy at the timeout, gives false.
    return m_thread->Queued() == 0;
}

int TSyncClient::PendingCount()
{
    removeAnswered();
    if (!m_tableReady)
        return m_thread->Queued();
    const int count = m_queue->Count();
    // A negative count from the store falls back to the worker's queue size.
    return count >= 0 ? count : m_thread->Queued();
}

bool TSyncClient::SendWordMark(int categoryId, int bookId, int studyCount, int ability, int wordId)
{
    const Protocol::TRequest request{.OperateType = Protocol::Op::MarkWord,
                                     .UserId = m_centre.CurrentUserId(),
                                     .BookId = bookId,
                                     .WordId = wordId,
                                     .Ability = ability,
                                     .Count = studyCount,
                                     .WordCategoryId = categoryId};
    QJsonObject json = request.ToJson();
    // The moment of marking travels with the mark: sent late, it still counts from then.
    json.insert(Protocol::Member::MarkTime, Protocol::TimeValue(nowDayNumber()));
    if (!PostInBackground(QLatin1String(Protocol::QueryOperation), json))
        return false;
    // DueCount drops by one for each mark accepted for sending, and never goes below 0.
    if (m_centre.DueCount > 0)
        --m_centre.DueCount;
    return true;
}

TAnswer TSyncClient::SignInRequest(const QString &account, const QString &password)
{
    const Protocol::TRequest request{.OperateType = Protocol::Op::SignIn,
                                     .Text = account + QStringLiteral("##") + password};
    TAnswer answer = PostRequest(QLatin1String(Protocol::QueryOperation), request.ToJson());
    // On any sign-in failure the answer is returned untouched and the kept session stays as it
    // was.
    if (SignInErrCode(answer) != Protocol::SignInError::None)
        return answer;
    const QJsonObject data = answer->value(Protocol::Member::Data).toObject();
    {
        std::lock_guard lock(m_sessionMutex);
        // The password is kept so that renewSession can sign in again when the server demands a
        // session.
        m_session.token = data.value(Protocol::Member::Session).toString();
        m_session.account = account;
        m_session.password = password;
        m_session.userId =
            data.value(Protocol::Member::UserInfo).toObject().value(QLatin1String("User_ID")).toInt();
    }
    return answer;
}

TSyncClient *SyncClient()
{
    return g_client;
}

TAnswer PostRequest(const QString &operation, const QJsonObject &request)
{
    return g_client ? g_client->PostRequest(operation, request) : std::nullopt;
}

bool PostInBackground(const QString &operation, const QJsonObject &request)
{
    return g_client && g_client->PostInBackground(operation, request);
}

bool WaitForQueue(int timeoutMs)
{
    // With no client nothing can be queued, so waiting counts as done.
    return g_client ? g_client->WaitForQueue(timeoutMs) : true;
}

bool SignIn(const QString &account, const QString &password)
{
    if (!g_client)
        return false;
    const TAnswer answer = g_client->SignInRequest(account, password);
    const int errCode = SignInErrCode(answer);
    TDataCenter &centre = g_client->Centre();
    // Only a refusal and too many attempts are reported to the user; other failures return false
    // without a notice.
    if (errCode == Protocol::SignInError::Refused) {
        centre.Notify(QStringLiteral("用户不存在或密码不对！"));
        return false;
    }
    if (errCode == Protocol::Code::TryLater) {
        centre.Notify(QStringLiteral("登录尝试过于频繁，请稍后再试。"));
        return false;
    }
    if (errCode != Protocol::SignInError::None)
        return false;
    const QJsonValue info =
        answer->value(Protocol::Member::Data).toObject().value(Protocol::Member::UserInfo);
    if (!info.isObject())
        return false;
    centre.UserInfo = info.toObject();
    // The account's settings are applied to Config before the queued requests are flushed.
    centre.Config.ApplyAccount(centre.UserInfo);
    // What this account queued at this server earlier (another run, another sign-in) goes now.
    g_client->Flush();
    return true;
}
