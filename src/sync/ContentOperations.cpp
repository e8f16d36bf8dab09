/*
 * Issues the content requests of the sync protocol and turns the JSON answers into a catalogue
 * tree, the exercise and composition tables, and lists of questions, articles and writing topics.
 * Each public function builds a TRequest carrying the current user id, posts it and waits for the
 * answer, and treats any answer code other than Ok as failure. The two download functions pass a
 * fill callback to RefillExercises or RefillCompositions, or an empty callback when the request
 * failed. LoadCatalogue links the flat list of entries under the caller's root before feeding the
 * tree view.
 */
#include "sync/ContentOperations.h"

#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/DataCenter.h"
#include "store/DownloadTables.h"
#include "sync/JsonFields.h"
#include "sync/Requests.h"
#include "sync/Transport.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr int FirstDay = 40544; // 1 January 2011

namespace Op = Protocol::Op;

int userId()
{
    const TDataCenter *centre = DataCenter();
    // With no data centre installed, requests go out with user id 0.
    return centre ? centre->CurrentUserId() : 0;
}

TAnswer ask(const Protocol::TRequest &request)
{
    // Posts to the query operation and blocks until the answer arrives; callers judge it through
    // succeeded.
    return PostRequest(QLatin1String(Protocol::QueryOperation), request.ToJson());
}

// The request for a chapter's material: the chapter in "strBookID".
TAnswer askChapter(int code, const QString &chapter)
{
    return ask({.OperateType = code, .UserId = userId(), .Text = chapter});
}

bool succeeded(const TAnswer &answer)
{
    return AnswerCode(answer) == Protocol::Code::Ok;
}

QJsonValue data(const TAnswer &answer)
{
    return answer->value(Protocol::Member::Data);
}

QJsonArray member(const TAnswer &answer, const char *key)
{
    // A named array inside the Data object. A missing member, or Data that is not an object,
    // yields an empty array, so loops over it do nothing.
    return data(answer).toObject().value(QLatin1String(key)).toArray();
}

TAdoChannel *channel()
{
    TDataCenter *centre = DataCenter();
    // Null when there is no data centre or its Channel is empty.
    return centre && centre->Channel ? centre->Channel.get() : nullptr;
}

void setInts(SqliteDataset &rows, const QJsonObject &item, std::initializer_list<const char *> keys)
{
    // Each key is both the JSON member name and the column name, so the two must be spelled
    // identically.
    for (const char *key : keys)
        rows.fieldByName(key).setAsInteger(JsonInt64(item, key));
}

void setBlob(SqliteDataset &rows, const QJsonObject &item, const char *key)
{
    // Only members that are present are written, as UTF-8 bytes; an absent one leaves the column
    // as the append left it.
    if (JsonHas(item, key))
        rows.fieldByName(key).saveBlob(JsonText(item, key).toUtf8());
}

bool postRow(SqliteDataset &rows)
{
    // A failed post cancels the pending row, so the dataset leaves insert state and the next
    // append can start.
    if (rows.post())
        return true;
    rows.cancel();
    return false;
}

TQuestionEntry questionFrom(const QJsonObject &item, bool acquainted)
{
    // Unanswered items keep TQuestionEntry's defaults for hardness, score, ratio and last day.
    TQuestionEntry entry;
    entry.QuestionId = JsonInt(item, "QuestionID");
    entry.Title = JsonText(item, "QuestionTitle");
    entry.QuestionType = JsonInt(item, "QuestionType");
    entry.QuestionOrder = JsonInt(item, "QuestionOrder");
    entry.SuiteFlag = JsonInt(item, "QuestionSuiteFlag");
    entry.MaterialId = JsonInt(item, "MaterialID");
    entry.QNum1 = JsonInt(item, "QNum1");
    entry.Subject = JsonText(item, "QuestionSubject");
    if (acquainted) {
        const double total = JsonDouble(item, "TotalScore");
        entry.Hardness = JsonInt(item, "Hardness");
        // Clamping to plus or minus 2e9 keeps the int conversion in range. Under the default
        // rounding mode, ties go to even: 87.5 becomes 88 and 86.5 becomes 86.
        entry.TotalScore = int(std::nearbyint(std::clamp(total, -2e9, 2e9)));
        // Divides by the unrounded total, floored at 1: an answer score of 3 with a total of 0 or
        // 0.5 gives a ratio of 3.
        entry.ScoreRatio = JsonDouble(item, "AnswerScore") / std::max(1.0, total);
        // A missing or earlier LastDate is raised to FirstDay.
        entry.LastDay = std::max(FirstDay, JsonInt(item, "LastDate"));
    }
    return entry;
}

