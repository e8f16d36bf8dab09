/*
 * Tests TSimpleGrid, a painted grid of cells inside a host widget: geometry and hit testing,
 * per-cell attributes, how the cell styles lay out marked text, height measuring, selection and
 * its signals, row deletion and mouse signals. Each test gets a fresh grid in an 800 by 600 host
 * from init(), sized 600 by 400 with a white background and red 12-point DejaVu Sans text. Most
 * checks paint the grid into a white image through Paint() and test pixels, so they need no shown
 * window; the tests of repaints, word positions and mouse input show the host. Cells are addressed
 * as (column, row) throughout.
 */
#include "controls/SimpleGrid.h"
#include "platform/gui/PhoneticFont.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Grid colours keep red in the lowest byte: firstLineHighlight sets 0x00FFFF and reads back
// qRgb(255, 255, 0).
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kRed = 0x0000FF;

// A text's width in whole pixels, rounded up.
int pixelWidth(const QFont &font, const QString &text)
{
    // QFontMetricsF gives a fractional advance; rounding up gives the number of pixel columns the
    // text may touch.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

bool isBlack(QRgb pixel)
{
    return qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
}

// Any colour other than pure white counts as ink; alpha is ignored, and the images are filled with
// opaque white first.
bool isInk(QRgb pixel)
{
    return (pixel & 0xFFFFFF) != 0xFFFFFF;
}

// Leftmost and rightmost x with ink in the band of rows [top, bottom), -1 when none.
std::pair<int, int> inkSpan(const QImage &image, int top, int bottom, int fromX = 0)
{
    // Rows below the image are skipped, so `bottom` may run past it; `first` keeps the minimum
    // over all rows, since a later row can start further left, e.g. ink at x 10 on row 0 and x 7
    // on row 1 gives {7, 10}.
    int first = -1;
    int last = -1;
    for (int y = top; y < bottom && y < image.height(); ++y) {
        for (int x = fromX; x < image.width(); ++x) {
            if (isInk(image.pixel(x, y))) {
                if (first < 0 || x < first)
                    first = x;
                last = qMax(last, x);
            }
        }
    }
    return {first, last};
}

bool hasInk(const QImage &image, const QRect &area)
{
    // Both bounds of the QRect are inclusive and are not clipped, so `area` must lie inside the
    // image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isInk(image.pixel(x, y)))
                return true;
    return false;
}

} // namespace

