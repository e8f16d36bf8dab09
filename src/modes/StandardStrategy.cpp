/*
 * Drives the book word list: pages of due words are read through the signed-in user, and each row
 * shows its mark as a column-0 colour, with an optional picture beside the meaning. Digit, Plus
 * and other keys set word->Mark or run list actions. Words are committed through TStudyCommit on
 * the data centre's channel: one at a time (RemoveWord), the unmarked rest (FinishUnmarked) or a
 * whole screen (FinishScreen), and the book's shown and new counters grow to match. When a commit
 * leaves the data centre's DueCount at zero, Reload runs Load and Activate, which replaces the
 * screen. After CommitWords returns false, callers therefore stop touching the words they held.
 */
#include "modes/StandardStrategy.h"

#include "controls/Constant.h"
#include "controls/SimpleGrid.h"
#include "modes/Commands.h"
#include "modes/QueueWorld.h"
#include "store/Channels.h"
#include "store/DataCenter.h"
#include "store/StudyCommit.h"
#include "sync/Operations.h"

#include <QLabel>
#include <QPixmap>

namespace {

// Removes blanks (up to U+0020) at the start only.
QString TrimLeft(const QString &text)
{
    // Every character up to U+0020 counts as a blank, control characters such as CR and LF
    // included; an all-blank or empty text gives an empty string.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).unicode() <= 0x20)
        ++i;
    return text.mid(i);
}

TAdoChannel *studyChannel()
{
    // Null when there is no data centre; TStudyCommit then gets a null channel.
    return DataCenter() ? DataCenter()->Channel.get() : nullptr;
}

} // namespace

// --- TStandardStrategy ----------------------------------------------------------------

TStandardStrategy::TStandardStrategy(TFoundation *foundation, TQueueWorld *world, TUserBook *book,
                                     int layerId)
    : TTwoLineStrategy(foundation, world, layerId), Book(book)
{}

quint32 TStandardStrategy::MarkColor(int mark)
{
    // Marks 3 to 10 share one colour; any mark outside 1 to 11 gives 0, which PaintRow replaces
    // with the grid background.
    switch (mark) {
    case 1: return 0xF0CAA6;
    case 2: return 0x00FFFF;
    case 11: return 0x38900D;
    default: return mark >= 3 && mark <= 10 ? 0xFF00FE : 0;
    }
}

void TStandardStrategy::Load()
{
    TTwoLineStrategy::Load();
    DownloadDueWords();
    ShowMeanings = Settings().AlwaysShowTrans;
    if (TUser *user = SignedInUser()) {
        user->OpenPage(QueryName);
        user->DropLayerTips(LayerId);
    }
    ModeName = QStringLiteral("背词");
}

void TStandardStrategy::Attach()
{
    TTwoLineStrategy::Attach();
    if (World)
        World->EnableBookSetup(true);
}

void TStandardStrategy::Detach()
{
    TTwoLineStrategy::Detach();
    if (World)
        HidePictures();
}

void TStandardStrategy::Show()
{
    TTwoLineStrategy::Show();
    if (!World)
        return;
    // The label is the mode name followed by the layer count, e.g. two layers give "背词2".
    SetStatus(QStringLiteral("书本状态"), QStringLiteral("背词") + QString::number(World->LayerCount()));
    ShowStudiedCount();
}

void TStandardStrategy::ShowStudiedCount()
{
    if (Book)
        SetStatus(QStringLiteral("今天背记词数"),
                  QStringLiteral("%1(%2)W").arg(Book->ShownCount).arg(Book->NewCount));
}

TTipList TStandardStrategy::ToolEntries(int layerId)
{
    TUser *user = SignedInUser();
    // Without a signed-in user there are no tool entries; ReadPage likewise returns an empty page.
    return user ? user->LayerTips(layerId, Book != nullptr) : TTipList{};
}

bool TStandardStrategy::CanClose()
{
    return Confirm(QStringLiteral("您是否退出单词练习？"));
}

int TStandardStrategy::PageSize()
{
    return Settings().RefillSize;
}

std::vector<std::unique_ptr<TWord>> TStandardStrategy::ReadPage(int size, int page, bool done)
{
    TUser *user = SignedInUser();
    return user ? user->ReadPage(QueryName, size, Book, done, page) : std::vector<std::unique_ptr<TWord>>{};
}

void TStandardStrategy::Execute(int command)
{
    // DigitOf gives a negative value for non-digit commands; key 1 gives mark 1 and key 0 gives
    // mark 10.
    const int digit = Commands::DigitOf(command);
    if (digit > 0)
        SetMark(digit);
    else if (digit == 0)
        SetMark(10);
    else if (Commands::Is(command, Commands::Plus))
        SetMark(11);
    else if (Commands::Is(command, Commands::KeyH))
        ToggleMarkedView();
    else if (Commands::Is(command, Commands::KeyK))
        FinishUnmarked();
    else if (Commands::Is(command, Commands::F5))
        Reload();
    else
        TTwoLineStrategy::Execute(command);
}

