/*
 * Shows one word's example sentences, numbered, on screens sized to the grid, with each
 * translation shown or hidden on its own. The examples are read on the first LoadPage after a
 * Load. Each row is measured in the grid's measuring mode, and the rows are then cut into
 * TPageExamples screens. PaintPage fills the grid from the screen of the page it is given and
 * makes that screen CurrentScreen, which every other method works on. An example's Kind holds its
 * translation state, nonzero meaning shown. Before the layer pages away or detaches, the selected
 * row is stored on the screen, and the next paint restores it.
 */
#include "modes/ExampleStrategy.h"

#include "controls/SimpleGrid.h"
#include "modes/Commands.h"
#include "modes/QueueWorld.h"
#include "modes/ScreenSplit.h"
#include "store/DataCenter.h"

#include <QCursor>
#include <QFontMetrics>

namespace {

// Bold Arial at the configured general font size; when no data centre exists or the size is not
// positive, the font keeps its default point size.
QFont numberFont()
{
    QFont font(QStringLiteral("Arial"));
    const int size = DataCenter() ? DataCenter()->Config.GeneralFontSize : 0;
    if (size > 0)
        font.setPointSize(size);
    font.setBold(true);
    return font;
}

} // namespace

TExampleStrategy::TExampleStrategy(TFoundation *foundation, TQueueWorld *world, std::unique_ptr<TWord> word)
    : TQueueStrategy(foundation, world, ExampleLayerId), Word(std::move(word))
{
    // The Chinese mode name is what the host shows for this layer.
    ModeName = QStringLiteral("例句");
}

// Kind 1 gives "sentence\r\ntranslation", and Kind 0 gives the sentence alone.
QString TExampleStrategy::ExampleText(const TExample &example)
{
    return example.Kind != 0 ? example.Sentence + QStringLiteral("\r\n") + example.Translation
                             : example.Sentence;
}

void TExampleStrategy::Load()
{
    // CurrentScreen points into Screens, so it is cleared before the screens are freed; with
    // Loaded false, the next LoadPage reads the examples again.
    CurrentScreen = nullptr;
    Screens.clear();
    PageIndex = 0;
    Loaded = false;
}

void TExampleStrategy::Arrange()
{
    TQueueStrategy::Arrange();
    if (!World || !Grid)
        return;
    // The number column is as wide as "99" in the bold number font, which fits the two-digit
    // numbers PaintPage writes.
    World->UseTitledGrid(QFontMetrics(numberFont()).horizontalAdvance(QStringLiteral("99")));
    Grid->SetUnderlineMark(true);
    Grid->SetFirstLineMark(true);
}

void TExampleStrategy::Attach()
{
    TQueueStrategy::Attach();
    ConnectGridMouse([this](int button, int x, int y) { GridMouseDown(button, x, y); });
}

void TExampleStrategy::Detach()
{
    TQueueStrategy::Detach();
    DisconnectGridMouse();
    rememberRow();
}

void TExampleStrategy::rememberRow()
{
    if (CurrentScreen && Grid)
        CurrentScreen->RememberedRow = Grid->SelectedRow();
}

void TExampleStrategy::LoadPage(int)
{
    // Ignores the page and loads every example once; later calls return until Load clears Loaded.
    if (Loaded || !Word || !Grid || !DataCenter())
        return;
    Loaded = true;
    TUser *user = SignedInUser();
    // With no signed-in user, translations start shown.
    const int shown = !user || user->ExampleTrans ? 1 : 0;
    std::vector<std::unique_ptr<TExample>> examples = DataCenter()->LoadExamples(Word->WordId);
    const int gridHeight = Grid->height();
    Grid->SetMeasuring(true);
    Grid->SetRowCount(1);
    // Cell (1,0) of a single row is the scratch cell that each example is measured in.
    Grid->SetRowHeight(0, gridHeight - 10);
    Grid->Cell(1, 0)->Reset();
    Grid->Cell(1, 0)->SetIndented(false);
    std::vector<int> heights;
    heights.reserve(examples.size());
    for (const auto &example : examples) {
        // Every row is measured with sentence and translation both present, whatever its Kind, so
        // a row's height always fits its translation when it is shown.
        Grid->SetCellText(1, 0,
                          Trim(example->Sentence) + QStringLiteral("\r\n") + Trim(example->Translation));
        // Adds 4 pixels of padding to the measured height.
        example->RowHeight = Grid->MeasureCell(1, 0) + 4;
        example->Kind = shown;
        heights.push_back(example->RowHeight);
    }
    Grid->SetMeasuring(false);
    // With no examples there are no screens, so PageCount is 0.
    if (examples.empty())
        return;
    auto next = examples.begin();
    // Takes examples in order, one screen per count; the counts must add up to the number of
    // examples, because next is advanced without a bound check.
    for (const int count : SplitIntoScreens(heights, gridHeight)) {
        auto &screen = Screens.emplace_back(std::make_unique<TPageExamples>());
        for (int i = 0; i < count; ++i, ++next)
            screen->Add(std::move(*next));
    }
}

