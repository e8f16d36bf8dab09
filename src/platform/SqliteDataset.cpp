/*
 * Provides a client-side cursor over one SQL select, plus a field accessor, on top of the
 * connection in SqliteDatabase. When withRowidColumn recognises a plain single-table select, open
 * prepares it with a hidden rowid column appended. open then steps rows lazily into m_rows, and a
 * row stepped past without being read is filled later by a second run of the same statement,
 * checked by rowid. SqliteField reads a cell through cell() and converts between the stored
 * variant and the requested type. edit and append copy a row into m_buffer, and setCell marks
 * changed columns. post writes those to the base table by rowid, after finishPendingReads has made
 * every dataset read its remaining rows.
 */
#include "platform/SqliteDataset.h"

#include "platform/DateTime.h"
#include "platform/SqliteDatabase.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

namespace {

struct StatementDeleter
{
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

using Value = SqliteDataset::Value;

// A shared null, so cell() can return a reference even when the current row cannot be loaded.
const Value &nullValue()
{
    static const Value value;
    return value;
}

// ---- Finding the one base table of a simple select -------------------------------------

struct Token
{
    // start and length count QChars in the SQL text; depth is the bracket nesting level at the
    // token, 0 at the top level.
    enum Kind { Word, QuotedName, Literal, Symbol } kind;
    qsizetype start;
    qsizetype length;
    int depth;
};

std::vector<Token> tokenize(const QString &sql)
{
    std::vector<Token> tokens;
    int depth = 0;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // A doubled closing quote inside ' " ` counts as an escaped quote; for ] it does not. An
    // unterminated quote runs to the end of the text.
    auto skipQuoted = [&](QChar close) {
        ++i;
        while (i < n) {
            if (sql[i] == close) {
                if (close != u']' && i + 1 < n && sql[i + 1] == close) {
                    i += 2;
                    continue;
                }
                ++i;
                return;
            }
            ++i;
        }
    };
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unterminated block comment swallows the rest of the text.
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'') {
            skipQuoted(u'\'');
            tokens.push_back({Token::Literal, start, i - start, depth});
        } else if (c == u'"' || c == u'`' || c == u'[') {
            skipQuoted(c == u'[' ? QChar(u']') : c);
            tokens.push_back({Token::QuotedName, start, i - start, depth});
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'$'))
                ++i;
            tokens.push_back({Token::Word, start, i - start, depth});
        } else {
            // The depth drops before a ')' is pushed, so each bracket pair shares one depth: in
            // "count(x)", '(' and ')' are at 0 and x is at 1.
            if (c == u')')
                --depth;
            tokens.push_back({Token::Symbol, start, 1, depth});
            if (c == u'(')
                ++depth;
            ++i;
        }
    }
    return tokens;
}

bool isWord(const QString &sql, const Token &token, QLatin1String word)
{
    return token.kind == Token::Word
           && QStringView(sql).mid(token.start, token.length).compare(word, Qt::CaseInsensitive) == 0;
}

bool isAnyWord(const QString &sql, const Token &token, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (isWord(sql, token, QLatin1String(word)))
            return true;
    }
    return false;
}

bool isSymbol(const QString &sql, const Token &token, QChar symbol)
{
    // Symbol tokens are always one character long, so comparing the first character is enough.
    return token.kind == Token::Symbol && sql[token.start] == symbol;
}

