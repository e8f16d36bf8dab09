#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>

// One connection to the server's database: the SQLite file of one machine
// (DIR/VocamoServer.db) or a PostgreSQL database that several server processes share.
// Statements are written once with "?" parameters in the SQL both understand; the few
// places where the two differ ask dialect(). Statements are prepared once per connection
// and kept (prepare() hands out the kept one, readied for new values). A connection
// belongs to one thread at a time (the store serialises its calls). Failures are results
// with lastError() describing them; nothing throws.

// The database side of one prepared statement (SqliteCursor, PostgresCursor).
class TStoreCursor
{
public:
    virtual ~TStoreCursor() = default;
    virtual void bindInteger(qint64 value) = 0;
    virtual void bindReal(double value) = 0;
    virtual void bindText(const QString &value) = 0;
    virtual void bindBlob(const QByteArray &value) = 0;
    // Runs once, discarding rows, and clears the values for the next run.
    virtual bool run() = 0;
    // Runs at the first call, then moves through the rows; false at the end or on a failure.
    virtual bool step() = 0;
    // Drops rows and values: the statement is ready for its next use.
    virtual void reset() = 0;
    virtual bool failed() const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual QString text(int column) const = 0;
    virtual QByteArray blob(int column) const = 0;
    // Rows written by the last run.
    virtual int changes() const = 0;

    bool inUse = false; // handed out by prepare() and not yet given back
};

// A statement handed out by TStoreConnection::prepare(), given back (reset) when it goes:
//
//     auto insert = connection.prepare("insert into notes(user_id, title) values(?, ?)");
//     if (!insert.bind(userId).bind(title).run()) ... connection.lastError()
class TStoreStatement
{
public:
    TStoreStatement(TStoreCursor *kept, std::unique_ptr<TStoreCursor> own);
    ~TStoreStatement();
    TStoreStatement(TStoreStatement &&other) noexcept;
    TStoreStatement &operator=(TStoreStatement &&) = delete;
    TStoreStatement(const TStoreStatement &) = delete;
    TStoreStatement &operator=(const TStoreStatement &) = delete;

    bool isValid() const { return m_cursor != nullptr; }
    TStoreStatement &bind(qint64 value);
    TStoreStatement &bind(int value) { return bind(qint64(value)); }
    TStoreStatement &bind(double value);
    TStoreStatement &bind(const QString &value);
    TStoreStatement &bind(const QByteArray &blob);
    bool run();
    bool step();
    // Back before the first row; the values are bound again from the first.
    void reset();
    bool failed() const { return !m_cursor || m_cursor->failed(); }
    qint64 integer(int column) const { return m_cursor ? m_cursor->integer(column) : 0; }
    double real(int column) const { return m_cursor ? m_cursor->real(column) : 0; }
    QString text(int column) const { return m_cursor ? m_cursor->text(column) : QString(); }
    QByteArray blob(int column) const { return m_cursor ? m_cursor->blob(column) : QByteArray(); }
    int changes() const { return m_cursor ? m_cursor->changes() : 0; }

private:
    TStoreCursor *m_cursor = nullptr;
    std::unique_ptr<TStoreCursor> m_own; // a second use of a statement already handed out
};

class TStoreConnection
{
public:
    enum class Dialect { Sqlite, Postgres };

    virtual ~TStoreConnection() = default;
    virtual Dialect dialect() const = 0;
    // One statement without values (transaction control); a script of several (schema).
    virtual bool exec(const char *sql) = 0;
    virtual bool execScript(const char *sql) = 0;
    virtual QString lastError() const = 0;

    // `sql` is a string literal: its address names the kept statement.
    TStoreStatement prepare(const char *sql);

    // A transaction that takes the write lock at once (SQLite: a second writer waits for
    // it instead of failing half-way), committed when `ok`, else rolled back; commit()
    // is true only when the transaction was committed.
    bool begin();
    bool commit(bool ok);

protected:
    virtual std::unique_ptr<TStoreCursor> makeCursor(const char *sql) = 0;
    // The kept statements are forgotten (the connection was made again).
    void forgetStatements() { m_kept.clear(); }

private:
    struct Kept
    {
        std::string sql;
        std::unique_ptr<TStoreCursor> cursor;
    };
    std::unordered_map<const char *, Kept> m_kept;
};

// Opens the database named by `database`: empty for the SQLite file in `dataDir`
// (created when missing, private to its owner), "postgresql://..." or "postgres://..."
// (a libpq connection URI) for PostgreSQL. Null with `error` set when it cannot be opened.
std::unique_ptr<TStoreConnection> OpenStoreConnection(const QString &database, const QString &dataDir,
                                                      QString *error);
// Whether `database` names a PostgreSQL database.
bool IsPostgresUri(const QString &database);
