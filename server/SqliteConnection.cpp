#include "SqliteConnection.h"

#include "platform/SqliteDatabase.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <atomic>
#include <stop_token>
#include <thread>

namespace {

class SqliteCursor final : public TStoreCursor
{
public:
    SqliteCursor(SqliteDatabase &db, SqliteStatement statement) : m_db(db), m_statement(std::move(statement))
    {}

    void bindInteger(qint64 value) override { m_statement.bind(value); }
    void bindReal(double value) override { m_statement.bind(value); }
    void bindText(const QString &value) override { m_statement.bind(value); }
    void bindBlob(const QByteArray &value) override { m_statement.bind(value); }
    bool run() override
    {
        const bool ok = m_statement.run();
        m_changes = ok ? m_db.changes() : 0;
        return ok;
    }
    bool step() override { return m_statement.step(); }
    void reset() override { m_statement.reset(); }
    bool failed() const override { return m_statement.failed(); }
    qint64 integer(int column) const override { return m_statement.integer(column); }
    double real(int column) const override { return m_statement.real(column); }
    QString text(int column) const override { return m_statement.text(column); }
    QByteArray blob(int column) const override { return m_statement.blob(column); }
    int changes() const override { return m_changes; }

private:
    SqliteDatabase &m_db;
    SqliteStatement m_statement;
    int m_changes = 0;
};

// Checkpoints on a thread and a connection of their own. A checkpoint copies the
// write-ahead log into the database file and syncs both to disk, which takes milliseconds;
// taken by the writer, as SQLite does by itself, it held up every mark waiting behind the
// writer's transaction. Here commits go on while the log is copied: a commit wakes the
// thread each time the log has grown by kFrames frames. Under steady writes the thread
// never copies the very last frames, and only a writer finding the whole log copied starts
// it again from its beginning: at kWriterFrames the writer checkpoints itself (a short one,
// most frames being copied already) and the log restarts.
class TCheckpointer
{
public:
    static constexpr int kFrames = 1000; // SQLite's own threshold
    static constexpr int kWriterFrames = 16 * kFrames;

    ~TCheckpointer() { stop(); }

    // Takes over the checkpoints of `writer`, a connection to `path`; false when the
    // thread's connection cannot be opened (the writer then keeps checkpointing itself).
    bool start(sqlite3 *writer, const QString &path)
    {
        // A connection knows the file is in WAL mode (and checkpoints it) once it has read it.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
                != SQLITE_OK
            || sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return false;
        }
        m_writer = writer;
        sqlite3_wal_hook(writer, &TCheckpointer::committed, this);
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
        return true;
    }

    // The writer checkpoints itself again; the thread ends and its connection closes.
    void stop()
    {
        if (m_writer)
            sqlite3_wal_autocheckpoint(m_writer, kFrames);
        m_writer = nullptr;
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_wanted = true;
            m_wanted.notify_one();
            m_thread.join();
        }
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    // After each commit, on the writer's thread: `frames` are in the log.
    static int committed(void *self, sqlite3 *writer, const char *name, int frames)
    {
        auto *checkpointer = static_cast<TCheckpointer *>(self);
        if (frames < checkpointer->m_askedAt)
            checkpointer->m_askedAt = 0; // the log was restarted
        if (frames >= kWriterFrames) {
            sqlite3_wal_checkpoint_v2(writer, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } else if (frames >= checkpointer->m_askedAt + kFrames) {
            checkpointer->m_askedAt = frames;
            checkpointer->m_wanted = true;
            checkpointer->m_wanted.notify_one();
        }
        return SQLITE_OK;
    }

    void run(const std::stop_token &stop)
    {
        for (;;) {
            m_wanted.wait(false);
            if (stop.stop_requested())
                return;
            // Cleared first: a commit asking meanwhile gets another checkpoint after this one.
            m_wanted = false;
            // Passive: frames that a reader still needs stay for the next one.
            sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
    }

    sqlite3 *m_db = nullptr;
    sqlite3 *m_writer = nullptr;
    int m_askedAt = 0; // the log's frames when a checkpoint was last asked for (writer's thread)
    std::atomic<bool> m_wanted{false};
    std::jthread m_thread;
};

class SqliteConnection final : public TStoreConnection
{
public:
    SqliteDatabase db;
    TCheckpointer checkpointer; // declared after db: stopped before db closes

    ~SqliteConnection() override
    {
        checkpointer.stop();
        forgetStatements();
    }
    Dialect dialect() const override { return Dialect::Sqlite; }
    bool exec(const char *sql) override { return db.exec(QString::fromUtf8(sql)); }
    bool execScript(const char *sql) override { return db.execScript(QString::fromUtf8(sql)); }
    QString lastError() const override { return db.lastError(); }

protected:
    std::unique_ptr<TStoreCursor> makeCursor(const char *sql) override
    {
        SqliteStatement statement = db.prepare(sql);
        if (!statement.isValid())
            return nullptr;
        return std::make_unique<SqliteCursor>(db, std::move(statement));
    }
};

} // namespace

std::unique_ptr<TStoreConnection> OpenSqliteConnection(const QString &dataDir, QString *error)
{
    if (!QDir().mkpath(dataDir)) {
        if (error)
            *error = QStringLiteral("cannot create the data folder %1").arg(dataDir);
        return nullptr;
    }
    const QString path = QDir(dataDir).filePath(QStringLiteral("VocamoServer.db"));
    // Password hashes and everything the accounts sent: readable by the server's user only.
    // SQLite gives its -wal and -shm files the same permissions as the database.
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    if (!QFile::exists(path))
        QFile(path).open(QIODevice::WriteOnly);
    if (!QFile::setPermissions(path, ownerOnly)) {
        if (error)
            *error = QStringLiteral("cannot make %1 private to its owner").arg(path);
        return nullptr;
    }
    for (const QString &side : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFile::exists(side))
            QFile::setPermissions(side, ownerOnly);
    }
    auto connection = std::make_unique<SqliteConnection>();
    if (!connection->db.openOrCreate(path)
        || !connection->db.execScript(
            QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"))) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, connection->db.lastError());
        return nullptr;
    }
    connection->checkpointer.start(connection->db.handle(), path);
    return connection;
}
