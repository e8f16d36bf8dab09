/*
 * Shows the chosen writing topic's texts as pages in a read-only rich-text view and lets the
 * learner write, save and delete compositions in an editor frame laid over that view. buildEntries
 * reads the topic's text keys once, and each entry's text is read and converted to RTF only when
 * LoadPage first reaches it. PaintPage streams the chosen screen into the view. Saving or deleting
 * a composition clears EntriesBuilt and calls Activate, so the page list is read again. The Ask
 * and Inform hooks carry every question and notice, and the view's and editor's signals are
 * connected with m_context as their receiver.
 */
#include "modes/WritingStrategy.h"

#include "controls/Constant.h"
#include "controls/RichEdits.h"
#include "controls/RichText.h"
#include "controls/SimpleGrid.h"
#include "dialogs/CompositionFme.h"
#include "dialogs/DialogMessages.h"
#include "modes/Commands.h"
#include "modes/Foundation.h"
#include "modes/QueueWorld.h"
#include "modes/ReadingScreens.h"
#include "platform/DateTime.h"
#include "platform/gui/Colors.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "store/Compositions.h"
#include "store/DataCenter.h"
#include "store/Routine.h"
#include "sync/Operations.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace {

const QString kFontName = QStringLiteral("宋体");
constexpr int kEscapeKey = 27; // virtual-key codes
constexpr int kF3Key = 114;
constexpr int kFKey = 'F';

bool IsRtf(const QByteArray &bytes)
{
    return bytes.startsWith("{\\rtf");
}

// A stored text as one RTF document in the page font: the shared texts are RTF (or plain
// text), the learner's own compositions always plain text, so that whatever was typed is
// shown as it was typed.
QByteArray PageDocument(int type, const QByteArray &content, int fontSize)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    // Only the learner's own texts skip the RTF check, so a composition that happens to begin with
    // "{\rtf" stays literal text instead of being parsed as markup.
    if (type != TCompositions::Own && IsRtf(content))
        vocamo::RtfReader::insert(cursor, content);
    else
        cursor.insertText(QString::fromUtf8(content));
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontFamilies({kFontName});
    if (fontSize > 0)
        format.setFontPointSize(fontSize);
    format.setFontWeight(QFont::Normal);
    all.mergeCharFormat(format);
    return vocamo::RtfWriter::write(document);
}

} // namespace

QString TWritingStrategy::SaveQuestion()
{
    return DialogMessages::WithTrail(QStringLiteral("在保存之前最好检查一下。您是否保存作文？"));
}

QString TWritingStrategy::AbandonQuestion()
{
    return DialogMessages::WithTrail(QStringLiteral("你是否放弃写作文？"));
}

QString TWritingStrategy::DeleteQuestion()
{
    return DialogMessages::WithTrail(QStringLiteral("您是否删除当前的作文？"));
}

// Any type other than the two named cases, including the empty text that LoadPage substitutes for
// a vanished row, gets the requirement caption. For an own text, writeDate is a day number turned
// into a date and time.
QString TWritingStrategy::PageCaption(int type, double writeDate)
{
    switch (type) {
    case TCompositions::Own:
        return QStringLiteral("写于") + fromDayNumber(writeDate).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case TCompositions::ModelEssay: return QStringLiteral("范文");
    default: return QStringLiteral("作文要求");
    }
}