// The text `sql` with ", <table or alias>.rowid" added as the last result column, or an
// empty text when the statement is not a plain select over exactly one table.
QString withRowidColumn(const QString &sql)
{
    const std::vector<Token> tokens = tokenize(sql);
    const size_t count = tokens.size();
    // At least select, a column, from and a table are needed. A "select distinct" is rejected
    // because its rows need not match single table rows.
    if (count < 4 || !isWord(sql, tokens[0], QLatin1String("select"))
        || isAnyWord(sql, tokens[1], {"distinct"}))
        return {};
    size_t from = 1;
    // Finds the first top-level from, passing over one inside a subquery in the column list. With
    // no from at all, the position reaches count and the check below returns empty. An aggregate
    // call is rejected at any depth, including inside a subquery.
    for (; from < count; ++from) {
        const Token &token = tokens[from];
        if (token.depth == 0 && isWord(sql, token, QLatin1String("from")))
            break;
        // An aggregate folds many rows into one: such a row has no single rowid.
        if (from + 1 < count && isSymbol(sql, tokens[from + 1], u'(')
            && isAnyWord(sql, token, {"count", "sum", "min", "max", "avg", "total", "group_concat"}))
            return {};
    }
    size_t at = from + 1;
    if (at >= count || (tokens[at].kind != Token::Word && tokens[at].kind != Token::QuotedName))
        return {};
    const Token table = tokens[at++];
    // The qualifier defaults to the table name and is replaced by an alias when one follows.
    Token qualifier = table;
    const std::initializer_list<const char *> clauseWords = {
        "where",  "order",     "limit", "group",   "having", "window", "union",
        "except", "intersect", "join",  "natural", "left",   "right",  "full",
        "inner",  "cross",     "outer", "indexed", "not",    "on",     "using"};
    if (at < count && isWord(sql, tokens[at], QLatin1String("as")))
        ++at;
    // An alias is a quoted name, or a word that is not a clause keyword: "from words w where"
    // gives w, while in "from words where" the word where keeps words.
    if (at < count
        && (tokens[at].kind == Token::QuotedName
            || (tokens[at].kind == Token::Word && !isAnyWord(sql, tokens[at], clauseWords))))
        qualifier = tokens[at++];
    // After the table and alias, only the end, ';', where, order or limit may follow. A comma for
    // a second table or any join word rejects the statement.
    if (at < count && !isSymbol(sql, tokens[at], u';')
        && !isAnyWord(sql, tokens[at], {"where", "order", "limit"}))
        return {};
    // Grouping or compound keywords later at the top level reject the statement; inside a where
    // subquery they are allowed.
    for (; at < count; ++at) {
        if (tokens[at].depth == 0
            && (isAnyWord(sql, tokens[at], {"group", "having", "union", "except", "intersect", "window"})))
            return {};
    }
    const QString name = sql.mid(qualifier.start, qualifier.length);
    const qsizetype insertAt = tokens[from].start;
    // The column is inserted just before from, so it becomes the last result column: "select a, b
    // from t where x" becomes "select a, b , t.rowid from t where x".
    return sql.left(insertAt) + QLatin1String(", ") + name + QLatin1String(".rowid ") + sql.mid(insertAt);
}

// ---- Values ------------------------------------------------------------------------------

Value columnValue(sqlite3_stmt *stmt, int column)
{
    // The stored type of the value in this row decides the variant alternative; NULL becomes
    // monostate.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        // The length comes from column_bytes after the text call, so embedded NUL characters are
        // kept.
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QByteArray(data, sqlite3_column_bytes(stmt, column));
    }
    default: return {};
    }
}

