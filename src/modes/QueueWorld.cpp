/*
 * Hosts the stack of study layers and the controls they share on the host window: a status board,
 * a tool panel with an overflow menu, a word grid, two rich edits, three heading labels and an
 * answer panel, all created once in the constructor. Keys go first to the top layer and then to
 * the global handling here, which opens dictionary, example, word-info, spell-drill, statistics,
 * search, reading, writing and exercise layers by filling a TLayerRequest and passing it to
 * LayerFactory. One host timer drives the clock and flashing on the status board, and layers
 * register their own tick listeners on it by an owner pointer. Opening a book or choosing a study
 * track replaces every layer with a mode built by BookModeFactory; the window shape, size and
 * position are also set from here.
 */
#include "modes/QueueWorld.h"

#include "controls/Constant.h"
#include "controls/MarovekComponent.h"
#include "controls/RichEdits.h"
#include "controls/SimpleGrid.h"
#include "controls/Symbols.h"
#include "dialogs/Articlefrm.h"
#include "dialogs/Grammarfrm.h"
#include "dialogs/Recordfrm.h"
#include "dialogs/SearchWordfrm.h"
#include "dialogs/Writingfrm.h"
#include "exam/Question.h"
#include "modes/Commands.h"
#include "modes/ModeFactory.h"
#include "platform/gui/Colors.h"
#include "platform/gui/KeyCodes.h"
#include "store/DataCenter.h"
#include "store/Routine.h"
#include "store/Word.h"
#include "sync/Operations.h"
#include "sync/protocol/Protocol.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPolygon>
#include <QScreen>
#include <QStyle>
#include <QTime>
#include <QWidget>

#include <algorithm>

namespace {

TDataCenter &Centre()
{
    return *DataCenter();
}

TConfig &Config()
{
    return DataCenter()->Config;
}

QString Trimmed(const QString &text)
{
    return TCustomSymbol::TrimBlanks(text);
}

// True only when the top layer is an exercise or subjective layer and the settings' Examining flag
// is set; FindWord and ShowWordCard do nothing then.
bool IsExamining(const TQueueWorld &world)
{
    return (world.TopIs(TLayerKind::Exercise) || world.TopIs(TLayerKind::Subjective)) && Config().Examining;
}

// Turns the application's hover hints into calls of the host's hint handler: a widget
// with a tool tip that the mouse enters shows its hint, as the original program's
// application hint event did.
class THintFilter : public QObject
{
public:
    explicit THintFilter(TQueueWorld *world) : m_world(world) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the Enter event of a widget that has a non-empty tool tip reaches the handler, and
        // only while HintHandler is set.
        if (event->type() == QEvent::Enter && m_world->HintHandler) {
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && !widget->toolTip().isEmpty())
                m_world->HintHandler(widget->toolTip());
        }
        // Never consumes the event, so every watched object still gets its own Enter.
        return false;
    }

private:
    TQueueWorld *m_world;
};

} // namespace

// --- TQueueWorld: creation --------------------------------------------------------

TQueueWorld::TQueueWorld(TFoundation *foundation) : TStrategy(foundation)
{
    // OpenBook and pushRequest call these members, so replacing them changes which layer objects
    // get built without touching the openers.
    BookModeFactory = CreateBookMode;
    LayerFactory = CreateLayer;
    // The chosen articles are written only on Accepted; without a foundation the dialog gets
    // 0xFFFFFF as its background colour.
    ChooseArticles = [this](std::vector<TArticle> &chosen) {
        TfrmArticle dialog(HostWindow(), Foundation ? Foundation->BackgroundColor() : 0xFFFFFF);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = dialog.Chosen();
        return true;
    };
    ChooseTopic = [this](QString &result) {
        TfrmWriting dialog(HostWindow(), Foundation ? Foundation->BackgroundColor() : 0xFFFFFF);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        result = dialog.Result;
        return true;
    };
    // Until something replaces this, PlayWord and PlayRecording always return before reaching a
    // player.
    HasAudioOutput = [] { return false; };
    // createControls must come first: LoadLayoutElements reads through m_status, which it creates.
    createControls();
    LoadLayoutElements();
    // The filter watches the whole application; the destructor removes it before anything it
    // reaches goes.
    m_hintFilter = std::make_unique<THintFilter>(this);
    if (qApp)
        qApp->installEventFilter(m_hintFilter.get());
}

TQueueWorld::~TQueueWorld()
{
    if (qApp && m_hintFilter)
        qApp->removeEventFilter(m_hintFilter.get());
    // Cleared before the layers are freed so no hover hint is passed on during teardown.
    HintHandler = nullptr;
    m_bookMenu.reset();
    // The timer is disabled before FreeLayers so no tick reaches a layer while it is being
    // destroyed; the listeners still registered are dropped after the layers are gone.
    m_timer->SetEnabled(false);
    FreeLayers();
    m_timer->RemoveAllListeners();
    m_card.reset();
    for (auto &entry : m_pictures)
        delete entry.second.data();
    m_pictures.clear();
    // The controls are children of the host window, which outlives the host.
    m_status.reset();
    m_tools.reset();
    delete m_answerPanel;
    delete m_textView2;
    if (m_grid) {
        m_grid->SetRowCount(0);
        delete m_grid;
    }
}

