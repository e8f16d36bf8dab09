#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;
class SqliteDatabase;

// One prepared statement of a SqliteDatabase (SqliteDatabase::prepare), its values always
// bound in order, never put into the SQL text:
//
//     SqliteStatement insert = db.prepare("insert into notes(user_id, title) values(?, ?)");
//     insert.bind(userId).bind(title);
//     if (!insert.run()) ... db.lastError()
//
// run() executes a statement that returns no rows and readies it for the next set of
// values; step() advances through the rows of a query, read by column position.
// Failures are results: a statement that did not prepare is invalid, and then binds do
// nothing and run()/step() give false. Errors go to the database's lastError(). Owned by
// the caller; it must not outlive its database. Movable, not copyable.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    SqliteStatement(SqliteDatabase &database, sqlite3_stmt *statement);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    // Whether the last run() or step() failed (not merely reached the end), or the
    // statement is invalid; the reason is in the database's lastError().
    bool failed() const { return m_failed || !m_statement; }

    // The next parameter ("?" in order) from the first; a QByteArray binds a blob.
    SqliteStatement &bind(qint64 value);
    SqliteStatement &bind(int value) { return bind(qint64(value)); }
    SqliteStatement &bind(double value);
    SqliteStatement &bind(const QString &value);
    SqliteStatement &bind(const QByteArray &blob);
    SqliteStatement &bindNull();

    // Runs the statement once (rows it returns are discarded), then resets it and clears
    // its values for the next run.
    bool run();
    // The next row: true while there is one; false at the end or on an error.
    bool step();
    // Back before the first row, keeping the bound values; binding starts again at the first.
    void reset();

    int columnCount() const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const; // null gives an empty text
    QByteArray blob(int column) const;
    bool isNull(int column) const;
    // qlonglong, double, QString, QByteArray, or a null QVariant, after the stored value's type.
    QVariant value(int column) const;

private:
    void release();
    void fail(const char *context);
    void finishReadsBeforeWrite();

    SqliteDatabase *m_database = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    int m_parameter = 0;
    bool m_started = false;
    bool m_failed = false;
};
