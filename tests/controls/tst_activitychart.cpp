// The activity chart: its scale, the bars' layout, and what the widget paints.

#include "controls/ActivityChart.h"

#include "platform/gui/Colors.h"

#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// Builds consecutive days from a fixed start date, one per pair, reading each pair as (reviews,
// new words). The tests rely only on the days' order and count, and on that pair order when they
// set counts.
std::vector<TChartDay> Days(const QList<QPair<int, int>> &counts)
{
    std::vector<TChartDay> days;
    QDate date(2026, 11, 1);
    for (const auto &[reviews, fresh] : counts) {
        days.push_back(TChartDay{date, reviews, fresh});
        date = date.addDays(1);
    }
    return days;
}

// The chart painted onto white.
QImage Painted(TActivityChart &chart)
{
    // Filling with white first means any pixel the chart leaves unpainted reads white, so colour
    // counts see only what the chart drew. The image matches the widget's size, so rectangles from
    // PlotRect index it directly.
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    chart.render(&image);
    return image;
}

// Compares against the chart colour after the same conversion the widget's colours go through, and
// matches only exact values. QRect's right and bottom are inclusive, so the loops visit
// width*height pixels: a fully painted 7x50 bar counts 350.
int CountPixels(const QImage &image, const QRect &area, quint32 colour)
{
    const QRgb wanted = vocamo::colorFromWin(colour).rgb();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == wanted ? 1 : 0;
    return count;
}

} // namespace

// init gives each test a fresh 400x200 chart and cleanup drops it, so days set by one test never
// reach another.
class TestActivityChart : public QObject
{
    Q_OBJECT