int bindValue(sqlite3_stmt *stmt, int parameter, const Value &value)
{
    if (const auto *i = std::get_if<qint64>(&value))
        return sqlite3_bind_int64(stmt, parameter, *i);
    if (const auto *d = std::get_if<double>(&value))
        return sqlite3_bind_double(stmt, parameter, *d);
    if (const auto *text = std::get_if<QString>(&value)) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this branch
        // returns.
        const QByteArray utf8 = text->toUtf8();
        return sqlite3_bind_text64(stmt, parameter, utf8.constData(), sqlite3_uint64(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (const auto *bytes = std::get_if<QByteArray>(&value))
        return sqlite3_bind_blob64(stmt, parameter, bytes->constData(), sqlite3_uint64(bytes->size()),
                                   SQLITE_TRANSIENT);
    // Only the monostate alternative reaches this line, and it binds as SQL NULL.
    return sqlite3_bind_null(stmt, parameter);
}

QString quotedName(const QString &name)
{
    QString quoted = name;
    // Inner quotes are doubled, so a"b becomes "a""b", keeping any name usable as an identifier.
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

qint64 roundToInt64(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::nearbyint(value);
    // Compares against 2^63 as a double. Values at or beyond either end clamp, and NaN or infinity
    // give 0. Under the default rounding mode, 2.5 rounds to 2 and 3.5 to 4.
    if (rounded >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(rounded);
}

std::optional<double> textAsNumber(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are ignored, but the rest must parse completely; "12abc" gives no value.
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Column names are compared without regard to case. Nearly all are ASCII and are looked up
// once per field per row, so that case is served from bytes prepared when the statement
// is opened; Qt's full comparison runs only for other characters.
char asciiLower(uchar c)
{
    return char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// UTF-16 names always take Qt's comparison, and so do table names that were not pure ASCII, which
// have an empty ascii.
bool sameName(QAnyStringView wanted, const QString &name, const QByteArray &ascii, const QByteArray &folded)
{
    const auto slow = [&] { return QAnyStringView::compare(wanted, name, Qt::CaseInsensitive) == 0; };
    return wanted.visit([&](auto view) -> bool {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            return slow();
        } else {
            // UTF-8 or Latin-1 bytes against an ASCII name.
            if (ascii.isEmpty())
                return slow();
            const auto *bytes = reinterpret_cast<const uchar *>(view.data());
            const qsizetype size = view.size();
            // A Latin-1 name of a different byte length also has a different character count, so
            // it cannot match. For UTF-8, multibyte characters break that link, so only UTF-8
            // falls back to Qt.
            if (size != ascii.size())
                return std::is_same_v<decltype(view), QUtf8StringView> && slow();
            if (std::memcmp(bytes, ascii.constData(), size_t(size)) == 0)
                return true;
            for (qsizetype i = 0; i < size; ++i) {
                // A non-ASCII byte in the wanted name goes to Qt's full comparison; otherwise each
                // lowered byte must equal the pre-lowered name byte.
                if (bytes[i] >= 0x80)
                    return slow();
                if (asciiLower(bytes[i]) != folded[i])
                    return false;
            }
            return true;
        }
    });
}

} // namespace

// ---- SqliteField -------------------------------------------------------------------------

QString SqliteField::name() const
{
    // A default-constructed field has no dataset: it reads as empty, null or zero, and every
    // setter returns false.
    return m_dataset ? m_dataset->fieldName(m_column) : QString();
}

bool SqliteField::isNull() const
{
    return !m_dataset || std::holds_alternative<std::monostate>(m_dataset->cell(m_column));
}

QVariant SqliteField::value() const
{
    if (!m_dataset)
        return {};
    const Value &v = m_dataset->cell(m_column);
    if (const auto *i = std::get_if<qint64>(&v))
        return QVariant(qlonglong(*i));
    if (const auto *d = std::get_if<double>(&v))
        return QVariant(*d);
    if (const auto *text = std::get_if<QString>(&v))
        return QVariant(*text);
    if (const auto *bytes = std::get_if<QByteArray>(&v))
        return QVariant(*bytes);
    return {};
}

// Text is tried as an integer first, so "9007199254740993" keeps precision a double would lose.
// Otherwise it is parsed as a number and rounded, so " 3.6 " gives 4. Blobs, null and unparseable
// text give 0.
qint64 SqliteField::asLargeInt() const
{
    if (!m_dataset)
        return 0;
    const Value &v = m_dataset->cell(m_column);
    if (const auto *i = std::get_if<qint64>(&v))
        return *i;
    if (const auto *d = std::get_if<double>(&v))
        return roundToInt64(*d);
    if (const auto *text = std::get_if<QString>(&v)) {
        bool ok = false;
        const qint64 whole = text->trimmed().toLongLong(&ok);
        if (ok)
            return whole;
        const auto number = textAsNumber(*text);
        return number ? roundToInt64(*number) : 0;
    }
    return 0;
}

int SqliteField::asInteger() const
{
    const qint64 value = asLargeInt();
    // Clamped rather than truncated, so 3000000000 becomes 2147483647.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double SqliteField::asFloat() const
{
    if (!m_dataset)
        return 0.0;
    const Value &v = m_dataset->cell(m_column);
    if (const auto *i = std::get_if<qint64>(&v))
        return double(*i);
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *text = std::get_if<QString>(&v))
        return textAsNumber(*text).value_or(0.0);
    return 0.0;
}

QString SqliteField::asText() const
{
    if (!m_dataset)
        return {};
    const Value &v = m_dataset->cell(m_column);
    if (const auto *text = std::get_if<QString>(&v))
        return *text;
    if (const auto *i = std::get_if<qint64>(&v))
        return QString::number(*i);
    // Uses 15 significant digits, so 0.1 prints as "0.1" and not as its full binary expansion.
    if (const auto *d = std::get_if<double>(&v))
        return QString::number(*d, 'g', 15);
    if (const auto *bytes = std::get_if<QByteArray>(&v))
        return QString::fromUtf8(*bytes);
    return {};
}

double SqliteField::asDateTime() const
{
    if (!m_dataset)
        return 0.0;
    const Value &v = m_dataset->cell(m_column);
    // Numeric text is taken as a day number as it stands. Other text is parsed as ISO date and
    // time, and fails to 0.
    if (const auto *text = std::get_if<QString>(&v)) {
        if (const auto number = textAsNumber(*text))
            return *number;
        QString iso = text->trimmed();
        // A space separating date and time is replaced with 'T', so Qt's ISO parser also accepts
        // SQLite's usual text form.
        if (iso.size() > 10 && iso[10] == u' ')
            iso[10] = u'T';
        const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
        return parsed.isValid() ? toDayNumber(parsed) : 0.0;
    }
    return asFloat();
}

QByteArray SqliteField::loadBlob() const
{
    if (!m_dataset)
        return {};
    const Value &v = m_dataset->cell(m_column);
    if (const auto *bytes = std::get_if<QByteArray>(&v))
        return *bytes;
    // Null gives an empty array, and numbers give their text form encoded as UTF-8.
    if (std::holds_alternative<std::monostate>(v))
        return {};
    return asText().toUtf8();
}

bool SqliteField::setAsInteger(qint64 value) const
{
    return m_dataset && m_dataset->setCell(m_column, value);
}

bool SqliteField::setAsText(const QString &value) const
{
    return m_dataset && m_dataset->setCell(m_column, value);
}

bool SqliteField::setAsFloat(double value) const
{
    return m_dataset && m_dataset->setCell(m_column, value);
}

bool SqliteField::setAsDateTime(double dayNumber) const
{
    // Stored as a day-number float, the same form toDayNumber produces.
    return setAsFloat(dayNumber);
}

bool SqliteField::setNull() const
{
    return m_dataset && m_dataset->setCell(m_column, Value());
}

bool SqliteField::saveBlob(const QByteArray &bytes) const
{
    return m_dataset && m_dataset->setCell(m_column, bytes);
}

bool SqliteField::setValue(const QVariant &value) const
{
    // A null variant of any type is written as SQL NULL, before the type is examined.
    if (value.isNull())
        return setNull();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return setAsInteger(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return setAsFloat(value.toDouble());
    case QMetaType::QByteArray: return saveBlob(value.toByteArray());
    // Date-times are stored as day numbers; any other type goes through its string conversion.
    case QMetaType::QDateTime: return setAsDateTime(toDayNumber(value.toDateTime()));
    default: return setAsText(value.toString());
    }
}

// ---- SqliteDataset -----------------------------------------------------------------------

SqliteDataset::SqliteDataset(SqliteDatabase *database) : m_database(database)
{
    // Registering lets the connection flush this dataset's lazy reads before writes and release
    // its statement on close.
    if (m_database)
        m_database->attach(this);
}

SqliteDataset::~SqliteDataset()
{
    releaseStatement();
    // Detaches only while the connection exists; connectionClosing sets m_database to null.
    if (m_database)
        m_database->detach(this);
}

void SqliteDataset::connectionClosing()
{
    releaseStatement();
    // After this, open fails with "database not open", because the dataset has no connection to
    // return to.
    m_database = nullptr;
}

bool SqliteDataset::fail(const QString &text) const
{
    // Declared const so lazy reads through const methods can still record their error.
    m_lastError = text;
    return false;
}

bool SqliteDataset::failFromDatabase(const char *context) const
{
    const char *message =
        m_database && m_database->handle() ? sqlite3_errmsg(m_database->handle()) : "database not open";
    return fail(QStringLiteral("%1: %2").arg(QLatin1String(context), QString::fromUtf8(message)));
}

void SqliteDataset::close()
{
    // Keeps the prepared statement and column names so open can reuse them; releaseStatement drops
    // those as well.
    stopReading();
    releaseRerun();
    m_rows.clear();
    m_skipped = false;
    m_buffer = {};
    m_changed.clear();
    m_current = 0;
    m_hint = 0;
    m_state = State::Inactive;
}

void SqliteDataset::stopReading() const
{
    // Reset rewinds the statement so a reopen can step it from the first row again.
    if (m_reading)
        sqlite3_reset(m_stmt);
    m_reading = false;
}

void SqliteDataset::releaseRerun() const
{
    if (m_rerun)
        sqlite3_finalize(m_rerun);
    m_rerun = nullptr;
    // -1 means the rerun statement has not yet produced any row.
    m_rerunRow = -1;
}

void SqliteDataset::releaseStatement()
{
    close();
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_preparedSql.clear();
    m_names.clear();
    m_asciiNames.clear();
    m_foldedNames.clear();
    m_origins.clear();
    m_rowidColumn = -1;
    m_baseTable.clear();
}

bool SqliteDataset::open(const QString &sql)
{
    close();
    m_sql = sql;
    if (!m_database || !m_database->isOpen())
        return fail(QStringLiteral("database not open"));
    // Reopening the same text (a page query, a slot in a loop) runs the prepared
    // statement again instead of parsing it anew.
    const bool reused = m_stmt && sql == m_preparedSql;
    // Reopening the same text keeps the prepared statement and its column information.
    if (!reused) {
        releaseStatement();
        const QString withRowid = withRowidColumn(sql);
        // Tries the rewritten text with the rowid first. When no rewrite exists or it fails to
        // prepare, the original text is prepared without a rowid and has no base table. Any error
        // left by the first attempt is cleared by a successful open.
        if ((withRowid.isEmpty() || !prepare(withRowid, true)) && !prepare(sql, false))
            return false;
        m_preparedSql = sql;
        readColumns();
    }
    // A client-side cursor never sees writes made after it was opened; the same holds
    // for the other open datasets when this statement writes (it may, via a function).
    if (!sqlite3_stmt_readonly(m_stmt))
        m_database->finishPendingReads();
    m_state = State::Browse;
    m_reading = true;
    m_lastError.clear();
    // Steps to the first row so eof() is known at once after opening.
    const bool fetched = fetchOne();
    // SQLite prepares a statement again by itself after a schema change; should that
    // have changed the columns ("select *"), start over with fresh column information.
    const int expectedColumns = int(m_names.size()) + (m_rowidColumn >= 0 ? 1 : 0);
    // When the column count changed, the recursive open runs with no reused statement, because
    // releaseStatement cleared m_stmt; it therefore recurses only once.
    if (reused && sqlite3_column_count(m_stmt) != expectedColumns) {
        releaseStatement();
        return open(sql);
    }
    // A result with no rows is success; only a step error, recorded by fetchOne, fails the open.
    if (!fetched && !m_lastError.isEmpty()) {
        close();
        return false;
    }
    return true;
}

bool SqliteDataset::prepare(const QString &sql, bool readRowid)
{
    sqlite3 *db = m_database->handle();
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, &tail) != SQLITE_OK)
        return failFromDatabase("prepare");
    Statement stmt(raw);
    if (!stmt)
        return fail(QStringLiteral("empty statement"));
    sqlite3_stmt *extra = nullptr;
    const int rest = int(utf8.constData() + utf8.size() - tail);
    if (sqlite3_prepare_v2(db, tail, rest, &extra, nullptr) != SQLITE_OK || extra) {
        sqlite3_finalize(extra);
        return fail(QStringLiteral("more than one statement in: %1").arg(sql));
    }
    const int columns = sqlite3_column_count(stmt.get());
    // A statement with no result columns, such as an insert, is refused; a dataset only browses
    // rows.
    if (columns == 0)
        return fail(QStringLiteral("statement returns no rows: %1").arg(sql));
    if (readRowid) {
        // A null table name means the appended rowid does not come straight from a table. The
        // function returns false without a message, so open falls back to the plain text.
        const char *table = sqlite3_column_table_name(stmt.get(), columns - 1);
        if (!table)
            return false;
        m_baseTable = QString::fromUtf8(table);
        m_rowidColumn = columns - 1;
    }
    // Ownership moves to m_stmt; it is finalised in releaseStatement.
    m_stmt = stmt.release();
    return true;
}

void SqliteDataset::readColumns()
{
    // The hidden rowid column is left out of m_names, so field indexes and fieldCount never
    // include it.
    const int columns = m_rowidColumn >= 0 ? m_rowidColumn : sqlite3_column_count(m_stmt);
    m_names.reserve(size_t(columns));
    m_origins.reserve(size_t(columns));
    for (int i = 0; i < columns; ++i) {
        const QByteArray name(sqlite3_column_name(m_stmt, i));
        m_names.push_back(QString::fromUtf8(name));
        // Non-ASCII names store empty byte arrays, which routes their lookups to sameName's slow
        // comparison.
        const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
        m_asciiNames.push_back(ascii ? name : QByteArray());
        QByteArray folded = name;
        for (char &c : folded)
            c = asciiLower(uchar(c));
        m_foldedNames.push_back(ascii ? folded : QByteArray());
        const char *origin = sqlite3_column_origin_name(m_stmt, i);
        const char *table = sqlite3_column_table_name(m_stmt, i);
        // Only columns that come directly from the base table get an origin. Expressions and
        // columns of other tables stay empty, and post refuses to write them.
        const bool ownColumn =
            origin && table && m_baseTable.compare(QString::fromUtf8(table), Qt::CaseInsensitive) == 0;
        m_origins.push_back(ownColumn ? QString::fromUtf8(origin) : QString());
    }
}

bool SqliteDataset::fetchOne(bool read) const
{
    if (!m_reading)
        return false;
    // The row the statement stood on is left unread if nobody read it.
    if (!m_rows.empty() && !m_rows.back().loaded)
        m_skipped = true;
    // fetchOne returns false when not reading, so calling it after the end of the result is
    // harmless.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        Row row;
        row.loaded = false;
        // The rowid is read at step time, even when the cells are not, so a later rerun can check
        // it is the same row.
        if (m_rowidColumn >= 0)
            row.rowid = sqlite3_column_int64(m_stmt, m_rowidColumn);
        if (read)
            copyRow(m_stmt, row);
        m_rows.push_back(std::move(row));
        return true;
    }
    // A step error is recorded in m_lastError, but reading stops either way.
    if (rc != SQLITE_DONE)
        failFromDatabase("read");
    stopReading();
    return false;
}

void SqliteDataset::copyRow(sqlite3_stmt *stmt, Row &row) const
{
    // Copies only the visible fields, never the hidden rowid column.
    const int columns = int(m_names.size());
    row.cells.clear();
    row.cells.reserve(size_t(columns));
    for (int i = 0; i < columns; ++i)
        row.cells.push_back(columnValue(stmt, i));
    row.loaded = true;
}

bool SqliteDataset::loadRow(int index) const
{
    Row &row = m_rows[size_t(index)];
    if (row.loaded)
        return true;
    // The newest row is still the statement's current row, so its cells can be read directly.
    if (m_reading && index == int(m_rows.size()) - 1) {
        copyRow(m_stmt, row);
        return true;
    }
    // Rows stepped over are read by a second run of the same statement. Until the
    // connection writes (which reads them all first), it gives the same rows in the same
    // order; the rowid, where there is one, confirms it.
    if (!m_rerun || m_rerunRow >= index) {
        // A statement can only step forward, so the rerun restarts when it is missing or already
        // at or past the wanted row. If it stands at row 5 and row 2 is wanted, it runs again from
        // the start.
        releaseRerun();
        if (!m_database || !m_database->handle())
            return fail(QStringLiteral("database not open"));
        if (sqlite3_prepare_v2(m_database->handle(), sqlite3_sql(m_stmt), -1, &m_rerun, nullptr)
            != SQLITE_OK) {
            releaseRerun();
            return failFromDatabase("read again");
        }
    }
    // From a fresh rerun (-1), reaching index 3 takes four steps.
    while (m_rerunRow < index) {
        if (sqlite3_step(m_rerun) != SQLITE_ROW) {
            releaseRerun();
            return fail(QStringLiteral("row %1 is no longer there: %2").arg(index).arg(m_sql));
        }
        ++m_rerunRow;
    }
    // On a rowid mismatch the row stays unloaded and the error is recorded.
    if (m_rowidColumn >= 0 && sqlite3_column_int64(m_rerun, m_rowidColumn) != row.rowid)
        return fail(QStringLiteral("row %1 has changed: %2").arg(index).arg(m_sql));
    copyRow(m_rerun, row);
    return true;
}

void SqliteDataset::loadSkippedRows() const
{
    if (!m_skipped)
        return;
    // Loaded rows return at once, so the rerun walks forward through the skipped rows in one pass.
    // Failures are only recorded here.
    for (int i = 0; i < int(m_rows.size()); ++i)
        loadRow(i);
    releaseRerun();
    m_skipped = false;
}

void SqliteDataset::fetchAll() const
{
    // The current row is read first, because stepping on would otherwise leave it skipped.
    if (m_reading && !m_rows.empty())
        loadRow(int(m_rows.size()) - 1); // the row the statement stands on
    // Passing true copies every newly stepped row, so fetching to the end leaves no new skipped
    // rows.
    while (fetchOne(true)) {
    }
    loadSkippedRows();
}

void SqliteDataset::first()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        // A pending edit or insert is posted first; if posting fails the cursor does not move.
        if (!post())
            return;
    }
    m_current = 0;
}

