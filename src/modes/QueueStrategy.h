#pragma once

#include "modes/Strategy.h"
#include "store/Config.h"
#include "store/User.h"

#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <bitset>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QTextCharFormat;
class QTextEdit;
class TQueueWorld;
class TSimpleGrid;
class TWord;

// What kind of layer a mode is. The host refuses to stack a second layer of the kind on
// top (a dictionary layer over a dictionary layer...). A subclass keeps the kind of its
// base unless it is a kind of its own, so "is a TStandardStrategy or a subclass" reads as
// Kind() == WordList.
enum class TLayerKind {
    Other,
    WordList,   // TStandardStrategy and its subclasses (the two list modes)
    OneWord,    // TOneWordStrategy and its subclasses (spelling, dictation)
    Search,     // TSearchStrategy
    Example,    // TExampleStrategy
    Dictionary, // TDictionarysStrategy
    WordInfo,   // TWordInfoStrategy
    SpellDrill, // TSpellDrillStrategy
    Statistics, // TBookStatisticsStrategy
    Reading,    // TTextStrategy
    Writing,    // TWritingStrategy
    Exercise,   // TNewTestStrategy
    Subjective, // TSubjectStrategy
};

// Command ids a mode greys out for a word (0..255; larger ids are never disabled).
using TCommandSet = std::bitset<256>;

// The base of every mode the user sees: pages split into sub-pages (screens), the status
// labels around the word grid, the tool buttons of the layer with their overflow menu,
// hints, the word under the mouse, pictures, sounds and the colour pens.
//
// Commands (modes/Commands.h):
//   End LastPage, Home FirstPage, Left PreviousPage, Right NextPage, KeyA OpenExamples,
//   KeyJ ReportCurrentRelation, KeyL LocatePage, KeyQ OpenWordInfo, Semicolon CheckRelations.
class TQueueStrategy : public TStrategy
{
public:
    static constexpr int MoreEntryKey = 0x7FFFFFFD;
    static constexpr int MaxSubPages = 200; // upper bound on sub-pages per page
    static constexpr int HintLifeTicks = 8; // a hint stays for this many ticks + 1

    // layerId selects the stored tool buttons and tips (0 for layers without one).
    // Subclasses pass their id here; no virtual call can reach them from this constructor.
    TQueueStrategy(TFoundation *foundation, TQueueWorld *world, int layerId = 0);
    ~TQueueStrategy() override;

    // TStrategy
    void Attach() override;
    void Execute(int command) override;
    void Detach() override;
    void Show() override;
    void Repaint() override;
    void Arrange() override;

    // True between Attach and Detach.
    bool Attached() const { return m_attached; }

    virtual TLayerKind Kind() const { return TLayerKind::Other; }
    // The book a word-book layer studies (none for other layers).
    virtual TUserBook *StudyBook() const { return nullptr; }

    // Virtual operations of the page base, in their order.
    virtual bool WantWindowSize(int &width, int &height);
    virtual void OpenExamples();
    virtual void OpenWordInfo();
    virtual void SetupBook() {}
    virtual void StopTimers() {}
    virtual TTipList ToolEntries(int layerId);
    virtual void GridCellClicked(int column, int row);
    virtual void PensChanged() {}
    virtual void BeforePaintPage(int page, int subPage);
    virtual void CheckRelations();
    virtual void AddPopupWordToNotes();
    virtual TWord *PopupWord();
    virtual TWord *CurrentWord() { return nullptr; }
    // The word of the last link to another word followed in this layer (dictionary layers).
    virtual TWord *LinkedWord() { return nullptr; }
    virtual TCommandSet DisabledCommands(const TWord *word);
    virtual int ItemHeight(TWord *item);
    virtual void ReportCurrentRelation();
    virtual bool PageHasContent(int page, int subPage);
    virtual void LoadPage(int page);
    virtual void PaintPage(int page, int subPage);
    virtual int PageCount();
    virtual int SubPageCount();
    virtual void ReportRelation(TWord *word);
    virtual bool CanClose() { return true; }
    // Whether the layer may go when every layer is replaced (another study content): true
    // unless it holds unsaved work that the learner wants to keep.
    virtual bool CanDiscard() { return true; }
    virtual void Exhausted() {}
    virtual void PreviousPage();
    virtual void NextPage();
    virtual void FirstPage();
    virtual void LastPage();
    virtual void ApplyLayout();

