/*
 * Shows the dictionary note of one word, cut into pages the height of the text view. LoadPage runs
 * once after each Load: it reads the note from the data centre, unpacks and deciphers it, renders
 * the RTF at a fixed size into a document as wide as the view, and stores the screen-sized pieces
 * in Screens. PaintPage then streams one piece into the text view. The view's word and link clicks
 * are connected in Attach and dropped in Detach and in the destructor, all through m_viewContext
 * as the receiver.
 */
#include "modes/DictionarysStrategy.h"

#include "controls/RichEdits.h"
#include "controls/RichText.h"
#include "controls/SimpleGrid.h"
#include "modes/Commands.h"
#include "modes/Foundation.h"
#include "modes/NoteScreens.h"
#include "modes/QueueWorld.h"
#include "modes/WaitCursor.h"
#include "platform/gui/Colors.h"
#include "platform/rtf/RtfReader.h"
#include "store/ContentKeys.h"
#include "store/DataCenter.h"
#include "store/Routine.h"

#include <QDesktopServices>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The view's font and the size forced over the whole rendered note both use this value, so the
// pages are cut at the size that is shown.
constexpr int NoteFontSize = 12;

QFont noteFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(NoteFontSize);
    return font;
}

} // namespace

TDictionarysStrategy::TDictionarysStrategy(TFoundation *foundation, TQueueWorld *world,
                                           std::unique_ptr<TWord> word)
    : TQueueStrategy(foundation, world, DictionaryLayerId), Word(std::move(word)),
      OpenUrl([](const QUrl &url) { QDesktopServices::openUrl(url); }),
      m_viewContext(std::make_unique<QObject>())
{
    ModeName = QStringLiteral("词典");
}

TDictionarysStrategy::~TDictionarysStrategy()
{
    disconnectView();
}

void TDictionarysStrategy::connectView()
{
    if (!World || !World->TextView())
        return;
    // Disconnecting first keeps repeated Attach calls from doubling the connections, which would
    // run every click twice.
    disconnectView();
    TRichEdit3 *view = World->TextView();
    QObject::connect(view, &TRichEdit3::OnWordClick, m_viewContext.get(),
                     [this](int button, const QPoint &point) { WordClick(button, point); });
    QObject::connect(view, &TRichEdit3::OnLinkClick, m_viewContext.get(),
                     [this](const QString &target) { LinkClick(target); });
}

void TDictionarysStrategy::disconnectView()
{
    if (World && World->TextView())
        QObject::disconnect(World->TextView(), nullptr, m_viewContext.get(), nullptr);
}

void TDictionarysStrategy::Attach()
{
    TQueueStrategy::Attach();
    connectView();
}

void TDictionarysStrategy::Detach()
{
    TQueueStrategy::Detach();
    disconnectView();
    // The view goes back to no height, as the host made it, so that it covers nothing of
    // the layer below.
    if (World && World->TextView()) {
        World->TextView()->hide();
        World->TextView()->resize(World->TextView()->width(), 0);
    }
}

void TDictionarysStrategy::Load()
{
    // Clearing Loaded makes the next LoadPage rebuild the screens for the current Word.
    Screens.Clear();
    CurrentText = nullptr;
    Loaded = false;
}

void TDictionarysStrategy::Arrange()
{
    TQueueStrategy::Arrange();
    if (!World || !Grid)
        return;
    World->UseTitledGrid(0);
    Grid->SetUnderlineMark(true);
    Grid->SetFirstLineMark(false);
    const quint32 background = Foundation ? Foundation->BackgroundColor() : 0xFFFFFF;
    // Both views get the same font, geometry and background, but only the first is shown.
    for (TRichEdit3 *view : {World->TextView(), World->SecondTextView()}) {
        view->setFont(noteFont());
        view->setGeometry(Grid->geometry());
        view->setLineWrapMode(QTextEdit::WidgetWidth);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, vocamo::colorFromWin(background));
        view->setPalette(palette);
        view->setReadOnly(true);
    }
    World->SecondTextView()->hide();
    World->TextView()->show();
    World->TextView()->raise();
    World->TextView()->update();
}

QByteArray TDictionarysStrategy::NoteStream()
{
    if (!Word || !DataCenter())
        return {};
    // The result is empty when there is no word, no data centre or no stored note, or when
    // unpacking fails.
    QByteArray note = DataCenter()->LoadWordNote(Word->WordId);
    if (note.isEmpty() || !UnpackAndDecipher(note, ContentKeys::Bytes(ContentKeys::DictionaryNote)))
        return {};
    return note;
}

void TDictionarysStrategy::LoadPage(int)
{
    // Loaded is set before the work starts, so a failed load is not retried until the next Load.
    if (Loaded)
        return;
    Loaded = true;
    TWaitCursor wait;
    Screens.Clear();
    const QByteArray note = NoteStream();
    if (!note.isEmpty() && World && World->TextView()) {
        const quint32 background = Foundation ? Foundation->BackgroundColor() : 0xFFFFFF;
        QTextDocument document;
        document.setDefaultFont(noteFont());
        QTextCursor cursor(&document);
        vocamo::RtfReader::insert(cursor, PrepareNote(note, background));
        cursor.select(QTextCursor::Document);
        QTextCharFormat size;
        size.setFontPointSize(NoteFontSize);
        // The fixed point size is merged over the whole document and overrides any sizes the RTF
        // sets, so the measured heights match the view.
        cursor.mergeCharFormat(size);
        const QTextEdit *view = World->TextView();
        document.setDocumentMargin(view->document()->documentMargin());
        // The view's margin and viewport width are used, falling back to the widget size while the
        // viewport is still 0, so the cuts fall where the view breaks its lines.
        document.setTextWidth(view->viewport()->width() > 0 ? view->viewport()->width() : view->width());
        const int pageHeight = view->viewport()->height() > 0 ? view->viewport()->height() : view->height();
        for (QByteArray &screen : CutIntoScreens(document, pageHeight)) {
            auto text = std::make_unique<TText>();
            text->Id = Word ? Word->WordId : 0;
            text->Content = std::move(screen);
            Screens.Add(std::move(text));
        }
    }
    // At least one screen always exists, empty if need be, so PageCount is at least 1.
    if (Screens.Count() == 0) {
        auto empty = std::make_unique<TText>();
        empty->Id = Word ? Word->WordId : 0;
        Screens.Add(std::move(empty));
    }
    NoteLoaded();
}

