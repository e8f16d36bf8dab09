#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class SqliteDataset;
class TAdoChannel;

// The local tables a download empties and fills again: the exercises (Question, Choice,
// QuestionInfo, and Material, the recordings of the listening items), the compositions (Composition) and the
// due words (Vocamo). Each operation is one transaction of the channel's database, rolled back completely
// when any step fails.

// The exercise tables as open datasets, named "GetQuestion", "GetChoice",
// "GetQuestionInfo" and "GetMaterial" in the channel.
struct TExerciseTables
{
    SqliteDataset *Questions = nullptr;
    SqliteDataset *Choices = nullptr;
    SqliteDataset *Infos = nullptr;
    SqliteDataset *Recordings = nullptr;
};

// Empties the exercise tables and opens them; then, when fill is given, fill appends the
// new rows through the datasets (false from fill rolls everything back). Without fill the
// tables stay empty.
bool RefillExercises(TAdoChannel &channel, const std::function<bool(TExerciseTables &)> &fill);
// The same for Composition, opened as "GetComposition".
bool RefillCompositions(TAdoChannel &channel, const std::function<bool(SqliteDataset &)> &fill);

// One downloaded due word; a missing text is stored as null.
struct TDueWordRow
{
    int CategoryId = 0;
    int BookId = 0;
    int WordId = 0;
    int Ability = 0;
    int Count = 0;
    int Round = 0;
    double Time = 0; // a day number
    QString Content;
    std::optional<QString> Symbol;
    std::optional<QString> Sentence;
    std::optional<QString> Translation;
};

// The key of one due word.
struct TDueWordKey
{
    int CategoryId = 0;
    int BookId = 0;
    int WordId = 0;
};

// Removes every due word.
bool ClearDueWords(TAdoChannel &channel);
// Appends the rows to the due words (through the channel's slot-1 dataset); a row that
// cannot be written is skipped. The number of rows written, -1 when nothing could be
// written (the table did not open or the transaction failed).
int StoreDueWords(TAdoChannel &channel, const std::vector<TDueWordRow> &rows);
// Removes the due words with these keys.
bool RemoveDueWords(TAdoChannel &channel, const std::vector<TDueWordKey> &keys);
