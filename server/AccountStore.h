#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "StoreConnection.h"

// The server's database: its SQLite file (VocamoServer.db in the data folder) or a
// PostgreSQL database several servers share (TStoreConnection): accounts with salted
// PBKDF2-SHA256 password hashes, their settings, chosen books, memorisation state per
// account/category/book/word, and what the program sends about notes, readings,
// questions and compositions; and what the servers on one database share: the sessions,
// the request ids with their answers, the sign-in failures and registrations. The schema
// is created, or brought up to date, when the store opens. Every public call is atomic and
// thread-safe.
class TAccountStore
{
public:
    struct Account
    {
        int id = 0;
        QString login; // zone + phone: the name the program signs in with
        QString phone;
        QString secret; // opaque per-account text sent as User_PassWord
    };
    struct Book
    {
        int category = 0, bookId = 0, bookIndex = 0;
    };
    struct Mark
    {
        int category = 0, bookId = 0, wordId = 0, ability = 0, count = 0, round = 0;
        double time = 0; // day number of the marking
        // The book must be chosen by the account in one of these categories (the two may be
        // the same).
        std::array<int, 2> bookCategories{};
    };
    enum class MarksStored { Stored, BookNotChosen, Failed };
    struct MemoRow
    {
        int bookId = 0, wordId = 0, ability = 0, count = 0, round = 0;
        double time = 0; // day number
    };
    // The marks of one day (the whole part of the day number) in one category: reviews of
    // words marked before, and first marks (new words).
    struct DayActivity
    {
        int day = 0, reviews = 0, newWords = 0;
    };
    struct Composition
    {
        int id = 0, articleId = 0, userId = 0;
        QString hash;
        QByteArray content;
        double writeDate = 0;
    };

    // Opens `database` (OpenStoreConnection: empty for dataDir/VocamoServer.db, created
    // when missing) and brings its schema up to date.
    bool open(const QString &dataDir, const QString &database, QString *error);
    bool isOpen() const;

    // The new account's id, 0 when the name is taken or the store fails. `firstBooks`
    // (category, book id) are chosen for it in the same transaction.
    int addAccount(const QString &zone, const QString &phone, const QString &password,
                   const QList<QPair<int, int>> &firstBooks);
    std::optional<Account> findByLogin(const QString &login);
    std::optional<Account> findById(int id);
    // An account named `login`, else the only account with that phone number.
    std::optional<Account> findByName(const QString &name);
    bool checkPassword(int id, const QString &password);
    // The work of checking a password, for a name that has no account: a sign-in takes as
    // long whether the account exists or not.
    static void checkNoPassword(const QString &password);

    QHash<QString, int> settings(int userId);
    bool setSettings(int userId, const QList<QPair<QString, int>> &values);

    QList<Book> books(int userId, const QList<int> &categories);
    // Chooses the books in one transaction (a book already chosen stays as it is).
    bool addBooks(int userId, int category, const QList<int> &bookIds);
    // Takes the books off every one of the categories in one transaction; false (nothing
    // changed) when one of them is chosen in none.
    bool removeBooks(int userId, const QList<int> &categories, const QList<int> &bookIds);
    bool setBookIndex(int userId, int category, int bookId, int index);

    // Stores every mark (ability, count, round, time) in one transaction (shared with the
    // marks of other requests arriving at the same moment: group commit). A mark older than
    // the stored one (a lower count, or the same count marked earlier) leaves it as it is.
    // In the same transaction the marks are added to the activity of their category on the
    // day each was given. None is stored (BookNotChosen, *unchosenBook set) when the
    // account has not chosen the book of one of them.
    MarksStored storeMarks(int userId, const QList<Mark> &marks, int *unchosenBook = nullptr);
    // The days from firstDay to lastDay with any activity in the category, in day order.
    QList<DayActivity> activity(int userId, int category, int firstDay, int lastDay);
    QList<MemoRow> memo(int userId, int category);
    std::optional<MemoRow> memoRow(int userId, int category, int bookId, int wordId);

