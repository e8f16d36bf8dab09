/*
 * Checks the conversion between QDateTime and a day number counted from 1899-12-30. The whole part
 * is the day and the fraction the time since midnight; before the epoch the sign covers both, so
 * 06:00 on day -1 is -1.25. The conversion rounds to the millisecond, treats UTC input as local
 * time, and gives an invalid QDateTime for NaN, infinity or out-of-range numbers. The current day
 * number is checked against the wall clock.
 */
#include "platform/DateTime.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cmath>

class TestDateTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void conversions_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<double>("dayNumber");
        // Builds local date-times; unset hour, minute, second and millisecond default to zero.
        auto at = [](int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
            return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
        };
        QTest::newRow("epoch") << at(1899, 12, 30) << 0.0;
        QTest::newRow("epoch 06:00") << at(1899, 12, 30, 6) << 0.25;
        QTest::newRow("1899-12-31 18:00") << at(1899, 12, 31, 18) << 1.75;
        QTest::newRow("1900-01-01") << at(1900, 1, 1) << 2.0;
        // 1900-01-01 is day 2, so 1900-03-01 is 2 + 31 + 28 = 61 with no 29 February in 1900.
        QTest::newRow("1900-03-01 (no 1900 leap day)") << at(1900, 3, 1) << 61.0;
        QTest::newRow("2011-01-01") << at(2011, 1, 1) << 40544.0;
        QTest::newRow("2011-01-01 12:00") << at(2011, 1, 1, 12) << 40544.5;
        QTest::newRow("2024-02-29 18:00") << at(2024, 2, 29, 18) << 45351.75;
        // One millisecond is 1/86400000 of a day.
        QTest::newRow("millisecond") << at(2011, 1, 1, 0, 0, 0, 1) << 40544.0 + 1.0 / 86400000.0;
        QTest::newRow("day before epoch") << at(1899, 12, 29) << -1.0;
        // Before the epoch the fraction still counts forward from midnight.
        QTest::newRow("1899-12-29 06:00") << at(1899, 12, 29, 6) << -1.25;
        QTest::newRow("1899-12-28 18:00") << at(1899, 12, 28, 18) << -2.75;
        QTest::newRow("1800-01-01 12:00") << at(1800, 1, 1, 12) << -36522.5;
        QTest::newRow("9999-12-31") << at(9999, 12, 31) << 2958465.0;
        QTest::newRow("0001-01-01") << at(1, 1, 1) << -693593.0;
    }

    void conversions()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(double, dayNumber);
        // Each row is checked both ways, so the conversion must round-trip.
        QCOMPARE(toDayNumber(dateTime), dayNumber);
        QCOMPARE(fromDayNumber(dayNumber), dateTime);
    }

    void fractionOfNegativeZeroDayIsTimeOfEpochDay()
    {
        // -0.5 names the same moment as 0.5: the whole part -0 is the epoch day.
        QCOMPARE(fromDayNumber(-0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    }

    // Results are rounded to the millisecond, so a value a hair below a midnight lands on that
    // midnight rather than 23:59:59.999.
    void roundsToMillisecondAcrossMidnight()
    {
        QCOMPARE(fromDayNumber(40544.0 - 1e-10), QDateTime(QDate(2011, 1, 1), QTime(0, 0)));
        // The whole part -1 is 1899-12-29, and the fraction 0.9999999999 rounds up to a full day,
        // giving midnight of 1899-12-30.
        QCOMPARE(fromDayNumber(-1.9999999999), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        // 0.4 ms rounds down to zero.
        QCOMPARE(fromDayNumber(40544.0 + 0.4 / 86400000.0), QDateTime(QDate(2011, 1, 1), QTime(0, 0)));
    }

    void utcInputIsTakenInLocalTime()
    {
        const QDateTime utc(QDate(2011, 6, 1), QTime(10, 0), Qt::UTC);
        // UTC input is first converted to local time, so both sides give the same number.
        QCOMPARE(toDayNumber(utc), toDayNumber(utc.toLocalTime()));
    }

    void invalidValues()
    {
        // An invalid QDateTime gives 0, the epoch day number.
        QCOMPARE(toDayNumber(QDateTime()), 0.0);
        QVERIFY(!fromDayNumber(std::nan("")).isValid());
        QVERIFY(!fromDayNumber(INFINITY).isValid());
        // 1e12 days lies beyond the year range QDate supports, so no valid date-time results.
        QVERIFY(!fromDayNumber(1e12).isValid());
        QVERIFY(!fromDayNumber(-1e12).isValid());
    }

    void nowIsToday()
    {
        const double now = nowDayNumber();
        const QDate today = QDate::currentDate();
        // Allow for midnight passing between the two reads.
        QVERIFY(fromDayNumber(now).date() == today || fromDayNumber(now).date() == today.addDays(-1));
        QVERIFY(now > 40544.0);
    }

    // The current day number, converted to local time once a second, stays within the
    // millisecond of a full conversion, never goes back, and crosses second boundaries.
    void nowFollowsTheClockWithinASecond()
    {
        // One millisecond as a fraction of a day; half of it allows for rounding on either side.
        const double oneMs = 1.0 / (24 * 60 * 60 * 1000);
        double last = nowDayNumber();
        QElapsedTimer timer;
        timer.start();
        // About 2.1 seconds of sampling, so at least two second boundaries are crossed.
        while (timer.elapsed() < 2100) {
            const double before = toDayNumber(QDateTime::currentDateTime());
            const double now = nowDayNumber();
            const double after = toDayNumber(QDateTime::currentDateTime());
            // The reading is bracketed by two full conversions taken just before and after it.
            QVERIFY2(now >= before - oneMs / 2 && now <= after + oneMs / 2,
                     qPrintable(QStringLiteral("%1 not within %2..%3")
                                    .arg(now, 0, 'f', 10)
                                    .arg(before, 0, 'f', 10)
                                    .arg(after, 0, 'f', 10)));
            QVERIFY(now >= last);
            last = now;
            // A 7 ms pause gives several hundred samples per run without busy-looping.
            QTest::qWait(7);
        }
    }
};

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
