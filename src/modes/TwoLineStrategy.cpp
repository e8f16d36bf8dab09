/*
 * Shows a page of words as a two-column list: LoadPage reads a page for the signed-in user's named
 * query once, caches it in PageCache, and splits it into screens in ScreenCache by measuring each
 * word's row height on the grid. BeforePaintPage picks a screen and sets up its rows, then
 * PaintPage and PaintRow fill in the word and, once revealed, its meaning. PageCache owns the
 * words, and the screens and the raw pointers PageWords, Screens, CurrentScreen and PronounceWord
 * point into it, so a finished word must leave the screen and then the page, in that order.
 * Selecting a row restarts a pronounce timer whose tick stops it and plays the word only if it is
 * still selected. Attach connects grid and timer signals and Detach cuts them; RefreshOnReturn
 * re-measures or updates cached words when the user comes back from another layer.
 */
#include "modes/TwoLineStrategy.h"

#include "controls/Constant.h"
#include "controls/SimpleGrid.h"
#include "controls/Symbols.h"
#include "modes/Commands.h"
#include "modes/QueueWorld.h"
#include "modes/ScreenSplit.h"
#include "modes/WaitCursor.h"
#include "store/Channels.h"
#include "store/DataCenter.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

// --- TTwoLineStrategy -----------------------------------------------------------------

TTwoLineStrategy::TTwoLineStrategy(TFoundation *foundation, TQueueWorld *world, int layerId)
    : TQueueStrategy(foundation, world, layerId), m_pronounceTimer(std::make_unique<QTimer>()),
      m_gridContext(std::make_unique<QObject>())
{
    // The query name carries the layer count at construction, e.g. two layers give "Search2".
    // ReadPage and PageCount use it, and the destructor frees it.
    QueryName = QStringLiteral("Search%1").arg(world ? world->LayerCount() : 0);
    // The timer repeats, but PronounceTick stops it on its first timeout, so it fires once per
    // start; each restart counts from the latest selection.
    m_pronounceTimer->setInterval(PronounceDelay);
    m_pronounceTimer->setSingleShot(false);
}

TTwoLineStrategy::~TTwoLineStrategy()
{
    // The timer is stopped and the signals cut first, so no lambda capturing this can run while
    // members are torn down.
    m_pronounceTimer->stop();
    disconnectGridEvents();
    // The raw pointers are reset before the caches that own their targets are cleared.
    CurrentScreen = nullptr;
    PronounceWord = nullptr;
    ScreenCache.clear();
    PageCache.clear();
    // The named query is released only when a data centre with a channel exists.
    if (DataCenter() && DataCenter()->Channel)
        DataCenter()->Channel->FreeNamed(QueryName);
}

// Resets every pointer into the caches together with the caches, so no pointer into a freed word
// or screen is left behind.
void TTwoLineStrategy::clearCaches()
{
    CurrentScreen = nullptr;
    PronounceWord = nullptr;
    PageWords = nullptr;
    Screens = nullptr;
    ScreenCache.clear();
    PageCache.clear();
}

void TTwoLineStrategy::Load()
{
    // Emptying both caches makes the next LoadPage read its page from the user again.
    clearCaches();
    PageIndex = 0;
    SubPageIndex = 0;
}

void TTwoLineStrategy::Arrange()
{
    TQueueStrategy::Arrange();
    if (!World || !Grid)
        return;
    World->UseTwoColumnGrid(FirstColumnWidth());
    Grid->SetShowSelection(true);
    Grid->SetUnderlineMark(true);
    Grid->SetFirstLineMark(true);
    Grid->SetMarkColumn(0);
    Grid->SetCellStyle(0);
    QTextEdit *edit = SecondEdit();
    // The edit is 3 pixels wider than column 1.
    edit->setFixedWidth(Grid->ColWidth(1) + 3);
    QFont font(QStringLiteral("Arial"));
    // A size of 0 or less keeps Arial's default point size.
    if (Settings().GeneralFontSize > 0)
        font.setPointSize(Settings().GeneralFontSize);
    edit->setFont(font);
}

