#include "modes/Spell2Strategy.h"

#include "controls/RichEdits.h"
#include "controls/Symbols.h"
#include "modes/Commands.h"
#include "modes/QueueWorld.h"
#include "store/DataCenter.h"

#include <QObject>

// Creates the spelling controls and connects their callbacks to this strategy. The controls'
// object names end in the world's layer count, which is 0 without a world.
TSpell2Strategy::TSpell2Strategy(TFoundation *foundation, TQueueWorld *world, TUserBook *book, int layerId)
    : TOneWordStrategy(foundation, world, book, layerId),
      m_controls(
          std::make_unique<TSpellControls>(world, QStringLiteral("Spell2"), world ? world->LayerCount() : 0)),
      m_context(std::make_unique<QObject>())
{
    // m_context is the connection's context object, so the lambda that captures this is
    // disconnected once m_context is destroyed with the strategy.
    QObject::connect(m_controls->InputBox(), &TSpell2Memo::OnAction, m_context.get(),
                     [this](TSpell2Memo *sender) { inputAction(sender); });
    m_controls->CtrlKey = [this](int virtualKey) { return ctrlKey(virtualKey); };
}

TSpell2Strategy::~TSpell2Strategy()
{
    // The controls' key filter only calls CtrlKey while it is set. Clearing it stops the filter
    // from calling into this strategy while its members are being destroyed.
    m_controls->CtrlKey = nullptr;
}

void TSpell2Strategy::inputAction(TSpell2Memo *sender)
{
    // The box's Tag selects the action: 1 checks, 2 skips, and any other value moves to the next
    // word.
    switch (sender->Tag) {
    case 1: Check(); break;
    case 2: Skip(); break;
    default: PresentNext(); break;
    }
}

bool TSpell2Strategy::ctrlKey(int virtualKey)
{
    // Virtual key codes for the digit keys match their characters, so Ctrl+3 sets hardness 3.
    // Returning true swallows the key; false leaves it to the input box.
    if (virtualKey >= '1' && virtualKey <= '5') {
        SetHardness(virtualKey - '0');
        return true;
    }
    if (virtualKey == 'F') {
        if (World)
            World->FindWord();
        return true;
    }
    return false;
}

void TSpell2Strategy::Execute(int command)
{
    if (Commands::Is(command, Commands::Enter) || Commands::Is(command, Commands::Space))
        Continue();
    else if (Commands::Is(command, Commands::F2))
        Skip();
    else
        TOneWordStrategy::Execute(command);
}

void TSpell2Strategy::Load()
{
    TOneWordStrategy::Load();
    // A refill that ran dry in an earlier run must not keep this one from downloading.
    if (DataCenter())
        DataCenter()->RefillExhausted = false;
    // Starts with the first word in the input phase, with an empty box and no right answer yet.
    Current = PickNext();
    InputPhase = true;
    AnsweredRight = false;
    m_controls->ClearInput();
    if (DataCenter())
        DataCenter()->RefillExhausted = false;
}

void TSpell2Strategy::Arrange()
{
    TOneWordStrategy::Arrange();
    if (!World)
        return;
    World->UseSingleColumnGrid();
    m_controls->Arrange();
}

void TSpell2Strategy::Detach()
{
    TOneWordStrategy::Detach();
    m_controls->Hide();
}

void TSpell2Strategy::PaintPage(int, int)
{
    // Both numbers are ignored: the view always shows the current word alone.
    ShowWord();
}

void TSpell2Strategy::PresentNext()
{
    // The current word and the refill generation are saved so the input is reset only when
    // PickNext gives a different word or refills the pool. When it gives back the same word, what
    // was typed stays in the box.
    const TWord *before = Current;
    const int generation = RefillGeneration;
    Current = PickNext();
    if (Current != before || RefillGeneration != generation)
        ResetInput();
}

void TSpell2Strategy::ResetInput()
{
    AnsweredRight = false;
    InputPhase = true;
    m_controls->ClearInput();
    ShowWord();
}