void SqliteDataset::next()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        if (!post())
            return;
    }
    // Rows are fetched one at a time; eof becomes true only after a fetch past the last row finds
    // none.
    if (m_current < int(m_rows.size()))
        ++m_current;
    if (m_current == int(m_rows.size()))
        fetchOne();
}

bool SqliteDataset::eof() const
{
    // While inserting, the buffer is the current row, so eof is false.
    if (m_state == State::Insert)
        return false;
    return m_current >= int(m_rows.size());
}

int SqliteDataset::recordCount()
{
    // Counting reads the rows as it goes: reading a skipped row later would run the
    // statement again, which for a search over every headword costs a second scan.
    fetchAll();
    return int(m_rows.size());
}

QString SqliteDataset::fieldName(int index) const
{
    return index >= 0 && index < fieldCount() ? m_names[size_t(index)] : QString();
}

int SqliteDataset::fieldIndex(QAnyStringView name) const
{
    if (!isActive())
        return -1;
    // Callers read a row's fields in the same order every time: start where the last
    // lookup ended, so the usual lookup is one comparison.
    const int count = fieldCount();
    for (int step = 0; step < count; ++step) {
        // The search starts at m_hint and wraps around. With fields a, b, c, after a is looked up
        // b is found on the first comparison, and after c the hint wraps back to a.
        const int i = (m_hint + step) % count;
        if (sameName(name, m_names[size_t(i)], m_asciiNames[size_t(i)], m_foldedNames[size_t(i)])) {
            m_hint = i + 1 < count ? i + 1 : 0;
            return i;
        }
    }
    return -1;
}

