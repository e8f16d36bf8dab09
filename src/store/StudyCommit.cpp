/*
 * Runs the learner's commits inside one channel transaction: inTransaction begins one only on an
 * open database, runs the work, and rolls back when the commit fails.
 */
#include "store/StudyCommit.h"

#include "platform/SqliteDatabase.h"
#include "store/Channels.h"
#include "store/DataCenter.h"
#include "store/Word.h"

void TStudyCommit::inTransaction(const std::function<void()> &work)
{
    SqliteDatabase *database = m_channel && m_channel->database().isOpen() ? &m_channel->database() : nullptr;
    const bool begun = database && database->begin();
    // The statements inside nest as savepoints of this transaction.
    work();
    if (begun && !database->commit())
        database->rollback();
}

int TStudyCommit::CommitWords(const std::vector<TWord *> &words)
{
    int committed = 0;
    inTransaction([&] {
        for (TWord *word : words) {
            word->Commit();
            ++committed;
            // The word that brings the due count to zero or below is still counted before the loop
            // stops.
            if (DataCenter() && DataCenter()->DueCount <= 0)
                break;
        }
    });
    return committed;
}

void TStudyCommit::CommitScreen(TPageWords &screen, const TScreenSender &send)
{
    if (send)
        inTransaction([&] { send(screen); });
}
