#pragma once

#include "modes/TwoLineStrategy.h"

// English to Chinese (layer 1): the due words of a book, with memory states set by the
// digit keys and committed one by one or a screen at a time.
//
// Commands, before those of the two-line list:
//   Digits[1..9] SetMark(digit), Digits[0] SetMark(10), Plus SetMark(11),
//   KeyH ToggleMarkedView, KeyK FinishUnmarked, F5 Reload.
class TStandardStrategy : public TTwoLineStrategy
{
public:
    TStandardStrategy(TFoundation *foundation, TQueueWorld *world, TUserBook *book, int layerId = 1);

    TLayerKind Kind() const override { return TLayerKind::WordList; }
    TUserBook *StudyBook() const override { return Book; }

    void Attach() override;
    void Execute(int command) override;
    void Detach() override;
    void Show() override;
    void Load() override;
    TTipList ToolEntries(int layerId) override;
    int ItemHeight(TWord *item) override;
    void PaintPage(int page, int subPage) override;
    bool CanClose() override;

    int PageSize() override;
    QString MeaningText(const TWord &word, bool withTranslation) override;
    bool RemoveWord(int row) override;
    void FinishScreen() override;
    std::vector<std::unique_ptr<TWord>> ReadPage(int size, int page, bool done) override;
    void PaintRow(TWord *word, int row) override;
    void RowSelected(int row) override;
    void GridMouseDown(int button, int x, int y) override;

    virtual void SetMark(int mark);
    virtual void ToggleMarkedView();

    // Commits the word's state; false when that used up the due words and reloaded.
    bool CommitWord(TWord *word);
    // Commits the words in order, in one transaction; false when that used up the due
    // words and reloaded (the words left uncommitted are gone then too).
    bool CommitWords(const std::vector<TWord *> &words);
    void FinishUnmarked();
    void Reload();
    void ShowStateLabels(const TWord *word);
    void ShowStudiedCount();

    // The background colour of a mark in column 0; 0 for none.
    static quint32 MarkColor(int mark);

    TUserBook *Book = nullptr; // not owned
    bool PicturesAllowed = true;
};
