/*
 * Adapts the SQLite wrapper to the store's cursor and connection interfaces. SqliteCursor forwards
 * binds, steps and column reads to its statement, and records the changed-row count right after
 * each run. SqliteConnection owns the database and a write-ahead-log checkpointer and builds a
 * cursor from each prepared statement. OpenSqliteConnection creates the folder and file, restricts
 * the file to its owner before opening it, and then switches to WAL mode and starts the
 * checkpointer.
 */
#include "SqliteConnection.h"

#include "WalCheckpointer.h"
#include "platform/SqliteDatabase.h"

#include <QDir>
#include <QFile>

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
        // The count is read at once because db.changes() reports the connection's latest write,
        // which the next statement would replace; a failed run counts 0.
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

class SqliteConnection final : public TStoreConnection
{
public:
    SqliteDatabase db;
    TWalCheckpointer checkpointer; // declared after db: stopped before db closes

    // The checkpointer is stopped so its thread no longer uses the handle. The kept statements
    // live in the base class, which is destroyed after db, and they hold references to db, so they
    // are released here first.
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
        // A statement that fails to prepare gives a null cursor, and prepare() then hands out an
        // invalid statement.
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
    // A missing file is created empty so its permissions can be set before SQLite writes any data
    // to it.
    if (!QFile::exists(path))
        QFile(path).open(QIODevice::WriteOnly);
    if (!QFile::setPermissions(path, ownerOnly)) {
        if (error)
            *error = QStringLiteral("cannot make %1 private to its owner").arg(path);
        return nullptr;
    }
    // The log and shared-memory files get the same restriction if an earlier run left them behind;
    // a failure here is not reported.
    for (const QString &side : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFile::exists(side))
            QFile::setPermissions(side, ownerOnly);
    }
    auto connection = std::make_unique<SqliteConnection>();
    // SQLite runs with a write-ahead log and synchronous = NORMAL.
    if (!connection->db.openOrCreate(path)
        || !connection->db.execScript(
            QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"))) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, connection->db.lastError());
        return nullptr;
    }
    // The checkpointer gets the raw handle and the path, and runs until the destructor stops it.
    connection->checkpointer.start(connection->db.handle(), path);
    return connection;
}
