#pragma once

#include "sync/ContentOperations.h"

#include <QString>

class TAdoChannel;

// Building a paper in the store: clearing the old papers, the paper row with its exam
// flag, and the questions put into it (table SuiteQuestion).

// The sum of the byte values of a paper's hash code.
int HashByteSum(const QString &hash);
// ExtraCode of a new paper: the byte sum plus 500 for a practice paper, plus addend
// (0..499) for an exam paper.
int ExtraCodeFor(const QString &hash, bool examining, int addend);
// A paper is an exam paper exactly when its ExtraCode is not the byte sum plus 500.
bool IsExamPaper(const QString &hash, int extraCode);
// Reads the paper's HashCode and ExtraCode; false when there is no such paper.
bool IsExamPaper(TAdoChannel &channel, int suiteID);

// Deletes every paper and answer (all users) and copies the scoring template of user 12
// to userId, in one transaction. The template itself is kept when userId is 12.
bool ResetPapers(TAdoChannel &channel, int userId);
// Appends the paper row (SuiteID = Max(SuiteID) + 1, a new hash, the exam flag); the new
// id, 0 when the store fails.
int CreatePaperRow(TAdoChannel &channel, int userId, const QString &title, bool examining);
// Puts a question (isQuestion) or every question of a material into the paper with the
// next sequence number and the points of its type in the user's template. True when
// anything was added; a question already in the paper or a type without a template row
// adds nothing.
bool AddToPaper(TAdoChannel &channel, int userId, int type, bool isQuestion, int id, int suiteID);

// The paper builder the question download calls for every downloaded row.
class TStorePaperBuilder : public TPaperBuilder
{
public:
    explicit TStorePaperBuilder(TAdoChannel &channel) : m_channel(channel) {}
    void AddToPaper(int userId, int questionType, bool suite, int questionId, int paperId) override;

private:
    TAdoChannel &m_channel;
};
