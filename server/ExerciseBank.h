#pragma once

#include "AccountStore.h"
#include "ServerContent.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The exercise operations of the reference server over the content's exercise bank and the
// account's records: the chapter catalogue (29, kind 2), a chapter's question summaries
// (32), filtered summaries (35) and the download of questions, materials and choices (33).
namespace ExerciseBank {

// Catalogue entries {"List_ID", "List_PID", "List_Title", "List_Sequence"}.
QJsonArray Chapters(const TServerContent &content);

// The answerable questions of a chapter and its sub-chapters ("0000": all), those the
// account answered or rated under "Acquainted", the others under "Strange".
QJsonObject ChapterQuestions(const TServerContent &content,
                             const QHash<int, TAccountStore::QuestionRecord> &records,
                             const QString &chapter);

// The filter of operation 35.
struct TFilter
{
    QString chapter;
    QList<int> types;   // the types to show
    bool anyOf = false; // hardness or accuracy (else both)
    bool undetermined = true, hard = true, easy = true;
    int floorPercent = 0, ceilingPercent = 100;
};
// Reads "chapter@@@-1,3,4" into the filter's chapter and types (a text without "@@@" is a
// chapter without types); false when a type is not a number.
bool ParseFilterText(const QString &text, TFilter &filter);
QJsonArray FilterQuestions(const TServerContent &content,
                           const QHash<int, TAccountStore::QuestionRecord> &records, const TFilter &filter);

// The most ids a download may name.
inline constexpr int MaxDownloadIds = 2000;
// "-1,q,q@@@-1,m,m": the chosen questions and materials. False when malformed or too many.
bool ParseDownloadText(const QString &text, QList<int> &questions, QList<int> &materials);
// {"Material", "Question", "Choice", "QuestionInfo", "Recording"} for the chosen questions
// and every question of the chosen materials (and the materials of the chosen questions).
// "Recording" holds {"QuestionID", "Mp3": the MP3 recording in Base64} for the listening
// items among them that have one.
QJsonObject Download(const TServerContent &content, const QHash<int, TAccountStore::QuestionRecord> &records,
                     int userId, const QList<int> &questions, const QList<int> &materials);

} // namespace ExerciseBank
