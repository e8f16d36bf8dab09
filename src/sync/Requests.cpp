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

#include <climits>

namespace {

TSyncClient *g_client = nullptr;
std::function<void(bool)> g_busyHook;

// The hourglass for the length of one synchronous request.
class BusyCursor
{
public:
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

// An answer counts as given when the server replied with a status below 500: a request it
// refused (4xx or a non-zero code) will not fare better when sent again.
bool answered(const THttpAnswer &answer)
{
    return answer.Reached && answer.Status < 500;
}

} // namespace

int AnswerCode(const TAnswer &answer)
{
    if (!answer)
        return -1;
    const QJsonValue code = answer->value(Protocol::Member::AnswerCode);
    if (code.isDouble()) {
        const double value = code.toDouble();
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
    QPointer<QObject> context = m_context.get();
    m_thread = std::make_unique<TMyThread>(
        m_centre.RequestLock, [this](const TPendingRequest &request) { return sendStored(request); },
        [this, context] {
            // Rows are removed on the main thread, which owns the database connection.
            QMetaObject::invokeMethod(
                context.data(), [this] { removeAnswered(); }, Qt::QueuedConnection);
        });
    g_client = this;
    m_centre.SetWordMarkSender(this);
    m_tableReady = ensureTable();
    loadStoredRequests();
}

TSyncClient::~TSyncClient()
{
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

void TSyncClient::loadStoredRequests()
{
    if (!m_tableReady)
        return;
    const std::vector<TStoredRequest> stored = m_queue->LoadAll();
    if (stored.empty())
        return;
    // Requests left from an earlier run go out first, in their order.
    startLink();
    for (const TStoredRequest &request : stored)
        m_thread->Enqueue({request.Id, request.Operation, request.Body});
}

qint64 TSyncClient::store(const QString &operation, const QByteArray &body)
{
    if (!m_tableReady)
        m_tableReady = ensureTable();
    if (!m_tableReady)
        return 0;
    return m_queue->Append(operation, body, nowDayNumber());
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
    if (!m_linkStarted)
        m_linkStarted = m_link->Start();
    return m_linkStarted;
}

bool TSyncClient::sendStored(const TPendingRequest &request)
{
    const QString base = m_link->BaseUrl();
    if (base.isEmpty())
        return false;
    return answered(HttpPostJson(requestUrl(base, request.Operation), request.Body, m_link->CaFile()));
}

TAnswer TSyncClient::PostRequest(const QString &operation, const QJsonObject &request)
{
    removeAnswered();
    if (!m_centre.IsOnline() || !startLink())
        return std::nullopt;
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    THttpAnswer reply;
    {
        BusyCursor hourglass;
        reply = HttpPostJson(requestUrl(m_link->BaseUrl(), operation), body, m_link->CaFile());
    }
    if (!reply.Reached)
        return std::nullopt;
    // The server is reachable again: whatever waits in the queue can go now.
    m_thread->Retry();
    if (reply.Status >= 400)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.Body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

void TSyncClient::PostInBackground(const QString &operation, const QJsonObject &request)
{
    removeAnswered();
    startLink();
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    const qint64 id = store(operation, body);
    m_thread->Enqueue({id, operation, body});
}

void TSyncClient::Flush()
{
    removeAnswered();
    startLink();
    m_thread->Retry();
}

bool TSyncClient::WaitForQueue(int timeoutMs)
{
    m_thread->WaitIdle(timeoutMs);
    removeAnswered();
    return m_thread->Queued() == 0;
}

int TSyncClient::PendingCount()
{
    removeAnswered();
    if (!m_tableReady)
        return m_thread->Queued();
    const int count = m_queue->Count();
    return count >= 0 ? count : m_thread->Queued();
}

void TSyncClient::SendWordMark(int categoryId, int bookId, int studyCount, int ability, int wordId)
{
    const Protocol::TRequest request{.OperateType = Protocol::Op::MarkWord,
                                     .UserId = m_centre.CurrentUserId(),
                                     .BookId = bookId,
                                     .WordId = wordId,
                                     .Ability = ability,
                                     .Count = studyCount,
                                     .WordCategoryId = categoryId};
    PostInBackground(QLatin1String(Protocol::QueryOperation), request.ToJson());
    if (m_centre.DueCount > 0)
        --m_centre.DueCount;
}

TSyncClient *SyncClient()
{
    return g_client;
}

TAnswer PostRequest(const QString &operation, const QJsonObject &request)
{
    return g_client ? g_client->PostRequest(operation, request) : std::nullopt;
}

void PostInBackground(const QString &operation, const QJsonObject &request)
{
    if (g_client)
        g_client->PostInBackground(operation, request);
}

bool SignIn(const QString &account, const QString &password)
{
    if (!g_client)
        return false;
    const Protocol::TRequest request{.OperateType = Protocol::Op::SignIn,
                                     .Text = account + QStringLiteral("##") + password};
    const TAnswer answer = g_client->PostRequest(QLatin1String(Protocol::QueryOperation), request.ToJson());
    int errCode = -1;
    QJsonObject data;
    if (answer) {
        data = answer->value(Protocol::Member::Data).toObject();
        const QJsonValue value = data.value(Protocol::Member::ErrCode);
        if (value.isDouble())
            errCode = value.toInt(-1);
        else if (value.isString()) {
            bool ok = false;
            const int parsed = value.toString().toInt(&ok);
            if (ok)
                errCode = parsed;
        }
    }
    TDataCenter &centre = g_client->Centre();
    if (errCode == Protocol::SignInError::Refused) {
        centre.Notify(QStringLiteral("用户不存在或密码不对！"));
        return false;
    }
    if (errCode != Protocol::SignInError::None)
        return false;
    const QJsonValue info = data.value(Protocol::Member::UserInfo);
    if (!info.isObject())
        return false;
    centre.UserInfo = info.toObject();
    centre.Config.ApplyAccount(centre.UserInfo);
    return true;
}