QWidget *TQueueWorld::HostWindow() const
{
    return Foundation ? Foundation->HostWindow() : nullptr;
}

// Builds every shared control on the host window once; the host timer starts disabled at
// ShowInterval and calls hostTick, and word-card buttons come back through WordCardButton.
void TQueueWorld::createControls()
{
    QWidget *host = HostWindow();
    m_status = std::make_unique<TStatusBoard>(host);
    m_timer = std::make_unique<THostTimer>([this] { hostTick(); });
    m_timer->SetInterval(ShowInterval);
    m_timer->SetEnabled(false);
    m_card = std::make_unique<TWordCardController>([this](int tag) { WordCardButton(tag); });

    // The grid starts hidden with one row of height 1; the Use...Grid presets later give it its
    // columns and line height.
    m_grid = new TSimpleGrid(host);
    m_grid->SetRowCount(1);
    m_grid->SetRowHeight(0, 1);
    m_grid->SetVisible(false);
    m_grid->raise();

    m_tools = std::make_unique<TToolPanel>(
        host, [this](int key, QWidget *source, bool ctrlDown) { ToolClick(key, source, ctrlDown); });
    m_answerPanel = new TTransparentPanel(host);
    m_answerPanel->hide();

    // Controls are registered by name ("主界面", "阅读" and the labels' object names) so they can be
    // looked up by those names.
    RegisterControl(QStringLiteral("主界面"), host);
    m_textView = new TRichEdit3(host);
    m_textView2 = new TRichEdit3(host);
    for (TRichEdit3 *view : {m_textView, m_textView2}) {
        view->hide();
        view->setFrameShape(QFrame::NoFrame);
        // Both rich edits start hidden, frameless and with zero height.
        view->resize(view->width(), 0);
    }
    RegisterControl(QStringLiteral("阅读"), m_textView);

    m_titleWord = MakeSymbolLabel(QStringLiteral("lblExampleWord"), host);
    QFont wordFont(QStringLiteral("Arial"));
    wordFont.setPointSize(20);
    m_titleWord->setFont(wordFont);
    m_titleWord->SetSymbolFontSize(14);
    m_titleTrans = MakeSymbolLabel(QStringLiteral("lblExampleTrans"), host);
    QFont transFont(QStringLiteral("Arial"));
    transFont.setPointSize(14);
    m_titleTrans->setFont(transFont);
    m_titleLine = MakeSymbolLabel(QStringLiteral("lblExampleDecorate1"), host);
    m_titleLine->SetColor(0xFFFF00);
    m_titleLine->SetTransparent(false);
    for (TWordSymbol *label : {m_titleWord, m_titleTrans, m_titleLine}) {
        label->SetLayout(TCustomSymbol::TTextLayout::Bottom);
        label->hide();
        RegisterControl(label->objectName(), label);
    }
    // Runs after the host window is registered.
    m_status->CreateStatusLabels();
}

void TQueueWorld::LoadLayoutElements()
{
    m_status->LoadLayoutElements(DataCenter() ? DataCenter()->CurrentUser : nullptr);
}

// Example: a host of 800 × 600 with the tool panel gives the panel (45, 50, 726, 24) and the grid
// (45, 74, 726, 476); without it the grid is (45, 50, 726, 500). The status board is then placed
// around that grid rectangle.
void TQueueWorld::ArrangeStatus(bool showToolPanel)
{
    QWidget *host = HostWindow();
    if (!host)
        return;
    const int w = host->width();
    const int h = host->height();
    QRect grid;
    if (showToolPanel) {
        m_tools->SetGeometry(QRect(45, 50, w - 74, 24));
        grid = QRect(45, 74, w - 74, h - 124);
    } else {
        grid = QRect(45, 50, w - 74, h - 100);
    }
    m_grid->SetBounds(grid.left(), grid.top(), grid.width(), grid.height());
    m_status->ArrangeStatus(grid);
}

QLabel *TQueueWorld::PictureControl(int number)
{
    // Labels are looked up by their number as text, one per number, made lazily on first use.
    const QString key = QString::number(number);
    for (const auto &[name, control] : m_pictures) {
        // An entry whose control is null is passed over, so a fresh label is appended under the
        // same key and the old entry stays in the list.
        if (name == key && control)
            return control;
    }
    auto *label = new QLabel(HostWindow()); // owned by the host window
    label->setObjectName(QStringLiteral("WordPic") + key);
    label->setScaledContents(true);
    label->hide();
    m_pictures.emplace_back(key, label);
    return label;
}

