/*
 * TStoreStatement is a move-only handle to a cursor that is either kept by the connection or owned
 * by the handle alone. While it exists the cursor is marked inUse, and on destruction the cursor
 * is reset and given back. prepare() keeps one cursor per SQL literal address and builds a fresh
 * owned cursor when the kept one is busy. begin() and commit() pick the transaction SQL for the
 * dialect, and OpenStoreConnection picks the backend from the database string.
 */
#include "StoreConnection.h"

#include "PostgresConnection.h"
#include "SqliteConnection.h"

#include <cstring>
#include <utility>

TStoreStatement::TStoreStatement(TStoreCursor *kept, std::unique_ptr<TStoreCursor> own)
    : m_cursor(own ? own.get() : kept), m_own(std::move(own))
{
    if (m_cursor)
        m_cursor->inUse = true;
}

TStoreStatement::~TStoreStatement()
{
    // A moved-from handle holds null and gives nothing back.
    if (m_cursor) {
        m_cursor->reset();
        m_cursor->inUse = false;
    }
}

TStoreStatement::TStoreStatement(TStoreStatement &&other) noexcept
    : m_cursor(std::exchange(other.m_cursor, nullptr)), m_own(std::move(other.m_own))
{}

TStoreStatement &TStoreStatement::bind(qint64 value)
{
    // Binds on an invalid statement are ignored, and run() and step() then return false, so a
    // failed prepare appears as a failed result.
    if (m_cursor)
        m_cursor->bindInteger(value);
    return *this;
}

TStoreStatement &TStoreStatement::bind(double value)
{
    if (m_cursor)
        m_cursor->bindReal(value);
    return *this;
}

TStoreStatement &TStoreStatement::bind(const QString &value)
{
    if (m_cursor)
        m_cursor->bindText(value);
    return *this;
}

TStoreStatement &TStoreStatement::bind(const QByteArray &blob)
{
    if (m_cursor)
        m_cursor->bindBlob(blob);
    return *this;
}

bool TStoreStatement::run()
{
    return m_cursor && m_cursor->run();
}

void TStoreStatement::reset()
{
    if (m_cursor)
        m_cursor->reset();
}

bool TStoreStatement::step()
{
    return m_cursor && m_cursor->step();
}

TStoreStatement TStoreConnection::prepare(const char *sql)
{
    auto found = m_kept.find(sql);
    // A different SQL text can sit at an address already used as a key, so the stored text is
    // compared and a mismatched entry is rebuilt.
    if (found != m_kept.end() && found->second.sql != sql)
        found = (m_kept.erase(found), m_kept.end()); // another text at the same address
    if (found == m_kept.end()) {
        std::unique_ptr<TStoreCursor> cursor = makeCursor(sql);
        if (!cursor)
            return {nullptr, nullptr};
        found = m_kept.emplace(sql, Kept{sql, std::move(cursor)}).first;
    }
    // The same statement twice at once (one query inside another's loop): a second one.
    if (found->second.cursor->inUse)
        return {nullptr, makeCursor(sql)};
    return {found->second.cursor.get(), nullptr};
}

// On SQLite the transaction statements are kept prepared like any other: a group of marks
// costs no parsing.
bool TStoreConnection::begin()
{
    // BEGIN IMMEDIATE takes the write lock at the start instead of at the first write.
    if (dialect() == Dialect::Sqlite)
        return prepare("BEGIN IMMEDIATE").run();
    return exec("BEGIN");
}

bool TStoreConnection::commit(bool ok)
{
    const bool sqlite = dialect() == Dialect::Sqlite;
    // If ok is false, or the commit fails, a rollback is run and the result is false.
    if (ok && (sqlite ? prepare("COMMIT").run() : exec("COMMIT")))
        return true;
    if (sqlite)
        prepare("ROLLBACK").run();
    else
        exec("ROLLBACK");
    return false;
}

bool IsPostgresUri(const QString &database)
{
    return database.startsWith(QLatin1String("postgresql://"))
           || database.startsWith(QLatin1String("postgres://"));
}

std::unique_ptr<TStoreConnection> OpenStoreConnection(const QString &database, const QString &dataDir,
                                                      QString *error)
{
    // The prefix check is case-sensitive, so any other string is refused with the usage message.
    if (database.isEmpty())
        return OpenSqliteConnection(dataDir, error);
    if (IsPostgresUri(database))
        return OpenPostgresConnection(database, error);
    if (error)
        *error =
            QStringLiteral("--database takes a postgresql:// address (without it: the SQLite file in the "
                           "data folder)");
    return nullptr;
}
