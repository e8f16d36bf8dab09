/*
 * Runs an exam paper as a page of a queue world, built from a suite of questions. Load opens the
 * suite once. Arrange measures the Tahoma metrics and the grid. LayOut uses a TContentObject to
 * flow every question into pages of TShower rows. PaintPage fills the two-column grid for one page
 * and places floating controls over its content cells: choice texts, letter lists, order selectors
 * and one action button. Those controls are keyed by row and piece and reused across repaints.
 * Keys, clicks and menus write answers, hardness ratings, scores and rich-text marks back into the
 * questions and pieces. Submit and analysis actions change the suite state and lay everything out
 * again, so Pages, CurrentPage, the control maps and m_pieceOf must be rebuilt or cleared
 * together.
 */
#include "modes/NewTestStrategy.h"

#include "controls/Choices.h"
#include "controls/Constant.h"
#include "controls/RichEdits.h"
#include "controls/RichText.h"
#include "controls/SimpleGrid.h"
#include "exam/LayoutRules.h"
#include "exam/Paper.h"
#include "exam/PaperRecords.h"
#include "exam/PaperRules.h"
#include "modes/Commands.h"
#include "modes/Foundation.h"
#include "modes/OrderSelectors.h"
#include "modes/QueueWorld.h"
#include "platform/DateTime.h"
#include "platform/gui/Colors.h"
#include "platform/gui/TextMetrics.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "store/DataCenter.h"
#include "sync/Operations.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// These packed values are compared against vocamo::winFromColor results and passed to
// colorFromWin, so they are in that function's byte order. Green and red colour question numbers
// after marking, and red is also the toggle colour for clicked words.
constexpr quint32 kGreen = 0x008000;
constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kBlue = 0xFF0000;
// With stride S, piece 2 and slot 1 map to key 2*S+1. Slots 0..OrderHintSlot of one piece
// therefore never collide with the keys of the next piece in the same row.
constexpr int kOrderKeyStride = OrderHintSlot + 1; // list controls of an ordering row: piece * stride + item

QFont TahomaFont(int points, bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// Floors the fractional day number, so every moment of one day yields the same integer stamp for
// hardness records.
int Today()
{
    return int(std::floor(nowDayNumber()));
}

// Returns null when there is no data center, and every writer of Examining then skips the write.
TConfig *MutableSettings()
{
    return DataCenter() ? &DataCenter()->Config : nullptr;
}

// Passes the right-button releases of a text view on.
class TReleaseFilter : public QObject
{
public:
    // The filter is parented to the edit, so it is destroyed with it. The handler receives the
    // edit and the release point in viewport coordinates.
    TReleaseFilter(QTextEdit *edit, std::function<void(QTextEdit *, const QPoint &)> handler)
        : QObject(edit), m_edit(edit), m_handler(std::move(handler))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton && m_handler)
                m_handler(m_edit, mouse->position().toPoint());
        }
        // Returns the base result, so the release still reaches the view; the filter only
        // observes.
        return QObject::eventFilter(watched, event);
    }

private:
    QTextEdit *m_edit;
    std::function<void(QTextEdit *, const QPoint &)> m_handler;
};

} // namespace

// Builds a hidden frameless edit used only for measuring text during layout. It also installs
// default hooks: Ask shows a confirmation over the host window, and PopupMenu shows menus
// non-modally.
TNewTestStrategy::TNewTestStrategy(TFoundation *foundation, TQueueWorld *world, int suiteID)
    : TQueueStrategy(foundation, world, ExerciseLayerId), SuiteID(suiteID),
      Context(std::make_unique<TContentObject>()), MeasureEdit(std::make_unique<QTextEdit>()),
      m_context(std::make_unique<QObject>())
{
    ModeName = QStringLiteral("习题");
    LayerId = ExerciseLayerId;
    Channel = DataCenter() ? DataCenter()->Channel.get() : nullptr;
    // Remembered here because Load may switch Examining on for exam papers; the destructor
    // restores this value.
    SavedExamining = Settings().Examining;
    MeasureEdit->hide();
    MeasureEdit->setFrameShape(QFrame::NoFrame);
    Ask = [this](const QString &text) { return Confirm(text, World ? World->HostWindow() : nullptr); };
    // Recordings play on the host's one player, as in the single-question view.
    PlayData = [this](const QByteArray &data) {
        if (World)
            World->PlayRecording(data);
    };
    PopupMenu = [](QMenu *menu, const QPoint &at) { menu->popup(at); };
}

// Teardown order matters: maps holding raw pointers into pieces go first, then the controls, and
// only then the pages.
TNewTestStrategy::~TNewTestStrategy()
{
    if (Foundation)
        QObject::disconnect(Foundation->ContextMenu(), nullptr, m_context.get(), nullptr);
    m_pieceOf.clear();
    ChoiceControls.clear();
    ListControls.clear();
    ActionControl.reset();
    Pages.clear(); // before the paper their pieces point into
    // Puts back the Examining flag saved at construction, whatever Load or SubmitPaper set
    // meanwhile.
    if (TConfig *config = MutableSettings())
        config->Examining = SavedExamining;
}

// --- attaching ------------------------------------------------------------------------

void TNewTestStrategy::Attach()
{
    // Wires grid clicks, grid double-click (play recording) and the shared context menu to this
    // strategy through m_context. Detach undoes these connections.
    TQueueStrategy::Attach();
    if (!World)
        return;
    World->NoNotebook = true;
    ConnectGridMouse([this](int button, int x, int y) { GridMouseDown(button, x, y); });
    if (World->Grid())
        QObject::connect(World->Grid(), &TSimpleGrid::OnDblClick, m_context.get(),
                         [this] { PlayRecording(); });
    if (Foundation) {
        // Existing connections are dropped first so a repeated Attach never makes one menu command
        // run ContextCommand twice.
        QObject::disconnect(Foundation->ContextMenu(), nullptr, m_context.get(), nullptr);
        Foundation->ConnectContextCommands(m_context.get(), [this](int tag) { ContextCommand(tag); });
    }
}