bool TExampleStrategy::PageHasContent(int page, int subPage)
{
    // A page has content only when it lies within the loaded screens and only on sub-page 0.
    return page >= 0 && page < PageCount() && subPage == 0;
}

// Rewrites only the text column of one row, for example after its Kind changes.
void TExampleStrategy::paintRow(int row)
{
    TExample *example = CurrentScreen ? CurrentScreen->Get(row) : nullptr;
    if (!example || !Grid)
        return;
    Grid->SetCellText(1, row, ExampleText(*example));
}

void TExampleStrategy::PaintPage(int page, int)
{
    if (!World || !Grid || !Word)
        return;
    RefreshCurrentWord();
    const TConfig &config = Settings();
    World->SetTitle(Word->Name, Word->Symbol,
                    Word->RelationCount < 1 ? config.FontColor : config.SecondFontColor, Word->Meaning);
    SetStatus(QStringLiteral("单词关联"), Word->Markers());
    // A page out of range leaves no current screen and paints zero rows.
    CurrentScreen = page >= 0 && page < PageCount() ? Screens[size_t(page)].get() : nullptr;
    const int count = CurrentScreen ? CurrentScreen->Count() : 0;
    Grid->SetRowCount(count);
    for (int row = 0; row < count; ++row) {
        TExample *example = CurrentScreen->Get(row);
        TCell *number = Grid->Cell(0, row);
        number->Reset();
        number->SetFontColor(NumberColor);
        // PagePosition is written with two digits, so 7 shows as "07".
        Grid->SetCellText(0, row, QString::asprintf("%.02d", example->PagePosition));
        TCell *text = Grid->Cell(1, row);
        text->Reset();
        text->SetSelectable(false);
        Grid->SetCellText(1, row, ExampleText(*example));
        Grid->SetRowHeight(row, example->RowHeight);
    }
    Grid->SetShowSelection(count > 0);
    Grid->SetVisible(true);
    TUser *user = SignedInUser();
    SetStatus(QStringLiteral("显示状态"), !user || user->ExampleTrans ? QStringLiteral("V") : QString());
    // The remembered row is restored only when the screen still has that row.
    if (CurrentScreen && CurrentScreen->RememberedRow >= 0 && CurrentScreen->RememberedRow < count)
        Grid->SetSelectedRow(CurrentScreen->RememberedRow);
}

TExample *TExampleStrategy::SelectedExample() const
{
    return CurrentScreen && Grid ? CurrentScreen->Get(Grid->SelectedRow()) : nullptr;
}

void TExampleStrategy::setScreenTranslations(bool shown)
{
    if (!CurrentScreen)
        return;
    for (int row = 0; row < CurrentScreen->Count(); ++row) {
        // Sets one state on every example of the screen and repaints each row.
        CurrentScreen->Get(row)->Kind = shown ? 1 : 0;
        paintRow(row);
    }
}

void TExampleStrategy::toggleScreen()
{
    // Shows every translation unless AllDone reports true, in which case it hides them all.
    if (CurrentScreen)
        setScreenTranslations(!CurrentScreen->AllDone());
}

void TExampleStrategy::showTitleTranslation(bool show)
{
    if (World)
        World->SetTitleTranslationVisible(show);
}

