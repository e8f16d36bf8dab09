/*
 * Keeps two lists of word ids, stored as decimal text without duplicates, plus the stack depth
 * down to which lists must refresh. Settle clears the changes but keeps the looked-up words, which
 * are cleared only by ForgetLookedUp.
 */
#include "modes/RefreshLedger.h"

void TRefreshLedger::NoteLookedUp(int wordId)
{
    const QString id = QString::number(wordId);
    if (!m_lookedUp.contains(id))
        m_lookedUp.append(id);
}

bool TRefreshLedger::WasLookedUp(int wordId) const
{
    return m_lookedUp.contains(QString::number(wordId));
}

void TRefreshLedger::NoteChanged(int wordId, int depth)
{
    const QString id = QString::number(wordId);
    if (!m_changed.contains(id))
        m_changed.append(id);
    // Each call replaces the depth with the latest one; earlier depths are not kept.
    m_depth = depth;
    m_pending = true;
}

bool TRefreshLedger::WasChanged(int wordId) const
{
    return m_changed.contains(QString::number(wordId));
}

// Returns true while the stored depth reaches the given depth, then lowers the stored depth by
// one.
bool TRefreshLedger::TakeRefresh(int depth)
{
    if (m_depth < depth)
        return false;
    m_depth -= 1;
    return true;
}

void TRefreshLedger::Settle()
{
    m_changed.clear();
    m_depth = 0;
    m_pending = false;
}
