/*
 * Builds the JSON answers of the exercise operations from the content's question bank and one
 * account's per-question records; nothing is kept between calls. QuestionsOf, with
 * ChapterAndBelow, is the shared path: it takes the questions of a chapter's subtree whose suite
 * flag is nonzero, in bank order. ChapterQuestions and FilterQuestions turn them into Summary
 * objects, adding the record's fields where the account has one. ParseFilterText fills a TFilter,
 * and ParseDownloadText fills two id lists that Download widens into material, question, choice,
 * info and recording rows.
 */
#include "ExerciseBank.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace ExerciseBank {

namespace {

// The chapter id that means every chapter; an empty chapter id is treated the same way.
const QString Root = QStringLiteral("0000");

// The chapter and every chapter below it (all chapters for the root).
QSet<QString> ChapterAndBelow(const TServerContent &content, const QString &chapter)
{
    // For the root every catalogue id is returned, so all questions of the bank qualify.
    QSet<QString> chapters;
    if (chapter.isEmpty() || chapter == Root) {
        for (const TContentChapter &entry : content.chapters)
            chapters.insert(entry.id);
        return chapters;
    }
    // The chapter is inserted even when the catalogue lacks it, so an unknown id still matches
    // questions that carry that id and nothing below it.
    chapters.insert(chapter);
    // Parents come before their children, so one pass in order collects every level.
    for (const TContentChapter &entry : content.chapters) {
        // Example: with A (parent root), B (parent A) and C (parent B) listed in that order,
        // asking for A collects A, then B, then C. A child listed before its parent would be
        // missed.
        if (chapters.contains(entry.parentId))
            chapters.insert(entry.id);
    }
    return chapters;
}

// The answerable questions of the chapters, in bank order.
QList<const TContentQuestion *> QuestionsOf(const TServerContent &content, const QString &chapter)
{
    const QSet<QString> chapters = ChapterAndBelow(content, chapter);
    QList<const TContentQuestion *> found;
    for (const TContentQuestion &q : content.questions) {
        // A suite flag of 0 marks a material, which is not answered on its own and is skipped
        // here. The pointers point into content.questions, so they stay valid only while content
        // is alive and unchanged.
        if (q.suiteFlag != 0 && chapters.contains(q.chapterId))
            found.append(&q);
    }
    return found;
}

// With a null record only the bank's fields are sent, and the question has no hardness, counts or
// last day.
QJsonObject Summary(const TContentQuestion &q, const TAccountStore::QuestionRecord *record)
{
    QJsonObject item{{QStringLiteral("QuestionID"), q.id},
                     {QStringLiteral("QuestionTitle"), q.title},
                     {QStringLiteral("QuestionType"), q.type},
                     {QStringLiteral("QuestionOrder"), q.order},
                     {QStringLiteral("QuestionSuiteFlag"), q.suiteFlag},
                     {QStringLiteral("MaterialID"), q.materialId},
                     {QStringLiteral("QNum1"), q.qnum1},
                     {QStringLiteral("QuestionSubject"), q.subject}};
    if (record) {
        // "TotalScore" counts the answers, "AnswerScore" the right ones: the program shows the
        // first as the number of attempts and their ratio as the accuracy.
        item.insert(QStringLiteral("Hardness"), record->hardness);
        item.insert(QStringLiteral("TotalScore"), record->answers);
        item.insert(QStringLiteral("AnswerScore"), record->correct);
        item.insert(QStringLiteral("LastDate"), record->lastDay);
    }
    return item;
}

// Clears ids, then reads comma-separated integers, skipping empty pieces. Example: "-1,5,5,7"
// gives [5, 7], because non-positive ids and repeats are dropped. Any piece that is not a number
// fails the whole text, and ids keeps what was read up to that piece.
bool ParseIds(const QString &text, QList<int> &ids)
{
    ids.clear();
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            return false;
        if (id > 0 && !ids.contains(id))
            ids.append(id);
        // The check runs after each append, so it fails as soon as MaxDownloadIds + 1 distinct
        // positive ids are collected. Dropped ids are not counted.
        if (ids.size() > MaxDownloadIds)
            return false;
    }
    return true;
}

