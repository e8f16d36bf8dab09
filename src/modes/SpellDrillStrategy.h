#pragma once

#include "modes/QueueStrategy.h"
#include "modes/SpellControls.h"
#include "store/Word.h"

#include <QString>

#include <memory>

class QObject;
class TSpell2Memo;

// The spelling drill (layer 0): one word, its meaning, phonetics and spelling shown; the
// learner types it as often as wanted. Each Enter in the input box checks the answer as
// the spelling mode does (CheckSpelling); nothing is ever committed, so the word's
// ability stays as it was. Ctrl+F in the input box opens the host's find dialog.
//
// Commands (modes/Commands.h), before those of the page base:
//   Enter, Space a new attempt (ResetInput).
class TSpellDrillStrategy : public TQueueStrategy
{
public:
    TSpellDrillStrategy(TFoundation *foundation, TQueueWorld *world, std::unique_ptr<TWord> word);
    ~TSpellDrillStrategy() override;

    TLayerKind Kind() const override { return TLayerKind::SpellDrill; }

    // TStrategy
    void Execute(int command) override;
    void Detach() override;
    void Load() override;
    void Arrange() override;

    // Page base.
    bool WantWindowSize(int &width, int &height) override;
    TWord *CurrentWord() override { return Word.get(); }
    int PageCount() override { return 1; }
    int SubPageCount() override { return 1; }
    bool PageHasContent(int, int) override { return true; }
    void PaintPage(int page, int subPage) override;

    void ShowWord();
    // Checks the typed answer (nothing without a word or with a blank box).
    void Check();
    // A new attempt: empty box, input phase, the word shown.
    void ResetInput();

    TSpellControls &Controls() { return *m_controls; }

    std::unique_ptr<TWord> Word;
    bool InputPhase = true;
    bool AnsweredRight = false;
    QString EndMessage = QStringLiteral("拼写结束！");

private:
    std::unique_ptr<TSpellControls> m_controls;
    std::unique_ptr<QObject> m_context; // receives the input box's actions
};
