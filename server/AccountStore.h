#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <mutex>
#include <optional>

#include "platform/SqliteDatabase.h"

// The server's own SQLite file (VocamoServer.db in the data folder): accounts with salted
// PBKDF2-SHA256 password hashes, their settings, chosen books, memorisation state per
// account/category/book/word, and what the program sends about notes, readings,
// questions and compositions. Every public call is atomic and thread-safe.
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
    };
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

    // Opens (creating when missing) dataDir/VocamoServer.db.
    bool open(const QString &dataDir, QString *error);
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

    // Stores every mark (ability, count, round, time) in one transaction. A mark older than
    // the stored one (a lower count, or the same count marked earlier) leaves it as it is.
    // In the same transaction the marks are added to the activity of their category on the
    // day each was given.
    bool storeMarks(int userId, const QList<Mark> &marks);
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

private:
    std::optional<Account> accountFrom(SqliteStatement &query);
    bool countActivity(int userId, const QList<Mark> &marks);
    bool begin();
    bool commit(bool ok);

    std::recursive_mutex m_mutex;
    SqliteDatabase m_db;
};
