/*
 * Shows the chosen articles one per page, cut into screens of whole lines, and keeps the learner's
 * marks. buildEntries makes an empty entry per article; LoadPage downloads, unzips and cuts the
 * article; PaintPage streams one screen into the host's text view. Each mark is applied twice, to
 * the screen in the view and to the entry's whole-article document at the same offset, and the
 * whole document is what upload zips and stores under the learner's key. Busy blocks loading,
 * painting, clicks and Save while any of them is running, and an entry's Unsaved flag stays set
 * until an upload of it succeeds.
 */
#include "modes/TextStrategy.h"

#include "controls/Constant.h"
#include "controls/RichEdits.h"
#include "controls/RichText.h"
#include "controls/SimpleGrid.h"
#include "modes/Commands.h"
#include "modes/Foundation.h"
#include "modes/QueueWorld.h"
#include "modes/ReadingScreens.h"
#include "modes/WaitCursor.h"
#include "platform/DateTime.h"
#include "platform/gui/Colors.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "store/DataCenter.h"
#include "store/ObjectStorage.h"
#include "store/Routine.h"
#include "sync/Operations.h"
#include "sync/protocol/ReadingKeys.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QString kFontName = QStringLiteral("宋体");

QString AccountName()
{
    return DataCenter() ? DataCenter()->AccountName() : QString();
}

int Today()
{
    // Whole days only: the fractional part of the day number is dropped before the reading state
    // is sent.
    return int(std::floor(nowDayNumber()));
}

QFont ReadingFont()
{
    QFont font(kFontName);
    font.setPointSize(TTextStrategy::FontSize);
    return font;
}

// The whole text of a document in the reading font and size.
void UseReadingFont(QTextDocument &document)
{
    // Merges rather than replaces the format, so bold, colours and other marks read from the RTF
    // stay and only the family and size are overridden.
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontFamilies({kFontName});
    format.setFontPointSize(TTextStrategy::FontSize);
    all.mergeCharFormat(format);
}

bool IsMarkRed(const QTextCharFormat &format)
{
    // Text with no explicit foreground never counts as red, even if it is drawn in the mark colour
    // by default.
    return format.hasProperty(QTextFormat::ForegroundBrush)
           && vocamo::winFromColor(format.foreground().color()) == TTextStrategy::MarkColour;
}

} // namespace

TTextStrategy::TTextStrategy(TFoundation *foundation, TQueueWorld *world, std::vector<TArticle> chosen)
    : TQueueStrategy(foundation, world, ReadingLayerId), Chosen(std::move(chosen)),
      m_context(std::make_unique<QObject>())
{
    ModeName = QStringLiteral("文章");
    LayerId = ReadingLayerId;
    // Default prompts are message boxes on the host window (or without a parent when there is no
    // world); the header lets tests swap them.
    Ask = [this](const QString &text) { return Confirm(text, World ? World->HostWindow() : nullptr); };
    Inform = [this](const QString &text) { ShowInfo(text, World ? World->HostWindow() : nullptr); };
}

TTextStrategy::~TTextStrategy()
{
    disconnectView();
    // Only entries still flagged Unsaved are tried, and any failure is dropped silently because
    // the layer is going away.
    for (const auto &entry : Entries) {
        if (entry->Unsaved)
            upload(*entry); // the last try; nothing to report to any more
    }
}

QString TTextStrategy::WorkFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder;
}

TRichEdit3 *TTextStrategy::view() const
{
    return World ? World->TextView() : nullptr;
}

void TTextStrategy::connectView()
{
    // Disconnecting first keeps a repeated Attach from connecting the handlers twice; m_context as
    // the receiver lets disconnectView remove only this layer's connections.
    disconnectView();
    if (TRichEdit3 *edit = view()) {
        QObject::connect(edit, &TRichEdit3::OnWordClick, m_context.get(),
                         [this](int button, const QPoint &point) { WordClick(button, point); });
    }
    if (Foundation) {
        Foundation->ConnectContextCommands(m_context.get(), [this](int tag) { MenuAction(tag); });
    }
}

void TTextStrategy::disconnectView()
{
    if (TRichEdit3 *edit = view())
        QObject::disconnect(edit, nullptr, m_context.get(), nullptr);
    if (Foundation)
        QObject::disconnect(Foundation->ContextMenu(), nullptr, m_context.get(), nullptr);
}

void TTextStrategy::Attach()
{
    TQueueStrategy::Attach();
    connectView();
    if (World)
        World->NoNotebook = true;
}

void TTextStrategy::Detach()
{
    TQueueStrategy::Detach();
    disconnectView();
    // Uploads every entry still flagged Unsaved, for example one whose upload failed at an earlier
    // mark.
    Save(); // what could not be uploaded so far
    if (TRichEdit3 *edit = view()) {
        edit->hide();
        // Collapsing the height to zero as well as hiding it leaves no reading view in the way of
        // the next layer.
        edit->resize(edit->width(), 0);
    }
}

