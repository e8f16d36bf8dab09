#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The application protocol, shared by the program (src/sync) and the reference server
// (server/): request addresses, operation codes, the members of the request envelope and
// of the answer, and one request value filled member by member. A request is a POST of a
// JSON object to <base>/linkkk/<operation name>; the answer is a JSON object
// {"code": 0 on success, "data": ...}.
namespace Protocol {

// The part of the address before the operation name.
inline constexpr char PathPrefix[] = "/linkkk/";
// Operation names: the last segment of the request address.
inline constexpr char QueryOperation[] = "KX5QueryVocamo2";
inline constexpr char ConfigOperation[] = "KX5ConfigVocamo2";

// HTTP headers that travel beside the envelope (the envelope itself stays as written).
// The session the sign-in answer handed out ("data" -> "Session"); every request but the
// sign-in carries it.
inline constexpr char SessionHeader[] = "X-Vocamo-Session";
// A queued request's own id: a repeat of an id the server has already answered for the
// account is answered again without being applied twice.
inline constexpr char RequestIdHeader[] = "X-Vocamo-Request-Id";
// The only content type of a request body.
inline constexpr char JsonContentType[] = "application/json";

// "OperateType" of the query operation.
namespace Op {
enum : int {
    MarkWord = 2,            // one word's new ability, count and category
    CategoryBooks = 6,       // the books of a category, with their word counts
    RemoveBook = 7,          // strBookID: the book (id or name) taken off the account
    AddBook = 8,             // strBookID: the book (id or name) added to the account
    SetBookIndex = 12,       // the position reached in a book
    SignIn = 22,             // strBookID: account + "##" + password
    AddNote = 23,            // strBookID title, strDesc text
    Statistics = 24,         // strBookID: phone + "&#@#&" + account secret
    MarkWords = 26,          // a batch ("params") of word marks
    AccountBooks = 27,       // strBookID: the categories, comma-separated
    DueWords = 28,           // the due words of a category
    Catalogue = 29,          // strBookID "0000", CategoryID the kind of catalogue
    Articles = 30,           // strBookID: the chapter
    ReadingState = 31,       // WordID the article, VocamoAbility the state, VocamoCount the day
    ChapterQuestions = 32,   // strBookID: the chapter
    Exercises = 33,          // strBookID: the chapter text
    Answers = 34,            // a batch ("params") of answers
    FilterQuestions = 35,    // the filter in the numeric members, strBookID chapter + "@@@" + text
    QuestionHardness = 36,   // WordID the question, VocamoAbility the hardness, VocamoCount the day
    SaveSettings = 37,       // a batch ("params") of settings: strBookID key, VocamoAbility value
    WritingTopics = 38,      // strBookID: the chapter
    Compositions = 39,       // WordID: the article
    SaveComposition = 40,    // WordID the article, strBookID hexadecimal content, strDesc hash
    DeleteComposition = 41,  // strBookID: the hash
    CompositionHardness = 42 // WordID the article, VocamoAbility the hardness
};
// Our extensions, read-only.
enum : int {
    // The reviews and new words of each of the last VocamoCount days in CategoryID;
    // strBookID as for Statistics.
    DailyActivity = 101,
};
} // namespace Op

// "OperateType" of the config operation: one field of the account ("FieldName",
// "FieldValue").
namespace FieldOp {
enum : int {
    Setting = 1,      // a settings key of the account record
    AccountField = 8, // any other named field
};
} // namespace FieldOp

// "code" of every answer.
namespace Code {
enum : int {
    Ok = 0,
    Malformed = 1,        // not JSON, or not an object
    MissingMember = 2,    // a member missing or of the wrong type
    UnknownOperation = 3, // unknown operation name or code
    SignInRefused = 4,    // also "data" -> "errCode" 4
    UnknownUser = 5,
    NotFound = 6,        // unknown book or item
    TooLarge = 7,        // a body over 1 MiB
    StoreFailed = 8,     // the server's own store failed (HTTP 503: send it again later)
    SessionRequired = 9, // no session, or an unknown or expired one: sign in again
    WrongAccount = 10,   // "UserID" is not the account of the session
    TryLater = 11,       // too many attempts from this account or address (HTTP 429)
    BadValue = 12,       // a value outside its range, an unknown word, book or setting, a text too long
    QuotaReached = 13,   // the account holds as many notes, compositions or answers as it may
    Forbidden = 14,      // not application/json, a Host the server does not serve, a foreign Origin
};
} // namespace Code

// "data" -> "errCode" of the sign-in answer.
namespace SignInError {
enum : int {
    None = 0,    // signed in: "data" -> "UserInfo" holds the account record
    Refused = 4, // no such account, or the wrong password
};
} // namespace SignInError

// Member names of the request envelope and of the answer.
namespace Member {
inline constexpr QLatin1String OperateType{"OperateType"};
inline constexpr QLatin1String CategoryID{"CategoryID"};
inline constexpr QLatin1String UserID{"UserID"};
inline constexpr QLatin1String BookID{"BookID"};
inline constexpr QLatin1String WordID{"WordID"};
inline constexpr QLatin1String VocamoAbility{"VocamoAbility"};
inline constexpr QLatin1String VocamoCount{"VocamoCount"};
inline constexpr QLatin1String VocamoRound{"VocamoRound"};
inline constexpr QLatin1String GetNewData{"GetNewData"};
inline constexpr QLatin1String BookIndex{"BookIndex"};
inline constexpr QLatin1String WordCategoryID{"WordCategoryID"};
inline constexpr QLatin1String strBookID{"strBookID"};
inline constexpr QLatin1String strDesc{"strDesc"};
// The items of a batch operation.
inline constexpr QLatin1String Params{"params"};
// The config operation's members.
inline constexpr QLatin1String FieldName{"FieldName"};
inline constexpr QLatin1String FieldValue{"FieldValue"};
// The answer's members.
inline constexpr QLatin1String AnswerCode{"code"};
inline constexpr QLatin1String Data{"data"};
inline constexpr QLatin1String Message{"message"};
inline constexpr QLatin1String ErrCode{"errCode"};
inline constexpr QLatin1String UserInfo{"UserInfo"};
// The sign-in answer's session token ("data" -> "Session") and its lifetime in seconds.
inline constexpr QLatin1String Session{"Session"};
inline constexpr QLatin1String SessionLifetime{"SessionLifetime"};
// A word mark's own moment (a time value, see TimeValue): when the learner gave the mark.
inline constexpr QLatin1String MarkTime{"MarkTime"};
} // namespace Member

// One request envelope of the query operation, filled by name:
//     Protocol::TRequest{.OperateType = Protocol::Op::MarkWord, .UserId = id, .WordId = word}
// Every member goes on the wire; those not given keep the defaults below.
struct TRequest
{
    int OperateType = 0;
    int CategoryId = 0;
    int UserId = 0;
    int BookId = 0;
    int WordId = 0;
    int Ability = 0; // "VocamoAbility"
    int Count = 0;   // "VocamoCount"
    int Round = 0;   // "VocamoRound"
    int GetNewData = 0;
    int BookIndex = 0;
    int WordCategoryId = -1;
    QString Text = {};  // "strBookID"
    QString Text2 = {}; // "strDesc"

    // The envelope with all thirteen members.
    QJsonObject ToJson() const;
};

// {"OperateType": operateType, "params": params}.
QJsonObject BatchEnvelope(int operateType, const QJsonArray &params);

// A day number as the protocol's time value: units of 10 seconds since 1970-01-01 00:00,
// no time zone.
qint64 TimeValue(double dayNumber);
// The day number of a time value: 25569 + v * 10000 / 86400000.
double DayNumberOfTimeValue(qint64 value);

} // namespace Protocol
