/*
 * Answers the server's JSON requests, each on behalf of one account. handle checks the size, the
 * JSON shape and OperateType, and lets sign-in through without a session. Every other request is
 * bound to the session's account and run through the request ledger. dispatchQuery checks the
 * members the requirement table names and the account, then switches to one handler per operation;
 * dispatchConfig handles single setting and field updates. Handlers check their input before
 * writing to the account store and read books, words and questions from the content. They answer
 * with Answer, OkAnswer or Failure, which statusOf turns into an HTTP status.
 */
#include "ServerOperations.h"

#include "AccountStore.h"
#include "ExerciseBank.h"
#include "LibraryAnswers.h"
#include "RequestLedger.h"
#include "ServerContent.h"
#include "SessionStore.h"
#include "SignInGuard.h"
#include "platform/DateTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace Member = Protocol::Member;
namespace Op = Protocol::Op;
namespace Code = Protocol::Code;

namespace {

// The settings of an account: the UserInfo members the program reads, with the values a
// new account starts with.
const QList<QPair<QString, int>> &SettingDefaults()
{
    // The list decides which keys are settings: only these are accepted by SaveSettings and
    // range-checked by setting updates. userInfo reports each one, falling back to the value here
    // when the account has none stored.
    static const QList<QPair<QString, int>> defaults = {
        {QStringLiteral("User_Examining"), 0},
        {QStringLiteral("User_IsUpperCase"), 0},
        {QStringLiteral("User_UseDeskTop"), 1},
        {QStringLiteral("User_ShowCenter"), 1},
        {QStringLiteral("User_ShowToolBar"), 1},
        {QStringLiteral("User_ShowTipPanel"), 1},
        {QStringLiteral("User_Pronounce"), 1},
        {QStringLiteral("User_AlwaysShowTrans"), 1},
        {QStringLiteral("User_ShowExampleTrans"), 1},
        {QStringLiteral("User_GeneralFontSize"), 16},
        {QStringLiteral("User_FirstLineWidth"), 175},
        {QStringLiteral("User_DeskTopColor"), 0},
        {QStringLiteral("User_InitialVocamoState"), 1},
        {QStringLiteral("User_BookColor"), 10987348},
        {QStringLiteral("User_QuestionAnswerColor"), 33023},
        {QStringLiteral("User_QuestionKeyColor"), 888888},
        {QStringLiteral("User_FormWidth"), 990},
        {QStringLiteral("User_FormHeight"), 818},
        {QStringLiteral("User_Speed"), 12},
        {QStringLiteral("User_Addition"), 56},
        {QStringLiteral("User_FirstValue"), 8},
        {QStringLiteral("User_SecondValue"), 1},
        {QStringLiteral("User_VocamoContent"), 0},
    };
    return defaults;
}

// Linear scan of the defaults list. A key counts only when it matches exactly, case included.
bool IsSettingKey(const QString &key)
{
    const auto &defaults = SettingDefaults();
    return std::any_of(defaults.begin(), defaults.end(),
                       [&](const auto &entry) { return entry.first == key; });
}

// Gives 0 for an unknown key, which looks the same as a default of 0. The callers here ask only
// for listed keys.
int SettingDefault(const QString &key)
{
    for (const auto &[name, value] : SettingDefaults()) {
        if (name == key)
            return value;
    }
    return 0;
}

// Bounds of what an account may store.
constexpr int kMaxAbility = 100000;
// Caps both a mark's count and its round.
constexpr int kMaxCount = 1000000;
constexpr int kMaxSettingValue = 0xFFFFFF; // colours are the largest settings
constexpr qsizetype kMaxLoginText = 256;   // account + "##" + password
constexpr qsizetype kMaxTitle = 200;
constexpr qsizetype kMaxNote = 64 * 1024;
// Also cuts names echoed in error messages, so a long unknown name is not sent back whole.
constexpr qsizetype kMaxName = 64; // field names, composition hashes
// The quotas are checked with rowCount before a row is added, so an account holds at most this
// many. For answers, the count is in stored batches.
constexpr int kMaxNotes = 10000;
constexpr int kMaxCompositions = 10000;
constexpr int kMaxAnswerBatches = 100000;
// The catalogue kind of the exercise chapters (operation 29).
constexpr int kExerciseCatalogue = 2;

// The account books behind a study track's due-word category: the list tracks (0) use the
// word books (1) and the comprehensive books (5); spelling and dictation use their own (31,
// 32). The category a chosen book is kept under: 0 stands for the word books.
int BookCategory(int category)
{
    // Only 0 changes: 0 becomes 1, and 5, 31 or 32 stay as they are.
    return category == 0 ? 1 : category;
}

QList<int> BookCategories(int category)
{
    const int own = BookCategory(category);
    // For 0 or 1 this is {1, 5}; for 5, 31 or 32 just that one category.
    return own == 1 ? QList<int>{1, 5} : QList<int>{own};
}

// The categories accepted by CategoryBooks and changeBook. Anything else is an empty list or a
// BadValue.
bool IsAccountCategory(int category)
{
    return category == 0 || category == 1 || category == 5 || category == 31 || category == 32;
}

// The settings that may be below 0 ("认识" may subtract from the ability), with their lower
// bound; all others start at 0.
int SettingMinimum(const QString &key)
{
    return key == QLatin1String("User_SecondValue") ? -30000 : 0;
}

// Data defaults to an empty object, so every answer carries the data member.
QJsonObject Answer(int code, const QJsonValue &data = QJsonObject())
{
    return QJsonObject{{Member::AnswerCode, code}, {Member::Data, data}};
}

// The bare success, built once: most answers are this one.
const QJsonObject &OkAnswer()
{
    // Static, so the same object is compared against in handle's reply to reuse the cached text.
    static const QJsonObject ok = Answer(Code::Ok);
    return ok;
}

QJsonObject Failure(int code, const QString &message)
{
    // Failures carry a message and still an empty data object, matching the shape of Answer.
    return QJsonObject{{Member::AnswerCode, code}, {Member::Message, message}, {Member::Data, QJsonObject()}};
}

} // namespace

// One parsed request envelope with typed access to its members.
struct TServerOperations::Request
{
    QJsonObject object;
    int operateType = 0;
    int userId = 0;
    // Filled in handle before dispatch and left 0 for sign-in.
    int sessionUser = 0; // the account of the request's session
    QString peer = {};   // the client's address