void TNewTestStrategy::Detach()
{
    TQueueStrategy::Detach();
    DisconnectGridMouse();
    if (World && World->Grid())
        QObject::disconnect(World->Grid(), &TSimpleGrid::OnDblClick, m_context.get(), nullptr);
    if (Foundation)
        QObject::disconnect(Foundation->ContextMenu(), nullptr, m_context.get(), nullptr);
    // Saves the grid selection into the page, so PaintPage can restore it when the view comes
    // back.
    if (CurrentPage && Grid)
        CurrentPage->SelectedRow = Grid->SelectedRow();
    // The floating controls are children of the host window, not grid cells, so they stay visible
    // unless hidden explicitly.
    hideControls();
}

// --- loading and layout -----------------------------------------------------------------

void TNewTestStrategy::Load()
{
    // Only the first call opens the suite; later calls keep answers and layout.
    if (Loaded)
        return;
    Loaded = true;
    if (Channel && !QuestionFactory().Channel)
        QuestionFactory().SetChannel(Channel);
    Suite = QuestionFactory().OpenPaper(SuiteID);
    // After this fallback Suite is never null, and PaintPage and numberCell dereference it without
    // checking.
    if (!Suite)
        Suite = std::make_unique<TSuite>(Channel);
    // Exam papers switch the global Examining flag on; SubmitPaper and the destructor switch it
    // back.
    if (Channel && IsExamPaper(*Channel, SuiteID)) {
        if (TConfig *config = MutableSettings())
            config->Examining = true;
    }
    Suite->UserID = CurrentUserID();
    // Suite confirmations go through Ask, and with no Ask hook they are treated as accepted.
    Suite->Confirm = [this](const QString &text) { return !Ask || Ask(text); };
    m_title = Suite->Title();
    // Forces the next PageCount or LoadPage call to lay out from page 0.
    LaidOut = false;
    PageIndex = 0;
    SubPageIndex = 0;
}

// Derives every layout metric from a 13-point Tahoma font. For example, if "MGGGGG" measures 54
// px, CharWidth is 9, and a 450 px content column gives CharsPerLine 50. The max(1, ...) guards
// keep both values from reaching zero.
void TNewTestStrategy::Arrange()
{
    TQueueStrategy::Arrange();
    if (!World || !Grid)
        return;
    const QFont font = TahomaFont(13);
    ChoiceIndent = vocamo::TextWidth(font, QStringLiteral("(A)")) + 5;
    // Multi-choice options get 16 px more indent than single-choice ones.
    MultiChoiceIndent = vocamo::TextWidth(font, QStringLiteral("(A)")) + 21;
    CharWidth = std::max(1, vocamo::TextWidth(font, QStringLiteral("MGGGGG")) / 6);
    RowHeight = vocamo::TextHeight(font, QStringLiteral("G")) + 3;
    LineHeight = vocamo::TextHeight(font, QStringLiteral("G")) + 1;
    World->UseTwoColumnGrid(26);
    Grid->SetCellStyle(0);
    Grid->SetMarkColumn(1);
    Grid->SetUnderlineMark(true);
    Grid->SetFirstLineMark(true);
    m_contentWidth = Grid->ColWidth(1);
    if (QTextEdit *memo = SecondEdit()) {
        memo->setFont(font);
        memo->setLineWrapMode(QTextEdit::FixedPixelWidth);
        // The answer memo wraps at a fixed pixel width tied to the grid's content column, with no
        // document margin, so its lines break like the laid-out text.
        memo->setLineWrapColumnOrWidth(m_contentWidth + 2);
        memo->document()->setDocumentMargin(0);
    }
    MeasureEdit->setFont(font);
    // The measuring edit is hidden, and 100 grid lines tall so long pieces can be measured without
    // being cut off.
    MeasureEdit->setGeometry(Grid->x(), Grid->y(), std::max(1, m_contentWidth - 2), Grid->LineHeight() * 100);
    CharsPerLine = std::max(1, m_contentWidth / CharWidth);
    // The suite can ask for a relayout, for example after its state changes elsewhere; the flag is
    // consumed here.
    if (Suite && Suite->NeedsRelayout) {
        Suite->NeedsRelayout = false;
        LaidOut = false;
    }
    // A new size needs a new layout.
    if (m_laidOutWidth != m_contentWidth || m_laidOutHeight != Grid->height())
        LaidOut = false;
}

// Every page and sub-page counts as having content.
bool TNewTestStrategy::PageHasContent(int page, int subPage)
{
    Q_UNUSED(page)
    Q_UNUSED(subPage)
    return true;
}

// Layout is lazy. It needs a loaded suite and a grid, so before Arrange provides a grid the count
// reflects whatever Pages already holds.
int TNewTestStrategy::PageCount()
{
    if (Loaded && !LaidOut && Grid)
        LayOut();
    return int(Pages.size());
}

// Every page is built in one layout pass, so loading a page only makes sure that pass has run.
void TNewTestStrategy::LoadPage(int page)
{
    Q_UNUSED(page)
    if (Loaded && !LaidOut && Grid)
        LayOut();
}

// Keeps every question; LayOut skips any question for which this returns false.
bool TNewTestStrategy::IncludeQuestion(TQuestion *question)
{
    Q_UNUSED(question)
    return true;
}

