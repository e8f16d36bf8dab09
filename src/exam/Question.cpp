/*
 * Turns the store's paper rows into an in-memory paper and records a submitted attempt.
 * TQuestionFactory::CreateQuestion reads one row, decodes its hex RTF columns and derives Correct,
 * AnswerKey and the given-item flags. BuildSuite then sorts all rows and walks them once,
 * inserting a header question and a TQuestionTypeInfo at each change of type and a material
 * question before its first question, while numbering questions and summing section totals. TSuite
 * keeps headers, materials and questions in one display-ordered list. Submit first checks for
 * unanswered questions and asks Confirm. It then grades, creates the attempt, saves every answer
 * and queues the sync report in one transaction, and only after that switches the paper to the
 * attempt.
 */
#include "exam/Question.h"

#include "exam/ExamTexts.h"
#include "platform/DateTime.h"
#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/Routine.h"
#include "store/Statements.h"
#include "store/Transaction.h"
#include "sync/Operations.h"
#include "sync/protocol/Protocol.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <tuple>

namespace {

// The current day number with its time fraction dropped; used for LastDate values and as Count in
// the sync requests.
int Today()
{
    return int(std::floor(nowDayNumber()));
}

// "%f" of the store's statements: two decimals.
QString TwoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

// Both bounds are included, so Between(5, 1, 5) is true.
bool Between(int value, int low, int high)
{
    return value >= low && value <= high;
}

SqliteField Field(SqliteDataset &dataset, const char *name)
{
    return dataset.fieldByName(QLatin1String(name));
}

// The first integer of a statement's first row; 0 when there is none or it is null.
int Scalar(TAdoChannel &channel, const QString &sql)
{
    // A failed query (null dataset) is treated like an empty result, so both yield 0.
    SqliteDataset *rows = channel.Query(sql);
    return rows && !rows->eof() ? rows->field(0).asInteger() : 0;
}

// Same as Scalar for text: empty when the query fails or returns no row.
QString ScalarText(TAdoChannel &channel, const QString &sql)
{
    SqliteDataset *rows = channel.Query(sql);
    return rows && !rows->eof() ? rows->field(0).asText() : QString();
}

} // namespace

// Only these ten types have a name; every other number, the written types included, gives an empty
// string that headers and TypeHeading then show as is.
QString QuestionTypeName(int type)
{
    switch (type) {
    case 3: return QStringLiteral("单项选择题");
    case 4: return QStringLiteral("阅读理解");
    case 5: return QStringLiteral("完型填空");
    case 10: return QStringLiteral("信息匹配题");
    case 14: return QStringLiteral("材料排序题");
    case 15: return QStringLiteral("多项选择题");
    case 16: return QStringLiteral("相同音标题");
    case 17: return QStringLiteral("不同音标题");
    case 18: return QStringLiteral("选择错误题");
    case 23: return QStringLiteral("判断题");
    default: return {};
    }
}

// Negative values count as unset like 0, and every value from 2 up reads as hard.
QString HardnessLabel(int hardness)
{
    if (hardness <= 0)
        return QStringLiteral("未定");
    return hardness == 1 ? QStringLiteral("容易") : QStringLiteral("困难");
}

QString SectionNumeral(int section)
{
    static const std::array<const char *, 9> digits{"一", "二", "三", "四", "五", "六", "七", "八", "九"};
    // Sections 1 to 9 take the Chinese numerals, 10 maps to 'A' and 35 to 'Z'; for example, 12
    // gives 'C'.
    if (section >= 1 && section <= 9)
        return QString::fromUtf8(digits[size_t(section - 1)]);
    if (section >= 10 && section <= 35)
        return QString(QChar(u'A' + (section - 10)));
    return {};
}