void TSpell2Strategy::Check()
{
    // An empty answer is checked too: every letter shows as missing, so a learner can give up.
    const QString typed = m_controls->Typed();
    if (!Current)
        return;
    // Leaving the input phase makes ShowWord show the answer label and view instead of the box.
    InputPhase = false;
    const TSpellCheck check = CheckSpelling(typed, Current->Name);
    m_controls->ShowAnswer(check);
    if (check.Correct) {
        AnsweredRight = true;
        // With SpellOption1 below 1, a right answer stays on screen until Enter or Space;
        // otherwise it is committed and the next word comes at once.
        if (Settings().SpellOption1 < 1)
            ShowWord();
        else
            Continue();
        return;
    }
    ShowWord();
}

void TSpell2Strategy::Continue()
{
    // Only a checked answer goes on; during the input the keys belong to the box.
    if (!Current || InputPhase)
        return;
    // A right answer commits the word before the next pick. A wrong one either moves on without
    // committing (SpellOption2 = 1) or keeps the same word and raises its ShowCount by one.
    if (AnsweredRight) {
        CommitWord(Current);
        Current = PickNext();
    } else if (Settings().SpellOption2 == 1) {
        Current = PickNext();
    } else {
        Current->ShowCount += 1;
    }
    ResetInput();
}

void TSpell2Strategy::Skip()
{
    if (!Current)
        return;
    // The word is dropped without being committed, so it earns no state.
    DropWord(Current);
    Current = PickNext();
    ResetInput();
}

void TSpell2Strategy::ShowWord()
{
    if (!World)
        return;
    TSpellControls &controls = *m_controls;
    TWord *word = Current;
    controls.ShowPanel();
    const bool hasWord = word != nullptr;
    // During input only the box is shown. After a check the answer label and view are shown
    // instead. Without a word, none of the three is shown.
    controls.SetShown(!InputPhase && hasWord, !InputPhase && hasWord, InputPhase && hasWord);

    controls.PhoneticLabel()->SetCaption(QString());
    controls.PhoneticLabel()->SetSymbol(QString());
    controls.PhoneticLabel()->setVisible(hasWord);
    if (word) {
        controls.ShowMeaning(word->Meaning);
        controls.AnswerLabel()->SetCaption(word->Name);
        SetStatus(QStringLiteral("单词关联"), word->Markers());
        // The word is spoken only during input, so redrawing after a check does not play it again.
        if (InputPhase)
            World->PlayWord(word);
    } else {
        controls.ShowEndMessage(EndMessage);
        controls.AnswerLabel()->SetCaption(QString());
    }

    MarkFromShows(word);
    if (word && DataCenter()) {
        // A word with no mark is shown as if it had the highest state, TUserBook::MaxState.
        const int m = word->Mark != 0 ? word->Mark : TUserBook::MaxState;
        SetStatus(QStringLiteral("记忆状态"),
                  TDataCenter::StateLabel(m) + QString::number(DataCenter()->StateValue(m)));
        SetStatus(QStringLiteral("记忆分值"),
                  QStringLiteral("%1->%2").arg(word->Ability).arg(word->NextAbility(m)));
    } else {
        SetStatus(QStringLiteral("记忆状态"), QString());
        SetStatus(QStringLiteral("记忆分值"), QString());
    }
    controls.InvalidatePanel();

    if (PageTotal > 0)
        SetStatus(QStringLiteral("总页数"), QString::number(PageTotal));
    // With a pool the page shows the pick position, pool size and refill count. Example: PickIndex
    // 2, 10 words, refill 3 gives "(3/10)3"; an empty pool shows the refill count alone.
    if (Pool.empty())
        SetStatus(QStringLiteral("页数"), QString::number(RefillCount));
    else
        SetStatus(QStringLiteral("页数"),
                  QStringLiteral("(%1/%2)%3").arg(PickIndex + 1).arg(Pool.size()).arg(RefillCount));
    ShowStudiedCount();
}