// Rebuilds all pages from scratch: old rows, pieces and controls are dropped, then a title row,
// every question, and a closing action row are flowed into pages.
void TNewTestStrategy::LayOut()
{
    if (!Suite || !Grid)
        return;
    // Controls and the edit-to-piece map refer into the old pages, so they are hidden and cleared
    // before Pages is emptied.
    hideControls();
    m_pieceOf.clear();
    CurrentPage = nullptr;
    Pages.clear();
    // Questions and choices keep lists of their pieces. Those are emptied so no list points into
    // the pages being destroyed.
    for (const auto &[name, question] : Suite->Questions) {
        question->ClearRows();
        question->Pieces.clear();
        for (const auto &choice : question->Choices)
            choice->Pieces.clear();
    }
    TContentObject &c = *Context;
    c.MeasureEdit = MeasureEdit.get();
    c.AnswerMemo = SecondEdit();
    // Two pixels are held back from the grid height for each page.
    c.PageHeight = Grid->height() - 2;
    c.Pages = &Pages;
    // Begin starts a fresh page and row, which c.Page and c.Row refer to right after.
    c.Begin();
    c.LineHeight = LineHeight;
    c.RowHeight = RowHeight;
    c.CharsPerLine = CharsPerLine;
    c.CharWidth = CharWidth;
    c.ContentWidth = m_contentWidth;
    c.ChoiceIndent = ChoiceIndent;
    c.MultiChoiceIndent = MultiChoiceIndent;
    c.Mode = Suite->State;
    c.PendingOrderRow = false;
    c.SetMeasureWidth(m_contentWidth - 2);

    // The title takes two row heights at the top of the first page, so content starts at PageTop =
    // 2 * RowHeight.
    auto title = std::make_unique<TShower>();
    title->RowKind = TShower::TitleRow;
    title->Selectable = false;
    title->Height = 2 * RowHeight;
    c.PageTop = 2 * RowHeight;
    c.Page->Add(std::move(title));

    for (const auto &[name, question] : Suite->Questions) {
        if (!IncludeQuestion(question.get()))
            continue;
        question->ClearRows();
        c.LayOutQuestion(question.get());
    }
    // A row still holding pieces is flushed so the last question's content is not lost.
    if (c.Row->HasPieces())
        c.AppendRow();
    auto action = std::make_unique<TShower>();
    action->RowKind = TShower::ActionRow;
    action->Selectable = false;
    action->Height = 2 * RowHeight;
    // The action row needs two row heights. For example, with PageHeight 500, RowHeight 20 and
    // PageTop 470, 510 >= 500, so the current page is closed and the action row starts a new page.
    if (c.PageTop + 2 * RowHeight >= c.PageHeight) {
        Pages.push_back(std::move(c.Page));
        c.Page = std::make_unique<TPageShowers>();
    }
    c.Page->Add(std::move(action));
    Pages.push_back(std::move(c.Page));
    c.Begin(); // the unused row goes; nothing points at it any more
    LaidOut = true;
    // Records the size this layout was made for; Arrange compares against it to detect resizes.
    m_laidOutWidth = m_contentWidth;
    m_laidOutHeight = Grid->height();
}

// --- painting -------------------------------------------------------------------------

QString TNewTestStrategy::TitleText()
{
    // Pads the title with ten trailing spaces for the title cell.
    return m_title + QString(10, QLatin1Char(' '));
}

int TNewTestStrategy::CurrentUserID()
{
    // Yields 0 when no data center exists.
    return DataCenter() ? DataCenter()->CurrentUserId() : 0;
}

QString TNewTestStrategy::PaperScore() const
{
    // Yields an empty string when no suite is open.
    return Suite ? PaperScoreText(Suite->ScoreTotal(), Suite->PointsTotal()) : QString();
}

// Controls are only hidden, never destroyed, so later repaints reuse them.
void TNewTestStrategy::hideControls()
{
    for (auto &[row, pieces] : ChoiceControls) {
        for (auto &[piece, control] : pieces) {
            if (control->Shown())
                control->SetShown(false);
        }
    }
    for (auto &[row, pieces] : ListControls) {
        for (auto &[piece, control] : pieces) {
            if (control->Shown())
                control->SetShown(false);
        }
    }
    if (ActionControl && ActionControl->Shown())
        ActionControl->SetShown(false);
}

TShower *TNewTestStrategy::RowAt(int row) const
{
    return CurrentPage ? CurrentPage->RowAt(row) : nullptr;
}

TShower *TNewTestStrategy::SelectedShower() const
{
    return Grid ? RowAt(Grid->SelectedRow()) : nullptr;
}

// Looks up an existing control without creating one, unlike choiceFor.
TMarovekChoice1 *TNewTestStrategy::ChoiceControl(int row, int piece) const
{
    const auto r = ChoiceControls.find(row);
    if (r == ChoiceControls.end())
        return nullptr;
    const auto p = r->second.find(piece);
    return p == r->second.end() ? nullptr : p->second.get();
}

TMarovekChoiceList *TNewTestStrategy::ListControl(int row, int piece) const
{
    const auto r = ListControls.find(row);
    if (r == ListControls.end())
        return nullptr;
    const auto p = r->second.find(piece);
    return p == r->second.end() ? nullptr : p->second.get();
}

QRect TNewTestStrategy::contentRect(int row) const
{
    return Grid ? Grid->CellRectOnHost(1, row) : QRect();
}

// Creates the control for a row/piece key on first use and keeps it. Signals are connected only at
// creation, so each control is wired exactly once. Left word clicks go to TextMouseDown, and
// right-button releases go to TextMouseUp.
TMarovekChoice1 *TNewTestStrategy::choiceFor(int row, int piece)
{
    std::unique_ptr<TMarovekChoice1> &slot = ChoiceControls[row][piece];
    if (!slot) {
        slot = std::make_unique<TMarovekChoice1>(World->HostWindow());
        TMarovekChoice1 *control = slot.get();
        control->Letter()->setFont(TahomaFont(13));
        control->Text()->SetAcceptFocus(false);
        control->Text()->document()->setDocumentMargin(0);
        control->Text()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        control->Text()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QObject::connect(control, &TMarovekChoice1::OnChoose, m_context.get(),
                         [this](int r, int index) { ChoiceClicked(r, index); });
        TRichEdit3 *text = control->Text();
        QObject::connect(
            text, &TRichEdit3::OnWordClick, m_context.get(),
            [this, text](int button, const QPoint &point) { TextMouseDown(text, button, point); });
        // Mouse events of a QTextEdit arrive at its viewport, so the filter is installed there.
        text->viewport()->installEventFilter(new TReleaseFilter(
            text, [this](QTextEdit *edit, const QPoint &point) { TextMouseUp(edit, point); }));
    }
    return slot.get();
}

