/*
 * Holds the shared behaviour of the queue layers. It links a layer to its host world (the timer
 * listener, the hint handler and the grid signals), pages through pages and sub-pages, fills the
 * status bar and tool buttons, finds the word under the mouse, plays sounds, and builds the
 * colour-pen menu. The page hooks (PageCount, SubPageCount, LoadPage, PageHasContent,
 * BeforePaintPage, PaintPage) do nothing here and report no pages. Paging moves end in GoToPage,
 * which clamps the indexes, loads the page, enables the paging buttons from a backward and a
 * forward scan, and then paints. Attach installs the timer and hint handler, and Detach or the
 * destructor removes them.
 */
#include "modes/QueueStrategy.h"

#include "dialogs/ManageColorPenfrm.h"

#include "controls/Constant.h"
#include "controls/RichEdits.h"
#include "controls/SimpleGrid.h"
#include "controls/Symbols.h"
#include "dialogs/LocatePagefrm.h"
#include "dialogs/ManageColorPenfrm.h"
#include "modes/Commands.h"
#include "modes/QueueWorld.h"
#include "platform/AppPaths.h"
#include "platform/gui/Colors.h"
#include "store/Channels.h"
#include "store/ColourPens.h"
#include "store/DataCenter.h"
#include "store/Word.h"
#include "sync/Operations.h"
#include "sync/protocol/Protocol.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextEdit>
#include <QTime>

#include <cmath>