int TStandardStrategy::ItemHeight(TWord *item)
{
    if (!item)
        return 0;
    const TConfig &config = Settings();
    // Highlight is worked out each time the height is asked for, and PaintRow reads it to indent
    // the meaning cell and to place the picture.
    item->Highlight = PicturesAllowed && config.ShowPicture && HasPicture(*item);
    item->CellWidth = config.CellWidth;
    // Each cell is 5 taller than the configured height.
    item->CellHeight = config.CellHeight + 5;
    return TTwoLineStrategy::ItemHeight(item);
}

QString TStandardStrategy::MeaningText(const TWord &word, bool withTranslation)
{
    // For example, Meaning "m" and Example " e " give "m\r\n【例】e"; with an empty meaning the
    // leading CR and LF are stripped by TrimLeft, so the text after "$$" begins at 【例】.
    QString rest = word.Meaning + QStringLiteral("\r\n【例】") + Trim(word.Example);
    if (withTranslation)
        rest += QStringLiteral("\r\n") + Trim(word.ExampleTrans);
    return word.Symbol + QStringLiteral("$$") + TrimLeft(rest);
}

void TStandardStrategy::PaintPage(int page, int subPage)
{
    if (World)
        HidePictures();
    // Only the first paint of a screen sets its default mark and frame colours; Painted guards
    // against redoing it.
    if (CurrentScreen && !CurrentScreen->Painted) {
        const TConfig &config = Settings();
        CurrentScreen->DefaultMark = quint8(config.InitialState);
        for (int i = 0; i < CurrentScreen->Count(); ++i)
            CurrentScreen->Get(i)->FrameColor = config.FrameColor;
        SetStatus(QStringLiteral("每页词数"), QString());
    }
    TTwoLineStrategy::PaintPage(page, subPage);
}

void TStandardStrategy::PaintRow(TWord *word, int row)
{
    if (!word || !Grid)
        return;
    const TConfig &config = Settings();
    TCell *meaning = Grid->Cell(1, row);
    meaning->SetIndented(word->Highlight);
    meaning->SetIndent(word->Highlight ? config.CellWidth : 0);
    const quint32 colour = MarkColor(word->Mark);
    // A mark with no colour (0) leaves column 0 in the grid's own background.
    Grid->Cell(0, row)->SetBackColor(colour ? colour : Grid->Background());
    if (word->Highlight && World) {
        QLabel *picture = PictureControl(row);
        // The picture is placed and loaded only for words marked Done, which ToggleMarkedView
        // sets; otherwise it is hidden.
        if (word->Done) {
            const QRect cell = Grid->CellRectOnHost(1, row);
            picture->setGeometry(cell.left(), cell.top(), config.CellWidth, config.CellHeight);
            picture->setPixmap(QPixmap(PicturePath(*word)));
        }
        picture->setVisible(word->Done);
    }
    TTwoLineStrategy::PaintRow(word, row);
}

void TStandardStrategy::RowSelected(int row)
{
    TTwoLineStrategy::RowSelected(row);
    // The row is range-checked because the selection may be -1 or past the end.
    if (CurrentScreen && row >= 0 && row < CurrentScreen->Count())
        ShowStateLabels(CurrentScreen->Get(row));
}

void TStandardStrategy::ShowStateLabels(const TWord *word)
{
    SetStatus(QStringLiteral("记忆状态"), QString());
    SetStatus(QStringLiteral("记忆分值"), QString());
    if (!word || !DataCenter())
        return;
    const TDataCenter &centre = *DataCenter();
    const int d = CurrentScreen ? CurrentScreen->DefaultMark : Settings().InitialState;
    // The effective mark falls back to the screen's default; e.g. Mark 0 with default 5 shows
    // state 5 in both halves of the label.
    const int m = word->Mark != 0 ? word->Mark : d;
    SetStatus(QStringLiteral("记忆状态"), QStringLiteral("%1%2(%3%4)")
                                              .arg(TDataCenter::StateLabel(m))
                                              .arg(centre.StateValue(m))
                                              .arg(TDataCenter::StateLabel(d))
                                              .arg(centre.StateValue(d)));
    // The next ability is computed for the effective mark; without a screen the fallback here is
    // 11.
    const int b = word->Mark != 0 ? word->Mark : (CurrentScreen ? CurrentScreen->DefaultMark : 11);
    SetStatus(QStringLiteral("记忆分值"),
              QStringLiteral("%1->%2").arg(word->Ability).arg(word->NextAbility(b)));
}

void TStandardStrategy::SetMark(int mark)
{
    // Ignored while ctrlHeld() reports true, and for marks of 0 or below.
    if (ctrlHeld() || !CurrentScreen || !Grid || mark <= 0)
        return;
    // Accepted marks are 1 to MaxState, plus 11.
    if (mark > TUserBook::MaxState && mark != 11)
        return;
    const int row = Grid->SelectedRow();
    TWord *word = CurrentScreen->Get(row);
    if (!word)
        return;
    word->Mark = quint8(mark);
    // The colour is set directly on the cell instead of repainting the row.
    Grid->Cell(0, row)->SetBackColor(MarkColor(mark));
    ShowStateLabels(word);
}

