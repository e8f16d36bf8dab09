/*
 * Reads and writes the per-question records of the store: stored hardness, a material's recording
 * and item lists, and score corrections. Writes through a named dataset either edit the existing
 * row or append a new one, and a failed post is cancelled. StoreCorrectedScore runs inside
 * InTransaction and returns false from its lambda on any failed write.
 */
#include "exam/PaperRecords.h"

#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/Statements.h"
#include "store/Transaction.h"

namespace {

QByteArray TwoDecimals(double value)
{
    // Fixed-point text with two decimals for building SQL: 3.456 gives "3.46". QByteArray::number
    // formats without locale.
    return QByteArray::number(value, 'f', 2);
}

std::vector<TMaterialItem> Items(TAdoChannel &channel, const char *statement, int materialId)
{
    std::vector<TMaterialItem> items;
    SqliteDataset *rows = channel.Query(QString::asprintf(statement, materialId));
    // A failed query gives an empty list.
    if (!rows)
        return items;
    for (rows->first(); !rows->eof(); rows->next()) {
        items.push_back({rows->fieldByName(QStringLiteral("QuestionID")).asInteger(),
                         rows->fieldByName(QStringLiteral("KeyIndex")).asInteger()});
    }
    return items;
}

} // namespace

int StoredHardness(TAdoChannel &channel, int userId, int questionId)
{
    SqliteDataset *rows = channel.Query(QString::asprintf(Statements::QuestionHardness, userId, questionId));
    // 0 when the user has no record for the question.
    return rows && !rows->eof() ? rows->field(0).asInteger() : 0;
}

bool StoreHardness(TAdoChannel &channel, int userId, int questionId, int level, int today)
{
    SqliteDataset *rows =
        channel.OpenNamed(QStringLiteral("MarovekHardness"),
                          QString::asprintf(Statements::QuestionInfoRow, userId, questionId));
    if (!rows)
        return false;
    const auto field = [rows](const char *name) { return rows->fieldByName(QLatin1String(name)); };
    // An existing record is only edited; a new one is first given its user, question, counters,
    // starting scores and today's date.
    if (!rows->eof()) {
        if (!rows->edit())
            return false;
    } else {
        if (!rows->append())
            return false;
        field("UserID").setAsInteger(userId);
        field("QuestionID").setAsInteger(questionId);
        field("AnswerCount").setAsInteger(0);
        field("AnswerScore").setAsFloat(0);
        field("TotalScore").setAsFloat(0.0001);
        field("LastDate").setAsInteger(today);
    }
    field("Hardness").setAsInteger(level);
    if (rows->post())
        return true;
    // A failed post is cancelled, so the dataset is not left in append or edit state.
    rows->cancel();
    return false;
}

QByteArray MaterialRecording(TAdoChannel &channel, int questionId)
{
    SqliteDataset *rows = channel.Query(QString::asprintf(Statements::MaterialRecording, questionId));
    // An empty array when the question has no recording.
    return rows && !rows->eof() ? rows->field(0).loadBlob() : QByteArray();
}

std::vector<TMaterialItem> GivenItems(TAdoChannel &channel, int materialId)
{
    return Items(channel, Statements::GivenItemsOfMaterial, materialId);
}

std::vector<TMaterialItem> ItemsByNumber(TAdoChannel &channel, int materialId)
{
    return Items(channel, Statements::ItemsOfMaterialByNumber, materialId);
}

bool StoreCorrectedScore(TAdoChannel &channel, int attemptId, int questionId, double newScore,
                         double oldScore, int userId)
{
    return InTransaction(channel.database(), [&] {
        // The answer's own score is always updated.
        if (!channel.Execute(QString::asprintf(Statements::UpdateAnswerScore,
                                               TwoDecimals(newScore).constData(), attemptId, questionId)))
            return false;
        SqliteDataset *amend = channel.Query(QString::asprintf(Statements::AttemptAmend, attemptId));
        // Only an attempt whose amend value is 1 passes the change on to the totals. Any other
        // attempt still returns true, keeping the answer update.
        if (!amend || amend->eof() || amend->field(0).asInteger() != 1)
            return true;
        // The difference, not the new score, is added: moving from 2.5 to 4 adds "1.50" to the
        // question's and the student's totals.
        const QByteArray difference = TwoDecimals(newScore - oldScore);
        if (!channel.Execute(
                QString::asprintf(Statements::AddQuestionScore, difference.constData(), questionId))
            || !channel.Execute(
                QString::asprintf(Statements::AddStudentScore, difference.constData(), userId)))
            return false;
        SqliteDataset *info =
            channel.OpenNamed(QStringLiteral("MarovekScoreInfo"),
                              QString::asprintf(Statements::QuestionInfoRow, userId, questionId));
        // A missing question info row is not an error; the earlier updates stand.
        if (!info || info->eof())
            return true;
        if (!info->edit())
            return false;
        SqliteField score = info->fieldByName(QStringLiteral("AnswerScore"));
        // The stored AnswerScore is shifted by the same difference as the totals.
        score.setAsFloat(score.asFloat() + newScore - oldScore);
        if (info->post())
            return true;
        info->cancel();
        return false;
    });
}
