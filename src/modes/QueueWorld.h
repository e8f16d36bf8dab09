#pragma once

#include "controls/MarovekUtils.h"
#include "modes/Commands.h"
#include "modes/Foundation.h"
#include "modes/HostTimer.h"
#include "modes/LayerStack.h"
#include "modes/QueueStrategy.h"
#include "modes/RefreshLedger.h"
#include "modes/StatusBoard.h"
#include "modes/ToolPanel.h"
#include "modes/WordCardController.h"
#include "modes/WordCardView.h"
#include "store/Catalogue.h"
#include "store/User.h"
#include "store/Word.h"

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMenu;
class QLabel;
class QObject;
class TRichEdit3;
class TSimpleGrid;
class TSuite;
class TQuestion;
class TTransparentPanel;
class TfrmGrammar;
class TWord;
class TWordSymbol;

// What the main window gives the host (all optional).
struct TWorldCallbacks
{
    std::function<void(bool canGoBack, bool canGoForward)> EnablePaging;
    std::function<void(bool possible)> EnableBookSetup;
    std::function<void()> ApplySettings;
    std::function<void()> ApplyToolbarColour;
    // The window's colours and size from the settings, then the host re-arranged: the
    // settings dialog's preview, and after it closes.
    std::function<void()> ApplyColours;
    // The window's region at its current size; the host's own shape when not set. The main
    // window gives one that also leaves out its see-through binding strip.
    std::function<QRegion()> WindowRegion;
};

// What a layer opener asks the layer factory for.
struct TLayerRequest
{
    TLayerKind Kind = TLayerKind::Other;
    std::unique_ptr<TWord> Word; // the layer's own copy
    TUserBook *Book = nullptr;
    int Relation = 0; // search: 1 synonyms, 2 antonyms
    QString WordText;
    QString Query;
    bool StartSearch = false;
    // The exercise layer: the chooser's paper, its source kind and chosen items.
    int Paper = 0;
    quint8 PaperSource = 0;
    QStringList Selection;
    std::vector<TArticle> Articles; // reading: the chosen articles
    QString TopicId;                // writing: the chosen topic and its score
    int Score = 0;
    // The single-question view: the exercise layer's paper and the question of its
    // selected row, both owned by the exercise layer below.
    TSuite *Suite = nullptr;
    TQuestion *Question = nullptr;
};

// The layer host, the front the layers and the main window talk to. The main window
// creates it with the foundation after sign-in, installs the callbacks, calls Arrange and
// Activate, passes every key press to Perform(virtual-key code, vocamo::kCtrlFlag with
// Ctrl) and tool-bar tags to ToolbarCommand; before freeing it, StopAll and Load (which
// frees every layer). Its work is done by owned parts: the layer stack, the tool panel,
// the status board, the word card, the refresh ledger and the host timer.
//
// Host commands (modes/Commands.h), after the top layer had the code:
//   Esc PopLayer, KeyB SearchRelated(2), KeyE OpenDictionary (not with Ctrl),
//   KeyF with Ctrl only FindWord, KeyP OpenSpellDrill, KeyU OpenStatistics (not with Ctrl),
//   KeyW PlayWord(current word), KeyZ SearchRelated(1).
class TQueueWorld : public TStrategy
{
public:
    static constexpr int ToolButtonCount = TToolPanel::ButtonCount;
    static constexpr int MoreButtonTag = TToolPanel::MoreButtonTag;
    static constexpr int ShowInterval = 100;
    static constexpr int TickInterval = 1000;
    static constexpr int FlashInterval = 10;
    static constexpr quint32 FlashColor = TStatusBoard::FlashColor;
    static constexpr quint32 RestoreColor = TStatusBoard::RestoreColor;
    // The twelve status labels, "提示" + name, in registration order.
    static const QStringList &StatusNames() { return TStatusBoard::StatusNames(); }

    explicit TQueueWorld(TFoundation *foundation);
    ~TQueueWorld() override;

    // TStrategy
    void Attach() override;
    void Execute(int command) override;
    void Show() override;
    void Repaint() override;
    void Load() override;
    void Arrange() override;
    // Adds Commands::KeyOffset to a raw key code.
    virtual int TranslateCommand(int code) { return code + Commands::KeyOffset; }

    // Layers.
    void Push(std::unique_ptr<TQueueStrategy> mode);
    void PopLayer();
    TQueueStrategy *TopLayer() const { return m_layers.Top(); }
    int LayerCount() const { return m_layers.Count(); }
    TQueueStrategy *LayerAt(int index) const { return m_layers.At(index); }
    bool TopIs(TLayerKind kind) const;
    TWord *CurrentWord() const;
    TWord *PopupWord() const;
    // Frees every layer, top first.
    void FreeLayers();

