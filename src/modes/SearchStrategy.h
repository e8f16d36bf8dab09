#pragma once

#include "modes/TwoLineStrategy.h"

// The words found by a search, or a word and its synonyms or antonyms (layer 11): a
// two-line list without memorisation. Finishing a word only takes it off the list.
class TSearchStrategy : public TTwoLineStrategy
{
public:
    static constexpr int SearchLayerId = 11;

    // relationKind 0 free search of query (by headword when startFlag), 1 wordText and
    // its synonyms, 2 wordText and its antonyms (query holds the related names).
    TSearchStrategy(TFoundation *foundation, TQueueWorld *world, int relationKind, const QString &query,
                    const QString &wordText, bool startFlag, TUserBook *book);

    TLayerKind Kind() const override { return TLayerKind::Search; }
    void Load() override;
    void Show() override;

    int RelationKind = 0;
    QString Query;
    QString WordText;
    bool StartFlag = false;
    TUserBook *Book = nullptr; // not owned; the book of the layer it was opened from
};
