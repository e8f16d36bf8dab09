// The split of a page into screens by the measured row heights, without a window.

#include "modes/ScreenSplit.h"

#include <QtTest>

#include <vector>

using THeights = std::vector<int>;
Q_DECLARE_METATYPE(THeights)

class TestScreenSplit : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<THeights>("heights");
        QTest::addColumn<int>("grid");
        QTest::addColumn<THeights>("screens");
        QTest::newRow("no words: one empty screen") << THeights{} << 100 << THeights{0};
        QTest::newRow("all fit") << THeights{10, 10, 10} << 100 << THeights{3};
        // A word joins k words of total height S while S + h + k <= grid height.
        QTest::newRow("joins at the limit") << THeights{49, 50} << 100 << THeights{2};
        QTest::newRow("one pixel over") << THeights{49, 51} << 100 << THeights{1, 1};
        QTest::newRow("one and a half grids") << THeights(10, 15) << 100 << THeights{6, 4};
        QTest::newRow("a tall word alone") << THeights{150} << 100 << THeights{1};
        QTest::newRow("a tall word between") << THeights{10, 150, 10} << 100 << THeights{1, 1, 1};
        QTest::newRow("as tall as the grid") << THeights{100, 10} << 100 << THeights{1, 1};
        QTest::newRow("three screens") << THeights{40, 40, 40, 40, 40} << 100 << THeights{2, 2, 1};
    }

    void split()
    {
        QFETCH(THeights, heights);
        QFETCH(int, grid);
        QFETCH(THeights, screens);
        QCOMPARE(SplitIntoScreens(heights, grid), screens);
    }
};

QTEST_APPLESS_MAIN(TestScreenSplit)
#include "tst_screensplit.moc"