    // True only for a JSON number that is finite, whole and below about 9.2e18 in magnitude, so
    // toInteger can hold it. 3.0 passes; 3.5, "3" and null fail.
    bool hasInteger(QLatin1String name) const
    {
        const QJsonValue value = object.value(name);
        return value.isDouble() && std::isfinite(value.toDouble())
               && value.toDouble() == std::trunc(value.toDouble()) && std::fabs(value.toDouble()) < 9.2e18;
    }
    bool hasText(QLatin1String name) const { return object.value(name).isString(); }
    // Integers clamp to the 32-bit range the program sends.
    int integer(QLatin1String name) const
    {
        // A missing member reads as 0. For example, 5000000000 becomes INT_MAX and -5000000000
        // becomes INT_MIN.
        return int(std::clamp<qint64>(object.value(name).toInteger(), INT_MIN, INT_MAX));
    }
    QString text(QLatin1String name) const { return object.value(name).toString(); }
    // A missing or non-array params gives an empty array, so batch loops simply run zero times.
    QJsonArray params() const { return object.value(Member::Params).toArray(); }
};

namespace {

// A batch entry names no top-level members: its items in params are checked by the handler
// instead.
struct Requirement
{
    int code;
    QList<QLatin1String> integers;
    QList<QLatin1String> texts;
    bool batch = false;
};

// The members of a word mark, sent alone (Op::MarkWord) or as a batch item (Op::MarkWords).
const QList<QLatin1String> &MarkMembers()
{
    // Shared by the requirement table and markWords' per-item check, so a single mark and a batch
    // item need the same members.
    static const QList<QLatin1String> members{Member::BookID, Member::WordID, Member::VocamoAbility,
                                              Member::VocamoCount, Member::WordCategoryID};
    return members;
}

const Requirement *RequirementOf(int code)
{
    // One entry per operation that dispatchQuery accepts: the integer and text members it needs. A
    // code not listed is an unknown operation.
    static const QList<Requirement> table = {
        {Op::SignIn, {}, {Member::strBookID}},
        {Op::MarkWord, MarkMembers(), {}},
        {Op::MarkWords, {}, {}, true},
        {Op::DueWords, {Member::CategoryID}, {}},
        {Op::Statistics, {Member::CategoryID}, {Member::strBookID}},
        {Op::DailyActivity, {Member::CategoryID, Member::VocamoCount}, {Member::strBookID}},
        {Op::AccountBooks, {}, {Member::strBookID}},
        {Op::CategoryBooks, {Member::CategoryID}, {}},
        {Op::AddBook, {Member::CategoryID}, {Member::strBookID}},
        {Op::RemoveBook, {Member::CategoryID}, {Member::strBookID}},
        {Op::SetBookIndex, {Member::CategoryID, Member::BookID, Member::BookIndex}, {}},
        {Op::ReadingState, {Member::WordID, Member::VocamoAbility, Member::VocamoCount}, {}},
        {Op::QuestionHardness, {Member::WordID, Member::VocamoAbility, Member::VocamoCount}, {}},
        {Op::CompositionHardness, {Member::WordID, Member::VocamoAbility}, {}},
        {Op::SaveComposition, {Member::WordID}, {Member::strBookID, Member::strDesc}},
        {Op::DeleteComposition, {}, {Member::strBookID}},
        {Op::AddNote, {}, {Member::strBookID, Member::strDesc}},
        {Op::Catalogue, {Member::CategoryID}, {}},
        {Op::Exercises, {}, {Member::strBookID}},
        {Op::Compositions, {Member::WordID}, {}},
        {Op::ChapterQuestions, {}, {Member::strBookID}},
        {Op::FilterQuestions, {}, {Member::strBookID}},
        {Op::Articles, {}, {Member::strBookID}},
        {Op::WritingTopics, {}, {Member::strBookID}},
        {Op::Answers, {}, {}, true},
        {Op::SaveSettings, {}, {}, true},
    };
    for (const Requirement &entry : table) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

// The first missing or mistyped member of `object`, empty when all are there.
QString MissingMember(const TServerOperations::Request &request, const Requirement &requirement,
                      bool needsUser)
{
    // UserID is checked first, then the integers, then the texts, in table order. Only the first
    // gap is reported.
    if (needsUser && !request.hasInteger(Member::UserID))
        return Member::UserID;
    for (const QLatin1String name : requirement.integers) {
        if (!request.hasInteger(name))
            return name;
    }
    for (const QLatin1String name : requirement.texts) {
        if (!request.hasText(name))
            return name;
    }
    return {};
}

} // namespace

// dueBatch is raised to at least 1, so a configured 0 or negative value still lets dueWords return
// words.
TServerOperations::TServerOperations(TAccountStore &store, const TServerContent &content,
                                     TSessionStore &sessions, TRequestLedger &ledger, TSignInGuard &guard,
                                     bool openRegistration, int dueBatch)
    : m_store(store), m_content(content), m_sessions(sessions), m_ledger(ledger), m_guard(guard),
      m_openRegistration(openRegistration), m_dueBatch(std::max(1, dueBatch))
{}

// Only these three codes change the HTTP status. Every other failure goes out as 200 with its code
// in the body.
int TServerOperations::statusOf(int code)
{
    switch (code) {
    case Code::StoreFailed: return 503;
    case Code::TryLater: return 429;
    case Code::TooLarge: return 413;
    default: return 200;
    }
}

QByteArray TServerOperations::errorAnswer(int code, const QString &message)
{
    return QJsonDocument(Failure(code, message)).toJson(QJsonDocument::Compact);
}

qint64 TServerOperations::timeValue(double dayNumber)
{
    return Protocol::TimeValue(dayNumber);
}

// A new account starts with the first word book in catalogue order on the list track and on
// spelling and dictation (1, 31, 32). Content without word books gives no books.
QList<QPair<int, int>> TServerOperations::firstBooks() const
{
    const QList<const TContentBook *> wordBooks = m_content.booksOf(1);
    if (wordBooks.isEmpty())
        return {};
    const int book = wordBooks.first()->id;
    return {{1, book}, {31, book}, {32, book}};
}

TServerReply TServerOperations::handle(const TServerCall &call)
{
    // The cached text is reused only for an answer equal to OkAnswer. Any other answer is
    // serialised each time.
    const auto reply = [](const QJsonObject &answer) {
        // Most answers (every stored mark) are the bare success, whose text never changes.
        static const QByteArray okText = QJsonDocument(OkAnswer()).toJson(QJsonDocument::Compact);
        if (answer == OkAnswer())
            return TServerReply{statusOf(Code::Ok), okText};
        return TServerReply{statusOf(answer.value(Member::AnswerCode).toInt()),
                            QJsonDocument(answer).toJson(QJsonDocument::Compact)};
    };
    // Checked before parsing, so an oversized body is never parsed.
    if (call.body.size() > kMaxBody)
        return reply(Failure(Code::TooLarge, QStringLiteral("the request is larger than 1 MiB")));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(call.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return reply(Failure(Code::Malformed, QStringLiteral("the request is not a JSON object")));

    Request request;
    request.object = document.object();
    // Both the query and the config operation need OperateType. UserID may be absent here and then
    // reads as 0.
    if (!request.hasInteger(Member::OperateType))
        return reply(Failure(Code::MissingMember, QStringLiteral("OperateType is missing")));
    request.operateType = request.integer(Member::OperateType);
    request.userId = request.integer(Member::UserID);
    request.peer = call.peer;

    // Any other operation name is refused before a session is looked up.
    const bool query = call.operation == QLatin1String(Protocol::QueryOperation);
    if (!query && call.operation != QLatin1String(Protocol::ConfigOperation))
        return reply(
            Failure(Code::UnknownOperation, QStringLiteral("unknown operation %1").arg(call.operation)));
    // Sign-in is the only request handled without a session and outside the ledger.
    if (query && request.operateType == Op::SignIn)
        return reply(dispatchQuery(request));

    // Everything else acts for the account of the session, and only for it.
    request.sessionUser = m_sessions.accountOf(call.session);
    // No living session gives account 0, which no request may act for.
    if (request.sessionUser == 0)
        return reply(Failure(Code::SessionRequired, QStringLiteral("sign in first: no living session")));
    // Checked before the ledger is asked, so an oversized id is never stored.
    if (call.requestId.size() > TRequestLedger::kMaxIdLength)
        return reply(Failure(Code::BadValue, QStringLiteral("the request id is too long")));
    // The first callback builds the answer under the session's account and the client's request
    // id. The second builds a StoreFailed answer, not final, for when the id cannot be claimed.
    // The ledger decides which one runs.
    const TRequestLedger::Answer answer = m_ledger.apply(
        request.sessionUser, call.requestId,
        [&] {
            const QJsonObject object = query ? dispatchQuery(request) : dispatchConfig(request);
            const TServerReply given = reply(object);
            const int code = object.value(Member::AnswerCode).toInt();
            // What was not applied may be tried again under the same id.
            const bool final = code != Code::StoreFailed && code != Code::TryLater;
            return TRequestLedger::Answer{given.status, given.body, final};
        },
        [&] {
            const TServerReply refused =
                reply(Failure(Code::StoreFailed,
                              QStringLiteral("the request id could not be claimed: send it again later")));
            return TRequestLedger::Answer{refused.status, refused.body, false};
        });
    return TServerReply{answer.status, answer.body};
}

QJsonObject TServerOperations::dispatchQuery(const Request &plain)
{
    const Requirement *requirement = RequirementOf(plain.operateType);
    if (!requirement)
        return Failure(Code::UnknownOperation,
                       QStringLiteral("unknown operation code %1").arg(plain.operateType));

    // A copy, so a batch's items can set userId without changing the caller's request.
    Request request = plain;
    if (requirement->batch) {
        // A batch carries the account in its items; all items must name the same one.
        if (!request.object.value(Member::Params).isArray())
            return Failure(Code::MissingMember, QStringLiteral("params is missing"));
        const QJsonArray items = request.params();
        // The first item's account fills in a missing top-level UserID, and every later item must
        // match. With no top-level id, items naming 7 and 7 give account 7; items naming 7 and 8
        // are refused.
        for (const QJsonValue &item : items) {
            Request inner{item.toObject()};
            if (!item.isObject() || !inner.hasInteger(Member::UserID))
                return Failure(Code::MissingMember, QStringLiteral("a batch item has no UserID"));
            const int userId = inner.integer(Member::UserID);
            if (request.userId != 0 && userId != request.userId)
                return Failure(Code::MissingMember, QStringLiteral("batch items name different accounts"));
            request.userId = userId;
        }
        // An empty batch is answered with success at once, ahead of the account check below.
        if (items.isEmpty())
            return OkAnswer();
    } else {
        const QString missing = MissingMember(request, *requirement, plain.operateType != Op::SignIn);
        if (!missing.isEmpty())
            return Failure(Code::MissingMember,
                           QStringLiteral("%1 is missing or not of its type").arg(missing));
    }
    // Every operation but sign-in may act only for the session's account; for a batch, the account
    // its items named.
    if (plain.operateType != Op::SignIn && request.userId != request.sessionUser)
        return Failure(Code::WrongAccount,
                       QStringLiteral("UserID %1 is not the account of the session").arg(request.userId));

    switch (plain.operateType) {
    case Op::SignIn: return signIn(request);
    case Op::MarkWord: return markWords(request, false);
    case Op::MarkWords: return markWords(request, true);
    case Op::DueWords: return dueWords(request);
    case Op::Statistics: return statistics(request);
    case Op::DailyActivity: return dailyActivity(request);
    case Op::AccountBooks: return accountBooks(request);
    case Op::CategoryBooks: return categoryBooks(request);
    case Op::AddBook:
    case Op::RemoveBook:
    case Op::SetBookIndex: return changeBook(request, plain.operateType);
    case Op::ReadingState:
    case Op::QuestionHardness:
    case Op::CompositionHardness: return itemState(request, plain.operateType);
    case Op::SaveComposition: return saveComposition(request);
    case Op::DeleteComposition: return deleteComposition(request);
    case Op::Compositions: return compositions(request);
    case Op::AddNote: return addNote(request);
    case Op::SaveSettings: return saveSettings(request);
    case Op::Answers: return answers(request);
    case Op::Catalogue: return catalogue(request);
    case Op::FilterQuestions: return filterQuestions(request);
    case Op::ChapterQuestions: return chapterQuestions(request);
    case Op::Exercises: return exercises(request);
    // Both library lists are built from the content and the account's item states by functions
    // outside this file.
    case Op::Articles:
        return Answer(Code::Ok, ArticlesData(m_content, request.text(Member::strBookID),
                                             m_store.itemStates(request.userId, Op::ReadingState)));
    case Op::WritingTopics:
        return Answer(Code::Ok, TopicsData(m_content, request.text(Member::strBookID),
                                           m_store.itemStates(request.userId, Op::CompositionHardness),
                                           m_store.lastCompositionDates(request.userId)));
    default: return Failure(Code::UnknownOperation, QStringLiteral("unknown operation code"));
    }
}

// Handles one named value per request: a known setting, or an account field by name.
QJsonObject TServerOperations::dispatchConfig(const Request &request)
{
    if (request.operateType != Protocol::FieldOp::Setting
        && request.operateType != Protocol::FieldOp::AccountField)
        return Failure(Code::UnknownOperation,
                       QStringLiteral("unknown field update %1").arg(request.operateType));
    for (const QLatin1String name : {Member::UserID, Member::FieldValue}) {
        if (!request.hasInteger(name))
            return Failure(Code::MissingMember, QStringLiteral("%1 is missing").arg(name));
    }
    if (!request.hasText(Member::FieldName))
        return Failure(Code::MissingMember, QStringLiteral("FieldName is missing"));
    if (request.userId != request.sessionUser)
        return Failure(Code::WrongAccount,
                       QStringLiteral("UserID %1 is not the account of the session").arg(request.userId));
    const QString name = request.text(Member::FieldName);
    const int value = request.integer(Member::FieldValue);
    // The length limit applies to every field name, setting or not.
    if (name.isEmpty() || name.size() > kMaxName)
        return Failure(Code::BadValue, QStringLiteral("FieldName is empty or too long"));
    // Only known setting keys are range-checked. Unknown names under Setting, and every
    // AccountField, go to setField with the value unchecked. For example, User_SecondValue accepts
    // -30000 but not -40000.
    if (request.operateType == Protocol::FieldOp::Setting && IsSettingKey(name)
        && (value < SettingMinimum(name) || value > kMaxSettingValue))
        return Failure(Code::BadValue, QStringLiteral("the value of %1 is out of range").arg(name));
    const bool stored = request.operateType == Protocol::FieldOp::Setting && IsSettingKey(name)
                            ? m_store.setSettings(request.userId, {{name, value}})
                            : m_store.setField(request.userId, request.operateType, name, value);
    return stored ? Answer(Code::Ok) : Failure(Code::StoreFailed, QStringLiteral("not stored"));
}

// Stored settings override the defaults key by key. An account that is not found gives empty login
// and secret but still a full set of settings.
QJsonObject TServerOperations::userInfo(int userId)
{
    const auto account = m_store.findById(userId);
    QJsonObject info{{QStringLiteral("User_ID"), userId},
                     {QStringLiteral("User_Phone"), account ? account->login : QString()},
                     {QStringLiteral("User_PassWord"), account ? account->secret : QString()}};
    const QHash<QString, int> stored = m_store.settings(userId);
    for (const auto &[key, value] : SettingDefaults())
        info.insert(key, stored.value(key, value));
    return info;
}

int TServerOperations::speedOf(int userId)
{
    const QString key = QStringLiteral("User_Speed");
    // At least 1, so the period in dueWords and statistics is never zero or negative.
    return std::max(1, m_store.settings(userId).value(key, SettingDefault(key)));
}

QJsonObject TServerOperations::signIn(const Request &request)
{
    // "account##password": the account never holds "##", the password may.
    const QString text = request.text(Member::strBookID);
    if (text.size() > kMaxLoginText)
        return Failure(Code::BadValue, QStringLiteral("the account and password are too long"));
    // The first "##" splits the text. "abc##x##y" gives the account "abc" and the password "x##y".
    const qsizetype split = text.indexOf(QLatin1String("##"));
    const auto refused = [] {
        return QJsonObject{{Member::AnswerCode, Code::SignInRefused},
                           {Member::Data, QJsonObject{{Member::ErrCode, Protocol::SignInError::Refused}}}};
    };
    // -1 means no separator and 0 an empty account name; both are refused like a wrong password.
    if (split <= 0)
        return refused();
    const QString login = text.left(split);
    const QString password = text.mid(split + 2);
    // Asked before the account is looked up, so a blocked login or address learns nothing about
    // whether the account exists.
    if (!m_guard.mayTry(login, request.peer))
        return QJsonObject{{Member::AnswerCode, Code::TryLater},
                           {Member::Message, QStringLiteral("too many sign-in attempts: try again later")},
                           {Member::Data, QJsonObject{{Member::ErrCode, Code::TryLater}}}};

    int userId = 0;
    // A wrong password counts against the login and address; a right one clears the login's count.
    if (const auto account = m_store.findByLogin(login)) {
        if (!m_store.checkPassword(account->id, password)) {
            m_guard.failed(login, request.peer);
            return refused();
        }
        m_guard.succeeded(login);
        userId = account->id;
    } else {
        // As much work as for an account that exists: the answer's time tells nothing.
        TAccountStore::checkNoPassword(password);
        // Registration needs the server's open flag and a non-empty password. Otherwise the
        // unknown account is refused like a wrong password.
        if (!m_openRegistration || password.isEmpty()) {
            m_guard.failed(login, request.peer);
            return refused();
        }
        // A separate per-address limit on new accounts, asked only once an account would be
        // created.
        if (!m_guard.mayRegister(request.peer))
            return QJsonObject{{Member::AnswerCode, Code::TryLater},
                               {Member::Message, QStringLiteral("too many new accounts from this address")},
                               {Member::Data, QJsonObject{{Member::ErrCode, Code::TryLater}}}};
        // 0 means the store made no account.
        userId = m_store.addAccount(QString(), login, password, firstBooks());
        if (userId == 0)
            return Failure(Code::StoreFailed, QStringLiteral("the account could not be created"));
    }
    // An empty session id means none was opened. The account, if just created, stays.
    const QString session = m_sessions.open(userId);
    if (session.isEmpty())
        return Failure(Code::StoreFailed, QStringLiteral("no session could be opened"));
    return Answer(
        Code::Ok,
        QJsonObject{
            {Member::ErrCode, Protocol::SignInError::None},
            {Member::UserInfo, userInfo(userId)},
            {Member::Session, session},
            {Member::SessionLifetime,
             qint64(std::chrono::duration_cast<std::chrono::seconds>(m_sessions.lifetime()).count())}});
}

// Gathers one mark or a batch, checks every item, and stores them all in one call. A single bad
// item fails the request with nothing stored.
QJsonObject TServerOperations::markWords(const Request &request, bool batch)
{
    QList<QJsonObject> items;
    if (batch) {
        for (const QJsonValue &item : request.params())
            items.append(item.toObject());
    } else {
        items.append(request.object);
    }
    // Static, since the members never change. UserID is not asked of items here because
    // dispatchQuery already checked it.
    static const Requirement markMembers{Op::MarkWord, MarkMembers(), {}};
    const double now = nowDayNumber();
    QList<TAccountStore::Mark> marks;
    for (const QJsonObject &object : items) {
        const Request item{object};
        // A single mark's members were checked with its operation's.
        const QString missing = batch ? MissingMember(item, markMembers, false) : QString();
        if (!missing.isEmpty())
            return Failure(Code::MissingMember,
                           QStringLiteral("%1 is missing or not of its type").arg(missing));
        TAccountStore::Mark mark;
        mark.category = item.integer(Member::WordCategoryID);
        mark.bookId = item.integer(Member::BookID);
        mark.wordId = item.integer(Member::WordID);
        // Negative abilities and counts are raised to 0; values above the caps are refused below
        // rather than lowered.
        mark.ability = std::max(0, item.integer(Member::VocamoAbility));
        // The program sends the new count (its count + 1).
        mark.count = std::max(0, item.integer(Member::VocamoCount));
        mark.round = item.hasInteger(Member::VocamoRound) ? item.integer(Member::VocamoRound) : 0;
        // A word of a book of the content that the account chose on that track, with a
        // sensible ability and count.
        const int category = mark.category;
        // Category 5 is not accepted for a mark, though its books are reached through category 0
        // or 1.
        if (mark.category != 0 && mark.category != 1 && mark.category != 31 && mark.category != 32)
            return Failure(Code::BadValue, QStringLiteral("unknown word category %1").arg(mark.category));
        if (!m_content.bookHasWord(mark.bookId, mark.wordId))
            return Failure(Code::BadValue,
                           QStringLiteral("word %1 is not in book %2").arg(mark.wordId).arg(mark.bookId));
        // Whether the account chose the book is checked where the marks are stored.
        const int own = BookCategory(category);
        // For category 0 or 1 this gives {1, 5}; for 31 it gives {31, 31}.
        mark.bookCategories = {own, own == 1 ? 5 : own}; // as BookCategories(category)
        if (mark.ability > kMaxAbility || mark.count > kMaxCount || mark.round < 0 || mark.round > kMaxCount)
            return Failure(Code::BadValue, QStringLiteral("ability, count or round out of range"));
        // The moment the learner gave the mark, when sent; never in the future.
        mark.time = now;
        // MarkTime is turned into a day number and capped at now, so a mark sent late keeps its
        // moment but a clock ahead of the server's cannot push it forward.
        if (item.hasInteger(Member::MarkTime))
            mark.time = std::min(
                now, Protocol::DayNumberOfTimeValue(item.object.value(Member::MarkTime).toInteger()));
        marks.append(mark);
    }
    int unchosenBook = 0;
    // unchosenBook names the book of a mark whose book the account has not chosen.
    switch (m_store.storeMarks(request.userId, marks, &unchosenBook)) {
    case TAccountStore::MarksStored::Stored: return OkAnswer();
    case TAccountStore::MarksStored::BookNotChosen:
        return Failure(Code::BadValue, QStringLiteral("book %1 is not chosen").arg(unchosenBook));
    case TAccountStore::MarksStored::Failed: break;
    }
    return Failure(Code::StoreFailed, QStringLiteral("the marks were not stored"));
}

namespace {

struct DueWord
{
    int bookId = 0, wordId = 0, ability = 0, count = 0, round = 0;
    double time = 0, due = 0;
};

} // namespace

// Gives up to dueBatch words for a category: words due for review, the earliest due first, then
// words never marked, in book order.
QJsonObject TServerOperations::dueWords(const Request &request)
{
    const int category = request.integer(Member::CategoryID);
    const double now = nowDayNumber();
    // Days per ability point. With the default speed of 12 a point is 0.5 day.
    const double period = speedOf(request.userId) / 24.0;

    // Memo rows keyed by (book, word), so the same word in two books has two separate states.
    QHash<QPair<int, int>, TAccountStore::MemoRow> memo;
    for (const auto &row : m_store.memo(request.userId, category))
        memo.insert({row.bookId, row.wordId}, row);

    QList<DueWord> overdue, fresh;
    QSet<int> seen; // a book chosen under both list categories gives its words once
    for (const auto &chosen : m_store.books(request.userId, BookCategories(category))) {
        const TContentBook *book = m_content.book(chosen.bookId);
        if (!book || seen.contains(book->id))
            continue;
        seen.insert(book->id);
        for (const int wordId : book->words) {
            const auto found = memo.constFind({book->id, wordId});
            // Words never marked are kept only up to the batch size, in book order, since overdue
            // words come first anyway.
            if (found == memo.cend()) {
                if (fresh.size() < m_dueBatch)
                    fresh.append(DueWord{book->id, wordId, 0, 0, 0, 0, 0});
                continue;
            }
            // Due is the last mark's time plus ability times period. Time 100.0, ability 3 and
            // period 0.5 give 101.5, due once now reaches 101.5.
            const double due = found->time + found->ability * period;
            if (due <= now)
                overdue.append(
                    DueWord{book->id, wordId, found->ability, found->count, found->round, found->time, due});
        }
    }
    // Stable, so words due at the same moment keep their book order.
    std::stable_sort(overdue.begin(), overdue.end(),
                     [](const DueWord &a, const DueWord &b) { return a.due < b.due; });

    QJsonArray data;
    const auto add = [&](const DueWord &entry) {
        // A word missing from the content gives empty texts. The symbol, example and translation
        // then read "null" through orNull, while the meaning stays empty.
        const TContentWord word = m_content.words.value(entry.wordId);
        const auto orNull = [](const QString &text) {
            return text.isEmpty() ? QStringLiteral("null") : text;
        };
        data.append(QJsonObject{
            {QStringLiteral("Word_Type"), 3},
            {QStringLiteral("Category_ID"), category},
            {QStringLiteral("Book_ID"), entry.bookId},
            {QStringLiteral("Word_ID"), entry.wordId},
            {QStringLiteral("Vocamo_Ability"), entry.ability},
            {QStringLiteral("Vocamo_Count"), entry.count},
            {QStringLiteral("Vocamo_Round"), entry.round},
            {QStringLiteral("Vocamo_Time"), entry.count == 0 && entry.time == 0 ? 0 : timeValue(entry.time)},
            {QStringLiteral("Word_Content"), word.meaning},
            {QStringLiteral("Word_Symbol"), orNull(word.symbol)},
            {QStringLiteral("Word_Example"), orNull(word.example)},
            {QStringLiteral("Word_Translate"), orNull(word.translation)},
        });
    };
    // Overdue words fill the batch first; never-marked words only take what room is left.
    for (const DueWord &entry : std::as_const(overdue)) {
        if (data.size() >= m_dueBatch)
            break;
        add(entry);
    }
    for (const DueWord &entry : std::as_const(fresh)) {
        if (data.size() >= m_dueBatch)
            break;
        add(entry);
    }
    return Answer(Code::Ok, data);
}

bool TServerOperations::secretMatches(const Request &request)
{
    const auto account = m_store.findById(request.userId);
    const QString text = request.text(Member::strBookID);
    const QString separator = QStringLiteral("&#@#&");
    // The last separator is used, so earlier text may contain it. Text without the separator, or
    // an unknown account, never matches.
    const qsizetype split = text.lastIndexOf(separator);
    return account && split >= 0 && text.mid(split + separator.size()) == account->secret;
}

// Answers StatArray in this order: words marked at least once, words pending, words marked today,
// new words today, and words whose ability reaches User_Addition.
QJsonObject TServerOperations::statistics(const Request &request)
{
    if (!secretMatches(request))
        return Failure(Code::SignInRefused, QStringLiteral("the account secret does not match"));

    const int category = request.integer(Member::CategoryID);
    const double now = nowDayNumber();
    const double today = std::floor(now);
    const double period = speedOf(request.userId) / 24.0;
    const QString additionKey = QStringLiteral("User_Addition");
    // At least 1, so a stored 0 does not make every marked word firm.
    const int addition =
        std::max(1, m_store.settings(request.userId).value(additionKey, SettingDefault(additionKey)));

    int total = 0, markedToday = 0, firm = 0;
    QHash<QPair<int, int>, double> dueAt;
    // A row marked today counts when its time's whole day equals today's day number.
    for (const auto &row : m_store.memo(request.userId, category)) {
        total += row.count > 0 ? 1 : 0;
        markedToday += std::floor(row.time) == today ? 1 : 0;
        firm += row.ability >= addition ? 1 : 0;
        dueAt.insert({row.bookId, row.wordId}, row.time + row.ability * period);
    }
    int newToday = 0;
    for (const auto &day : m_store.activity(request.userId, category, int(today), int(today)))
        newToday += day.newWords;
    // Pending counts each word of the chosen books that has no memo row or is due now. A book
    // chosen under two categories is counted once.
    int pending = 0;
    QSet<int> seen;
    for (const auto &chosen : m_store.books(request.userId, BookCategories(category))) {
        if (seen.contains(chosen.bookId))
            continue;
        seen.insert(chosen.bookId);
        if (const TContentBook *book = m_content.book(chosen.bookId)) {
            for (const int wordId : book->words) {
                const auto found = dueAt.constFind({book->id, wordId});
                pending += found == dueAt.cend() || *found <= now ? 1 : 0;
            }
        }
    }
    return Answer(Code::Ok, QJsonObject{{QStringLiteral("StatArray"),
                                         QJsonArray{total, pending, markedToday, newToday, firm}}});
}

// Answers one row per day for the last count days, ending today. Days without stored activity show
// 0 reviews and 0 new words.
QJsonObject TServerOperations::dailyActivity(const Request &request)
{
    if (!secretMatches(request))
        return Failure(Code::SignInRefused, QStringLiteral("the account secret does not match"));
    const int count = request.integer(Member::VocamoCount);
    if (count < 1 || count > kMaxActivityDays)
        return Failure(Code::MissingMember,
                       QStringLiteral("VocamoCount must be 1 to %1 days").arg(kMaxActivityDays));
    const int category = request.integer(Member::CategoryID);
    const int today = int(std::floor(nowDayNumber()));
    // Today 500 and count 7 give days 494 to 500.
    const int first = today - count + 1;
    QList<TAccountStore::DayActivity> days(count);
    for (int i = 0; i < count; ++i)
        days[i].day = first + i;
    // Stored rows are placed by their day's offset from first. This relies on activity giving only
    // days from first to today.
    for (const auto &stored : m_store.activity(request.userId, category, first, today))
        days[stored.day - first] = stored;
    QJsonArray data;
    for (const auto &day : std::as_const(days)) {
        data.append(QJsonObject{{QStringLiteral("Day"), day.day},
                                {QStringLiteral("Reviews"), day.reviews},
                                {QStringLiteral("New"), day.newWords}});
    }
    return Answer(Code::Ok, QJsonObject{{QStringLiteral("Today"), today}, {QStringLiteral("Days"), data}});
}

QJsonObject TServerOperations::accountBooks(const Request &request)
{
    QList<int> categories;
    // strBookID lists categories, comma-separated. Parts that are not numbers are skipped, so "1,
    // x, 31" asks for 1 and 31.
    for (const QString &part : request.text(Member::strBookID).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int category = part.trimmed().toInt(&ok);
        if (ok)
            categories.append(category);
    }
    QJsonArray data;
    for (const auto &chosen : m_store.books(request.userId, categories)) {
        const TContentBook *book = m_content.book(chosen.bookId);
        // A chosen book no longer in the content still appears, with an empty name.
        data.append(QJsonObject{{QStringLiteral("Book_ID"), chosen.bookId},
                                {QStringLiteral("Book_Desc"), book ? book->name : QString()},
                                {QStringLiteral("Category_ID"), chosen.category},
                                {QStringLiteral("Book_Index"), chosen.bookIndex}});
    }
    return Answer(Code::Ok, data);
}

QList<const TContentBook *> TServerOperations::offeredBooks(int category) const
{
    // The study tracks offer their own books; spelling and dictation also the word books.
    QList<const TContentBook *> offered = m_content.booksOf(category);
    // 0 and 1 give the word books, 5 its own books, and 31 and 32 their own books followed by the
    // word books.
    if (category == 31 || category == 32)
        offered += m_content.booksOf(1);
    return offered;
}

QJsonObject TServerOperations::categoryBooks(const Request &request)
{
    const int category = request.integer(Member::CategoryID);
    QJsonArray data;
    // An unknown category gives an empty list, not a failure. The reported Category_ID is the
    // stored one, so 0 shows as 1.
    if (IsAccountCategory(category)) {
        for (const TContentBook *book : offeredBooks(category)) {
            data.append(QJsonObject{{QStringLiteral("Book_ID"), book->id},
                                    {QStringLiteral("Book_Desc"), book->name},
                                    {QStringLiteral("Category_ID"), BookCategory(category)},
                                    {QStringLiteral("Book_Count"), int(book->words.size())}});
        }
    }
    return Answer(Code::Ok, data);
}

QJsonObject TServerOperations::changeBook(const Request &request, int code)
{
    const int requested = request.integer(Member::CategoryID);
    if (!IsAccountCategory(requested))
        return Failure(Code::BadValue, QStringLiteral("unknown book category %1").arg(requested));
    const int category = BookCategory(requested);
    // The book must exist in the content. Whether the account chose it is decided by the store.
    if (code == Op::SetBookIndex) {
        const int bookId = request.integer(Member::BookID);
        if (!m_content.book(bookId))
            return Failure(Code::NotFound, QStringLiteral("unknown book"));
        return m_store.setBookIndex(request.userId, category, bookId, request.integer(Member::BookIndex))
                   ? Answer(Code::Ok)
                   : Failure(Code::NotFound, QStringLiteral("the book is not chosen"));
    }
    // strBookID names the books by id or by name, comma-separated; the program puts "-1"
    // in front of its list, which names no book.
    QList<int> bookIds;
    // "-1,12,Basic" skips -1, takes 12 as an id and looks up "Basic" by name.
    for (const QString &part : request.text(Member::strBookID).split(QLatin1Char(','))) {
        const QString text = part.trimmed();
        if (text.isEmpty() || text == QLatin1String("-1"))
            continue;
        bool numeric = false;
        int bookId = text.toInt(&numeric);
        // A name matches by exact text. When several books share a name the last one wins, since
        // the loop does not stop.
        if (!numeric) {
            bookId = 0;
            for (const TContentBook &book : m_content.books) {
                if (book.name == text)
                    bookId = book.id;
            }
        }
        // One unknown book fails the whole request before anything is stored.
        if (!m_content.book(bookId))
            return Failure(Code::NotFound, QStringLiteral("unknown book %1").arg(text.left(kMaxName)));
        // Duplicates are dropped, keeping first-seen order.
        if (!bookIds.contains(bookId))
            bookIds.append(bookId);
    }
    // A list holding only "-1" or empty parts names no book and is refused.
    if (bookIds.isEmpty())
        return Failure(Code::NotFound, QStringLiteral("no book named"));
    // Every book must be offered in the category; offered compares pointers into the same content
    // list. One book not offered refuses them all.
    if (code == Op::AddBook) {
        const QList<const TContentBook *> offered = offeredBooks(category);
        for (const int bookId : std::as_const(bookIds)) {
            if (!offered.contains(m_content.book(bookId)))
                return Failure(
                    Code::BadValue,
                    QStringLiteral("book %1 is not offered in category %2").arg(bookId).arg(category));
        }
        return m_store.addBooks(request.userId, category, bookIds)
                   ? Answer(Code::Ok)
                   : Failure(Code::StoreFailed, QStringLiteral("not stored"));
    }
    // The comprehensive list shows the word books too: taking a book off it takes it off both.
    const QList<int> categories = category == 5 ? BookCategories(1) : QList<int>{category};
    // NotFound covers every false from removeBooks.
    return m_store.removeBooks(request.userId, categories, bookIds)
               ? Answer(Code::Ok)
               : Failure(Code::NotFound, QStringLiteral("the book is not chosen"));
}

// Stores one item's state with an optional day. ReadingState stores the value as sent; the two
// hardness kinds clamp it, so 5 becomes 2 and -1 becomes 0.
QJsonObject TServerOperations::itemState(const Request &request, int kind)
{
    int value = request.integer(Member::VocamoAbility);
    if (kind != Op::ReadingState)
        value = std::clamp(value, 0, 2); // hardness is at most 2
    // A missing VocamoCount stores day 0.
    const int day = request.hasInteger(Member::VocamoCount) ? request.integer(Member::VocamoCount) : 0;
    if (!m_store.setItemState(request.userId, kind, request.integer(Member::WordID), value, day))
        return Failure(Code::StoreFailed, QStringLiteral("not stored"));
    return OkAnswer();
}

QJsonObject TServerOperations::addNote(const Request &request)
{
    if (request.text(Member::strBookID).size() > kMaxTitle || request.text(Member::strDesc).size() > kMaxNote)
        return Failure(Code::BadValue, QStringLiteral("the note is too long"));
    // Counted before the insert, so an account stops at exactly kMaxNotes.
    if (m_store.rowCount(TAccountStore::Notes, request.userId) >= kMaxNotes)
        return Failure(Code::QuotaReached, QStringLiteral("the account holds as many notes as it may"));
    if (!m_store.addNote(request.userId, request.text(Member::strBookID), request.text(Member::strDesc)))
        return Failure(Code::StoreFailed, QStringLiteral("not stored"));
    return Answer(Code::Ok, QJsonObject{{QStringLiteral("Success"), 0}});
}

QJsonObject TServerOperations::saveComposition(const Request &request)
{
    // toLatin1 turns any non-Latin-1 character into '?', which fails the hex test. An odd length
    // fails too, so "abc" is refused.
    const QByteArray hex = request.text(Member::strBookID).toLatin1();
    const bool isHex = hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](char c) {
                           return std::isxdigit(static_cast<unsigned char>(c));
                       });
    if (!isHex)
        return Failure(Code::MissingMember, QStringLiteral("strBookID is not hexadecimal text"));
    // strDesc is the composition's hash and must be 1 to kMaxName characters.
    if (request.text(Member::strDesc).isEmpty() || request.text(Member::strDesc).size() > kMaxName)
        return Failure(Code::BadValue, QStringLiteral("the composition's hash is empty or too long"));
    if (m_store.rowCount(TAccountStore::Compositions, request.userId) >= kMaxCompositions)
        return Failure(Code::QuotaReached,
                       QStringLiteral("the account holds as many compositions as it may"));
    // The document is stored as decoded bytes, with the composition's topic from WordID and the
    // current day number.
    if (!m_store.saveComposition(request.userId, request.integer(Member::WordID),
                                 request.text(Member::strDesc), QByteArray::fromHex(hex), nowDayNumber()))
        return Failure(Code::StoreFailed, QStringLiteral("not stored"));
    return OkAnswer();
}