// Type 13 is decided by subType alone: 3 makes it written, anything else a choice. For other types
// the choice and written sets below share no type, and numbers such as 0 or 24 are in neither.
bool IsChoiceType(int type, int subType)
{
    if (type == 13)
        return subType != 3;
    return Between(type, 1, 5) || type == 10 || Between(type, 14, 18) || type == 23;
}

bool IsWrittenType(int type, int subType)
{
    if (type == 13)
        return subType == 3;
    return Between(type, 6, 9) || type == 11 || type == 12 || Between(type, 19, 22);
}

bool IsClozeType(int type)
{
    return type == 5 || type == 6 || type == 7 || type == 10 || type == 11 || type == 12;
}

bool IsNumberedType(int type)
{
    return IsClozeType(type) || type == 14;
}

// Narrower than IsChoiceType: types 10 and 14 count as choice types but get no choices loaded
// here.
bool LoadsChoices(int type, int subType)
{
    if (type == 13)
        return subType != 3;
    return Between(type, 1, 5) || Between(type, 15, 18) || type == 23;
}

void DecodeHexRtf(QByteArray &stream)
{
    const QByteArray text = stream.trimmed();
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    qsizetype valid = 0;
    // Pairs are consumed from the start; the first non-hex character or an odd trailing digit ends
    // the scan. For example, a trimmed text of five hex digits yields two bytes and drops the
    // fifth digit.
    while (valid + 1 < text.size() && isHex(text[valid]) && isHex(text[valid + 1]))
        valid += 2;
    stream = QByteArray::fromHex(text.left(valid));
}

void TShowerBase::SetOrigin(TShowerBase *origin)
{
    // A null origin only clears the link; a non-null one gets this piece appended to its Pieces on
    // every call.
    m_origin = origin;
    if (origin)
        origin->Pieces.push_back(this);
}

// --- TQuestion -----------------------------------------------------------------------

void TQuestion::LoadChoices()
{
    // Cleared first so that a reload replaces the list rather than extending it. A question
    // without a channel, or of a type without choices, ends with none.
    Choices.clear();
    if (!Channel || !LoadsChoices(QuestionType, SubType))
        return;
    SqliteDataset *rows = Channel->OpenNamed(QStringLiteral("MarovekChoice"),
                                             QString::asprintf(Statements::ChoicesOfQuestion, QuestionID));
    if (!rows)
        return;
    for (rows->first(); !rows->eof(); rows->next()) {
        auto choice = std::make_unique<TChoice>(Channel);
        choice->ItemIndex = Field(*rows, "ChoiceIndex").asInteger();
        // Text keeps the trimmed plain content for measuring and the line test below, while
        // Content holds the RTF decoded from the hex column, read as Latin-1 so each hex digit
        // stays one byte.
        choice->Text = DelphiTrim(Field(*rows, "ChoiceContent").asText());
        choice->Content = Field(*rows, "ChoiceStream").asText().toLatin1();
        DecodeHexRtf(choice->Content);
        choice->QuestionID = Field(*rows, "QuestionID").asInteger();
        choice->MultiLine = choice->Text.contains(QLatin1Char('\n'))
                            || choice->Text.contains(QLatin1Char('\r'))
                            || choice->Text.contains(QLatin1Char('\v'));
        Choices.push_back(std::move(choice));
    }
}

TChoice *TQuestion::ChoiceAt(int index) const
{
    // index is a position in Choices; anything outside 0..ChoiceCount()-1, negatives included,
    // gives nullptr.
    return index >= 0 && index < ChoiceCount() ? Choices[size_t(index)].get() : nullptr;
}

// --- TSuite --------------------------------------------------------------------------

void TSuite::AddQuestion(std::unique_ptr<TQuestion> question)
{
    // Every header is named "0" whatever its section; QuestionByID skips headers and compares
    // QuestionID directly.
    const QString name = QString::number(question->IsHeader() ? 0 : question->QuestionID);
    Questions.Add(name, std::move(question));
}

