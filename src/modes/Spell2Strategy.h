#pragma once

#include "modes/OneWordStrategy.h"
#include "modes/SpellControls.h"

#include <QString>

#include <memory>

class QObject;
class TSpell2Memo;

// Spelling (layer 5): the meaning is shown and the word pronounced; the learner types the
// word into the input box and presses Enter. The answer is checked (CheckSpelling): right
// in teal, else the wrong part or the missing letters in red, with the word's spelling
// shown above. A word right on its n-th presentation is committed with state n (11 from
// the eleventh on).
//
// The input box: Enter Check, F2 Skip, Left or Right while it is empty PresentNext; Esc, F1,
// F7, F8 go on to the host window; Ctrl+1..5 set the hardness of the book's relation group,
// Ctrl+F opens the host's find dialog.
//
// Commands (modes/Commands.h), before those of the one-word base:
//   Enter, Space Continue (after a check), F2 Skip.
class TSpell2Strategy : public TOneWordStrategy
{
public:
    TSpell2Strategy(TFoundation *foundation, TQueueWorld *world, TUserBook *book, int layerId = 5);
    ~TSpell2Strategy() override;

    // TStrategy
    void Execute(int command) override;
    void Detach() override;
    void Load() override;
    void Arrange() override;

    // Page base.
    void PaintPage(int page, int subPage) override;

    // One-word base.
    void PresentNext() override;

    virtual void ShowWord();

    // Checks the typed answer (nothing without a word or with a blank box).
    void Check();
    // After a check: a right word is committed and the next one comes; a wrong one is asked
    // again (or, with SpellOption2 = 1, the next word comes).
    void Continue();
    // The word leaves the pool without being committed; the next one comes.
    void Skip();
    // A new attempt: empty box, input phase, the word shown.
    void ResetInput();

    TSpellControls &Controls() { return *m_controls; }

    bool InputPhase = true;
    bool AnsweredRight = false;
    QString EndMessage = QStringLiteral("拼写结束！");

private:
    void inputAction(TSpell2Memo *sender);
    bool ctrlKey(int virtualKey);

    std::unique_ptr<TSpellControls> m_controls;
    std::unique_ptr<QObject> m_context; // receives the input box's actions
};