TWritingStrategy::TWritingStrategy(TFoundation *foundation, TQueueWorld *world, TAdoChannel *channel,
                                   QString articleId, int score)
    : TQueueStrategy(foundation, world, WritingLayerId), Channel(channel), ArticleId(std::move(articleId)),
      Score(score), m_context(std::make_unique<QObject>())
{
    ModeName = QStringLiteral("作文");
    LayerId = WritingLayerId;
    // With no world, the editor, the view and the message boxes get no parent window.
    QWidget *host = World ? World->HostWindow() : nullptr;
    Ask = [host](const QString &text) { return Confirm(text, host); };
    Inform = [host](const QString &text) { ShowInfo(text, host); };

    // Two composition layers on the stack never share a name.
    m_editor = std::make_unique<TFmeComposition>(host);
    // The layer count at construction gives the suffix, so a second composition layer pushed over
    // the first gets a different object name.
    m_editor->setObjectName(QStringLiteral("FmeComposition%1").arg(World ? World->LayerCount() : 0));
    m_editor->hide();
    m_view = std::make_unique<TRichEdit3>(host);
    m_view->SetTransparent(false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setReadOnly(true);
    // The view starts with no height; Arrange gives it the grid's geometry before it is shown.
    m_view->resize(m_view->width(), 0);
    m_view->hide();

    // The editor's key hook decides, through memCompositionKeyDown, whether a key is typed.
    m_editor->memComposition->KeyDown = [this](int key, bool ctrlOnly) {
        return memCompositionKeyDown(key, ctrlOnly);
    };
    QObject::connect(m_editor->btnOK, &QToolButton::clicked, m_context.get(), [this] { btnOKClick(); });
    QObject::connect(m_editor->btnCancel, &QToolButton::clicked, m_context.get(),
                     [this] { btnCancelClick(); });
}

TWritingStrategy::~TWritingStrategy()
{
    m_context.reset(); // no signal reaches the layer while it goes
}

int TWritingStrategy::topicId() const
{
    return ArticleId.toInt(); // 0 when not a number
}

void TWritingStrategy::Attach()
{
    TQueueStrategy::Attach();
    // Dropping any earlier connection first keeps a second Attach from connecting the click
    // handler twice, which would open the word card twice per click.
    QObject::disconnect(m_view.get(), &TRichEdit3::OnWordClick, m_context.get(), nullptr);
    QObject::connect(m_view.get(), &TRichEdit3::OnWordClick, m_context.get(),
                     [this](int button, const QPoint &point) { ViewMouseDown(button, point); });
    if (World)
        World->NoNotebook = true;
}

void TWritingStrategy::Detach()
{
    TQueueStrategy::Detach();
    m_editor->hide();
    m_view->hide();
    QObject::disconnect(m_view.get(), &TRichEdit3::OnWordClick, m_context.get(), nullptr);
}

void TWritingStrategy::Load()
{
    // Only marks the list stale; the texts are read on the next PageCount or LoadPage.
    EntriesBuilt = false;
}

void TWritingStrategy::Arrange()
{
    TQueueStrategy::Arrange();
    if (!World || !Grid)
        return;
    World->UseSingleColumnGrid();
    // Without a foundation, 0xFFFFFF, which is white, is used for both the view and the editor.
    const quint32 background = Foundation ? Foundation->BackgroundColor() : 0xFFFFFF;
    m_view->setGeometry(Grid->geometry());
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, vocamo::colorFromWin(background));
    m_view->setPalette(palette);
    m_view->setLineWrapMode(QTextEdit::WidgetWidth);
    m_view->SetKeyTarget(World->HostWindow());
    m_view->show();
    m_view->raise();
    m_view->setFocus();
    // The editor takes the view's geometry, which is the grid's, so it covers the view exactly
    // when shown.
    m_editor->setGeometry(m_view->geometry());
    m_editor->SetBackground(background);
}

// --- pages --------------------------------------------------------------------------

void TWritingStrategy::buildEntries()
{
    if (EntriesBuilt)
        return;
    // Current and CurrentScreen point into the entries about to be destroyed, so they are cleared
    // with them.
    Entries.clear();
    Current = nullptr;
    CurrentScreen = nullptr;
    const int userId = DataCenter() ? DataCenter()->CurrentUserId() : 0;
    for (const TCompositions::TKey &key : TCompositions(Channel).TopicTexts(topicId(), userId)) {
        auto entry = std::make_unique<TEntry>();
        entry->Texts.Id = key.Id;
        entry->Texts.HashCode = key.HashCode;
        Entries.push_back(std::move(entry));
    }
    EntriesBuilt = true;
}

int TWritingStrategy::PageCount()
{
    buildEntries();
    return int(Entries.size());
}

int TWritingStrategy::SubPageCount()
{
    return Current ? Current->Texts.Count() : 0;
}

bool TWritingStrategy::PageHasContent(int page, int subPage)
{
    // Reports no content while a load or paint is running, and otherwise for every page except the
    // one now shown.
    if (Busy)
        return false;
    return !(page == PageIndex && subPage == SubPageIndex);
}

