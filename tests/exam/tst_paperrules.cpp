// The arithmetic of a marked paper: half points, the score menu of a written answer and
// the paper score.

#include "exam/PaperRules.h"

#include <QtTest>

using TGroups = std::vector<TScoreGroup>;
// Registered so the expected score groups can travel as a test column.
Q_DECLARE_METATYPE(TGroups)

namespace {

// Counts in tenths, in half-point steps of 5, so no float accumulates: Scores(5, 80) gives "0.5",
// "1.0" up to "8.0", sixteen entries.
QStringList Scores(int fromTenths, int toTenths)
{
    QStringList scores;
    for (int t = fromTenths; t <= toTenths; t += 5)
        scores << QString::asprintf("%.1f", t / 10.0);
    return scores;
}

} // namespace

class TestPaperRules : public QObject
{
    Q_OBJECT

private slots:
    void halfPoints_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("half");
        QTest::newRow("ten") << 10.0 << 20;
        QTest::newRow("five") << 5.0 << 10;
        QTest::newRow("a half") << 0.5 << 1;
        // HalfPoints works in tenths: the points times ten are rounded, every tie here going to
        // the even neighbour, and then divided by 5 with the remainder dropped, so 1.55 gives
        // 15.5, 16, then 3.
        QTest::newRow("1.25: 12.5 rounds to 12") << 1.25 << 2;
        QTest::newRow("1.35: 13.5 rounds to 14") << 1.35 << 2;
        QTest::newRow("0.45: 4.5 rounds to 4") << 0.45 << 0;
        QTest::newRow("1.45: 14.5 rounds to 14") << 1.45 << 2;
        QTest::newRow("1.55: 15.5 rounds to 16") << 1.55 << 3;
    }
    void halfPoints()
    {
        QFETCH(double, points);
        QFETCH(int, half);
        QCOMPARE(HalfPoints(points), half);
    }

    void scoreMenu_data()
    {
        QTest::addColumn<int>("half");
        QTest::addColumn<QStringList>("scores");
        QTest::addColumn<TGroups>("groups");
        // Up to 16 half points (8 points) the menu lists every score from 0.0 directly and has no
        // groups.
        QTest::newRow("5 points: eleven scores") << 10 << Scores(0, 50) << TGroups{};
        QTest::newRow("8 points: still direct") << 16 << Scores(0, 80) << TGroups{};
        QTest::newRow("nothing") << 0 << QStringList{QStringLiteral("0.0")} << TGroups{};
        // Above that the direct list keeps only 0.0, one group runs 0.5 to 8.0 and a second from
        // 8.5 to the full points, even when it holds a single score.
        QTest::newRow("10 points: two groups") << 20 << QStringList{QStringLiteral("0.0")}
                                               << TGroups{{QStringLiteral("0.5 -- 8.0"), Scores(5, 80)},
                                                          {QStringLiteral("8.5 -- 10.0"), Scores(85, 100)}};
        QTest::newRow("8.5 points: a group of one")
            << 17 << QStringList{QStringLiteral("0.0")}
            << TGroups{{QStringLiteral("0.5 -- 8.0"), Scores(5, 80)},
                       {QStringLiteral("8.5 -- 8.5"), Scores(85, 85)}};
        QTest::newRow("16 points: two full groups")
            << 32 << QStringList{QStringLiteral("0.0")}
            << TGroups{{QStringLiteral("0.5 -- 8.0"), Scores(5, 80)},
                       {QStringLiteral("8.5 -- 16.0"), Scores(85, 160)}};
    }
    void scoreMenu()
    {
        QFETCH(int, half);
        QFETCH(QStringList, scores);
        QFETCH(TGroups, groups);
        const TScoreMenuPlan plan = ScoreMenuPlan(half);
        QCOMPARE(plan.Scores, scores);
        QCOMPARE(plan.Groups, groups);
    }

    void paperScore_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passing");
        // The percentage is cut toward zero (2 / 3 gives 66) and 60 or more passes.
        QTest::newRow("half") << 2.0 << 4.0 << QStringLiteral("50 (2.0/4.0)") << false;
        QTest::newRow("cut toward zero") << 2.0 << 3.0 << QStringLiteral("66 (2.0/3.0)") << true;
        QTest::newRow("sixty") << 6.0 << 10.0 << QStringLiteral("60 (6.0/10.0)") << true;
        // With no points the text shows 0 and the paper does not pass.
        QTest::newRow("no points") << 0.0 << 0.0 << QStringLiteral("0 (0.0/0.0)") << false;
        // Points under a half count as 0.5 in the ratio while the text keeps 0.1: 0.2 / 0.5 gives
        // 40.
        QTest::newRow("points below a half") << 0.2 << 0.1 << QStringLiteral("40 (0.2/0.1)") << false;
    }
    void paperScore()
    {
        QFETCH(double, score);
        QFETCH(double, points);
        QFETCH(QString, text);
        QFETCH(bool, passing);
        QCOMPARE(PaperScoreText(score, points), text);
        QCOMPARE(IsPassingScore(score, points), passing);
    }
};

QTEST_GUILESS_MAIN(TestPaperRules)
#include "tst_paperrules.moc"
