#pragma once

#include "modes/QueueStrategy.h"
#include "platform/gui/KeyCodes.h"
#include "store/Word.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The recent-window rule of the one-word modes: the index of the next word of a pool,
// given each word's LastPick (the pick number when it was last picked, 0 = never), the
// number of this pick and the setting RecentWindow. A word picked within the last
// W = min(recentWindow, pool size - 1) picks is never chosen; among the others each is
// equally likely: random(n) gives a number in 0..n-1. -1 for an empty pool.
int PickFromPool(const std::vector<int> &lastPicks, int pickCounter, int recentWindow,
                 const std::function<int(int)> &random);

// The base of the spelling and dictation modes: the due words of a book are kept in a
// pool and presented one at a time in random order, without repeating a word within the
// recent window. The pool is refilled from the server when it runs low; a refill that
// reads fewer than 60 words stops further refills until the next Load. A word's state is
// the number of times it had to be presented (MarkFromShows); committing it works as in
// the word lists.
//
// Commands (modes/Commands.h), before those of the page base:
//   KeyL nothing (no go-to-page dialog), F5 Reload.
//   End, Home, Left, Right (page base) present the next word.
class TOneWordStrategy : public TQueueStrategy
{
public:
    static constexpr int WholeBookRelation = 2147483647;
    static constexpr int FullRefill = 60;
    static constexpr int WindowWidth = 712;
    static constexpr int WindowHeight = 390;

    TOneWordStrategy(TFoundation *foundation, TQueueWorld *world, TUserBook *book, int layerId);
    ~TOneWordStrategy() override;

    TLayerKind Kind() const override { return TLayerKind::OneWord; }
    TUserBook *StudyBook() const override { return Book; }

    // TStrategy
    void Attach() override;
    void Execute(int command) override;
    void Load() override;

    // Page base.
    bool WantWindowSize(int &width, int &height) override;
    TWord *CurrentWord() override { return Current; }
    int PageCount() override { return PageTotal; }
    int SubPageCount() override { return int(Pool.size()); }
    void PreviousPage() override { PresentNext(); }
    void NextPage() override { PresentNext(); }
    void FirstPage() override { PresentNext(); }
    void LastPage() override { PresentNext(); }
    bool CanClose() override;

    // Added operations, in their order.
    virtual void MarkFromShows(TWord *word);
    virtual void PresentNext();
    virtual void CommitWord(TWord *word);
    virtual void OpenWordQuery();
    virtual std::vector<std::unique_ptr<TWord>> ReadWords(int size, int page);

    // The next word to present (refilling the pool first when it runs low); none when the
    // pool ran dry, which ends the run. The word on screen counts one more presentation.
    TWord *PickNext();
    // Takes word out of the pool and frees it (nothing when it is not there).
    void DropWord(TWord *word);
    // Load, then Activate.
    void Reload();
    // Ctrl+1..5: the hardness of the book's relation group, stored when it changes.
    void SetHardness(int hardness);

    TUserBook *Book = nullptr; // not owned
    QString QueryName;
    std::vector<std::unique_ptr<TWord>> Pool;
    TWord *Current = nullptr; // in Pool, or none
    int PickCounter = 0;
    int PickIndex = 0;
    int RefillCount = 0;
    int PageTotal = 0;
    int RelationHardness = 0;
    // Random numbers in 0..n-1 for PickFromPool; the process's generator unless replaced.
    std::function<int(int)> Random;
    // The download of the due words of the current study track; DownloadDueWords unless
    // replaced.
    std::function<bool()> Download;
    // Counts the refills, so that a caller can tell a new word object from the old one.
    int RefillGeneration = 0;

protected:
    bool ctrlHeld() const { return (Flags & vocamo::kCtrlFlag) != 0; }
    // "今天背记词数" := "%d(%d)W" with the book's shown and new counts.
    void ShowStudiedCount();

private:
    void refill();
    void endRun();
};