void TQueueWorld::HidePictures()
{
    for (const auto &entry : m_pictures) {
        if (entry.second) {
            entry.second->hide();
            // Drops every signal connection of each label, so click handlers a layer attached do
            // not carry over to the next user of the picture.
            entry.second->disconnect();
        }
    }
}

void TQueueWorld::SetTitleTranslationVisible(bool visible)
{
    m_titleTrans->setVisible(visible);
}

bool TQueueWorld::TitleTranslationVisible() const
{
    return m_titleTrans->isVisible();
}

void TQueueWorld::HideAnswerPanel()
{
    if (m_answerPanel)
        m_answerPanel->hide();
}

void TQueueWorld::ResizeWindow(int width, int height, bool asked)
{
    QWidget *host = HostWindow();
    // A call with the remembered size does nothing unless asked is true; a real resize also
    // reapplies the window mask.
    if (!host || (!asked && width == m_rememberedWidth && height == m_rememberedHeight))
        return;
    host->resize(width, height);
    m_rememberedWidth = width;
    m_rememberedHeight = height;
    ReshapeWindow();
}

// --- TStrategy overrides ----------------------------------------------------------

void TQueueWorld::Attach()
{
    // Only connects the host timer; it stays disabled until RestartTimer or Flash.
    m_timer->Connect();
}

void TQueueWorld::Execute(int command)
{
    // The top layer performs the code first; afterwards the keys below are also handled here, so
    // one key can act in both places.
    const int code = TranslateCommand(command);
    if (TQueueStrategy *top = TopLayer())
        top->Perform(code, Flags);
    const bool ctrl = Flags & vocamo::kCtrlFlag;
    // Esc pops the top layer, B searches antonyms (relation 2) and Z synonyms (relation 1); E and
    // U act only without Ctrl, F only with it.
    if (Commands::Is(code, Commands::Esc))
        PopLayer();
    else if (Commands::Is(code, Commands::KeyB))
        SearchRelated(2);
    else if (Commands::Is(code, Commands::KeyE)) {
        if (!ctrl)
            OpenDictionary();
    } else if (Commands::Is(code, Commands::KeyF)) {
        if (ctrl)
            FindWord();
    } else if (Commands::Is(code, Commands::KeyP))
        OpenSpellDrill();
    else if (Commands::Is(code, Commands::KeyU)) {
        if (!ctrl)
            OpenStatistics();
    } else if (Commands::Is(code, Commands::KeyW))
        PlayWord(CurrentWord());
    else if (Commands::Is(code, Commands::KeyZ))
        SearchRelated(1);
}

void TQueueWorld::Show()
{
    // With a layer open, showing just reactivates it; otherwise the signed-in user's books are
    // loaded and the first one opened, and with no user or no books nothing is opened.
    if (TQueueStrategy *top = TopLayer()) {
        top->Activate();
        return;
    }
    TUser *user = DataCenter() ? DataCenter()->CurrentUser : nullptr;
    if (user) {
        user->LoadBooks();
        if (TUserBook *book = user->BookByIndex(0))
            OpenBook(book);
    }
}

void TQueueWorld::Repaint()
{
    if (TQueueStrategy *top = TopLayer())
        top->Repaint();
}

void TQueueWorld::Load()
{
    // Loading drops every layer.
    FreeLayers();
}

void TQueueWorld::Arrange()
{
    m_titleWord->hide();
    m_titleTrans->hide();
    m_titleLine->hide();
    if (TQueueStrategy *top = TopLayer())
        top->Arrange();
}

// --- layers -----------------------------------------------------------------------

void TQueueWorld::FreeLayers()
{
    m_layers.FreeLayers();
}

void TQueueWorld::Push(std::unique_ptr<TQueueStrategy> mode)
{
    m_layers.Push(std::move(mode));
}

void TQueueWorld::PopLayer()
{
    m_layers.PopLayer();
}

bool TQueueWorld::TopIs(TLayerKind kind) const
{
    // False on an empty stack.
    TQueueStrategy *top = TopLayer();
    return top && top->Kind() == kind;
}

TWord *TQueueWorld::CurrentWord() const
{
    TQueueStrategy *top = TopLayer();
    return top ? top->CurrentWord() : nullptr;
}

TWord *TQueueWorld::PopupWord() const
{
    return m_card->PopupWord();
}

// --- books ------------------------------------------------------------------------

void TQueueWorld::OpenBook(TUserBook *book)
{
    // Every layer is freed first, so the book mode becomes the only layer; the account setting
    // stores the category of the current study track.
    FreeLayers();
    const int track = DataCenter()->StudyTrack;
    std::unique_ptr<TQueueStrategy> mode = BookModeFactory(*this, track, book);
    SetAccountField(Protocol::FieldOp::Setting, QStringLiteral("User_VocamoContent"),
                    TDataCenter::CategoryOfTrack(track));
    Push(std::move(mode));
}