namespace {

TDataCenter &Centre()
{
    // DataCenter() is dereferenced without a check, so a data centre must exist.
    return *DataCenter();
}

int SignedInUserId()
{
    // With no data centre or no signed-in user this gives 0, and the pen store is then asked about
    // user 0.
    TUser *user = DataCenter() ? DataCenter()->CurrentUser : nullptr;
    return user ? user->UserId : 0;
}

TAdoChannel *Channel()
{
    return DataCenter() ? DataCenter()->Channel.get() : nullptr;
}

bool IsAsciiLetter(QChar c)
{
    // Only A-Z and a-z count, so WordAtPoint stops at digits, accented letters, apostrophes and
    // hyphens.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

QIcon Swatch(quint32 bgr)
{
    // Builds a solid 16x16 square for menu items; the stored colour goes through colorFromWin
    // first.
    QPixmap pixmap(16, 16);
    pixmap.fill(vocamo::colorFromWin(bgr));
    return QIcon(pixmap);
}

// Never shown, so it needs no parent: it only lays text out.
std::unique_ptr<QTextEdit> HiddenEdit()
{
    auto edit = std::make_unique<QTextEdit>();
    edit->hide();
    edit->setFrameShape(QFrame::NoFrame);
    edit->setLineWrapMode(QTextEdit::WidgetWidth);
    edit->setWordWrapMode(QTextOption::WordWrap);
    edit->setAcceptRichText(false);
    return edit;
}

} // namespace

TUser *TQueueStrategy::SignedInUser()
{
    return DataCenter() ? DataCenter()->CurrentUser : nullptr;
}

const TConfig &TQueueStrategy::Settings()
{
    // Without a data centre, callers get one default-constructed config that lives for the rest of
    // the program.
    static const TConfig defaults;
    return DataCenter() ? DataCenter()->Config : defaults;
}

QString TQueueStrategy::Trim(const QString &text)
{
    return TCustomSymbol::TrimBlanks(text);
}

TQueueStrategy::TQueueStrategy(TFoundation *foundation, TQueueWorld *world, int layerId)
    : TStrategy(foundation), World(world), LayerId(layerId)
{
    // MoreEntry is the extra entry passed to each tool-button layout.
    MoreEntry.Key = MoreEntryKey;
    MoreEntry.Title = QStringLiteral("更多...");
    MoreEntry.Caption = QStringLiteral("显示更多的功能菜单");
    // The probe edit is the context object of the grid connection made in connectGrid, so its
    // lifetime bounds that connection.
    m_probeEdit = HiddenEdit();
    m_secondEdit = HiddenEdit();
}

TQueueStrategy::~TQueueStrategy()
{
    // The host detaches a layer before freeing it; a layer freed by anyone else still
    // leaves no handler of its own behind.
    if (m_attached)
        releaseHost();
    // The grid connection is dropped even for a layer that was never attached.
    disconnectGrid();
    // HidePictures dereferences World, hence this check.
    if (World)
        HidePictures();
}

// --- activation -------------------------------------------------------------------

void TQueueStrategy::Attach()
{
    if (!World)
        return;
    // The flag is set first so the destructor knows it must release the host.
    m_attached = true;
    World->EnableBookSetup(false);
    // The world's timer drives hint expiry through HintTick, and hints from the world now go to
    // this layer's status bar.
    World->AddTimerListener(this, [this] { HintTick(); });
    connectGrid();
    World->HintHandler = [this](const QString &hint) { ShowHint(hint); };
}

void TQueueStrategy::Detach()
{
    releaseHost();
}

void TQueueStrategy::releaseHost()
{
    // Removes only what Attach put in the world, the hint handler and the timer listener; the grid
    // connection stays until disconnectGrid.
    if (!World)
        return;
    m_attached = false;
    World->HintHandler = nullptr;
    World->RemoveTimerListener(this);
}

void TQueueStrategy::connectGrid()
{
    if (!World || !World->Grid())
        return;
    // Any earlier connection is dropped first, so connecting again (Attach and Arrange both do)
    // never delivers a click twice.
    disconnectGrid();
    // Using the probe edit as the context object means the connection ends when the edit is
    // destroyed.
    QObject::connect(World->Grid(), &TSimpleGrid::OnSelectCell, m_probeEdit.get(),
                     [this](int column, int row) { GridCellClicked(column, row); });
}

void TQueueStrategy::ConnectGridMouse(std::function<void(int, int, int)> handler)
{
    DisconnectGridMouse();
    if (!World || !World->Grid())
        return;
    // A fresh context object is made for each handler; resetting it disconnects the previous one,
    // so one mouse handler at most is live.
    m_gridMouse = std::make_unique<QObject>();
    QObject::connect(World->Grid(), &TSimpleGrid::OnMouseDown, m_gridMouse.get(), std::move(handler));
}

void TQueueStrategy::DisconnectGridMouse()
{
    m_gridMouse.reset(); // its connections go with it
}

void TQueueStrategy::disconnectGrid()
{
    // Removes each OnSelectCell connection whose receiver is the probe edit, which is the one
    // connectGrid made.
    if (World && World->Grid() && m_probeEdit)
        QObject::disconnect(World->Grid(), &TSimpleGrid::OnSelectCell, m_probeEdit.get(), nullptr);
}

void TQueueStrategy::Execute(int command)
{
    // The paging and lookup keys are handled here; any other command goes to the base strategy.
    if (Commands::Is(command, Commands::End))
        LastPage();
    else if (Commands::Is(command, Commands::Home))
        FirstPage();
    else if (Commands::Is(command, Commands::Left))
        PreviousPage();
    else if (Commands::Is(command, Commands::Right))
        NextPage();
    else if (Commands::Is(command, Commands::KeyA))
        OpenExamples();
    else if (Commands::Is(command, Commands::KeyJ))
        ReportCurrentRelation();
    else if (Commands::Is(command, Commands::KeyL))
        LocatePage();
    else if (Commands::Is(command, Commands::KeyQ))
        OpenWordInfo();
    else if (Commands::Is(command, Commands::Semicolon))
        CheckRelations();
    else
        TStrategy::Execute(command);
}

void TQueueStrategy::Show()
{
    if (!World)
        return;
    // This goes through Centre(), so Show needs a data centre.
    const TConfig &config = Centre().Config;
    World->RestartTimer();

    World->Tools().SetVisible(config.ShowTipPanel);
    // Tool buttons are rebuilt only while the tip panel is shown, each time with the current
    // word's disabled commands.
    if (config.ShowTipPanel) {
        World->Tools().ClearButtons();
        LayoutToolButtons(ToolEntries(LayerId), DisabledCommands(CurrentWord()));
    }
    // Labels are cleared first so values set by another layer do not remain. The clock is set once
    // per Show.
    ClearStatus();
    SetStatus(QStringLiteral("当前时间"), QTime::currentTime().toString(QStringLiteral("hh:mm")));
    SetStatus(QStringLiteral("书本状态"), ModeName + QString::number(World->LayerCount()));
    TUser *user = SignedInUser();
    const QString title = user && user->CurrentBook ? user->CurrentBook->BookName : QString();
    // The width, -1 here, goes to the status bar unchanged and is kept in BookTitleWidth so
    // HintTick can restore the title.
    SetBookTitle(QStringLiteral("[%1]").arg(title), -1);
    // The page is repainted at the stored position, which GoToPage clamps to the pages there are
    // now.
    GoToPage(PageIndex, SubPageIndex);
}

void TQueueStrategy::Repaint()
{
    PaintPage(PageIndex, SubPageIndex);
}

// --- tool buttons -----------------------------------------------------------------

void TQueueStrategy::LayoutToolButtons(const TTipList &entries, const TCommandSet &disabled)
{
    World->Tools().Layout(entries, disabled, MoreEntry);
}

TTipList TQueueStrategy::ToolEntries(int layerId)
{
    TUser *user = SignedInUser();
    // With no signed-in user the tip list is empty.
    return user ? user->LayerTips(layerId, false) : TTipList{};
}

TCommandSet TQueueStrategy::DisabledCommands(const TWord *word)
{
    TCommandSet set;
    if (!word)
        return set;
    // Each check sets one command number in the set, and the set goes to the tool-button layout as
    // its disabled commands. A null word disables nothing.
    if (word->RelationCount < 1)
        set.set(82);
    if (word->DecipherSynonyms().isEmpty())
        set.set(90);
    if (word->DecipherAntonyms().isEmpty())
        set.set(66);
    // HasExplain goes through Centre(), so this check needs a data centre.
    if (!Centre().HasExplain(word->WordId))
        set.set(69);
    if (word->ExampleExist < 1)
        set.set(65);
    return set;
}

// --- paging -----------------------------------------------------------------------

bool TQueueStrategy::ScanForward(int page, int subPage, int &foundPage, int &foundSubPage)
{
    // Searches from (page, subPage) inclusive to the end, testing each pair with PageHasContent.
    // The first page starts at subPage and later ones at 0; the sub-page bound is SubPageCount()
    // as it is currently reported.
    const int pages = PageCount();
    for (int a = page; a < pages; ++a) {
        for (int i = (a == page ? subPage : 0); i < SubPageCount(); ++i) {
            if (PageHasContent(a, i)) {
                foundPage = a;
                foundSubPage = i;
                return true;
            }
        }
    }
    return false;
}

bool TQueueStrategy::ScanBackward(int page, int subPage, int &foundPage, int &foundSubPage)
{
    // Searches back from (page, subPage) inclusive. Pages before the start page begin at
    // MaxSubPages, and a negative start skips straight to the previous page.
    for (int a = page; a >= 0; --a) {
        for (int i = (a == page ? subPage : MaxSubPages); i >= 0; --i) {
            if (PageHasContent(a, i)) {
                foundPage = a;
                foundSubPage = i;
                return true;
            }
        }
    }
    return false;
}

void TQueueStrategy::GoToPage(int page, int subPage)
{
    const int pages = PageCount();
    PageIndex = pages > 0 ? std::clamp(page, 0, pages - 1) : 0;
    // The page is loaded before SubPageCount is read, so the sub-page clamp uses the new page's
    // count.
    LoadPage(PageIndex);
    const int subPages = SubPageCount();
    SubPageIndex = subPages > 0 ? std::clamp(subPage, 0, subPages - 1) : 0;

    int p = 0, s = 0;
    // The scans start one sub-page on either side of the current one. Their found positions are
    // discarded, since only whether one exists matters for enabling the paging buttons.
    const bool back = ScanBackward(PageIndex, SubPageIndex - 1, p, s);
    const bool forward = ScanForward(PageIndex, SubPageIndex + 1, p, s);
    if (World)
        World->EnablePaging(back, forward);

    // Each move runs BeforePaintPage, then PaintPage; Repaint calls PaintPage alone.
    BeforePaintPage(PageIndex, SubPageIndex);
    PaintPage(PageIndex, SubPageIndex);
    showPageLabels();
}

void TQueueStrategy::showPageLabels()
{
    const int pages = PageCount();
    if (pages <= 0) {
        SetStatus(QStringLiteral("页数"), QString());
        SetStatus(QStringLiteral("总页数"), QString());
    } else if (SubPageCount() == 1) {
        SetStatus(QStringLiteral("页数"), QString::number(PageIndex + 1));
        SetStatus(QStringLiteral("总页数"), QString::number(pages));
    } else {
        SetStatus(QStringLiteral("页数"), QStringLiteral("(%1/%2)").arg(SubPageIndex + 1).arg(SubPageCount())
                                              + QString::number(PageIndex + 1));
        SetStatus(QStringLiteral("总页数"), QString::number(pages));
    }
}

void TQueueStrategy::NextPage()
{
    int p = 0, s = 0;
    if (ScanForward(PageIndex, SubPageIndex + 1, p, s))
        GoToPage(p, s);
}

void TQueueStrategy::PreviousPage()
{
    int p = 0, s = 0;
    if (ScanBackward(PageIndex, SubPageIndex - 1, p, s))
        GoToPage(p, s);
}

void TQueueStrategy::FirstPage()
{
    // If page 0, sub-page 0 is empty, the position is set there and NextPage searches from
    // sub-page 1. If no page has content, the position stays at 0, 0 and nothing is painted.
    if (PageHasContent(0, 0)) {
        GoToPage(0, 0);
        return;
    }
    PageIndex = 0;
    SubPageIndex = 0;
    LoadPage(0);
    NextPage();
}

void TQueueStrategy::LastPage()
{
    const int last = PageCount() - 1;
    if (last < 0)
        return;
    // The last page is tried at MaxSubPages first; otherwise the position moves onto the last page
    // and PreviousPage searches backward from there.
    if (PageHasContent(last, MaxSubPages)) {
        GoToPage(last, MaxSubPages);
        return;
    }
    PageIndex = last;
    SubPageIndex = MaxSubPages - 1;
    LoadPage(last);
    PreviousPage();
}

void TQueueStrategy::Advance()
{
    int p = 0, s = 0;
    // Moves to the next page with content, otherwise to the previous one. When no other page has
    // content, Activate and then Exhausted are called.
    if (ScanForward(PageIndex, SubPageIndex + 1, p, s)) {
        NextPage();
    } else if (ScanBackward(PageIndex, SubPageIndex - 1, p, s)) {
        PreviousPage();
    } else {
        Activate();
        Exhausted();
    }
}

void TQueueStrategy::RefreshCurrentWord()
{
    TWord *word = CurrentWord();
    if (!word || !World)
        return;
    const QString id = QString::number(word->WordId);
    // According to the world's ledger, a word looked up since loading gets its relation count
    // recounted, and a changed word reloads its texts.
    if (World->Ledger().WasLookedUp(word->WordId))
        word->RelationCount = word->RelationCountFor();
    if (World->Ledger().WasChanged(word->WordId))
        word->ReloadTexts();
}

void TQueueStrategy::LocatePage()
{
    const int pages = PageCount();
    if (pages <= 0)
        return;
    TfrmLocatePage dialog(World ? World->HostWindow() : nullptr);
    dialog.SetRange(1, pages, PageIndex + 1);
    // The dialog uses 1-based numbers, and choosing the page already shown does nothing.
    if (dialog.exec() == QDialog::Accepted && dialog.PageNumber() - 1 != PageIndex)
        GoToPage(dialog.PageNumber() - 1, 0);
}

// The default hooks report no content, no pages, no sub-pages, height 0 and no wanted window size,
// so the paging commands here find nothing.
bool TQueueStrategy::PageHasContent(int, int)
{
    return false;
}

void TQueueStrategy::LoadPage(int) {}
void TQueueStrategy::PaintPage(int, int) {}
void TQueueStrategy::BeforePaintPage(int, int) {}
void TQueueStrategy::GridCellClicked(int, int) {}

int TQueueStrategy::PageCount()
{
    return 0;
}

int TQueueStrategy::SubPageCount()
{
    return 0;
}

int TQueueStrategy::ItemHeight(TWord *)
{
    return 0;
}

bool TQueueStrategy::WantWindowSize(int &, int &)
{
    return false;
}

// --- relations and lookups --------------------------------------------------------

void TQueueStrategy::OpenExamples()
{
    if (World)
        World->OpenExamples();
}

void TQueueStrategy::OpenWordInfo()
{
    if (World)
        World->OpenWordInfo();
}

void TQueueStrategy::CheckRelations()
{
    TWord *word = CurrentWord();
    // The relation label flashes only when the current word has a name, an example and an example
    // translation; nothing is recorded.
    if (word && !word->Name.isEmpty() && !word->Example.isEmpty() && !word->ExampleTrans.isEmpty() && World)
        World->Flash(QStringLiteral("单词关联"));
}

void TQueueStrategy::AddPopupWordToNotes()
{
    // The word is read before the card closes. Reading it notes it as looked up in the ledger, so
    // a later RefreshCurrentWord for that word recounts its relations.
    TWord *word = PopupWord();
    if (World)
        World->CloseWordCard();
    ReportRelation(word);
}

TWord *TQueueStrategy::PopupWord()
{
    TWord *word = World ? World->PopupWord() : nullptr;
    if (word)
        World->Ledger().NoteLookedUp(word->WordId);
    return word;
}

void TQueueStrategy::ReportCurrentRelation()
{
    ReportRelation(CurrentWord());
}

void TQueueStrategy::ReportRelation(TWord *word)
{
    // Words without a positive id are not reported.
    if (!word || word->WordId <= 0)
        return;
    // The word id is sent as an account field with the text "0", and then the relation label
    // flashes.
    SetAccountField(Protocol::FieldOp::AccountField, QStringLiteral("0"), word->WordId);
    if (World)
        World->Flash(QStringLiteral("单词关联"));
}

// --- status labels and layout -----------------------------------------------------

void TQueueStrategy::SetStatus(const QString &name, const QString &text, int width)
{
    // Without a world, status changes are dropped.
    if (World)
        World->Status().SetStatus(name, text, width);
}

void TQueueStrategy::SetBookTitle(const QString &text, int width)
{
    // The title is kept so HintTick can put it back once a hint expires.
    BookTitle = text;
    BookTitleWidth = width;
    SetStatus(QStringLiteral("书本名称"), text, width);
}

void TQueueStrategy::ClearStatus()
{
    // Clears the labels another layer may have set; Show sets the book name, time and book state
    // separately.
    for (const char *name : {"记忆状态", "每页词数", "页数", "总页数", "今天背记词数", "记忆分值", "显示状态",
                             "单词关联", "背记时间"})
        SetStatus(QString::fromUtf8(name), QString());
}

void TQueueStrategy::ArrangeStatus()
{
    if (World)
        World->ArrangeStatus(Centre().Config.ShowTipPanel);
}

void TQueueStrategy::Arrange()
{
    if (!World)
        return;
    const TConfig &config = Centre().Config;
    ApplyLayout();
    // The grid belongs to the world, so each Arrange restyles it: hidden, borderless, cell style
    // 3, Arial in the configured size and colour.
    Grid = World->Grid();
    Grid->SetVisible(false);
    Grid->SetBackground(Foundation ? Foundation->BackgroundColor() : 0xFFFFFF);
    Grid->SetShowBorders(false);
    Grid->SetCellStyle(3);
    Grid->SetFontName(QStringLiteral("Arial"));
    Grid->SetFontSize(config.GeneralFontSize);
    Grid->SetFontColor(config.FontColor);
    // At least one row is kept.
    if (Grid->RowCount() < 1)
        Grid->SetRowCount(1);
    Grid->SetInvalidateMode(true);
    Grid->SetMarkPenWidth(1);
    // The cell-select signal is reconnected, since the world's grid may be a different one now.
    connectGrid();
    World->HideAnswerPanel();
    World->Tools().SetVisible(config.ShowTipPanel);
    ArrangeStatus();
    QFont probeFont(QStringLiteral("Arial"));
    // A configured size that is not positive leaves Arial at its default point size.
    if (config.GeneralFontSize > 0)
        probeFont.setPointSize(config.GeneralFontSize);
    m_probeEdit->setFont(probeFont);
    if (config.ShowCenter)
        World->CentreWindow();
}

void TQueueStrategy::ApplyLayout()
{
    if (!World || !World->HostWindow())
        return;
    QWidget *host = World->HostWindow();
    const TConfig &config = Centre().Config;
    World->Status().ApplyLayout();
    // The saved size is applied only when both parts are positive. WantWindowSize may then replace
    // the size, and its result tells ResizeWindow whether the size was asked for.
    if (config.FormWidth > 0 && config.FormHeight > 0)
        host->resize(config.FormWidth, config.FormHeight);
    if (Foundation)
        Foundation->SetBackgroundColor(config.BookColor);
    int width = host->width();
    int height = host->height();
    const bool asked = WantWindowSize(width, height);
    World->ResizeWindow(width, height, asked);
}

// --- hints ------------------------------------------------------------------------

bool TQueueStrategy::TextMenuFormat(int tag, const QTextCharFormat &current, QTextCharFormat &format)
{
    // Tag 7 paints the background in the current pen colour and 8 removes it. Tags 3 to 6 toggle
    // bold, italic, underline and strike-out against the current format. Other tags return false
    // and leave format untouched.
    switch (tag) {
    case 7: format.setBackground(vocamo::colorFromWin(Settings().PenColor)); return true;
    case 8: format.setBackground(Qt::NoBrush); return true;
    case 3:
        format.setFontWeight(current.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        return true;
    case 4: format.setFontItalic(!current.fontItalic()); return true;
    case 5: format.setFontUnderline(!current.fontUnderline()); return true;
    case 6: format.setFontStrikeOut(!current.fontStrikeOut()); return true;
    default: return false;
    }
}

void TQueueStrategy::ShowHint(const QString &hint)
{
    if (!Centre().Config.ShowTipPanel)
        return;
    // The hint replaces the book title at width 300 and restarts the count; HintTick restores the
    // title after HintLifeTicks timer ticks.
    SetStatus(QStringLiteral("书本名称"), hint, 300);
    HintTicks = 0;
}

void TQueueStrategy::HintTick()
{
    // The counter runs even when no hint is shown, so the title is set again every HintLifeTicks +
    // 1 ticks. With HintLifeTicks 5, for example, it happens on the sixth tick.
    if (++HintTicks > HintLifeTicks) {
        HintTicks = 0;
        SetStatus(QStringLiteral("书本名称"), BookTitle, BookTitleWidth);
    }
}

// --- words under the mouse, sounds, pictures -------------------------------------

QString TQueueStrategy::WordAtPoint(int cellWidth, int cellHeight, const QFont *font, const QString &cellText,
                                    const QPoint &point, int indent)
{
    QTextEdit *edit = m_probeEdit.get();
    if (font)
        edit->setFont(*font);
    // The edit is sized to the cell less the indent plus 8, and the point is shifted by 4 -
    // indent. For example, a 200-pixel cell with indent 10 lays text out at width 198 and tests x
    // 50 at 44.
    const int width = cellWidth - indent + 8;
    edit->resize(width, cellHeight);
    QString text = cellText;
    // The '$$' markers are removed before layout, so the hit index refers to the text without
    // them.
    text.remove(QStringLiteral("$$"));
    edit->setPlainText(text);
    QTextDocument *document = edit->document();
    // The document gets the font and width directly, so it is laid out for hitTest without the
    // hidden edit ever being shown.
    document->setDefaultFont(edit->font());
    document->setTextWidth(width);
    const QPointF at(point.x() - indent + 4, point.y());
    // ExactHit returns -1 when the point is not on the text.
    int index = document->documentLayout()->hitTest(at, Qt::ExactHit);
    if (index < 0)
        return {};
    const QString whole = edit->toPlainText();
    // A word results only from a hit on a letter. The run of ASCII letters is then widened both
    // ways, so a hit on 'o' in 'good-bye' gives 'good'.
    if (index >= whole.size() || !IsAsciiLetter(whole.at(index)))
        return {};
    int first = index;
    while (first > 0 && IsAsciiLetter(whole.at(first - 1)))
        --first;
    int last = index;
    while (last + 1 < whole.size() && IsAsciiLetter(whole.at(last + 1)))
        ++last;
    return whole.mid(first, last - first + 1);
}

void TQueueStrategy::PlayText(const QString &text)
{
    // Nothing plays without a data centre or a world, or while pronunciation is off.
    if (!DataCenter() || !Centre().Config.Pronounce || !World)
        return;
    const QString trimmed = TCustomSymbol::TrimBlanks(text);
    const QStringList forms = Centre().PhraseForms(trimmed);
    QString chosen = trimmed;
    const QDir sounds(ExecutableFolder() + QStringLiteral("/Sound"));
    // The first phrase form with a zip in the Sound folder is played; if none has one, the trimmed
    // text itself is used.
    for (const QString &form : forms) {
        if (QFileInfo::exists(sounds.filePath(form + QStringLiteral(".zip")))) {
            chosen = form;
            break;
        }
    }
    // A temporary word with only its names set is handed to the world, and it ends with this call.
    TWord word(nullptr, Channel());
    word.Name = chosen;
    word.SourceName = chosen;
    World->PlayWord(&word);
}

QString TQueueStrategy::PicturePath(const TWord &word)
{
    // Pictures are looked up by the word's name as a .jpg in the Picture folder under
    // ExecutableFolder().
    return ExecutableFolder() + QStringLiteral("/Picture/") + word.Name + QStringLiteral(".jpg");
}

bool TQueueStrategy::HasPicture(const TWord &word)
{
    return QFileInfo::exists(PicturePath(word));
}

QLabel *TQueueStrategy::PictureControl(int number)
{
    // World is dereferenced without a check, so a world must exist.
    return World->PictureControl(number);
}

void TQueueStrategy::HidePictures()
{
    World->HidePictures();
}

// --- colour pens ------------------------------------------------------------------

void TQueueStrategy::BuildPenMenu()
{
    if (!Foundation || !Channel())
        return;
    QMenu *context = Foundation->ContextMenu();
    // Context item 9 carries the pen submenu, which is created once and owned by the context menu.
    // Item 7 shows the current pen colour.
    QAction *chooser = Foundation->ContextItem(9);
    QMenu *submenu = chooser->menu();
    if (!submenu) {
        submenu = new QMenu(context); // owned by the context menu
        chooser->setMenu(submenu);
    }
    submenu->clear();
    Foundation->ContextItem(7)->setIcon(Swatch(Centre().Config.PenColor));
    // Actions with data 20 or more are added by this method, so removing them keeps rebuilds from
    // duplicating entries. The new separator is tagged 20 for the same reason.
    for (QAction *action : context->actions()) {
        if (action->data().toInt() >= 20) {
            context->removeAction(action);
            action->deleteLater();
        }
    }
    QAction *separator = context->addSeparator();
    separator->setData(20);

    int row = 0;
    // Each recent pen goes into the submenu, and the first five also go straight into the context
    // menu, tagged 21 to 25 so the next rebuild removes them.
    for (const TColourPens::TPen &pen : TColourPens(Channel(), SignedInUserId()).Recent()) {
        const quint32 colour = pen.Colour;
        const auto addItem = [&](QMenu *menu) {
            QAction *item = menu->addAction(Swatch(colour), pen.Title);
            item->setData(int(colour));
            // The action is the connection's context, so the handler goes away when the action is
            // deleted.
            QObject::connect(item, &QAction::triggered, item, [this, colour] { ChoosePen(colour); });
            return item;
        };
        addItem(submenu);
        if (row < 5)
            addItem(context)->setData(20 + row + 1);
        ++row;
    }
    submenu->addSeparator();
    QObject::connect(submenu->addAction(QStringLiteral("定制荧光笔")), &QAction::triggered, submenu,
                     [this] { NewPen(); });
    QObject::connect(submenu->addAction(QStringLiteral("管理荧光笔")), &QAction::triggered, submenu,
                     [this] { ManagePens(); });
}

void TQueueStrategy::ChoosePen(quint32 colour)
{
    if (!Channel())
        return;
    // The choice is stored for the user and becomes the config's pen colour before PensChanged
    // runs.
    TColourPens(Channel(), SignedInUserId()).Choose(colour);
    Centre().Config.PenColor = colour;
    PensChanged();
}

bool TQueueStrategy::AddPen(quint32 colour, const QString &title)
{
    // With no channel, or a title that is blank after trimming, nothing is added and false is
    // returned.
    if (!Channel() || Trim(title).isEmpty())
        return false;
    return TColourPens(Channel(), SignedInUserId()).Add(colour, title);
}

void TQueueStrategy::NewPen()
{
    const QColor chosen = QColorDialog::getColor(vocamo::colorFromWin(Centre().Config.PenColor),
                                                 World ? World->HostWindow() : nullptr);
    // A cancelled dialog leaves everything unchanged.
    if (!chosen.isValid())
        return;
    const quint32 colour = vocamo::winFromColor(chosen);
    // Colours of 20 or below are ignored.
    if (colour <= 20)
        return;
    Centre().Config.PenColor = colour;
    // The default name is '#' and the colour as eight upper-case hex digits; 255, for example,
    // gives '#000000FF'.
    QString name = QStringLiteral("#") + QStringLiteral("%1").arg(colour, 8, 16, QLatin1Char('0')).toUpper();
    // The colour becomes the current pen even when naming is cancelled; in that case the pen is
    // just not stored.
    if (InputText(QStringLiteral("输入名称"), QStringLiteral("请输入荧光笔名称："), name, 60,
                  World ? World->HostWindow() : nullptr))
        AddPen(colour, name);
    PensChanged();
}

void TQueueStrategy::ManagePens()
{
    if (!Channel())
        return;
    // The dialog works on the signed-in user's pens through the same channel.
    TfrmManageColorPen dialog(Channel(), SignedInUserId(), World ? World->HostWindow() : nullptr);
    dialog.LoadPens();
    dialog.exec();
    // The pen menu shows the pens as they are now.
    PensChanged();
}