void TTwoLineStrategy::connectGridEvents()
{
    if (!World || !World->Grid())
        return;
    // Disconnecting first keeps a repeated Attach from doubling every handler.
    disconnectGridEvents();
    // m_gridContext is the context of all three connections, so one disconnect by context removes
    // exactly these.
    QObject::connect(World->Grid(), &TSimpleGrid::OnMouseDown, m_gridContext.get(),
                     [this](int button, int x, int y) { GridMouseDown(button, x, y); });
    QObject::connect(World->Grid(), &TSimpleGrid::OnDblClick, m_gridContext.get(),
                     [this] { GridDblClick(); });
    QObject::connect(m_pronounceTimer.get(), &QTimer::timeout, m_gridContext.get(),
                     [this] { PronounceTick(); });
}

void TTwoLineStrategy::disconnectGridEvents()
{
    // The grid signals can be cut only while the world and grid exist; the timer connection is
    // always cut.
    if (World && World->Grid())
        QObject::disconnect(World->Grid(), nullptr, m_gridContext.get(), nullptr);
    QObject::disconnect(m_pronounceTimer.get(), nullptr, m_gridContext.get(), nullptr);
}

void TTwoLineStrategy::Attach()
{
    TQueueStrategy::Attach();
    connectGridEvents();
}

void TTwoLineStrategy::Detach()
{
    TQueueStrategy::Detach();
    disconnectGridEvents();
    // The selected row is saved so that BeforePaintPage can select it again when this strategy
    // comes back.
    if (CurrentScreen && Grid)
        CurrentScreen->RememberedRow = Grid->SelectedRow();
}

void TTwoLineStrategy::StopTimers()
{
    m_pronounceTimer->stop();
}

void TTwoLineStrategy::Show()
{
    // Refreshing before the base Show means stale or re-measured pages are already dropped when
    // the base shows.
    RefreshOnReturn();
    TQueueStrategy::Show();
    // The status slot reads "V" while meanings are shown and is empty otherwise.
    SetStatus(QStringLiteral("显示状态"), ShowMeanings ? QStringLiteral("V") : QString());
}

TTipList TTwoLineStrategy::ToolEntries(int layerId)
{
    TUser *user = SignedInUser();
    // With no signed-in user there are no tips.
    return user ? user->LayerTips(layerId, false) : TTipList{};
}

void TTwoLineStrategy::Execute(int command)
{
    if (Commands::Is(command, Commands::Backspace)) {
        // The wait cursor stays until the guard goes out of scope after FinishScreen.
        TWaitCursor wait;
        FinishScreen();
    } else if (Commands::Is(command, Commands::Enter)) {
        // Enter on an emptied screen moves on; otherwise it finishes the selected row.
        if (CurrentScreen && CurrentScreen->Count() == 0)
            Advance();
        else if (Grid)
            FinishWord(Grid->SelectedRow());
    } else if (Commands::Is(command, Commands::Space)) {
        ToggleCurrentMeaning();
    } else if (Commands::Is(command, Commands::Up)) {
        if (Grid)
            Grid->SelectPreviousRow();
    } else if (Commands::Is(command, Commands::Down)) {
        if (Grid)
            Grid->SelectNextRow();
    } else if (Commands::Is(command, Commands::KeyD)) {
        ToggleExampleTrans();
    } else if (Commands::Is(command, Commands::KeyF)) {
        HideAll();
    } else if (Commands::Is(command, Commands::KeyS)) {
        // KeyS toggles: when every word on the screen is done it hides them all, otherwise it
        // reveals them.
        if (CurrentScreen && CurrentScreen->AllDone())
            HideAll();
        else
            RevealAll();
    } else if (Commands::Is(command, Commands::KeyV)) {
        ToggleShowMeanings();
    } else if (Commands::Is(command, Commands::KeyX)) {
        ToggleScreenTrans();
    } else {
        // For paging commands the selected row is saved on the current screen before the base
        // changes page, so returning to this screen restores it.
        const bool paging = Commands::Is(command, Commands::End) || Commands::Is(command, Commands::Home)
                            || Commands::Is(command, Commands::Left)
                            || Commands::Is(command, Commands::Right);
        if (paging && CurrentScreen && Grid)
            CurrentScreen->RememberedRow = Grid->SelectedRow();
        TQueueStrategy::Execute(command);
    }
}

