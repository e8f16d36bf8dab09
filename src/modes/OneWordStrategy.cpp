/*
 * Picks and tracks the words of the one-word modes. PickFromPool applies the recent-window rule to
 * the pool's LastPick numbers, and TOneWordStrategy keeps the pool, refills it through the
 * download and the named query, and commits studied words. Each presentation runs PresentNext →
 * PickNext, which counts one more showing of the word on screen, refills when the pool is low,
 * then stamps the chosen word with the incremented PickCounter. Load resets the counter and every
 * LastPick together so the window stays consistent. refill and endRun drop the whole pool, which
 * frees the word Current points to, so both clear Current first.
 */
#include "modes/OneWordStrategy.h"

#include "controls/Constant.h"
#include "modes/Commands.h"
#include "modes/QueueWorld.h"
#include "store/Channels.h"
#include "store/DataCenter.h"
#include "store/StudyCommit.h"
#include "sync/Operations.h"

#include <QRandomGenerator>

#include <algorithm>

int PickFromPool(const std::vector<int> &lastPicks, int pickCounter, int recentWindow,
                 const std::function<int(int)> &random)
{
    const int size = int(lastPicks.size());
    if (size == 0)
        return -1;
    // The window can never cover the whole pool. For example, with 4 words, recentWindow 2,
    // pickCounter 5 and lastPicks {0,4,3,2}, the window is min(2,3) = 2: word 0 is open (never
    // picked), words 1 and 2 are closed (5-4 and 5-3 are at most 2), and word 3 is open (5-2 = 3),
    // so the pick is 0 or 3.
    const int window = std::clamp(recentWindow, 0, size - 1);
    std::vector<int> open;
    open.reserve(size_t(size));
    for (int i = 0; i < size; ++i) {
        const int last = lastPicks[size_t(i)];
        if (last == 0 || pickCounter - last > window)
            open.push_back(i);
    }
    // Only picks made before the counter was reset can close every word; then any will do.
    if (open.empty()) {
        for (int i = 0; i < size; ++i)
            open.push_back(i);
    }
    const int n = int(open.size());
    // An out-of-range result from random is clamped, and a missing generator always takes the
    // first open word.
    const int r = random ? std::clamp(random(n), 0, n - 1) : 0;
    return open[size_t(r)];
}

// --- TOneWordStrategy -----------------------------------------------------------------

TOneWordStrategy::TOneWordStrategy(TFoundation *foundation, TQueueWorld *world, TUserBook *book, int layerId)
    : TQueueStrategy(foundation, world, layerId), Book(book)
{
    // The query name carries the world's layer count at construction; the destructor frees the
    // query under this same name.
    QueryName = QStringLiteral("Search%1").arg(world ? world->LayerCount() : 0);
    // PickFromPool only calls this with n of at least 1, which bounded needs.
    Random = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };
    Download = [] { return DownloadDueWords(); };
}

TOneWordStrategy::~TOneWordStrategy()
{
    Current = nullptr;
    Pool.clear();
    if (DataCenter() && DataCenter()->Channel)
        DataCenter()->Channel->FreeNamed(QueryName);
}

void TOneWordStrategy::Attach()
{
    TQueueStrategy::Attach();
    if (World)
        World->EnableBookSetup(true);
}

void TOneWordStrategy::Execute(int command)
{
    // KeyL is swallowed here so the base never sees it.
    if (Commands::Is(command, Commands::KeyL))
        return;
    if (Commands::Is(command, Commands::F5))
        Reload();
    else
        TQueueStrategy::Execute(command);
}

void TOneWordStrategy::Load()
{
    TQueueStrategy::Load();
    if (Book) {
        // Hardness is read for the whole-book relation, the same id that SetHardness later writes
        // through Book->RelationId.
        Book->RelationId = WholeBookRelation;
        if (TUser *user = SignedInUser())
            RelationHardness = user->GetRelationHardness(QString::number(WholeBookRelation));
    }
    PickCounter = 0;
    // The pick numbers start again, so no word of the pool counts as picked recently.
    for (const auto &word : Pool)
        word->LastPick = 0;
    // RefillExhausted is not reset here, so a Load after a short refill does not by itself restart
    // refills.
    RefillCount = 0;
    ModeName = QStringLiteral("背词");
    PageTotal = 1;
}

void TOneWordStrategy::Reload()
{
    Load();
    Activate();
}

bool TOneWordStrategy::WantWindowSize(int &width, int &height)
{
    width = WindowWidth;
    height = WindowHeight;
    return true;
}

bool TOneWordStrategy::CanClose()
{
    return Confirm(QStringLiteral("您是否退出单词练习？"), World ? World->HostWindow() : nullptr);
}