void TExampleStrategy::Execute(int command)
{
    // With Ctrl held, KeyF and KeyS do nothing.
    const bool ctrl = (Flags & vocamo::kCtrlFlag) != 0;
    if (Commands::Is(command, Commands::Enter)) {
        AdoptExample();
    } else if (Commands::Is(command, Commands::Space) || Commands::Is(command, Commands::KeyD)) {
        if (TExample *example = SelectedExample()) {
            // Flips only the selected example between shown (1) and hidden (0).
            example->Kind = example->Kind != 0 ? 0 : 1;
            paintRow(Grid->SelectedRow());
        }
    } else if (Commands::Is(command, Commands::Up)) {
        if (Grid)
            Grid->SelectPreviousRow();
    } else if (Commands::Is(command, Commands::Down)) {
        if (Grid)
            Grid->SelectNextRow();
    } else if (Commands::Is(command, Commands::KeyF)) {
        if (!ctrl)
            setScreenTranslations(false);
    } else if (Commands::Is(command, Commands::KeyS)) {
        if (!ctrl)
            toggleScreen();
    } else if (Commands::Is(command, Commands::KeyU)) {
        showTitleTranslation(!(World && World->TitleTranslationVisible()));
    } else if (Commands::Is(command, Commands::KeyV)) {
        if (TUser *user = SignedInUser()) {
            user->ExampleTrans = !user->ExampleTrans;
            // The user's new flag is applied to the whole current screen and to the status mark.
            setScreenTranslations(user->ExampleTrans);
            SetStatus(QStringLiteral("显示状态"), user->ExampleTrans ? QStringLiteral("V") : QString());
        }
    } else if (Commands::Is(command, Commands::KeyX)) {
        // Remembers the row before the full repaint, and PaintPage then selects it again.
        rememberRow();
        toggleScreen();
        Repaint();
    } else {
        const bool paging = Commands::Is(command, Commands::End) || Commands::Is(command, Commands::Home)
                            || Commands::Is(command, Commands::Left)
                            || Commands::Is(command, Commands::Right);
        // Stores the selection on the screen being left before the base class changes page.
        if (paging)
            rememberRow();
        TQueueStrategy::Execute(command);
    }
}

void TExampleStrategy::AdoptExample()
{
    TExample *example = SelectedExample();
    TUser *user = SignedInUser();
    // Needs a selected example, the word, the world and a signed-in user who may update the
    // dictionary.
    if (!example || !Word || !World || !user || !user->UpdateDictionary)
        return;
    // The word's fields are set before the save and stay set when the save fails; the ledger and
    // the flash follow only a successful save.
    Word->Example = example->Sentence;
    Word->ExampleTrans = example->Translation;
    if (!Word->SaveExample(example->Sentence, example->Translation))
        return;
    // Records the change against the word together with the current number of layers.
    World->Ledger().NoteChanged(Word->WordId, World->LayerCount());
    World->Flash(QStringLiteral("单词关联"));
}

void TExampleStrategy::CheckRelations()
{
    if (SelectedExample() && World)
        World->Flash(QStringLiteral("单词关联"));
}

void TExampleStrategy::GridMouseDown(int button, int x, int y)
{
    if (!World || !Grid || !CurrentScreen)
        return;
    if (button == 0)
        World->CloseWordCard();
    // A left press closes the word card before the hit test, even when the press lands outside the
    // rows.
    const TGridHit hit = Grid->HitTest(x, y);
    if (hit.Row < 0 || hit.Row >= CurrentScreen->Count() || hit.Column < 0)
        return;
    // The whole row is selected through its number cell, whichever column was hit.
    Grid->SelectCell(0, hit.Row);
    TCell *cell = Grid->Cell(hit.Column, hit.Row);
    // Finds the word under the point, measured against the width of the text column and the height
    // of the hit row.
    const QString under =
        WordAtPoint(Grid->ColWidth(1), Grid->RowHeight(hit.Row), &cell->Font(), cell->Text(), hit.Point, 0);
    // A left press speaks the word only when PronounceOnClick is set; a right press opens the word
    // card at the cursor.
    if (button == 0 && Settings().PronounceOnClick)
        PlayText(under);
    else if (button == 1)
        World->ShowWordCard(QCursor::pos(), under);
}