SqliteField SqliteDataset::fieldByName(QAnyStringView name)
{
    const int index = fieldIndex(name);
    if (index < 0) {
        m_lastError = QStringLiteral("no field named %1").arg(name.toString());
        return {};
    }
    return SqliteField(this, index);
}

SqliteField SqliteDataset::field(int index)
{
    if (index < 0 || index >= fieldCount())
        return {};
    return SqliteField(this, index);
}

const Value &SqliteDataset::cell(int column) const
{
    // During edit or insert, reads come from the buffer, so fields show pending values before
    // post.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.cells[size_t(column)];
    // Loading may rerun the statement; if that fails the cell reads as null.
    if (m_current < 0 || m_current >= int(m_rows.size()) || !loadRow(m_current))
        return nullValue();
    return m_rows[size_t(m_current)].cells[size_t(column)];
}

bool SqliteDataset::setCell(int column, Value value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        return fail(QStringLiteral("dataset is not in edit or insert state"));
    m_buffer.cells[size_t(column)] = std::move(value);
    // Only marked columns are written by post; an unmarked column keeps its stored value.
    m_changed[size_t(column)] = true;
    return true;
}

bool SqliteDataset::edit()
{
    if (m_state == State::Edit)
        return true;
    if (m_state != State::Browse)
        return fail(QStringLiteral("dataset is not open for browsing"));
    if (!isEditable())
        return fail(QStringLiteral("dataset is read-only: %1").arg(m_sql));
    if (eof())
        return fail(QStringLiteral("no current row to edit"));
    // A skipped row has no cells yet, so it is loaded before being copied into the buffer.
    if (!loadRow(m_current))
        return false;
    // The buffer copy includes the rowid, which postEdit uses to find the row.
    m_buffer = m_rows[size_t(m_current)];
    m_changed.assign(m_names.size(), false);
    m_state = State::Edit;
    return true;
}