void TOneWordStrategy::MarkFromShows(TWord *word)
{
    if (!word)
        return;
    // A word with ShowCount 0 or above MaxState gets MaxState.
    const bool counted = word->ShowCount >= 1 && word->ShowCount <= TUserBook::MaxState;
    word->Mark = quint8(counted ? word->ShowCount : TUserBook::MaxState);
}

void TOneWordStrategy::PresentNext()
{
    Current = PickNext();
}

void TOneWordStrategy::OpenWordQuery()
{
    if (TUser *user = SignedInUser())
        user->OpenPage(QueryName);
}

std::vector<std::unique_ptr<TWord>> TOneWordStrategy::ReadWords(int size, int page)
{
    TUser *user = SignedInUser();
    // Without a signed-in user the read yields no words, so the refill leaves the pool empty and
    // PickNext ends the run.
    return user ? user->ReadPage(QueryName, size, Book, true, page) : std::vector<std::unique_ptr<TWord>>{};
}

void TOneWordStrategy::refill()
{
    // The word on screen goes with the pool; it comes back with the download while it is due.
    Current = nullptr;
    Pool.clear();
    ++RefillGeneration;
    if (Download)
        Download();
    OpenWordQuery();
    // Only the first page of the query is read; the pool is replaced, not extended.
    std::vector<std::unique_ptr<TWord>> words = ReadWords(Settings().RefillSize, 0);
    const int read = int(words.size());
    for (auto &word : words)
        Pool.push_back(std::move(word));
    // A short read (fewer than FullRefill words) marks the server as exhausted, which blocks every
    // later refill in PickNext.
    if (read < FullRefill && DataCenter())
        DataCenter()->RefillExhausted = true;
    // RefillCount only ever becomes 1 here, so PickNext sets PageIndex to 0.
    RefillCount = 1;
}

void TOneWordStrategy::endRun()
{
    Current = nullptr;
    Pool.clear();
    RefillCount = 0;
    PageTotal = 0;
    PickCounter = 0;
}

TWord *TOneWordStrategy::PickNext()
{
    // The showing is counted before any refill, because refill frees the word Current points to.
    if (Current)
        Current->ShowCount += 1;
    const TConfig &config = Settings();
    // When the threshold is 0 or below, only an empty pool counts as low.
    const bool low = int(Pool.size()) < config.RefillThreshold || Pool.empty();
    if (low && DataCenter() && !DataCenter()->RefillExhausted)
        refill();
    PickIndex = 0;
    if (Pool.empty()) {
        endRun();
        return nullptr;
    }
    PickCounter += 1;
    std::vector<int> lastPicks;
    lastPicks.reserve(Pool.size());
    for (const auto &word : Pool)
        lastPicks.push_back(word->LastPick);
    const int index = PickFromPool(lastPicks, PickCounter, config.RecentWindow, Random);
    // The index is valid because the pool is not empty here, so PickFromPool cannot return -1.
    TWord *word = Pool[size_t(index)].get();
    word->LastPick = PickCounter;
    PickIndex = index;
    SubPageIndex = PickIndex;
    PageIndex = RefillCount - 1;
    // A word shown for the first time starts at the configured state, and MarkFromShows then turns
    // its count of 1 into Mark 1.
    if (word->ShowCount == 0) {
        word->ShowCount = 1;
        word->Mark = quint8(config.InitialState);
    }
    MarkFromShows(word);
    return word;
}

void TOneWordStrategy::DropWord(TWord *word)
{
    if (word == Current)
        Current = nullptr;
    const auto found =
        std::find_if(Pool.begin(), Pool.end(), [word](const auto &owned) { return owned.get() == word; });
    if (found != Pool.end())
        Pool.erase(found);
}

void TOneWordStrategy::CommitWord(TWord *word)
{
    if (!word)
        return;
    if (word->Mark == 0)
        word->Mark = TUserBook::MaxState;
    if (Book) {
        Book->ShownCount += 1;
        if (word->StudyCount < 1)
            Book->NewCount += 1;
    }
    ShowStudiedCount();
    // The commit must come before DropWord, which frees the word.
    TStudyCommit(DataCenter() ? DataCenter()->Channel.get() : nullptr).CommitWords({word});
    DropWord(word);
    Current = nullptr;
}

void TOneWordStrategy::ShowStudiedCount()
{
    if (Book)
        SetStatus(QStringLiteral("今天背记词数"),
                  QStringLiteral("%1(%2)W").arg(Book->ShownCount).arg(Book->NewCount));
}

void TOneWordStrategy::SetHardness(int hardness)
{
    TUser *user = SignedInUser();
    if (!user || !Book || hardness == RelationHardness)
        return;
    // The local hardness changes only when the store accepts the new value, so a failed store is
    // retried on the next identical request.
    if (user->SetRelationHardness(QString::number(Book->RelationId), hardness))
        RelationHardness = hardness;
}
