// The arithmetic of the question layout: lines over pages, columns of choices, writing
// lines and the numbered blanks of a cloze text.

#include "exam/LayoutRules.h"

#include <QtTest>

using TRuns = std::vector<TLineRun>;
using TWidths = std::vector<int>;
// Registering the two vector types lets QTest::addColumn and QFETCH carry them as data columns
// below.
Q_DECLARE_METATYPE(TRuns)
Q_DECLARE_METATYPE(TWidths)

class TestLayoutRules : public QObject
{
    Q_OBJECT

private slots:
    // Every row uses lines of 20 pixels, so a room holds room / 20 whole lines; in the expected
    // runs the flag is true for each run that begins after a page break and false for a run kept
    // on the current page.
    void splitLines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("pageRoom");
        QTest::addColumn<TRuns>("runs");
        // Lines of 20 pixels.
        QTest::newRow("fits") << 3 << 100 << 500 << TRuns{{false, 3}};
        QTest::newRow("exactly fits") << 5 << 100 << 500 << TRuns{{false, 5}};
        // Ten lines with 70 pixels left: 70 / 20 puts 3 here, each page of 100 then takes 5, and
        // the last page gets the remaining 2.
        QTest::newRow("over two pages") << 10 << 70 << 100 << TRuns{{false, 3}, {true, 5}, {true, 2}};
        // 19 pixels cannot hold a 20-pixel line, so nothing stays on the current page; negative
        // room is treated the same way.
        QTest::newRow("no room left") << 2 << 19 << 100 << TRuns{{true, 2}};
        QTest::newRow("negative room") << 2 << -30 << 100 << TRuns{{true, 2}};
        // A page shorter than one line still receives one line each, so two lines take two pages
        // instead of none.
        QTest::newRow("page below one line") << 2 << 0 << 5 << TRuns{{true, 1}, {true, 1}};
        QTest::newRow("nothing") << 0 << 100 << 100 << TRuns{};
    }
    void splitLines()
    {
        QFETCH(int, lines);
        QFETCH(int, room);
        QFETCH(int, pageRoom);
        QFETCH(TRuns, runs);
        QCOMPARE(SplitLines(lines, room, pageRoom, 20), runs);
    }

    void choiceColumns_data()
    {
        QTest::addColumn<TWidths>("widths");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("expected");
        // Content 800 wide, indent 30: a column of b leaves 800 / b - 46.
        QTest::newRow("four short in four") << TWidths{50, 50, 50, 50} << 0 << 1 << 4;
        // With 800 / b - 46, four columns leave 154 and three leave 266 - 46 = 220, so 170 fits
        // three across but not four.
        QTest::newRow("a wide fourth: three") << TWidths{50, 50, 50, 170} << 0 << 1 << 3;
        QTest::newRow("the fourth then keeps three") << TWidths{50, 50, 50, 170} << 3 << 3 << 3;
        QTest::newRow("just under the column") << TWidths{153, 153, 153, 153} << 0 << 1 << 4;
        // A choice must be narrower than the 154-pixel column: 153 keeps four across, 154 drops to
        // three.
        QTest::newRow("at the column width") << TWidths{154, 50, 50, 50} << 0 << 1 << 3;
        QTest::newRow("two choices") << TWidths{50, 50} << 0 << 1 << 2;
        QTest::newRow("too wide to share") << TWidths{700, 50} << 0 << 1 << 1;
        // From a later start the count passed in caps the result: four narrow choices from index 2
        // stay at the first row's 2.
        QTest::newRow("limited by the first row") << TWidths{10, 10, 10, 10} << 2 << 2 << 2;
        QTest::newRow("the last one") << TWidths{10, 10, 10} << 2 << 1 << 3;
        // Seventeen is the ceiling: twenty zero-width choices give 17, and a start past index 16
        // gives 0.
        QTest::newRow("beyond the seventeenth") << TWidths(20, 1) << 17 << 1 << 0;
        QTest::newRow("seventeen at most") << TWidths(20, 0) << 0 << 1 << 17;
    }
    void choiceColumns()
    {
        QFETCH(TWidths, widths);
        QFETCH(int, start);
        QFETCH(int, columns);
        QFETCH(int, expected);
        // 800 is the content width and 30 the indent that the 800 / b - 46 rule assumes.
        QCOMPARE(ChoiceColumns(widths, start, 800, 30, columns), expected);
    }

    void writingLines_data()
    {
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("perLine");
        QTest::addColumn<int>("lines");
        // The count is chars divided by perLine rounded up (41 / 40 gives 2), none for zero or
        // negative chars, and one line per character when perLine is 0.
        QTest::newRow("none") << 0 << 40 << 0;
        QTest::newRow("negative") << -5 << 40 << 0;
        QTest::newRow("one char") << 1 << 40 << 1;
        QTest::newRow("a full line") << 40 << 40 << 1;
        QTest::newRow("one more") << 41 << 40 << 2;
        QTest::newRow("no width") << 3 << 0 << 3;
    }
    void writingLines()
    {
        QFETCH(int, chars);
        QFETCH(int, perLine);
        QFETCH(int, lines);
        QCOMPARE(WritingLines(chars, perLine), lines);
    }

    void blanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("expected");
        // Each ;n; marker becomes _m_ where the list holds n=m; a blank with no entry becomes an
        // empty __.
        const QStringList numbers{QStringLiteral("1=5"), QStringLiteral("2=6"), QStringLiteral("12=16")};
        QTest::newRow("display numbers") << QStringLiteral("Tom ;1; up and ;2; the bus.") << numbers
                                         << QStringLiteral("Tom _5_ up and _6_ the bus.");
        QTest::newRow("two digits") << QStringLiteral("a ;12; b ;1; c") << numbers
                                    << QStringLiteral("a _16_ b _5_ c");
        QTest::newRow("unknown blank") << QStringLiteral("x ;3; y") << numbers << QStringLiteral("x __ y");
        // Markers above 180 are left as written, while 180 itself is still replaced.
        QTest::newRow("above 180 stays")
            << QStringLiteral(";181; ;180;") << QStringList{QStringLiteral("180=1")}
            << QStringLiteral(";181; _1_");
        // Only the first marker of a given blank is replaced; a repeat keeps its ;1; text.
        QTest::newRow("second marker stays")
            << QStringLiteral(";1; and ;1;") << numbers << QStringLiteral("_5_ and ;1;");
        QTest::newRow("no markers") << QStringLiteral("plain; text;") << numbers
                                    << QStringLiteral("plain; text;");
    }
    void blanks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, numbers);
        QFETCH(QString, expected);
        QString replaced = text;
        const std::vector<TBlankEdit> edits = ReplaceBlankMarkers(replaced, numbers);
        QCOMPARE(replaced, expected);
        // The edits replay to the same text: what the layout applies to the rich text.
        for (const TBlankEdit &edit : edits)
            text.replace(edit.Position, edit.Length, edit.Text);
        // Because the edits are applied one after another, each Position must count in the text as
        // already changed by the edits before it.
        QCOMPARE(text, expected);
    }
};

QTEST_GUILESS_MAIN(TestLayoutRules)
#include "tst_layoutrules.moc"