    // Books and study content.
    void OpenBook(TUserBook *book);
    // The book menu: "英文到中文", "中文到英文", "单词拼写", "单词听写" (tags 0..3).
    void BookMenu();
    QMenu *BookMenuPopup() const { return m_bookMenu.get(); }
    // StudyTrack := track; opens the user's first book when there is one.
    void ChooseStudyTrack(int track);
    TUserBook *NotebookBook() const;

    // Lookup, search and other layers (each does nothing when its layer cannot be made).
    void OpenDictionary();
    void OpenLinkedDictionary();
    void OpenExamples();
    void OpenWordInfo();
    void OpenSpellDrill();
    void OpenStatistics();
    void SearchRelated(int kind);
    void FindWord();
    void WordCardButton(int tag);
    // Tag 6: the article chooser, then a reading layer for the chosen articles (a reading
    // layer on top is offered to close first).
    void OpenReading();
    // Tag 7: the topic chooser, then a writing layer for the chosen topic (a writing layer on
    // top is offered to close first).
    void OpenWriting();

    // The tool panel and the shared click rule of its buttons, the "more" arrow and the
    // overflow items.
    TToolPanel &Tools() { return *m_tools; }
    void ToolClick(int entryKey, QWidget *source, bool ctrlDown);
    // The main window's tool bar.
    void ToolbarCommand(int tag);
    // Tag 13: the note dialog; a confirmed title and text go to the server as a note.
    void NewContent();
    // Tag 12: the settings dialog. The window size and the desktop and book colours it
    // previews are put back on Cancel; then the colours apply and the top layer is
    // arranged and activated again.
    void Settings();
    // Tag 16: the interface designer over the top layer's elements (not the word-list
    // panels). The status labels show opaque while it is open. OK stores the layout for the
    // user (and, when the window size changed, centres the window and sends the size with
    // the settings); Cancel gives every element its stored properties back.
    void DesignInterface();
    // Tag 11: the tip manager; when it changed anything, the cached tips are dropped and the
    // tool buttons rebuilt.
    void ManageTips();
    // The colour that makes the status labels visible in the designer.
    quint32 DesignPromptColour() const;
    // Tag 8: the question chooser; a confirmed paper replaces an exercise layer on top and
    // is opened in a new one (the question factory gets the store's channel first). A
    // cancelled chooser activates the host again.
    void OpenExercises();
    // Pushes the layer the factory makes for the request (nothing when it makes none): the
    // exercise layer opens the single-question view of its selected question this way.
    void OpenLayer(TLayerRequest request) { pushRequest(std::move(request)); }
    // How the chooser runs, returning its result code: modal by default (tests drive it).
    std::function<int(TfrmGrammar &chooser)> RunExerciseChooser;

    // Sound, word card, timer.
    void PlayWord(const TWord *word);
    // Plays a listening item's recording (MP3 bytes) once an output device was found.
    void PlayRecording(const QByteArray &mp3);
    // The card view comes from the dialogs; its buttons go to WordCardButton.
    void SetWordCard(std::unique_ptr<TWordCardView> card);
    void ShowWordCard(const QPoint &globalPos, const QString &text);
    void CloseWordCard();
    static QPoint CardPosition(const QPoint &mouse, const QSize &card, const QSize &screen)
    {
        return TWordCardController::CardPosition(mouse, card, screen);
    }
    void Flash(const QString &name);
    bool FlashPending() const { return m_status->FlashPending(); }
    // Listeners are called at every host-timer tick in registration order; owner
    // identifies the listener (registered at most once per owner).
    void AddTimerListener(const void *owner, std::function<void()> listener);
    void RemoveTimerListener(const void *owner);
    THostTimer &Timer() { return *m_timer; }
    // The shown layer's screen brought up to date: the timer at the show interval.
    void RestartTimer();
    void Tick();
    void StopAll();

    // What the layers above the word lists changed.
    TRefreshLedger &Ledger() { return m_ledger; }

    // Headings and grid presets of the lookup layers.
    TSimpleGrid *Grid() const { return m_grid; }
    void SetTitle(const QString &text, const QString &phonetic, quint32 colour, const QString &translation);
    void UseTitledGrid(int firstColumnWidth);
    void UseSingleColumnGrid();
    void UseTwoColumnGrid(int firstColumnWidth);
    void HideAnswerPanel();
    // The heading's translation beside the title word, shown or hidden.
    void SetTitleTranslationVisible(bool visible);
    bool TitleTranslationVisible() const;
    // The shared rich-text views: the first shows the dictionary notes (and the reading
    // texts), the second is a hidden helper.
    TRichEdit3 *TextView() const { return m_textView; }
    TRichEdit3 *SecondTextView() const { return m_textView2; }
    // The transparent panel the spelling and exercise layers put their answer controls on.
    TTransparentPanel *AnswerPanel() const { return m_answerPanel; }

