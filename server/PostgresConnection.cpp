/*
 * Implements TStoreConnection and TStoreCursor over libpq. A cursor rewrites the "?" placeholders
 * of its SQL as "$n" and collects bound values in order, as text or as binary for blobs. On
 * execution it prepares the statement under a name unique to the connection and runs it with
 * PQexecPrepared; rows come back as text and are parsed by the readers. The Link, shared by a
 * connection and all its cursors, holds the PGconn, the last error, the statement-name counter and
 * a generation number. That number is raised on each reconnect so that cursors prepare again. For
 * each execution, bind exactly one value per placeholder, then call run() or step() repeatedly;
 * after step() call reset() before binding again, whereas run() resets by itself.
 */
#include "PostgresConnection.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The type oid sent with blob parameters, so that the server takes their binary bytes as bytea.
constexpr Oid kByteaOid = 17;

// The connection and what the cursors share of it.
struct Link
{
    PGconn *conn = nullptr;
    int generation = 0; // made again: every statement is prepared again
    int statements = 0; // names handed out
    QString lastError;

    // Records a connection-level error, prefixed with the given context.
    void takeError(const char *context)
    {
        lastError = QStringLiteral("%1: %2").arg(QLatin1String(context),
                                                 QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    }
    // Records the error message of a single failed result.
    void takeError(const PGresult *result)
    {
        lastError = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    }
    // A connection that was lost is made again (outside a transaction nothing is lost).
    bool ready()
    {
        if (PQstatus(conn) == CONNECTION_OK)
            return true;
        // PQreset reconnects with the original parameters. Prepared statements belong to a
        // session, so the generation is raised even when the reset fails, and every cursor's
        // m_prepared then differs from it.
        PQreset(conn);
        ++generation;
        if (PQstatus(conn) != CONNECTION_OK) {
            takeError("the connection to PostgreSQL was lost");
            return false;
        }
        return true;
    }
};

// Example: "SELECT a FROM t WHERE b = ? AND c = ?" becomes "... b = $1 AND c = $2" with a count of
// 2.
std::string ToPlaceholders(const char *sql, int *count)
{
    // "?" becomes "$1", "$2"...: the statements hold no "?" inside quoted text.
    std::string out;
    out.reserve(std::strlen(sql) + 16);
    int n = 0;
    for (const char *c = sql; *c; ++c) {
        if (*c == '?')
            out += '$' + std::to_string(++n);
        else
            out += *c;
    }
    *count = n;
    return out;
}

class PostgresCursor final : public TStoreCursor
{
public:
    PostgresCursor(Link &link, const char *sql) : m_link(link)
    {
        int count = 0;
        m_sql = ToPlaceholders(sql, &count);
        // The counter only grows, so each cursor of a connection gets its own name: s1, s2, and so
        // on.
        m_name = "s" + std::to_string(++link.statements);
        // All five vectors are sized once to the placeholder count, and next() refuses any value
        // beyond that count.
        m_values.resize(size_t(count));
        m_pointers.resize(size_t(count));
        m_lengths.resize(size_t(count));
        m_formats.resize(size_t(count));
        m_types.resize(size_t(count));
    }
    ~PostgresCursor() override { PQclear(m_result); }
    PostgresCursor(const PostgresCursor &) = delete;
    PostgresCursor &operator=(const PostgresCursor &) = delete;

    void bindInteger(qint64 value) override
    {
        if (std::string *slot = next(0, 0)) {
            char buffer[24];
            // The buffer of 24 characters holds any qint64 in decimal, sign included.
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
            slot->assign(buffer, end);
        }
    }
    void bindReal(double value) override
    {
        if (std::string *slot = next(0, 0)) {
            char buffer[32];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr; // shortest exact form
            slot->assign(buffer, end);
        }
    }
    void bindText(const QString &value) override
    {
        if (std::string *slot = next(0, 0)) {
            const QByteArray utf8 = value.toUtf8();
            slot->assign(utf8.constData(), size_t(utf8.size()));
        }
    }
    void bindBlob(const QByteArray &value) override
    {
        // Blobs are sent in binary format with the bytea oid. Other values are sent as text with
        // type 0.
        if (std::string *slot = next(1, kByteaOid))
            slot->assign(value.constData(), size_t(value.size()));
    }

