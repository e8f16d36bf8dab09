#pragma once

#include "modes/QueueStrategy.h"
#include "platform/gui/KeyCodes.h"
#include "store/Word.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class QObject;
class QTimer;

// The two-column word list: a page of words is split into screens that fit the grid by
// the measured height of every word; the word in column 0, its meaning (revealed on
// demand) in column 1. The selected word is pronounced half a second after it was
// selected, unless the selection moved on.
//
// Commands (modes/Commands.h), before those of the page base:
//   Backspace FinishScreen, Enter FinishWord (Advance on an empty screen), Space reveal or
//   hide the word, Up / Down previous / next row, KeyD ToggleExampleTrans, KeyF hide all,
//   KeyS reveal or hide all, KeyV ToggleShowMeanings, KeyX the screen's translations;
//   End, Home, Left, Right: remember the selected row, then page.
class TTwoLineStrategy : public TQueueStrategy
{
public:
    static constexpr int PronounceDelay = 500;

    TTwoLineStrategy(TFoundation *foundation, TQueueWorld *world, int layerId);
    ~TTwoLineStrategy() override;

    // TStrategy
    void Attach() override;
    void Execute(int command) override;
    void Detach() override;
    void Show() override;
    void Load() override;
    void Arrange() override;

    // Page base.
    void StopTimers() override;
    TTipList ToolEntries(int layerId) override;
    void GridCellClicked(int column, int row) override;
    void BeforePaintPage(int page, int subPage) override;
    TWord *CurrentWord() override;
    int ItemHeight(TWord *item) override;
    bool PageHasContent(int page, int subPage) override;
    void LoadPage(int page) override;
    void PaintPage(int page, int subPage) override;
    int PageCount() override;
    int SubPageCount() override;

    // Added operations, in their order.
    virtual void ShowMeaningsChanged() {}
    virtual void ToggleShowMeanings();
    virtual void ToggleExampleTrans();
    virtual int PageSize() { return 50; }
    virtual QString MeaningText(const TWord &word, bool withTranslation);
    // Takes the word of the row out of the screen and the page and frees it. False when
    // committing it reloaded the whole list (every cached word is gone then).
    virtual bool RemoveWord(int row);
    virtual void FinishScreen();
    virtual std::vector<std::unique_ptr<TWord>> ReadPage(int size, int page, bool done);
    virtual void FinishWord(int row);
    virtual int FirstColumnWidth();
    virtual void PaintRow(TWord *word, int row);
    virtual void RowSelected(int row);
    // Grid events: button 0 left, 1 right; x, y in grid coordinates.
    virtual void GridMouseDown(int button, int x, int y);
    virtual void GridDblClick();

    // Every meaning hidden / revealed (nothing while Ctrl is held).
    void HideAll();
    void RevealAll();
    void ToggleScreenTrans();
    void ToggleCurrentMeaning();
    void PronounceTick();
    // The refresh after a lookup layer above this one was closed.
    void RefreshOnReturn();
    // The row of word in the current screen, -1 when it is not there.
    int RowOf(const TWord *word) const;
    QTimer *PronounceTimer() const { return m_pronounceTimer.get(); }

    bool ShowMeanings = false;
    QString QueryName;
    std::map<int, std::vector<std::unique_ptr<TWord>>> PageCache;
    std::map<int, std::vector<std::unique_ptr<TPageWords>>> ScreenCache;
    std::vector<std::unique_ptr<TWord>> *PageWords = nullptr;
    std::vector<std::unique_ptr<TPageWords>> *Screens = nullptr;
    TPageWords *CurrentScreen = nullptr;
    TWord *PronounceWord = nullptr;
    bool SuppressPronounce = false;

protected:
    bool ctrlHeld() const { return (Flags & vocamo::kCtrlFlag) != 0; }
    void clearCaches();
    // Frees word from the screen and its page.
    void dropWord(TWord *word);
    // The mouse-down rule of the grid: selection, reveal, pronunciation and the word card.
    // pictureIndent: the word under the point is found beside the word's picture;
    // cardAtClick: the card goes to the clicked point, else to the pointer's position.
    void mouseDown(int button, int x, int y, bool pictureIndent, bool cardAtClick);

private:
    void connectGridEvents();
    void disconnectGridEvents();
    bool remeasureScreen(TPageWords &screen);

    std::unique_ptr<QTimer> m_pronounceTimer;
    std::unique_ptr<QObject> m_gridContext; // receives the grid's click events
};