void TWritingStrategy::LoadPage(int page)
{
    // Busy also guards against reentry from a paint; the index check comes after buildEntries so
    // it sees the current list.
    if (Busy)
        return;
    Busy = true;
    buildEntries();
    if (page < 0 || page >= int(Entries.size())) {
        Busy = false;
        return;
    }
    Current = Entries[size_t(page)].get();
    if (!Current->Texts.Loaded) {
        // Set before the read, so each entry is read at most once per list build, even when the
        // row has gone.
        Current->Texts.Loaded = true;
        // A row gone since the list was read shows as an empty requirement.
        const TCompositions::TText text =
            TCompositions(Channel).Text(Current->Texts.Id).value_or(TCompositions::TText{});
        Current->Type = text.Type;
        Current->Texts.Title = PageCaption(text.Type, text.WriteDate);
        auto screen = std::make_unique<TText>();
        screen->Id = Current->Texts.Id;
        screen->Content = PageDocument(text.Type, text.Content, Settings().GeneralFontSize);
        Current->Texts.Add(std::move(screen));
    }
    Busy = false;
}

void TWritingStrategy::PaintPage(int page, int subPage)
{
    // An index outside the list clears the view; read-only is lifted only while the text is set.
    // With no texts at all, the hint to press F2 is shown instead of an empty page.
    if (page < 0 || page >= int(Entries.size())) {
        Current = nullptr;
        CurrentScreen = nullptr;
        m_view->setReadOnly(false);
        m_view->setPlainText(
            Entries.empty() ? QStringLiteral("这个题目没有作文要求和范文。按 F2 开始写作文。") : QString());
        m_view->setReadOnly(true);
    } else {
        Current = Entries[size_t(page)].get();
        // A stale subpage index is clamped to the last screen, or to 0 when the entry has none,
        // and SubPageIndex is corrected to match.
        if (subPage >= Current->Texts.Count()) {
            subPage = std::max(0, Current->Texts.Count() - 1);
            SubPageIndex = subPage;
        }
        CurrentScreen = Current->Texts.Get(subPage);
        if (!Busy) {
            Busy = true;
            m_view->setReadOnly(false);
            m_view->clear();
            if (CurrentScreen && !CurrentScreen->Content.isEmpty())
                RichStreamIn(m_view.get(), CurrentScreen->Content);
            m_view->moveCursor(QTextCursor::Start);
            m_view->setReadOnly(true);
            TUser *user = SignedInUser();
            // The title may take five sixths of the host window's width; -1 is passed when there
            // is no host window.
            const int width = World && World->HostWindow() ? World->HostWindow()->width() * 5 / 6 : -1;
            SetBookTitle(QStringLiteral("[%1]").arg(user ? user->UserName : QString())
                             + Trim(Current->Texts.Title),
                         width);
            Busy = false;
            SetStatus(QStringLiteral("记忆分值"), HardnessName(Score));
        }
    }
    // Repainting the view brings it to the front, so while writing, the editor is raised over it
    // again.
    if (Writing && EditorShown)
        showEditor(true);
}

// --- commands -----------------------------------------------------------------------

void TWritingStrategy::Execute(int command)
{
    const int digit = Commands::DigitOf(command);
    if (digit >= 1 && digit <= 5) {
        // A digit without Ctrl is consumed here and never reaches the base commands.
        if (Flags & vocamo::kCtrlFlag)
            ScoreCommand(digit);
        return;
    }
    if (Commands::Is(command, Commands::KeyI))
        DeleteCurrent();
    else if (Commands::Is(command, Commands::F2))
        StartWriting();
    else if (Commands::Is(command, Commands::F3))
        ToggleEditor();
    else
        TQueueStrategy::Execute(command);
}

void TWritingStrategy::ScoreCommand(int number)
{
    if (!Current)
        return;
    // Digit 1 gives score 1 and digits 2 through 5 all give 2. For example, Ctrl+4 sends score 2.
    Score = std::min(2, number);
    SendCompositionHardness(topicId(), Score);
    SetStatus(QStringLiteral("记忆分值"), HardnessName(Score));
}

