/*
 * Tests TIni, a section-and-key text store backed by an INI file, along with the ExecutableFolder
 * and ExecutableBaseName helpers. Most tests write through one TIni inside a block and then read
 * through a fresh TIni on the same path, so the values must reach the file and not just stay in
 * memory. Files written by hand through WriteHandFile check reading text TIni did not produce,
 * including section and key names in another letter case. The VOCAMO_HOME variable redirects
 * ExecutableFolder, and cleanup unsets it so one test cannot affect the next.
 */
#include "platform/AppPaths.h"
#include "store/Environment.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A settings file written by hand (bytes as given) as hand.ini in dir.
QString WriteHandFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    // An empty path means the file could not be opened or was written short; callers check isEmpty
    // before using it.
    const QString path = dir.filePath(QStringLiteral("hand.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

class TestEnvironment : public QObject
{
    Q_OBJECT

private slots:
    // Test mode makes QStandardPaths use test-specific locations instead of the user's real
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void cleanup() { qunsetenv("VOCAMO_HOME"); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The rows cover a section name made of digits, non-ASCII text, commas, surrounding blanks
        // with quotes and a semicolon, and an empty value, all things an INI writer might quote,
        // split or trim.
        QTest::newRow("config user") << QStringLiteral("Config") << QStringLiteral("UserName")
                                     << QStringLiteral("13800000000");
        QTest::newRow("phone-number section")
            << QStringLiteral("13800000000") << QStringLiteral("ReadingChapterID") << QStringLiteral("42");
        QTest::newRow("chinese value")
            << QStringLiteral("Config") << QStringLiteral("Nick") << QStringLiteral("学习者 张三");
        QTest::newRow("comma value") << QStringLiteral("Config") << QStringLiteral("List")
                                     << QStringLiteral("1,2,3");
        QTest::newRow("blanks and quotes")
            << QStringLiteral("Config") << QStringLiteral("Odd") << QStringLiteral("  a \"b\" ; c=d  ");
        // The empty value must come back empty in the second read, where Default is "fallback",
        // and not be taken as missing.
        QTest::newRow("empty value") << QStringLiteral("Config") << QStringLiteral("Empty") << QString();
    }
    void roundTrip()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        {
            TIni ini(path);
            QCOMPARE(ini.FileName, path);
            // A new TIni starts with an empty Section and an empty Default.
            QVERIFY(ini.Section.isEmpty());
            QVERIFY(ini.Default.isEmpty());
            ini.Section = section;
            ini.WriteText(key, value);
            QCOMPARE(ini.ReadText(key), value);
        }
        TIni again(path); // a fresh object reads the file
        again.Section = section;
        // Default is what ReadText returns for a key or section the file lacks.
        again.Default = QStringLiteral("fallback");
        QCOMPARE(again.ReadText(key), value);
        QCOMPARE(again.ReadText(QStringLiteral("NoSuchKey")), QStringLiteral("fallback"));
        again.Section = QStringLiteral("OtherSection");
        // The same key under another section counts as missing.
        QCOMPARE(again.ReadText(key), QStringLiteral("fallback"));
    }

    void fileIsPlainUtf8Ini()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("vocamo.ini"));
        {
            TIni ini(path);
            ini.Section = QStringLiteral("Config");
            ini.WriteText(QStringLiteral("ZoneCode"), QStringLiteral("86"));
            ini.WriteText(QStringLiteral("UserName"), QStringLiteral("13800000000"));
            ini.Section = QStringLiteral("13800000000");
            ini.WriteText(QStringLiteral("WritingChapterID"), QStringLiteral("写作 7"));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw bytes are decoded as UTF-8, so the Chinese value must be stored literally for
        // the contains check to match.
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("[Config]")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("ZoneCode=86")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("UserName=13800000000")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("[13800000000]")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("WritingChapterID=写作 7")), qPrintable(text));
    }

    void readsHandWrittenFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The file holds only the lines given here, with no other formatting.
        const QString path = WriteHandFile(dir, "[Config]\nZoneCode=852\nUserName=张三\n");
        QVERIFY(!path.isEmpty());
        TIni ini(path);
        ini.Section = QStringLiteral("Config");
        QCOMPARE(ini.ReadText(QStringLiteral("ZoneCode")), QStringLiteral("852"));
        QCOMPARE(ini.ReadText(QStringLiteral("UserName")), QStringLiteral("张三"));
    }

    // A hand-edited file may spell sections and keys in any letter case; they read as the
    // names the program asks for.
    void namesReadWithoutRegardToCase_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Each row gives the file text, the section and key the program asks for, and the value
        // expected. Absent names give the Default "fallback".
        QTest::newRow("lower-case section and key")
            << QByteArray("[config]\nusername=13800000000\n") << "Config"
            << "UserName"
            << "13800000000";
        QTest::newRow("upper-case section and key")
            << QByteArray("[CONFIG]\nUSERNAME=13900000000\n") << "Config"
            << "UserName"
            << "13900000000";
        QTest::newRow("mixed-case section, exact key") << QByteArray("[cOnFiG]\nUserName=1\n") << "Config"
                                                       << "UserName"
                                                       << "1";
        QTest::newRow("exact section, lower-case key") << QByteArray("[Config]\nzonecode=852\n") << "Config"
                                                       << "ZoneCode"
                                                       << "852";
        QTest::newRow("server addresses")
            << QByteArray("[server]\nbaseurl=https://vocamo.example.org\n") << "Server"
            << "BaseUrl"
            << "https://vocamo.example.org";
        QTest::newRow("phone-number section, lower-case key")
            << QByteArray("[13800000000]\nreadingchapterid=42\n") << "13800000000"
            << "ReadingChapterID"
            << "42";
        // When the file has both an exact and a case-folded spelling, the exact one is read.
        QTest::newRow("the exact spelling wins")
            << QByteArray("[config]\nusername=lower\n[Config]\nUserName=exact\n") << "Config"
            << "UserName"
            << "exact";
        QTest::newRow("another key stays absent") << QByteArray("[config]\nusername=1\n") << "Config"
                                                  << "ZoneCode"
                                                  << "fallback";
        // Only letter case is ignored: "configs" is a different section, so the read falls back.
        QTest::newRow("another section stays absent") << QByteArray("[configs]\nusername=1\n") << "Config"
                                                      << "UserName"
                                                      << "fallback";
    }
    void namesReadWithoutRegardToCase()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = WriteHandFile(dir, file);
        QVERIFY(!path.isEmpty());
        TIni ini(path);
        ini.Section = section;
        // The fallback Default makes a missing value distinguishable from a found one.
        ini.Default = QStringLiteral("fallback");
        QCOMPARE(ini.ReadText(key), expected);
    }

    // Writing a name the file spells in another case replaces that value in place: the
    // file keeps one section and one key, in its own spelling.
    void writeKeepsTheFilesSpelling()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = WriteHandFile(dir, "[config]\nusername=13800000000\nzonecode=86\n");
        QVERIFY(!path.isEmpty());
        {
            TIni ini(path);
            ini.Section = QStringLiteral("Config");
            // UserName replaces the value under the file's "username" spelling; Nick is new, so it
            // is added under [config] in the caller's spelling.
            ini.WriteText(QStringLiteral("UserName"), QStringLiteral("13900000000"));
            ini.WriteText(QStringLiteral("Nick"), QStringLiteral("张三"));
            QCOMPARE(ini.ReadText(QStringLiteral("UserName")), QStringLiteral("13900000000"));
        }
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        // The counts ignore case, so a second section or key in any spelling would make them 2.
        QCOMPARE(text.count(QStringLiteral("[config]"), Qt::CaseInsensitive), 1);
        QVERIFY2(text.contains(QStringLiteral("[config]")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("username="), Qt::CaseInsensitive), 1);
        QVERIFY2(text.contains(QStringLiteral("username=13900000000")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("zonecode=86")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Nick=张三")), qPrintable(text));
        TIni again(path);
        // A fresh TIni reading in yet other spellings still finds both values.
        again.Section = QStringLiteral("CONFIG");
        QCOMPARE(again.ReadText(QStringLiteral("username")), QStringLiteral("13900000000"));
        QCOMPARE(again.ReadText(QStringLiteral("ZoneCode")), QStringLiteral("86"));
    }

    void blankNameUsesExecutableIni_data()
    {
        QTest::addColumn<QString>("name");
        // Empty and whitespace-only names all fall back to the default file name.
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   ");
        QTest::newRow("tab") << QStringLiteral("\t");
    }
    void blankNameUsesExecutableIni()
    {
        QFETCH(QString, name);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // With VOCAMO_HOME set, ExecutableFolder returns that folder.
        qputenv("VOCAMO_HOME", home.path().toUtf8());
        QCOMPARE(ExecutableFolder(), home.path());
        // The default file is ExecutableFolder plus the executable's base name
        // ("store_tst_environment" for this test binary) with ".ini".
        const QString expected = home.path() + QStringLiteral("/store_tst_environment.ini");
        TIni ini(name);
        QCOMPARE(ini.FileName, expected);
        ini.Section = QStringLiteral("Config");
        ini.WriteText(QStringLiteral("ZoneCode"), QStringLiteral("86"));
        // Writing a value creates the file at that path.
        QVERIFY(QFile::exists(expected));
    }

    void executablePathsWithoutHome()
    {
        qunsetenv("VOCAMO_HOME");
        QCOMPARE(ExecutableFolder(), QCoreApplication::applicationDirPath());
        // An empty VOCAMO_HOME is treated the same as an unset one.
        qputenv("VOCAMO_HOME", "");
        QCOMPARE(ExecutableFolder(), QCoreApplication::applicationDirPath());
        QCOMPARE(ExecutableBaseName(), QStringLiteral("store_tst_environment"));
    }
};

QTEST_GUILESS_MAIN(TestEnvironment)
#include "tst_environment.moc"
