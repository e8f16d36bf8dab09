/*
 * Fills a two-line list on layer 11, either from a free search or from a word and its synonyms or
 * antonyms, and shows the query in the status bar. Load needs a signed-in user; without one only
 * the base load runs. For relation lists, Load rewrites Query into a caption that Show then
 * displays.
 */
#include "modes/SearchStrategy.h"

#include "modes/WaitCursor.h"
#include "store/Channels.h"
#include "store/SearchQuery.h"
#include "store/User.h"

TSearchStrategy::TSearchStrategy(TFoundation *foundation, TQueueWorld *world, int relationKind,
                                 const QString &query, const QString &wordText, bool startFlag,
                                 TUserBook *book)
    : TTwoLineStrategy(foundation, world, SearchLayerId), RelationKind(relationKind), Query(query),
      WordText(wordText), StartFlag(startFlag), Book(book)
{
    ShowMeanings = true;
    ModeName = QStringLiteral("查词");
}

void TSearchStrategy::Load()
{
    // The wait cursor lasts until Load returns, covering both the base load and the query.
    TWaitCursor wait;
    TTwoLineStrategy::Load();
    TUser *user = SignedInUser();
    if (!user)
        return;
    if (RelationKind == 0) {
        // A text of operators alone searches for nothing (an empty condition would list
        // every word).
        if (!IsBadOperand(Trim(Query)))
            user->OpenSearch(QueryName, Trim(Query), StartFlag);
        else if (user->Channel)
            user->Channel->FreeNamed(QueryName);
        return;
    }
    // The trimmed Query must be read here, before it is overwritten below with the caption text
    // that Show displays.
    user->OpenWordList(QueryName, WordText, true, Trim(Query));
    if (RelationKind == 1) {
        Query = WordText + QStringLiteral("和近义词");
        ModeName = QStringLiteral("近义");
    } else {
        Query = WordText + QStringLiteral("和反义词");
        ModeName = QStringLiteral("反义");
    }
}

void TSearchStrategy::Show()
{
    TTwoLineStrategy::Show();
    // A label shows "&" as a mnemonic marker unless it is doubled.
    QString shown = Trim(Query);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    SetStatus(QStringLiteral("记忆状态"), shown);
}