std::vector<TQuestionEntry> questionsFrom(const QJsonArray &acquainted, const QJsonArray &strange)
{
    std::vector<TQuestionEntry> questions;
    // Acquainted entries come first, in answer order, then the strange ones.
    for (const QJsonValue &item : acquainted)
        questions.push_back(questionFrom(item.toObject(), true));
    for (const QJsonValue &item : strange)
        questions.push_back(questionFrom(item.toObject(), false));
    return questions;
}

// The entries that hang from root through their parents, so that no entry is owned twice
// and a loop of parents cannot keep itself alive.
bool hangsFromRoot(const TBookInfo *entry, const std::unordered_map<const TBookInfo *, TBookInfo *> &parents,
                   const TBookInfo *root)
{
    // The walk is capped at one step more than the number of parent links. Any longer chain must
    // revisit an entry, so a cycle ends with false instead of looping forever.
    for (size_t steps = 0; entry && steps <= parents.size(); ++steps) {
        if (entry == root)
            return true;
        const auto found = parents.find(entry);
        // An entry with no recorded parent ends the walk, and the result is false unless that
        // entry is root.
        entry = found == parents.end() ? nullptr : found->second;
    }
    return false;
}

void fillTree(TCatalogueTree &tree, TBookInfo &node)
{
    for (const auto &child : node.Children) {
        // All siblings are added before any of their subtrees, so every node is added after its
        // parent. 3 and 4 are passed as the normal and selected image indices.
        child->InTree = true;
        tree.AddNode(&node, child.get(), child->ListTitle, 3, 4);
    }
    for (const auto &child : node.Children)
        fillTree(tree, *child);
}

} // namespace

bool LoadCatalogue(TCatalogueTree &tree, TBookInfo &root, int kind)
{
    const TAnswer answer = ask({.OperateType = Op::Catalogue,
                                .CategoryId = kind,
                                .UserId = userId(),
                                .Text = QStringLiteral("0000")});
    if (!succeeded(answer))
        return false;

    // Owns every parsed entry until it is moved under its parent.
    std::vector<std::unique_ptr<TBookInfo>> entries;
    for (const QJsonValue &value : data(answer).toArray()) {
        const QJsonObject item = value.toObject();
        // Every entry shares root's channel.
        auto entry = std::make_unique<TBookInfo>(root.Channel, 0);
        entry->ListId = JsonText(item, "List_ID");
        entry->ListPid = JsonText(item, "List_PID");
        entry->ListTitle = JsonText(item, "List_Title");
        entry->ListSequence = JsonInt(item, "List_Sequence");
        entries.push_back(std::move(entry));
    }

    // By id: the root first, then the entries in answer order; the first match wins.
    std::vector<TBookInfo *> byId{&root};
    for (const auto &entry : entries)
        byId.push_back(entry.get());
    // A linear search, so linking costs quadratic time in the number of entries.
    const auto findParent = [&byId](const QString &id) -> TBookInfo * {
        for (TBookInfo *candidate : byId) {
            if (candidate->ListId.compare(id, Qt::CaseInsensitive) == 0)
                return candidate;
        }
        return nullptr;
    };
    std::unordered_map<const TBookInfo *, TBookInfo *> parents;
    for (const auto &entry : entries) {
        // A self-parented entry, or one whose parent id matches nothing, gets no link and so never
        // reaches root.
        if (TBookInfo *parent = findParent(entry->ListPid); parent && parent != entry.get())
            parents.emplace(entry.get(), parent);
    }
    for (auto &entry : entries) {
        if (!hangsFromRoot(entry.get(), parents, &root))
            continue; // dropped with the vector
        // at cannot throw here: root is not among the entries, so an entry that reaches root has a
        // recorded parent.
        TBookInfo *parent = parents.at(entry.get());
        // Moving a unique_ptr keeps its object's address, so parent pointers stay valid for
        // entries moved later. Children are attached in answer order.
        parent->AddChild(std::move(entry));
    }
    fillTree(tree, root);
    return true;
}