bool SqliteDataset::append()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        if (!post())
            return false;
    }
    if (m_state != State::Browse)
        return fail(QStringLiteral("dataset is not open for browsing"));
    if (!isEditable())
        return fail(QStringLiteral("dataset is read-only: %1").arg(m_sql));
    // A new buffer with one null cell per visible field.
    m_buffer = Row{std::vector<Value>(m_names.size()), 0, true};
    m_changed.assign(m_names.size(), false);
    // Remembered so that cancel returns the cursor to where it was.
    m_beforeInsert = m_current;
    m_state = State::Insert;
    return true;
}

void SqliteDataset::cancel()
{
    if (m_state == State::Insert)
        m_current = m_beforeInsert;
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_buffer = {};
    m_changed.clear();
}

bool SqliteDataset::post()
{
    if (m_state == State::Browse)
        return true;
    if (m_state == State::Inactive)
        return fail(QStringLiteral("dataset is not open"));
    // Every changed field is checked before anything is written, so a refused post changes nothing
    // in the file.
    for (size_t i = 0; i < m_changed.size(); ++i) {
        if (m_changed[i] && m_origins[i].isEmpty())
            return fail(QStringLiteral("field %1 is not a column of %2").arg(m_names[i], m_baseTable));
    }
    if (!m_database || !m_database->isOpen())
        return fail(QStringLiteral("database not open"));
    // Every dataset on the connection, this one included, reads its remaining rows before the
    // write, so lazy reads show the data as it was before the write.
    m_database->finishPendingReads();
    const bool written = m_state == State::Edit ? postEdit() : postInsert();
    if (written) {
        m_state = State::Browse;
        m_buffer = {};
        m_changed.clear();
    }
    return written;
}