void TQueueWorld::BookMenu()
{
    // One menu is reused; clear removes the previous four actions before they are rebuilt, so
    // their connections go with them.
    if (!m_bookMenu)
        m_bookMenu = std::make_unique<QMenu>();
    m_bookMenu->clear();
    const char *captions[] = {"英文到中文", "中文到英文", "单词拼写", "单词听写"};
    for (int tag = 0; tag < 4; ++tag) {
        QAction *item = m_bookMenu->addAction(QString::fromUtf8(captions[tag]));
        item->setObjectName(QStringLiteral("mmiBook%1").arg(tag));
        item->setData(tag);
        item->setCheckable(true);
        // Tags 0..3 are the four tracks; the current StudyTrack is shown checked.
        item->setChecked(tag == DataCenter()->StudyTrack);
        QObject::connect(item, &QAction::triggered, m_bookMenu.get(), [this, tag] { ChooseStudyTrack(tag); });
    }
    QWidget *host = HostWindow();
    const QPoint origin = host ? host->mapToGlobal(QPoint(0, 30)) : QPoint(0, 30);
    // Pops up at the cursor's x and at 30 pixels below the host's top edge, in global coordinates.
    m_bookMenu->popup(QPoint(QCursor::pos().x(), origin.y()));
}

void TQueueWorld::ChooseStudyTrack(int track)
{
    // Every layer is replaced: none goes with unsaved work the learner wants to keep.
    for (int i = LayerCount() - 1; i >= 0; --i) {
        // Checked from the top layer down: one refusing layer leaves the track and every layer
        // unchanged.
        if (!LayerAt(i)->CanDiscard())
            return;
    }
    DataCenter()->StudyTrack = track;
    TUser *user = DataCenter()->CurrentUser;
    // With no books the track still changes but the layers stay as they were.
    if (user && user->BookCount() > 0)
        OpenBook(user->BookByIndex(0));
}

TUserBook *TQueueWorld::NotebookBook() const
{
    // NoNotebook turns the notebook off for every caller.
    if (NoNotebook)
        return nullptr;
    // The nearest word-list layer's book, searching from the top, is preferred over any one-word
    // layer's book.
    for (int i = LayerCount() - 1; i >= 0; --i) {
        TQueueStrategy *layer = LayerAt(i);
        if (layer->Kind() == TLayerKind::WordList && layer->StudyBook())
            return layer->StudyBook();
    }
    for (int i = LayerCount() - 1; i >= 0; --i) {
        TQueueStrategy *layer = LayerAt(i);
        if (layer->Kind() == TLayerKind::OneWord && layer->StudyBook())
            return layer->StudyBook();
    }
    return nullptr;
}

// --- openers ----------------------------------------------------------------------

void TQueueWorld::pushRequest(TLayerRequest request)
{
    // The factory may return null for a request it does not serve; nothing is pushed then.
    if (std::unique_ptr<TQueueStrategy> layer = LayerFactory(*this, std::move(request)))
        Push(std::move(layer));
}

namespace {

TLayerRequest RequestFor(TLayerKind kind, const TWord *word)
{
    TLayerRequest request;
    request.Kind = kind;
    // The request carries the word's Clone, or no word when word is null.
    if (word)
        request.Word = word->Clone();
    return request;
}

} // namespace

void TQueueWorld::OpenDictionary()
{
    TWord *word = CurrentWord();
    // Blocked with Ctrl held, over a dictionary layer, without a current word or name, or when the
    // data centre has no explanation for the word id.
    if ((Flags & vocamo::kCtrlFlag) || TopIs(TLayerKind::Dictionary) || !word || word->Name.isEmpty()
        || !Centre().HasExplain(word->WordId))
        return;
    pushRequest(RequestFor(TLayerKind::Dictionary, word));
}

void TQueueWorld::OpenLinkedDictionary()
{
    TQueueStrategy *top = TopLayer();
    // Only a dictionary layer on top supplies a linked word; the duplicate-dictionary check of
    // OpenDictionary is not made here, so dictionary layers can stack through links.
    TWord *word = top && top->Kind() == TLayerKind::Dictionary ? top->LinkedWord() : nullptr;
    if (!word || !Centre().HasExplain(word->WordId))
        return;
    pushRequest(RequestFor(TLayerKind::Dictionary, word));
}

void TQueueWorld::OpenExamples()
{
    TWord *word = CurrentWord();
    // Unlike OpenDictionary the name is trimmed before the empty check, so a blank-only name also
    // blocks.
    if ((Flags & vocamo::kCtrlFlag) || TopIs(TLayerKind::Example) || !word || Trimmed(word->Name).isEmpty()
        || !Centre().HasExamples(word->WordId))
        return;
    pushRequest(RequestFor(TLayerKind::Example, word));
}