// --- pages and screens ----------------------------------------------------------------

std::vector<std::unique_ptr<TWord>> TTwoLineStrategy::ReadPage(int size, int page, bool done)
{
    TUser *user = SignedInUser();
    // With no signed-in user the page is empty.
    return user ? user->ReadPage(QueryName, size, nullptr, done, page)
                : std::vector<std::unique_ptr<TWord>>{};
}

int TTwoLineStrategy::PageCount()
{
    TUser *user = SignedInUser();
    // The page count follows PageSize, 50 unless overridden.
    return user ? user->PageCount(QueryName, PageSize()) : 0;
}

int TTwoLineStrategy::SubPageCount()
{
    // Counts the screens of the page last loaded; 0 before any LoadPage.
    return Screens ? int(Screens->size()) : 0;
}

bool TTwoLineStrategy::PageHasContent(int page, int subPage)
{
    if (page < 0 || page >= PageCount() || subPage < 0)
        return false;
    const auto found = ScreenCache.find(page);
    // A page not yet split has an unknown screen count, so any subPage of 0 or more counts as
    // having content.
    if (found == ScreenCache.end())
        return true; // not split yet
    // On a split page the screen must exist and hold a word, e.g. with 3 screens subPage 3 gives
    // false.
    return subPage < int(found->second.size()) && found->second[size_t(subPage)]->Count() > 0;
}

void TTwoLineStrategy::LoadPage(int page)
{
    // Each page is read once; a page out of range caches an empty vector, so it is not read again
    // either.
    auto cached = PageCache.find(page);
    if (cached == PageCache.end()) {
        std::vector<std::unique_ptr<TWord>> words;
        if (page >= 0 && page < PageCount())
            words = ReadPage(PageSize(), page, ShowMeanings);
        cached = PageCache.emplace(page, std::move(words)).first;
    }
    // std::map nodes do not move on insertion, so this pointer stays valid until its page is
    // erased or the cache is cleared.
    PageWords = &cached->second;

    // A page already split reuses its screens and keeps the heights measured then.
    auto screens = ScreenCache.find(page);
    if (screens != ScreenCache.end()) {
        Screens = &screens->second;
        return;
    }
    std::vector<std::unique_ptr<TPageWords>> split;
    if (Grid) {
        // In measuring mode a single row nearly the grid's height, with the word cell bold as in
        // painting, is the template every ItemHeight call measures in.
        Grid->SetMeasuring(true);
        const int gridHeight = Grid->height();
        Grid->SetRowCount(1);
        Grid->SetRowHeight(0, gridHeight - 10);
        Grid->Cell(0, 0)->Reset();
        Grid->Cell(0, 0)->SetBold(true);
        Grid->Cell(1, 0)->Reset();
        std::vector<int> heights;
        for (const auto &word : *PageWords) {
            // The measured height is kept in GridTag, which BeforePaintPage later uses as the row
            // height.
            word->GridTag = ItemHeight(word.get());
            heights.push_back(word->GridTag);
        }
        auto word = PageWords->begin();
        // Words are taken in page order, count by count, e.g. counts {2, 1} put words 0 and 1 on
        // the first screen and word 2 on the second.
        for (const int count : SplitIntoScreens(heights, gridHeight)) {
            auto &screen = split.emplace_back(std::make_unique<TPageWords>());
            for (int i = 0; i < count; ++i, ++word)
                screen->Add(word->get());
        }
        Grid->SetMeasuring(false);
    }
    // Every cached page gets at least one screen, so SubPageCount is at least 1 once a page is
    // loaded.
    if (split.empty())
        split.push_back(std::make_unique<TPageWords>());
    Screens = &ScreenCache.emplace(page, std::move(split)).first->second;
}