// Creates a letter-list control for a row/piece key on first use. Picking a value writes it into
// the question. For questions of type 14, the label also turns opaque in the configured answer
// colour.
TMarovekChoiceList *TNewTestStrategy::listFor(int row, int piece)
{
    std::unique_ptr<TMarovekChoiceList> &slot = ListControls[row][piece];
    if (!slot) {
        slot = std::make_unique<TMarovekChoiceList>(World->HostWindow());
        TChoiceListLabel *label = slot->Label();
        label->setFont(TahomaFont(13));
        QObject::connect(label, &TChoiceListLabel::OnChoose, m_context.get(),
                         [this, label](TChoiceListLabel *, void *question, bool *, qint32 value, int, int) {
                             auto *q = static_cast<TQuestion *>(question);
                             LetterPicked(q, value);
                             if (q && q->QuestionType == 14) {
                                 label->SetTransparent(false);
                                 label->SetColor(Settings().QuestionAnswerColor);
                             }
                         });
    }
    return slot.get();
}

// Shows one laid-out page: it resets the grid, sizes the rows, paints every row, places the
// controls, and restores the row selection.
void TNewTestStrategy::PaintPage(int page, int subPage)
{
    Q_UNUSED(subPage)
    hideControls();
    if (!Grid)
        return;
    // An out-of-range page leaves an empty grid and no current page.
    if (Pages.empty() || page < 0 || page >= int(Pages.size())) {
        CurrentPage = nullptr;
        Grid->SetRowCount(0);
        return;
    }
    CurrentPage = Pages[size_t(page)].get();
    CurrentPage->Visited = true;
    m_pieceOf.clear();
    const int count = CurrentPage->RowCount();
    Grid->SetRowCount(count);
    // Rows stay one pixel tall while cells are reset, and get their real heights only after the
    // grid is shown.
    for (int i = 0; i < count; ++i)
        Grid->SetRowHeight(i, 1);
    SetStatus(QStringLiteral("显示状态"), QString());
    // Once the paper is marked, the status shows the paper score.
    SetStatus(QStringLiteral("记忆状态"), Suite->IsMarked() ? PaperScore() : QString());
    for (int i = 0; i < count; ++i) {
        TCell *number = Grid->Cell(0, i);
        number->Reset();
        number->SetSelectable(CurrentPage->RowAt(i)->Selectable);
        number->SetFontColor(0);
        TCell *content = Grid->Cell(1, i);
        content->Reset();
        content->SetSelectable(false);
        Grid->SetCellText(0, i, QString());
        Grid->SetCellText(1, i, QString());
    }
    Grid->SetVisible(true);
    for (int i = 0; i < count; ++i) {
        Grid->SetRowHeight(i, CurrentPage->RowAt(i)->Height);
    }
    for (int i = 0; i < count; ++i)
        paintRow(i, *CurrentPage->RowAt(i));

    Grid->SetShowSelection(count > 0);
    int selected = CurrentPage->SelectedRow;
    // The saved row is kept only if it is still in range and selectable; otherwise the first
    // selectable row wins. For example, a saved row 5 on a 3-row page whose title row is not
    // selectable falls back to row 1.
    if (selected < 0 || selected >= count || !Grid->Cell(0, selected)->Selectable()) {
        selected = -1;
        for (int i = 0; i < count && selected < 0; ++i) {
            if (Grid->Cell(0, i)->Selectable())
                selected = i;
        }
    }
    if (selected >= 0)
        selectRow(selected);
}

void TNewTestStrategy::selectRow(int row)
{
    if (!Grid)
        return;
    // Selecting the already-selected cell raises no change, so the click handler is called
    // directly to refresh the status.
    const bool same = Grid->SelectedRow() == row && Grid->SelectedCol() == 0;
    Grid->SelectCell(0, row);
    if (same)
        GridCellClicked(0, row); // the grid tells only of a change
}

// Headers get a section numeral, and material or unnumbered questions get "*". Other questions get
// their number, coloured green or red by Correct once the paper is marked.
void TNewTestStrategy::numberCell(int index, const TShower &row)
{
    const TQuestion *q = row.Question;
    if (row.RowKind != TShower::ContentRow || !q)
        return;
    QString text;
    if (q->IsHeader()) {
        text = SectionNumeral(q->DisplayNumber);
    } else if (q->IsMaterial() || q->DisplayNumber <= 0) {
        text = QStringLiteral("*");
    } else {
        text = QString::number(q->DisplayNumber);
    }
    if (Suite->IsMarked() && !q->IsMaterial() && !q->IsHeader())
        Grid->Cell(0, index)->SetFontColor(q->Correct ? kGreen : kRed);
    Grid->SetCellText(0, index, text);
}

// Title rows are plain grid text. Action rows float one button whose left edge is m_contentWidth -
// 160 from the cell's left; a 600 px column puts it at left+440, 0.8 row heights down. Content
// rows dispatch each piece by kind.
void TNewTestStrategy::paintRow(int index, const TShower &row)
{
    if (row.RowKind == TShower::TitleRow) {
        TCell *cell = Grid->Cell(1, index);
        cell->SetFontName(QStringLiteral("Tahoma"));
        cell->SetFontSize(24);
        cell->SetBold(true);
        cell->SetAlign(3);
        cell->SetVAlign(0);
        Grid->SetCellText(1, index, TitleText());
        return;
    }
    if (row.RowKind == TShower::ActionRow) {
        if (!ActionControl) {
            ActionControl = std::make_unique<TMarovekChoiceList>(World->HostWindow());
            TChoiceListLabel *label = ActionControl->Label();
            label->setFont(TahomaFont(13));
            label->SetFontColor(kBlue);
            label->SetColor(Foundation ? Foundation->BackgroundColor() : 0xFFFFFF);
            label->SetStyle(0);
            ActionControl->SetCovered(true);
            QObject::connect(
                label, &TChoiceListLabel::OnChoose, m_context.get(),
                [this](TChoiceListLabel *, void *, bool *, qint32 value, int, int) { Action(value); });
        }
        const QRect cell = contentRect(index);
        ActionControl->SetBounds(QRect(cell.left() + m_contentWidth - 160, cell.top() + int(0.8 * RowHeight),
                                       120, Grid->LineHeight() + 8));
        ShowAction();
        ActionControl->SetShown(true);
        return;
    }
    numberCell(index, row);
    for (int j = 0; j < int(row.Pieces.size()); ++j) {
        TShowerBase *piece = row.Pieces[size_t(j)];
        // Piece kind 3 becomes a letter list and kind 4 order selectors; every other kind is shown
        // as a rich-text choice control.
        switch (piece->PieceKind) {
        case 3: placeLetters(index, j, row, *row.Question); break;
        case 4: placeOrder(index, j, row, *row.Question); break;
        default: placeChoice(index, j, row, *piece); break;
        }
    }
}