void TQueueWorld::OpenWordInfo()
{
    TWord *word = CurrentWord();
    if ((Flags & vocamo::kCtrlFlag) || TopIs(TLayerKind::WordInfo) || !word || Trimmed(word->Name).isEmpty())
        return;
    pushRequest(RequestFor(TLayerKind::WordInfo, word));
}

void TQueueWorld::OpenSpellDrill()
{
    TWord *word = CurrentWord();
    // No Ctrl check here, and no check for an explanation or examples.
    if (!word || TopIs(TLayerKind::SpellDrill))
        return;
    pushRequest(RequestFor(TLayerKind::SpellDrill, word));
}

void TQueueWorld::OpenStatistics()
{
    // Statistics open only over a word-list or one-word layer.
    if ((Flags & vocamo::kCtrlFlag) || !(TopIs(TLayerKind::WordList) || TopIs(TLayerKind::OneWord)))
        return;
    pushRequest(RequestFor(TLayerKind::Statistics, nullptr));
}

void TQueueWorld::SearchRelated(int kind)
{
    TWord *word = CurrentWord();
    if (!word)
        return;
    // kind 1 reads the synonyms, any other the antonyms; a blank list opens nothing.
    const QString list = Trimmed(kind == 1 ? word->DecipherSynonyms() : word->DecipherAntonyms());
    if (list.isEmpty())
        return;
    TLayerRequest request;
    request.Kind = TLayerKind::Search;
    // The search layer gets the notebook book, which is null when NotebookBook finds none.
    request.Book = NotebookBook();
    request.Relation = kind;
    request.WordText = Trimmed(word->Name);
    request.Query = list;
    request.StartSearch = true;
    pushRequest(std::move(request));
}

void TQueueWorld::FindWord()
{
    if (IsExamining(*this))
        return;
    TfrmSearchWord dialog(HostWindow());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A blank entry opens no search.
    const QString text = Trimmed(dialog.txtSearchWord->text());
    if (text.isEmpty())
        return;
    TLayerRequest request;
    request.Kind = TLayerKind::Search;
    request.Query = text;
    request.StartSearch = true;
    pushRequest(std::move(request));
}

void TQueueWorld::WordCardButton(int tag)
{
    TQueueStrategy *top = TopLayer();
    // The word comes from the top layer's PopupWord, not from the card controller.
    TWord *word = top ? top->PopupWord() : nullptr;
    switch (tag) {
    case 1:
        // Word info needs a positive word id, examples and spell drill need data for that id.
        if (word && word->WordId > 0)
            pushRequest(RequestFor(TLayerKind::WordInfo, word));
        break;
    case 2:
        if (word && Centre().HasExamples(word->WordId))
            pushRequest(RequestFor(TLayerKind::Example, word));
        break;
    case 3:
        if (word && Centre().HasExplain(word->WordId))
            pushRequest(RequestFor(TLayerKind::Dictionary, word));
        break;
    case 6:
        if (word && Centre().HasExplain(word->WordId))
            pushRequest(RequestFor(TLayerKind::SpellDrill, word));
        break;
    // Playing the word and adding it to the notes leave the card open; the layer-opening tags
    // close it afterwards even when nothing was pushed.
    case 4: PlayWord(word); return;
    case 5:
        if (top)
            top->AddPopupWordToNotes();
        return;
    default: return;
    }
    CloseWordCard();
}

// --- tool clicks and the tool bar -------------------------------------------------

void TQueueWorld::showMoreEntries()
{
    TTipList more;
    TCommandSet disabled;
    TQueueStrategy *top = TopLayer();
    TUser *user = DataCenter() ? DataCenter()->CurrentUser : nullptr;
    // Without a top layer or signed-in user the overflow shows an empty list with nothing
    // disabled.
    if (top && user) {
        disabled = top->DisabledCommands(CurrentWord());
        // The user's stored extra tips are loaded for the top layer's LayerId before they are
        // read.
        user->LoadMoreTips(top->LayerId);
        more = user->MoreTips;
    }
    m_tools->ShowMoreEntries(more, disabled);
}

void TQueueWorld::ToolClick(int entryKey, QWidget *source, bool ctrlDown)
{
    Q_UNUSED(source)
    if (entryKey == MoreButtonTag) {
        m_tools->PopupOverflow();
        return;
    }
    if (entryKey == TQueueStrategy::MoreEntryKey) {
        showMoreEntries();
        return;
    }
    // Ctrl-clicks on ordinary entries do nothing.
    if (ctrlDown)
        return;
    // A key k above CtrlToolOffset stands for command k − CtrlToolOffset with the Ctrl flag;
    // CtrlToolOffset itself runs as an ordinary command.
    if (entryKey <= Commands::CtrlToolOffset)
        Perform(entryKey, 0);
    else
        Perform(entryKey - Commands::CtrlToolOffset, vocamo::kCtrlFlag);
}

