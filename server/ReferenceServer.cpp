#include "ReferenceServer.h"

#include "AccountStore.h"
#include "BoundedFront.h"
#include "BucketStore.h"
#include "RequestChecks.h"
#include "RequestLedger.h"
#include "ServerContent.h"
#include "ServerOperations.h"
#include "SessionStore.h"
#include "SignInGuard.h"
#include "SoundStore.h"
#include "platform/AppPaths.h"
#include "sync/protocol/ReadingKeys.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace {

// A body over 1 MiB is refused unread by the transport (HTTP 413, answered with JSON code 7
// by the error handler); the operations check the size again for in-process calls.
constexpr size_t kTransportLimit = size_t(TServerOperations::kMaxBody);

const std::string kJson = "application/json; charset=utf-8";

// The reading library's articles into the bucket, each written when missing or changed, so
// that a new content file brings its new material with it. Every start checks them again
// against the content, so a copy is not forced to the disk: a copy torn by a crash is
// written anew at the next start.
bool PutLibraryMaterials(const TBucketStore &bucket, const TServerContent &content, QString *error)
{
    for (const TContentArticle &article : content.articles) {
        const QString path = bucket.ObjectPath(ReadingKeys::Material(article.hash));
        if (path.isEmpty())
            continue;
        QFile current(path);
        if (current.size() == article.material.size() && current.open(QIODevice::ReadOnly)
            && current.readAll() == article.material)
            continue;
        current.close();
        const QString part = path + QStringLiteral(".part");
        QFile file(part);
        const bool written = QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
                             && file.write(article.material) == article.material.size() && file.flush();
        file.close();
        if (!written
            || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
            QFile::remove(part);
            if (error)
                *error = QStringLiteral("cannot put the article material %1 into the bucket").arg(path);
            return false;
        }
    }
    return true;
}

} // namespace

struct TReferenceServer::Private
{
    TServerOptions options;
    TAccountStore store;
    TServerContent content;
    std::unique_ptr<TSessionStore> sessions;
    TRequestLedger ledger{store};
    TSignInGuard guard{store};
    std::unique_ptr<TServerOperations> operations;
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<TBucketServer> bucket;
    std::thread thread;
    std::atomic<int> port{0};
    bool tls = false;
    QStringList hostNames; // the Host names served (empty: any)

    // The one data folder of the database and the sound cache.
    QString dataDir() const { return options.dataDir.isEmpty() ? QDir::currentPath() : options.dataDir; }

    bool openStore(QString *error)
    {
        if (store.isOpen())
            return true;
        return store.open(dataDir(), options.database, error);
    }

    bool loadContent(QString *error)
    {
        const QString path =
            options.contentPath.isEmpty() ? TReferenceServer::defaultContentPath() : options.contentPath;
        return LoadServerContent(path, content, error);
    }

    TFrontLimits limits() const
    {
        TFrontLimits limits;
        limits.idleMs = options.idleMs;
        limits.requestDeadlineMs = options.requestDeadlineMs;
        limits.perAddress = options.connectionsPerAddress;
        limits.maxWorkers = options.maxWorkers;
        return limits;
    }

    void makeOperations()
    {
        if (!sessions)
            sessions =
                std::make_unique<TSessionStore>(store, std::chrono::milliseconds(options.sessionLifetimeMs));
        operations = std::make_unique<TServerOperations>(store, content, *sessions, ledger, guard,
                                                         options.openRegistration, options.dueBatch);
    }

    // One request of the operation endpoint: its headers checked before the body is read,
    // the body counted against the limit while it arrives (chunked ones too).
    void serveOperation(const httplib::Request &request, httplib::Response &response,
                        const httplib::ContentReader &reader)
    {
        const auto refuse = [&response](int status, int code, const QString &why) {
            const QByteArray answer = TServerOperations::errorAnswer(code, why);
            response.status = status;
            response.set_header("Connection", "close");
            response.set_content(answer.constData(), size_t(answer.size()), kJson.c_str());
        };
        const QString refused =
            RefusedHeaders(QString::fromStdString(request.get_header_value("Content-Type")),
                           QString::fromStdString(request.get_header_value("Host")),
                           QString::fromStdString(request.get_header_value("Origin")), hostNames);
        if (!refused.isEmpty())
            return refuse(403, Protocol::Code::Forbidden, refused);
        std::string body;
        bool tooLarge = false;
        reader([&](const char *data, size_t length) {
            tooLarge = body.size() + length > kTransportLimit;
            if (!tooLarge)
                body.append(data, length);
            return !tooLarge;
        });
        if (tooLarge)
            return refuse(413, Protocol::Code::TooLarge, QStringLiteral("the request is larger than 1 MiB"));
        TServerCall call;
        call.operation = QString::fromStdString(request.matches[1].str());
        call.body = QByteArray::fromRawData(body.data(), qsizetype(body.size()));
        call.session = QString::fromStdString(request.get_header_value(Protocol::SessionHeader));
        call.requestId = QString::fromStdString(request.get_header_value(Protocol::RequestIdHeader));
        call.peer = QString::fromStdString(request.remote_addr);
        const TServerReply answer = operations->handle(call);
        response.status = answer.status;
        response.set_content(answer.body.constData(), size_t(answer.body.size()), kJson.c_str());
    }