    bool run() override
    {
        const bool ok = execute();
        // PQcmdTuples gives an empty string for a command without a row count, which atoi turns
        // into 0. Because run() resets at once, rows of a query cannot be read after it; queries
        // use step() instead.
        m_changes = ok ? std::atoi(PQcmdTuples(m_result)) : 0;
        reset();
        return ok;
    }
    bool step() override
    {
        // The first call executes, and later calls move to the next row. At the end step() returns
        // false while failed() stays false, which tells the end of the rows from an error.
        if (!m_result && !m_failed && !execute())
            return false;
        if (m_failed)
            return false;
        return ++m_row < PQntuples(m_result);
    }
    void reset() override
    {
        // Clearing m_bound makes the next binds start again at the first placeholder. The value
        // strings keep their capacity.
        PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
        m_bound = 0;
        m_failed = false;
    }
    bool failed() const override { return m_failed; }
    qint64 integer(int column) const override
    {
        const char *value = cell(column);
        // A SQL NULL or a cell outside the result reads as 0.
        return value ? std::strtoll(value, nullptr, 10) : 0;
    }
    double real(int column) const override
    {
        const char *value = cell(column);
        return value ? std::strtod(value, nullptr) : 0;
    }
    QString text(int column) const override
    {
        const char *value = cell(column);
        return value ? QString::fromUtf8(value) : QString();
    }
    QByteArray blob(int column) const override
    {
        // bytea arrives as text in the hex form "\x0a1b...".
        const char *value = cell(column);
        if (!value || std::strncmp(value, "\\x", 2) != 0)
            return {};
        // fromRawData avoids a copy, and fromHex returns bytes of its own. Example: "\\x0a1b"
        // gives the bytes 0x0a and 0x1b. A value without the "\\x" prefix gives an empty array.
        return QByteArray::fromHex(QByteArray::fromRawData(value + 2, qsizetype(std::strlen(value + 2))));
    }
    int changes() const override { return m_changes; }

private:
    std::string *next(int format, Oid type)
    {
        // A value beyond the placeholder count is dropped without an error. Too few values make
        // execute() fail with the "values bound" message.
        if (m_bound >= int(m_values.size()))
            return nullptr;
        m_formats[size_t(m_bound)] = format;
        m_types[size_t(m_bound)] = type;
        return &m_values[size_t(m_bound++)];
    }
    const char *cell(int column) const
    {
        // Returns null when there is no current row, for an out-of-range row or column, and for
        // SQL NULL.
        if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) || column >= PQnfields(m_result)
            || PQgetisnull(m_result, m_row, column))
            return nullptr;
        return PQgetvalue(m_result, m_row, column);
    }
    bool prepareOnce()
    {
        // A statement is prepared once per generation. The parameter types given are those set by
        // the binds of that first execution.
        if (m_prepared == m_link.generation)
            return true;
        PGresult *made =
            PQprepare(m_link.conn, m_name.c_str(), m_sql.c_str(), int(m_types.size()), m_types.data());
        const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
        if (ok)
            m_prepared = m_link.generation;
        else
            m_link.takeError(made);
        PQclear(made);
        return ok;
    }
    bool execute()
    {
        PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
        // Setting m_failed first means every early return leaves the cursor failed, and step()
        // then will not execute again until reset().
        m_failed = true;
        if (m_bound != int(m_values.size())) {
            m_link.lastError = QStringLiteral("%1 of %2 values bound").arg(m_bound).arg(m_values.size());
            return false;
        }
        // ready() runs first so that a reconnect raises the generation before prepareOnce compares
        // against it.
        if (!m_link.ready() || !prepareOnce())
            return false;
        for (size_t i = 0; i < m_values.size(); ++i) {
            // The pointers are refreshed on every execution, because reassigning a string may move
            // its data.
            m_pointers[i] = m_values[i].data();
            m_lengths[i] = int(m_values[i].size());
        }
        m_result = PQexecPrepared(m_link.conn, m_name.c_str(), int(m_values.size()), m_pointers.data(),
                                  m_lengths.data(), m_formats.data(), 0);
        const ExecStatusType status = PQresultStatus(m_result);
        m_failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
        if (m_failed)
            m_link.takeError(m_result);
        return !m_failed;
    }

    Link &m_link;
    std::string m_sql, m_name;
    // The values of the next run, kept with their capacity from run to run.
    std::vector<std::string> m_values;
    std::vector<const char *> m_pointers;
    std::vector<int> m_lengths, m_formats;
    std::vector<Oid> m_types; // 0: the server infers the type; bytea for blobs
    int m_bound = 0;
    int m_prepared = -1; // the link generation the statement was prepared in
    PGresult *m_result = nullptr;
    int m_row = -1;
    int m_changes = 0;
    bool m_failed = false;
};

