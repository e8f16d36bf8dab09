/*
 * Sends the account's study results, settings and notes to the server, and fetches due words,
 * statistics, daily activity and book lists. Requests that need an answer go through ask and
 * block. One-way updates go through send or PostInBackground, whose result the callers here mostly
 * ignore. SendPageMarks and DownloadDueWords keep the local due-word table and the centre's
 * DueCount in step with what has been queued. DownloadDueWords therefore waits for the queue
 * before asking again.
 */
#include "sync/Operations.h"

#include "platform/DateTime.h"
#include "store/Channels.h"
#include "store/DataCenter.h"
#include "store/DownloadTables.h"
#include "store/Routine.h"
#include "store/Transaction.h"
#include "store/Word.h"
#include "sync/JsonFields.h"
#include "sync/Requests.h"
#include "sync/Transport.h"

#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace {

using Protocol::TRequest;
namespace Op = Protocol::Op;

QString query()
{
    return QLatin1String(Protocol::QueryOperation);
}

int userId()
{
    const TDataCenter *centre = DataCenter();
    return centre ? centre->CurrentUserId() : 0;
}

// The request with only the operation code and the account filled in.
TRequest request(int code)
{
    // All other members keep TRequest's defaults.
    return TRequest{.OperateType = code, .UserId = userId()};
}

TAnswer ask(const TRequest &request)
{
    return PostRequest(query(), request.ToJson());
}

bool send(const TRequest &request)
{
    // Queued rather than awaited; the caller gets no answer.
    return PostInBackground(query(), request.ToJson());
}

bool succeeded(const TAnswer &answer)
{
    return AnswerCode(answer) == Protocol::Code::Ok;
}

std::vector<TKX5Book> readBooks(const TAnswer &answer, bool withCount)
{
    std::vector<TKX5Book> books;
    // A failed answer gives an empty list, the same as an account with no books.
    if (!succeeded(answer))
        return books;
    for (const QJsonValue &item : answer->value(Protocol::Member::Data).toArray()) {
        const QJsonObject book = item.toObject();
        TKX5Book entry;
        entry.BookId = JsonInt(book, "Book_ID");
        entry.BookDesc = JsonText(book, "Book_Desc");
        entry.CategoryId = JsonInt(book, "Category_ID");
        // Category lists carry Book_Count, while account lists carry Book_Index instead.
        if (withCount)
            entry.BookCount = JsonInt(book, "Book_Count");
        else
            entry.BookIndex = JsonInt(book, "Book_Index");
        books.push_back(entry);
    }
    return books;
}

QString withoutQuotes(QString text)
{
    // Removes every quote anywhere in the text: it's "ok" becomes its ok.
    text.remove(QLatin1Char('\''));
    text.remove(QLatin1Char('"'));
    return text;
}

// A text member, or none when the server sent the text "null" for `nullWhen`.
std::optional<QString> textOrNull(const QJsonObject &item, const char *key, const char *nullWhen)
{
    // The null test reads nullWhen, which can differ from key: the translation is dropped whenever
    // the example is the text "null".
    if (JsonText(item, nullWhen) == QLatin1String("null"))
        return std::nullopt;
    return JsonText(item, key);
}

} // namespace