void TTextStrategy::Load()
{
    EntriesBuilt = false;
}

void TTextStrategy::Arrange()
{
    TQueueStrategy::Arrange();
    if (!World || !Grid)
        return;
    World->UseSingleColumnGrid();
    // Six pixels of spacing over the font height; the same LineHeight decides how many lines
    // LoadPage puts on a screen.
    LineHeight = QFontMetrics(ReadingFont()).height() + 6;
    const quint32 background = Foundation ? Foundation->BackgroundColor() : 0xFFFFFF;
    for (TRichEdit3 *edit : {World->TextView(), World->SecondTextView()}) {
        edit->setFont(ReadingFont());
        edit->setLineWrapMode(QTextEdit::WidgetWidth);
        edit->setGeometry(Grid->geometry());
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, vocamo::colorFromWin(background));
        edit->setPalette(palette);
    }
    // Both views get the same font, wrap, grid geometry and background, but only the first one is
    // shown and used for reading.
    World->SecondTextView()->hide();
    World->TextView()->show();
    World->TextView()->raise();
}

void TTextStrategy::buildEntries()
{
    // Built once; Load clears EntriesBuilt so the next PageCount or LoadPage rebuilds from Chosen.
    if (EntriesBuilt)
        return;
    Entries.clear();
    // Current and CurrentScreen point into the entries destroyed by clear, so they are reset with
    // them.
    Current = nullptr;
    CurrentScreen = nullptr;
    for (const TArticle &article : Chosen) {
        auto entry = std::make_unique<TEntry>();
        entry->Texts.Id = article.ArticleId;
        entry->Texts.HashCode = article.HashCode;
        entry->Texts.Title = article.Title;
        entry->Texts.Hardness = article.Hardness;
        Entries.push_back(std::move(entry));
    }
    EntriesBuilt = true;
}

int TTextStrategy::PageCount()
{
    buildEntries();
    return int(Entries.size());
}

int TTextStrategy::SubPageCount()
{
    return Current ? Current->Texts.Count() : 0;
}

bool TTextStrategy::PageHasContent(int page, int subPage)
{
    // False while busy, and false for the screen on show unless its page is the first or the last;
    // with 3 pages, page 1 on show gives false, pages 0 and 2 give true.
    if (Busy)
        return false;
    const bool onShow = page == PageIndex && subPage == SubPageIndex;
    return !(onShow && page != 0 && page != PageCount() - 1);
}