// Drops every notice that the server sends.
void IgnoreNotice(void *, const char *) {}

class PostgresConnection final : public TStoreConnection
{
public:
    Link link;

    ~PostgresConnection() override
    {
        forgetStatements();
        PQfinish(link.conn);
    }
    Dialect dialect() const override { return Dialect::Postgres; }
    bool exec(const char *sql) override
    {
        if (!link.ready())
            return false;
        // PQexec without parameters may run several statements in one call, which is why
        // execScript can reuse exec.
        PGresult *result = PQexec(link.conn, sql);
        bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        // COMMIT of a transaction that failed half-way answers "ROLLBACK": not committed.
        if (ok && std::strcmp(sql, "COMMIT") == 0 && std::strcmp(PQcmdStatus(result), "COMMIT") != 0) {
            link.lastError = QStringLiteral("the transaction was rolled back");
            ok = false;
        } else if (!ok) {
            link.takeError(result);
        }
        PQclear(result);
        return ok;
    }
    bool execScript(const char *sql) override { return exec(sql); }
    QString lastError() const override { return link.lastError; }

protected:
    std::unique_ptr<TStoreCursor> makeCursor(const char *sql) override
    {
        // Each cursor keeps a reference to this connection's link, so the cursor must be destroyed
        // before the connection.
        return std::make_unique<PostgresCursor>(link, sql);
    }
};

} // namespace

std::unique_ptr<TStoreConnection> OpenPostgresConnection(const QString &uri, QString *error)
{
    auto connection = std::make_unique<PostgresConnection>();
    // The address, then UTF-8 on the wire whatever the address or the environment say (kept
    // when the connection is made again).
    const QByteArray address = uri.toUtf8();
    const char *const keywords[] = {"dbname", "client_encoding", nullptr};
    const char *const values[] = {address.constData(), "UTF8", nullptr};
    // The final 1 makes libpq expand the dbname value as a full connection string or URI. The
    // client_encoding entry comes after it, so that entry takes precedence.
    connection->link.conn = PQconnectdbParams(keywords, values, 1);
    // PQconnectdbParams returns null only when the connection object cannot be allocated. On
    // failure the unique_ptr destroys the connection, which finishes any half-made PGconn.
    if (!connection->link.conn || PQstatus(connection->link.conn) != CONNECTION_OK) {
        if (error)
            *error = QStringLiteral("cannot connect to PostgreSQL: %1")
                         .arg(connection->link.conn
                                  ? QString::fromUtf8(PQerrorMessage(connection->link.conn)).trimmed()
                                  : QStringLiteral("out of memory"));
        return nullptr;
    }
    // "already exists, skipping" and the like are not the server's log's business.
    PQsetNoticeProcessor(connection->link.conn, IgnoreNotice, nullptr);
    return connection;
}