int TTwoLineStrategy::ItemHeight(TWord *item)
{
    if (!Grid || !item)
        return 0;
    Grid->SetCellText(0, 0, item->Name);
    // Each column's measured height gets 4 pixels of padding.
    const int h0 = Grid->MeasureCell(0, 0) + 4;
    TCell *meaning = Grid->Cell(1, 0);
    // A highlighted word's meaning is indented by the word's CellWidth.
    meaning->SetIndented(item->Highlight);
    meaning->SetIndent(item->Highlight ? item->CellWidth : 0);
    // The meaning is measured with the example translation, so the row fits whatever ShowTrans is
    // later set to.
    Grid->SetCellText(1, 0, MeaningText(*item, true));
    const int h1 = Grid->MeasureCell(1, 0) + 4;
    // The row takes the taller column, and a highlighted word at least its CellHeight, e.g. name
    // 20 and meaning 60 give 24 and 64, so 64; with a CellHeight of 80 the result is 80.
    int height = std::max(h0, h1);
    if (item->Highlight)
        height = std::max(height, item->CellHeight);
    return height;
}

QString TTwoLineStrategy::MeaningText(const TWord &word, bool withTranslation)
{
    QString text;
    // The symbol and its "$$" separator come first only when the symbol is not blank, e.g. symbol
    // "x" and meaning "m" give "x$$m".
    if (!Trim(word.Symbol).isEmpty())
        text = word.Symbol + QStringLiteral("$$");
    text += Trim(word.Meaning);
    // The labelled example line, and the translation on its own line when asked for, appear only
    // when there is an example.
    if (!Trim(word.Example).isEmpty()) {
        text += QStringLiteral("\r\n【例】") + word.Example;
        if (withTranslation)
            text += QStringLiteral("\r\n") + Trim(word.ExampleTrans);
    }
    return Trim(text);
}

int TTwoLineStrategy::FirstColumnWidth()
{
    return Settings().FirstLineWidth;
}

// --- painting -------------------------------------------------------------------------

void TTwoLineStrategy::BeforePaintPage(int page, int subPage)
{
    // Clearing CurrentScreen first means that after any early return nothing is painted or
    // selected.
    CurrentScreen = nullptr;
    if (!Grid)
        return;
    Grid->SetShowSelection(false);
    const auto found = ScreenCache.find(page);
    // A page that is not split gets no rows.
    if (found == ScreenCache.end() || found->second.empty()) {
        Grid->SetRowCount(0);
        return;
    }
    // subPage is clamped to the last screen, e.g. with 2 screens subPage 5 becomes 1, and
    // SubPageIndex follows it.
    subPage = std::min(subPage, int(found->second.size()) - 1);
    SubPageIndex = subPage;
    CurrentScreen = found->second[size_t(subPage)].get();
    const int count = CurrentScreen->Count();
    Grid->SetShowSelection(count > 0);
    // Every old row and then every new row is set to 1 pixel before the real heights from GridTag
    // are applied below.
    for (int row = 0; row < Grid->RowCount(); ++row)
        Grid->SetRowHeight(row, 1);
    Grid->SetRowCount(count);
    for (int row = 0; row < count; ++row)
        Grid->SetRowHeight(row, 1);
    const int remembered = CurrentScreen->RememberedRow;
    // The remembered row is used only if it lies within this screen's rows; otherwise row 0 is
    // selected.
    Grid->SetSelectedRow(remembered >= 0 && remembered < count ? remembered : 0);
    const TConfig &config = Settings();
    for (int row = 0; row < count; ++row) {
        TWord *word = CurrentScreen->Get(row);
        Grid->Cell(0, row)->Reset();
        Grid->Cell(1, row)->Reset();
        Grid->Cell(0, row)->SetBold(true);
        Grid->Cell(1, row)->SetSelectable(false);
        // The relation count is worked out only on a word's first showing; RefreshOnReturn
        // recomputes it for words that were looked up.
        if (!word->Shown) {
            word->RelationCount = word->RelationCountFor();
            word->Shown = true;
        }
        // Words with no relations get FontColor and the rest get SecondFontColor; the chosen
        // colour is also kept in Spare.
        const quint32 colour = word->RelationCount < 1 ? config.FontColor : config.SecondFontColor;
        Grid->Cell(0, row)->SetFontColor(colour);
        word->Spare = int(colour);
        Grid->SetRowHeight(row, word->GridTag);
    }
}