void SendPageMarks(TPageWords &page)
{
    TDataCenter *centre = DataCenter();
    // Nothing is sent for an empty page.
    if (!centre || page.Count() == 0)
        return;
    QJsonArray params;
    // The moment of marking travels with the marks: sent late, they still count from then.
    const qint64 markedAt = Protocol::TimeValue(nowDayNumber());
    std::vector<TDueWordKey> answered;
    for (int i = 0; i < page.Count(); ++i) {
        TWord *word = page.Get(i);
        // An unmarked word takes the page's default mark, and the word object itself is changed,
        // so the caller sees the mark that was sent.
        if (word->Mark == 0)
            word->Mark = page.DefaultMark;
        answered.push_back({word->CategoryId, word->BookId, word->WordId});
        const int ability = word->NextAbility(word->Mark);
        const TRequest item{.OperateType = Op::MarkWords,
                            .UserId = centre->CurrentUserId(),
                            .BookId = word->BookId,
                            .WordId = word->WordId,
                            .Ability = ability,
                            .Count = word->StudyCount + 1,
                            .WordCategoryId = word->CategoryId};
        QJsonObject json = item.ToJson();
        // MarkTime is added to the JSON after ToJson.
        json.insert(Protocol::Member::MarkTime, markedAt);
        params.append(json);
    }
    // All words travel as one batch of MarkWords items.
    const QJsonObject batch = Protocol::BatchEnvelope(Op::MarkWords, params);
    if (!centre->Channel || !centre->Channel->database().isOpen()) {
        // With no open store there are no due rows to remove. The batch is queued on its own, and
        // DueCount drops whatever the queuing result.
        PostInBackground(query(), batch);
        centre->DueCount -= page.Count();
        return;
    }
    // The due rows go and the batch is queued in one transaction: both or neither.
    if (InTransaction(centre->Channel->database(), [&] {
            // The && short-circuits: if queuing fails, no rows are removed, and a false result
            // leaves DueCount unchanged.
            return PostInBackground(query(), batch) && RemoveDueWords(*centre->Channel, answered);
        }))
        centre->DueCount -= page.Count();
}

bool DownloadDueWords()
{
    TDataCenter *centre = DataCenter();
    if (!centre || !centre->Channel)
        return false;
    TAdoChannel &channel = *centre->Channel;
    // The table and the count are cleared before the request, so any failure below leaves the
    // store with no due words.
    ClearDueWords(channel);
    centre->DueCount = 0;
    // The marks queued ahead reach the server first, or the answer would bring their words
    // back as due.
    WaitForQueue(2 * RequestTimeoutMs);
    TRequest due = request(Op::DueWords);
    due.CategoryId = centre->StudyCategory();
    const TAnswer answer = ask(due);
    if (!succeeded(answer))
        return false;
    std::vector<TDueWordRow> rows;
    for (const QJsonValue &value : answer->value(Protocol::Member::Data).toArray()) {
        const QJsonObject item = value.toObject();
        // Only rows with Word_Type 3 are kept.
        if (JsonInt(item, "Word_Type") != 3)
            continue;
        rows.push_back({.CategoryId = JsonInt(item, "Category_ID"),
                        .BookId = JsonInt(item, "Book_ID"),
                        .WordId = JsonInt(item, "Word_ID"),
                        .Ability = JsonInt(item, "Vocamo_Ability"),
                        .Count = JsonInt(item, "Vocamo_Count"),
                        .Round = JsonInt(item, "Vocamo_Round"),
                        .Time = TimeValueToDayNumber(JsonInt64(item, "Vocamo_Time")),
                        .Content = JsonText(item, "Word_Content"),
                        .Symbol = textOrNull(item, "Word_Symbol", "Word_Symbol"),
                        .Sentence = textOrNull(item, "Word_Example", "Word_Example"),
                        .Translation = textOrNull(item, "Word_Translate", "Word_Example")});
    }
    const int stored = StoreDueWords(channel, rows);
    // A negative result means storing failed; DueCount then stays 0.
    if (stored < 0)
        return false;
    // DueCount counts the rows received, and true is returned only when at least one was stored.
    centre->DueCount = int(rows.size());
    return stored > 0;
}

// A figures request on the current study track: the account's name and secret in strBookID.
static TRequest figuresRequest(const TDataCenter &centre, int code)
{
    TRequest figures = request(code);
    figures.CategoryId = centre.StudyCategory();
    // The phone and the password are joined by "&#@#&" in one text member.
    figures.Text = JsonText(centre.UserInfo, "User_Phone") + QStringLiteral("&#@#&")
                   + JsonText(centre.UserInfo, "User_PassWord");
    return figures;
}

bool QueryStatistics(std::array<int, 5> &figures)
{
    TDataCenter *centre = DataCenter();
    if (!centre)
        return false;
    const TAnswer answer = ask(figuresRequest(*centre, Op::Statistics));
    if (!succeeded(answer))
        return false;
    const QJsonArray stats =
        answer->value(Protocol::Member::Data).toObject().value(QLatin1String("StatArray")).toArray();
    // Fewer than five figures is a failure and leaves figures untouched; any extra entries are
    // ignored.
    if (stats.size() < 5)
        return false;
    for (int i = 0; i < 5; ++i)
        figures[size_t(i)] = JsonValueInt(stats.at(i));
    return true;
}