bool DownloadExercises(const QString &chapterText, int userId, int paperId, TPaperBuilder *builder)
{
    TAdoChannel *store = channel();
    if (!store)
        return false;
    const TAnswer answer = askChapter(Op::Exercises, chapterText);
    const bool ok = succeeded(answer);
    const auto fill = [&](TExerciseTables &tables) {
        SqliteDataset *questions = tables.Questions;
        SqliteDataset *choices = tables.Choices;
        SqliteDataset *infos = tables.Infos;
        SqliteDataset *recordings = tables.Recordings;
        // Material items are handled before questions, and both go into the Questions table.
        for (const char *part : {"Material", "Question"}) {
            for (const QJsonValue &value : member(answer, part)) {
                const QJsonObject item = value.toObject();
                const int type = JsonInt(item, "QuestionType");
                const int suite = JsonInt(item, "QuestionSuiteFlag");
                // Every item goes to the builder except type 4 items with a nonzero suite flag.
                // The row is stored either way.
                if (builder && !(type == 4 && suite != 0))
                    builder->AddToPaper(userId, type, suite != 0, JsonInt(item, "QuestionID"), paperId);
                // A failed append stops the fill with false, and RefillExercises receives that
                // false.
                if (!questions->append())
                    return false;
                setInts(*questions, item,
                        {"QuestionID", "MaterialID", "QNum1", "QuestionType", "Number", "QuestionSuiteFlag",
                         "QuestionOrder", "KeyIndex", "SubType", "CharCount", "Versatile"});
                for (const char *blob : {"QuestionContent", "QuestionExplain", "QuestionKey"})
                    setBlob(*questions, item, blob);
                // A failed post drops only that row; the loop continues.
                postRow(*questions);
            }
        }
        for (const QJsonValue &value : member(answer, "Choice")) {
            const QJsonObject item = value.toObject();
            if (!choices->append())
                return false;
            setInts(*choices, item, {"QuestionID", "ChoiceIndex"});
            setBlob(*choices, item, "ChoiceStream");
            choices->fieldByName("ChoiceContent").setAsText(JsonText(item, "ChoiceContent"));
            postRow(*choices);
        }
        for (const QJsonValue &value : member(answer, "QuestionInfo")) {
            const QJsonObject item = value.toObject();
            if (!infos->append())
                return false;
            setInts(*infos, item, {"UserID", "QuestionID", "Hardness"});
            postRow(*infos);
        }
        // The recordings of the listening items, Base64 on the wire.
        for (const QJsonValue &value : member(answer, "Recording")) {
            const QJsonObject item = value.toObject();
            // Base64 is ASCII, so Latin-1 conversion loses nothing. An absent or empty Mp3 member
            // decodes to nothing, and the item is skipped.
            const QByteArray mp3 = QByteArray::fromBase64(JsonText(item, "Mp3").toLatin1());
            if (mp3.isEmpty())
                continue;
            if (!recordings->append())
                return false;
            setInts(*recordings, item, {"QuestionID"});
            recordings->fieldByName("Mp3").saveBlob(mp3);
            postRow(*recordings);
        }
        return true;
    };
    // Without an answer the tables stay empty.
    return RefillExercises(*store, ok ? fill : std::function<bool(TExerciseTables &)>{}) && ok;
}

bool DownloadCompositions(int articleId)
{
    TAdoChannel *store = channel();
    if (!store)
        return false;
    // The compositions saved a moment ago are still queued: they go first, so the answer
    // holds them.
    WaitForQueue(2 * RequestTimeoutMs);
    const TAnswer answer = ask({.OperateType = Op::Compositions, .UserId = userId(), .WordId = articleId});
    const bool ok = succeeded(answer);
    const auto fill = [&](SqliteDataset &table) {
        SqliteDataset *rows = &table;
        for (const QJsonValue &value : data(answer).toArray()) {
            const QJsonObject item = value.toObject();
            if (!rows->append())
                return false;
            setInts(*rows, item, {"ID", "ArticleID", "UserID", "Type", "Sequence"});
            // WriteDate arrives as a protocol time value and is stored as a day-number date.
            rows->fieldByName("WriteDate").setAsDateTime(TimeValueToDayNumber(JsonInt64(item, "WriteDate")));
            // The JSON member is spelled "Hashcode" while the column is "HashCode".
            rows->fieldByName("HashCode").setAsText(JsonText(item, "Hashcode"));
            if (JsonHas(item, "WriteContent"))
                rows->fieldByName("WriteContent").saveBlob(JsonText(item, "WriteContent").toUtf8());
            postRow(*rows);
        }
        return true;
    };
    // As in DownloadExercises, a failed request passes an empty callback, and the result requires
    // both steps to succeed.
    return RefillCompositions(*store, ok ? fill : std::function<bool(SqliteDataset &)>{}) && ok;
}

