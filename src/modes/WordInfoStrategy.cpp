/*
 * Shows every detail of one owned word, paged to fit a single grid row. BuildPages puts the word's
 * InfoText in the second-column edit at the column's width, collects the wrapped lines, and stores
 * them on the word in groups of as many lines as fit the grid. PaintPage then shows one stored
 * group beside the word, with the word's picture below its name when it has one. Arrange must run
 * first, since it sets TextLineHeight and the edit's width, which BuildPages uses for wrapping and
 * paging.
 */
#include "modes/WordInfoStrategy.h"

#include "controls/SimpleGrid.h"
#include "modes/Commands.h"
#include "modes/QueueWorld.h"
#include "store/DataCenter.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace {

QFont infoFont()
{
    QFont font(QStringLiteral("Arial"));
    const int size = DataCenter() ? DataCenter()->Config.GeneralFontSize : 0;
    if (size > 0)
        font.setPointSize(size);
    return font;
}

// The visual lines of the edit's text as it wraps them.
QStringList wrappedLines(QTextEdit *edit)
{
    QStringList lines;
    QTextDocument *document = edit->document();
    // Setting the document width to the edit's width makes the wrapping match the column.
    document->setTextWidth(edit->width());
    // Asking for the layout makes the document lay itself out, so the block layouts below have
    // their lines.
    document->documentLayout(); // lays the document out
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QString text = block.text();
        // A block with no laid-out lines adds its whole text as one line, so an empty paragraph
        // stays a blank line.
        if (!layout || layout->lineCount() == 0) {
            lines.append(text);
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Each visual line is cut from the block's text by its start and length.
            lines.append(text.mid(line.textStart(), line.textLength()));
        }
    }
    return lines;
}

} // namespace

TWordInfoStrategy::TWordInfoStrategy(TFoundation *foundation, TQueueWorld *world, std::unique_ptr<TWord> word)
    : TQueueStrategy(foundation, world, WordInfoLayerId), Word(std::move(word))
{
    ModeName = QStringLiteral("词况");
}

QString TWordInfoStrategy::InfoText(const TWord &word, bool withTranslation)
{
    // Symbols and meaning always lead; each labelled section follows only when its trimmed field
    // is not empty.
    QString text = word.BothSymbols() + QStringLiteral("$$") + Trim(word.Meaning);
    const auto add = [&text](const char *label, const QString &field) {
        const QString trimmed = Trim(field);
        if (!trimmed.isEmpty())
            text += QStringLiteral("\r\n") + QString::fromUtf8(label) + trimmed;
    };
    add("【英】", word.Explain);
    add("【助】", word.Aids);
    add("【近】", word.DecipherSynonyms());
    add("【反】", word.DecipherAntonyms());
    add("【G反】", word.GreAntonym);
    add("【类】", word.Analogy);
    // The example test uses the untrimmed field.
    if (!word.Example.isEmpty()) {
        text += QStringLiteral("\r\n【例】") + Trim(word.Example);
        if (withTranslation)
            text += QStringLiteral("\r\n") + Trim(word.ExampleTrans);
    }
    return text;
}

void TWordInfoStrategy::Arrange()
{
    TQueueStrategy::Arrange();
    if (!World || !Grid)
        return;
    World->UseTwoColumnGrid(FirstColumnWidth);
    // The height of "G" in the info font is the line height BuildPages uses to count lines per
    // page.
    TextLineHeight = QFontMetrics(infoFont()).boundingRect(QStringLiteral("G")).height();
    Grid->SetCellStyle(0);
    Grid->SetFirstLineMark(false);
    Grid->SetUnderlineMark(false);
    Grid->SetShowSelection(false);
    Grid->SetMarkColumn(0);
    Grid->SetRowCount(1);
    Grid->SetRowHeight(0, 1);
    // The single row fills the grid less 2 pixels.
    Grid->SetRowHeight(0, Grid->height() - 2);
    Grid->Cell(0, 0)->Reset();
    Grid->Cell(0, 0)->SetSelectable(false);
    Grid->Cell(0, 0)->SetBold(true);
    Grid->Cell(1, 0)->Reset();
    Grid->SelectCell(0, 0);
    QTextEdit *edit = SecondEdit();
    // The edit has column 1's exact width, so its wrapping matches the cell.
    edit->setFixedWidth(Grid->ColWidth(1));
    edit->setFont(infoFont());
}

void TWordInfoStrategy::Attach()
{
    TQueueStrategy::Attach();
    ConnectGridMouse([this](int button, int x, int y) { GridMouseDown(button, x, y); });
    // Pages are rebuilt on every Attach.
    BuildPages();
}