QJsonObject TServerOperations::deleteComposition(const Request &request)
{
    if (!m_store.deleteComposition(request.userId, request.text(Member::strBookID)))
        return Failure(Code::StoreFailed, QStringLiteral("not deleted"));
    return OkAnswer();
}

// WordID names the topic. A topic not in the content is passed on as null.
QJsonObject TServerOperations::compositions(const Request &request)
{
    const int topic = request.integer(Member::WordID);
    return Answer(Code::Ok,
                  CompositionsData(m_content.topic(topic), m_store.compositions(request.userId, topic)));
}

QJsonObject TServerOperations::saveSettings(const Request &request)
{
    QList<QPair<QString, int>> values;
    // Every item is checked before anything is stored, so one bad item stores no setting.
    for (const QJsonValue &item : request.params()) {
        const Request entry{item.toObject()};
        if (!entry.hasText(Member::strBookID) || !entry.hasInteger(Member::VocamoAbility))
            return Failure(Code::MissingMember,
                           QStringLiteral("a setting needs strBookID and VocamoAbility"));
        const QString key = entry.text(Member::strBookID);
        if (!IsSettingKey(key))
            return Failure(Code::NotFound, QStringLiteral("unknown setting %1").arg(key.left(kMaxName)));
        const int value = entry.integer(Member::VocamoAbility);
        // The same range as a single setting update: SettingMinimum up to kMaxSettingValue.
        if (value < SettingMinimum(key) || value > kMaxSettingValue)
            return Failure(Code::BadValue, QStringLiteral("the value of %1 is out of range").arg(key));
        values.append({key, value});
    }
    // All values go in one setSettings call. An empty params stores an empty list.
    if (!m_store.setSettings(request.userId, values))
        return Failure(Code::StoreFailed, QStringLiteral("not stored"));
    return OkAnswer();
}