void TQueueWorld::ToolbarCommand(int tag)
{
    TQueueStrategy *top = TopLayer();
    // Paging and book setup go to the top layer and are skipped on an empty stack; tag 2 only
    // empties the book menu.
    switch (tag) {
    case 1: BookMenu(); break;
    case 2:
        if (m_bookMenu)
            m_bookMenu->clear();
        break;
    case 10:
        if (top)
            top->SetupBook();
        break;
    case 17:
        if (DataCenter())
            DataCenter()->CheckOnline();
        break;
    case 31:
        if (top)
            top->FirstPage();
        break;
    case 32:
        if (top)
            top->PreviousPage();
        break;
    case 33:
        if (top)
            top->NextPage();
        break;
    case 35:
        if (top)
            top->LastPage();
        break;
    case 13: NewContent(); break;
    case 6: OpenReading(); break;
    case 7: OpenWriting(); break;
    case 8: OpenExercises(); break;
    case 11: ManageTips(); break;
    case 12: Settings(); break;
    case 16: DesignInterface(); break;
    default: break;
    }
}

void TQueueWorld::OpenReading()
{
    std::vector<TArticle> chosen;
    // A cancelled dialog or empty choice just reactivates the top layer.
    if (!ChooseArticles || !ChooseArticles(chosen) || chosen.empty()) {
        if (TopLayer())
            TopLayer()->Activate();
        return;
    }
    if (TopIs(TLayerKind::Reading)) {
        PopLayer(); // asks the reading layer first
        // Still a reading layer after the pop means it refused to close, so no second reading
        // layer is laid over it.
        if (TopIs(TLayerKind::Reading))
            return;
    }
    TLayerRequest request;
    request.Kind = TLayerKind::Reading;
    request.Articles = std::move(chosen);
    pushRequest(std::move(request));
}

void TQueueWorld::OpenWriting()
{
    QString result;
    // The topic result is a comma list whose first field is the topic id and second the score,
    // e.g. "T12,80" gives TopicId "T12" and Score 80; fewer than two fields opens nothing, and a
    // non-numeric score becomes 0.
    const QStringList items =
        ChooseTopic && ChooseTopic(result) ? result.split(QLatin1Char(',')) : QStringList();
    if (items.size() < 2) {
        if (TopLayer())
            TopLayer()->Activate();
        return;
    }
    if (TopIs(TLayerKind::Writing)) {
        PopLayer(); // asks the writing layer first
        // A writing layer that refused to close stays on top and no second one is pushed.
        if (TopIs(TLayerKind::Writing))
            return;
    }
    TLayerRequest request;
    request.Kind = TLayerKind::Writing;
    request.TopicId = items.at(0);
    request.Score = items.at(1).toInt();
    pushRequest(std::move(request));
}

void TQueueWorld::NewContent()
{
    TfrmRecord dialog(HostWindow());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Both the title and the description must be non-blank; the message appears only when AddNote
    // reports success.
    if (DelphiTrim(dialog.Title()).isEmpty() || DelphiTrim(dialog.Description()).isEmpty())
        return;
    if (AddNote(dialog.Title(), dialog.Description()))
        ShowInfo(QStringLiteral("添加成功！"), HostWindow());
}

void TQueueWorld::OpenExercises()
{
    TDataCenter *centre = DataCenter();
    // Exercises need a data centre with a channel.
    if (!centre || !centre->Channel)
        return;
    TfrmGrammar chooser(centre->Channel.get(), centre->CurrentUserId(), centre->AccountName(), HostWindow());
    chooser.SetListColour(vocamo::colorFromWin(Foundation ? Foundation->BackgroundColor() : 0xFFFFFF));
    // RunExerciseChooser, when set, runs the dialog instead of exec.
    const int result = RunExerciseChooser ? RunExerciseChooser(chooser) : chooser.exec();
    if (result != QDialog::Accepted) {
        // On cancel the world itself is activated, not only the top layer.
        Activate();
        return;
    }
    if (TopIs(TLayerKind::Exercise)) {
        PopLayer(); // asks the open paper first; "否" keeps it, and nothing is laid over it
        if (TopIs(TLayerKind::Exercise))
            return;
    }
    // The question factory gets the channel before the exercise layer is built.
    QuestionFactory().SetChannel(centre->Channel.get());
    TLayerRequest request;
    request.Kind = TLayerKind::Exercise;
    request.Paper = chooser.NewSuiteID;
    request.PaperSource = chooser.SourceKind;
    request.Selection = chooser.Selection;
    pushRequest(std::move(request));
}