    bool addNote(int userId, const QString &title, const QString &text);
    // Reading (31), question (36) and composition (42) hardness or state per item.
    bool setItemState(int userId, int kind, int itemId, int value, int day);
    struct ItemState
    {
        int value = 0, day = 0;
    };
    // The account's states of one kind, by item id.
    QHash<int, ItemState> itemStates(int userId, int kind);
    // The moment (a day number) of the account's newest composition per topic.
    QHash<int, double> lastCompositionDates(int userId);
    bool setField(int userId, int code, const QString &name, qint64 value);
    // One answered question of an answer batch (34): whether it was right, and the day.
    struct QuestionAnswer
    {
        int questionId = 0;
        bool correct = false;
        int day = 0;
    };
    // The account's history with a question: answers recorded, right ones, the last day, and
    // the hardness it rated (36).
    struct QuestionRecord
    {
        int questionId = 0, answers = 0, correct = 0, lastDay = 0, hardness = 0;
    };
    // Keeps the batch as sent and adds its answers to the account's records, in one
    // transaction.
    bool addAnswers(int userId, const QByteArray &json, const QList<QuestionAnswer> &answers);
    // Every question the account answered or rated, by question id.
    QHash<int, QuestionRecord> questionRecords(int userId);
    bool saveComposition(int userId, int articleId, const QString &hash, const QByteArray &content,
                         double now);
    bool deleteComposition(int userId, const QString &hash);
    QList<Composition> compositions(int userId, int articleId);

    // What an account has stored, for its quotas.
    enum Kept { Notes, Compositions, Answers };
    int rowCount(Kept kind, int userId);

    // Sessions (TSessionStore): a new one, keeping the account's newest `keep`; the account
    // of a living one (0: unknown or expired) with its expiry. Moments in milliseconds
    // since 1970.
    bool openSession(const QString &token, int userId, qint64 nowMs, qint64 expiresMs, int keep);
    int sessionAccount(const QString &token, qint64 nowMs, qint64 *expiresMs = nullptr);

    // Request ids (TRequestLedger). claimRequest: Mine when this call may apply the request
    // (a claim made by a server silent for staleMs is taken over), Answered with the answer
    // recorded, Busy while another copy is being applied.
    enum class Claim { Mine, Answered, Busy, Failed };
    Claim claimRequest(int userId, const QString &requestId, qint64 nowMs, qint64 staleMs, int *status,
                       QByteArray *body);
    // Records the answer and forgets the account's ids beyond the newest `keep` or older
    // than keepAfterMs.
    bool finishRequest(int userId, const QString &requestId, int status, const QByteArray &body,
                       qint64 keepAfterMs, int keep);
    // Gives a claim up: the request was not applied.
    void dropRequest(int userId, const QString &requestId);

    // Sign-in failures (TSignInGuard) per kind (account, address) and name: no attempt before
    // lockedUntil; addFailure counts one and sets the time from the count, giving the count.
    qint64 lockedUntil(int kind, const QString &name);
    int addFailure(int kind, const QString &name, const std::function<qint64(int)> &lockUntil);
    void clearFailures(int kind, const QString &name);
    void forgetFailures(qint64 beforeMs);
    // Counts a new account from `address` when fewer than `limit` came since windowStartMs.
    bool addRegistration(const QString &address, qint64 nowMs, qint64 windowStartMs, int limit);

private:
    // One caller's marks on their way through group commit. Waiting until a leader has
    // written them (Done), or until this caller is made the leader of the next group (Lead).
    struct MarkBatch
    {
        enum State : int { Waiting, Lead, Done };
        int userId = 0;
        const QList<Mark> *marks = nullptr;
        std::atomic<int> state{Waiting};
        MarksStored stored = MarksStored::Failed;
        int unchosenBook = 0;
    };
    using Batches = std::vector<std::shared_ptr<MarkBatch>>;
    static constexpr std::chrono::microseconds kYieldingWait{1000};
    // (account, category, day) -> (reviews, new words) of the marks of one transaction.
    using ActivityCounts = std::map<std::tuple<int, int, int>, std::pair<int, int>>;
    // (account, category, book) -> whether chosen, as read in one transaction.
    using ChosenBooks = std::map<std::tuple<int, int, int>, bool>;

    bool migrate(QString *error);
    std::optional<Account> accountFrom(TStoreStatement &query);
    void leadGroup();
    void writeMarks(const Batches &batches);
    bool writeGroup(const Batches &batches);
    MarksStored checkBooks(MarkBatch &batch, ChosenBooks &known);
    bool writeBatch(const MarkBatch &batch, ActivityCounts &activity);

    std::recursive_mutex m_mutex;
    std::unique_ptr<TStoreConnection> m_db;
    // Group commit: the batches waiting for the next transaction, and whether a leader is
    // writing one.
    std::mutex m_groupMutex;
    Batches m_waiting;
    bool m_leading = false;
    std::atomic<qint64> m_groupNs{0}; // how long a group takes to write, on average
};