    // Registered controls, status labels and the stored layout.
    TStatusBoard &Status() { return *m_status; }
    void RegisterControl(const QString &name, QWidget *control) { m_status->RegisterControl(name, control); }
    QWidget *Control(const QString &name) const { return m_status->Control(name); }
    TWordSymbol *StatusLabel(const QString &shortName) const { return m_status->StatusLabel(shortName); }
    const TLayout &LayoutElements() const { return m_status->LayoutElements(); }
    // Reloads the signed-in user's layout.
    void LoadLayoutElements();
    // The tool panel above the grid when shown, the grid and the status labels around it,
    // for the host window's size.
    void ArrangeStatus(bool showToolPanel);

    // Pictures beside the words: the picture control of a row, made on first use (a child
    // of the host window), and all of them hidden.
    QLabel *PictureControl(int number);
    void HidePictures();

    // The window at the size a layer wants: resized and reshaped when the size differs from
    // the last one (or when asked is true).
    void ResizeWindow(int width, int height, bool asked);
    // A mode changed the window size: invalidate and cut the window's shape.
    void ReshapeWindow();
    static QRegion WindowShape(int width, int height);
    void CentreWindow();

    // Page-navigation and book-setup callbacks, used by the modes.
    void EnablePaging(bool canGoBack, bool canGoForward);
    void EnableBookSetup(bool possible);
    bool BookSetupPossible() const { return m_bookSetupPossible; }

    QWidget *HostWindow() const;

    // Settings of the host.
    bool NoNotebook = false;
    TWorldCallbacks Callbacks;

    // Makes the word-book layer for a study track; the default is CreateBookMode.
    std::function<std::unique_ptr<TQueueStrategy>(TQueueWorld &, int track, TUserBook *)> BookModeFactory;
    // Makes the other layers; the default is CreateLayer (none for kinds not built).
    std::function<std::unique_ptr<TQueueStrategy>(TQueueWorld &, TLayerRequest)> LayerFactory;
    // Lets the learner choose articles; false when cancelled. The default runs TfrmArticle.
    // Tests replace it.
    std::function<bool(std::vector<TArticle> &)> ChooseArticles;
    // Lets the learner choose a writing topic: the comma text "topic id,score"; false when
    // cancelled. The default runs TfrmWriting. Tests replace it.
    std::function<bool(QString &)> ChooseTopic;
    // Plays a word's sound once an output device was found; the default fetches the
    // sound address of the word on a sound thread. Tests replace it.
    std::function<void(const TWord &)> SoundPlayer;
    // Plays a recording held in memory; the main window gives its player. Tests replace it.
    std::function<void(const QByteArray &)> RecordingPlayer;
    // True when a default audio output exists.
    std::function<bool()> HasAudioOutput;
    // The application hint handler of the attached page layer (none when detached).
    std::function<void(const QString &)> HintHandler;

private:
    void createControls();
    void pushRequest(TLayerRequest request);
    void showMoreEntries();
    void hostTick();

    // Destroyed in reverse order: the layers go first, while every part they use lives.
    std::unique_ptr<TStatusBoard> m_status;
    std::unique_ptr<THostTimer> m_timer;
    std::unique_ptr<TToolPanel> m_tools;
    std::unique_ptr<TWordCardController> m_card;
    TRefreshLedger m_ledger;
    TSimpleGrid *m_grid = nullptr; // the host window's children, freed by the host
    TTransparentPanel *m_answerPanel = nullptr;
    TWordSymbol *m_titleWord = nullptr; // registered: freed by the status board
    TWordSymbol *m_titleTrans = nullptr;
    TWordSymbol *m_titleLine = nullptr;
    TRichEdit3 *m_textView = nullptr;
    TRichEdit3 *m_textView2 = nullptr;
    std::unique_ptr<QMenu> m_bookMenu;
    std::vector<std::pair<QString, QPointer<QLabel>>> m_pictures;
    int m_rememberedWidth = 0;
    int m_rememberedHeight = 0;
    bool m_bookSetupPossible = false;
    std::unique_ptr<QObject> m_hintFilter;
    TLayerStack m_layers;
};
