/*
 * Shows a word list with the meaning first and the English word kept back as the answer. It relies
 * on TStandardStrategy for the grid work: each override calls the base first, then puts a running
 * number in column 0 and the meaning-plus-answer text in column 1, which uses cell style 1.
 */
#include "modes/ReverseStrategy.h"

#include "controls/SimpleGrid.h"
#include "modes/QueueWorld.h"

// --- TReverseStrategy -----------------------------------------------------------------

TReverseStrategy::TReverseStrategy(TFoundation *foundation, TQueueWorld *world, TUserBook *book)
    : TStandardStrategy(foundation, world, book, 2)
{}

QString TReverseStrategy::RevealText(const TWord &word, bool revealed)
{
    // The marker text after the word is the only part that changes with revealed; the meaning and
    // the word are always in the text.
    return Trim(word.Meaning) + QStringLiteral("$$") + word.Name
           + (revealed ? QStringLiteral("##%%%") : QStringLiteral("##{{{"));
}

void TReverseStrategy::Arrange()
{
    TStandardStrategy::Arrange();
    if (Grid)
        Grid->SetCellStyle(1);
}

// Cell (1, 0) is used only to measure. Its indent is reset and the answer is measured as shown, so
// the row height also fits the revealed word; 4 pixels are added to the measured height.
int TReverseStrategy::ItemHeight(TWord *item)
{
    if (!Grid || !item)
        return 0;
    TCell *meaning = Grid->Cell(1, 0);
    meaning->SetIndented(false);
    meaning->SetIndent(0);
    Grid->SetCellText(1, 0, RevealText(*item, true));
    return Grid->MeasureCell(1, 0) + 4;
}

// Wide enough for a three-digit running number in bold Arial at the general font size; a size of 0
// or less keeps the font's default size.
int TReverseStrategy::FirstColumnWidth()
{
    QFont font(QStringLiteral("Arial"));
    if (Settings().GeneralFontSize > 0)
        font.setPointSize(Settings().GeneralFontSize);
    font.setBold(true);
    return TFoundation::MeasureTextWidth(font, QStringLiteral("999"));
}

// Replaces what the base painted in both cells: column 0 gets the word's page position in regular
// weight, and the answer shows only once the word is Done.
void TReverseStrategy::PaintRow(TWord *word, int row)
{
    TStandardStrategy::PaintRow(word, row);
    if (!word || !Grid)
        return;
    Grid->Cell(0, row)->SetBold(false);
    Grid->SetCellText(0, row, QString::number(word->PagePosition));
    Grid->SetCellText(1, row, RevealText(*word, word->Done));
}