    void route()
    {
        http->set_payload_max_length(kTransportLimit);
        // httplib's default adds SO_REUSEPORT, which lets a second server bind a port that is
        // in use and silently share its connections; SO_REUSEADDR alone still allows a quick
        // restart on the same port but makes a port in use fail the start.
        http->set_socket_options([](socket_t socket) {
            int yes = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        });
        // Small request/answer pairs: without this, Nagle and delayed ACKs add ~40 ms each.
        http->set_tcp_nodelay(true);
        http->Post(
            std::string(Protocol::PathPrefix) + "([^/]+)",
            [this](const httplib::Request &request, httplib::Response &response,
                   const httplib::ContentReader &reader) { serveOperation(request, response, reader); });
        // The sound store: word pronunciations synthesised on first request and cached.
        // Only the words of the content are said: the cache cannot be filled with anything else.
        // The set of those words is made at the first sound asked for, not at the start.
        struct SayableWords
        {
            std::once_flag made;
            QSet<QString> names;
        };
        auto words = std::make_shared<SayableWords>();
        // Each voice caches in a folder of its own. The sounds of the earlier synthesiser lay in
        // sounds/<letter>/: they are said anew by the voice of today.
        const QString soundRoot = dataDir() + QStringLiteral("/sounds");
        const QStringList folders = QDir(soundRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &folder : folders) {
            if (folder.size() == 1)
                QDir(soundRoot + u'/' + folder).removeRecursively();
        }
        auto sayable = [words, this](const QString &word) {
            std::call_once(words->made, [&] {
                for (const TContentWord &entry : std::as_const(content.words)) {
                    words->names.insert(entry.name.toLower());
                    words->names.insert(entry.name.toLower().remove(QStringLiteral("kkkk")));
                }
            });
            return words->names.contains(word);
        };
        RegisterSoundStore(*http, soundRoot + u'/' + VoiceName(options.voice), sayable,
                           TSoundStore::kDefaultCapBytes, options.voice);
        // Anything else (another path or method, a body past the transport limit) still
        // gets a JSON answer with a non-zero code.
        http->set_error_handler(
            httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &response) {
                // An answer of the operations (503, 429) or the sound store keeps its own body.
                if (!response.body.empty())
                    return httplib::Server::HandlerResponse::Unhandled;
                const int code =
                    response.status == 413 ? Protocol::Code::TooLarge : Protocol::Code::UnknownOperation;
                const QByteArray answer =
                    TServerOperations::errorAnswer(code, QStringLiteral("HTTP %1").arg(response.status));
                response.set_content(answer.constData(), size_t(answer.size()), kJson.c_str());
                return httplib::Server::HandlerResponse::Handled;
            }));
        http->set_exception_handler([](const httplib::Request &, httplib::Response &response,
                                       const std::exception_ptr &) {
            response.status = 500;
            const QByteArray answer =
                TServerOperations::errorAnswer(Protocol::Code::StoreFailed, QStringLiteral("internal error"));
            response.set_content(answer.constData(), size_t(answer.size()), kJson.c_str());
        });
    }
};

TReferenceServer::TReferenceServer(TServerOptions options) : d(std::make_unique<Private>())
{
    d->options = std::move(options);
}

TReferenceServer::~TReferenceServer()
{
    stop();
}

QString TReferenceServer::defaultContentPath()
{
    const QString name = QStringLiteral("VocamoServer.content");
    const QString shipped = ShippedFile(name);
    return shipped.isEmpty() ? ExecutableFolder() + QLatin1Char('/') + name : shipped;
}

bool TReferenceServer::start(QString *error)
{
    if (isRunning())
        return true;
    if (!d->openStore(error) || !d->loadContent(error))
        return false;
    d->makeOperations();
    d->hostNames =
        d->options.hostNames.isEmpty() ? DefaultHostNames(d->options.listen) : d->options.hostNames;
    d->tls = !d->options.tlsCert.isEmpty() || !d->options.tlsKey.isEmpty();
    if (d->tls) {
        if (d->options.tlsCert.isEmpty() || d->options.tlsKey.isEmpty()) {
            if (error)
                *error = QStringLiteral("TLS needs both a certificate and a key");
            return false;
        }
        auto server = std::make_unique<TBoundedSslServer>(d->limits(),
                                                          QFile::encodeName(d->options.tlsCert).constData(),
                                                          QFile::encodeName(d->options.tlsKey).constData());
        if (!server->is_valid()) {
            if (error)
                *error = QStringLiteral("cannot use the TLS certificate %1 with the key %2")
                             .arg(d->options.tlsCert, d->options.tlsKey);
            return false;
        }
        d->http = std::move(server);
    } else {
        d->http = std::make_unique<TBoundedServer>(d->limits());
    }
    d->route();

    const std::string host = d->options.listen.toStdString();
    int bound = 0;
    if (d->options.port == 0)
        bound = d->http->bind_to_any_port(host);
    else
        bound = d->http->bind_to_port(host, d->options.port) ? d->options.port : -1;
    if (bound <= 0) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2").arg(d->options.listen).arg(d->options.port);
        d->http.reset();
        return false;
    }
    d->port = bound;
    d->thread = std::thread([server = d->http.get()] { server->listen_after_bind(); });
    // stop() only ends a loop that has begun, so start() returns once it has.
    while (!d->http->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!startBucket(error)) {
        stop();
        return false;
    }
    return true;
}