    // Paging.
    void GoToPage(int page, int subPage);
    void Advance();
    // The first position with content from (page, subPage) onwards; false when none.
    bool ScanForward(int page, int subPage, int &foundPage, int &foundSubPage);
    // The first position with content from (page, subPage) backwards; false when none.
    bool ScanBackward(int page, int subPage, int &foundPage, int &foundSubPage);
    void RefreshCurrentWord();
    void LocatePage();

    // Status labels by their short name (without "提示"); width -1 = the stored width
    // (the host's status board).
    void SetStatus(const QString &name, const QString &text, int width = -1);
    void SetBookTitle(const QString &text, int width);
    void ClearStatus();
    void ArrangeStatus();

    // Lays the entries out on the host's tool panel; what does not fit goes to the
    // overflow menu, followed by MoreEntry.
    void LayoutToolButtons(const TTipList &entries, const TCommandSet &disabled);

    // The maximal run of ASCII letters under point in a cell of the given size holding
    // cellText ("$$" markers removed); empty over anything else.
    QString WordAtPoint(int cellWidth, int cellHeight, const QFont *font, const QString &cellText,
                        const QPoint &point, int indent);
    void PlayText(const QString &text);
    static QString PicturePath(const TWord &word);
    static bool HasPicture(const TWord &word);
    QLabel *PictureControl(int number);
    void HidePictures();

    // Colour pens.
    void BuildPenMenu();
    void ChoosePen(quint32 colour);
    void NewPen();
    // Adds a pen for the signed-in user as rank 1 (the others move one rank down, only
    // the 100 most recent are kept) and selects it; false when nothing was stored.
    bool AddPen(quint32 colour, const QString &title);
    // The pen manager over the signed-in user's pens; then PensChanged.
    void ManagePens();

    // The shared text menu of the host over the edit's selection: with a selection, "查词"
    // for one shorter than 20 characters, the pen items by its background and the style
    // items checked by its format; bold stays hidden. The pen menu is rebuilt first.
    void PopTextMenu(const QTextEdit *edit, const QPoint &globalPos, bool withSelection);
    // The format a text menu item gives a selection formatted `current`: 3 bold, 4 italic,
    // 5 underline, 6 strike-through switched, 7 the pen's background, 8 none; false for
    // other tags.
    static bool TextMenuFormat(int tag, const QTextCharFormat &current, QTextCharFormat &format);

    // Hints: the application hint handler and the host-timer listener.
    void ShowHint(const QString &hint);
    void HintTick();

    TQueueWorld *World = nullptr; // not owned
    QString ModeName;
    TSimpleGrid *Grid = nullptr; // the host's; taken in Arrange
    int PageIndex = 0;
    int SubPageIndex = 0;
    QString BookTitle;
    int BookTitleWidth = -1;
    int LayerId = 0;
    TTip MoreEntry;
    int HintTicks = 0;
    QStringList Strings; // for subclasses

protected:
    // The signed-in user (none before sign-in), the account's settings (the initial
    // values without a data centre) and a text without blanks (up to U+0020) at the ends.
    static TUser *SignedInUser();
    static const TConfig &Settings();
    static QString Trim(const QString &text);

    QTextEdit *ProbeEdit() const { return m_probeEdit.get(); }
    QTextEdit *SecondEdit() const { return m_secondEdit.get(); }

    // The host grid's mouse-down (button 0 left, 1 right; x, y in grid coordinates) goes to
    // handler until DisconnectGridMouse; the layers that take clicks connect it on Attach.
    void ConnectGridMouse(std::function<void(int button, int x, int y)> handler);
    void DisconnectGridMouse();

private:
    void connectGrid();
    void disconnectGrid();
    // What Detach of the page base undoes; no virtual call.
    void releaseHost();
    void showPageLabels();

    std::unique_ptr<QTextEdit> m_probeEdit;
    std::unique_ptr<QTextEdit> m_secondEdit;
    std::unique_ptr<QObject> m_gridMouse; // receives the grid's mouse-down for handler
    bool m_attached = false;
};