bool SqliteDataset::postEdit()
{
    QStringList assignments;
    std::vector<const Value *> values;
    for (size_t i = 0; i < m_changed.size(); ++i) {
        if (!m_changed[i])
            continue;
        assignments << quotedName(m_origins[i]) + QLatin1String(" = ?");
        values.push_back(&m_buffer.cells[i]);
    }
    // With nothing changed no statement runs, and the post succeeds.
    if (values.empty()) {
        return true;
    }
    const QString sql = QStringLiteral("update %1 set %2 where rowid = ?")
                            .arg(quotedName(m_baseTable), assignments.join(QLatin1String(", ")));
    sqlite3 *db = m_database->handle();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        return failFromDatabase("update");
    Statement stmt(raw);
    int parameter = 1;
    for (const Value *value : values)
        bindValue(stmt.get(), parameter++, *value);
    sqlite3_bind_int64(stmt.get(), parameter, m_buffer.rowid);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
        return failFromDatabase("update");
    // Any count other than one means the row is gone, for example deleted through another dataset.
    if (sqlite3_changes(db) != 1)
        return fail(QStringLiteral("the edited row no longer exists in %1").arg(m_baseTable));
    // Reads the row back so defaults, triggers and column affinity show in the cursor; text "5"
    // set in an integer column comes back as 5.
    Row row = m_buffer;
    if (!refreshRow(row))
        return false;
    m_rows[size_t(m_current)] = std::move(row);
    return true;
}