void TSuite::AddTypeInfo(std::unique_ptr<TQuestionTypeInfo> info)
{
    const QString name = QString::number(info->QuestionType);
    TypeInfos.Add(name, std::move(info));
}

// Linear scan in display order returning the first match; ids below 1 return nullptr at once.
TQuestion *TSuite::QuestionByID(int id) const
{
    if (id < 1)
        return nullptr;
    for (const auto &[name, question] : Questions) {
        if (!question->IsHeader() && question->QuestionID == id)
            return question.get();
    }
    return nullptr;
}

// Leaves out headers, the material questions themselves and the items given with an ordering
// material; each pair's first element is the display number, not the list name.
void TSuite::QuestionsOfMaterial(int materialID, std::vector<std::pair<QString, TQuestion *>> &list) const
{
    list.clear();
    for (const auto &[name, question] : Questions) {
        if (!question->IsHeader() && !question->IsMaterial() && question->MaterialID == materialID
            && !question->GivenItem)
            list.emplace_back(QString::number(question->DisplayNumber), question.get());
    }
}

void TSuite::QuestionsOfType(int type, std::vector<std::pair<QString, TQuestion *>> &list) const
{
    list.clear();
    for (const auto &[name, question] : Questions) {
        if (!question->IsHeader() && question->QuestionType == type)
            list.emplace_back(QString::number(question->DisplayNumber), question.get());
    }
}

// The first question in display order that is neither a header nor a material, whether answered or
// not. A paper of only headers and materials gives nullptr.
TQuestion *TSuite::FirstAnswerable() const
{
    for (const auto &[name, question] : Questions) {
        if (!question->IsHeader() && !question->IsMaterial())
            return question.get();
    }
    return nullptr;
}

TQuestionTypeInfo *TSuite::TypeInfo(int type) const
{
    return TypeInfos.Find(QString::number(type));
}

// The three totals sum over sections; ScoreTotal holds only what BuildSuite and Grade added to
// each section's AnswerScore.
int TSuite::CountTotal() const
{
    int total = 0;
    for (const auto &[name, info] : TypeInfos)
        total += info->Count;
    return total;
}

double TSuite::PointsTotal() const
{
    double total = 0;
    for (const auto &[name, info] : TypeInfos)
        total += info->TotalScore;
    return total;
}

double TSuite::ScoreTotal() const
{
    double total = 0;
    for (const auto &[name, info] : TypeInfos)
        total += info->AnswerScore;
    return total;
}

// SourceKind picks the statement: the paper's title while answering, the attempt's title once
// Submit has switched SuiteRef to the attempt id. The attempt id is passed as text.
QString TSuite::Title() const
{
    if (!Channel)
        return {};
    const QString sql =
        SourceKind == 0 ? QString::asprintf(Statements::PaperTitle, SuiteRef)
                        : QString::asprintf(Statements::AttemptTitle, qPrintable(QString::number(SuiteRef)));
    return ScalarText(*Channel, sql).trimmed();
}

QString TSuite::TypeHeading(int type) const
{
    QString name = QuestionTypeName(type);
    const TQuestionTypeInfo *info = TypeInfo(type);
    if (!info)
        return name;
    if (SourceKind == 0)
        return QStringLiteral("%1(题数:%2  总分:%3)")
            .arg(name)
            .arg(info->Count)
            .arg(info->TotalScore, 0, 'f', 1);
    // Rounded to the nearest whole percent, e.g. 7.5 of 10 points gives 75. The 0.5 floor keeps a
    // zero-point section from dividing by zero.
    const int percent = int(std::nearbyint(info->AnswerScore / std::max(0.5, info->TotalScore) * 100));
    return QStringLiteral("%1(题数:%2  总分:%3  得分:%4  正确率:%5%6)")
        .arg(name)
        .arg(info->Count)
        .arg(info->TotalScore, 0, 'f', 1)
        .arg(info->AnswerScore, 0, 'f', 1)
        .arg(percent)
        .arg(QStringLiteral("%"));
}