void TTwoLineStrategy::PaintPage(int, int)
{
    if (!CurrentScreen || !Grid)
        return;
    // Only the first paint of a screen sets Done from ShowMeanings and ShowTrans from the
    // settings; later paints keep each word's toggles.
    if (!CurrentScreen->Painted) {
        CurrentScreen->Painted = true;
        for (int i = 0; i < CurrentScreen->Count(); ++i) {
            TWord *word = CurrentScreen->Get(i);
            word->Done = ShowMeanings;
            word->ShowTrans = Settings().ShowExampleTrans;
        }
    }
    for (int row = 0; row < CurrentScreen->Count(); ++row)
        PaintRow(CurrentScreen->Get(row), row);
    Grid->SetVisible(true);
    // Running RowSelected again brings the status, the tool panel and the pronunciation in line
    // with the selection after painting.
    RowSelected(Grid->SelectedRow());
}

void TTwoLineStrategy::PaintRow(TWord *word, int row)
{
    if (!word || !Grid)
        return;
    Grid->SetCellText(0, row, word->Name);
    // The meaning column stays empty until the word is done.
    Grid->SetCellText(1, row, word->Done ? Trim(MeaningText(*word, word->ShowTrans)) : QString());
}

TWord *TTwoLineStrategy::CurrentWord()
{
    return CurrentScreen && Grid ? CurrentScreen->Get(Grid->SelectedRow()) : nullptr;
}

// Searches the current screen for the word by pointer identity.
int TTwoLineStrategy::RowOf(const TWord *word) const
{
    if (!CurrentScreen || !word)
        return -1;
    for (int i = 0; i < CurrentScreen->Count(); ++i) {
        if (CurrentScreen->Get(i) == word)
            return i;
    }
    return -1;
}

void TTwoLineStrategy::GridCellClicked(int, int row)
{
    RowSelected(row);
}

void TTwoLineStrategy::RowSelected(int row)
{
    // Rows outside the current screen are ignored.
    if (!CurrentScreen || row < 0 || row >= CurrentScreen->Count() || !World)
        return;
    TWord *word = CurrentScreen->Get(row);
    SetStatus(QStringLiteral("单词关联"), word->Markers());
    if (Settings().ShowTipPanel)
        World->Tools().EnableFor(DisabledCommands(word), MoreEntryKey);
    // Each selection restarts the timer, so when the selection moves quickly only the word
    // selected last is pronounced.
    PronounceWord = word;
    m_pronounceTimer->start();
}

void TTwoLineStrategy::PronounceTick()
{
    m_pronounceTimer->stop();
    // The word plays only if no click suppressed it and it is still the selected word when the
    // tick comes.
    if (!SuppressPronounce && World && PronounceWord && CurrentWord() == PronounceWord)
        World->PlayWord(PronounceWord);
    // A suppression lasts for one tick only.
    SuppressPronounce = false;
}

// --- showing and hiding ---------------------------------------------------------------

void TTwoLineStrategy::HideAll()
{
    // While Ctrl is held, HideAll and RevealAll do nothing.
    if (ctrlHeld() || !CurrentScreen)
        return;
    for (int row = 0; row < CurrentScreen->Count(); ++row) {
        CurrentScreen->Get(row)->Done = false;
        PaintRow(CurrentScreen->Get(row), row);
    }
}

void TTwoLineStrategy::RevealAll()
{
    if (ctrlHeld() || !CurrentScreen)
        return;
    for (int row = 0; row < CurrentScreen->Count(); ++row) {
        TWord *word = CurrentScreen->Get(row);
        // Only rows that change state are repainted.
        if (!word->Done) {
            word->Done = true;
            PaintRow(word, row);
        }
    }
}

void TTwoLineStrategy::ToggleShowMeanings()
{
    ShowMeanings = !ShowMeanings;
    SetStatus(QStringLiteral("显示状态"), ShowMeanings ? QStringLiteral("V") : QString());
    // ShowMeanings also sets the Done state of screens painted for the first time and the done
    // flag passed to ReadPage.
    if (ShowMeanings)
        RevealAll();
    else
        HideAll();
    // This hook does nothing here.
    ShowMeaningsChanged();
}

void TTwoLineStrategy::ToggleExampleTrans()
{
    TWord *word = CurrentWord();
    if (!word)
        return;
    word->ShowTrans = !word->ShowTrans;
    // CurrentWord returns a word only when Grid exists, so Grid is set here.
    PaintRow(word, Grid->SelectedRow());
}