QJsonObject TServerOperations::answers(const Request &request)
{
    // The quota counts stored batches, not answers, and is checked before any item is read.
    if (m_store.rowCount(TAccountStore::Answers, request.userId) >= kMaxAnswerBatches)
        return Failure(Code::QuotaReached, QStringLiteral("the account holds as many answers as it may"));
    // Each item: "WordID" the question, "VocamoAbility" 1 when answered right, "VocamoCount"
    // the day. The whole batch is checked before anything is stored.
    QList<TAccountStore::QuestionAnswer> recorded;
    for (const QJsonValue &item : request.params()) {
        const Request entry{item.toObject()};
        if (!entry.hasInteger(Member::WordID) || !entry.hasInteger(Member::VocamoAbility))
            return Failure(Code::MissingMember, QStringLiteral("an answer needs WordID and VocamoAbility"));
        const int question = entry.integer(Member::WordID);
        const int right = entry.integer(Member::VocamoAbility);
        // Each result must be 0 or 1; any other value refuses the whole batch.
        if (right < 0 || right > 1)
            return Failure(Code::BadValue, QStringLiteral("an answer's result is 0 or 1"));
        // A question the bank no longer holds (the content changed since the download) is
        // kept in the batch but counts for nothing.
        if (!m_content.question(question))
            continue;
        // A missing or non-positive day takes today's whole day number.
        const int day = entry.hasInteger(Member::VocamoCount) ? entry.integer(Member::VocamoCount) : 0;
        recorded.append({question, right == 1, day > 0 ? day : int(nowDayNumber())});
    }
    // The raw params are stored whole, skipped questions included, beside the recorded answers.
    const QByteArray json = QJsonDocument(request.params()).toJson(QJsonDocument::Compact);
    if (!m_store.addAnswers(request.userId, json, recorded))
        return Failure(Code::StoreFailed, QStringLiteral("not stored"));
    return OkAnswer();
}

