#pragma once

#include "modes/StandardStrategy.h"

// Chinese to English (layer 2): a running number and the meaning; the English word is
// revealed on demand.
class TReverseStrategy : public TStandardStrategy
{
public:
    TReverseStrategy(TFoundation *foundation, TQueueWorld *world, TUserBook *book);

    void Arrange() override;
    int ItemHeight(TWord *item) override;
    int FirstColumnWidth() override;
    void PaintRow(TWord *word, int row) override;

    // The meaning, then the word as the answer of cell style 1, shown or hidden.
    static QString RevealText(const TWord &word, bool revealed);
};