void TQueueWorld::EnablePaging(bool canGoBack, bool canGoForward)
{
    if (Callbacks.EnablePaging)
        Callbacks.EnablePaging(canGoBack, canGoForward);
}

void TQueueWorld::EnableBookSetup(bool possible)
{
    // Remembered even when no callback is set.
    m_bookSetupPossible = possible;
    if (Callbacks.EnableBookSetup)
        Callbacks.EnableBookSetup(possible);
}

// --- sound and word card ----------------------------------------------------------

void TQueueWorld::PlayWord(const TWord *word)
{
    // A sound plays only with a word, a data centre, Pronounce on, audio output reported and a
    // player set.
    if (!word || !DataCenter() || !Config().Pronounce)
        return;
    if (!HasAudioOutput || !HasAudioOutput())
        return;
    if (SoundPlayer)
        SoundPlayer(*word);
}

void TQueueWorld::PlayRecording(const QByteArray &mp3)
{
    // An empty recording is never passed on.
    if (mp3.isEmpty() || !HasAudioOutput || !HasAudioOutput())
        return;
    if (RecordingPlayer)
        RecordingPlayer(mp3);
}

void TQueueWorld::SetWordCard(std::unique_ptr<TWordCardView> card)
{
    m_card->SetView(std::move(card));
}

void TQueueWorld::ShowWordCard(const QPoint &globalPos, const QString &text)
{
    if (!IsExamining(*this))
        m_card->Show(globalPos, text, NotebookBook() != nullptr);
}

void TQueueWorld::CloseWordCard()
{
    m_card->Close();
}

// --- timer ------------------------------------------------------------------------

void TQueueWorld::AddTimerListener(const void *owner, std::function<void()> listener)
{
    m_timer->AddListener(owner, std::move(listener));
}

void TQueueWorld::RemoveTimerListener(const void *owner)
{
    m_timer->RemoveListener(owner);
}

void TQueueWorld::RestartTimer()
{
    m_timer->SetInterval(ShowInterval);
    m_timer->Restart();
}

void TQueueWorld::Tick()
{
    m_timer->Tick();
}

void TQueueWorld::hostTick()
{
    // Skipped while the host is hidden or no layer is open.
    if (!Foundation || !Foundation->HostVisible() || !TopLayer())
        return;
    // The first tick after ShowInterval or FlashInterval switches the timer to TickInterval for
    // the following ones.
    m_timer->SetInterval(TickInterval);
    // The top layer's clock label shows the time as hh:mm.
    TopLayer()->SetStatus(QStringLiteral("当前时间"), QTime::currentTime().toString(QStringLiteral("hh:mm")));
    m_status->FlashTick();
}

void TQueueWorld::Flash(const QString &name)
{
    // Flashing restarts the timer at FlashInterval; the next hostTick puts it back to
    // TickInterval.
    m_status->StartFlash(name);
    m_timer->SetInterval(FlashInterval);
    m_timer->Restart();
}

void TQueueWorld::StopAll()
{
    m_timer->SetEnabled(false);
    // The top layer's own timers are stopped too.
    if (TQueueStrategy *top = TopLayer())
        top->StopTimers();
}

// --- headings and grid presets ----------------------------------------------------

void TQueueWorld::SetTitle(const QString &text, const QString &phonetic, quint32 colour,
                           const QString &translation)
{
    m_titleWord->SetFontColor(colour);
    m_titleWord->SetCaption(text);
    m_titleWord->SetSymbol(phonetic);
    // The word label is sized to its content and the translation placed right after it, taking the
    // rest of the grid's width: a grid 700 wide and a word 250 wide give a translation label 450
    // wide at the word's x + 250.
    m_titleWord->resize(m_titleWord->sizeHint().width(), m_titleWord->height());
    m_titleTrans->move(m_titleWord->x() + m_titleWord->width(), m_titleTrans->y());
    m_titleTrans->resize(m_grid->width() - m_titleWord->width(), m_titleTrans->height());
    m_titleTrans->SetCaption(translation);
    m_titleTrans->SetFontColor(Config().FontColor);
}