bool TReferenceServer::startBucket(QString *error)
{
    const QString dir = d->options.dataDir.isEmpty() ? QDir::currentPath() : d->options.dataDir;
    TBucketOptions bucket;
    bucket.folder = dir + QStringLiteral("/bucket");
    bucket.keys = LoadOrIssueBucketKeys(dir, error);
    d->bucket = std::make_unique<TBucketServer>(bucket);
    if (!PutLibraryMaterials(d->bucket->store(), d->content, error))
        return false;
    return d->bucket->start(d->options.listen, d->options.bucketPort, d->options.tlsCert, d->options.tlsKey,
                            error);
}

QString TReferenceServer::bucketUrl() const
{
    return d->bucket && d->bucket->isRunning() ? d->bucket->baseUrl() : QString();
}

TBucketKeys TReferenceServer::bucketKeys() const
{
    return d->bucket ? d->bucket->store().Options().keys : TBucketKeys();
}

void TReferenceServer::stop()
{
    if (d->bucket)
        d->bucket->stop();
    if (!d->http)
        return;
    d->http->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->http.reset();
    d->port = 0;
}

bool TReferenceServer::isRunning() const
{
    return d->http != nullptr;
}

quint16 TReferenceServer::port() const
{
    return quint16(d->port.load());
}

QString TReferenceServer::baseUrl() const
{
    QString host = d->options.listen;
    if (host == QLatin1String("0.0.0.0") || host.isEmpty())
        host = QStringLiteral("127.0.0.1");
    return QStringLiteral("%1://%2:%3")
        .arg(d->tls ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(port());
}

bool TReferenceServer::addAccount(const QString &zone, const QString &phone, const QString &password)
{
    if (!d->openStore(nullptr) || phone.isEmpty() || password.isEmpty())
        return false;
    if (d->store.findByLogin(zone + phone))
        return false;
    if (d->content.books.isEmpty())
        d->loadContent(nullptr); // without content the account simply starts with no book
    QList<QPair<int, int>> first;
    if (!d->content.books.isEmpty()) {
        const int book = d->content.books.first().id;
        first = {{1, book}, {31, book}, {32, book}};
    }
    return d->store.addAccount(zone, phone, password, first) != 0;
}

TReferenceServer::WordState TReferenceServer::wordState(const QString &account, int category, int bookId,
                                                        int wordId)
{
    WordState state;
    if (!d->openStore(nullptr))
        return state;
    const auto found = d->store.findByName(account);
    if (!found)
        return state;
    if (const auto row = d->store.memoRow(found->id, category, bookId, wordId)) {
        state = WordState{row->ability, row->count, row->round, row->time, true};
    }
    return state;
}

TReferenceServer::QuestionRecord TReferenceServer::questionRecord(const QString &account, int questionId)
{
    if (!d->openStore(nullptr))
        return {};
    const auto found = d->store.findByName(account);
    if (!found)
        return {};
    const auto records = d->store.questionRecords(found->id);
    const auto record = records.constFind(questionId);
    if (record == records.constEnd())
        return {};
    return QuestionRecord{record->answers, record->correct, record->lastDay, record->hardness};
}

int TReferenceServer::userId(const QString &account)
{
    if (!d->openStore(nullptr))
        return 0;
    const auto found = d->store.findByName(account);
    return found ? found->id : 0;
}

int TReferenceServer::setting(const QString &account, const QString &key, int fallback)
{
    const int id = userId(account);
    return id ? d->store.settings(id).value(key, fallback) : fallback;
}

QByteArray TReferenceServer::handle(const QString &operation, const QByteArray &body, const QString &session)
{
    if (!d->operations) {
        QString ignored;
        if (!d->openStore(&ignored) || (d->content.books.isEmpty() && !d->loadContent(&ignored)))
            return TServerOperations::errorAnswer(Protocol::Code::StoreFailed, ignored);
        d->makeOperations();
    }
    TServerCall call;
    call.operation = operation;
    call.body = body;
    call.session = session;
    return d->operations->handle(call).body;
}
