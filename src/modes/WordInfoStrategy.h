#pragma once

#include "modes/QueueStrategy.h"
#include "store/Word.h"

#include <memory>

// Everything the word record holds (layer 16): the meaning, explanation, aids, synonyms,
// antonyms, GRE antonyms, analogies and the example, wrapped at the grid's text column and
// cut into pages of whole lines; the word in the first column with its picture below.
//
// Commands, before those of the page base: KeyD, KeyX show or hide the example's
// translation (the pages are built again).
class TWordInfoStrategy : public TQueueStrategy
{
public:
    static constexpr int WordInfoLayerId = 16;
    static constexpr int FirstColumnWidth = 150;

    TWordInfoStrategy(TFoundation *foundation, TQueueWorld *world, std::unique_ptr<TWord> word);

    TLayerKind Kind() const override { return TLayerKind::WordInfo; }
    void Attach() override;
    void Execute(int command) override;
    void Detach() override;
    void Arrange() override;

    TWord *CurrentWord() override { return Word.get(); }
    bool PageHasContent(int page, int subPage) override;
    void PaintPage(int page, int subPage) override;
    int PageCount() override { return Word ? Word->LineCount() : 0; }
    int SubPageCount() override { return 1; }

    // The word's texts as one text: the phonetic, "$$" and the meaning, then one line per
    // filled field with its label ("【英】", "【助】", "【近】", "【反】", "【G反】", "【类】")
    // and the example ("【例】") with its translation when withTranslation.
    static QString InfoText(const TWord &word, bool withTranslation);
    // Word->Lines := the pages of the info text wrapped at the text column.
    void BuildPages();
    void GridMouseDown(int button, int x, int y);

    std::unique_ptr<TWord> Word;
    int TextLineHeight = 0;
    bool PictureShown = false;
};