QString TSuite::UnansweredPrompt(const QString &numbers, int count)
{
    return QString(ExamTexts::Unanswered()).arg(numbers).arg(count);
}

bool TSuite::Submit(int totalTime, int &firstUnanswered)
{
    // The first pass only collects unanswered questions, skipping headers, materials and answered
    // ones; the first one found becomes the jump target.
    firstUnanswered = 0;
    QStringList numbers;
    for (const auto &[name, question] : Questions) {
        if (question->IsHeader() || question->IsMaterial() || question->Answered)
            continue;
        if (numbers.isEmpty()) {
            firstUnanswered = question->QuestionID;
            // For an ordering question the target becomes the first question of its material, when
            // the store returns one above 0.
            if (question->QuestionType == 14 && Channel) {
                const int first = Scalar(
                    *Channel, QString::asprintf(Statements::FirstQuestionOfMaterial, question->MaterialID));
                if (first > 0)
                    firstUnanswered = first;
            }
        }
        numbers << QString::number(question->DisplayNumber);
    }
    // Declining returns with firstUnanswered still set and nothing stored. With no Confirm hook,
    // or with every question answered, submission goes on.
    if (!numbers.isEmpty() && Confirm
        && !Confirm(UnansweredPrompt(numbers.join(QLatin1Char(',')), int(numbers.size()))))
        return false;
    // Reset so that a later false return (no channel, failed transaction) carries no jump target.
    firstUnanswered = 0;
    if (!Channel)
        return false;

    QJsonArray answers;
    int attempt = 0;
    // Grading, the attempt row, every answer row and the queued report run inside one transaction;
    // a false return from any step ends it with false.
    const bool stored = InTransaction(Channel->database(), [&] {
        if (!Grade(answers))
            return false;
        attempt = CreateAttempt(totalTime);
        if (attempt <= 0)
            return false;
        for (const auto &[name, question] : Questions) {
            if (question->IsHeader() || question->IsMaterial())
                continue;
            // Each question's SuiteID is switched to the new attempt before its answer row is
            // written.
            question->SuiteID = attempt;
            if (!SaveAnswer(*question, attempt))
                return false;
        }
        // Queued in the same transaction: the attempt and its report are kept together or not at all.
        if (!answers.isEmpty())
            SendAnswers(answers);
        return true;
    });
    if (!stored)
        return false;
    // Only after the transaction succeeds does the paper become the attempt. SuiteRef, SourceKind
    // and State now make Title and TypeHeading read the attempt and its marked view.
    AttemptID = attempt;
    SourceKind = 1;
    SuiteRef = attempt;
    State = 1;
    return true;
}

// Walking from last to first means every question that follows a material in display order is
// graded and its record updated before that material's UpdateMaterialInfo runs.
bool TSuite::Grade(QJsonArray &answers)
{
    const int today = Today();
    for (int i = QuestionCount() - 1; i >= 0; --i) {
        TQuestion &question = *QuestionAt(i);
        if (question.IsHeader())
            continue;
        if (question.IsMaterial()) {
            if (question.IsChoiceType() && !UpdateMaterialInfo(question))
                return false;
            continue;
        }
        if (question.IsChoiceType()) {
            // A choice question is correct only when the chosen key equals KeyIndex; it then earns
            // its full TotalScore, which is also added to its section's AnswerScore.
            if (question.AnswerKey == question.KeyIndex) {
                question.AnswerScore = question.TotalScore;
                if (TQuestionTypeInfo *info = TypeInfo(question.QuestionType))
                    info->AnswerScore += question.TotalScore;
                question.Correct = true;
            }
            if (question.Answered) {
                // One sync request per answered choice question, with Ability 1 when correct and 0
                // otherwise and today's day number as Count; unanswered questions send nothing but
                // still update their record below.
                answers.append(Protocol::TRequest{.OperateType = Protocol::Op::Answers,
                                                  .UserId = UserID,
                                                  .WordId = question.QuestionID,
                                                  .Ability = question.Correct ? 1 : 0,
                                                  .Count = today}
                                   .ToJson());
            }
        }
        // Written questions are not graded here, but still add their points and current
        // AnswerScore to the user's question record.
        if ((question.IsChoiceType() || question.IsWrittenType()) && !UpdateQuestionInfo(question))
            return false;
    }
    return true;
}