// Only kinds 0 and 5 with a positive item index on a non-header question show an option letter.
// Kind 0 compares AnswerKey to the item index, while kind 5 reads AnswerKey as a bitmask. For
// example, item 3 uses bit 4, and AnswerKey 6 (binary 110) checks it.
void TNewTestStrategy::placeChoice(int index, int pieceIndex, const TShower &row, TShowerBase &piece)
{
    TMarovekChoice1 *control = choiceFor(index, pieceIndex);
    const TQuestion *q = row.Question;
    const int kind = piece.PieceKind;
    const bool option = (kind == 0 || kind == 5) && piece.ItemIndex > 0 && q && !q->IsHeader();
    const TConfig &config = Settings();
    TChoiceLabel *letter = control->Letter();
    letter->SetColor(Foundation ? Foundation->BackgroundColor() : 0xFFFFFF);
    letter->SetNumber(option ? piece.ItemIndex : 0);
    letter->SetCheckBox(kind == 5);
    letter->SetSelectedColor(config.QuestionAnswerColor);
    letter->SetMarkColor(config.QuestionKeyColor);
    // Item indexes outside 1..31 get no bit, which keeps the shift inside 32 bits.
    const int bit = piece.ItemIndex > 0 && piece.ItemIndex <= 31 ? 1 << (piece.ItemIndex - 1) : 0;
    bool checked = false;
    bool key = false;
    if (option && kind == 0) {
        checked = q->AnswerKey == piece.ItemIndex;
        key = Suite->IsMarked() && q->KeyIndex == piece.ItemIndex;
    } else if (option) {
        checked = (q->AnswerKey & bit) != 0;
        // Multi-choice keys are marked only on wrongly answered questions; single-choice keys are
        // marked whenever the paper is marked.
        key = Suite->IsMarked() && !q->Correct && (q->KeyIndex & bit) != 0;
    }
    letter->SetSelected(checked);
    letter->SetMarked(key);
    // After marking, choices can no longer be changed.
    control->SetLocked(Suite->IsMarked());
    control->ChoiceValue1 = index;
    control->ChoiceValue2 = piece.ItemIndex;

    QByteArray content;
    // A header's first piece shows the heading of its question type, and kind 2 shows the row's
    // plain text. Every other piece shows its own RTF content.
    if (q && q->IsHeader() && pieceIndex == 0)
        content = PlainRtf(Suite->TypeHeading(q->Versatile));
    else if (kind == 2)
        content = PlainRtf(row.Text);
    else
        content = piece.Content;
    TRichEdit3 *text = control->Text();
    // The document is rebuilt only when the piece or its content changed, so repainting the same
    // piece keeps the edit's current text and selection.
    if (text->property("pieceContent").toByteArray() != content
        || text->property("piece").value<void *>() != &piece) {
        text->setReadOnly(false);
        text->clear();
        QTextCursor cursor(text->document());
        vocamo::RtfReader::insert(cursor, content);
        // Trailing blank lines are trimmed so the text fits the height measured at layout.
        TrimTrailingBlankLines(*text->document());
        text->setReadOnly(true);
        text->setProperty("pieceContent", content);
        text->setProperty("piece", QVariant::fromValue<void *>(&piece));
    }
    const QRect cell = contentRect(index);
    control->SetBounds(QRect(cell.left() + piece.Left, cell.top() + piece.Top, piece.Width, piece.Height));
    // A piece laid out with zero height stays hidden.
    control->SetShown(piece.Height > 0);
    // Records which piece this edit shows, so storeMarks can write formatting changes back to it.
    m_pieceOf[text] = &piece;
}

// Offers one letter per answer character, 1..CharCount, in an 80 px box at the question's top.
// When AnswerKey is below 1, SetIndex is not called.
void TNewTestStrategy::placeLetters(int index, int pieceIndex, const TShower &row, TQuestion &question)
{
    Q_UNUSED(row)
    TMarovekChoiceList *list = listFor(index, pieceIndex);
    TChoiceListLabel *label = list->Label();
    label->SetStyle(0);
    label->SetLocked(Suite->IsMarked());
    label->ClearChoices();
    for (int n = 1; n <= question.CharCount; ++n)
        label->AddChoice(AnswerLetter(n), AnswerLetter(n), &question, n, QString());
    if (question.AnswerKey >= 1)
        label->SetIndex(question.AnswerKey - 1);
    const QRect cell = contentRect(index);
    list->SetBounds(QRect(cell.left(), cell.top() + question.Top, 80, question.Height));
    list->SetShown(true);
}

// Keys each selector by pieceIndex * kOrderKeyStride + slot. Slot boxes are 41 px wide on a 42 px
// pitch, and the hint box sits one pitch further and is 210 px wide. For example, slot 2 starts at
// left+84, and the hint for slot 2 starts at left+126.
void TNewTestStrategy::placeOrder(int index, int pieceIndex, const TShower &row, TQuestion &question)
{
    Q_UNUSED(row)
    if (!Channel || !Suite)
        return;
    const QRect cell = contentRect(index);
    const int top = cell.top() + question.Top;
    FillOrderSelectors(
        *Channel, *Suite, question, Settings(),
        [&](int slot) { return listFor(index, pieceIndex * kOrderKeyStride + slot); },
        [&](int slot, bool hint) {
            return hint ? QRect(cell.left() + 42 * (slot + 1), top, 210, question.Height)
                        : QRect(cell.left() + 42 * slot, top, 41, question.Height);
        });
}