bool QueryDailyActivity(int days, std::vector<TDayActivity> &activity)
{
    TDataCenter *centre = DataCenter();
    if (!centre || days < 1)
        return false;
    TRequest history = figuresRequest(*centre, Op::DailyActivity);
    history.Count = days;
    const TAnswer answer = ask(history);
    if (!succeeded(answer))
        return false;
    const QJsonObject data = answer->value(Protocol::Member::Data).toObject();
    const QJsonValue today = data.value(QLatin1String("Today"));
    const QJsonValue items = data.value(QLatin1String("Days"));
    if (!today.isDouble() || !items.isArray())
        return false;
    // The window ends at the server's Today: 3 days with Today 45000 gives the days 44998, 44999
    // and 45000.
    const int first = JsonValueInt(today) - days + 1;
    std::vector<TDayActivity> result(static_cast<size_t>(days));
    for (int i = 0; i < days; ++i)
        result[size_t(i)].Day = first + i;
    for (const auto &value : items.toArray()) {
        const QJsonObject item = value.toObject();
        // An item without Day defaults to first - 1, giving index -1, and is skipped, as is any
        // day outside the window. Negative counts are raised to 0, and a repeated day overwrites
        // the earlier one.
        const int index = JsonInt(item, "Day", first - 1) - first;
        if (index < 0 || index >= days)
            continue;
        result[size_t(index)].Reviews = std::max(0, JsonInt(item, "Reviews"));
        result[size_t(index)].New = std::max(0, JsonInt(item, "New"));
    }
    // activity is replaced only on success. Days without an item keep the values TDayActivity is
    // constructed with.
    activity = std::move(result);
    return true;
}

std::vector<TKX5Book> ListAccountBooks()
{
    TRequest books = request(Op::AccountBooks);
    books.Text = QStringLiteral("1,5,31,32");
    return readBooks(ask(books), false);
}

std::vector<TKX5Book> ListCategoryBooks(int categoryId)
{
    TRequest books = request(Op::CategoryBooks);
    books.CategoryId = categoryId;
    return readBooks(ask(books), true);
}

static bool changeAccountBook(int code, int categoryId, const QString &text)
{
    TRequest change = request(code);
    change.CategoryId = categoryId;
    change.Text = text;
    // True only when the server answered with Ok.
    return succeeded(ask(change));
}

bool AddAccountBook(int categoryId, const QString &text)
{
    return changeAccountBook(Op::AddBook, categoryId, text);
}

bool RemoveAccountBook(int categoryId, const QString &text)
{
    return changeAccountBook(Op::RemoveBook, categoryId, text);
}

void SetBookIndex(int categoryId, int bookId, int index)
{
    TRequest position = request(Op::SetBookIndex);
    position.CategoryId = categoryId;
    position.BookId = bookId;
    position.BookIndex = index;
    send(position);
}

static void sendDayValue(int code, int itemId, int value, int day)
{
    // The item id, value and day ride in the WordId, Ability and Count members.
    TRequest state = request(code);
    state.WordId = itemId;
    state.Ability = value;
    state.Count = day;
    send(state);
}

void SendReadingState(int itemId, int value, int day)
{
    sendDayValue(Op::ReadingState, itemId, value, day);
}

void SendQuestionHardness(int questionId, int hardness, int day)
{
    // Hardness is capped at 2; lower values, negatives included, pass through unchanged.
    sendDayValue(Op::QuestionHardness, questionId, std::min(hardness, 2), day);
}

void SaveComposition(int articleId, const QByteArray &content, const QString &hash)
{
    TRequest save = request(Op::SaveComposition);
    save.WordId = articleId;
    // The content travels hex-encoded in Text, and the hash travels in Text2.
    save.Text = StreamToHex(content);
    save.Text2 = hash;
    send(save);
}

void DeleteComposition(const QString &hash)
{
    TRequest remove = request(Op::DeleteComposition);
    remove.Text = hash;
    send(remove);
}

void SendCompositionHardness(int articleId, int hardness)
{
    TRequest hardnessRequest = request(Op::CompositionHardness);
    hardnessRequest.WordId = articleId;
    // Capped at 2, as in SendQuestionHardness.
    hardnessRequest.Ability = std::min(hardness, 2);
    send(hardnessRequest);
}