int TSuite::CreateAttempt(int totalTime)
{
    if (!Channel)
        return 0;
    // The new id is one above the store's current maximum, so an empty table gives id 1 because
    // Scalar returns 0. It is read inside the submitting transaction.
    const int id = Scalar(*Channel, QString::fromLatin1(Statements::MaxAttemptId)) + 1;
    const int haveAnswer = Scalar(*Channel, QString::asprintf(Statements::PaperHaveAnswer, SuiteRef));
    const QString paperHash = ScalarText(*Channel, QString::asprintf(Statements::PaperHashCode, SuiteRef));
    SqliteDataset *rows =
        Channel->OpenNamed(QStringLiteral("MarovekAttempt"), QString::fromLatin1(Statements::NewAttempt));
    if (!rows || !rows->append())
        return 0;
    Field(*rows, "ID").setAsInteger(id);
    Field(*rows, "UserID").setAsInteger(UserID);
    Field(*rows, "SuiteID").setAsInteger(SuiteRef);
    Field(*rows, "TotalTime").setAsInteger(totalTime);
    // FinishDate keeps the full day number with its time fraction, unlike the whole days of
    // Today(). AMend takes the paper's have-answer value and SHashCode the paper's hash.
    Field(*rows, "FinishDate").setAsDateTime(nowDayNumber());
    Field(*rows, "HashCode").setAsText(NewUniqueHash());
    Field(*rows, "AMend").setAsInteger(haveAnswer);
    Field(*rows, "SHashCode").setAsText(paperHash);
    // A failed post cancels the pending row and returns 0, which Submit treats as a failed
    // attempt.
    if (!rows->post()) {
        rows->cancel();
        return 0;
    }
    return id;
}

bool TSuite::SaveAnswer(TQuestion &question, int attemptID)
{
    if (!Channel)
        return false;
    // Correct and AnswerScore are recomputed from the keys for every non-header, non-material
    // question, written ones included, and these are the values the answer row stores.
    question.Correct = question.AnswerKey == question.KeyIndex;
    question.AnswerScore = question.Correct ? question.TotalScore : 0;
    SqliteDataset *rows =
        Channel->OpenNamed(QStringLiteral("MarovekAnswer"), QString::fromLatin1(Statements::NewAnswer));
    if (!rows || !rows->append())
        return false;
    Field(*rows, "UserID").setAsInteger(UserID);
    Field(*rows, "SuiteID").setAsInteger(attemptID);
    Field(*rows, "QuestionID").setAsInteger(question.QuestionID);
    Field(*rows, "AnswerKey").setAsInteger(question.AnswerKey);
    Field(*rows, "AnswerContent").setAsText(question.AnswerContent);
    Field(*rows, "CorrectFlag").setAsInteger(question.Correct ? 1 : 0);
    Field(*rows, "AnswerScore").setAsFloat(question.AnswerScore);
    Field(*rows, "TypeSequence").setAsInteger(question.TypeSequence);
    Field(*rows, "TotalScore").setAsFloat(question.TotalScore);
    Field(*rows, "Sequence").setAsInteger(question.Sequence);
    Field(*rows, "PartCorrectScore").setAsFloat(question.PartCorrectScore);
    if (rows->post())
        return true;
    rows->cancel();
    return false;
}

