// The program entry: the database file it chooses, the version it accepts, the message of a
// store it cannot open, and the single instance.

#include "support/ShellFixture.h"

#include "platform/SqliteDatabase.h"
#include "shell/BookVocamofrm.h"
#include "shell/Messages.h"
#include "shell/ProgramEntry.h"
#include "store/DataCenter.h"

#include <QLockFile>
#include <QProcess>

namespace {

// Rewrites both version columns of the Feature table in an existing store, so that Prepare meets a
// database of another version. Returns false if the file cannot be opened or the update fails.
bool setVersion(const QString &file, int major, int minor)
{
    SqliteDatabase db;
    return db.open(file)
           && db.exec(QStringLiteral("update Feature set LIFE_MAJOR_VERSION = %1, LIFE_MINOR_VERSION = %2")
                          .arg(major)
                          .arg(minor));
}

// Wraps a TProgramEntry bound to the folder's lock path. Every text passed to ShowMessage is
// collected in messages, so a test can check what the user would have been told without any box
// appearing.
struct Entry
{
    explicit Entry(const ShellFolder &folder) : entry(folder.lockPath())
    {
        entry.ShowMessage = [this](const QString &text) { messages << text; };
    }
    TProgramEntry entry;
    QStringList messages;
};

} // namespace

class TestEntry : public QObject
{
    Q_OBJECT

private slots:
    // Vocamo.mdb is chosen whenever it exists. With neither file, the .dat name is still returned,
    // and that is the path the cannot-open message later names.
    void choosesTheFile_data()
    {
        QTest::addColumn<bool>("mdb");
        QTest::addColumn<bool>("dat");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("both") << true << true << "Vocamo.mdb";
        QTest::newRow("mdb only") << true << false << "Vocamo.mdb";
        QTest::newRow("dat only") << false << true << "Vocamo.dat";
        QTest::newRow("neither") << false << false << "Vocamo.dat";
    }
    void choosesTheFile()
    {
        QFETCH(bool, mdb);
        QFETCH(bool, dat);
        QFETCH(QString, chosen);
        ShellFolder folder;
        if (mdb)
            folder.addFile(QStringLiteral("Vocamo.mdb"), "x");
        if (dat)
            folder.addFile(QStringLiteral("Vocamo.dat"), "x");
        QCOMPARE(ChooseDatabaseFile(folder.path()), chosen);
    }

    void opensTheMdbBeforeTheDat()
    {
        ShellFolder folder;
        QVERIFY(folder.addStore(QStringLiteral("Vocamo.mdb")));
        // The .dat here is not a database, so reaching Ready means the .mdb was the store that was
        // opened.
        folder.addFile(QStringLiteral("Vocamo.dat"), "not a database");
        Entry e(folder);
        QCOMPARE(e.entry.Prepare(), TProgramEntry::TStage::Ready);
        QCOMPARE(e.entry.DatabaseFile, QStringLiteral("Vocamo.mdb"));
        QVERIFY(e.messages.isEmpty());
        QVERIFY(e.entry.Centre()->CurrentUser);
        QVERIFY(e.entry.MainWindow());
        // Ready leaves the main window built but hidden; showing it is left to the sign-in.
        QVERIFY(!e.entry.MainWindow()->isVisible()); // hidden until the sign-in
        // Once the entry is ready, the global DataCenter() must point at the very centre the entry
        // holds.
        QCOMPARE(DataCenter(), e.entry.Centre());
    }

    void fallsBackToTheDat()
    {
        ShellFolder folder;
        QVERIFY(folder.addStore(QStringLiteral("Vocamo.dat")));
        Entry e(folder);
        QCOMPARE(e.entry.Prepare(), TProgramEntry::TStage::Ready);
        QCOMPARE(e.entry.DatabaseFile, QStringLiteral("Vocamo.dat"));
        // A store made by addStore reports major version 2, which Prepare accepts.
        QCOMPARE(e.entry.Centre()->MajorVersion, 2);
    }

    void namesTheFileItCannotOpen()
    {
        ShellFolder folder;
        Entry e(folder);
        // With no store at all, Prepare stops at CannotOpen. It sends exactly one message naming
        // the full path of Vocamo.dat, the name chosen when neither file exists, and builds
        // neither a centre nor a window.
        QCOMPARE(e.entry.Prepare(), TProgramEntry::TStage::CannotOpen);
        QCOMPARE(e.messages.size(), 1);
        QVERIFY2(e.messages[0].contains(folder.filePath(QStringLiteral("Vocamo.dat"))),
                 qPrintable(e.messages[0]));
        QVERIFY(!e.entry.Centre());
        QVERIFY(!e.entry.MainWindow());
    }

