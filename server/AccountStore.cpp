/*
 * Keeps the server's accounts and everything each account stores in one SQLite file in WAL mode
 * under the data folder: settings, chosen books, word marks, notes, answers and compositions. open
 * must succeed before any other call; it creates the folder and file, restricts the file to its
 * owner and creates any missing tables. Methods that read or write rows lock m_mutex around the
 * shared m_db. Those writing several rows wrap them with begin and commit in one immediate
 * transaction, which rolls back as a whole when any row fails. Passwords are kept only as salted
 * PBKDF2-HMAC-SHA256 hashes, and storeMarks updates memo rows and per-day activity totals in the
 * same transaction.
 */
#include "AccountStore.h"

#include "sync/protocol/Protocol.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Every table is keyed by user_id, and the composite primary keys are the conflict targets the
// upserts below rely on. memo is keyed on user, category, book and word; daily_activity on user,
// category and day; question_records on user and question. "if not exists" lets open run this
// against an existing file without touching its rows.
const char *const kSchema =
    "create table if not exists accounts(user_id integer primary key, login text not null unique,"
    " zone text not null, phone text not null, salt blob not null, iterations integer not null,"
    " hash blob not null, secret text not null);"
    "create table if not exists settings(user_id integer not null, key text not null, value integer not null,"
    " primary key(user_id, key));"
    "create table if not exists account_books(user_id integer not null, category integer not null,"
    " book_id integer not null, book_index integer not null default 0, primary key(user_id, category, "
    "book_id));"
    "create table if not exists memo(user_id integer not null, category integer not null, book_id integer "
    "not null,"
    " word_id integer not null, ability integer not null, count integer not null, round integer not null,"
    " time real not null, primary key(user_id, category, book_id, word_id));"
    "create table if not exists notes(note_id integer primary key, user_id integer not null, title text,"
    " body text, created real);"
    "create index if not exists notes_by_user on notes(user_id);"
    "create table if not exists item_states(user_id integer not null, kind integer not null,"
    " item_id integer not null, value integer not null, day integer not null,"
    " primary key(user_id, kind, item_id));"
    "create table if not exists fields(user_id integer not null, code integer not null, name text not null,"
    " value integer not null, primary key(user_id, code, name));"
    "create table if not exists answers(answer_id integer primary key, user_id integer not null, body text);"
    "create index if not exists answers_by_user on answers(user_id);"
    "create table if not exists question_records(user_id integer not null, question_id integer not null,"
    " answers integer not null, correct integer not null, last_day integer not null,"
    " primary key(user_id, question_id));"
    "create table if not exists compositions(composition_id integer primary key, user_id integer not null,"
    " article_id integer not null, hash text not null, content blob, write_date real);"
    "create index if not exists compositions_by_user on compositions(user_id, article_id);"
    "create table if not exists daily_activity(user_id integer not null, category integer not null,"
    " day integer not null, reviews integer not null default 0, new_words integer not null default 0,"
    " primary key(user_id, category, day));";

// New accounts are hashed with these values. The iteration count is stored per row, so changing
// kIterations affects only later accounts, while kHashBytes also sets the length every stored hash
// must match in checkPassword.
constexpr int kIterations = 60000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Returns an empty array when OpenSSL cannot supply random bytes; callers treat empty as failure.
QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        return {};
    return bytes;
}

// Derives kHashBytes bytes from the UTF-8 password with HMAC-SHA256; an empty result means OpenSSL
// failed.
QByteArray Pbkdf2(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return {};
    return out;
}

} // namespace

bool TAccountStore::open(const QString &dataDir, QString *error)
{
    std::lock_guard lock(m_mutex);
    if (!QDir().mkpath(dataDir)) {
        if (error)
            *error = QStringLiteral("cannot create the data folder %1").arg(dataDir);
        return false;
    }
    const QString path = QDir(dataDir).filePath(QStringLiteral("VocamoServer.db"));
    // Password hashes and everything the accounts sent: readable by the server's user only.
    // SQLite gives its -wal and -shm files the same permissions as the database.
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // The file is created empty and made owner-only before SQLite opens it, so the database never
    // holds rows under wider permissions.
    if (!QFile::exists(path))
        QFile(path).open(QIODevice::WriteOnly);
    if (!QFile::setPermissions(path, ownerOnly)) {
        if (error)
            *error = QStringLiteral("cannot make %1 private to its owner").arg(path);
        return false;
    }
    // Side files left by an earlier run are tightened too; a failure here is ignored.
    for (const QString &side : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFile::exists(side))
            QFile::setPermissions(side, ownerOnly);
    }
    // WAL with synchronous NORMAL lets reads run while a write is under way. If any step fails,
    // the connection is closed so isOpen reports false.
    if (!m_db.openOrCreate(path)
        || !m_db.execScript(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"))
        || !m_db.execScript(QString::fromUtf8(kSchema))) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, m_db.lastError());
        m_db.close();
        return false;
    }
    return true;
}