// The full row of a question or material for a download, including its content, explanation and
// model answer.
QJsonObject Row(const TContentQuestion &q)
{
    return QJsonObject{{QStringLiteral("QuestionID"), q.id},
                       {QStringLiteral("MaterialID"), q.materialId},
                       {QStringLiteral("QNum1"), q.qnum1},
                       {QStringLiteral("QuestionType"), q.type},
                       {QStringLiteral("Number"), q.number},
                       {QStringLiteral("QuestionSuiteFlag"), q.suiteFlag},
                       {QStringLiteral("QuestionOrder"), q.order},
                       {QStringLiteral("KeyIndex"), q.keyIndex},
                       {QStringLiteral("SubType"), q.subType},
                       {QStringLiteral("CharCount"), q.charCount},
                       {QStringLiteral("Versatile"), q.versatile},
                       {QStringLiteral("QuestionContent"), q.content},
                       {QStringLiteral("QuestionExplain"), q.explain},
                       {QStringLiteral("QuestionKey"), q.modelAnswer},
                       {QStringLiteral("HashCode"), q.hash}};
}

} // namespace

// All chapters in content order, unfiltered.
QJsonArray Chapters(const TServerContent &content)
{
    QJsonArray data;
    for (const TContentChapter &chapter : content.chapters) {
        data.append(QJsonObject{{QStringLiteral("List_ID"), chapter.id},
                                {QStringLiteral("List_PID"), chapter.parentId},
                                {QStringLiteral("List_Title"), chapter.title},
                                {QStringLiteral("List_Sequence"), chapter.sequence}});
    }
    return data;
}

QJsonObject ChapterQuestions(const TServerContent &content,
                             const QHash<int, TAccountStore::QuestionRecord> &records, const QString &chapter)
{
    QJsonArray acquainted;
    QJsonArray strange;
    for (const TContentQuestion *q : QuestionsOf(content, chapter)) {
        // Any record for the id makes the question acquainted, whatever the record's values are.
        const auto record = records.constFind(q->id);
        if (record != records.constEnd())
            acquainted.append(Summary(*q, &*record));
        else
            strange.append(Summary(*q, nullptr));
    }
    return QJsonObject{{QStringLiteral("Acquainted"), acquainted}, {QStringLiteral("Strange"), strange}};
}

bool ParseFilterText(const QString &text, TFilter &filter)
{
    // A text without types names the chapter alone and shows nothing.
    const qsizetype split = text.indexOf(QStringLiteral("@@@"));
    // When "@@@" is absent, indexOf gives -1 and left(-1) returns the whole text, so the whole
    // trimmed text becomes the chapter.
    filter.chapter = text.left(split).trimmed();
    if (split < 0) {
        filter.types.clear();
        return true;
    }
    QList<int> types;
    // Example: "0101@@@-1,3,4,3" gives the chapter "0101" and the types [3, 4]; -1 is dropped as
    // non-positive and the repeated 3 is dropped too. Only chapter and types are set; the other
    // fields keep their values.
    for (const QString &part : text.mid(split + 3).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int type = part.trimmed().toInt(&ok);
        if (!ok)
            return false;
        if (type > 0 && !types.contains(type))
            types.append(type);
    }
    // The types are assigned only after every piece has parsed, so a failure leaves the old types
    // in place. The chapter has already been replaced at that point.
    filter.types = types;
    return true;
}

QJsonArray FilterQuestions(const TServerContent &content,
                           const QHash<int, TAccountStore::QuestionRecord> &records, const TFilter &filter)
{
    QJsonArray data;
    for (const TContentQuestion *q : QuestionsOf(content, filter.chapter)) {
        if (!filter.types.contains(q->type))
            continue;
        const auto found = records.constFind(q->id);
        const TAccountStore::QuestionRecord *record = found == records.constEnd() ? nullptr : &*found;
        // A question without a record counts as hardness 0, and a negative hardness also counts as
        // undetermined.
        const int hardness = record ? record->hardness : 0;
        const bool hardnessMatches = (filter.undetermined && hardness <= 0) || (filter.easy && hardness == 1)
                                     || (filter.hard && hardness >= 2);
        // Accuracy is the percentage of right answers. std::max(1, ...) makes zero answers give 0
        // instead of dividing by zero. Example: 3 right of 4 gives 75.0, which lies inside the
        // default range of 0 to 100. A question without a record scores 0, so it passes only when
        // floorPercent is at most 0.
        const double percent = record ? double(record->correct) / std::max(1, record->answers) * 100.0 : 0.0;
        const bool accuracyMatches = percent >= filter.floorPercent && percent <= filter.ceilingPercent;
        // With the defaults (every hardness flag on, range 0 to 100) every question of the chosen
        // types passes.
        if (filter.anyOf ? (hardnessMatches || accuracyMatches) : (hardnessMatches && accuracyMatches))
            data.append(Summary(*q, record));
    }
    return data;
}