bool SqliteDataset::postInsert()
{
    QStringList columns;
    QStringList marks;
    std::vector<const Value *> values;
    for (size_t i = 0; i < m_changed.size(); ++i) {
        if (!m_changed[i])
            continue;
        columns << quotedName(m_origins[i]);
        marks << QStringLiteral("?");
        values.push_back(&m_buffer.cells[i]);
    }
    // When no field was set, the table's defaults fill the row.
    const QString sql = values.empty()
                            ? QStringLiteral("insert into %1 default values").arg(quotedName(m_baseTable))
                            : QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(quotedName(m_baseTable), columns.join(QLatin1String(", ")),
                                       marks.join(QLatin1String(", ")));
    sqlite3 *db = m_database->handle();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        return failFromDatabase("insert");
    Statement stmt(raw);
    int parameter = 1;
    for (const Value *value : values)
        bindValue(stmt.get(), parameter++, *value);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
        return failFromDatabase("insert");
    Row row = m_buffer;
    row.rowid = sqlite3_last_insert_rowid(db);
    refreshRow(row); // the row is in the file; a failed read-back only leaves the set values
    m_rows.push_back(std::move(row));
    // The new row is appended at the end whatever the query's order, and becomes current.
    m_current = int(m_rows.size()) - 1;
    return true;
}

bool SqliteDataset::refreshRow(Row &row)
{
    QStringList columns;
    std::vector<int> fields;
    // Only columns of the base table can be read back; the other fields keep their buffer values.
    for (size_t i = 0; i < m_origins.size(); ++i) {
        if (m_origins[i].isEmpty())
            continue;
        columns << quotedName(m_origins[i]);
        fields.push_back(int(i));
    }
    if (fields.empty())
        return true;
    const QString sql = QStringLiteral("select %1 from %2 where rowid = ?")
                            .arg(columns.join(QLatin1String(", ")), quotedName(m_baseTable));
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_database->handle(), sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        return failFromDatabase("read back");
    Statement stmt(raw);
    sqlite3_bind_int64(stmt.get(), 1, row.rowid);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return failFromDatabase("read back");
    for (size_t k = 0; k < fields.size(); ++k)
        row.cells[size_t(fields[k])] = columnValue(stmt.get(), int(k));
    return true;
}

bool SqliteDataset::remove()
{
    // Drops any pending edit or insert. An inactive dataset stays inactive after cancel, so the
    // state check below fails.
    cancel();
    if (m_state != State::Browse)
        return fail(QStringLiteral("dataset is not open"));
    if (!isEditable())
        return fail(QStringLiteral("dataset is read-only: %1").arg(m_sql));
    if (eof())
        return fail(QStringLiteral("no current row to delete"));
    if (!m_database || !m_database->isOpen())
        return fail(QStringLiteral("database not open"));
    m_database->finishPendingReads();
    const QString sql = QStringLiteral("delete from %1 where rowid = ?").arg(quotedName(m_baseTable));
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_database->handle(), sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        return failFromDatabase("delete");
    Statement stmt(raw);
    sqlite3_bind_int64(stmt.get(), 1, m_rows[size_t(m_current)].rowid);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
        return failFromDatabase("delete");
    // After the erase the index points at the following row, or at eof when the last row was
    // deleted.
    m_rows.erase(m_rows.begin() + m_current);
    return true;
}
