/*
 * Runs a study layer that shows one question at a time over the world's grid: a clickable hint
 * row, a vertical splitter with a read-only material view and a listen bar on top, and the
 * question panel with its answer box below. Arrange sizes the frame and fills the shared layout
 * context. LoadPage picks the material and its sibling questions. PaintPage shows the frame and
 * calls ShowQuestion, which lays the question out through layOutCurrent and places pooled choice
 * controls at each piece's bounds. Answers flow back into the TQuestion through Answer,
 * letterPicked and AnswerChanged. Word marks clicked in the material view are written back as RTF
 * by storeMarks.
 */
#include "modes/SubjectStrategy.h"

#include "controls/Choices.h"
#include "controls/RichEdits.h"
#include "controls/RichText.h"
#include "controls/SimpleGrid.h"
#include "exam/LayoutRules.h"
#include "exam/PaperRecords.h"
#include "exam/Question.h"
#include "modes/Commands.h"
#include "modes/OrderSelectors.h"
#include "modes/QueueWorld.h"
#include "platform/gui/Colors.h"
#include "platform/gui/KeyCodes.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "store/DataCenter.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A label that reports a left click.
class TClickLabel : public QLabel
{
public:
    // Uses the pointing-hand cursor so the label reads as clickable; an empty onClick makes clicks
    // do nothing.
    explicit TClickLabel(QWidget *parent, std::function<void()> onClick)
        : QLabel(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only the left button triggers the callback, and the base handler is not called for any
        // press.
        if (event->button() == Qt::LeftButton && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// Ctrl+F typed in the answer box.
class TFindKeyFilter : public QObject
{
public:
    explicit TFindKeyFilter(std::function<void()> onFind) : m_onFind(std::move(onFind)) {}

protected:
    // Intercepts Ctrl+F before the answer box sees it; returning true consumes the key, and every
    // other event goes on to the base filter. Only the Ctrl bit is tested, so Ctrl+Shift+F also
    // matches.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F && (key->modifiers() & Qt::ControlModifier)) {
                m_onFind();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onFind;
};

// Measuring and display both use this font, so the row heights computed in Arrange match the drawn
// text.
QFont TahomaFont(int points)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(points);
    return font;
}

// Sets the object name, a pixel-sized font with optional bold, and the text colour converted by
// colorFromWin; it returns the label so a new label can be built and styled in one expression.
QLabel *Caption(QLabel *label, const QString &name, int pixelSize, quint32 colour, bool bold)
{
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, vocamo::colorFromWin(colour));
    label->setPalette(palette);
    return label;
}

// Auto-fill is turned on only for the Window role; for the Base role used by editors, the widget
// paints its own base instead.
void SetBackground(QWidget *widget, quint32 colour, QPalette::ColorRole role = QPalette::Window)
{
    QPalette palette = widget->palette();
    palette.setColor(role, vocamo::colorFromWin(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(role == QPalette::Window);
}

// The text without blanks (up to U+0020) at its end.
QString TrimRight(const QString &text)
{
    qsizetype end = text.size();
    // Tabs and newlines count as blanks because they are at most 0x20. For example, "ab \n" stops
    // at 2 and gives "ab", and an all-blank text gives an empty string.
    while (end > 0 && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.left(end);
}

// The blank lines at the end of the document removed.
void RemoveTrailingBlankLines(QTextDocument *document)
{
    // At least one block is always kept. Each pass deletes the last block together with the
    // separator before it, and the loop stops at the first last block that has visible text. For
    // example, blocks "Hi", "", "  " end as just "Hi".
    while (document->blockCount() > 1) {
        const QTextBlock last = document->lastBlock();
        if (!last.text().trimmed().isEmpty())
            break;
        QTextCursor cursor(last);
        // Stepping back one character puts the anchor before the paragraph separator, so the
        // selection removes the whole block and not just its text.
        cursor.movePosition(QTextCursor::PreviousCharacter);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

bool IsListening(const TQuestion *question)
{
    // A null question is not a listening question, and only types 1, 2 and 6 count.
    return question
           && (question->QuestionType == 1 || question->QuestionType == 2 || question->QuestionType == 6);
}

} // namespace

TSubjectStrategy::TSubjectStrategy(TFoundation *foundation, TQueueWorld *world, TSuite *suite,
                                   TQuestion *question)
    : TQueueStrategy(foundation, world, SubjectLayerId), Suite(suite), Current(question)
{
    ModeName = QStringLiteral("主观");
    // Channel stays null when there is no DataCenter, and every later use of it checks for that.
    Channel = DataCenter() ? DataCenter()->Channel.get() : nullptr;
    // This edit is never shown. It is the wrap-width probe handed to the layout context in
    // Arrange, so it must exist before that runs.
    m_measureEdit = std::make_unique<QTextEdit>();
    m_measureEdit->hide();
    m_measureEdit->setFont(TahomaFont(13));
    m_context = std::make_unique<TContentObject>();
    createControls();
}

TSubjectStrategy::~TSubjectStrategy()
{
    // Dropping the context-menu connection holder first means no menu action can reach the layer
    // while its members are being destroyed.
    m_links.reset();
    m_choices.clear();
    m_lists.clear();
    // The pieces go before the paper they were cut from.
    m_currentRow = nullptr;
    m_context.reset();
    m_pages.clear();
}

void TSubjectStrategy::createControls()
{
    // The frame is parented to the host window and stays hidden until PaintPage. Every connection
    // below uses the frame as its context, so they end when the frame is destroyed.
    QWidget *host = World ? World->HostWindow() : nullptr;
    m_frame = std::make_unique<QWidget>(host);
    m_frame->setObjectName(QStringLiteral("Frame"));
    m_frame->hide();
    auto *layout = new QVBoxLayout(m_frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_hintLabel = Caption(new TClickLabel(m_frame.get(), [this] { ShowHintMenu(true); }),
                          QStringLiteral("HintLabel"), 15, 0x808000, true);
    m_hintLabel->setFixedHeight(HintHeight);
    layout->addWidget(m_hintLabel);
    m_topLine = new QWidget(m_frame.get());
    m_topLine->setObjectName(QStringLiteral("TopLine"));
    m_topLine->setFixedHeight(1);
    SetBackground(m_topLine, 0x808080);
    layout->addWidget(m_topLine);

    m_splitter = new QSplitter(Qt::Vertical, m_frame.get());
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setHandleWidth(3);
    // Neither pane can be dragged down to zero height.
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter, 1);

    auto *top = new QWidget(m_splitter);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    m_materialView = new TRichEdit3(top);
    m_materialView->setObjectName(QStringLiteral("MaterialView"));
    m_materialView->setFrameShape(QFrame::NoFrame);
    m_materialView->setReadOnly(true);
    m_materialView->SetTransparent(false);
    m_materialView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_materialView->setLineWrapMode(QTextEdit::WidgetWidth);
    m_materialView->SetKeyTarget(host);
    topLayout->addWidget(m_materialView, 1);
    m_listenBar = Caption(new QLabel(top), QStringLiteral("ListenBar"), 15, 0xFF0000, false);
    m_listenBar->setFixedHeight(ListenBarHeight);
    m_listenBar->setText(QStringLiteral("按F3键听材料"));
    m_listenBar->hide();
    topLayout->addWidget(m_listenBar);

    m_panel = new TQuestionPanel(m_splitter);
    m_panel->OnSelect = [this](TQuestion *question) { ShowQuestion(question); };
    // When the window is resized, the material pane absorbs the change and the panel keeps its
    // height.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // The dragged height is stored on the current question. ShowWritten feeds it back through
    // setPanelHeight the next time that question is shown.
    QObject::connect(m_splitter, &QSplitter::splitterMoved, m_frame.get(), [this] {
        if (Current)
            Current->PanelHeight = m_panel->height();
    });

    TSubjectMemo *box = m_panel->AnswerBox();
    box->SetCommandTarget(host);
    box->SetPageTarget(host);
    QObject::connect(box, &QPlainTextEdit::textChanged, m_frame.get(), [this] { AnswerChanged(); });
    // The filter is parented to the box, so it is deleted along with the box.
    auto *finder = new TFindKeyFilter([this] {
        if (World)
            World->FindWord();
    });
    finder->setParent(box);
    box->installEventFilter(finder);
    QObject::connect(m_materialView, &TRichEdit3::OnWordClick, m_frame.get(),
                     [this](int button, const QPoint &point) { TextMouseDown(button, point); });

    // The submit label is a child of the frame but not part of its layout. ShowQuestion places it
    // over the right end of the hint row.
    m_submitLabel = Caption(new TClickLabel(m_frame.get(), [this] { SubmitHere(); }),
                            QStringLiteral("SubmitLabel"), 15, 0x800080, true);
    m_submitLabel->setText(QStringLiteral("交卷"));
    m_submitLabel->setAlignment(Qt::AlignCenter);
}

TMarovekChoice1 *TSubjectStrategy::ChoiceControl(int index) const
{
    // Only shown controls are searched, because hidden pooled controls keep the value from their
    // last use. The result is null when no shown control carries that index.
    for (const auto &entry : m_choices) {
        if (entry.second->Shown() && entry.second->ChoiceValue1 == index)
            return entry.second.get();
    }
    return nullptr;
}

TMarovekChoice1 *TSubjectStrategy::pooled(int index)
{
    // Keeps one control per piece number, created on first use and then reused. OnChoose is
    // connected only at creation, so reuse never stacks connections, and only value1 is forwarded.
    auto &slot = m_choices[index];
    if (!slot) {
        slot = std::make_unique<TMarovekChoice1>(m_panel);
        QObject::connect(slot.get(), &TMarovekChoice1::OnChoose, m_frame.get(),
                         [this](int value1, int) { ChoiceClicked(value1); });
    }
    return slot.get();
}

void TSubjectStrategy::hidePooled()
{
    // Controls are hidden rather than destroyed so the next question can reuse them by piece
    // number.
    for (auto &entry : m_choices)
        entry.second->SetShown(false);
    for (auto &entry : m_lists)
        entry.second->SetShown(false);
}

bool TSubjectStrategy::examining() const
{
    // Returns false whenever no DataCenter exists.
    return DataCenter() && DataCenter()->Config.Examining;
}

// --- the layer's life --------------------------------------------------------------------

void TSubjectStrategy::Attach()
{
    // m_links is a fresh object that serves as the context for all context-menu connections.
    // Activate runs Attach again (from SubmitHere and from the hint menu); assigning a new holder
    // destroys the old one, so the connections are not doubled. Tags 2–8 and 10 are routed, and
    // missing items are skipped.
    TQueueStrategy::Attach();
    if (!World)
        return;
    World->NoNotebook = true;
    m_links = std::make_unique<QObject>();
    if (Foundation) {
        for (const int tag : {2, 3, 4, 5, 6, 7, 8, 10}) {
            if (QAction *item = Foundation->ContextItem(tag))
                QObject::connect(item, &QAction::triggered, m_links.get(),
                                 [this, tag] { ContextCommand(tag); });
        }
    }
}

void TSubjectStrategy::Detach()
{
    TQueueStrategy::Detach();
    // Releasing the holder drops every context-menu connection at once. Hiding the frame and the
    // pooled controls leaves the grid to whichever layer becomes the top.
    m_links.reset();
    hidePooled();
    m_frame->hide();
}

void TSubjectStrategy::Arrange()
{
    TQueueStrategy::Arrange();
    // Without a grid there is nothing to cover, so sizing is skipped.
    if (!World || !World->Grid())
        return;
    World->UseSingleColumnGrid();
    const QFont tahoma = TahomaFont(13);
    m_rowHeight = TFoundation::MeasureTextHeight(tahoma, QStringLiteral("G")) + 3;
    m_frame->setGeometry(World->Grid()->geometry());
    const quint32 background = Foundation ? Foundation->BackgroundColor() : 0xFFFFFF;
    SetBackground(m_materialView, background, QPalette::Base);
    SetBackground(m_materialView->viewport(), background);
    SetBackground(m_panel->AnswerBox(), background, QPalette::Base);
    SetBackground(m_panel, background);
    SetBackground(m_listenBar, background);
    m_measureEdit->setFont(tahoma);
    // Only the width matters, because the hidden edit measures wrapping; a height of 1 is enough.
    m_measureEdit->setGeometry(World->Grid()->x(), World->Grid()->y(), World->Grid()->width(), 1);
    m_measureEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    // The base's second hidden edit takes the written answer as the paper view's writing
    // rows show it.
    QTextEdit *answerMemo = SecondEdit();
    answerMemo->setFont(tahoma);
    // The width is the grid width minus the scrollbar and a 26 px margin, never below 1. For
    // example, an 800 px grid with a 17 px scrollbar gives 757.
    answerMemo->resize(
        std::max(1, Grid->width() - m_materialView->verticalScrollBar()->sizeHint().width() - 26),
        answerMemo->height());

    TContentObject &c = *m_context;
    c.MeasureEdit = m_measureEdit.get();
    c.MeasureFont = tahoma;
    c.PageHeight = 1000;
    c.RowTop = 0;
    c.PageTop = 0;
    c.Mode = Suite ? Suite->State : 0;
    c.Pages = &m_pages;
    c.AnswerMemo = answerMemo;
    c.PendingOrderRow = true;
    const int gHeight = TFoundation::MeasureTextHeight(tahoma, QStringLiteral("G"));
    const int letterWidth = TFoundation::MeasureTextWidth(tahoma, QStringLiteral("(A)"));
    // Row height is the glyph height plus 3 and line height is the glyph height plus 1. The choice
    // indent is the width of "(A)" plus 5, and the multi-choice indent is that width plus 21.
    c.RowHeight = gHeight + 3;
    c.LineHeight = gHeight + 1;
    c.ChoiceIndent = letterWidth + 5;
    c.MultiChoiceIndent = letterWidth + 21;
    c.ContentWidth = Grid->width();
    // The average character width comes from a six-letter sample. For example, 54 px gives 9, and
    // an 800 px frame then gives (800−30)/9 = 85 characters per line. Both values are at least 1,
    // so there is never a division by zero.
    c.CharWidth = std::max(1, TFoundation::MeasureTextWidth(tahoma, QStringLiteral("Memory")) / 6);
    c.CharsPerLine = std::max((m_frame->width() - 30) / c.CharWidth, 1);
    c.SetMeasureWidth(c.ContentWidth - 2);
}

void TSubjectStrategy::PensChanged()
{
    // A pen change takes the same path as context-menu tag 7, applying that tag's format to the
    // selection and storing the marks.
    ContextCommand(7);
}

// --- what is shown -----------------------------------------------------------------------

void TSubjectStrategy::Select(TQuestion *question)
{
    // Without a question or suite, nothing changes, not even the panel items. When a material is
    // passed, its questions fill the panel and the first of them becomes Current; if it has none,
    // the material itself becomes Current.
    if (!question || !Suite)
        return;
    m_panel->Items.clear();
    if (question->IsMaterial()) {
        Material = question;
        Suite->QuestionsOfMaterial(question->QuestionID, m_panel->Items);
        Current = m_panel->Items.empty() ? question : m_panel->Items.front().second;
        return;
    }
    // Material may be null here, in which case the panel lists every question of the same type
    // instead of the siblings.
    Material = Suite->QuestionByID(question->MaterialID);
    Current = question;
    if (Material)
        Suite->QuestionsOfMaterial(Material->QuestionID, m_panel->Items);
    else
        Suite->QuestionsOfType(question->QuestionType, m_panel->Items);
}

void TSubjectStrategy::LoadPage(int page)
{
    // The page number is ignored; what to show is decided only by Current.
    Q_UNUSED(page)
    Select(Current);
    PanelMinHeight = 0;
    // Lays out each sibling to find the tallest row, so the panel can fit any question of the
    // material. Each call replaces m_pages and m_currentRow, so after the loop they hold the last
    // sibling's layout until ShowQuestion lays out Current again.
    if (Current && Current->IsChoiceType() && Material) {
        PanelMinHeight = TQuestionPanel::StripHeight;
        for (const auto &item : m_panel->Items) {
            const TShower *row = layOutCurrent(item.second);
            if (row && PanelMinHeight < row->Height + TQuestionPanel::StripHeight)
                PanelMinHeight = row->Height + 31;
        }
    }
    // Type 2 material is never loaded into the view; the listen bar stands in for it.
    if (Material && Material->QuestionType != 2) {
        fillView(m_materialView, Material->Content);
    } else {
        m_materialView->clear();
    }
    const auto &items = m_panel->Items;
    const auto found =
        std::find_if(items.begin(), items.end(), [this](const auto &item) { return item.second == Current; });
    // If Current is not in the list, the panel falls back to index 0.
    m_panel->CurrentIndex = found == items.end() ? 0 : int(found - items.begin());
    m_panel->FirstVisible = m_panel->CurrentIndex;
    QTextCursor caret = m_materialView->textCursor();
    // Clearing the selection matters because TextMouseDown opens the selection menu whenever any
    // text is selected.
    caret.clearSelection();
    m_materialView->setTextCursor(caret);
}

void TSubjectStrategy::fillView(QTextEdit *view, const QByteArray &rtf)
{
    // RTF is read in, trailing blank lines are dropped, and then Tahoma 13 in black is merged over
    // the whole text. The merge keeps the other character attributes.
    view->clear();
    vocamo::RtfReader::read(rtf, view->document());
    RemoveTrailingBlankLines(view->document());
    QTextCursor all(view->document());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Tahoma")});
    format.setFontPointSize(13);
    format.setForeground(QColor(Qt::black));
    all.mergeCharFormat(format);
}

void TSubjectStrategy::PaintPage(int page, int subPage)
{
    Q_UNUSED(page)
    Q_UNUSED(subPage)
    if (World && World->TextView())
        World->TextView()->hide();
    m_frame->show();
    m_frame->raise();
    m_panel->show();
    // Forcing the layout now makes the frame and panel sizes read by ShowQuestion current.
    m_frame->layout()->activate();
    ShowQuestion(Current);
    // Brings Current's answer and answered state in line with the box; it returns early unless a
    // written question is being answered.
    AnswerChanged();
}

void TSubjectStrategy::ShowQuestion(TQuestion *question)
{
    // Hiding comes first, so the previous question's controls disappear even when the question is
    // null.
    hidePooled();
    if (!question)
        return;
    Current = question;
    m_panel->AnswerBox()->setVisible(question->IsWrittenType());
    m_listenBar->hide();
    m_hintLabel->setText(question->TypeName() + QStringLiteral("(点击切换)"));
    // The submit label takes the right 60 px of the hint row and is raised above the hint label it
    // overlaps.
    m_submitLabel->setGeometry(m_frame->width() - 60, 0, 60, HintHeight);
    m_submitLabel->raise();
    updateStatus();
    // Any other type gets only the hint and the status, with no answer controls.
    if (question->IsWrittenType())
        ShowWritten(question);
    else if (question->IsChoiceType())
        ShowChoices(question);
    m_panel->Refresh();
}

void TSubjectStrategy::updateStatus()
{
    if (!Current)
        return;
    // With no DataCenter the user is 0, and with no Channel the hardness shown is 0.
    const int user = DataCenter() ? DataCenter()->CurrentUserId() : 0;
    SetStatus(QStringLiteral("记忆分值"),
              HardnessLabel(Channel ? StoredHardness(*Channel, user, Current->QuestionID) : 0));
    SetStatus(QStringLiteral("今天背记词数"), QString::number(Current->QNum1), 80);
}

void TSubjectStrategy::setPanelHeight(int height)
{
    // The panel gets the clamped request and the material pane gets the rest. For example, a 600
    // px splitter with a 3 px handle and a request of 250 gives sizes {347, 250}.
    const int total = std::max(0, m_splitter->height() - m_splitter->handleWidth());
    const int panel = std::clamp(height, m_panel->minimumHeight(), m_panel->maximumHeight());
    m_splitter->setSizes({std::max(0, total - panel), panel});
    // Resizing at once lets ShowWritten read the new panel height right after this call.
    m_panel->resize(m_panel->width(), panel);
}

TShower *TSubjectStrategy::layOutCurrent(TQuestion *question)
{
    // The old row belongs to the page that is about to be replaced, so the pointer is cleared
    // first. The returned row stays valid only until the next call.
    m_currentRow = nullptr;
    m_pages.clear();
    TContentObject &c = *m_context;
    c.Pages = &m_pages;
    c.Mode = Suite ? Suite->State : 0;
    c.Page = std::make_unique<TPageShowers>();
    c.NewRow();
    c.Row->SingleView = true;
    // Rows start below the panel's tab strip, so piece bounds are already in panel coordinates.
    c.RowTop = TQuestionPanel::StripHeight;
    c.PageTop = 0;
    c.PendingOrderRow = true;
    c.LayOutSingle(question);
    if (c.Page && c.Page->RowCount() > 0)
        m_currentRow = c.Page->RowAt(c.Page->RowCount() - 1);
    return m_currentRow;
}

TMarovekChoice1 *TSubjectStrategy::showPiece(int number, const TShowerBase &piece, int index, bool checkBox)
{
    // Index 0 is the question's own text and gets no selection state. Positive indexes are the
    // choice letters A, B and so on.
    TMarovekChoice1 *control = pooled(number);
    TChoiceLabel *letter = control->Letter();
    letter->SetCheckBox(checkBox);
    letter->SetNumber(index);
    letter->SetSelectedColor(Settings().QuestionAnswerColor);
    letter->SetMarkColor(Settings().QuestionKeyColor);
    control->ChoiceValue1 = index;
    fillView(control->Text(), piece.Content);
    control->Text()->document()->setDocumentMargin(0);
    control->Text()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    control->Text()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (index > 0 && Current) {
        // For multiple answers, the letter's bit is tested. For example, index 3 gives bit 4, and
        // AnswerKey 5 (A and C) selects it. A single answer is selected only when AnswerKey equals
        // the index.
        const int bit = 1 << (index - 1);
        const bool marked = Suite && Suite->IsMarked();
        letter->SetSelected(checkBox ? (Current->AnswerKey & bit) != 0 : Current->AnswerKey == index);
        // Once marked, a multi-answer key letter is highlighted only when the question is wrong, a
        // single-answer key always is, and the control is locked.
        letter->SetMarked(
            marked
            && (checkBox ? !Current->Correct && (Current->KeyIndex & bit) != 0 : Current->KeyIndex == index));
        control->SetLocked(marked);
    }
    // The control is placed one pixel right of its piece.
    control->SetBounds(QRect(piece.Left + 1, piece.Top, piece.Width, piece.Height));
    control->SetShown(true);
    return control;
}

void TSubjectStrategy::showLetterList(int number, const TShowerBase &piece)
{
    // Current must be non-null here, which ShowChoices guarantees because ShowQuestion set it
    // first.
    auto &slot = m_lists[number];
    if (!slot)
        slot = std::make_unique<TMarovekChoiceList>(m_panel);
    TChoiceListLabel *label = slot->Label();
    // The slot is reused across questions, so the old OnChoose connection is removed first.
    // Otherwise it would still carry the previous question.
    QObject::disconnect(label, &TChoiceListLabel::OnChoose, nullptr, nullptr);
    label->ClearChoices();
    label->SetStyle(0);
    label->SetCaption(TChoiceListLabel::kNothingChosen);
    TQuestion *question = Current;
    // Offers letters 1 to CharCount. A stored AnswerKey is 1-based, while the list index is
    // 0-based.
    for (int letter = 1; letter <= question->CharCount; ++letter) {
        const QString text = AnswerLetter(letter);
        label->AddChoice(text, text, question, letter, {});
    }
    if (question->AnswerKey > 0)
        label->SetIndex(question->AnswerKey - 1);
    label->SetLocked(Suite && Suite->IsMarked());
    QObject::connect(label, &TChoiceListLabel::OnChoose, m_frame.get(),
                     [this, question](TChoiceListLabel *, void *, bool *, qint32 value, int, int) {
                         letterPicked(question, value);
                     });
    // Placed 30 px right of the piece at a fixed y of 41, 80 px wide and at least one row tall.
    slot->SetBounds(QRect(piece.Left + 30, 41, 80, std::max(piece.Height, m_rowHeight)));
    slot->SetShown(true);
}

void TSubjectStrategy::showOrder(int number, const TShowerBase &piece)
{
    if (!Channel || !Suite || !Current)
        return;
    // Keys past the letter lists' piece numbers: number * stride + item.
    constexpr int stride = OrderHintSlot + 1;
    const auto listFor = [this, number](int item) {
        auto &slot = m_lists[(number + 1) * stride + item];
        if (!slot)
            slot = std::make_unique<TMarovekChoiceList>(m_panel);
        TChoiceListLabel *label = slot->Label();
        QObject::disconnect(label, &TChoiceListLabel::OnChoose, nullptr, nullptr);
        QObject::connect(label, &TChoiceListLabel::OnChoose, m_frame.get(),
                         [this, label](TChoiceListLabel *, void *question, bool *, qint32 value, int, int) {
                             letterPicked(static_cast<TQuestion *>(question), value);
                             label->SetTransparent(false);
                             label->SetColor(Settings().QuestionAnswerColor);
                         });
        return slot.get();
    };
    Q_UNUSED(piece)
    FillOrderSelectors(*Channel, *Suite, *Current, Settings(), listFor, [](int slot, bool hint) {
        // Hint slots start at x 72 and are 210 px wide; the others start at x 30 and are 41 px
        // wide. Both step 42 px per slot, so slot 2 starts at x 114 or x 72.
        return hint ? QRect(72 + 42 * slot, 41, 210, 25) : QRect(30 + 42 * slot, 41, 41, 25);
    });
}

void TSubjectStrategy::letterPicked(TQuestion *question, int value)
{
    // Picks are ignored unless the suite is answering.
    if (!question || !Suite || !Suite->IsAnswering())
        return;
    question->AnswerKey = value;
    question->Answered = true;
    m_panel->update();
}

void TSubjectStrategy::showListenBar(const QString &text)
{
    m_listenBar->setText(text);
    m_listenBar->show();
}

void TSubjectStrategy::ShowWritten(TQuestion *question)
{
    TSubjectMemo *box = m_panel->AnswerBox();
    const int half = m_frame->height() / 2;
    // Types 19–22 put their text in the material view and have no question row in the panel. Their
    // panel is at least half the frame.
    if (question->QuestionType >= 19 && question->QuestionType <= 22) {
        question->PanelHeight = std::max(question->PanelHeight, half);
        fillView(m_materialView, question->Content);
        setPanelHeight(question->PanelHeight);
        m_questionRowHeight = 0;
    } else {
        // The question's text in the panel under the tabs, without a marker.
        const TShower *row = layOutCurrent(question);
        m_questionRowHeight = row ? row->Height : 0;
        // The first piece is the question text, shown with index 0 so it gets no letter state.
        if (row && row->HasPieces())
            showPiece(0, *row->Pieces.front(), 0, false);
        if (!Material)
            question->PanelHeight = std::max(question->PanelHeight, half);
        if (Material && Material->QuestionType == 6)
            showListenBar(QStringLiteral("按F3键听材料"));
        setPanelHeight(question->PanelHeight);
    }
    const int top = m_questionRowHeight + TQuestionPanel::StripHeight;
    // The box sits under the question row and strip. For example, a 300 px panel with a 40 px row
    // gives the box a height of 233.
    box->setGeometry(3, top, m_panel->width() - 4, std::max(0, m_panel->height() - m_questionRowHeight - 27));

    QString text = TrimRight(question->AnswerContent);
    // Once not answering, the stored answer is followed by the model answer, and in state 2 also
    // by the explanation.
    if (Suite && !Suite->IsAnswering()) {
        text += QStringLiteral("\n【答案】") + vocamo::RtfReader::plainText(question->ModelAnswer);
        if (Suite->State == 2)
            text += QStringLiteral("\n【答案】") + vocamo::RtfReader::plainText(question->Explanation);
    }
    // The flag stops the textChanged from setPlainText from writing the shown text back through
    // AnswerChanged.
    m_showing = true;
    box->setPlainText(text);
    m_showing = false;
    // A scrollbar appears only for questions with more than 5 lines.
    box->setVerticalScrollBarPolicy(question->LineCount > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    box->setReadOnly(!Suite || !Suite->IsAnswering());
    box->show();
    box->setFocus();
    box->moveCursor(QTextCursor::End);
}

void TSubjectStrategy::ShowChoices(TQuestion *question)
{
    const TShower *row = layOutCurrent(question);
    m_questionRowHeight = row ? row->Height : 0;
    if (row) {
        for (size_t i = 0; i < row->Pieces.size(); ++i) {
            const TShowerBase &piece = *row->Pieces[i];
            // Kinds 0 and 5 are single and multiple choice letters, 3 is a letter list and 4 is an
            // order selector. All other kinds are skipped.
            switch (piece.PieceKind) {
            case 0: showPiece(int(i), piece, piece.ItemIndex, false); break;
            case 5: showPiece(int(i), piece, piece.ItemIndex, true); break;
            case 3: showLetterList(int(i), piece); break;
            case 4: showOrder(int(i), piece); break;
            default: break;
            }
        }
    }
    // With a material that is not type 2, the height comes from the tallest sibling measured in
    // LoadPage. Otherwise it is two-thirds of the frame (600 px gives 400). Either way it is at
    // least the row plus the strip.
    const int h = Material && Material->QuestionType != 2 ? PanelMinHeight : m_frame->height() * 2 / 3;
    setPanelHeight(std::max(m_questionRowHeight + TQuestionPanel::StripHeight, h));
    if (Material && Material->QuestionType == 2)
        showListenBar(QStringLiteral("按F3键听材料,按W键听题目"));
}

void TSubjectStrategy::AnswerChanged()
{
    // Changes made while filling the box, or while not answering, are not stored.
    if (m_showing || !Current || !Current->IsWrittenType() || !Suite || !Suite->IsAnswering())
        return;
    Current->AnswerContent = TrimRight(m_panel->AnswerBox()->toPlainText());
    // The paper view's writing rows show it.
    m_context->DistributeAnswer(Current);
    // A whitespace-only answer counts as unanswered, and the panel is repainted only when that
    // state flips.
    const bool answered = !Trim(Current->AnswerContent).isEmpty();
    if (answered != Current->Answered) {
        Current->Answered = answered;
        m_panel->update();
    }
}

void TSubjectStrategy::Answer(int n)
{
    // Ctrl variants, out-of-range numbers and questions with no laid-out row are ignored. Execute
    // still consumes those keys, so the base layer never sees them.
    if ((Flags & vocamo::kCtrlFlag) || n <= 0 || !Current || !Suite || !Suite->IsAnswering()
        || !Current->IsChoiceType() || n > Current->ChoiceCount() || !m_currentRow)
        return;
    if (Current->QuestionType == 15) {
        // Type 15 toggles one bit. For example, AnswerKey 0b0101 (A and C) with n = 3 becomes
        // 0b0001, and the question stays answered while any bit is set.
        Current->AnswerKey ^= 1 << (n - 1);
        Current->Answered = Current->AnswerKey > 0;
    } else {
        Current->AnswerKey = n;
        Current->Answered = true;
    }
    for (const auto &entry : m_choices) {
        TMarovekChoice1 *control = entry.second.get();
        const int index = control->ChoiceValue1;
        // The question-text piece (index 0) and hidden pooled controls are skipped.
        if (index <= 0 || !control->Shown())
            continue;
        const bool checked =
            Current->QuestionType == 15 ? (Current->AnswerKey & (1 << (index - 1))) != 0 : index == n;
        control->Letter()->SetSelected(checked);
    }
    m_panel->update();
}

void TSubjectStrategy::ChoiceClicked(int index)
{
    Answer(index);
}

void TSubjectStrategy::SubmitHere()
{
    if (!Suite || !Suite->IsAnswering())
        return;
    int firstUnanswered = 0;
    // On success Current moves to the first answerable question and a relayout is requested. On
    // failure it jumps to the reported unanswered question if its id is found.
    if (Suite->Submit(10000, firstUnanswered)) {
        if (TQuestion *first = Suite->FirstAnswerable())
            Current = first;
        Suite->NeedsRelayout = true;
    } else if (TQuestion *unanswered = Suite->QuestionByID(firstUnanswered)) {
        Current = unanswered;
    }
    // The context takes the new suite state before Activate re-shows the screen.
    m_context->Mode = Suite->State;
    Activate();
}

void TSubjectStrategy::Listen(TQuestion *question)
{
    if (!IsListening(question) || !World)
        return;
    // Without a Channel there is no recording, so nothing plays.
    if (Channel)
        World->PlayRecording(MaterialRecording(*Channel, question->QuestionID));
}

// --- commands ----------------------------------------------------------------------------

void TSubjectStrategy::Execute(int command)
{
    using namespace Commands;
    // Letters A–G and digits are matched first and always consumed, even when Answer ignores them.
    // Digit 0 does nothing, because Answer rejects values that are not positive.
    QScrollBar *scroll = m_materialView->verticalScrollBar();
    static constexpr std::array<const TCommand *, 7> Letters{&KeyA, &KeyB, &KeyC, &KeyD, &KeyE, &KeyF, &KeyG};
    for (size_t i = 0; i < Letters.size(); ++i) {
        if (Is(command, *Letters[i])) {
            Answer(int(i) + 1);
            return;
        }
    }
    if (const int digit = DigitOf(command); digit >= 0) {
        Answer(digit);
        return;
    }
    // The paging and arrow keys scroll the material view, not the panel.
    if (Is(command, PageUp))
        scroll->triggerAction(QAbstractSlider::SliderPageStepSub);
    else if (Is(command, PageDown))
        scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else if (Is(command, Up))
        scroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (Is(command, Down))
        scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (Is(command, KeyW))
        Listen(Current);
    else if (Is(command, F2))
        SubmitHere();
    else if (Is(command, F3))
        Listen(Material);
    else if (Is(command, F5))
        ShowHintMenu(false);
    else if (Is(command, F6))
        m_panel->Reveal();
    else if (Is(command, F7))
        m_panel->Previous();
    else if (Is(command, F8))
        m_panel->Next();
    else
        TQueueStrategy::Execute(command);
}

void TSubjectStrategy::PreviousPage()
{
    // Page navigation from the host moves between the panel's questions.
    m_panel->Previous();
}

void TSubjectStrategy::NextPage()
{
    m_panel->Next();
}

void TSubjectStrategy::FirstPage()
{
    m_panel->First();
}

void TSubjectStrategy::LastPage()
{
    m_panel->Last();
}

// --- the hint menu -----------------------------------------------------------------------

void TSubjectStrategy::ShowHintMenu(bool atMouse)
{
    if (!Suite)
        return;
    // One menu is reused and rebuilt on every call. Submenus are parented to it.
    if (!m_hintMenu)
        m_hintMenu = std::make_unique<QMenu>();
    m_hintMenu->clear();
    const auto choose = [this](TQuestion *target) {
        Current = target;
        Activate();
    };
    int sectionType = -1;
    QAction *section = nullptr;
    TQuestion *sectionTarget = nullptr;
    std::map<int, QAction *> materials; // material id -> its sub-item
    QStringList captions;
    // Questions are read in suite order. Each header opens a section for its type, a repeated
    // header of the same type is skipped, and questions before any header or of another type are
    // ignored.
    for (int i = 0; i < Suite->QuestionCount(); ++i) {
        TQuestion *q = Suite->QuestionAt(i);
        if (!q)
            continue;
        if (q->IsHeader()) {
            if (q->Versatile == sectionType)
                continue;
            sectionType = q->Versatile;
            section = m_hintMenu->addAction(QuestionTypeName(sectionType));
            section->setCheckable(true);
            section->setChecked(true);
            sectionTarget = nullptr;
            materials.clear();
            continue;
        }
        if (!section || q->QuestionType != sectionType)
            continue;
        // Material questions become letter sub-items taken from DisplayNumber. For example, 3
        // gives "C", and values of 1 or less give "A".
        if (q->IsMaterial()) {
            QMenu *sub = section->menu();
            if (!sub) {
                sub = new QMenu(m_hintMenu.get());
                section->setMenu(sub);
                // Once a section has a submenu, its own jump connection is removed, so clicking
                // the heading no longer moves Current.
                QObject::disconnect(section, &QAction::triggered, nullptr, nullptr);
            }
            QAction *item = sub->addAction(QString(QChar(u'A' + std::max(0, q->DisplayNumber - 1))));
            item->setCheckable(true);
            item->setChecked(true);
            QObject::connect(item, &QAction::triggered, m_hintMenu.get(), [choose, q] { choose(q); });
            materials[q->QuestionID] = item;
            continue;
        }
        // A question under a listed material unchecks that material's item while unanswered. Other
        // questions uncheck the section itself, so a check stays only when everything under it is
        // answered.
        if (const auto found = materials.find(q->MaterialID);
            q->MaterialID != 0 && found != materials.end()) {
            if (!q->Answered)
                found->second->setChecked(false);
            continue;
        }
        if (!q->Answered)
            section->setChecked(false);
        // The first plain question of a section without a submenu becomes its jump target.
        if (!sectionTarget && !section->menu()) {
            sectionTarget = q;
            QObject::connect(section, &QAction::triggered, m_hintMenu.get(), [choose, q] { choose(q); });
        }
    }
    // From F5 the menu opens left of the frame's centre, a third of the way down; from a click it
    // opens at the mouse.
    const QPoint where = atMouse
                             ? QCursor::pos()
                             : m_frame->mapToGlobal(QPoint(m_frame->width() / 2 - 80, m_frame->height() / 3));
    m_hintMenu->popup(where);
}

// --- marking the material ----------------------------------------------------------------

void TSubjectStrategy::TextMouseDown(int button, const QPoint &point)
{
    if (!World)
        return;
    ClickedEdit = m_materialView;
    // A left click toggles the word under the point between the 0x0000FF mark colour and the
    // settings font colour. The result is stored at once, and a miss leaves everything unchanged.
    if (button == 0) {
        World->CloseWordCard();
        int start = 0, end = 0;
        if (!RichWordSpanAt(m_materialView, point.x(), point.y(), start, end))
            return;
        QTextCursor word(m_materialView->document());
        word.setPosition(start);
        word.setPosition(end, QTextCursor::KeepAnchor);
        const bool red = word.charFormat().foreground().color() == vocamo::colorFromWin(0x0000FF);
        QTextCharFormat format;
        format.setForeground(vocamo::colorFromWin(red ? Settings().FontColor : 0x0000FF));
        word.mergeCharFormat(format);
        storeMarks();
        return;
    }
    const QPoint global = m_materialView->viewport()->mapToGlobal(point);
    // Other buttons open the selection menu when text is selected, otherwise the word card for the
    // word under the point, or else the plain text menu.
    if (!Trim(m_materialView->textCursor().selectedText()).isEmpty()) {
        PopTextMenu(m_materialView, global, true);
        return;
    }
    const QString word = RichWordAt(m_materialView, point.x(), point.y());
    if (!word.isEmpty())
        World->ShowWordCard(global, word);
    else
        PopTextMenu(m_materialView, global, false);
}

void TSubjectStrategy::ContextCommand(int tag)
{
    // Commands arriving while the layer is detached are ignored.
    if (!World || !Attached())
        return;
    QTextCursor selection = m_materialView->textCursor();
    switch (tag) {
    case 2: World->ShowWordCard(QCursor::pos(), Trim(selection.selectedText())); return;
    case 10: m_materialView->copy(); return;
    default: break;
    }
    QTextCharFormat format;
    // Formatting tags apply only when TextMenuFormat yields a format and text is selected.
    if (!TextMenuFormat(tag, selection.charFormat(), format) || !selection.hasSelection())
        return;
    selection.mergeCharFormat(format);
    storeMarks();
}

void TSubjectStrategy::storeMarks()
{
    // Type 2 material is never loaded into the view (LoadPage clears it), so writing it back would
    // replace the content with an empty document.
    if (Material && Material->QuestionType != 2)
        Material->Content = vocamo::RtfWriter::write(*m_materialView->document());
}