// An existing record accumulates. For example, 2 answers, 4.0 points and 2.0 earned plus a correct
// 2-point question become 3, 6.0 and 4.0. A first answer instead creates the record with Hardness
// 0, count 1 and this question's scores.
bool TSuite::UpdateQuestionInfo(const TQuestion &question)
{
    if (!Channel)
        return false;
    SqliteDataset *rows =
        Channel->OpenNamed(QStringLiteral("MarovekQuestionInfo"),
                           QString::asprintf(Statements::QuestionInfoRow, UserID, question.QuestionID));
    if (!rows)
        return false;
    const int today = Today();
    if (!rows->eof()) {
        if (!rows->edit())
            return false;
        Field(*rows, "AnswerCount").setAsInteger(Field(*rows, "AnswerCount").asInteger() + 1);
        Field(*rows, "TotalScore").setAsFloat(Field(*rows, "TotalScore").asFloat() + question.TotalScore);
        Field(*rows, "AnswerScore").setAsFloat(Field(*rows, "AnswerScore").asFloat() + question.AnswerScore);
        Field(*rows, "LastDate").setAsInteger(today);
    } else {
        if (!rows->append())
            return false;
        Field(*rows, "UserID").setAsInteger(UserID);
        Field(*rows, "QuestionID").setAsInteger(question.QuestionID);
        Field(*rows, "Hardness").setAsInteger(0);
        Field(*rows, "AnswerCount").setAsInteger(1);
        Field(*rows, "TotalScore").setAsFloat(question.TotalScore);
        Field(*rows, "AnswerScore").setAsFloat(question.AnswerScore);
        Field(*rows, "LastDate").setAsInteger(today);
    }
    if (rows->post())
        return true;
    rows->cancel();
    return false;
}

// Reads the sums of the MaterialHistory statement and writes them as two-decimal text into the
// material's own record: updated when that record exists, else inserted with today's date. With no
// history row all three sums stay 0.
bool TSuite::UpdateMaterialInfo(const TQuestion &material)
{
    if (!Channel)
        return false;
    double answerScore = 0;
    double totalScore = 0;
    int answerCount = 0;
    if (SqliteDataset *sums =
            Channel->Query(QString::asprintf(Statements::MaterialHistory, UserID, material.QuestionID));
        sums && !sums->eof()) {
        answerScore = Field(*sums, "AllAnswerScore").asFloat();
        totalScore = Field(*sums, "AllTotalScore").asFloat();
        answerCount = Field(*sums, "AllAnswerCount").asInteger();
    }
    SqliteDataset *own =
        Channel->Query(QString::asprintf(Statements::QuestionInfoRow, UserID, material.QuestionID));
    const bool exists = own && !own->eof();
    const QString sql =
        exists ? QString::asprintf(Statements::UpdateMaterialHistory, qPrintable(TwoDecimals(totalScore)),
                                   qPrintable(TwoDecimals(answerScore)), answerCount, UserID,
                                   material.QuestionID)
               : QString::asprintf(Statements::InsertMaterialHistory, UserID, material.QuestionID, 0,
                                   answerCount, qPrintable(TwoDecimals(totalScore)),
                                   qPrintable(TwoDecimals(answerScore)), Today());
    return Channel->Execute(sql);
}

// --- TQuestionFactory ----------------------------------------------------------------

std::unique_ptr<TQuestion> TQuestionFactory::NewQuestion() const
{
    // Every question gets the factory's channel pointer, which is null until SetChannel.
    return std::make_unique<TQuestion>(Channel);
}