void TWordInfoStrategy::Detach()
{
    TQueueStrategy::Detach();
    DisconnectGridMouse();
    if (World && PictureShown)
        HidePictures();
    PictureShown = false;
}

void TWordInfoStrategy::BuildPages()
{
    if (!Word)
        return;
    // Clearing the lines first keeps a rebuild from appending to the old pages.
    Word->ClearLines();
    QTextEdit *edit = SecondEdit();
    edit->setFont(infoFont());
    edit->document()->setDefaultFont(infoFont());
    edit->setPlainText(Trim(InfoText(*Word, Word->ShowTrans)));
    // Blank text gives no lines.
    const QStringList lines = Trim(edit->toPlainText()).isEmpty() ? QStringList() : wrappedLines(edit);
    const int gridHeight = Grid ? Grid->height() : 0;
    // Lines per page = (grid height − 10) / line height, at least 1, e.g. a grid of 410 and lines
    // of 20 give 20; with no known line height each page holds one line.
    const int perPage = std::max(1, TextLineHeight > 0 ? (gridHeight - 10) / TextLineHeight : 1);
    for (qsizetype first = 0; first < lines.size(); first += perPage)
        Word->AddLine(lines.mid(first, perPage).join(QStringLiteral("\r\n")));
    // A page always exists, so GetLine(0) has something to show.
    if (Word->LineCount() == 0)
        Word->AddLine(QString());
}

bool TWordInfoStrategy::PageHasContent(int page, int subPage)
{
    // Only subpage 0 exists for each page.
    return page >= 0 && page < PageCount() && subPage == 0;
}

void TWordInfoStrategy::PaintPage(int page, int)
{
    if (!World || !Grid || !Word)
        return;
    SubPageIndex = 0;
    // A page past the end falls back to page 0.
    PageIndex = page < PageCount() ? page : 0;
    RefreshCurrentWord();
    // The relation count is recomputed on every paint, and it picks the name's colour.
    Word->RelationCount = Word->RelationCountFor();
    const TConfig &config = Settings();
    TCell *name = Grid->Cell(0, 0);
    name->SetFontColor(Word->RelationCount <= 0 ? config.FontColor : config.SecondFontColor);
    Grid->SetCellText(0, 0, Word->Name);
    Grid->Cell(1, 0)->SetIndented(false);
    Grid->SetCellText(1, 0, Trim(Word->GetLine(PageIndex)));
    if (HasPicture(*Word)) {
        QLabel *picture = PictureControl(0);
        const QRect cell = Grid->CellRectOnHost(0, 0);
        // The picture is a square of column 0's width less 20, placed 20 pixels below the first
        // text line of the cell.
        const int side = Grid->ColWidth(0) - 20;
        picture->setGeometry(cell.left(), cell.top() + Grid->LineHeight() + 20, side, side);
        picture->setScaledContents(true);
        picture->setPixmap(QPixmap(PicturePath(*Word)));
        picture->show();
        picture->raise();
        // PictureShown lets Detach hide the picture.
        PictureShown = true;
    }
    SetStatus(QStringLiteral("单词关联"), Word->Markers());
    Grid->SetVisible(true);
}

void TWordInfoStrategy::Execute(int command)
{
    // KeyD and KeyX both toggle the translation and activate the strategy again; without a word
    // they go to the base.
    if ((Commands::Is(command, Commands::KeyD) || Commands::Is(command, Commands::KeyX)) && Word) {
        Word->ShowTrans = !Word->ShowTrans;
        Activate();
        return;
    }
    TQueueStrategy::Execute(command);
}

void TWordInfoStrategy::GridMouseDown(int button, int x, int y)
{
    if (!World || !Grid)
        return;
    if (button == 0)
        World->CloseWordCard();
    const TGridHit hit = Grid->HitTest(x, y);
    // Only column 1 of the single row responds.
    if (hit.Column != 1 || hit.Row != 0)
        return;
    TCell *cell = Grid->Cell(1, 0);
    const QString under =
        WordAtPoint(Grid->ColWidth(1), Grid->RowHeight(0), &cell->Font(), cell->Text(), hit.Point, 0);
    // A left click plays the word under the point when pronounce-on-click is on; a right click
    // shows the word card at the pointer.
    if (button == 0 && Settings().PronounceOnClick)
        PlayText(under);
    else if (button == 1)
        World->ShowWordCard(QCursor::pos(), under);
}