    std::unique_ptr<TActivityChart> chart;

private slots:
    // Test mode points standard locations away from the user's own folders for the whole run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        chart = std::make_unique<TActivityChart>();
        chart->resize(400, 200);
    }
    void cleanup() { chart.reset(); }

    // The rows fit a scale whose step is 1, 2 or 5 times a power of ten, the smallest step that
    // reaches the largest value in at most maxSteps steps. The top is the largest value rounded up
    // to a whole step. For 11 in 5 steps, 1 needs 11 steps and 2 needs 6, so 5 is taken and the
    // top is 15. Values of zero or less give a 1/1 scale, and maxSteps below one acts as one.
    void scale_data()
    {
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<int>("maxSteps");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<qint64>("step");
        QTest::newRow("nothing yet") << qint64(0) << 5 << qint64(1) << qint64(1);
        QTest::newRow("negative") << qint64(-4) << 5 << qint64(1) << qint64(1);
        QTest::newRow("three") << qint64(3) << 5 << qint64(3) << qint64(1);
        QTest::newRow("five in ones") << qint64(5) << 5 << qint64(5) << qint64(1);
        QTest::newRow("six in twos") << qint64(6) << 5 << qint64(6) << qint64(2);
        QTest::newRow("eleven in fives") << qint64(11) << 5 << qint64(15) << qint64(5);
        QTest::newRow("forty-nine in tens") << qint64(49) << 5 << qint64(50) << qint64(10);
        QTest::newRow("a hundred and one") << qint64(101) << 5 << qint64(150) << qint64(50);
        QTest::newRow("six figures") << qint64(234567) << 5 << qint64(250000) << qint64(50000);
        // With a single step that step alone must cover 7, so 10 is both top and step.
        QTest::newRow("one step only") << qint64(7) << 1 << qint64(10) << qint64(10);
        QTest::newRow("steps below one") << qint64(7) << 0 << qint64(10) << qint64(10);
        QTest::newRow("ten steps") << qint64(7) << 10 << qint64(7) << qint64(1);
    }
    void scale()
    {
        QFETCH(qint64, largest);
        QFETCH(int, maxSteps);
        const TChartScale scale = ChartScale(largest, maxSteps);
        QTEST(scale.Top, "top");
        QTEST(scale.Step, "step");
    }

    // Expected y is the plot's bottom plus one, minus value*height/top, clamped to the plot. For a
    // plot of 100 rows from 10 with top 20, half gives 110 - 50 = 60 and 1 gives 110 - 5 = 105.
    void chartY_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("y");
        // Plot rows 10..109: 0 sits on the line under the plot, top on its first row.
        QTest::newRow("zero") << qint64(0) << 110;
        QTest::newRow("top") << qint64(20) << 10;
        QTest::newRow("half") << qint64(10) << 60;
        QTest::newRow("a twentieth") << qint64(1) << 105;
        QTest::newRow("above the top") << qint64(40) << 10;
        QTest::newRow("below zero") << qint64(-3) << 110;
    }
    void chartY()
    {
        QFETCH(qint64, value);
        QTEST(ChartY(QRect(0, 10, 50, 100), value, 20), "y");
    }

    // A day's bars stack, new words at the bottom and reviews above, each value*height/top rows
    // tall. "stacked" puts 2 new words in rows 80..99 and 3 reviews in 50..79. A day above the
    // scale is cut at the plot top, so 50 reviews get only the 50 rows left. "rounded" turns 100/3
    // into 33 rows starting at 67.
    void bars_data()
    {
        QTest::addColumn<QRect>("plot");
        QTest::addColumn<int>("reviews");
        QTest::addColumn<int>("fresh");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<QRect>("newBar");
        QTest::addColumn<QRect>("reviewBar");
        // 30 days over 300 pixels: slots of 10, bars of 7 starting 2 into their slot; the
        // measured day is the fourth (slot 30..39).
        const QRect plot(0, 0, 300, 100);
        QTest::newRow("nothing") << plot << 0 << 0 << qint64(10) << QRect() << QRect();
        QTest::newRow("new words only") << plot << 0 << 5 << qint64(10) << QRect(32, 50, 7, 50) << QRect();
        QTest::newRow("reviews only") << plot << 10 << 0 << qint64(10) << QRect() << QRect(32, 0, 7, 100);
        QTest::newRow("stacked") << plot << 3 << 2 << qint64(10) << QRect(32, 80, 7, 20)
                                 << QRect(32, 50, 7, 30);
        QTest::newRow("above the scale")
            << plot << 50 << 5 << qint64(10) << QRect(32, 50, 7, 50) << QRect(32, 0, 7, 50);
        QTest::newRow("rounded") << plot << 1 << 0 << qint64(3) << QRect() << QRect(32, 67, 7, 33);
        // Slots are offset by the plot's own left and top, so day 3's bar starts at 40 + 32 and at
        // row 20.
        QTest::newRow("moved plot") << QRect(40, 20, 300, 100) << 0 << 10 << qint64(10)
                                    << QRect(72, 20, 7, 100) << QRect();
        // 30 days over 20 pixels: bars one pixel wide.
        QTest::newRow("narrow") << QRect(0, 0, 20, 100) << 0 << 10 << qint64(10) << QRect(2, 0, 1, 100)
                                << QRect();
    }
    // Only day 3 carries counts and the other 29 are zero. The loop checks that every bar it
    // visits is empty or lies inside the plot.
    void bars()
    {
        QFETCH(QRect, plot);
        QFETCH(int, reviews);
        QFETCH(int, fresh);
        QFETCH(qint64, top);
        QList<QPair<int, int>> counts(30, {0, 0});
        counts[3] = {reviews, fresh};
        // The layout is checked as a pure function of plot, days and top, with no widget involved.
        const std::vector<TChartBar> bars = ChartBars(plot, Days(counts), top);
        QCOMPARE(int(bars.size()), 30);
        QTEST(bars[3].New, "newBar");
        QTEST(bars[3].Reviews, "reviewBar");
        // Every bar stays inside the plot, left to right.
        for (size_t i = 1; i < bars.size(); ++i) {
            QVERIFY(bars[i].New.isEmpty() || plot.contains(bars[i].New));
            QVERIFY(bars[i].Reviews.isEmpty() || plot.contains(bars[i].Reviews));
        }
    }

    // An empty day list and a plot with no width both yield no bars at all, not zero-sized ones.
    void noBarsWithoutDaysOrRoom()
    {
        QVERIFY(ChartBars(QRect(0, 0, 100, 100), {}, 10).empty());
        QVERIFY(ChartBars(QRect(0, 0, 0, 100), Days({{1, 1}}), 10).empty());
    }

    // The widget paints each day's bar in its colours at the place the layout gives.
    void paintsTheBars()
    {
        QList<QPair<int, int>> counts(30, {0, 0});
        // Day 0 stacks 4 new words under 6 reviews and day 29 has 10 reviews, so both reach 10.
        // The widget's scale then tops at exactly 10, which puts day 29's review bar on the plot's
        // top row.
        counts[0] = {6, 4};
        counts[29] = {10, 0};
        chart->SetDays(Days(counts));
        // The title carries the number of days shown.
        QCOMPARE(chart->Title(), QStringLiteral("最近30天的背记"));
        const QImage image = Painted(*chart);
        const QRect plot = chart->PlotRect();
        QVERIFY(plot.width() > 300 && plot.height() > 100);
        // Recomputing the layout from the widget's own plot rect and ChartScale's default step
        // count gives where the widget should have painted. Full pixel counts then show each bar
        // is filled solid in its colour.
        const std::vector<TChartBar> bars = ChartBars(plot, chart->Days(), ChartScale(10).Top);
        QCOMPARE(CountPixels(image, bars[0].New, TActivityChart::NewColor),
                 bars[0].New.width() * bars[0].New.height());
        QCOMPARE(CountPixels(image, bars[0].Reviews, TActivityChart::ReviewColor),
                 bars[0].Reviews.width() * bars[0].Reviews.height());
        QCOMPARE(bars[29].Reviews.top(), plot.top());
        // Nothing of the bars' colours between the first and the last bar.
        const QRect between(bars[0].New.right() + 1, plot.top(),
                            bars[29].Reviews.left() - bars[0].New.right() - 1, plot.height());
        // The strip runs from just right of day 0's bars to just left of day 29's, over the plot's
        // full height. Days 1..28 are zero, so no pixel there may carry either bar colour.
        QCOMPARE(CountPixels(image, between, TActivityChart::NewColor), 0);
        QCOMPARE(CountPixels(image, between, TActivityChart::ReviewColor), 0);
    }

    // Setting the days repaints the widget.
    void settingDaysRepaints()
    {
        chart->show();
        // Showing the chart and waiting for exposure makes grab reflect a real paint. QTRY_VERIFY
        // keeps the event loop turning until the repaint that follows SetDays changes the picture.
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        const QImage before = chart->grab().toImage();
        chart->SetDays(Days({{0, 0}, {5, 5}}));
        QTRY_VERIFY(chart->grab().toImage() != before);
        QCOMPARE(int(chart->Days().size()), 2);
        QCOMPARE(chart->Title(), QStringLiteral("最近2天的背记"));
    }
};

QTEST_MAIN(TestActivityChart)
#include "tst_activitychart.moc"