bool AddNote(const QString &title, const QString &text)
{
    TRequest note = request(Op::AddNote);
    note.Text = withoutQuotes(title);
    // Quotes are stripped from both title and text. Each CRLF in the text becomes <br>, while a
    // lone LF stays.
    note.Text2 = withoutQuotes(text).replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    const TAnswer answer = ask(note);
    if (!answer)
        return false;
    const QJsonObject data = answer->value(Protocol::Member::Data).toObject();
    // The answer code is not checked here. Success must be present and equal to 0, and the -1
    // default turns a non-number into failure.
    return data.contains(QLatin1String("Success")) && JsonInt(data, "Success", -1) == 0;
}

void SendAnswers(const QJsonArray &answers)
{
    // The caller's answer objects are queued as one batch without waiting.
    PostInBackground(query(), Protocol::BatchEnvelope(Op::Answers, answers));
}

std::vector<std::pair<QString, int>> SettingsEntries()
{
    const TDataCenter *centre = DataCenter();
    if (!centre)
        return {};
    const TConfig &c = centre->Config;
    const auto entry = [](const char *key, qint64 value) {
        // Each value is truncated to int. The key is the account record's member name, used both
        // on the wire and in UserInfo.
        return std::pair<QString, int>(QLatin1String(key), int(value));
    };
    return {
        entry("User_Examining", c.Examining),
        entry("User_IsUpperCase", c.IsUpperCase),
        entry("User_UseDeskTop", c.UseDeskTop),
        entry("User_ShowCenter", c.ShowCenter),
        entry("User_ShowToolBar", c.ShowToolBar),
        entry("User_ShowTipPanel", c.ShowTipPanel),
        entry("User_Pronounce", c.Pronounce),
        entry("User_AlwaysShowTrans", c.AlwaysShowTrans),
        entry("User_ShowExampleTrans", c.ShowExampleTrans),
        entry("User_GeneralFontSize", c.GeneralFontSize),
        entry("User_FirstLineWidth", c.FirstLineWidth),
        entry("User_DeskTopColor", c.DeskTopColor),
        entry("User_InitialVocamoState", c.InitialState),
        entry("User_BookColor", c.BookColor),
        entry("User_QuestionAnswerColor", c.QuestionAnswerColor),
        entry("User_QuestionKeyColor", c.QuestionKeyColor),
        entry("User_FormWidth", c.FormWidth),
        entry("User_FormHeight", c.FormHeight),
        entry("User_Speed", c.Speed),
        entry("User_Addition", c.Addition),
        entry("User_FirstValue", c.FirstValue),
        entry("User_SecondValue", c.SecondValue),
    };
}

void SaveSettings()
{
    TDataCenter *centre = DataCenter();
    if (!centre)
        return;
    QJsonArray params;
    for (const auto &[key, value] : SettingsEntries()) {
        // Each setting becomes its own item, with the key in Text and the value in Ability, and
        // all of them are queued as one batch.
        const TRequest item{.OperateType = Op::SaveSettings,
                            .UserId = centre->CurrentUserId(),
                            .Ability = value,
                            .Text = key};
        params.append(item.ToJson());
        // The memorisation rule reads User_Speed from the record each time it runs.
        centre->UserInfo.insert(key, qint64(value));
    }
    // UserInfo has already been updated, so local reads see the new values even if queuing fails.
    PostInBackground(query(), Protocol::BatchEnvelope(Op::SaveSettings, params));
}

void SetAccountField(int code, const QString &fieldName, int value)
{
    // Built by hand with its own member names, and posted to the config operation rather than the
    // query operation.
    QJsonObject envelope;
    envelope.insert(Protocol::Member::OperateType, qint64(code));
    envelope.insert(Protocol::Member::UserID, qint64(userId()));
    envelope.insert(Protocol::Member::FieldValue, qint64(value));
    envelope.insert(Protocol::Member::FieldName, fieldName);
    PostInBackground(QLatin1String(Protocol::ConfigOperation), envelope);
}

void LoadSettings()
{
    if (TDataCenter *centre = DataCenter())
        centre->Config.ApplyAccount(centre->UserInfo);
}