QJsonObject TServerOperations::catalogue(const Request &request)
{
    // Kind 2 answers the exercise bank's chapters. Every other kind goes to CatalogueData.
    switch (request.integer(Member::CategoryID)) {
    case kExerciseCatalogue: return Answer(Code::Ok, ExerciseBank::Chapters(m_content));
    // The reading (1) and composition (3) libraries; any other kind an empty list.
    default: return Answer(Code::Ok, CatalogueData(m_content, request.integer(Member::CategoryID)));
    }
}

QJsonObject TServerOperations::chapterQuestions(const Request &request)
{
    return Answer(Code::Ok, ExerciseBank::ChapterQuestions(m_content, m_store.questionRecords(request.userId),
                                                           request.text(Member::strBookID).trimmed()));
}

QJsonObject TServerOperations::filterQuestions(const Request &request)
{
    // The filter's values: CategoryID 1 = hardness or accuracy (0 = both), BookID, VocamoRound,
    // VocamoCount the hardness labels 未定, 困难, 容易 (non-zero = shown), VocamoAbility and
    // WordID the lowest and highest accuracy in percent.
    ExerciseBank::TFilter filter;
    if (!ExerciseBank::ParseFilterText(request.text(Member::strBookID), filter))
        return Failure(Code::BadValue, QStringLiteral("strBookID is not chapter@@@types"));
    // A member that is present reads as true when non-zero. One that is missing takes the given
    // fallback.
    const auto flag = [&](QLatin1String name, bool fallback) {
        return request.hasInteger(name) ? request.integer(name) != 0 : fallback;
    };
    // Left to their defaults, the filter takes no either-or match, shows every hardness label and
    // covers 0 to 100 percent.
    filter.anyOf = flag(Member::CategoryID, false);
    filter.undetermined = flag(Member::BookID, true);
    filter.hard = flag(Member::VocamoRound, true);
    filter.easy = flag(Member::VocamoCount, true);
    filter.floorPercent =
        request.hasInteger(Member::VocamoAbility) ? request.integer(Member::VocamoAbility) : 0;
    filter.ceilingPercent = request.hasInteger(Member::WordID) ? request.integer(Member::WordID) : 100;
    return Answer(Code::Ok,
                  ExerciseBank::FilterQuestions(m_content, m_store.questionRecords(request.userId), filter));
}

QJsonObject TServerOperations::exercises(const Request &request)
{
    QList<int> questions;
    QList<int> materials;
    // A strBookID that does not parse is refused before the download is built.
    if (!ExerciseBank::ParseDownloadText(request.text(Member::strBookID), questions, materials))
        return Failure(Code::BadValue,
                       QStringLiteral("strBookID is not a list of question and material ids"));
    return Answer(Code::Ok, ExerciseBank::Download(m_content, m_store.questionRecords(request.userId),
                                                   request.userId, questions, materials));
}
