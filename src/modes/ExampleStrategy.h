#pragma once

#include "modes/QueueStrategy.h"
#include "store/Word.h"

#include <memory>
#include <vector>

// A word's example sentences (layer 14), numbered, on screens that fit the grid, each with
// its translation shown or hidden; Enter makes the selected one the word's own example.
//
// Commands, before those of the page base:
//   Enter AdoptExample, Space / KeyD flip the selected translation, Up / Down previous /
//   next row (wrapping), KeyF hide every translation of the screen, KeyS show them all (hide
//   them when all are shown), KeyU the heading's translation, KeyV the user's example
//   translation flag, KeyX as KeyS keeping the selection; End, Home, Left, Right remember
//   the selected row, then page.
class TExampleStrategy : public TQueueStrategy
{
public:
    static constexpr int ExampleLayerId = 14;
    static constexpr quint32 NumberColor = 0xFF0000;

    TExampleStrategy(TFoundation *foundation, TQueueWorld *world, std::unique_ptr<TWord> word);

    TLayerKind Kind() const override { return TLayerKind::Example; }
    void Attach() override;
    void Execute(int command) override;
    void Detach() override;
    void Load() override;
    void Arrange() override;

    TWord *CurrentWord() override { return Word.get(); }
    void CheckRelations() override;
    bool PageHasContent(int page, int subPage) override;
    void LoadPage(int page) override;
    void PaintPage(int page, int subPage) override;
    int PageCount() override { return int(Screens.size()); }
    int SubPageCount() override { return 1; }

    // The sentence, and below it the translation when shown.
    static QString ExampleText(const TExample &example);
    // The selected example becomes the word's own (when the user may edit examples); the
    // word lists below refresh it when this layer closes.
    void AdoptExample();
    // The example of the selected row, or none.
    TExample *SelectedExample() const;
    void GridMouseDown(int button, int x, int y);

    std::unique_ptr<TWord> Word;
    std::vector<std::unique_ptr<TPageExamples>> Screens;
    bool Loaded = false;
    TPageExamples *CurrentScreen = nullptr;

private:
    void rememberRow();
    // Every translation of the screen shown, or hidden when all are shown.
    void toggleScreen();
    void setScreenTranslations(bool shown);
    void paintRow(int row);
    void showTitleTranslation(bool show);
};