// The single entry depends on suite state: state 0 offers submit, state 1 offers analysis, and any
// other state offers an entry that Action ignores.
void TNewTestStrategy::ShowAction()
{
    if (!ActionControl || !Suite)
        return;
    TChoiceListLabel *label = ActionControl->Label();
    label->ClearChoices();
    switch (Suite->State) {
    case 0:
        label->AddChoice(QStringLiteral("交卷批改"), QStringLiteral("交卷批改"), nullptr, SubmitAction, {});
        break;
    case 1:
        label->AddChoice(QStringLiteral("答题分析"), QStringLiteral("答题分析"), nullptr, AnalysisAction, {});
        break;
    default:
        label->AddChoice(QStringLiteral("无效操作"), QStringLiteral("无效操作"), nullptr, NoAction, {});
        break;
    }
    label->SetIndex(0);
}

// --- keys and clicks ------------------------------------------------------------------

void TNewTestStrategy::Execute(int command)
{
    if (Commands::Is(command, Commands::Up)) {
        if (Grid)
            Grid->SelectPreviousRow();
        return;
    }
    if (Commands::Is(command, Commands::Down)) {
        if (Grid)
            Grid->SelectNextRow();
        return;
    }
    if (Commands::Is(command, Commands::End) || Commands::Is(command, Commands::Home)
        || Commands::Is(command, Commands::Left) || Commands::Is(command, Commands::Right)) {
        if (CurrentPage && Grid)
            CurrentPage->SelectedRow = Grid->SelectedRow();
        TQueueStrategy::Execute(command);
        return;
    }
    const int digit = Commands::DigitOf(command);
    if (digit >= 1) {
        Answer(digit);
        return;
    }
    const int letter = Commands::AnswerLetterOf(command);
    if (letter >= 1) {
        Answer(letter);
        return;
    }
    if (Commands::Is(command, Commands::KeyZ)) {
        TShower *row = SelectedShower();
        if (World && row && row->RowKind == TShower::ContentRow && row->Question && Suite) {
            TLayerRequest request;
            request.Kind = TLayerKind::Subjective;
            request.Suite = Suite.get();
            request.Question = row->Question;
            World->OpenLayer(std::move(request));
        }
        return;
    }
    TQueueStrategy::Execute(command);
}

// With Ctrl held, keys 1..5 rate hardness instead of answering. Otherwise an answer needs an
// answering suite, a choice-type question and n within its choice count.
void TNewTestStrategy::Answer(int n)
{
    TShower *row = SelectedShower();
    if (!row || row->RowKind != TShower::ContentRow || !row->Question || !Suite)
        return;
    TQuestion *q = row->Question;
    if (Flags & vocamo::kCtrlFlag) {
        if (n >= 1 && n <= 5 && !q->IsMaterial() && !q->IsHeader())
            RateHardness(q, n);
        return;
    }
    if (!Suite->IsAnswering() || q->IsMaterial() || q->IsHeader() || !q->IsChoiceType()
        || q->ChoiceCount() < n)
        return;
    // Type 15 toggles bits. For example, AnswerKey 5 (binary 101) with n=1 becomes 4, still
    // answered; then n=3 gives 0, which clears Answered.
    if (q->QuestionType == 15) {
        q->AnswerKey ^= 1 << (n - 1);
        q->Answered = q->AnswerKey > 0;
    } else {
        q->AnswerKey = n;
        q->Answered = true;
    }
    syncMarks(*q);
}

// Updates only the selection state of existing choice controls on the current page, without a full
// repaint.
void TNewTestStrategy::syncMarks(const TQuestion &question)
{
    if (!CurrentPage)
        return;
    for (int i = 0; i < CurrentPage->RowCount(); ++i) {
        const TShower *row = CurrentPage->RowAt(i);
        if (row->Question != &question)
            continue;
        for (int j = 0; j < int(row->Pieces.size()); ++j) {
            const TShowerBase *piece = row->Pieces[size_t(j)];
            TMarovekChoice1 *control = ChoiceControl(i, j);
            if (!control || piece->ItemIndex < 1 || (piece->PieceKind != 0 && piece->PieceKind != 5))
                continue;
            const bool on = piece->PieceKind == 5 ? (question.AnswerKey & (1 << (piece->ItemIndex - 1))) != 0
                                                  : question.AnswerKey == piece->ItemIndex;
            control->Letter()->SetSelected(on);
        }
    }
}

// Flags is cleared around the call so a click made while Ctrl is held answers instead of rating;
// the previous flags are restored afterwards.
void TNewTestStrategy::ChoiceClicked(int row, int index)
{
    if (index < 0 || !CurrentPage || row < 0 || row >= CurrentPage->RowCount())
        return;
    selectRow(row);
    const quint8 flags = Flags;
    Flags = 0;
    Answer(index);
    Flags = flags;
}

// Stores the picked value as the answer with no range check.
void TNewTestStrategy::LetterPicked(TQuestion *question, int value)
{
    if (!question)
        return;
    question->AnswerKey = value;
    question->Answered = true;
}

// The channel stores the full level, but the question and the sent value are capped at 2. For
// example, level 4 is stored as 4 and shown as hardness 2.
void TNewTestStrategy::RateHardness(TQuestion *question, int level)
{
    if (!question)
        return;
    if (Channel)
        StoreHardness(*Channel, CurrentUserID(), question->QuestionID, level, Today());
    question->Hardness = std::min(level, 2);
    SendQuestionHardness(question->QuestionID, std::min(level, 2), Today());
    showQuestionStatus(SelectedShower());
}

// The score of a real question is shown only after marking; headers and material leave that status
// empty.
void TNewTestStrategy::GridCellClicked(int column, int row)
{
    TQueueStrategy::GridCellClicked(column, row);
    SetStatus(QStringLiteral("每页词数"), QString());
    const TShower *shower = RowAt(row);
    const bool question = shower && shower->RowKind == TShower::ContentRow && shower->Question
                          && !shower->Question->IsMaterial() && !shower->Question->IsHeader();
    if (question && Suite && Suite->IsMarked())
        SetStatus(QStringLiteral("记忆分值"),
                  QString::number(shower->Question->AnswerScore, 'g', QLocale::FloatingPointShortest));
    showQuestionStatus(shower);
}