bool ParseDownloadText(const QString &text, QList<int> &questions, QList<int> &materials)
{
    // Example: "-1,10,11@@@-1,3" gives the questions [10, 11] and the materials [3]. Each half is
    // limited by ParseIds on its own, and their sum is limited too.
    const qsizetype split = text.indexOf(QStringLiteral("@@@"));
    if (split < 0) {
        materials.clear();
        return ParseIds(text, questions);
    }
    return ParseIds(text.left(split), questions) && ParseIds(text.mid(split + 3), materials)
           && questions.size() + materials.size() <= MaxDownloadIds;
}

QJsonObject Download(const TServerContent &content, const QHash<int, TAccountStore::QuestionRecord> &records,
                     int userId, const QList<int> &questions, const QList<int> &materials)
{
    // The materials asked for and those of the questions asked for; then the questions asked
    // for and every question of those materials, each once, in bank order.
    QSet<int> materialIds;
    for (const int id : materials) {
        // Only ids of existing materials (suite flag 0) are kept; unknown ids and question ids
        // sent as materials are dropped.
        if (const TContentQuestion *m = content.question(id); m && m->suiteFlag == 0)
            materialIds.insert(id);
    }
    QSet<int> questionIds;
    for (const int id : questions) {
        // Requested ids must be answerable questions. The question's material is added whenever
        // content.question finds that id.
        if (const TContentQuestion *q = content.question(id); q && q->suiteFlag != 0) {
            questionIds.insert(id);
            if (q->materialId != 0 && content.question(q->materialId))
                materialIds.insert(q->materialId);
        }
    }
    QJsonArray materialRows;
    QJsonArray questionRows;
    QJsonArray choiceRows;
    QJsonArray infoRows;
    QJsonArray recordingRows;
    // A single pass over the bank gives bank order and emits each question at most once, however
    // the request ordered or repeated its ids. A question is also wanted when its material is
    // wanted, so naming a material pulls in all of its questions.
    for (const TContentQuestion &q : content.questions) {
        const bool isMaterial = q.suiteFlag == 0;
        const bool wanted = isMaterial ? materialIds.contains(q.id)
                                       : questionIds.contains(q.id) || materialIds.contains(q.materialId);
        if (!wanted)
            continue;
        (isMaterial ? materialRows : questionRows).append(Row(q));
        // Choices are emitted for every wanted row, materials included.
        for (const TContentChoice &choice : q.choices) {
            choiceRows.append(QJsonObject{{QStringLiteral("QuestionID"), q.id},
                                          {QStringLiteral("ChoiceIndex"), choice.index},
                                          {QStringLiteral("ChoiceContent"), choice.text},
                                          {QStringLiteral("ChoiceStream"), choice.stream}});
        }
        if (!q.recording.isEmpty()) {
            recordingRows.append(
                QJsonObject{{QStringLiteral("QuestionID"), q.id},
                            {QStringLiteral("Mp3"), QString::fromLatin1(q.recording.toBase64())}});
        }
        // Every emitted row, material or question, gets an info row; a missing record gives
        // hardness 0.
        const auto record = records.constFind(q.id);
        infoRows.append(
            QJsonObject{{QStringLiteral("UserID"), userId},
                        {QStringLiteral("QuestionID"), q.id},
                        {QStringLiteral("Hardness"), record == records.constEnd() ? 0 : record->hardness}});
    }
    return QJsonObject{{QStringLiteral("Material"), materialRows},
                       {QStringLiteral("Question"), questionRows},
                       {QStringLiteral("Choice"), choiceRows},
                       {QStringLiteral("QuestionInfo"), infoRows},
                       {QStringLiteral("Recording"), recordingRows}};
}

} // namespace ExerciseBank