void TTwoLineStrategy::ToggleScreenTrans()
{
    if (!CurrentScreen || !Grid)
        return;
    // The selected row is saved so that the repaint selects it again.
    CurrentScreen->RememberedRow = Grid->SelectedRow();
    // If every word already shows its translation, all are turned off; otherwise all are turned
    // on, e.g. 3 words with one off become all on.
    bool all = true;
    for (int i = 0; i < CurrentScreen->Count(); ++i)
        all = all && CurrentScreen->Get(i)->ShowTrans;
    for (int i = 0; i < CurrentScreen->Count(); ++i)
        CurrentScreen->Get(i)->ShowTrans = !all;
    Repaint();
}

void TTwoLineStrategy::ToggleCurrentMeaning()
{
    TWord *word = CurrentWord();
    if (!word)
        return;
    word->Done = !word->Done;
    PaintRow(word, Grid->SelectedRow());
}

// --- finishing words ------------------------------------------------------------------

void TTwoLineStrategy::dropWord(TWord *word)
{
    // Clearing PronounceWord keeps a pending tick from playing a freed word.
    if (PronounceWord == word)
        PronounceWord = nullptr;
    const int row = RowOf(word);
    // The word leaves the screen before its owning pointer is erased below.
    if (row >= 0)
        CurrentScreen->Delete(row);
    if (PageWords) {
        auto owned = std::find_if(PageWords->begin(), PageWords->end(),
                                  [word](const std::unique_ptr<TWord> &w) { return w.get() == word; });
        if (owned != PageWords->end())
            PageWords->erase(owned);
    }
}

bool TTwoLineStrategy::RemoveWord(int row)
{
    // For a row out of range nothing is removed.
    if (!CurrentScreen || row < 0 || row >= CurrentScreen->Count())
        return true;
    dropWord(CurrentScreen->Get(row));
    return true;
}

void TTwoLineStrategy::FinishWord(int row)
{
    if (!CurrentScreen || !Grid || row < 0 || row >= CurrentScreen->Count())
        return;
    if (!RemoveWord(row))
        return; // the whole list was reloaded and is already on show
    // When rows remain, the grid row goes and the selection stays at the same index or the last
    // row, e.g. finishing row 4 of 5 leaves 4 rows and selects row 3.
    if (CurrentScreen->Count() > 0) {
        Grid->DeleteRow(row);
        CurrentScreen->RememberedRow = std::min(row, CurrentScreen->Count() - 1);
        Grid->SetSelectedRow(CurrentScreen->RememberedRow);
        Repaint();
    } else {
        // A screen left empty moves on.
        Advance();
    }
}

void TTwoLineStrategy::FinishScreen()
{
    if (!CurrentScreen)
        return;
    if (CurrentScreen->Count() == 0) {
        Advance();
        return;
    }
    // Each dropWord shrinks the screen by one, so taking word 0 repeatedly empties it.
    while (CurrentScreen->Count() > 0)
        dropWord(CurrentScreen->Get(0));
    Advance();
}

// --- grid events ----------------------------------------------------------------------

void TTwoLineStrategy::GridMouseDown(int button, int x, int y)
{
    // Grid clicks use no picture indent and put the card at the pointer.
    mouseDown(button, x, y, false, false);
}

void TTwoLineStrategy::mouseDown(int button, int x, int y, bool pictureIndent, bool cardAtClick)
{
    if (!CurrentScreen || !Grid || !World)
        return;
    const TConfig &config = Settings();
    // The hit test comes before the row check so that a left click outside the rows still closes
    // the word card.
    const TGridHit hit = Grid->HitTest(x, y);
    if (button == 0)
        World->CloseWordCard();
    if (hit.Row < 0 || hit.Row >= CurrentScreen->Count())
        return;
    TWord *word = CurrentScreen->Get(hit.Row);
    // A click on the meaning column with pronounce-on-click marks the next tick to skip the word,
    // since the clicked text is played instead.
    if (hit.Column == 1 && config.PronounceOnClick)
        SuppressPronounce = true;
    Grid->SelectCell(0, hit.Row);
    // A right click on the word column reveals or hides the meaning.
    if (button == 1 && hit.Column == 0) {
        word->Done = !word->Done;
        PaintRow(word, hit.Row);
    }
    if (hit.Column != 1)
        return;
    TCell *cell = Grid->Cell(1, hit.Row);
    // The indent counts only when a picture indent was asked for, the word is highlighted,
    // pictures are on and the cell is indented.
    const bool indented = pictureIndent && word->Highlight && config.ShowPicture && cell->Indented();
    const QString under = WordAtPoint(Grid->ColWidth(1), Grid->RowHeight(hit.Row), &cell->Font(),
                                      cell->Text(), hit.Point, indented ? config.CellWidth : 0);
    // A left click plays the word under the point; a right click opens the word card at the
    // clicked point or at the pointer.
    if (button == 0 && config.PronounceOnClick)
        PlayText(under);
    else if (button == 1)
        World->ShowWordCard(cardAtClick ? Grid->mapToGlobal(QPoint(x, y)) : QCursor::pos(), under);
}