bool TStandardStrategy::CommitWord(TWord *word)
{
    // A null word counts as committed, so removal goes on.
    return !word || CommitWords({word});
}

bool TStandardStrategy::CommitWords(const std::vector<TWord *> &words)
{
    // The counters cover only the first committed words; a word counts as new when its StudyCount
    // is 0 or below.
    const int committed = TStudyCommit(studyChannel()).CommitWords(words);
    if (Book) {
        Book->ShownCount += committed;
        for (int i = 0; i < committed; ++i) {
            if (words[size_t(i)]->StudyCount <= 0)
                Book->NewCount += 1;
        }
    }
    ShowStudiedCount();
    // With no due word left, Reload frees the whole screen, including the words passed in, and
    // false tells the caller to stop.
    if (DataCenter() && DataCenter()->DueCount <= 0) {
        Reload();
        return false;
    }
    return true;
}

bool TStandardStrategy::RemoveWord(int row)
{
    if (!CurrentScreen || row < 0 || row >= CurrentScreen->Count())
        return true;
    TWord *word = CurrentScreen->Get(row);
    // An unmarked word is committed with the screen's default state.
    if (word->Mark == 0)
        word->Mark = CurrentScreen->DefaultMark;
    // Committing the last due word reloads the list, which frees this word too.
    if (!CommitWord(word))
        return false;
    // The base removal runs only after a commit that did not reload the list.
    return TTwoLineStrategy::RemoveWord(row);
}

void TStandardStrategy::FinishScreen()
{
    if (!CurrentScreen)
        return;
    // An empty screen with pages left moves on; an empty list (no page left) commits
    // nothing and then moves on or, with no due word left, downloads anew.
    if (CurrentScreen->Count() == 0 && PageIndex < PageCount()) {
        Advance();
        return;
    }
    // The counters count every word on the screen, marked or not.
    if (Book) {
        Book->ShownCount += CurrentScreen->Count();
        for (int i = 0; i < CurrentScreen->Count(); ++i) {
            if (CurrentScreen->Get(i)->StudyCount <= 0)
                Book->NewCount += 1;
        }
    }
    ShowStudiedCount();
    TStudyCommit(studyChannel()).CommitScreen(*CurrentScreen, SendPageMarks);
    // Relies on dropWord taking the word off the screen; otherwise this loop would never end.
    while (CurrentScreen->Count() > 0)
        dropWord(CurrentScreen->Get(0));
    // Due words left mean the next screen; none left means downloading anew through Reload.
    if (DataCenter() && DataCenter()->DueCount > 0)
        Advance();
    else
        Reload();
}

void TStandardStrategy::FinishUnmarked()
{
    if (!CurrentScreen)
        return;
    // An empty screen with pages left skips straight to Advance.
    if (CurrentScreen->Count() > 0 || PageIndex >= PageCount()) {
        // The unmarked words, from the last row to the first, each with the default state.
        std::vector<TWord *> unmarked;
        // Walking from the last row up fills the list in reverse row order, and CommitWords
        // commits them in that order.
        for (int row = CurrentScreen->Count() - 1; row >= 0; --row) {
            TWord *word = CurrentScreen->Get(row);
            if (word->Mark == 0) {
                word->Mark = CurrentScreen->DefaultMark;
                unmarked.push_back(word);
            }
        }
        // Committing the last due word reloads the list, which frees these words too.
        if (!unmarked.empty() && !CommitWords(unmarked))
            return;
        // Rows shift after each removal, so each row is looked up again; the base RemoveWord is
        // used so the words are not committed twice.
        for (TWord *word : unmarked)
            TTwoLineStrategy::RemoveWord(RowOf(word));
        if (CurrentScreen->Count() > 0) {
            // When marked words remain, the selection returns to the first row.
            CurrentScreen->RememberedRow = 0;
            Activate();
            return;
        }
    }
    Advance();
}

void TStandardStrategy::Reload()
{
    Load();
    Activate();
}

void TStandardStrategy::ToggleMarkedView()
{
    if (!CurrentScreen || CurrentScreen->Count() == 0)
        return;
    CurrentScreen->MarkedView = !CurrentScreen->MarkedView;
    for (int row = 0; row < CurrentScreen->Count(); ++row) {
        TWord *word = CurrentScreen->Get(row);
        // In the marked view the marked words count as Done, otherwise the unmarked ones; PaintRow
        // shows pictures only for Done words.
        word->Done = CurrentScreen->MarkedView ? word->Mark != 0 : word->Mark == 0;
        PaintRow(word, row);
    }
}

void TStandardStrategy::GridMouseDown(int button, int x, int y)
{
    mouseDown(button, x, y, true, true);
}