std::unique_ptr<TQuestion> TQuestionFactory::CreateQuestion(SqliteDataset &dataset, bool withChoices) const
{
    auto q = NewQuestion();
    q->QuestionID = Field(dataset, "QuestionID").asInteger();
    q->QuestionType = Field(dataset, "QuestionType").asInteger();
    q->QuestionSuiteFlag = Field(dataset, "QuestionSuiteFlag").asInteger();
    // The three RTF columns hold hex text; each is read as Latin-1 bytes and decoded in place.
    q->Content = Field(dataset, "QuestionContent").asText().toLatin1();
    DecodeHexRtf(q->Content);
    q->Explanation = Field(dataset, "QuestionExplain").asText().toLatin1();
    DecodeHexRtf(q->Explanation);
    q->ModelAnswer = Field(dataset, "QuestionKey").asText().toLatin1();
    DecodeHexRtf(q->ModelAnswer);

    q->Hardness = Field(dataset, "Hardness").asInteger();
    q->MaterialID = Field(dataset, "MaterialID").asInteger();
    q->QNum1 = Field(dataset, "QNum1").asInteger();
    q->AnswerKey = Field(dataset, "AnswerKey").asInteger();
    q->Number = Field(dataset, "Number").asInteger();
    q->QuestionOrder = Field(dataset, "QuestionOrder").asInteger();
    q->CharCount = Field(dataset, "CharCount").asInteger();
    q->Versatile = Field(dataset, "Versatile").asInteger();
    q->AnswerContent = Field(dataset, "AnswerContent").asText();
    q->TypeSequence = Field(dataset, "TypeSequence").asInteger();
    q->Sequence = Field(dataset, "Sequence").asInteger();
    // TotalScore is never below 0.5, so a row of 0 points still counts as half a point in section
    // totals.
    q->TotalScore = std::max(0.5, Field(dataset, "TotalScore").asFloat());
    q->PartCorrectScore = Field(dataset, "PartCorrectScore").asFloat();
    q->AnswerScore = Field(dataset, "AnswerScore").asFloat();
    q->HashCode = Field(dataset, "HashCode").asText();
    q->SuiteID = Field(dataset, "SuiteID").asInteger();
    q->SubType = Field(dataset, "SubType").asInteger();
    q->KeyIndex = Field(dataset, "KeyIndex").asInteger();

    // Correct comes from the stored score: at least 60 % of the points. For example, 1.5 of 2.0 is
    // 75 % and correct, while 1.0 of 2.0 is not.
    q->Correct = q->AnswerScore / std::max(0.5, q->TotalScore) * 100 >= 60;
    // Written questions get AnswerKey -1 whatever the row holds.
    if (q->IsWrittenType())
        q->AnswerKey = -1;
    // Items already given with an ordering material are marked answered with key 100. BuildSuite
    // numbers none of them and QuestionsOfMaterial leaves them out.
    if (q->QuestionType == 14 && q->Versatile == 1) {
        q->Answered = true;
        q->AnswerKey = 100;
        q->GivenItem = true;
    }
    // BuildSuite passes false and loads choices only after reading every row; material rows are
    // created with their choices at once.
    if (withChoices)
        q->LoadChoices();
    return q;
}

