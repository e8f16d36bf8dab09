#pragma once

#include <QStringList>

// What the layers above a word list changed while it was covered, so that the list brings
// its words up to date when it comes back to the top: the words shown in the word card
// (their relation counts may have changed) and the words whose texts were replaced, with
// the stack depth down to which the lists must look again.
class TRefreshLedger
{
public:
    // The word card showed the word.
    void NoteLookedUp(int wordId);
    bool WasLookedUp(int wordId) const;
    bool AnyLookedUp() const { return !m_lookedUp.isEmpty(); }
    void ForgetLookedUp() { m_lookedUp.clear(); }

    // A layer replaced the word's texts; the lists at depth down to depth refresh on return.
    void NoteChanged(int wordId, int depth);
    bool WasChanged(int wordId) const;
    // Pending changes to measure again.
    bool Pending() const { return m_pending; }

    // True when the list at the given stack depth must refresh; it then counts as done for
    // that depth.
    bool TakeRefresh(int depth);
    // Back at the bottom layer: every change was seen.
    void Settle();

private:
    QStringList m_lookedUp; // word ids as decimal texts
    QStringList m_changed;
    int m_depth = 0;
    bool m_pending = false;
};
