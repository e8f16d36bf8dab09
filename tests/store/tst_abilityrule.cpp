// The memorisation rule on its own: a word's state, a mark, the settings and the moment in,
// the new ability out; no store, data centre or server.

#include "store/AbilityRule.h"
#include "store/Config.h"

#include <QJsonObject>
#include <QtTest>

// Checks the memorisation rule as a table of cases, plus how its settings are built. Each row
// gives a word's state, a mark and the settings, runs NextAbility at the fixed moment Now and
// compares the ability it returns. A second test checks that TAbilitySettings::From takes its
// values from an account's configuration, with the speed passed in as a separate argument. No
// clock is read, so every row gives the same result on every run.
Q_DECLARE_METATYPE(TAbilityState)
Q_DECLARE_METATYPE(TAbilitySettings)

namespace {

// The fixed moment all rows are judged at; the states' mark times are built from it, so the
// results don't depend on when the test runs.
constexpr double Now = 45000.25;

// The moment `periods` periods of `speed` hours before Now.
double PeriodsAgo(double periods, int speed = 12)
{
    return Now - periods * std::max(1, speed) * 0.04167;
}

// Default settings with only the speed changed, for the rows that test how the period length
// affects lateness.
TAbilitySettings WithSpeed(int speed)
{
    TAbilitySettings settings;
    settings.Speed = speed;
    return settings;
}

} // namespace

class TestAbilityRule : public QObject
{
    Q_OBJECT

private slots:
    void nextAbility_data()
    {
        QTest::addColumn<TAbilityState>("state");
        QTest::addColumn<int>("mark");
        QTest::addColumn<TAbilitySettings>("settings");
        QTest::addColumn<int>("expected");
        // defaults is an account with nothing set, and initialTwo differs from it only in the
        // initial state; ownValues fills the fields in declaration order, so its meaning follows
        // the field order of TAbilitySettings.
        const TAbilitySettings defaults;
        TAbilitySettings initialTwo;
        initialTwo.InitialState = 2;
        TAbilitySettings ownValues{12, 1, 20, 5, 70};

        QTest::newRow("new word, mark 1") << TAbilityState{0, Now, 0, 0} << 1 << defaults << 8;
        QTest::newRow("new word, mark 2") << TAbilityState{0, Now, 0, 0} << 2 << defaults << 1;
        QTest::newRow("new word, mark 11") << TAbilityState{0, Now, 0, 0} << 11 << defaults << 56;
        // Mark 3 on a word with ability 40 gives 1, the same result mark 2 gives on a new word.
        QTest::newRow("any other mark starts over") << TAbilityState{40, Now, 3, 0} << 3 << defaults << 1;
        QTest::newRow("mark 0 is the initial state 1") << TAbilityState{10, Now, 3, 0} << 0 << defaults << 18;
        QTest::newRow("mark 0 is the initial state 2")
            << TAbilityState{10, Now, 3, 0} << 0 << initialTwo << 11;
        // With defaults, ability 10 marked 9.5 periods ago gives 18, the same as when marked at
        // Now; 15.5 periods ago gives 13, five less; at speed 24 that moment is only 7.75 periods
        // back and the result is 18 again.
        QTest::newRow("within its ability keeps it")
            << TAbilityState{10, PeriodsAgo(9.5), 3, 0} << 1 << defaults << 18;
        QTest::newRow("five periods late loses five")
            << TAbilityState{10, PeriodsAgo(15.5), 3, 0} << 1 << defaults << 13;
        QTest::newRow("longer periods at speed 24")
            << TAbilityState{10, PeriodsAgo(15.5), 3, 0} << 1 << WithSpeed(24) << 18;
        // PeriodsAgo gets speed 1 so its time matches the one-hour period speed 0 is treated as:
        // 12.5 such periods back, and the row expects 16, two less than 18.
        QTest::newRow("speed 0 counts as one hour")
            << TAbilityState{10, PeriodsAgo(12.5, 1), 3, 0} << 1 << WithSpeed(0) << 16;
        QTest::newRow("lateness takes it to 0, not below")
            << TAbilityState{3, PeriodsAgo(40.5), 3, 0} << 2 << defaults << 1;
        // A mark time after Now is expected to cost nothing: the result equals the row marked at
        // Now.
        QTest::newRow("marked in the future") << TAbilityState{10, Now + 3, 3, 0} << 1 << defaults << 18;
        QTest::newRow("the account's own values") << TAbilityState{10, Now, 3, 0} << 2 << ownValues << 15;
        // New words with 31 or 32 in the state's last field give results that differ from the
        // word-list rows, where that field is 0: with ownValues, mark 1 gives 70 here but 20 for
        // the word list.
        QTest::newRow("first spelling marked 1") << TAbilityState{0, Now, 0, 31} << 1 << ownValues << 70;
        QTest::newRow("first dictation marked 0 (initial 1)")
            << TAbilityState{0, Now, 0, 32} << 0 << defaults << 56;
        QTest::newRow("first dictation marked 2") << TAbilityState{0, Now, 0, 32} << 2 << defaults << 1;
        QTest::newRow("second spelling marked 1") << TAbilityState{4, Now, 1, 31} << 1 << defaults << 12;
        QTest::newRow("first word-list mark 1") << TAbilityState{0, Now, 0, 0} << 1 << ownValues << 20;
        // 2147483600 raised by mark 11 would pass the int range; the row expects the result to
        // stop at 2147483647, the largest int.
        QTest::newRow("at most the largest integer")
            << TAbilityState{2147483600, Now, 9, 0} << 11 << defaults << 2147483647;
    }
    void nextAbility()
    {
        QFETCH(TAbilityState, state);
        QFETCH(int, mark);
        QFETCH(TAbilitySettings, settings);
        QFETCH(int, expected);
        // Now is passed in, so the rule measures lateness against the fixed moment and not the
        // clock.
        QCOMPARE(NextAbility(state, mark, settings, Now), expected);
    }

    // The defaults are those an account without settings gets.
    void settingsFromConfig()
    {
        TConfig config;
        // An empty account object leaves every setting at its default.
        config.ApplyAccount(QJsonObject());
        const TAbilitySettings fromAccount = TAbilitySettings::From(config, 12);
        const TAbilitySettings defaults;
        QCOMPARE(fromAccount.Speed, defaults.Speed);
        QCOMPARE(fromAccount.InitialState, defaults.InitialState);
        QCOMPARE(fromAccount.FirstValue, defaults.FirstValue);
        QCOMPARE(fromAccount.SecondValue, defaults.SecondValue);
        QCOMPARE(fromAccount.Addition, defaults.Addition);

        // Only four keys are set; the speed comes from From's second argument, 24, and not from
        // the account.
        config.ApplyAccount(QJsonObject{{"User_FirstValue", 20},
                                        {"User_SecondValue", 5},
                                        {"User_Addition", 70},
                                        {"User_InitialVocamoState", 11}});
        const TAbilitySettings own = TAbilitySettings::From(config, 24);
        QCOMPARE(own.Speed, 24);
        QCOMPARE(own.InitialState, 11);
        QCOMPARE(own.FirstValue, 20);
        QCOMPARE(own.SecondValue, 5);
        QCOMPARE(own.Addition, 70);
    }
};

QTEST_GUILESS_MAIN(TestAbilityRule)
#include "tst_abilityrule.moc"