// Both fields are cleared first, so non-question rows leave them blank.
void TNewTestStrategy::showQuestionStatus(const TShower *row)
{
    SetStatus(QStringLiteral("每页词数"), QString());
    SetStatus(QStringLiteral("今天背记词数"), QString(), 80);
    if (!row || row->RowKind != TShower::ContentRow || !row->Question || row->Question->IsMaterial()
        || row->Question->IsHeader())
        return;
    const int hardness = Channel ? StoredHardness(*Channel, CurrentUserID(), row->Question->QuestionID) : 0;
    SetStatus(QStringLiteral("每页词数"), HardnessLabel(hardness));
    SetStatus(QStringLiteral("今天背记词数"), QString::number(row->Question->QNum1), 80);
}

// A left press closes any word card. A click in the content column selects the row if it is
// selectable, and a click in the number column opens the score menu. Any selection in the last
// clicked text edit is dropped.
void TNewTestStrategy::GridMouseDown(int button, int x, int y)
{
    if (!Grid || !World)
        return;
    const TGridHit hit = Grid->HitTest(x, y);
    if (button == 0)
        World->CloseWordCard();
    if (hit.Row >= 0) {
        if (hit.Column == 1 && Grid->Cell(0, hit.Row)->Selectable())
            selectRow(hit.Row);
        else if (hit.Column == 0)
            ScoreMenu(hit.Row);
    }
    if (ClickedEdit) {
        QTextCursor cursor = ClickedEdit->textCursor();
        cursor.clearSelection();
        ClickedEdit->setTextCursor(cursor);
    }
}

// The menu appears only on a marked paper, for written-type questions that are not material. One
// QMenu is reused and cleared each time. Every item captures the question and its caption for
// SetScore.
void TNewTestStrategy::ScoreMenu(int row)
{
    const TShower *shower = RowAt(row);
    if (!Suite || !Suite->IsMarked() || !shower || shower->RowKind != TShower::ContentRow
        || !shower->Question)
        return;
    TQuestion *q = shower->Question;
    if (q->IsMaterial() || !q->IsWrittenType())
        return;
    if (!m_scoreMenu)
        m_scoreMenu = std::make_unique<QMenu>();
    QMenu &menu = *m_scoreMenu;
    menu.clear();
    const auto scoreItem = [this, q](QMenu &into, const QString &caption) {
        QAction *item = into.addAction(caption);
        item->setStatusTip(QStringLiteral("更改当前题目得分为%1").arg(caption));
        item->setToolTip(item->statusTip());
        QObject::connect(item, &QAction::triggered, m_context.get(),
                         [this, q, caption] { SetScore(q, caption); });
    };
    const TScoreMenuPlan plan = ScoreMenuPlan(HalfPoints(q->TotalScore));
    for (const QString &caption : plan.Scores)
        scoreItem(menu, caption);
    for (const TScoreGroup &group : plan.Groups) {
        QMenu *sub = menu.addMenu(group.Caption);
        sub->menuAction()->setStatusTip(QStringLiteral("更改得分区间为%1").arg(group.Caption));
        for (const QString &caption : group.Scores)
            scoreItem(*sub, caption);
    }
    menu.addSeparator();
    QAction *close = menu.addAction(QStringLiteral("关闭"));
    close->setStatusTip(QStringLiteral("关闭打分"));
    // Remembers the row so repainting after a score change restores this selection.
    if (CurrentPage)
        CurrentPage->SelectedRow = row;
    popup(&menu, QCursor::pos());
}

void TNewTestStrategy::popup(QMenu *menu, const QPoint &globalPos)
{
    if (PopupMenu)
        PopupMenu(menu, globalPos);
}

// A caption that is not a number counts as score 0. The type total moves by the change, but never
// below the new score. For example, total 10, old 3 and new 5 gives max(5, 12) = 12, while total
// 2, old 3 and new 1 gives 1.
void TNewTestStrategy::SetScore(TQuestion *question, const QString &caption)
{
    if (!question || !Suite)
        return;
    bool number = false;
    double fresh = caption.toDouble(&number);
    if (!number)
        fresh = 0;
    const double old = question->AnswerScore;
    question->AnswerScore = fresh;
    if (TQuestionTypeInfo *info = Suite->TypeInfo(question->QuestionType))
        info->AnswerScore = std::max(fresh, fresh + info->AnswerScore - old);
    question->Correct = IsPassingScore(fresh, question->TotalScore);
    if (Channel)
        StoreCorrectedScore(*Channel, question->SuiteID, question->QuestionID, fresh, old, CurrentUserID());
    SetStatus(QStringLiteral("记忆状态"), PaperScore());
    // Activate refreshes the view with the new correctness colours and score.
    Activate();
}

// Only question types 1, 2 and 6 have recordings, and an empty recording is not played.
void TNewTestStrategy::PlayRecording()
{
    const TShower *row = SelectedShower();
    if (!row || row->RowKind != TShower::ContentRow || !row->Question || !Channel)
        return;
    const int type = row->Question->QuestionType;
    if (type != 1 && type != 2 && type != 6)
        return;
    const QByteArray data = MaterialRecording(*Channel, row->Question->QuestionID);
    if (!data.isEmpty() && PlayData)
        PlayData(data);
}

// --- actions --------------------------------------------------------------------------

void TNewTestStrategy::Action(int kind)
{
    switch (kind) {
    case SubmitAction: SubmitPaper(); break;
    case AnalysisAction: StartAnalysis(); break;
    default: break;
    }
}

// The value 60000 and the output ID are handed to Suite::Submit as they stand. On success, pages
// are reset, laid out again for the new state, and shown from page 0 with Examining off. On
// failure, the page holding the question named by first is selected.
void TNewTestStrategy::SubmitPaper()
{
    if (!Suite || !Suite->IsAnswering())
        return;
    int first = 0;
    if (Suite->Submit(60000, first)) {
        for (const auto &page : Pages)
            page->Visited = false;
        LayOut();
        PageIndex = 0;
        SubPageIndex = 0;
        if (TConfig *config = MutableSettings())
            config->Examining = false;
    } else if (TQuestion *q = Suite->QuestionByID(first)) {
        // Pages are searched from last to first, so a question spread over several pages is found
        // on the last one holding it.
        for (int p = int(Pages.size()) - 1; p >= 0; --p) {
            const TPageShowers &page = *Pages[size_t(p)];
            const auto found = std::find_if(page.Rows.begin(), page.Rows.end(),
                                            [q](const auto &row) { return row->Question == q; });
            if (found != page.Rows.end()) {
                PageIndex = p;
                SubPageIndex = 0;
                Pages[size_t(p)]->SelectedRow = int(found - page.Rows.begin());
                break;
            }
        }
    }
    Activate();
}