void TTwoLineStrategy::GridDblClick()
{
    if (!CurrentScreen || !Grid)
        return;
    // A double-click on an emptied screen moves on.
    if (CurrentScreen->Count() == 0) {
        Advance();
        return;
    }
    // Only the word row under the pointer: none below the last row, in the margins or on
    // the status row.
    const QPoint local = Grid->mapFromGlobal(QCursor::pos());
    // The hit row is -1 or out of range off the word rows, and FinishWord then does nothing.
    FinishWord(Grid->HitTest(local.x(), local.y()).Row);
}

// --- refresh on return ----------------------------------------------------------------

bool TTwoLineStrategy::remeasureScreen(TPageWords &screen)
{
    // Returns true only when some word's text changed and the re-measured screen no longer fits
    // the grid.
    if (!Grid)
        return false;
    bool changed = false;
    int total = 0;
    Grid->SetMeasuring(true);
    const int saved = Grid->RowCount();
    // ItemHeight measures in row 0, so at least one row is kept while measuring and the old count
    // is restored afterwards.
    Grid->SetRowCount(std::max(1, saved));
    for (int i = 0; i < screen.Count(); ++i) {
        TWord *word = screen.Get(i);
        // Changed words reload their texts before they are measured.
        if (World->Ledger().WasChanged(word->WordId)) {
            word->ReloadTexts();
            changed = true;
        }
        word->GridTag = ItemHeight(word);
        // Each row adds 1 pixel on top of its height, e.g. heights 100 and 150 give 252.
        total += word->GridTag + 1;
    }
    Grid->SetRowCount(saved);
    Grid->SetMeasuring(false);
    // With those heights and a grid 250 pixels high, a changed screen returns true.
    return changed && total > Grid->height();
}

void TTwoLineStrategy::RefreshOnReturn()
{
    // This happens only when the ledger hands out a refresh for the current layer count.
    if (!World || !World->Ledger().TakeRefresh(World->LayerCount()))
        return;
    TRefreshLedger &ledger = World->Ledger();
    if (ledger.Pending()) {
        std::vector<int> dropped;
        for (auto &[page, screens] : ScreenCache) {
            // Screens are checked from the last one, and the first that overflows drops the whole
            // page's split; the page's other screens are not checked.
            for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
                if (remeasureScreen(**it)) {
                    dropped.push_back(page);
                    break;
                }
            }
        }
        // Pages are erased after the scan, not while ScreenCache is being iterated; if the current
        // page is erased its screen pointers are cleared, and the page is split again on its next
        // load.
        for (int page : dropped) {
            ScreenCache.erase(page);
            if (PageIndex == page) {
                CurrentScreen = nullptr;
                Screens = nullptr;
            }
        }
        // The ledger is settled only when a single layer is open.
        if (World->LayerCount() == 1)
            ledger.Settle();
    }
    if (ledger.AnyLookedUp()) {
        // Relation counts are recomputed for looked-up words on every cached page, then the
        // current word is refreshed.
        for (auto &[page, words] : PageCache) {
            for (const auto &word : words) {
                if (ledger.WasLookedUp(word->WordId))
                    word->RelationCount = word->RelationCountFor();
            }
        }
        RefreshCurrentWord();
        if (World->LayerCount() == 1)
            ledger.ForgetLookedUp();
    }
}