int TDictionarysStrategy::PageCount()
{
    return Screens.Count();
}

bool TDictionarysStrategy::PageHasContent(int page, int subPage)
{
    return page >= 0 && page < PageCount() && subPage == 0;
}

void TDictionarysStrategy::PaintPage(int page, int)
{
    if (!World || !Grid || !Word)
        return;
    RefreshCurrentWord();
    const TConfig &config = Settings();
    World->SetTitle(Word->Name, Word->Symbol,
                    Word->RelationCount < 1 ? config.FontColor : config.SecondFontColor, Word->Meaning);
    SetStatus(QStringLiteral("单词关联"), Word->Markers());
    Grid->SetShowSelection(false);
    Grid->SetRowCount(1);
    Grid->Cell(0, 0)->Reset(); // the grid's font and the host background
    Grid->Cell(1, 0)->Reset();
    CurrentText = Screens.Get(page);
    TRichEdit3 *view = World->TextView();
    if (!CurrentText) {
        // When there is no text for the page, the row shrinks to 1 pixel and the view is cleared.
        Grid->SetRowHeight(0, 1);
        view->clear();
    } else {
        Grid->SetRowHeight(0, Grid->height() - 10);
        // The view is writable only while the page streams in; the cursor then goes to the start
        // so the view opens at the top.
        view->setReadOnly(false);
        view->clear();
        if (!CurrentText->Content.isEmpty())
            RichStreamIn(view, CurrentText->Content);
        view->moveCursor(QTextCursor::Start);
        view->setReadOnly(true);
    }
    TUser *user = SignedInUser();
    // Without a signed-in user the title translation is shown.
    ShowTitleTranslation(user ? user->DictionaryTrans : true);
}

bool TDictionarysStrategy::titleTranslationShown() const
{
    return World && World->TitleTranslationVisible();
}

void TDictionarysStrategy::ShowTitleTranslation(bool show)
{
    if (!World)
        return;
    World->SetTitleTranslationVisible(show);
    SetStatus(QStringLiteral("显示状态"), show ? QStringLiteral("V") : QString());
}

void TDictionarysStrategy::ToggleDictionaryTranslation()
{
    TUser *user = SignedInUser();
    if (!user)
        return;
    // The choice is stored on the user, so later paints keep it.
    user->DictionaryTrans = !user->DictionaryTrans;
    ShowTitleTranslation(user->DictionaryTrans);
}

void TDictionarysStrategy::Execute(int command)
{
    // Space and U flip only what is shown; F hides and S shows; V also flips the user's stored
    // preference.
    if (Commands::Is(command, Commands::Space) || Commands::Is(command, Commands::KeyU))
        ShowTitleTranslation(!titleTranslationShown());
    else if (Commands::Is(command, Commands::KeyF))
        ShowTitleTranslation(false);
    else if (Commands::Is(command, Commands::KeyS))
        ShowTitleTranslation(true);
    else if (Commands::Is(command, Commands::KeyV))
        ToggleDictionaryTranslation();
    else
        TQueueStrategy::Execute(command);
}

void TDictionarysStrategy::WordClick(int button, const QPoint &point)
{
    if (!World)
        return;
    TRichEdit3 *view = World->TextView();
    // A left click (0) closes any open word card and pronounces the word under the point, but only
    // when PronounceOnClick is set; a right click (1) opens a card at the point for the selection,
    // or else for the word under the point.
    if (button == 0 && Settings().PronounceOnClick) {
        World->CloseWordCard();
        PlayText(RichWordAt(view, point.x(), point.y()));
    } else if (button == 1) {
        QString text = view->textCursor().selectedText();
        if (text.isEmpty())
            text = RichWordAt(view, point.x(), point.y());
        World->ShowWordCard(view->viewport()->mapToGlobal(point), text);
    }
}

void TDictionarysStrategy::LinkClick(const QString &target)
{
    if (!World)
        return;
    const QString prefix = ContentKeys::Text(ContentKeys::WordLinkPrefix);
    // The prefix may appear anywhere in the target, and the trimmed rest names the word; LinkWord
    // becomes null without a signed-in user or with an empty name, and the linked dictionary opens
    // in either case.
    const qsizetype at = target.indexOf(prefix);
    if (at >= 0) {
        const QString name = target.mid(at + prefix.size()).trimmed();
        TUser *user = SignedInUser();
        LinkWord = user && !name.isEmpty() ? user->FindWord(name) : nullptr;
        World->OpenLinkedDictionary();
        return;
    }
    const QUrl url(target);
    // Any other target is opened only when it is a valid http or https address.
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
        TWaitCursor wait;
        OpenUrl(url);
    }
}