// Analysis starts only from state 1, the state in which ShowAction offers it.
void TNewTestStrategy::StartAnalysis()
{
    if (!Suite || Suite->State != 1)
        return;
    Suite->BeginAnalysis();
    LayOut();
    PageIndex = 0;
    SubPageIndex = 0;
    Activate();
}

// Without an Ask hook, closing is always allowed.
bool TNewTestStrategy::CanClose()
{
    return !Ask || Ask(QStringLiteral("您是否退出习题？"));
}

// --- rich-text marks ------------------------------------------------------------------

void TNewTestStrategy::TextMouseDown(QTextEdit *edit, int button, const QPoint &point)
{
    if (!edit || !World || !Grid)
        return;
    ClickedEdit = edit;
    const QPoint global = edit->viewport()->mapToGlobal(point);
    if (button == 0) {
        const TGridHit hit = Grid->HitTest(Grid->mapFromGlobal(global).x(), Grid->mapFromGlobal(global).y());
        if (hit.Row >= 0 && hit.Row != Grid->SelectedRow() && Grid->Cell(0, hit.Row)->Selectable())
            selectRow(hit.Row);
        World->CloseWordCard();
        int start = 0, end = 0;
        if (!RichWordSpanAt(edit, point.x(), point.y(), start, end))
            return;
        QTextCursor word(edit->document());
        word.setPosition(start);
        word.setPosition(end, QTextCursor::KeepAnchor);
        const QTextCharFormat current = word.charFormat();
        // A word counts as red only when it carries an explicit foreground equal to kRed.
        const bool red = current.hasProperty(QTextFormat::ForegroundBrush)
                         && vocamo::winFromColor(current.foreground().color()) == kRed;
        QTextCharFormat format;
        format.setForeground(vocamo::colorFromWin(red ? Settings().FontColor : kRed));
        word.mergeCharFormat(format);
        edit->setTextCursor(word);
        storeMarks(edit);
        return;
    }
    // With text selected, the right-button release handler shows the format menu instead.
    if (edit->textCursor().hasSelection())
        return;
    const QString word = RichWordAt(edit, point.x(), point.y());
    if (word.isEmpty()) {
        if (!Foundation)
            return;
        Foundation->ContextItem(3)->setVisible(false);
        BuildPenMenu();
        popup(Foundation->ContextMenu(), global);
        return;
    }
    World->ShowWordCard(global, word);
}

// A selection of only whitespace shows no menu. Item 7 is enabled unless the selection is already
// highlighted in the pen colour, and item 8 only when it is highlighted. Items 4, 5 and 6 mirror
// italic, underline and strike-out.
void TNewTestStrategy::TextMouseUp(QTextEdit *edit, const QPoint &point)
{
    if (!edit || !Foundation)
        return;
    ClickedEdit = edit;
    const QTextCursor selection = edit->textCursor();
    if (Trim(selection.selectedText()).isEmpty())
        return;
    const QTextCharFormat format = selection.charFormat();
    const auto item = [this](int tag) { return Foundation->ContextItem(tag); };
    item(2)->setEnabled(false);
    const bool highlighted =
        format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush;
    item(7)->setEnabled(!highlighted
                        || vocamo::winFromColor(format.background().color()) != Settings().PenColor);
    item(8)->setEnabled(highlighted);
    item(3)->setVisible(false);
    for (const int tag : {4, 5, 6})
        item(tag)->setCheckable(true);
    item(4)->setChecked(format.fontItalic());
    item(5)->setChecked(format.fontUnderline());
    item(6)->setChecked(format.fontStrikeOut());
    BuildPenMenu();
    popup(Foundation->ContextMenu(), edit->viewport()->mapToGlobal(point));
}

// Tag 2 shows a word card for the selection and tag 10 copies it. Other tags become a format
// through TextMenuFormat and apply only to a non-empty selection, after which the marks are saved.
void TNewTestStrategy::ContextCommand(int tag)
{
    QTextEdit *edit = ClickedEdit;
    if (!edit || !World)
        return;
    QTextCursor selection = edit->textCursor();
    const QTextCharFormat current = selection.charFormat();
    QTextCharFormat format;
    if (tag == 2) {
        World->ShowWordCard(QCursor::pos(), Trim(selection.selectedText()));
        return;
    }
    if (tag == 10) {
        edit->copy();
        return;
    }
    if (!TextMenuFormat(tag, current, format))
        return;
    if (!selection.hasSelection())
        return;
    selection.mergeCharFormat(format);
    storeMarks(edit);
}

// Re-applies tag 7 to the current selection of the last clicked edit, using the changed pen
// settings.
void TNewTestStrategy::PensChanged()
{
    ContextCommand(7);
}

// Saves the edit's document as RTF into its piece and updates the cached property, so placeChoice
// does not reload it. The piece's origin then gets the same content, or, when it was split over
// several pieces, all pieces' RTF joined in order.
void TNewTestStrategy::storeMarks(QTextEdit *edit)
{
    const auto found = m_pieceOf.find(edit);
    if (found == m_pieceOf.end())
        return;
    TShowerBase *piece = found->second;
    piece->Content = vocamo::RtfWriter::write(*edit->document());
    edit->setProperty("pieceContent", piece->Content);
    TShowerBase *origin = piece->Origin();
    if (!origin)
        return;
    if (origin->Pieces.size() == 1) {
        origin->Content = piece->Content;
        return;
    }
    QTextDocument joined;
    QTextCursor cursor(&joined);
    for (const TShowerBase *part : origin->Pieces) {
        cursor.movePosition(QTextCursor::End);
        vocamo::RtfReader::insert(cursor, part->Content);
    }
    origin->Content = vocamo::RtfWriter::write(joined);
}
