// The program's folders: where an installed program finds its shipped files, the first-start
// copy of the sample store into the user's folder, and the lookup of a shipped file.

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes any missing parent folders first. A failed open or short write fails the test through
// QVERIFY and QCOMPARE.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so a missing file compares equal to an empty
// expected value.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAppPaths : public QObject
{
    Q_OBJECT

private slots:
    // Test mode sends QStandardPaths to test-only locations, so nothing touches the real user
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each row places an executable folder and, optionally, a shared folder under a temporary
    // root. It then checks whether the program counts as installed, which needs a folder named bin
    // and a share/<name> folder beside it for the same name.
    void installedDataFolder_data()
    {
        QTest::addColumn<QString>("executableFolder"); // under the temporary root
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sharedFolder"); // made under the root; "" = none
        QTest::addColumn<QString>("expected");     // under the root; "" = not installed
        QTest::newRow("prefix with the program's folder") << "usr/bin"
                                                          << "vocamo"
                                                          << "usr/share/vocamo"
                                                          << "usr/share/vocamo";
        QTest::newRow("each program its own folder") << "usr/bin"
                                                     << "vocamo-server"
                                                     << "usr/share/vocamo-server"
                                                     << "usr/share/vocamo-server";
        // The only shared folder belongs to another name, so "vocamo-server" is not found even
        // though usr/share exists.
        QTest::newRow("another program's folder only") << "usr/bin"
                                                       << "vocamo-server"
                                                       << "usr/share/vocamo"
                                                       << "";
        QTest::newRow("no shared folder (a build)") << "build/bin"
                                                    << "vocamo"
                                                    << ""
                                                    << "";
        // share/vocamo exists beside "build", but the executable folder is not named bin, so
        // nothing is found.
        QTest::newRow("not a bin folder") << "build/tests"
                                          << "vocamo"
                                          << "build/share/vocamo"
                                          << "";
        // With an empty name no share folder is looked up, even though usr/share/vocamo exists.
        QTest::newRow("no name") << "usr/bin"
                                 << ""
                                 << "usr/share/vocamo"
                                 << "";
    }
    void installedDataFolder()
    {
        QFETCH(QString, executableFolder);
        QFETCH(QString, name);
        QFETCH(QString, sharedFolder);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(executableFolder));
        if (!sharedFolder.isEmpty())
            QVERIFY(QDir(root.path()).mkpath(sharedFolder));
        // Both sides go through cleanPath on the expected side, so separators and "." segments in
        // the temporary path cannot cause a false mismatch.
        const QString got = InstalledDataFolder(root.filePath(executableFolder), name);
        QCOMPARE(got, expected.isEmpty() ? QString() : QDir::cleanPath(root.filePath(expected)));
    }

    // VOCAMO_HOME is cleared first, so an earlier test's setting cannot redirect the program
    // folder.
    void theRunningTestIsNotInstalled()
    {
        // The tests run from the build: their program folder stays the executable's own.
        qunsetenv("VOCAMO_HOME");
        QCOMPARE(InstalledDataFolder(), QString());
        QCOMPARE(ExecutableFolder(), ExecutableOwnFolder());
    }

    // Rows cover first start, an existing store of either extension, and a missing installed
    // sample, with or without a user store.
    void prepareUserStore_data()
    {
        QTest::addColumn<QStringList>("present"); // files in the user's folder before
        QTest::addColumn<bool>("sample");         // the installed sample exists
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("storeAfter"); // Vocamo.mdb afterwards; "" = none
        QTest::newRow("first start: the sample is copied")
            << QStringList() << true << true << QByteArray("sample store");
        QTest::newRow("the user's store is kept")
            << QStringList{"Vocamo.mdb"} << true << true << QByteArray("user's own");
        // A Vocamo.dat already present stops the copy, so no Vocamo.mdb appears afterwards.
        QTest::newRow("a .dat store counts as a store")
            << QStringList{"Vocamo.dat"} << true << true << QByteArray();
        // With nothing to copy and no store of the user's, the call fails and must leave no file
        // behind.
        QTest::newRow("no sample: refused, nothing left") << QStringList() << false << false << QByteArray();
        QTest::newRow("no sample, but a store of the user's")
            << QStringList{"Vocamo.mdb"} << false << true << QByteArray("user's own");
    }
    void prepareUserStore()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, sample);
        QFETCH(bool, ok);
        QFETCH(QByteArray, storeAfter);
        QTemporaryDir root;
        // The installed layout is faked under the temporary root: the shared folder with the
        // sample, and a user folder under home.
        const QString shared = root.filePath(QStringLiteral("usr/share/vocamo"));
        QVERIFY(QDir().mkpath(shared));
        if (sample) {
            writeFile(shared + QStringLiteral("/Vocamo.mdb"), "sample store");
            // As installed: read-only for everyone.
            QVERIFY(QFile::setPermissions(shared + QStringLiteral("/Vocamo.mdb"),
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        const QString user = root.filePath(QStringLiteral("home/.local/share/vocamo"));
        for (const QString &name : present)
            writeFile(user + QLatin1Char('/') + name, "user's own");

        QString error;
        QCOMPARE(PrepareUserStore(shared, user, &error), ok);
        // The error text is set exactly when the call fails, and stays empty when it succeeds.
        QCOMPARE(error.isEmpty(), ok);
        const QString store = user + QStringLiteral("/Vocamo.mdb");
        // Vocamo.mdb exists afterwards only in rows that expect stored bytes.
        QCOMPARE(QFileInfo::exists(store), !storeAfter.isEmpty());
        if (!storeAfter.isEmpty()) {
            QCOMPARE(readFile(store), storeAfter);
            // The user's copy can be written, whatever the installed sample's mode.
            QVERIFY(QFileInfo(store).isWritable());
        }
        for (const QString &name : present)
            QCOMPARE(readFile(user + QLatin1Char('/') + name), QByteArray("user's own"));
        // Nothing half-written is left behind.
        const QStringList left = QDir(user).entryList(QDir::Files);
        for (const QString &name : left)
            QVERIFY2(name == QLatin1String("Vocamo.mdb") || present.contains(name), qPrintable(name));
    }

    void prepareUserStoreReportsAFolderItCannotMake()
    {
        QTemporaryDir root;
        writeFile(root.filePath(QStringLiteral("share/vocamo/Vocamo.mdb")), "sample store");
        // A plain file named "home" makes home/vocamo impossible to create as a folder.
        writeFile(root.filePath(QStringLiteral("home")), "a file where the folder should be");
        QString error;
        QVERIFY(!PrepareUserStore(root.filePath(QStringLiteral("share/vocamo")),
                                  root.filePath(QStringLiteral("home/vocamo")), &error));
        // The error message has to name the folder that could not be made.
        QVERIFY(error.contains(root.filePath(QStringLiteral("home/vocamo"))));
    }

    void shippedFileLooksInTheProgramFolderFirst()
    {
        QTemporaryDir home;
        // VOCAMO_HOME stands in for the program folder, so ShippedFile looks there first.
        qputenv("VOCAMO_HOME", home.path().toUtf8());
        // Before the file is written, the lookup finds nothing and gives an empty string.
        QCOMPARE(ShippedFile(QStringLiteral("THIRD-PARTY.txt")), QString());
        writeFile(home.filePath(QStringLiteral("THIRD-PARTY.txt")), "texts");
        QCOMPARE(ShippedFile(QStringLiteral("THIRD-PARTY.txt")),
                 home.filePath(QStringLiteral("THIRD-PARTY.txt")));
        // A folder of that name is no file.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("ATTRIBUTION")));
        // A folder named like the requested file does not count, so the result is empty.
        QCOMPARE(ShippedFile(QStringLiteral("ATTRIBUTION")), QString());
        // Cleared again so later tests see the program's own folder.
        qunsetenv("VOCAMO_HOME");
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