namespace {

int ScrollArrowWidth()
{
    // The style's scroll bar width, left free to the right of the last column.
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void ResetGrid(TSimpleGrid *grid)
{
    // Cell-selection handlers are dropped and a single row at the current line height remains.
    QObject::disconnect(grid, &TSimpleGrid::OnSelectCell, nullptr, nullptr);
    grid->SetRowCount(1);
    grid->SetRowHeight(0, grid->LineHeight());
}

void FinishGrid(TSimpleGrid *grid)
{
    QFont bold(QStringLiteral("Arial"));
    // A GeneralFontSize of 0 or less keeps the font's default size.
    if (Config().GeneralFontSize > 0)
        bold.setPointSize(Config().GeneralFontSize);
    bold.setBold(true);
    // Line height is the bold "H" bounding height plus 2, taken from the settings' font size.
    grid->SetLineHeight(QFontMetrics(bold).boundingRect(QStringLiteral("H")).height() + 2);
}

} // namespace

void TQueueWorld::UseTitledGrid(int firstColumnWidth)
{
    ResetGrid(m_grid);
    m_grid->SetVisible(false);
    const QRect grid = m_grid->geometry();
    const int half = grid.width() / 2;
    // Example: a grid at (45, 74, 726, 476) gives half = 363, the word at (45, 74, 363, 32), the
    // line at y 108 and the grid moved to y 109 with height 550 − 109 = 441.
    m_titleWord->setGeometry(grid.left(), grid.top(), half, 32);
    m_titleWord->SetTransparent(true);
    m_titleWord->show();
    m_titleLine->setGeometry(grid.left(), grid.top() + m_titleWord->height() + 2, grid.width(), 1);
    m_titleLine->show();
    m_titleTrans->setGeometry(m_titleWord->x() + half, grid.top(), half, 32);
    m_titleTrans->SetTransparent(true);
    m_titleTrans->show();
    const int top = m_titleLine->y() + 1;
    m_grid->SetBounds(grid.left(), top, grid.width(), grid.bottom() + 1 - top);
    m_grid->SetColCount(2);
    // Mouse-down and double-click handlers are dropped along with cell selection, so a layer must
    // reconnect the ones it needs.
    QObject::disconnect(m_grid, &TSimpleGrid::OnMouseDown, nullptr, nullptr);
    QObject::disconnect(m_grid, &TSimpleGrid::OnDblClick, nullptr, nullptr);
    m_grid->SetColWidth(0, firstColumnWidth);
    m_grid->SetColWidth(1, m_grid->width() - firstColumnWidth - ScrollArrowWidth());
    FinishGrid(m_grid);
}

void TQueueWorld::UseSingleColumnGrid()
{
    ResetGrid(m_grid);
    m_titleWord->hide();
    m_titleTrans->hide();
    m_titleLine->hide();
    m_grid->SetVisible(false);
    m_grid->SetColCount(1);
    QObject::disconnect(m_grid, &TSimpleGrid::OnMouseDown, nullptr, nullptr);
    QObject::disconnect(m_grid, &TSimpleGrid::OnDblClick, nullptr, nullptr);
    m_grid->SetColWidth(0, m_grid->width() - ScrollArrowWidth());
    FinishGrid(m_grid);
}

// Unlike the other two presets, this one keeps the grid's mouse-down and double-click handlers.
void TQueueWorld::UseTwoColumnGrid(int firstColumnWidth)
{
    ResetGrid(m_grid);
    m_titleWord->hide();
    m_titleTrans->hide();
    m_titleLine->hide();
    m_grid->SetVisible(false);
    m_grid->SetColCount(2);
    m_grid->SetColWidth(0, firstColumnWidth);
    m_grid->SetColWidth(1, m_grid->width() - ScrollArrowWidth() - firstColumnWidth);
    FinishGrid(m_grid);
}

// --- window shape -----------------------------------------------------------------

QRegion TQueueWorld::WindowShape(int w, int h)
{
    // For 400 × 300 the outline is (0,0), (390,0), (400,10), (400,300), (14,300), (7,290),
    // (0,290): the top-right corner is cut along a diagonal and the bottom-left has a slanted
    // notch.
    const QPolygon outline({QPoint(0, 0), QPoint(w - 10, 0), QPoint(w, 10), QPoint(w, h), QPoint(14, h),
                            QPoint(7, h - 10), QPoint(0, h - 10)});
    QRegion region(outline, Qt::WindingFill);
    // Three small rectangles along the cut diagonal are removed, stepping it: for width 400 they
    // span x 391–393, 394–396 and 397–399.
    region -= QRegion(QRect(QPoint(w - 9, 0), QPoint(w - 7, 4)));
    region -= QRegion(QRect(QPoint(w - 6, 4), QPoint(w - 4, 7)));
    region -= QRegion(QRect(QPoint(w - 3, 7), QPoint(w - 1, 10)));
    return region;
}

void TQueueWorld::ReshapeWindow()
{
    QWidget *host = HostWindow();
    // Only a top-level host gets a mask; Callbacks.WindowRegion, when set, replaces the built-in
    // shape.
    if (!host || !host->isWindow())
        return;
    host->update();
    host->setMask(Callbacks.WindowRegion ? Callbacks.WindowRegion()
                                         : WindowShape(host->width(), host->height()));
}

void TQueueWorld::CentreWindow()
{
    QWidget *host = HostWindow();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!host || !screen)
        return;
    const QSize size = screen->size();
    // Uses the primary screen's full size: a 1920 × 1080 screen and an 800 × 600 window give
    // position (560, 240).
    host->move((size.width() - host->width()) / 2, (size.height() - host->height()) / 2);
}