class TestSimpleGrid : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_host;
    TSimpleGrid *m_grid = nullptr;

    // The grid painted on white.
    QImage render() const
    {
        // Painting through Paint() into a memory image captures what the grid draws whether or not
        // the widget is shown.
        QImage image(m_grid->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        m_grid->Paint(painter, QRegion(image.rect()));
        return image;
    }

    // One row of two columns, cell texts in red on the white grid.
    void oneRow(int style, int width0, int width1, int height)
    {
        // Reset() makes both cells take the grid's current font, colour and background (see
        // resetTakesGridAttributes), undoing attributes a test set before.
        m_grid->SetCellStyle(style);
        m_grid->SetRowCount(1);
        m_grid->SetColWidth(0, width0);
        m_grid->SetColWidth(1, width1);
        m_grid->SetRowHeight(0, height);
        m_grid->Cell(0, 0)->Reset();
        m_grid->Cell(1, 0)->Reset();
    }

    // The image of a lone cell text painted in `style`.
    QImage renderCell(int style, int column, const QString &text)
    {
        // Both cells are emptied before one is filled, so the image holds only that cell's text.
        m_grid->SetCellStyle(style);
        m_grid->Cell(0, 0)->SetText(QString());
        m_grid->Cell(1, 0)->SetText(QString());
        m_grid->Cell(column, 0)->SetText(text);
        return render();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        vocamo::EnsurePhoneticFont(QString());
    }

    void init()
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        m_grid = new TSimpleGrid(m_host.get());
        // These grid values are what Reset() copies into cells, which many tests rely on.
        m_grid->SetBounds(0, 0, 600, 400);
        m_grid->SetBackground(kWhite);
        m_grid->SetFontName(QStringLiteral("DejaVu Sans"));
        m_grid->SetFontSize(12);
        m_grid->SetFontColor(kRed);
    }

    void cleanup()
    {
        // The grid is a child of the host, so resetting m_host deletes it too; m_grid is cleared
        // so the old pointer is not used.
        m_host.reset();
        m_grid = nullptr;
    }

    void initialState()
    {
        // Defaults the other tests start from: five rows, two 60-pixel columns, 18-pixel rows and
        // line height; RowObjectCount is one more than RowCount here.
        QCOMPARE(m_grid->RowCount(), 5);
        QCOMPARE(m_grid->ColCount(), 2);
        QCOMPARE(m_grid->RowObjectCount(), 6);
        QCOMPARE(m_grid->LineHeight(), 18);
        QCOMPARE(m_grid->BorderColor(), 0xC0C0C0u);
        QCOMPARE(m_grid->ColWidth(0), 60);
        QCOMPARE(m_grid->RowHeight(0), 18);
        QVERIFY(m_grid->Transparent());
        QCOMPARE(m_grid->Host(), m_host.get());
        const TCell *cell = m_grid->Cell(1, 1);
        QCOMPARE(cell->Align(), quint8(1));
        QCOMPARE(cell->VAlign(), quint8(1));
        QVERIFY(cell->Selectable());
        QCOMPARE(cell->FontName(), QStringLiteral("Arial"));
    }

    void rowObjectsAreKept()
    {
        // Lowering the row count keeps the row objects and their contents, though rows past the
        // count are not reachable through Row(); a negative count is ignored, and raising the
        // count again shows row 8 with its old text and height.
        m_grid->SetRowCount(9);
        QCOMPARE(m_grid->RowObjectCount(), 9);
        m_grid->SetCellText(1, 8, QStringLiteral("kept"));
        m_grid->SetRowCount(2);
        QCOMPARE(m_grid->RowCount(), 2);
        QCOMPARE(m_grid->RowObjectCount(), 9);
        QVERIFY(!m_grid->Row(8));
        m_grid->SetRowCount(-1);
        QCOMPARE(m_grid->RowCount(), 2);
        m_grid->SetRowCount(9);
        QCOMPARE(m_grid->CellText(1, 8), QStringLiteral("kept"));
        QCOMPARE(m_grid->RowHeight(8), 18);
    }

    void setColCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        // The count is capped at 10, zero is accepted, and a negative count keeps the default of
        // two.
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("10") << 10 << 10;
        QTest::newRow("12 leaves 10") << 12 << 10;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("negative ignored") << -1 << 2;
    }

    void setColCount()
    {
        QFETCH(int, count);
        QFETCH(int, expected);
        m_grid->SetColCount(count);
        QCOMPARE(m_grid->ColCount(), expected);
    }

    void sizeSettersIgnoreBadInput_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("applied");
        // With two rows and two columns, index 2 is past both counts; a size of zero is applied, a
        // negative one is not.
        QTest::newRow("inside") << 1 << 33 << true;
        QTest::newRow("zero") << 0 << 0 << true;
        QTest::newRow("negative value") << 1 << -5 << false;
        QTest::newRow("negative index") << -1 << 33 << false;
        QTest::newRow("index past count") << 2 << 33 << false;
    }

    void sizeSettersIgnoreBadInput()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        QFETCH(bool, applied);
        m_grid->SetRowCount(2);
        const int width = m_grid->ColWidth(index);
        m_grid->SetColWidth(index, value);
        QCOMPARE(m_grid->ColWidth(index), applied ? value : width);
        const int height = m_grid->RowHeight(index);
        m_grid->SetRowHeight(index, value);
        QCOMPARE(m_grid->RowHeight(index), applied ? value : height);
    }

    void cellRect_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QRect>("rect");
        // Widths 40, 70, 25 and heights 10, 20, 30: each takes one pixel more.
        QTest::newRow("first") << 0 << 0 << QRect(0, 0, 41, 11);
        // Column 1 starts at 40 + 1 = 41 and is 71 wide, column 2 at 41 + 71 = 112; row 2 starts
        // at 11 + 21 = 32 and is 31 high.
        QTest::newRow("second column") << 1 << 0 << QRect(41, 0, 71, 11);
        QTest::newRow("third row, third column") << 2 << 2 << QRect(112, 32, 26, 31);
        // Out-of-range cells give a null QRect.
        QTest::newRow("row -1") << 0 << -1 << QRect();
        QTest::newRow("column past count") << 3 << 0 << QRect();
        QTest::newRow("row past count") << 0 << 3 << QRect();
    }

    void cellRect()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QRect, rect);
        m_grid->SetColCount(3);
        m_grid->SetRowCount(3);
        const int widths[] = {40, 70, 25};
        const int heights[] = {10, 20, 30};
        for (int i = 0; i < 3; ++i) {
            m_grid->SetColWidth(i, widths[i]);
            m_grid->SetRowHeight(i, heights[i]);
        }
        // The bounds change only the host-side rectangle: CellRect stays relative to the grid,
        // while CellRectOnHost adds the origin (15, 25).
        m_grid->SetBounds(15, 25, 300, 200);
        QCOMPARE(m_grid->CellRect(column, row), rect);
        QCOMPARE(m_grid->CellRectOnHost(column, row), rect.isNull() ? rect : rect.translated(15, 25));
    }

    void hitTest_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QPoint>("inside");
        // Cells are 41 and 71 wide and 11 and 21 high, so column 0 covers x 0 to 40, column 1 x 41
        // to 111, row 0 y 0 to 10 and row 1 y 11 to 31; Point is relative to the hit cell, so (50,
        // 11) gives (9, 0).
        QTest::newRow("origin") << QPoint(0, 0) << 0 << 0 << QPoint(0, 0);
        QTest::newRow("last pixel of cell 0") << QPoint(40, 10) << 0 << 0 << QPoint(40, 10);
        QTest::newRow("first pixel of column 1") << QPoint(41, 5) << 1 << 0 << QPoint(0, 5);
        QTest::newRow("row 1") << QPoint(50, 11) << 1 << 1 << QPoint(9, 0);
        // x 112 and y 32 are the first pixels past the last column and the last row.
        QTest::newRow("right of the columns") << QPoint(112, 5) << -1 << -1 << QPoint();
        QTest::newRow("below the rows") << QPoint(5, 32) << -1 << -1 << QPoint();
        QTest::newRow("negative") << QPoint(-1, 5) << -1 << -1 << QPoint();
    }

    void hitTest()
    {
        QFETCH(QPoint, point);
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QPoint, inside);
        m_grid->SetRowCount(2);
        m_grid->SetColWidth(0, 40);
        m_grid->SetColWidth(1, 70);
        m_grid->SetRowHeight(0, 10);
        m_grid->SetRowHeight(1, 20);
        const TGridHit hit = m_grid->HitTest(point.x(), point.y());
        QCOMPARE(hit.Column, column);
        QCOMPARE(hit.Row, row);
        // Point is not checked for misses.
        if (column >= 0)
            QCOMPARE(hit.Point, inside);
    }

    void dummyCell_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        // Every out-of-range address, including a column between the count of 2 and the cap of 10,
        // returns the same dummy cell.
        QTest::newRow("row -1") << 0 << -1;
        QTest::newRow("column 10") << 10 << 0;
        QTest::newRow("column past count") << 2 << 0;
        QTest::newRow("row past count") << 0 << 5;
    }

    void dummyCell()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        oneRow(3, 100, 100, 20);
        m_grid->SetRowCount(5);
        m_grid->SetCellText(0, 0, QStringLiteral("word"));
        TCell *dummy = m_grid->Cell(column, row);
        // The dummy is the first cell of ColumnRow().
        QCOMPARE(dummy, m_grid->ColumnRow()->Cell(0));
        const QImage before = render();
        // Writing to the dummy must change neither the painting nor a real cell.
        m_grid->SetCellText(column, row, QStringLiteral("XYZ"));
        QCOMPARE(render(), before);
        QCOMPARE(m_grid->CellText(0, 0), QStringLiteral("word"));
    }

    void resetTakesGridAttributes()
    {
        // Every attribute is changed, then the grid's font size too, so the checks show Reset()
        // reading the grid's current values: size 15, not the 12 set in init().
        TCell *cell = m_grid->Cell(1, 0);
        cell->SetFontName(QStringLiteral("Serif"));
        cell->SetFontStyle(TCell::Bold | TCell::Italic);
        cell->SetAlign(3);
        cell->SetVAlign(2);
        cell->SetIndented(true);
        cell->SetSelectable(false);
        cell->SetBackColor(0x00FFFF);
        cell->SetText(QStringLiteral("text"));
        m_grid->SetFontSize(15);
        cell->Reset();
        QCOMPARE(cell->FontName(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(cell->FontSize(), 15);
        QCOMPARE(cell->FontColor(), kRed);
        // Reset() clears style, text, indent and back colour and restores alignment 1 and
        // selectability; Font() follows the reset values.
        QCOMPARE(cell->FontStyle(), TCell::FontStyles());
        QCOMPARE(cell->BackColor(), kWhite);
        QCOMPARE(cell->Align(), quint8(1));
        QCOMPARE(cell->VAlign(), quint8(1));
        QVERIFY(!cell->Indented());
        QVERIFY(cell->Selectable());
        QVERIFY(cell->Text().isEmpty());
        QVERIFY(!cell->Font().bold());
        QCOMPARE(cell->Font().pointSize(), 15);
    }

    void textWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wholeCell");
        // TextWidth is the width of the text without surrounding blanks, e.g. only "cat" for "
        // cat  ", and the whole cell width (81 for a column of 80) when there is no text or the
        // text does not fit.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blanks only") << QStringLiteral("   ") << true;
        QTest::newRow("short") << QStringLiteral("cat") << false;
        QTest::newRow("blanks around") << QStringLiteral("  cat  ") << false;
        QTest::newRow("wider than the cell")
            << QStringLiteral("a text much wider than eighty pixels") << true;
    }

    void textWidth()
    {
        QFETCH(QString, text);
        QFETCH(bool, wholeCell);
        oneRow(3, 80, 80, 20);
        m_grid->SetCellText(0, 0, text);
        const int cellWidth = m_grid->CellRect(0, 0).width();
        const int expected =
            wholeCell ? cellWidth : pixelWidth(m_grid->Cell(0, 0)->Font(), QStringLiteral("cat"));
        QCOMPARE(m_grid->TextWidth(0, 0), expected);
        // A row past the count gives 0.
        QCOMPARE(m_grid->TextWidth(0, 7), 0);
    }

    void styleZeroWithoutPhoneticIsPlain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        // In style 0 a leading $$ with nothing before it is dropped; a later $$ is drawn as text.
        QTest::newRow("no marker") << QStringLiteral("hello world") << QStringLiteral("hello world");
        QTest::newRow("leading marker") << QStringLiteral("$$hello") << QStringLiteral("hello");
        QTest::newRow("leading marker twice") << QStringLiteral("$$hello$$x") << QStringLiteral("hello$$x");
    }

    void styleZeroWithoutPhoneticIsPlain()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        oneRow(0, 60, 300, 40);
        const QImage styled = renderCell(0, 1, text);
        // Style 3 draws the text as given, so it is the plain reference.
        const QImage expected = renderCell(3, 1, plain);
        // Ink in the reference keeps the comparison from passing on two blank images.
        QVERIFY(hasInk(expected, expected.rect()));
        QCOMPARE(styled, expected);
        // The cell text is red, so any black pixel would belong to a bracket box.
        for (int y = 0; y < styled.height(); ++y)
            for (int x = 0; x < styled.width(); ++x)
                QVERIFY2(!isBlack(styled.pixel(x, y)), "no bracket box");
    }

    void styleZeroBracketBox_data()
    {
        QTest::addColumn<bool>("indented");
        QTest::newRow("plain") << false;
        QTest::newRow("indented by 20") << true;
    }

    void styleZeroBracketBox()
    {
        QFETCH(bool, indented);
        oneRow(0, 60, 400, 60);
        TCell *cell = m_grid->Cell(1, 0);
        cell->SetIndented(indented);
        cell->SetIndent(20);
        // Text before $$ is phonetic, drawn in PhoneticFontAt's font inside a black bracket box;
        // the rest follows to its right.
        const QString phonetic = QStringLiteral("həˈləʊ");
        const QImage image = renderCell(0, 1, phonetic + QStringLiteral("$$hello"));

        const QFontMetrics metrics(m_grid->PhoneticFontAt(cell->FontSize()));
        const int phoneticWidth = pixelWidth(m_grid->PhoneticFontAt(cell->FontSize()), phonetic);
        // Column 1 starts at 61 (60 + 1), and an indent of 20 moves the box 21 pixels right; the
        // right side is 10 pixels past the phonetic width, and the box is as tall as the phonetic
        // font's line.
        const int left = m_grid->CellRect(1, 0).left() + (indented ? 21 : 0);
        const int right = left + phoneticWidth + 10;
        const int bottom = metrics.height() - 1;
        for (int y = 0; y <= bottom; ++y) {
            QVERIFY2(isBlack(image.pixel(left, y)), "left side of the box");
            QVERIFY2(isBlack(image.pixel(right, y)), "right side of the box");
        }
        // Top and bottom edges are 5-pixel stubs from each corner (offsets 0 to 4), not full
        // lines, as the check at left + 5 confirms.
        for (int d = 0; d <= 4; ++d) {
            QVERIFY(isBlack(image.pixel(left + d, 0)));
            QVERIFY(isBlack(image.pixel(left + d, bottom)));
            QVERIFY(isBlack(image.pixel(right - d, 0)));
            QVERIFY(isBlack(image.pixel(right - d, bottom)));
        }
        QVERIFY(!isBlack(image.pixel(left + 5, 0)));
        // Nothing is drawn just left of the box.
        QVERIFY(!isBlack(image.pixel(left - 1, 1)));
        // Phonetic text inside the box, the rest after blanks at least phonetic width + 15.
        QVERIFY(hasInk(image, QRect(left + 5, 1, phoneticWidth, bottom - 1)));
        // The rest is searched only right of the box, from row 0 to just above the box's bottom
        // edge.
        const auto [restLeft, restRight] = inkSpan(image, 0, bottom, right + 1);
        QVERIFY(restLeft >= left + phoneticWidth + 15);
        QVERIFY(restRight > restLeft);
    }

    void styleOneReveal_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("revealed");
        // Style-1 text has the form " prompt $$ answer ##flag": the answer is drawn only with %%%,
        // and hidden with {{{ or with no flag.
        QTest::newRow("hidden {{{") << QStringLiteral("{{{") << false;
        QTest::newRow("hidden, no flag") << QString() << false;
        QTest::newRow("revealed %%%") << QStringLiteral("%%%") << true;
    }

    void styleOneReveal()
    {
        QFETCH(QString, flag);
        QFETCH(bool, revealed);
        oneRow(1, 40, 500, 40);
        // The prompt, with its blanks trimmed, must paint like style 3's "苹果", at least up to
        // where the answer may begin.
        const QImage promptOnly = renderCell(3, 1, QStringLiteral("苹果"));
        const QImage image = renderCell(1, 1, QStringLiteral(" 苹果 $$ apple ##") + flag);
        const QRect cellRect = m_grid->CellRect(1, 0);
        const int w1 = pixelWidth(m_grid->Cell(1, 0)->Font(), QStringLiteral("苹果"));
        // The answer is expected 30 pixels past the prompt's width, within 3 pixels; e.g. a
        // 24-pixel prompt in the column starting at 41 puts it at x 95 to 98.
        const int answerLeft = cellRect.left() + w1 + 30;
        QCOMPARE(image.copy(0, 0, answerLeft, image.height()),
                 promptOnly.copy(0, 0, answerLeft, image.height()));
        const auto [first, last] = inkSpan(image, 0, 40, cellRect.left() + w1);
        if (!revealed) {
            QCOMPARE(first, -1);
            return;
        }
        QVERIFY(first >= answerLeft);
        QVERIFY(first <= answerLeft + 3);
        const QFont bold = m_grid->Cell(1, 0)->BoldFont();
        QVERIFY(bold.bold());
        // The answer is bold and trimmed, so its ink is no wider than the bold width of "apple"
        // plus one pixel.
        QVERIFY(last - first + 1 <= pixelWidth(bold, QStringLiteral("apple")) + 1);
    }

    void styleOneTightCell_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::newRow("hidden") << QStringLiteral("{{{");
        QTest::newRow("revealed") << QStringLiteral("%%%");
    }

    void styleOneTightCell()
    {
        QFETCH(QString, flag);
        oneRow(1, 40, 150, 60);
        // In a 151-pixel cell the long prompt leaves no 30-pixel gap before the answer; the answer
        // is then expected in the last w2 + 50 pixels and the prompt to their left.
        const QImage image = renderCell(1, 1, QStringLiteral("a rather long prompt$$answer##") + flag);
        const QRect cellRect = m_grid->CellRect(1, 0);
        const int w2 = pixelWidth(m_grid->Cell(1, 0)->BoldFont(), QStringLiteral("answer"));
        const int split = cellRect.left() + cellRect.width() - w2 - 50;
        QVERIFY(hasInk(image, QRect(cellRect.left(), 0, split - cellRect.left(), 60)));
        const bool answerShown = hasInk(image, QRect(split, 0, cellRect.right() - split + 1, 60));
        QCOMPARE(answerShown, flag == QStringLiteral("%%%"));
    }

    void styleOneFirstColumnAndEmpty()
    {
        oneRow(1, 200, 200, 30);
        const QString literal = QStringLiteral("12$$x##%%%");
        // Column 0 does not use style 1: its text is drawn literally, as in style 3.
        QCOMPARE(renderCell(1, 0, literal), renderCell(3, 0, literal));
        // Blank text in column 1 draws nothing, and that call leaves it in the cell, so measuring
        // it gives 0.
        QVERIFY(!hasInk(renderCell(1, 1, QStringLiteral("   ")), QRect(0, 0, 600, 400)));
        QCOMPARE(m_grid->MeasureCell(1, 0), 0);
    }

    void measuringHeightsGrow_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("style 0") << 0 << QString();
        QTest::newRow("style 0 with phonetic") << 0 << QStringLiteral("ˈwɜːd$$");
        QTest::newRow("style 3") << 3 << QString();
        QTest::newRow("style 4") << 4 << QString();
    }

    void measuringHeightsGrow()
    {
        QFETCH(int, style);
        QFETCH(QString, prefix);
        // The loop grows the text by 13 words per pass, at 1, 14, 27 and 40 words, and the
        // measured height must never shrink.
        oneRow(style, 40, 160, 20);
        m_grid->SetCellStyle(style);
        m_grid->SetMeasuring(true);
        const int line = QFontMetrics(m_grid->Cell(1, 0)->Font()).height();
        int previous = 0;
        QString text = prefix + QStringLiteral("one");
        for (int words = 1; words <= 40; words += 13) {
            m_grid->SetCellText(1, 0, text);
            const int height = m_grid->MeasureCell(1, 0);
            QVERIFY2(height >= previous, qPrintable(QString::number(words)));
            previous = height;
            text += QStringLiteral(" word word word word word word word word word word word word word");
        }
        // Forty words in a 161-pixel column must take at least four lines.
        QVERIFY(previous >= 4 * line);
        m_grid->SetCellText(1, 0, prefix + QStringLiteral("one"));
        const int single = m_grid->MeasureCell(1, 0);
        // Each \r\n starts a new line, so three short lines measure three line heights, unless the
        // single line already measures taller, as a phonetic prefix may make it.
        m_grid->SetCellText(1, 0, prefix + QStringLiteral("one\r\ntwo\r\nthree"));
        QCOMPARE(m_grid->MeasureCell(1, 0), qMax(single, 3 * line));
    }

    void measuringStyleOne()
    {
        oneRow(1, 40, 160, 20);
        // A long Chinese prompt wraps and must measure taller than a one-line prompt with the same
        // answer.
        m_grid->SetCellText(1, 0, QStringLiteral("苹果$$apple##%%%"));
        const int oneLine = m_grid->MeasureCell(1, 0);
        QVERIFY(oneLine > 0);
        m_grid->SetCellText(1, 0,
                            QStringLiteral("n. 一种很常见的水果，生长在苹果树上，味道甜美$$apple##%%%"));
        QVERIFY(m_grid->MeasureCell(1, 0) > oneLine);
    }

    void longWordsBreak()
    {
        oneRow(3, 40, 60, 20);
        // A word wider than the 61-pixel cell breaks over lines with the default alignment 1, but
        // stays on one line with alignment 0.
        m_grid->SetCellText(1, 0, QStringLiteral("incomprehensibilities"));
        const int line = QFontMetrics(m_grid->Cell(1, 0)->Font()).height();
        QVERIFY(m_grid->MeasureCell(1, 0) >= 2 * line);
        m_grid->Cell(1, 0)->SetAlign(0);
        QCOMPARE(m_grid->MeasureCell(1, 0), line);
    }

    void measuringPaintsNothingAndSuppressesRepaint()
    {
        oneRow(3, 100, 100, 30);
        m_grid->SetCellText(0, 0, QStringLiteral("ink"));
        m_grid->SetMeasuring(true);
        // While measuring, Paint() draws nothing at all; turning measuring off brings the text
        // back.
        QVERIFY(!hasInk(render(), QRect(0, 0, 600, 400)));
        m_grid->SetMeasuring(false);
        QVERIFY(hasInk(render(), QRect(0, 0, 600, 400)));

        // Text changes repaint the shown grid only when not measuring.
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        int paints = 0;
        // Counts paint events reaching the grid without consuming them.
        struct Counter : QObject
        {
            int *count;
            explicit Counter(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&paints);
        m_grid->installEventFilter(&counter);
        // Paints pending from showing are delivered before the count starts at 0.
        QCoreApplication::processEvents();
        paints = 0;
        m_grid->SetMeasuring(true);
        m_grid->SetCellText(0, 0, QStringLiteral("measured"));
        QCoreApplication::processEvents();
        QCOMPARE(paints, 0);
        m_grid->SetMeasuring(false);
        m_grid->SetCellText(0, 0, QStringLiteral("shown"));
        QCoreApplication::processEvents();
        QVERIFY(paints > 0);
        // The filter is removed before the counter on the stack goes away.
        m_grid->removeEventFilter(&counter);
    }

    void firstLineHighlight()
    {
        oneRow(3, 200, 100, 40);
        // With a line height of 18 the first line is rows 0 to 17.
        m_grid->SetLineHeight(18);
        TCell *cell = m_grid->Cell(0, 0);
        cell->SetFontColor(kWhite); // text invisible on the highlight's edges
        cell->SetText(QStringLiteral("mm"));
        cell->SetBackColor(0x00FFFF);
        const QImage image = render();
        const int width = m_grid->TextWidth(0, 0);
        // The back colour fills only the first line and only the text's width: rows 0 to 17 and x
        // below TextWidth, white beyond either.
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 0));
        QCOMPARE(image.pixel(width - 1, 17), qRgb(255, 255, 0));
        QCOMPARE(image.pixel(width + 1, 5), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(0, 18), qRgb(255, 255, 255));
        cell->SetBackColor(kWhite);
        QCOMPARE(render().pixel(0, 0), qRgb(255, 255, 255));
    }

    void selectionMark_data()
    {
        QTest::addColumn<bool>("firstLine");
        QTest::addColumn<int>("markColumn");
        QTest::addColumn<int>("y");
        // With the first-line mark in the mark column, the underline sits on the first line's last
        // row, 17; otherwise on the cell's bottom row, 40 in a 41-pixel-high cell, even with
        // SetFirstLineMark(true) when another column is the mark column.
        QTest::newRow("first line") << true << 0 << 17;
        QTest::newRow("bottom") << false << 0 << 40;
        QTest::newRow("first line, other mark column") << true << 1 << 40;
    }

    void selectionMark()
    {
        QFETCH(bool, firstLine);
        QFETCH(int, markColumn);
        QFETCH(int, y);
        oneRow(3, 200, 100, 40);
        m_grid->SetInvalidateMode(true);
        m_grid->SetUnderlineMark(true);
        m_grid->SetFirstLineMark(firstLine);
        m_grid->SetMarkColumn(markColumn);
        m_grid->SetShowSelection(true);
        m_grid->SetCellText(0, 0, QStringLiteral("mark"));
        m_grid->SelectCell(0, 0);
        const QImage image = render();
        // The mark spans the text width: black at x 0 and TextWidth - 1, not at TextWidth + 1.
        QVERIFY(isBlack(image.pixel(0, y)));
        QVERIFY(isBlack(image.pixel(m_grid->TextWidth(0, 0) - 1, y)));
        QVERIFY(!isBlack(image.pixel(m_grid->TextWidth(0, 0) + 1, y)));
        m_grid->Cell(0, 0)->SetSelectable(false);
        // An unselectable cell shows no mark even while selected.
        QVERIFY(!isBlack(render().pixel(0, y)));
    }

    void selectCellEvents_data()
    {
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<bool>("fires");
        // x is the column and y the row; row 5 and column 2 are one past the defaults, and the
        // selection starts at (0, 0), so selecting it again fires nothing.
        QTest::newRow("another cell") << QPoint(1, 2) << true;
        QTest::newRow("same cell") << QPoint(0, 0) << false;
        QTest::newRow("row outside") << QPoint(0, 5) << false;
        QTest::newRow("column outside") << QPoint(2, 1) << false;
        QTest::newRow("negative") << QPoint(-1, 1) << false;
    }

    void selectCellEvents()
    {
        QFETCH(QPoint, target);
        QFETCH(bool, fires);
        QSignalSpy spy(m_grid, &TSimpleGrid::OnSelectCell);
        m_grid->SelectCell(target.x(), target.y());
        QCOMPARE(spy.count(), fires ? 1 : 0);
        if (fires) {
            QCOMPARE(spy.at(0).at(0).toInt(), target.x());
            QCOMPARE(spy.at(0).at(1).toInt(), target.y());
            QCOMPARE(m_grid->SelectedCol(), target.x());
            QCOMPARE(m_grid->SelectedRow(), target.y());
            // Reselecting the current cell fires no second signal.
            m_grid->SelectCell(target.x(), target.y());
            QCOMPARE(spy.count(), 1);
        } else {
            QCOMPARE(m_grid->SelectedCol(), 0);
            QCOMPARE(m_grid->SelectedRow(), 0);
        }
    }

    void stepSelection_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("unselectable");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("events");
        // Steps stay in the selected column, skip rows whose column-1 cell is unselectable and
        // wrap around; "next wraps and skips" starts at 3, skips 4 and 0 and lands on 1. When no
        // other row qualifies, the selection stays and no signal fires.
        QTest::newRow("next") << 1 << QList<int>{} << true << 2 << 1;
        QTest::newRow("next skips") << 1 << QList<int>{2, 3} << true << 4 << 1;
        QTest::newRow("next wraps") << 4 << QList<int>{} << true << 0 << 1;
        QTest::newRow("next wraps and skips") << 3 << QList<int>{4, 0} << true << 1 << 1;
        QTest::newRow("previous") << 3 << QList<int>{} << false << 2 << 1;
        QTest::newRow("previous wraps") << 0 << QList<int>{4} << false << 3 << 1;
        QTest::newRow("only the selected row") << 2 << QList<int>{0, 1, 3, 4} << true << 2 << 0;
        QTest::newRow("none selectable") << 2 << QList<int>{0, 1, 2, 3, 4} << false << 2 << 0;
    }

    void stepSelection()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, unselectable);
        QFETCH(bool, forward);
        QFETCH(int, expected);
        QFETCH(int, events);
        m_grid->SelectCell(1, start);
        for (int row : unselectable)
            m_grid->Cell(1, row)->SetSelectable(false);
        m_grid->Cell(0, expected == 0 ? 1 : 0)->SetSelectable(false); // other columns do not count
        QSignalSpy spy(m_grid, &TSimpleGrid::OnSelectCell);
        if (forward)
            m_grid->SelectNextRow();
        else
            m_grid->SelectPreviousRow();
        QCOMPARE(m_grid->SelectedRow(), expected);
        QCOMPARE(m_grid->SelectedCol(), 1);
        QCOMPARE(spy.count(), events);
    }

    void deleteRow_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("expected");
        // Deleting above the selection moves it up a row, deleting the selected last row moves it
        // to the new last row, and deleting the selected middle row keeps index 2, which then
        // holds former row 3; out-of-range rows change nothing.
        QTest::newRow("selected last row") << 4 << 4 << 4 << 3;
        QTest::newRow("row above the selected last row") << 4 << 1 << 4 << 3;
        QTest::newRow("row above") << 2 << 0 << 4 << 1;
        QTest::newRow("row below") << 1 << 3 << 4 << 1;
        QTest::newRow("selected middle row") << 2 << 2 << 4 << 2;
        QTest::newRow("out of range") << 2 << 5 << 5 << 2;
        QTest::newRow("negative") << 2 << -1 << 5 << 2;
    }

    void deleteRow()
    {
        QFETCH(int, selected);
        QFETCH(int, deleted);
        QFETCH(int, rowCount);
        QFETCH(int, expected);
        m_grid->SetShowSelection(true);
        for (int row = 0; row < 5; ++row)
            m_grid->SetCellText(0, row, QString::number(row));
        m_grid->SelectCell(0, selected);
        QSignalSpy spy(m_grid, &TSimpleGrid::OnSelectCell);
        m_grid->DeleteRow(deleted);
        QCOMPARE(m_grid->RowCount(), rowCount);
        QCOMPARE(m_grid->SelectedRow(), expected);
        // Moving the selection on a delete emits no OnSelectCell.
        QCOMPARE(spy.count(), 0);
        int text = 0;
        // Skips the deleted row's number when a row was removed, e.g. deleting row 1 leaves 0, 2,
        // 3, 4.
        for (int row = 0; row < rowCount; ++row, ++text) {
            if (text == deleted && rowCount < 5)
                ++text;
            QCOMPARE(m_grid->CellText(0, row), QString::number(text));
        }
    }

    void deleteOnlyRow()
    {
        m_grid->SetRowCount(1);
        m_grid->DeleteRow(0);
        // An empty grid has no selection (-1), and deleting from it changes nothing.
        QCOMPARE(m_grid->RowCount(), 0);
        QCOMPARE(m_grid->SelectedRow(), -1);
        m_grid->DeleteRow(0);
        QCOMPARE(m_grid->RowCount(), 0);
    }

    void mouseEvents_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("code");
        QTest::newRow("left") << Qt::LeftButton << 0;
        QTest::newRow("right") << Qt::RightButton << 1;
    }

    void mouseEvents()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, code);
        m_grid->SetBounds(30, 40, 300, 200);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QSignalSpy down(m_grid, &TSimpleGrid::OnMouseDown);
        QSignalSpy dbl(m_grid, &TSimpleGrid::OnDblClick);
        // OnMouseDown carries the button code (0 left, 1 right) and the point in grid coordinates.
        QTest::mousePress(m_grid, button, {}, QPoint(12, 7));
        QCOMPARE(down.count(), 1);
        QCOMPARE(down.at(0), (QList<QVariant>{code, 12, 7}));
        // HostMouseDown takes a global point; the host point (35, 49) minus the grid's origin (30,
        // 40) arrives as (5, 9).
        m_grid->HostMouseDown(code, m_host->mapToGlobal(QPoint(30 + 5, 40 + 9)));
        QCOMPARE(down.at(1), (QList<QVariant>{code, 5, 9}));
        // The double click is checked for the left button only.
        if (button == Qt::LeftButton) {
            QTest::mouseDClick(m_grid, button, {}, QPoint(12, 7));
            QCOMPARE(dbl.count(), 1);
        }
    }

    // Renders a style-0 and a style-1 row into <build>/screenshots/grid.png for a person to
    // look at, and checks that both rows drew something.
    void screenshot()
    {
        m_grid->SetBounds(0, 0, 520, 140);
        m_grid->SetColCount(2);
        m_grid->SetRowCount(1);
        m_grid->SetColWidth(0, 110);
        m_grid->SetColWidth(1, 400);
        m_grid->SetShowBorders(true);
        // The line height is the cell font's height plus 2, which sets the band the first-line
        // mark and highlight use.
        m_grid->SetLineHeight(QFontMetrics(m_grid->Cell(0, 0)->Font()).height() + 2);
        m_grid->SetShowSelection(true);
        m_grid->SetUnderlineMark(true);
        m_grid->SetFirstLineMark(true);
        m_grid->SetInvalidateMode(true);
        m_grid->SetCellStyle(0);
        for (int column = 0; column < 2; ++column)
            m_grid->Cell(column, 0)->Reset();
        m_grid->Cell(0, 0)->SetBold(true);
        m_grid->Cell(0, 0)->SetBackColor(0x00FFFF);
        m_grid->SetCellText(0, 0, QStringLiteral("abandon"));
        m_grid->SetCellText(1, 0,
                            QStringLiteral("əˈbændən$$v. 放弃；抛弃\r\n【例】They had to abandon the car."));
        // Each row is sized to column 1's measured height plus 4 pixels, so its content fits.
        m_grid->SetRowHeight(0, m_grid->MeasureCell(1, 0) + 4);
        const QImage styleZero = render();

        m_grid->SetCellStyle(1);
        m_grid->Cell(0, 0)->Reset();
        m_grid->SetCellText(0, 0, QStringLiteral("12"));
        m_grid->SetCellText(1, 0, QStringLiteral("v. 放弃；抛弃$$abandon##%%%"));
        m_grid->SetRowHeight(0, m_grid->MeasureCell(1, 0) + 4);
        const QImage styleOne = render();

        const int height0 = m_grid->CellRect(0, 0).height();
        // The style-1 render goes at y 150, below the 140-pixel style-0 area and a 10-pixel gap;
        // height0 is read after the style-1 resize, so it is that row's height.
        QImage sheet(520, 140 + height0 + 10, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        {
            QPainter painter(&sheet);
            painter.drawImage(0, 0, styleZero);
            painter.drawImage(0, 150, styleOne);
        }
        // Both renders must show ink near their top, so a blank screenshot fails the test.
        QVERIFY(hasInk(styleZero, QRect(0, 0, 500, 40)));
        QVERIFY(hasInk(styleOne, QRect(0, 0, 500, 20)));
        // When VOCAMO_BIN_DIR is set, the folder lies beside that directory; otherwise it goes
        // under the working directory.
        const QString bin = qEnvironmentVariable("VOCAMO_BIN_DIR");
        const QString folder = bin.isEmpty() ? QDir::currentPath() + QStringLiteral("/screenshots")
                                             : QDir(bin).absoluteFilePath(QStringLiteral("../screenshots"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = QDir(folder).absoluteFilePath(QStringLiteral("grid.png"));
        QVERIFY(sheet.save(file));
        qInfo("screenshot: %s", qPrintable(QDir::cleanPath(file)));
    }
};

QTEST_MAIN(TestSimpleGrid)
#include "tst_simplegrid.moc"
