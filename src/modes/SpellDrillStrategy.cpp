/*
 * Runs a single-word spelling drill on the host window. The constructor builds the answer
 * controls, named with the world's layer count, and wires the input box's action to Check and
 * Ctrl+F to the world's find. InputPhase and AnsweredRight hold the drill's state: ResetInput and
 * Load put it in the input phase, Check leaves that phase. ShowWord turns those flags, and whether
 * Word is set, into what the controls show. Check writes its result only to AnsweredRight and the
 * answer view, and painting the single page just calls ShowWord.
 */
#include "modes/SpellDrillStrategy.h"

#include "controls/RichEdits.h"
#include "controls/Symbols.h"
#include "modes/Commands.h"
#include "modes/OneWordStrategy.h"
#include "modes/QueueWorld.h"

#include <QObject>

// The controls' names end in the layer-stack depth, taken from the world's layer count at this
// moment (0 without a world), so drills at different depths get distinct control names.
TSpellDrillStrategy::TSpellDrillStrategy(TFoundation *foundation, TQueueWorld *world,
                                         std::unique_ptr<TWord> word)
    : TQueueStrategy(foundation, world), Word(std::move(word)),
      m_controls(std::make_unique<TSpellControls>(world, QStringLiteral("SpellDrill"),
                                                  world ? world->LayerCount() : 0)),
      m_context(std::make_unique<QObject>())
{
    ModeName = QStringLiteral("拼写");
    // The input box has one action here: Enter checks.
    QObject::connect(m_controls->InputBox(), &TSpell2Memo::OnAction, m_context.get(),
                     [this](TSpell2Memo *sender) {
                         // Actions with any other tag are ignored.
                         if (sender->Tag == 1)
                             Check();
                     });
    m_controls->CtrlKey = [this](int virtualKey) {
        // Only Ctrl+F counts as used, even when there is no world; any other key answers false.
        if (virtualKey != 'F')
            return false;
        if (World)
            World->FindWord();
        return true;
    };
}

TSpellDrillStrategy::~TSpellDrillStrategy()
{
    // The handler captures this, so it is cleared before the strategy goes away, while the
    // controls it belongs to still exist.
    m_controls->CtrlKey = nullptr;
}

void TSpellDrillStrategy::Execute(int command)
{
    // Enter and Space reaching the layer start a new attempt; every other command goes to the
    // queue base.
    if (Commands::Is(command, Commands::Enter) || Commands::Is(command, Commands::Space))
        ResetInput();
    else
        TQueueStrategy::Execute(command);
}

void TSpellDrillStrategy::Load()
{
    TQueueStrategy::Load();
    // Load resets the phase and empties the box but leaves AnsweredRight as it was.
    InputPhase = true;
    m_controls->ClearInput();
}

void TSpellDrillStrategy::Arrange()
{
    TQueueStrategy::Arrange();
    if (!World)
        return;
    World->UseSingleColumnGrid();
    m_controls->Arrange();
}

void TSpellDrillStrategy::Detach()
{
    TQueueStrategy::Detach();
    m_controls->Hide();
}

bool TSpellDrillStrategy::WantWindowSize(int &width, int &height)
{
    width = TOneWordStrategy::WindowWidth;
    height = TOneWordStrategy::WindowHeight;
    return true;
}

void TSpellDrillStrategy::PaintPage(int, int)
{
    // Both page numbers are ignored: the one page is the current word.
    ShowWord();
}

void TSpellDrillStrategy::ResetInput()
{
    m_controls->ClearInput();
    AnsweredRight = false;
    InputPhase = true;
    ShowWord();
}

void TSpellDrillStrategy::Check()
{
    // An empty answer is checked too: every letter shows as missing, so a learner can give up.
    const QString typed = m_controls->Typed();
    if (!Word)
        return;
    // Leaving the input phase makes ShowWord hide the input box, so the focus goes to the host and
    // the next Enter or Space there starts a new attempt through Execute.
    InputPhase = false;
    const TSpellCheck check = CheckSpelling(typed, Word->Name);
    AnsweredRight = check.Correct;
    m_controls->ShowAnswer(check);
    ShowWord();
}

void TSpellDrillStrategy::ShowWord()
{
    if (!World)
        return;
    TSpellControls &controls = *m_controls;
    const bool hasWord = Word != nullptr;
    controls.ShowPanel();
    // With a word in the input phase, the spelling and the input box show; after Check, the
    // spelling and the answer view show; without a word, all three hide.
    controls.SetShown(hasWord, !InputPhase && hasWord, InputPhase && hasWord);
    if (hasWord) {
        controls.ShowMeaning(Word->Meaning);
        controls.PhoneticLabel()->SetSymbol(Word->Symbol);
        controls.AnswerLabel()->SetCaption(Word->Name);
        SetStatus(QStringLiteral("单词关联"), Word->Markers());
        // The word is played only in the input phase, so each new attempt plays it and a check
        // does not.
        if (InputPhase)
            World->PlayWord(Word.get());
    } else {
        controls.ShowEndMessage(EndMessage);
    }
    // The phonetic label is shown in every case, also beside the end message.
    controls.PhoneticLabel()->show();
    controls.InvalidatePanel();
}
