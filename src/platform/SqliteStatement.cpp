/*
 * Wraps one SQLite prepared statement and owns its handle, finalizing it on destruction or
 * move-assignment; a move leaves the source with a null handle. Each bind call fills the next
 * positional parameter from a running counter. run() steps once, then resets the statement and
 * clears its bindings. step() walks the rows and leaves the statement as it is. Before either one
 * first touches a statement that may write, the owning database finishes its pending lazy reads.
 * Step failures are flagged in m_failed and handed to the database through takeErrorFromHandle.
 */
#include "platform/SqliteStatement.h"

#include "platform/SqliteDatabase.h"

#include <sqlite3.h>

#include <utility>

SqliteStatement::SqliteStatement(SqliteDatabase &database, sqlite3_stmt *statement)
    : m_database(&database), m_statement(statement)
{}

SqliteStatement::~SqliteStatement()
{
    release();
}

// The moved-from object keeps its database pointer but gets a null handle, so its destructor
// finalizes nothing and isValid() reports false.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_database(other.m_database), m_statement(std::exchange(other.m_statement, nullptr)),
      m_parameter(other.m_parameter), m_started(other.m_started), m_failed(other.m_failed)
{}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        // The current handle is finalized before the other's is taken over; without this the old
        // prepared statement would leak.
        release();
        m_database = other.m_database;
        m_statement = std::exchange(other.m_statement, nullptr);
        m_parameter = other.m_parameter;
        m_started = other.m_started;
        m_failed = other.m_failed;
    }
    return *this;
}

void SqliteStatement::release()
{
    // sqlite3_finalize accepts a null handle and does nothing, so releasing an invalid or
    // moved-from statement is harmless.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
}

SqliteStatement &SqliteStatement::bind(qint64 value)
{
    // Pre-incrementing makes the first bind use index 1, since SQLite numbers parameters from 1;
    // bind(a).bind(b) fills ?1 then ?2.
    sqlite3_bind_int64(m_statement, ++m_parameter, value);
    return *this;
}

SqliteStatement &SqliteStatement::bind(double value)
{
    sqlite3_bind_double(m_statement, ++m_parameter, value);
    return *this;
}

SqliteStatement &SqliteStatement::bind(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is required because the local
    // utf8 buffer is destroyed when this method returns.
    sqlite3_bind_text(m_statement, ++m_parameter, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement &SqliteStatement::bind(const QByteArray &blob)
{
    sqlite3_bind_blob(m_statement, ++m_parameter, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement &SqliteStatement::bindNull()
{
    sqlite3_bind_null(m_statement, ++m_parameter);
    return *this;
}

// A statement that may write first lets the connection's lazily read datasets fetch
// their rows, as every write through the connection does.
void SqliteStatement::finishReadsBeforeWrite()
{
    // Only statements that SQLite says may write trigger finishPendingReads, so plain selects
    // never force pending reads to complete.
    if (m_database && !sqlite3_stmt_readonly(m_statement))
        m_database->finishPendingReads();
}

bool SqliteStatement::run()
{
    if (!m_statement)
        return false;
    finishReadsBeforeWrite();
    const int rc = sqlite3_step(m_statement);
    // failed() reflects only the latest step; fail() below sets the flag again when this step went
    // wrong.
    m_failed = false;
    // Reset and clear happen whatever the result code, so the next run() starts from parameter 1
    // with no values left over from this one.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_parameter = 0;
    m_started = false;
    // SQLITE_ROW counts as success, and the row it produced is dropped by the reset above.
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    fail("exec");
    return false;
}

bool SqliteStatement::step()
{
    if (!m_statement)
        return false;
    // m_started makes pending reads finish once per pass over the rows, before the first step,
    // rather than on every row.
    if (!m_started) {
        finishReadsBeforeWrite();
        m_started = true;
    }
    const int rc = sqlite3_step(m_statement);
    m_failed = false;
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE is the normal end of the rows and leaves failed() false; any other code is
    // recorded as a failure.
    if (rc != SQLITE_DONE)
        fail("step");
    return false;
}

void SqliteStatement::reset()
{
    if (m_statement)
        sqlite3_reset(m_statement);
    m_parameter = 0;
    m_started = false;
    m_failed = false;
}

void SqliteStatement::fail(const char *context)
{
    m_failed = true;
    if (m_database)
        m_database->takeErrorFromHandle(context);
}

int SqliteStatement::columnCount() const
{
    return m_statement ? sqlite3_column_count(m_statement) : 0;
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // The length comes from sqlite3_column_bytes after the text call, so the UTF-8 bytes are read
    // by count rather than to a terminator; a NULL column gives a null pointer and therefore an
    // empty QString.
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column)) : QString();
}

QByteArray SqliteStatement::blob(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return bytes ? QByteArray(bytes, sqlite3_column_bytes(m_statement, column)) : QByteArray();
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QVariant SqliteStatement::value(int column) const
{
    // The QVariant type follows the storage class of this column in the current row, so the same
    // column can give different types on different rows.
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(integer(column)));
    case SQLITE_FLOAT: return QVariant(real(column));
    case SQLITE_TEXT: return QVariant(text(column));
    case SQLITE_BLOB: return QVariant(blob(column));
    default: return QVariant();
    }
}
