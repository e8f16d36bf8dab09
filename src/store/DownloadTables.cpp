/*
 * Rewrites the local download tables through a TAdoChannel, and runs each refill inside
 * InTransaction so that a false result from any step also undoes the deletes already made. The
 * exercise and composition refills first run their delete statements. They then open named
 * datasets and pass them to the caller's fill callback. The due-word functions append rows one at
 * a time, delete every row, or delete rows by key. The helpers in the unnamed namespace turn
 * statement constants into QString and write one TDueWordRow into the dataset's new row.
 */
#include "store/DownloadTables.h"

#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/Statements.h"
#include "store/Transaction.h"

#include <QStringList>

namespace {

// Reads the statement constant as Latin-1, so each byte becomes one character with no UTF-8
// decoding.
QString text(const char *statement)
{
    return QLatin1String(statement);
}

// An empty optional becomes SQL null, not an empty string, so a missing value stays apart from a
// blank one.
void storeText(const SqliteField &field, const std::optional<QString> &value)
{
    if (value)
        field.setAsText(*value);
    else
        field.setNull();
}

// Writes one row in the order append, set fields, post; a false result means the row was not
// stored.
bool appendDueWord(SqliteDataset &rows, const TDueWordRow &row)
{
    // When append fails no row was started, so there is nothing to cancel.
    if (!rows.append())
        return false;
    rows.fieldByName("Vocamo_CategoryID").setAsInteger(row.CategoryId);
    rows.fieldByName("Vocamo_BookID").setAsInteger(row.BookId);
    rows.fieldByName("Vocamo_WordID").setAsInteger(row.WordId);
    rows.fieldByName("Vocamo_Ability").setAsInteger(row.Ability);
    rows.fieldByName("Vocamo_Count").setAsInteger(row.Count);
    rows.fieldByName("Vocamo_Round").setAsInteger(row.Round);
    rows.fieldByName("Vocamo_Time").setAsDateTime(row.Time);
    rows.fieldByName("Vocamo_Content").setAsText(row.Content);
    storeText(rows.fieldByName("Vocamo_Symbol"), row.Symbol);
    storeText(rows.fieldByName("Vocamo_Sentence"), row.Sentence);
    storeText(rows.fieldByName("Vocamo_Translation"), row.Translation);
    if (rows.post())
        return true;
    // A failed post is cancelled so the unsaved row is dropped before the next row is appended.
    rows.cancel();
    return false;
}

} // namespace

bool RefillExercises(TAdoChannel &channel, const std::function<bool(TExerciseTables &)> &fill)
{
    return InTransaction(channel.database(), [&] {
        // The four deletes run before the datasets open, so the datasets show empty tables. The
        // first delete that fails stops the chain and rolls back the earlier ones.
        if (!channel.Execute(text(Statements::DeleteQuestions))
            || !channel.Execute(text(Statements::DeleteChoices))
            || !channel.Execute(text(Statements::DeleteQuestionInfos))
            || !channel.Execute(text(Statements::DeleteRecordings)))
            return false;
        TExerciseTables tables{
            channel.OpenNamed(QStringLiteral("GetQuestion"), text(Statements::Questions)),
            channel.OpenNamed(QStringLiteral("GetChoice"), text(Statements::Choices)),
            channel.OpenNamed(QStringLiteral("GetQuestionInfo"), text(Statements::QuestionInfos)),
            channel.OpenNamed(QStringLiteral("GetMaterial"), text(Statements::Recordings))};
        // Without fill the result is true even when a dataset did not open, and the emptied tables
        // are committed.
        if (!fill)
            return true;
        // A null dataset gives false without calling fill, so fill only ever receives four open
        // datasets.
        return tables.Questions && tables.Choices && tables.Infos && tables.Recordings && fill(tables);
    });
}

bool RefillCompositions(TAdoChannel &channel, const std::function<bool(SqliteDataset &)> &fill)
{
    return InTransaction(channel.database(), [&] {
        // Same order as the exercises: delete, open, then fill only when the dataset opened.
        if (!channel.Execute(text(Statements::DeleteCompositions)))
            return false;
        SqliteDataset *rows =
            channel.OpenNamed(QStringLiteral("GetComposition"), text(Statements::Compositions));
        if (!fill)
            return true;
        return rows && fill(*rows);
    });
}

bool ClearDueWords(TAdoChannel &channel)
{
    return channel.ExecuteInTransaction(text(Statements::DeleteDueWords));
}

int StoreDueWords(TAdoChannel &channel, const std::vector<TDueWordRow> &rows)
{
    // The dataset opens outside the transaction; if it cannot open, -1 comes back before anything
    // is written.
    SqliteDataset *table = channel.Query(text(Statements::DueWords));
    if (!table)
        return -1;
    int stored = 0;
    // The lambda always returns true, so a row that fails is skipped and not counted. Example: 5
    // rows with 2 failed posts returns 3. -1 comes only from the transaction itself failing.
    const bool done = InTransaction(channel.database(), [&] {
        for (const TDueWordRow &row : rows) {
            if (appendDueWord(*table, row))
                ++stored;
        }
        return true;
    });
    return done ? stored : -1;
}

bool RemoveDueWords(TAdoChannel &channel, const std::vector<TDueWordKey> &keys)
{
    QStringList deletes;
    // Each key is formatted into its own delete statement, so keys {1,2,3} and {1,2,4} give two
    // statements, run together in one transaction.
    for (const TDueWordKey &key : keys)
        deletes << QString::asprintf(Statements::DeleteDueWord, key.CategoryId, key.BookId, key.WordId);
    return channel.ExecuteListInTransaction(deletes);
}