std::unique_ptr<TSuite> TQuestionFactory::BuildSuite(SqliteDataset &dataset, int suiteRef) const
{
    auto suite = std::make_unique<TSuite>(Channel);
    suite->SourceKind = 0;
    suite->State = 0;
    suite->SuiteRef = suiteRef;

    // Every row first: loading choices and materials runs other statements.
    std::vector<std::unique_ptr<TQuestion>> rows;
    for (dataset.first(); !dataset.eof(); dataset.next())
        rows.push_back(CreateQuestion(dataset, false));
    for (auto &row : rows)
        row->LoadChoices();
    // The sort key is section order, then type, then material, then Number only when both rows are
    // of a numbered type, then the remaining order columns, with QuestionID as the last tie-break.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        const bool byNumber = IsNumberedType(a->QuestionType) && IsNumberedType(b->QuestionType);
        return std::make_tuple(a->TypeSequence, a->QuestionType, a->MaterialID, byNumber ? a->Number : 0,
                               a->SubType, a->SuiteID, a->Sequence, a->QuestionOrder, a->QuestionID)
               < std::make_tuple(b->TypeSequence, b->QuestionType, b->MaterialID, byNumber ? b->Number : 0,
                                 b->SubType, b->SuiteID, b->Sequence, b->QuestionOrder, b->QuestionID);
    });

    // -100 serves as the no-section-yet marker, so the first row normally opens a section.
    int currentType = -100;
    int section = 0;
    int questionNumber = 0;
    int materialNumber = 0;
    int lastMaterialId = 0;
    TQuestion *lastMaterial = nullptr;
    TQuestionTypeInfo *info = nullptr;
    for (auto &row : rows) {
        TQuestion &question = *row;
        // A change of type opens a section: a header question (type 0, id 0) whose Versatile
        // carries the section's type and whose Content names it, plus a new totals object that the
        // header points to. Material numbering restarts per section.
        if (question.QuestionType != currentType) {
            currentType = question.QuestionType;
            auto header = NewQuestion();
            header->QuestionType = 0;
            header->QuestionID = 0;
            header->QuestionSuiteFlag = 1;
            header->Versatile = currentType;
            header->Content =
                (QStringLiteral("内容") + QuestionTypeName(currentType) + QStringLiteral("\r\n")).toUtf8();
            auto typeInfo = std::make_unique<TQuestionTypeInfo>();
            typeInfo->QuestionType = currentType;
            info = typeInfo.get();
            header->TypeInfo = info;
            suite->AddTypeInfo(std::move(typeInfo));
            header->DisplayNumber = ++section;
            materialNumber = 0;
            suite->AddQuestion(std::move(header));
        }
        // Section totals start from each row's stored scores; Grade adds newly earned choice
        // scores on top.
        info->Count += 1;
        info->TotalScore += question.TotalScore;
        info->AnswerScore += question.AnswerScore;

        // A new MaterialID inserts its material before this question, looked up by TypeSequence
        // and MaterialID and numbered within the section; later questions of the same material add
        // nothing.
        if (question.MaterialID != 0 && question.MaterialID != lastMaterialId) {
            if (Channel) {
                SqliteDataset *material = Channel->OpenNamed(
                    QStringLiteral("MarovekMaterial"),
                    QString::asprintf(Statements::MaterialRow, question.TypeSequence, question.MaterialID));
                if (material && !material->eof()) {
                    auto m = CreateQuestion(*material, true);
                    m->DisplayNumber = ++materialNumber;
                    lastMaterial = m.get();
                    suite->AddQuestion(std::move(m));
                } else {
                    lastMaterial = nullptr; // a question whose material is missing stands alone
                }
            }
            lastMaterialId = question.MaterialID;
        }
        // Given items get no display number; every other question is numbered across the whole
        // paper, not per section.
        if (!question.GivenItem) {
            question.DisplayNumber = ++questionNumber;
            // A blank without its material has nowhere to show its number.
            if (IsClozeType(question.QuestionType) && lastMaterial
                && lastMaterial->QuestionID == question.MaterialID && lastMaterial->KeyIndex != 1)
                lastMaterial->BlankNumbers
                    << QStringLiteral("%1=%2").arg(question.Number).arg(question.DisplayNumber);
        }
        // Appended after its header and material, so Questions stays in display order.
        suite->AddQuestion(std::move(row));
    }
    return suite;
}

std::unique_ptr<TSuite> TQuestionFactory::OpenPaper(int suiteID) const
{
    // Null without a channel or when the statement fails; an empty result still builds a paper
    // with no questions.
    if (!Channel)
        return nullptr;
    SqliteDataset *rows = Channel->OpenNamed(QStringLiteral("MarovekPaper"),
                                             QString::asprintf(Statements::PaperQuestions, suiteID));
    if (!rows)
        return nullptr;
    return BuildSuite(*rows, suiteID);
}

TQuestionFactory &QuestionFactory()
{
    // Created on first use; its channel stays null until SetChannel, and until then OpenPaper
    // returns nullptr.
    static TQuestionFactory factory;
    return factory;
}