void TWritingStrategy::showEditor(bool shown)
{
    if (!shown) {
        m_editor->hide();
        // Focus goes back to the view only when it is visible, such as after a Detach.
        if (m_view->isVisible())
            m_view->setFocus();
        return;
    }
    m_editor->show();
    m_editor->raise();
    m_editor->memComposition->setFocus();
}

void TWritingStrategy::StartWriting()
{
    Writing = true;
    showEditor(true);
    EditorShown = true;
}

void TWritingStrategy::ToggleEditor()
{
    if (!Writing)
        return;
    EditorShown = !EditorShown;
    showEditor(EditorShown);
}

bool TWritingStrategy::memCompositionKeyDown(int virtualKey, bool ctrlOnly)
{
    if (virtualKey == kF3Key) {
        ToggleEditor();
        return true;
    }
    if (virtualKey == kEscapeKey) {
        // Setting EditorShown before the toggle makes Esc always hide the editor, even if it was
        // already hidden.
        EditorShown = true;
        ToggleEditor();
        return true;
    }
    if (virtualKey >= '1' && virtualKey <= '5') {
        // The key hook passes no modifier here, so digits typed in the editor change the score
        // without Ctrl.
        ScoreCommand(virtualKey - '0');
        return false; // the digit is typed as well
    }
    if (virtualKey == kFKey && ctrlOnly && World) {
        World->FindWord();
        return true;
    }
    return false;
}

void TWritingStrategy::endWriting()
{
    Writing = false;
    m_editor->memComposition->clear();
    showEditor(false);
    EditorShown = false;
}

void TWritingStrategy::btnOKClick()
{
    if (Ask && !Ask(SaveQuestion()))
        return;
    // The text is trimmed and stored as UTF-8 under a fresh hash, which SaveComposition is given
    // with the same content.
    const QByteArray content = DelphiTrim(m_editor->memComposition->toPlainText()).toUtf8();
    const QString hash = NewUniqueHash();
    const int userId = DataCenter() ? DataCenter()->CurrentUserId() : 0;
    if (TCompositions(Channel).Add(topicId(), userId, content, nowDayNumber(), hash) == 0) {
        // Nothing stored: the text stays in the editor.
        if (Inform)
            Inform(QStringLiteral("作文没有保存成功，请稍后再试。"));
        return;
    }
    SaveComposition(topicId(), content, hash);
    endWriting();
    // Clearing EntriesBuilt makes Activate read the list again, so it includes the new row.
    EntriesBuilt = false;
    PageIndex = 1; // the newest composition follows the requirement
    SubPageIndex = 0;
    Activate();
}

void TWritingStrategy::btnCancelClick()
{
    if (Ask && !Ask(AbandonQuestion()))
        return;
    endWriting();
}

void TWritingStrategy::DeleteCurrent()
{
    // Only the learner's own texts can be deleted; requirements and model essays are left alone.
    if (!Current || Current->Type != TCompositions::Own)
        return;
    if (Ask && !Ask(DeleteQuestion()))
        return;
    const QString hash = Current->Texts.HashCode;
    TCompositions(Channel).Remove(hash);
    // PageCount still counts the old list here, because EntriesBuilt is cleared only afterwards.
    // When the last page is deleted, the first page is shown: with 3 pages and PageIndex 2,
    // PageIndex becomes 0.
    if (PageIndex >= PageCount() - 1)
        PageIndex = 0;
    DeleteComposition(hash);
    EntriesBuilt = false;
    Activate();
}

bool TWritingStrategy::CanClose()
{
    // Closing always asks when Ask is set, whether or not a composition is being written.
    return !Ask || Ask(LeaveQuestion());
}

bool TWritingStrategy::CanDiscard()
{
    return !Writing || !Ask || Ask(LeaveQuestion());
}

void TWritingStrategy::ViewMouseDown(int button, const QPoint &point)
{
    if (!World)
        return;
    if (button == 0) {
        World->CloseWordCard();
        return;
    }
    // A selection takes precedence over the word under the pointer, and the point is mapped from
    // viewport coordinates to screen coordinates for the card.
    QString text = Trim(m_view->textCursor().selectedText());
    if (text.isEmpty())
        text = RichWordAt(m_view.get(), point.x(), point.y());
    World->ShowWordCard(m_view->viewport()->mapToGlobal(point), text);
}