    // The rows differ from an accepted store in the minor number only (2.1) or in the major
    // number, down (1.0) or up (3.0). Each must be refused.
    void refusesAnotherVersion_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::newRow("2.1") << 2 << 1;
        QTest::newRow("1.0") << 1 << 0;
        QTest::newRow("3.0") << 3 << 0;
    }
    void refusesAnotherVersion()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        ShellFolder folder;
        QVERIFY(folder.addStore(QStringLiteral("Vocamo.mdb")));
        QVERIFY(setVersion(folder.filePath(QStringLiteral("Vocamo.mdb")), major, minor));
        Entry e(folder);
        QCOMPARE(e.entry.Prepare(), TProgramEntry::TStage::WrongVersion);
        QCOMPARE(e.messages, QStringList{Messages::VersionMismatch()});
        // The message is compared literally, including the 30 spaces it ends with.
        QCOMPARE(e.messages[0],
                 QStringLiteral("数据库版本和程序版本不一致。程序即将退出。") + QString(30, u' '));
        QVERIFY(!e.entry.Centre());
        // A refused version must also leave the global data centre unset, not only the entry's own
        // pointer.
        QVERIFY(!DataCenter());
        QVERIFY(!e.entry.MainWindow());
    }

    // Both entries take their lock path from the same folder. The first holds the lock, so the
    // second returns SecondInstance without a message, a window or a centre.
    void aSecondCopyEndsSilently()
    {
        ShellFolder folder;
        QVERIFY(folder.addStore(QStringLiteral("Vocamo.mdb")));
        Entry first(folder);
        QCOMPARE(first.entry.Prepare(), TProgramEntry::TStage::Ready);
        Entry second(folder);
        QCOMPARE(second.entry.Prepare(), TProgramEntry::TStage::SecondInstance);
        QVERIFY(second.messages.isEmpty());
        QVERIFY(!second.entry.MainWindow());
        QVERIFY(!second.entry.Centre());
        QVERIFY(DataCenter()); // the first copy's data centre is untouched
    }

    // Runs the built program while the test itself holds the lock file in the program's runtime
    // folder. The program must end normally, with code 0 and nothing on standard output.
    void theProgramEndsWhileAnotherCopyRuns()
    {
        const QString program = ShellFolder::binFile(QStringLiteral("vocamo"));
        if (!QFile::exists(program))
            QSKIP("the vocamo executable is not built");
        ShellFolder folder;
        QVERIFY(folder.addStore(QStringLiteral("Vocamo.mdb")));
        QTemporaryDir runtime;
        // Qt expects XDG_RUNTIME_DIR to be readable and writable by the owner alone and warns
        // otherwise, so the temporary folder is narrowed to the owner's rights.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QLockFile held(runtime.filePath(QStringLiteral("Vocamo.lock")));
        // tryLock(0) fails at once rather than waiting, so a lock already held elsewhere fails the
        // test instead of hanging it.
        QVERIFY(held.tryLock(0));

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // VOCAMO_HOME points the program at the folder holding the store. The offscreen platform
        // lets it start without a display.
        env.insert(QStringLiteral("VOCAMO_HOME"), folder.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(program, {});
        // The child gets up to 60 seconds. A hang fails the test here instead of blocking the run.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        // Actions are stored in the data table as ints and compared as ints, since the column type
        // is int.
        const int run = int(TCommandLine::TAction::Run);
        const int version = int(TCommandLine::TAction::Version);
        const int help = int(TCommandLine::TAction::Help);
        const QString versionText = QStringLiteral("vocamo %1\n").arg(ProgramVersion());
        QTest::newRow("none") << QStringList{"vocamo"} << run << QString();
        QTest::newRow("Qt's own options")
            << QStringList{"vocamo", "-platform", "offscreen"} << run << QString();
        // The first argument is always taken as the program's name, so a lone "--version" is that
        // name, and the line parses as plain Run.
        QTest::newRow("the program's name is no option") << QStringList{"--version"} << run << QString();
        QTest::newRow("version") << QStringList{"vocamo", "--version"} << version << versionText;
        QTest::newRow("version after Qt's options")
            << QStringList{"vocamo", "-platform", "offscreen", "--version"} << version << versionText;
        QTest::newRow("help") << QStringList{"vocamo", "--help"} << help << QString();
        QTest::newRow("short help") << QStringList{"vocamo", "-h"} << help << QString();
        // With both flags present, Help wins even though "--version" comes first.
        QTest::newRow("help wins over version")
            << QStringList{"vocamo", "--version", "--help"} << help << QString();
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, text);
        const TCommandLine line = ParseCommandLine(arguments);
        QCOMPARE(int(line.Action), action);
        // For help only the usage prefix is checked; every other action must match its text
        // exactly, and that text is empty for Run.
        if (line.Action == TCommandLine::TAction::Help)
            QVERIFY(line.Text.startsWith(QStringLiteral("用法：vocamo")));
        else
            QCOMPARE(line.Text, text);
    }

    // With every display variable removed, the program must still answer "--version" and exit 0,
    // printing exactly "vocamo <version>" and a newline.
    void theProgramPrintsItsVersionWithoutADisplay()
    {
        const QString program = ShellFolder::binFile(QStringLiteral("vocamo"));
        if (!QFile::exists(program))
            QSKIP("the vocamo executable is not built");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.start(program, {QStringLiteral("--version")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
                 QStringLiteral("vocamo %1\n").arg(ProgramVersion()));
    }
};

QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