bool TTextStrategy::fetch(const QString &hash, QByteArray &bytes)
{
    TObjectStorage *storage = DataCenter() ? DataCenter()->ObjectStorage() : nullptr;
    if (!storage || hash.isEmpty())
        return false;
    const QString work = WorkFolder() + QStringLiteral("/marovek.dat");
    // The work file is deleted first so no earlier download's bytes remain in it.
    QFile::remove(work);
    const QString own = ReadingKeys::LearnerCopy(AccountName(), hash);
    // The learner's marked copy wins when there is an account and the object exists; otherwise the
    // library copy of the same hash is read.
    const QString key =
        !AccountName().isEmpty() && storage->ObjectExists(own) ? own : ReadingKeys::Material(hash);
    QFile file(work);
    if (!storage->GetObject(key, work) || !file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

void TTextStrategy::LoadPage(int page)
{
    if (Busy)
        return;
    buildEntries();
    if (page < 0 || page >= int(Entries.size()))
        return;
    Busy = true;
    Current = Entries[size_t(page)].get();
    bool failed = false;
    if (!Current->Texts.Loaded) {
        // Marked loaded before the download, so a failed article is not fetched again on later
        // visits and keeps its single empty screen.
        Current->Texts.Loaded = true;
        QByteArray bytes;
        failed = !fetch(Current->Texts.HashCode, bytes);
        TRichEdit3 *edit = view();
        if (!failed && edit) {
            UnzipStream(bytes); // a damaged archive is taken as the text itself
            auto article = std::make_unique<QTextDocument>();
            article->setDefaultFont(ReadingFont());
            article->setDocumentMargin(edit->document()->documentMargin());
            QTextCursor cursor(article.get());
            vocamo::RtfReader::insert(cursor, bytes);
            UseReadingFont(*article);
            // Before the view is laid out its viewport width can be zero, so the widget width
            // stands in; the article must wrap at the view's width for the cut lines to match what
            // the view shows.
            const int width = edit->viewport()->width() > 0 ? edit->viewport()->width() : edit->width();
            article->setTextWidth(width);
            for (TScreenCut &cut : CutIntoLineScreens(*article, LinesPerScreen(edit->height(), LineHeight))) {
                auto text = std::make_unique<TText>();
                text->Id = Current->Texts.Id;
                text->Content = std::move(cut.Rtf);
                Current->Texts.Add(std::move(text));
                // Starts holds each screen's character offset in the whole article; applyFormat
                // adds it to map a screen position back into the article.
                Current->Starts.push_back(cut.Start);
            }
            Current->Article = std::move(article);
        }
        // Every entry keeps at least one screen, so PaintPage always has a screen to show and
        // SubPageCount never returns zero for a loaded page.
        if (Current->Texts.Count() == 0) {
            auto empty = std::make_unique<TText>();
            empty->Id = Current->Texts.Id;
            Current->Texts.Add(std::move(empty));
            Current->Starts.push_back(0);
        }
    }
    Busy = false;
    // Said once the empty screen is on show, not in the middle of the page change.
    if (failed) {
        // The timer's context is m_context, so the notice is dropped if the layer is destroyed
        // before the event loop runs it.
        QTimer::singleShot(0, m_context.get(), [this] {
            if (Inform)
                Inform(QStringLiteral("文章下载失败"));
        });
    }
}

void TTextStrategy::PaintPage(int page, int subPage)
{
    if (page < 0 || page >= int(Entries.size()))
        return;
    Current = Entries[size_t(page)].get();
    if (subPage >= Current->Texts.Count()) {
        // A subPage past the end shows the last screen and SubPageIndex follows; with 4 screens a
        // request for 6 shows screen 3.
        subPage = std::max(0, Current->Texts.Count() - 1);
        SubPageIndex = subPage;
    }
    CurrentScreen = Current->Texts.Get(subPage);
    m_screenIndex = subPage;
    TRichEdit3 *edit = view();
    if (Busy || !edit)
        return;
    Busy = true;
    // The view is writable only while it is cleared and refilled, so the reader cannot edit the
    // screen.
    edit->setReadOnly(false);
    edit->clear();
    if (CurrentScreen && !CurrentScreen->Content.isEmpty())
        RichStreamIn(edit, CurrentScreen->Content);
    edit->moveCursor(QTextCursor::Start);
    edit->setReadOnly(true);
    edit->show();
    edit->raise();
    // The title is limited to five sixths of the host's width, or -1 when there is no host window.
    const int width = World->HostWindow() ? World->HostWindow()->width() * 5 / 6 : -1;
    SetBookTitle(QStringLiteral("[%1]").arg(AccountName()) + Trim(Current->Texts.Title), width);
    Busy = false;
    SetStatus(QStringLiteral("记忆分值"), HardnessName(Current->Texts.Hardness));
    sendReading();
}

void TTextStrategy::sendReading()
{
    if (Current)
        SendReadingState(Current->Texts.Id, Current->Texts.Hardness, Today());
}

void TTextStrategy::Execute(int command)
{
    const int digit = Commands::DigitOf(command);
    if (digit >= 1 && digit <= 5) {
        if ((Flags & vocamo::kCtrlFlag) && Current) {
            // Any of Ctrl+1 to Ctrl+5 stores at most 2: Ctrl+1 gives 1, Ctrl+2 to Ctrl+5 all give
            // 2. Digits without Ctrl are still consumed and never reach the base class.
            Current->Texts.Hardness = std::min(digit, 2);
            sendReading();
            SetStatus(QStringLiteral("记忆分值"), HardnessName(Current->Texts.Hardness));
        }
        return;
    }
    TQueueStrategy::Execute(command);
}

bool TTextStrategy::CanClose()
{
    return !Ask || Ask(QStringLiteral("您是否退出阅读？"));
}

// --- marks --------------------------------------------------------------------------

void TTextStrategy::applyFormat(int from, int to, const QTextCharFormat &format)
{
    TRichEdit3 *edit = view();
    if (!edit || !Current || from >= to)
        return;
    QTextCursor cursor(edit->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
    // The same characters of the whole article, where the marks are kept.
    const int screen = m_screenIndex;
    // Positions past the article's end are clamped to its last character; e.g. a screen starting
    // at 1200 with a selection 5..9 marks 1205..1209 in the article.
    if (Current->Article && size_t(screen) < Current->Starts.size()) {
        const int start = Current->Starts[size_t(screen)];
        const int end = Current->Article->characterCount() - 1;
        QTextCursor whole(Current->Article.get());
        whole.setPosition(std::min(start + from, end));
        whole.setPosition(std::min(start + to, end), QTextCursor::KeepAnchor);
        whole.mergeCharFormat(format);
    }
    Current->Unsaved = true;
    // The screen's stored RTF is rewritten too, so coming back to this screen shows the mark
    // without reloading the article.
    storeScreen();
}

void TTextStrategy::applyToSelection(const QTextCharFormat &format)
{
    TRichEdit3 *edit = view();
    if (!edit || !edit->textCursor().hasSelection())
        return;
    const QTextCursor selection = edit->textCursor();
    applyFormat(selection.selectionStart(), selection.selectionEnd(), format);
    // The selection is cleared after formatting so the highlight colour of the selection does not
    // hide the new mark.
    QTextCursor cleared = edit->textCursor();
    cleared.clearSelection();
    edit->setTextCursor(cleared);
    Save();
}

void TTextStrategy::storeScreen()
{
    if (TRichEdit3 *edit = view(); edit && CurrentScreen)
        CurrentScreen->Content = vocamo::RtfWriter::write(*edit->document());
}

void TTextStrategy::WordClick(int button, const QPoint &point)
{
    TRichEdit3 *edit = view();
    if (!World || !edit || Busy)
        return;
    if (button == 0) {
        World->CloseWordCard();
        int start = 0, end = 0;
        if (!RichWordSpanAt(edit, point.x(), point.y(), start, end))
            return;
        QTextCursor word(edit->document());
        word.setPosition(start);
        word.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        // Toggle: a word already in the mark red goes back to the settings' font colour, any other
        // word becomes red.
        format.setForeground(IsMarkRed(word.charFormat()) ? vocamo::colorFromWin(Settings().FontColor)
                                                          : vocamo::colorFromWin(MarkColour));
        applyFormat(start, end, format);
        QTextCursor caret(edit->document());
        // The caret goes inside the word, one character past its start, leaving no selection
        // behind.
        caret.setPosition(start + 1);
        edit->setTextCursor(caret);
        Save();
        return;
    }
    const QPoint global = edit->viewport()->mapToGlobal(point);
    // A right click with a non-blank selection always opens the menu for the selection; without
    // one, a word under the pointer gets the word card and blank space gets the menu without
    // selection items.
    if (!Trim(edit->textCursor().selectedText()).isEmpty()) {
        showMenu(global, true);
        return;
    }
    const QString word = RichWordAt(edit, point.x(), point.y());
    if (!word.isEmpty())
        World->ShowWordCard(global, word);
    else
        showMenu(global, false);
}

void TTextStrategy::showMenu(const QPoint &globalPos, bool withSelection)
{
    PopTextMenu(view(), globalPos, withSelection);
}

void TTextStrategy::MenuAction(int tag)
{
    TRichEdit3 *edit = view();
    if (!edit || !World)
        return;
    const QTextCursor selection = edit->textCursor();
    switch (tag) {
    // Tags 2 and 10 act directly; every other tag is turned into a character format by
    // TextMenuFormat and applied to the selection only when it yields one.
    case 2: World->ShowWordCard(QCursor::pos(), Trim(selection.selectedText())); return;
    case 10: edit->copy(); return;
    default: break;
    }
    QTextCharFormat format;
    if (TextMenuFormat(tag, selection.charFormat(), format))
        applyToSelection(format);
}

void TTextStrategy::PensChanged()
{
    // Re-applies the highlight (tag 7) with the newly chosen pen to the current selection; with no
    // selection applyToSelection does nothing.
    MenuAction(7);
}

bool TTextStrategy::upload(TEntry &entry)
{
    TObjectStorage *storage = DataCenter() ? DataCenter()->ObjectStorage() : nullptr;
    // Needs an account and a whole-article document; entries that never loaded or failed to load
    // have no Article and are never uploaded.
    if (!storage || !entry.Article || AccountName().isEmpty())
        return false;
    const QByteArray archive =
        ZipBytes(vocamo::RtfWriter::write(*entry.Article), entry.Texts.HashCode + QStringLiteral(".rtf"));
    const QString work = WorkFolder() + QStringLiteral("/marovek.dat");
    QSaveFile file(work);
    // QSaveFile writes the archive only when commit succeeds, so a partial write never replaces
    // the work file.
    if (archive.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size()
        || !file.commit())
        return false;
    if (!storage->PutObject(work, ReadingKeys::LearnerCopy(AccountName(), entry.Texts.HashCode)))
        return false;
    // Unsaved is cleared only here, after the bucket accepted the object; every earlier return
    // leaves it set for the next Save or the destructor.
    entry.Unsaved = false;
    return true;
}

bool TTextStrategy::Save()
{
    // Refused while a page is loading or painting or another Save is running; the false return
    // leaves every Unsaved flag as it was.
    if (Busy)
        return false;
    Busy = true;
    bool all = true;
    {
        // The wait cursor is scoped to the upload loop, so it is restored before Busy is cleared.
        TWaitCursor wait;
        for (const auto &entry : Entries) {
            if (entry->Unsaved && !upload(*entry))
                all = false;
        }
    }
    Busy = false;
    return all;
}
