/*
 * Writes papers into the store through a TAdoChannel. A paper's exam flag is carried by ExtraCode:
 * its hash's byte sum plus 500 marks a practice paper, and any other value marks an exam paper.
 * CreatePaperRow appends the paper row with the next SuiteID, and AddToPaper then puts single
 * questions, or a material's questions, into it with rising sequence numbers. ResetPapers wipes
 * all papers and answers in one transaction before a new paper is built.
 */
#include "exam/Paper.h"

#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/Routine.h"
#include "store/Statements.h"

#include <QRandomGenerator>

#include <vector>

namespace {

SqliteField Field(SqliteDataset &dataset, const char *name)
{
    return dataset.fieldByName(QLatin1String(name));
}

int Scalar(TAdoChannel &channel, const QString &sql)
{
    SqliteDataset *rows = channel.Query(sql);
    // Gives 0 when the query fails or returns no row. An empty paper table therefore makes the
    // first id 1, and a paper without questions gives the first one sequence 1.
    return rows && !rows->eof() ? rows->field(0).asInteger() : 0;
}

} // namespace

int HashByteSum(const QString &hash)
{
    int sum = 0;
    // Bytes are summed as unsigned values of the UTF-8 text: "ab" gives 97 + 98 = 195.
    for (const char byte : hash.toUtf8())
        sum += static_cast<unsigned char>(byte);
    return sum;
}

int ExtraCodeFor(const QString &hash, bool examining, int addend)
{
    // With a byte sum of 195, a practice paper gets 695 and an exam paper with addend 37 gets 232.
    return HashByteSum(hash) + (examining ? addend : 500);
}

bool IsExamPaper(const QString &hash, int extraCode)
{
    // Holds only while exam addends stay below 500, as CreatePaperRow's bounded(500) keeps them.
    return extraCode != HashByteSum(hash) + 500;
}

bool IsExamPaper(TAdoChannel &channel, int suiteID)
{
    SqliteDataset *rows = channel.Query(QString::asprintf(Statements::PaperExamCode, suiteID));
    if (!rows || rows->eof())
        return false;
    return IsExamPaper(Field(*rows, "HashCode").asText(), Field(*rows, "ExtraCode").asInteger());
}

bool ResetPapers(TAdoChannel &channel, int userId)
{
    QStringList statements{
        QString::fromLatin1(Statements::DeleteAttempts), QString::fromLatin1(Statements::DeleteAnswers),
        QString::fromLatin1(Statements::DeletePapers), QString::fromLatin1(Statements::DeletePaperQuestions)};
    // The template of user 12 is copied, never replaced by itself.
    if (userId != Statements::TemplateUserId) {
        // The user's type infos are deleted before the template is copied, so the copy does not
        // land beside old rows.
        statements << QString::asprintf(Statements::DeleteTypeInfos, userId)
                   << QString::asprintf(Statements::CopyTypeInfos, userId);
    }
    // Reports what ExecuteListInTransaction returns for the whole list.
    return channel.ExecuteListInTransaction(statements);
}

int CreatePaperRow(TAdoChannel &channel, int userId, const QString &title, bool examining)
{
    const int id = Scalar(channel, QString::fromLatin1(Statements::MaxPaperId)) + 1;
    const QString hash = NewUniqueHash();
    const int extraCode =
        ExtraCodeFor(hash, examining, examining ? int(QRandomGenerator::global()->bounded(500)) : 500);
    SqliteDataset *rows =
        channel.OpenNamed(QStringLiteral("MarovekSuite"), QString::asprintf(Statements::NewPaper, userId));
    if (!rows || !rows->append())
        return 0;
    Field(*rows, "UserID").setAsInteger(userId);
    Field(*rows, "SuiteID").setAsInteger(id);
    Field(*rows, "Title").setAsText(title);
    Field(*rows, "HashCode").setAsText(hash);
    // The sequence equals the new id.
    Field(*rows, "Sequence").setAsInteger(id);
    Field(*rows, "HaveAnswer").setAsInteger(1);
    Field(*rows, "ExtraCode").setAsInteger(extraCode);
    Field(*rows, "Examining").setAsInteger(examining ? 1 : 0);
    Field(*rows, "Hardness").setAsInteger(0);
    if (rows->post())
        return id;
    // A failed post is cancelled and reported as 0, never as a partly written row.
    rows->cancel();
    return 0;
}

bool AddToPaper(TAdoChannel &channel, int userId, int type, bool isQuestion, int id, int suiteID)
{
    SqliteDataset *paper = channel.Query(QString::asprintf(Statements::PaperById, suiteID));
    if (!paper || paper->eof())
        return false;
    if (isQuestion) {
        // Counted before the insert, so the new question gets sequence count + 1.
        const int count = Scalar(channel, QString::asprintf(Statements::PaperQuestionCount, suiteID));
        SqliteDataset *present =
            channel.Query(QString::asprintf(Statements::PaperQuestion, userId, suiteID, id));
        // A question already in the paper, or a failed lookup, adds nothing.
        if (!present || !present->eof())
            return false;
        if (!channel.Execute(QString::asprintf(Statements::InsertPaperQuestion, userId, suiteID, id,
                                               count + 1, type, userId)))
            return false;
        // Nothing is inserted when the type has no template row.
        return channel.database().changes() > 0;
    }
    std::vector<int> questions;
    // The material's question ids are all gathered before any insert is made.
    if (SqliteDataset *rows = channel.Query(QString::asprintf(Statements::QuestionsOfMaterial, id))) {
        for (rows->first(); !rows->eof(); rows->next())
            questions.push_back(rows->field(0).asInteger());
    }
    bool added = false;
    for (const int question : questions)
        added = AddToPaper(channel, userId, type, true, question, suiteID) || added;
    return added;
}

void TStorePaperBuilder::AddToPaper(int userId, int questionType, bool suite, int questionId, int paperId)
{
    ::AddToPaper(m_channel, userId, questionType, suite, questionId, paperId);
}