std::vector<TQuestionEntry> ListChapterQuestions(const QString &chapterId)
{
    const TAnswer answer = askChapter(Op::ChapterQuestions, chapterId);
    if (!succeeded(answer))
        return {};
    // A failed request and a chapter with no questions both give an empty list.
    return questionsFrom(member(answer, "Acquainted"), member(answer, "Strange"));
}

std::vector<TQuestionEntry> FilterQuestions(const TFilterValues &filter, const QString &text)
{
    // The chapter id and the search text travel in one text member, joined by "@@@": chapter "12"
    // and text "cat" give "12@@@cat".
    const TAnswer answer = ask({.OperateType = Op::FilterQuestions,
                                .CategoryId = filter.CategoryId,
                                .UserId = userId(),
                                .BookId = filter.BookId,
                                .WordId = filter.WordId,
                                .Ability = filter.Ability,
                                .Count = filter.Count,
                                .Round = filter.Round,
                                .Text = filter.ChapterId + QStringLiteral("@@@") + text});
    if (!succeeded(answer))
        return {};
    // Every filtered item is read as acquainted, so hardness, score and last day are taken from
    // it.
    return questionsFrom(data(answer).toArray(), {});
}

std::vector<TArticle> ListArticles(const QString &chapterId)
{
    const TAnswer answer = askChapter(Op::Articles, chapterId);
    std::vector<TArticle> articles;
    if (!succeeded(answer))
        return articles;
    for (const char *part : {"Acquainted", "Strange"}) {
        // Only the first letter tells the two parts apart.
        const bool acquainted = part[0] == 'A';
        for (const QJsonValue &value : member(answer, part)) {
            const QJsonObject item = value.toObject();
            // Each article holds the current channel pointer, which is null when there is no
            // store.
            TArticle article(channel());
            article.ArticleId = JsonInt(item, "Content_ID");
            article.Title = JsonText(item, "Content_Title");
            article.HashCode = JsonText(item, "Content_Hashcode");
            article.Sequence = JsonInt(item, "Content_Sequence");
            // Unread articles get hardness 0 and FirstDay.
            article.Hardness = acquainted ? JsonInt(item, "ContentInfo_Hardness") : 0;
            article.LastDay =
                acquainted ? std::max(FirstDay, JsonInt(item, "ContentInfo_LastDate")) : FirstDay;
            articles.push_back(article);
        }
    }
    return articles;
}

std::vector<TArticle> ListWritingTopics(const QString &chapterId)
{
    const TAnswer answer = askChapter(Op::WritingTopics, chapterId);
    std::vector<TArticle> topics;
    if (!succeeded(answer))
        return topics;
    for (const char *part : {"Acquainted", "Strange"}) {
        const bool acquainted = part[0] == 'A';
        for (const QJsonValue &value : member(answer, part)) {
            const QJsonObject item = value.toObject();
            TArticle topic(channel());
            topic.ArticleId = JsonInt(item, "Writing_ID");
            topic.Title = JsonText(item, "Writing_Title");
            topic.Sequence = JsonInt(item, "Writing_Sequence");
            // Topics not written yet count as last written on 1 January 2011.
            topic.LastDate = acquainted ? TimeValueToDayNumber(JsonInt64(item, "LastDate")) : FirstDay;
            // The whole-day part of LastDate, floored: 41000.75 gives 41000.
            topic.LastDay = int(std::floor(topic.LastDate));
            if (acquainted)
                topic.Hardness = JsonInt(item, "Hardness");
            topics.push_back(topic);
        }
    }
    return topics;
}
