// Bound statements and the other ways of opening a file, on real SQLite files in a
// temporary folder.

#include "platform/SqliteDatabase.h"
#include "platform/SqliteDataset.h"
#include "platform/SqliteStatement.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Each test gets a fresh temporary folder and a new file.db holding one Items table, so no test
// sees another's rows; Name is unique, which runAgainAfterAFailure uses to make an insert fail.
class TestSqliteStatement : public QObject
{
    Q_OBJECT

private:
    // Holds file.db, and new.db or other.db in the tests that make them; it is deleted with its
    // files when reset in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<SqliteDatabase> m_db;

    // Returns the journal mode SQLite reports for the connection, such as "delete" or "wal"; when
    // no row comes back it returns "<failed>", so a comparison fails with a readable value.
    QString journalMode(SqliteDatabase &db)
    {
        SqliteStatement mode = db.prepare("PRAGMA journal_mode");
        return mode.step() ? mode.text(0) : QStringLiteral("<failed>");
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("file.db"));
        m_db = std::make_unique<SqliteDatabase>();
        // file.db does not exist yet, so openOrCreate creates it; lastError carries the reason
        // into the test output if it fails.
        QVERIFY2(m_db->openOrCreate(m_path), qPrintable(m_db->lastError()));
        QVERIFY(m_db->execScript(QStringLiteral("create table Items(ID integer primary key, Name text not "
                                                "null unique, Amount real, Data blob)")));
    }

    void cleanup()
    {
        // The connection is closed before the folder goes, so the file is no longer held open when
        // the folder and its files are deleted.
        m_db.reset();
        m_dir.reset();
    }

    // Every kind of value goes in bound and comes back with its own type.
    void valuesRoundTrip_data()
    {
        // amount is bound to the Amount column and data to the Data column; each row changes which
        // type goes in.
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QVariant>("data");
        // 1 << 40 needs more than 32 bits, so the integer has to be bound as 64 bits; the blob
        // starts with a zero byte, so its length comes from the explicit 3, not from a terminator.
        QTest::newRow("integer and blob")
            << QVariant(qlonglong(1) << 40) << QVariant(QByteArray("\0\xff\x01", 3));
        QTest::newRow("real and text")
            << QVariant(2.5) << QVariant(QStringLiteral("它's \"quoted\"; drop table Items"));
        // A null QVariant makes the test bind NULL; the empty QByteArray must come back with the
        // QByteArray type.
        QTest::newRow("null and empty blob") << QVariant() << QVariant(QByteArray(""));
    }
    void valuesRoundTrip()
    {
        QFETCH(QVariant, amount);
        QFETCH(QVariant, data);
        SqliteStatement insert = m_db->prepare("insert into Items(Name, Amount, Data) values(?, ?, ?)");
        QVERIFY(insert.isValid());
        // Positional binds fill the ? placeholders in call order: name, then amount, then data.
        insert.bind(QStringLiteral("名字"));
        // The bind overload is picked from the variant, since amount can be null, a double or an
        // integer.
        if (amount.isNull())
            insert.bindNull();
        else if (amount.typeId() == QMetaType::Double)
            insert.bind(amount.toDouble());
        else
            insert.bind(amount.toLongLong());
        if (data.typeId() == QMetaType::QByteArray)
            insert.bind(data.toByteArray());
        else
            insert.bind(data.toString());
        QVERIFY2(insert.run(), qPrintable(m_db->lastError()));
        // changes() counts the rows the last statement touched: the one inserted.
        QCOMPARE(m_db->changes(), 1);

        SqliteStatement query =
            m_db->prepare(QStringLiteral("select Name, Amount, Data from Items where ID = ?"));
        // lastInsertRowId is the ID the integer primary key gave the row just inserted.
        query.bind(m_db->lastInsertRowId());
        QVERIFY(query.step());
        QCOMPARE(query.columnCount(), 3);
        QCOMPARE(query.text(0), QStringLiteral("名字"));
        QCOMPARE(query.value(1), amount);
        QCOMPARE(query.isNull(1), amount.isNull());
        // The type ids are compared first, so a blob read back as text, or the reverse, fails even
        // when the bytes match.
        QCOMPARE(query.value(2).typeId(), data.typeId());
        QCOMPARE(query.value(2), data);
        // ID matches one row, so a second step returns false; failed() stays false, so reaching
        // the end is not an error.
        QVERIFY(!query.step());
        QVERIFY(!query.failed());
    }

    // run() readies the statement for the next values; a refused row is a failure with
    // its reason, and the statement still runs afterwards.
    void runAgainAfterAFailure()
    {
        SqliteStatement insert = m_db->prepare("insert into Items(Name) values(?)");
        // bind returns the statement, so bind and run chain.
        QVERIFY(insert.bind(QStringLiteral("a")).run());
        // A second "a" breaks the unique constraint on Name: run returns false and the
        // connection's lastError names the constraint.
        QVERIFY(!insert.bind(QStringLiteral("a")).run());
        QVERIFY(insert.failed());
        QVERIFY2(m_db->lastError().contains(QLatin1String("UNIQUE")), qPrintable(m_db->lastError()));
        // The same statement, bound again, runs after the failure without being prepared again.
        QVERIFY(insert.bind(QStringLiteral("b")).run());
        QVERIFY(!insert.failed());
        SqliteStatement count = m_db->prepare("select count(*) from Items");
        QVERIFY(count.step());
        // Two rows, "a" and "b"; the refused one was not added.
        QCOMPARE(count.integer(0), 2);
        // reset rewinds the query, so step reads the single row again.
        count.reset();
        QVERIFY(count.step());
        QCOMPARE(count.integer(0), 2);
    }

    // Each row is SQL that prepare cannot accept; open false closes the connection first, so
    // prepare has no connection to use.
    void statementThatDoesNotPrepare_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("open");
        QTest::newRow("syntax error") << QStringLiteral("selec 1") << true;
        QTest::newRow("unknown table") << QStringLiteral("select * from Missing") << true;
        QTest::newRow("empty text") << QStringLiteral("  ") << true;
        QTest::newRow("connection closed") << QStringLiteral("select 1") << false;
    }
    void statementThatDoesNotPrepare()
    {
        QFETCH(QString, sql);
        QFETCH(bool, open);
        if (!open)
            m_db->close();
        // prepare still hands back a statement object, invalid and failed, and the connection
        // records why.
        SqliteStatement statement = m_db->prepare(sql);
        QVERIFY(!statement.isValid());
        QVERIFY(statement.failed());
        QVERIFY(!m_db->lastError().isEmpty());
        // Binding, running and stepping an invalid statement return failure instead of running
        // anything, and it reports no columns.
        QVERIFY(!statement.bind(1).bind(QStringLiteral("x")).run());
        QVERIFY(!statement.step());
        QCOMPARE(statement.columnCount(), 0);
    }

    void movedStatementKeepsRunning()
    {
        SqliteStatement first = m_db->prepare("insert into Items(Name) values(?)");
        // After the move first is invalid and moved holds the prepared statement with its
        // parameters.
        SqliteStatement moved = std::move(first);
        QVERIFY(!first.isValid());
        QVERIFY(moved.bind(QStringLiteral("x")).run());
        // A default-constructed statement takes one over by move assignment.
        SqliteStatement assigned;
        assigned = std::move(moved);
        QVERIFY(assigned.bind(QStringLiteral("y")).run());
        // changes() reports only the last insert, so 1 although two rows were added.
        QCOMPARE(m_db->changes(), 1);
    }

    // A write through a statement leaves a dataset reading the same table with the rows it
    // had when it opened, as every write through the connection does.
    void writeKeepsOpenDatasetRows()
    {
        SqliteStatement insert = m_db->prepare("insert into Items(Name) values(?)");
        // Rows "a", "b" and "c" exist before the dataset opens.
        for (const char *name : {"a", "b", "c"})
            QVERIFY(insert.bind(QString::fromLatin1(name)).run());
        SqliteDataset reading(m_db.get());
        QVERIFY(reading.open(QStringLiteral("select Name from Items order by ID")));
        QStringList names;
        // Every row read adds another row: "a2", "b2", "c2"; if the dataset saw them, the loop
        // would go on reading rows it had just added and names would grow past three.
        for (; !reading.eof(); reading.next()) {
            names << reading.fieldByName("Name").asText();
            QVERIFY(insert.bind(names.last() + QLatin1Char('2')).run());
        }
        QCOMPARE(names, QStringList({"a", "b", "c"}));
    }

    // openOrCreate makes a missing file and leaves the journal to the caller; the store's
    // own open chooses write-ahead logging.
    void openingModes()
    {
        // openOrCreate in init left the journal in SQLite's default "delete" mode.
        QCOMPARE(journalMode(*m_db), QStringLiteral("delete"));
        m_db->close();
        SqliteDatabase store;
        // m_db was closed first, so the store opens the file alone and switches it to write-ahead
        // logging.
        QVERIFY2(store.open(m_path), qPrintable(store.lastError()));
        QCOMPARE(journalMode(store), QStringLiteral("wal"));
        store.close();

        const QString fresh = m_dir->filePath(QStringLiteral("new.db"));
        SqliteDatabase created;
        QVERIFY(created.openOrCreate(fresh));
        // openOrCreate made new.db on disk before any table was created.
        QVERIFY(QFile::exists(fresh));
        QVERIFY(created.exec(QStringLiteral("create table T(x)")));
        created.close();
        QVERIFY(created.openOrCreate(fresh)); // an existing file opens too
        // The insert succeeds only because the reopened file still has table T.
        QVERIFY(created.exec(QStringLiteral("insert into T values (1)")));
    }

    void readOnlyNeverWrites()
    {
        // The row is written and the connection closed before the read-only open, so the reader
        // sees it.
        QVERIFY(m_db->exec(QStringLiteral("insert into Items(Name) values ('kept')")));
        m_db->close();
        SqliteDatabase reader;
        QVERIFY2(reader.openReadOnly(m_path), qPrintable(reader.lastError()));
        SqliteStatement insert = reader.prepare("insert into Items(Name) values ('lost')");
        // Running an insert on the read-only connection fails and the statement reports it.
        QVERIFY(!insert.run());
        QVERIFY(insert.failed());
        SqliteStatement names = reader.prepare("select group_concat(Name) from Items");
        QVERIFY(names.step());
        // group_concat joins every name, so "kept" alone shows the refused insert added nothing.
        QCOMPARE(names.text(0), QStringLiteral("kept"));
    }

    void readOnlyRefuses_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing file") << QByteArray();
        // A file that exists but does not hold an SQLite database.
        QTest::newRow("not a database") << QByteArray("this is plain text, not an SQLite file at all......");
    }
    void readOnlyRefuses()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir->filePath(QStringLiteral("other.db"));
        // For the empty row no file is written, so other.db is missing.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        SqliteDatabase reader;
        QVERIFY(!reader.openReadOnly(path));
        QVERIFY(!reader.isOpen());
        QVERIFY(!reader.lastError().isEmpty());
        // A failed read-only open neither creates a missing file nor removes an existing one.
        QCOMPARE(QFile::exists(path), !content.isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application; the .moc include supplies the
// meta-object code for the Q_OBJECT class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSqliteStatement)
#include "tst_sqlitestatement.moc"