bool TAccountStore::isOpen() const
{
    return m_db.isOpen();
}

// Writes of several rows run in one immediate transaction: a second writer waits for it
// instead of failing half-way.
bool TAccountStore::begin()
{
    // Callers hold m_mutex from begin through their writes to commit.
    return m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

// Commits when every write succeeded, else rolls back; true when committed.
bool TAccountStore::commit(bool ok)
{
    // A failed COMMIT also leads to ROLLBACK, so the caller sees false and no partial rows remain.
    if (ok && m_db.exec(QStringLiteral("COMMIT")))
        return true;
    m_db.exec(QStringLiteral("ROLLBACK"));
    return false;
}

// Returns the new user id, or 0 in any of these cases: random bytes or hashing fail, the
// transaction cannot start, the login already exists (login is unique), or a first book fails to
// store.
int TAccountStore::addAccount(const QString &zone, const QString &phone, const QString &password,
                              const QList<QPair<int, int>> &firstBooks)
{
    std::lock_guard lock(m_mutex);
    const QByteArray salt = RandomBytes(kSaltBytes);
    const QByteArray hash = Pbkdf2(password, salt, kIterations);
    // The secret is 16 random bytes written as 32 hex characters.
    const QByteArray secret = RandomBytes(16).toHex();
    if (salt.isEmpty() || hash.isEmpty() || secret.isEmpty() || !begin())
        return 0;
    auto insert = m_db.prepare("insert into accounts(login, zone, phone, salt, iterations, hash, secret) "
                               "values(?, ?, ?, ?, ?, ?, ?)");
    // The login is the zone followed by the phone, so zone "44" and phone "7000" give "447000".
    insert.bind(zone + phone)
        .bind(zone)
        .bind(phone)
        .bind(salt)
        .bind(kIterations)
        .bind(hash)
        .bind(QString::fromLatin1(secret));
    if (!insert.run()) {
        commit(false);
        return 0;
    }
    const int id = int(m_db.lastInsertRowId());
    bool stored = true;
    auto book = m_db.prepare("insert or ignore into account_books(user_id, category, book_id, book_index) "
                             "values(?, ?, ?, 0)");
    // insert or ignore skips a repeated pair. Each book is tried even after an earlier failure,
    // because run() comes before && stored, and any failure still rolls back the account itself.
    for (const auto &[category, bookId] : firstBooks)
        stored = book.bind(id).bind(category).bind(bookId).run() && stored;
    return commit(stored) ? id : 0;
}

// Steps once, so only the first matching row is used. The query must select user_id, login, phone
// and secret in that order and already be bound.
std::optional<TAccountStore::Account> TAccountStore::accountFrom(SqliteStatement &query)
{
    if (!query.step())
        return std::nullopt;
    return Account{int(query.integer(0)), query.text(1), query.text(2), query.text(3)};
}

std::optional<TAccountStore::Account> TAccountStore::findByLogin(const QString &login)
{
    std::lock_guard lock(m_mutex);
    auto query = m_db.prepare("select user_id, login, phone, secret from accounts where login = ?");
    query.bind(login);
    return accountFrom(query);
}

std::optional<TAccountStore::Account> TAccountStore::findById(int id)
{
    std::lock_guard lock(m_mutex);
    auto query = m_db.prepare("select user_id, login, phone, secret from accounts where user_id = ?");
    query.bind(id);
    return accountFrom(query);
}

std::optional<TAccountStore::Account> TAccountStore::findByName(const QString &name)
{
    std::lock_guard lock(m_mutex);
    // A name is tried as a full login first, then as a bare phone number.
    if (auto account = findByLogin(name))
        return account;
    auto query = m_db.prepare("select user_id, login, phone, secret from accounts where phone = ?");
    query.bind(name);
    auto account = accountFrom(query);
    // A second step finds whether another account shares the same phone under a different zone; in
    // that case no account is returned.
    if (account && query.step())
        return std::nullopt; // the phone number alone is ambiguous
    return account;
}

bool TAccountStore::checkPassword(int id, const QString &password)
{
    QByteArray salt, hash;
    int iterations = 0;
    {
        std::lock_guard lock(m_mutex);
        auto query = m_db.prepare("select salt, iterations, hash from accounts where user_id = ?");
        query.bind(id);
        // An unknown id returns false without hashing.
        if (!query.step())
            return false;
        salt = query.blob(0);
        iterations = int(query.integer(1));
        hash = query.blob(2);
    }
    // The slow hash runs outside the lock so other requests keep flowing.
    const QByteArray given = Pbkdf2(password, salt, iterations);
    // Hashing uses the row's own salt and iteration count. The length and non-empty checks come
    // first because CRYPTO_memcmp needs equal lengths and an empty hash from a failed Pbkdf2 must
    // not match. CRYPTO_memcmp takes the same time whichever bytes differ.
    return given.size() == hash.size() && !hash.isEmpty()
           && CRYPTO_memcmp(given.constData(), hash.constData(), size_t(hash.size())) == 0;
}

// Does the same PBKDF2 work as checkPassword with a fixed salt and the standard iteration count,
// so handling a name with no account costs about as much as one with an account. It touches no
// rows and takes no lock, and its result is discarded.
void TAccountStore::checkNoPassword(const QString &password)
{
    static const QByteArray salt(kSaltBytes, '\x5a');
    const QByteArray given = Pbkdf2(password, salt, kIterations);
    static const QByteArray other(kHashBytes, '\0');
    // Compared like a real hash, so the work cannot be left out.
    (void)CRYPTO_memcmp(given.constData(), other.constData(), size_t(std::min(given.size(), other.size())));
}

QHash<QString, int> TAccountStore::settings(int userId)
{
    std::lock_guard lock(m_mutex);
    QHash<QString, int> values;
    auto query = m_db.prepare("select key, value from settings where user_id = ?");
    query.bind(userId);
    // Returns every key stored for the user, empty when there are none.
    while (query.step())
        values.insert(query.text(0), int(query.integer(1)));
    return values;
}

bool TAccountStore::setSettings(int userId, const QList<QPair<QString, int>> &values)
{
    std::lock_guard lock(m_mutex);
    if (!begin())
        return false;
    bool stored = true;
    // insert or replace overwrites an existing key's value. Every value is tried, and a single
    // failure rolls back all of them.
    auto upsert = m_db.prepare("insert or replace into settings(user_id, key, value) values(?, ?, ?)");
    for (const auto &[key, value] : values)
        stored = upsert.bind(userId).bind(key).bind(value).run() && stored;
    return commit(stored);
}

QList<TAccountStore::Book> TAccountStore::books(int userId, const QList<int> &categories)
{
    std::lock_guard lock(m_mutex);
    QList<Book> result;
    // Rows come ordered by category, then by insertion order. The category filter runs here rather
    // than in SQL, so an empty categories list returns nothing.
    auto query = m_db.prepare("select category, book_id, book_index from account_books where user_id = ? "
                              "order by category, rowid");
    query.bind(userId);
    while (query.step()) {
        const Book book{int(query.integer(0)), int(query.integer(1)), int(query.integer(2))};
        if (categories.contains(book.category))
            result.append(book);
    }
    return result;
}

bool TAccountStore::addBooks(int userId, int category, const QList<int> &bookIds)
{
    std::lock_guard lock(m_mutex);
    if (!begin())
        return false;
    bool stored = true;
    auto insert = m_db.prepare("insert or ignore into account_books(user_id, category, book_id, book_index) "
                               "values(?, ?, ?, 0)");
    // Unlike addAccount, this loop stops trying after the first failure; books already held are
    // ignored rather than counted as failures.
    for (const int bookId : bookIds)
        stored = stored && insert.bind(userId).bind(category).bind(bookId).run();
    return commit(stored);
}

bool TAccountStore::removeBooks(int userId, const QList<int> &categories, const QList<int> &bookIds)
{
    std::lock_guard lock(m_mutex);
    if (!begin())
        return false;
    bool removed = true;
    auto remove =
        m_db.prepare("delete from account_books where user_id = ? and category = ? and book_id = ?");
    for (const int bookId : bookIds) {
        int changes = 0;
        for (const int category : categories) {
            removed = removed && remove.bind(userId).bind(category).bind(bookId).run();
            // changes() reports only the last statement, so it is read right after each delete.
            changes += removed ? m_db.changes() : 0;
        }
        // Each book must delete at least one row across the listed categories. With categories {1,
        // 2} and book 7 held only in category 2, changes is 0 + 1 = 1 and the removal stands. A
        // book held in neither makes removed false, and commit rolls back every deletion of the
        // call.
        removed = removed && changes > 0;
    }
    return commit(removed);
}

bool TAccountStore::setBookIndex(int userId, int category, int bookId, int index)
{
    std::lock_guard lock(m_mutex);
    // This is one statement without a transaction. It returns false when no row matches, so it
    // never creates a book entry.
    auto update = m_db.prepare("update account_books set book_index = ? where user_id = ? and category = ? "
                               "and book_id = ?");
    update.bind(index).bind(userId).bind(category).bind(bookId);
    return update.run() && m_db.changes() > 0;
}

bool TAccountStore::storeMarks(int userId, const QList<Mark> &marks)
{
    std::lock_guard lock(m_mutex);
    if (!begin())
        return false;
    // Activity is counted before the upsert because it must see whether a memo row existed before
    // this batch. A failure there also rolls back the marks.
    const bool counted = countActivity(userId, marks);
    bool stored = true;
    // The update applies only when the incoming mark is at least as new. With a stored count of 5
    // at time 10.2, a mark of count 5 at 10.1 is ignored, while count 5 at 10.2 or later, or count
    // 6 at any time, replaces it. An ignored conflict still counts as a successful run.
    auto upsert = m_db.prepare(
        "insert into memo(user_id, category, book_id, word_id, ability, count, round, time) "
        "values(?, ?, ?, ?, ?, ?, ?, ?) on conflict(user_id, category, book_id, word_id) do update set "
        "ability = excluded.ability, count = excluded.count, round = excluded.round, time = excluded.time "
        "where excluded.count > memo.count or (excluded.count = memo.count and excluded.time >= memo.time)");
    for (const Mark &mark : marks) {
        upsert.bind(userId)
            .bind(mark.category)
            .bind(mark.bookId)
            .bind(mark.wordId)
            .bind(mark.ability)
            .bind(mark.count)
            .bind(mark.round)
            .bind(mark.time);
        stored = upsert.run();
        if (!stored)
            break;
    }
    // isValid catches a statement that failed to prepare, which an empty marks list would
    // otherwise never reveal.
    return commit(stored && upsert.isValid() && counted);
}

// Inside storeMarks' transaction, before the marks replace the memo rows: a mark of a word
// without a memo row (and not marked earlier in the same batch) is a new word, any other
// mark a review; the counts are added to the category's day on which each mark was given.
bool TAccountStore::countActivity(int userId, const QList<Mark> &marks)
{
    auto known = m_db.prepare("select 1 from memo where user_id = ? and category = ? and book_id = ? "
                              "and word_id = ?");
    std::set<std::tuple<int, int, int>> seen;
    std::map<std::pair<int, int>, std::pair<int, int>> counts; // (category, day) -> (reviews, new words)
    for (const Mark &mark : marks) {
        known.bind(userId).bind(mark.category).bind(mark.bookId).bind(mark.wordId);
        const bool hasRow = known.step();
        // A failed step is told apart from "no row", so the batch fails instead of miscounting.
        // reset lets the statement be bound again for the next mark.
        if (known.failed())
            return false;
        known.reset();
        // Through seen, a word marked twice in one batch counts first as new and then as a review.
        const bool isNew = seen.insert({mark.category, mark.bookId, mark.wordId}).second && !hasRow;
        // The day is the mark time rounded down, so time 45231.75 counts toward day 45231.
        std::pair<int, int> &count = counts[{mark.category, int(std::floor(mark.time))}];
        (isNew ? count.second : count.first) += 1;
    }
    auto add =
        m_db.prepare("insert into daily_activity(user_id, category, day, reviews, new_words) "
                     "values(?, ?, ?, ?, ?) on conflict(user_id, category, day) do update set "
                     "reviews = reviews + excluded.reviews, new_words = new_words + excluded.new_words");
    // The map yields one upsert per category and day, each adding to the totals already stored.
    bool stored = add.isValid();
    for (const auto &[key, count] : counts) {
        if (!stored)
            break;
        stored = add.bind(userId).bind(key.first).bind(key.second).bind(count.first).bind(count.second).run();
    }
    return stored;
}

QList<TAccountStore::DayActivity> TAccountStore::activity(int userId, int category, int firstDay, int lastDay)
{
    std::lock_guard lock(m_mutex);
    QList<DayActivity> days;
    // Both ends of the range are included and days come in ascending order; days without activity
    // have no row and are absent.
    auto query = m_db.prepare("select day, reviews, new_words from daily_activity where user_id = ? and "
                              "category = ? and day between ? and ? order by day");
    query.bind(userId).bind(category).bind(firstDay).bind(lastDay);
    while (query.step())
        days.append(DayActivity{int(query.integer(0)), int(query.integer(1)), int(query.integer(2))});
    return days;
}

QList<TAccountStore::MemoRow> TAccountStore::memo(int userId, int category)
{
    std::lock_guard lock(m_mutex);
    QList<MemoRow> rows;
    // Returns the user's memo rows in the category across all books, in no guaranteed order.
    auto query = m_db.prepare("select book_id, word_id, ability, count, round, time from memo "
                              "where user_id = ? and category = ?");
    query.bind(userId).bind(category);
    while (query.step()) {
        rows.append(MemoRow{int(query.integer(0)), int(query.integer(1)), int(query.integer(2)),
                            int(query.integer(3)), int(query.integer(4)), query.real(5)});
    }
    return rows;
}

std::optional<TAccountStore::MemoRow> TAccountStore::memoRow(int userId, int category, int bookId, int wordId)
{
    std::lock_guard lock(m_mutex);
    auto query = m_db.prepare("select book_id, word_id, ability, count, round, time from memo "
                              "where user_id = ? and category = ? and book_id = ? and word_id = ?");
    query.bind(userId).bind(category).bind(bookId).bind(wordId);
    // Returns nullopt when the word has no memo row in that user, category and book.
    if (!query.step())
        return std::nullopt;
    return MemoRow{int(query.integer(0)), int(query.integer(1)), int(query.integer(2)),
                   int(query.integer(3)), int(query.integer(4)), query.real(5)};
}

bool TAccountStore::addNote(int userId, const QString &title, const QString &text)
{
    std::lock_guard lock(m_mutex);
    // The created column is not set by this insert.
    auto insert = m_db.prepare("insert into notes(user_id, title, body) values(?, ?, ?)");
    insert.bind(userId).bind(title).bind(text);
    return insert.run();
}

bool TAccountStore::setItemState(int userId, int kind, int itemId, int value, int day)
{
    std::lock_guard lock(m_mutex);
    // Replaces any earlier value and day for the same user, kind and item.
    auto upsert = m_db.prepare("insert or replace into item_states(user_id, kind, item_id, value, day) "
                               "values(?, ?, ?, ?, ?)");
    upsert.bind(userId).bind(kind).bind(itemId).bind(value).bind(day);
    return upsert.run();
}

QHash<int, TAccountStore::ItemState> TAccountStore::itemStates(int userId, int kind)
{
    std::lock_guard lock(m_mutex);
    QHash<int, ItemState> states;
    auto query = m_db.prepare("select item_id, value, day from item_states where user_id = ? and kind = ?");
    query.bind(userId).bind(kind);
    while (query.step())
        states.insert(int(query.integer(0)), ItemState{int(query.integer(1)), int(query.integer(2))});
    return states;
}

QHash<int, double> TAccountStore::lastCompositionDates(int userId)
{
    std::lock_guard lock(m_mutex);
    QHash<int, double> dates;
    // Returns the newest write_date of each article the user has compositions for.
    auto query = m_db.prepare("select article_id, max(write_date) from compositions where user_id = ? "
                              "group by article_id");
    query.bind(userId);
    while (query.step())
        dates.insert(int(query.integer(0)), query.real(1));
    return dates;
}

bool TAccountStore::setField(int userId, int code, const QString &name, qint64 value)
{
    std::lock_guard lock(m_mutex);
    // Replaces any earlier value for the same user, code and name.
    auto upsert =
        m_db.prepare("insert or replace into fields(user_id, code, name, value) values(?, ?, ?, ?)");
    upsert.bind(userId).bind(code).bind(name).bind(value);
    return upsert.run();
}

bool TAccountStore::addAnswers(int userId, const QByteArray &json, const QList<QuestionAnswer> &answers)
{
    std::lock_guard lock(m_mutex);
    if (!begin())
        return false;
    auto insert = m_db.prepare("insert into answers(user_id, body) values(?, ?)");
    insert.bind(userId).bind(QString::fromUtf8(json));
    // The raw JSON is kept as one answers row, and each answer then updates its question's totals.
    bool stored = insert.run();
    // A first answer creates answers 1 and correct 0 or 1, and later answers add to them. A record
    // with answers 2, correct 1 and last_day 100 that gets a correct answer on day 98 becomes 3, 2
    // and 100.
    auto upsert =
        m_db.prepare("insert into question_records(user_id, question_id, answers, correct, last_day) "
                     "values(?, ?, 1, ?, ?) "
                     "on conflict(user_id, question_id) do update set answers = answers + 1, "
                     "correct = correct + excluded.correct, last_day = max(last_day, excluded.last_day)");
    for (const QuestionAnswer &answer : answers) {
        // Stops after the first failure; commit then rolls back the JSON row as well.
        if (!stored)
            break;
        upsert.bind(userId).bind(answer.questionId).bind(answer.correct ? 1 : 0).bind(answer.day);
        stored = upsert.run();
    }
    return commit(stored && upsert.isValid());
}

QHash<int, TAccountStore::QuestionRecord> TAccountStore::questionRecords(int userId)
{
    std::lock_guard lock(m_mutex);
    QHash<int, QuestionRecord> records;
    auto answered = m_db.prepare(
        "select question_id, answers, correct, last_day from question_records where user_id = ?");
    answered.bind(userId);
    while (answered.step()) {
        const int id = int(answered.integer(0));
        records.insert(id, QuestionRecord{id, int(answered.integer(1)), int(answered.integer(2)),
                                          int(answered.integer(3)), 0});
    }
    // Hardness comes from the item_states of kind QuestionHardness.
    auto rated = m_db.prepare("select item_id, value, day from item_states where user_id = ? and kind = ?");
    rated.bind(userId).bind(int(Protocol::Op::QuestionHardness));
    while (rated.step()) {
        // A question rated but never answered gets a default-constructed record here, which the
        // next lines fill with its id, hardness and day.
        QuestionRecord &record = records[int(rated.integer(0))];
        record.questionId = int(rated.integer(0));
        record.hardness = int(rated.integer(1));
        // lastDay is the later of the last answer day and the rating day.
        record.lastDay = std::max(record.lastDay, int(rated.integer(2)));
    }
    return records;
}

bool TAccountStore::saveComposition(int userId, int articleId, const QString &hash, const QByteArray &content,
                                    double now)
{
    std::lock_guard lock(m_mutex);
    auto insert = m_db.prepare("insert into compositions(user_id, article_id, hash, content, write_date) "
                               "values(?, ?, ?, ?, ?)");
    // Rows are appended, never replaced, so the same hash can be saved more than once.
    insert.bind(userId).bind(articleId).bind(hash).bind(content).bind(now);
    return insert.run();
}

bool TAccountStore::deleteComposition(int userId, const QString &hash)
{
    std::lock_guard lock(m_mutex);
    // Removes every row of the user with that hash and returns true even when none matched.
    auto remove = m_db.prepare("delete from compositions where user_id = ? and hash = ?");
    remove.bind(userId).bind(hash);
    return remove.run();
}

QList<TAccountStore::Composition> TAccountStore::compositions(int userId, int articleId)
{
    std::lock_guard lock(m_mutex);
    QList<Composition> result;
    auto query =
        m_db.prepare("select composition_id, article_id, user_id, hash, content, write_date "
                     "from compositions where user_id = ? and article_id = ? order by composition_id");
    query.bind(userId).bind(articleId);
    while (query.step()) {
        // The record takes article_id before user_id, following the select's column order.
        result.append(Composition{int(query.integer(0)), int(query.integer(1)), int(query.integer(2)),
                                  query.text(3), query.blob(4), query.real(5)});
    }
    return result;
}

int TAccountStore::rowCount(Kept kind, int userId)
{
    std::lock_guard lock(m_mutex);
    // Any kind other than Notes and Compositions counts answers rows.
    const char *sql = kind == Notes          ? "select count(*) from notes where user_id = ?"
                      : kind == Compositions ? "select count(*) from compositions where user_id = ?"
                                             : "select count(*) from answers where user_id = ?";
    auto query = m_db.prepare(sql);
    query.bind(userId);
    // Returns 0 when the query yields no row.
    return query.step() ? int(query.integer(0)) : 0;
}
