/*
 * Tests SqliteDatabase and SqliteDataset with QtTest against a fresh database file. The file is
 * built from the Schema script before each test function and each data row, and removed
 * afterwards. Tests write through the shared connection m_db and through datasets opened on it,
 * then check the outcome with freshValue, which reads the file through a separate connection. The
 * cases cover opening and creating files, one-statement exec and nested transactions, navigation
 * and value conversions, and rows fixed at the moment a dataset opens. They also cover which
 * queries may be edited, and the failures each call reports through its return value and
 * lastError.
 */
#include "platform/DateTime.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteDataset.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The seed data fixes the numbers checked later: Words holds three rows whose usages sum to 1 + 2
// + 3 = 6. Only banana has a blob note and only apple has a Stamp (40544.25). WORD_NAME compares
// without case and WORD_USAGE defaults to 7, which the append tests read back. Other matches only
// WORD_ID 2, for the join cases. "Word List" must be quoted because its name has a space.
const char *const Schema = R"sql(
begin;
create table Words(WORD_ID integer primary key, WORD_NAME text collate nocase,
                   WORD_USAGE integer default 7, WORD_NOTE blob, Stamp real);
insert into Words values (1, 'apple', 1, null, 40544.25);
insert into Words values (2, 'banana', 2, X'00FF10', null);
insert into Words values (3, 'cherry', 3, null, null);
create table Other(ID integer, Label text);
insert into Other values (2, 'second');
create table "Word List"(Name text);
insert into "Word List" values ('one');
commit;
)sql";

} // namespace

// QTEST_GUILESS_MAIN at the end runs each private slot as a test; slots ending in _data supply
// rows, and the matching test runs once per row.
class TestSqliteDataset : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary directory; destroying it in cleanup deletes store.db along with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the database file inside m_dir, set anew in init for every test.
    QString m_path;
    // Connection shared by most tests; destroyed before m_dir so the file is closed before its
    // directory goes.
    std::unique_ptr<SqliteDatabase> m_db;

    // A second connection, so what is read proves what reached the file.
    QVariant freshValue(const QString &sql)
    {
        // A local connection, closed again when the function returns.
        SqliteDatabase other;
        // A marker string instead of a failed check, so the calling comparison prints why it could
        // not read.
        if (!other.open(m_path))
            return QStringLiteral("<open failed>");
        SqliteDataset dataset(&other);
        // The dataset's error text is folded into the returned marker for the same reason.
        if (!dataset.open(sql))
            return QStringLiteral("<query failed: %1>").arg(dataset.lastError());
        // An empty result gives an invalid QVariant; otherwise the first column of the first row.
        return dataset.eof() ? QVariant() : dataset.field(0).value();
    }
    qint64 freshCount(const QString &table)
    {
        // The table name is pasted in unquoted, so only plain names work here. A marker string
        // from freshValue converts to 0, which then shows up as a count mismatch.
        return freshValue(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    }

private slots:
    // Test mode makes QStandardPaths return test-only locations, so nothing touches the user's
    // real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // A new directory per test keeps one test's file changes from reaching the next.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("store.db"));
        m_db = std::make_unique<SqliteDatabase>();
        // create must make a new file; createRefusesExistingFile shows it fails on an existing
        // one, which is why each test starts in an empty directory.
        QVERIFY(m_db->create(m_path));
        // QVERIFY2 prints the connection's error text if the seed script fails.
        QVERIFY2(m_db->execScript(QString::fromUtf8(Schema)), qPrintable(m_db->lastError()));
    }

    void cleanup()
    {
        // The connection goes first so the file is closed before the directory holding it is
        // removed.
        m_db.reset();
        m_dir.reset();
    }

    // ---- opening the file ----

    void openExistingFile()
    {
        SqliteDatabase db;
        // m_path was created and seeded by init, so a plain open must succeed and report the same
        // path.
        QVERIFY(db.open(m_path));
        QVERIFY(db.isOpen());
        QCOMPARE(db.path(), m_path);
    }

    void openFailures_data()
    {
        // Raw bytes to write into the file before opening it; unused when createFile is false.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("createFile");
        QTest::newRow("missing file") << QByteArray() << false;
        // Twenty copies of a 43-byte line give an 860-byte text file.
        QTest::newRow("text file") << QByteArray("This is a plain text file, not a database.\n").repeated(20)
                                   << true;
        // The length 23 is given explicitly because the literal holds a zero byte, which would
        // otherwise end the array after 15 bytes.
        QTest::newRow("short garbage") << QByteArray("SQLite format 2\0garbage", 23) << true;
    }

    void openFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, createFile);
        // A separate name, so the seeded store.db is never the file under test.
        const QString path = m_dir->filePath(QStringLiteral("other.db"));
        if (createFile) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The QFile goes out of scope at the closing brace, closing the file and flushing the
            // bytes before open reads them.
            file.write(content);
        }
        SqliteDatabase db;
        QVERIFY(!db.open(path));
        QVERIFY(!db.isOpen());
        // A failed open must still explain itself through lastError.
        QVERIFY(!db.lastError().isEmpty());
        QCOMPARE(QFileInfo::exists(path), createFile); // never creates a file
        if (createFile) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Reading the file back byte for byte shows the failed open wrote nothing into it.
            QCOMPARE(file.readAll(), content); // nor changes one
        }
    }

    void openDirectoryFails()
    {
        SqliteDatabase db;
        // The temporary directory itself exists but is not a database file, so open must refuse
        // it.
        QVERIFY(!db.open(m_dir->path()));
    }

    void openReadOnlyFileFails()
    {
        // The owner keeps read permission only, so a read-write open should fail.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner);
        // If the file still reports as writable, the permission change had no effect and the test
        // cannot show anything, so it is skipped.
        if (QFileInfo(m_path).isWritable())
            QSKIP("running with rights that ignore file permissions");
        SqliteDatabase db;
        QVERIFY(!db.open(m_path));
    }

    void createRefusesExistingFile()
    {
        SqliteDatabase db;
        // m_path already exists from init, so create must refuse rather than overwrite the seeded
        // file.
        QVERIFY(!db.create(m_path));
    }

    // ---- exec ----

    void execRunsOneStatement()
    {
        // Trailing blanks and a -- comment after the semicolon still count as one statement; the
        // "two statements" row of execErrors shows a second real statement is refused.
        QVERIFY(m_db->exec(QStringLiteral("update Words set WORD_USAGE = 5 where WORD_ID = 1;  -- done")));
        // Read through the second connection, so 5 proves the update reached the file and not only
        // a cache.
        QCOMPARE(freshValue(QStringLiteral("select WORD_USAGE from Words where WORD_ID = 1")).toInt(), 5);
    }

    void execErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("syntax error") << QStringLiteral("updat Words set WORD_USAGE = 0");
        QTest::newRow("missing table") << QStringLiteral("delete from NoSuchTable");
        // Blank text has no statement to run, and exec treats that as an error.
        QTest::newRow("empty") << QStringLiteral("  ");
        // The first statement is valid, yet the check that the usage sum stays 6 shows it must not
        // run either.
        QTest::newRow("two statements")
            << QStringLiteral("update Words set WORD_USAGE = 0; delete from Words");
        // WORD_ID 1 already exists, so the insert breaks the primary key.
        QTest::newRow("constraint") << QStringLiteral("insert into Words(WORD_ID) values (1)");
    }

    void execErrors()
    {
        QFETCH(QString, sql);
        QVERIFY(!m_db->exec(sql));
        QVERIFY(!m_db->lastError().isEmpty());
        // Three rows and a sum of 6 are the seed values, so a failed exec changed nothing in the
        // file.
        QCOMPARE(freshCount(QStringLiteral("Words")), 3);
        QCOMPARE(freshValue(QStringLiteral("select sum(WORD_USAGE) from Words")).toInt(), 6);
    }

    void nestedTransactionsRollBackInnerOnly()
    {
        // Trace: outer begin, delete row 1, inner begin, delete row 2, rollback undoes only row
        // 2's delete, commit keeps row 1's. That leaves 2 rows with WORD_ID 2 still present and
        // depth back at 0.
        QVERIFY(m_db->begin());
        QVERIFY(m_db->exec(QStringLiteral("delete from Words where WORD_ID = 1")));
        QVERIFY(m_db->begin());
        QVERIFY(m_db->exec(QStringLiteral("delete from Words where WORD_ID = 2")));
        QVERIFY(m_db->rollback());
        QVERIFY(m_db->commit());
        QCOMPARE(m_db->transactionDepth(), 0);
        QCOMPARE(freshCount(QStringLiteral("Words")), 2);
        QCOMPARE(freshValue(QStringLiteral("select count(*) from Words where WORD_ID = 2")).toInt(), 1);
        // With no transaction open, another commit has nothing to end and must fail.
        QVERIFY(!m_db->commit());
    }

    // ---- reading ----

    void openErrorsAreResults_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("syntax error") << QStringLiteral("selec * from Words");
        QTest::newRow("missing table") << QStringLiteral("select * from NoSuchTable");
        QTest::newRow("missing column") << QStringLiteral("select NoSuchColumn from Words");
        // A delete returns no rows, so it is refused as a dataset; the count check below shows it
        // was not run.
        QTest::newRow("no rows statement") << QStringLiteral("delete from Words");
        // The whole text is refused, and the unchanged count shows the trailing delete did not
        // run.
        QTest::newRow("two statements") << QStringLiteral("select * from Words; delete from Words");
        // A null QString, distinct from the blank text used for exec.
        QTest::newRow("empty") << QString();
    }

    void openErrorsAreResults()
    {
        QFETCH(QString, sql);
        SqliteDataset dataset(m_db.get());
        QVERIFY(!dataset.open(sql));
        // A failed open leaves the dataset closed, at eof, with no fields, and with field lookups
        // returning invalid handles.
        QVERIFY(!dataset.isActive());
        QVERIFY(dataset.eof());
        QCOMPARE(dataset.fieldCount(), 0);
        QVERIFY(!dataset.lastError().isEmpty());
        QVERIFY(!dataset.fieldByName("WORD_ID").isValid());
        QCOMPARE(freshCount(QStringLiteral("Words")), 3); // nothing of it ran
    }

    void openOnClosedDatabaseFails()
    {
        // A connection that was never opened; a dataset on it cannot prepare anything.
        SqliteDatabase closed;
        SqliteDataset dataset(&closed);
        QVERIFY(!dataset.open(QStringLiteral("select 1")));
    }

    void navigation()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select WORD_ID, WORD_NAME from Words order by WORD_ID")));
        QCOMPARE(dataset.fieldCount(), 2); // the hidden rowid is not a field
        QCOMPARE(dataset.fieldName(1), QStringLiteral("WORD_NAME"));
        // An index one past the last field gives an empty name, not an error.
        QCOMPARE(dataset.fieldName(2), QString());
        QStringList names;
        for (dataset.first(); !dataset.eof(); dataset.next())
            names << dataset.fieldByName("word_name").asText();
        QCOMPARE(names, QStringList({"apple", "banana", "cherry"}));
        // Calling next at eof keeps eof true rather than wrapping or failing.
        dataset.next(); // past the end stays at the end
        QVERIFY(dataset.eof());
        // After a full walk the count matches the three rows read.
        QCOMPARE(dataset.recordCount(), 3);
        // first rewinds after eof, making apple current again.
        dataset.first();
        QVERIFY(!dataset.eof());
        QCOMPARE(dataset.fieldByName(QStringLiteral("Word_Id")).asInteger(), 1);
    }

    void recordCountBeforeReading()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words")));
        // Counting before any read gives 3 and leaves the cursor on the first row, as the
        // following check shows.
        QCOMPARE(dataset.recordCount(), 3);
        QCOMPARE(dataset.fieldByName("WORD_NAME").asText(), QStringLiteral("apple"));
    }

    void emptyResult()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words where WORD_ID > 100")));
        QVERIFY(dataset.isActive());
        QVERIFY(dataset.eof());
        QCOMPARE(dataset.recordCount(), 0);
        // Column metadata is present with no rows: Words has 5 columns.
        QCOMPARE(dataset.fieldCount(), 5);
        // With no current row, a valid field reads as null.
        QVERIFY(dataset.fieldByName("WORD_NAME").isNull());
        // No current row means nothing to edit or remove.
        QVERIFY(!dataset.edit());
        QVERIFY(!dataset.remove());
    }

    void missingFieldIsInvalidHandle()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words")));
        // An unknown name yields a handle whose reads all give null, zero or empty values.
        const SqliteField missing = dataset.fieldByName("NoSuchField");
        QVERIFY(!missing.isValid());
        QVERIFY(missing.isNull());
        QCOMPARE(missing.asInteger(), 0);
        QCOMPARE(missing.asText(), QString());
        QCOMPARE(missing.asFloat(), 0.0);
        QCOMPARE(missing.loadBlob(), QByteArray());
        QVERIFY(!missing.value().isValid());
        // edit succeeds on apple, yet the setter still fails because the handle names no column.
        QVERIFY(dataset.edit());
        QVERIFY(!missing.setAsInteger(1));
        // -1 is before the first field and 5 equals fieldCount, one past the last, so both are out
        // of range.
        QVERIFY(!dataset.field(-1).isValid());
        QVERIFY(!dataset.field(5).isValid());
        // The failed lookup is recorded in lastError with the name it did not find.
        QVERIFY(dataset.lastError().contains(QStringLiteral("NoSuchField")));
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<int>("asInteger");
        QTest::addColumn<qint64>("asLargeInt");
        QTest::addColumn<double>("asFloat");
        QTest::addColumn<QString>("asText");
        QTest::newRow("integer") << "42" << false << 42 << qint64(42) << 42.0 << "42";
        QTest::newRow("negative integer") << "-7" << false << -7 << qint64(-7) << -7.0 << "-7";
        // 5000000000 does not fit an int, so asInteger clamps to 2147483647 while asLargeInt keeps
        // the full value.
        QTest::newRow("big integer") << "5000000000" << false << 2147483647 << qint64(5000000000) << 5e9
                                     << "5000000000";
        // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while
        // 2.7 rounds normally to 3.
        QTest::newRow("real rounds half to even 2.5") << "2.5" << false << 2 << qint64(2) << 2.5 << "2.5";
        QTest::newRow("real rounds half to even 3.5") << "3.5" << false << 4 << qint64(4) << 3.5 << "3.5";
        QTest::newRow("real -2.5") << "-2.5" << false << -2 << qint64(-2) << -2.5 << "-2.5";
        QTest::newRow("real 2.7") << "2.7" << false << 3 << qint64(3) << 2.7 << "2.7";
        // SQLite adds the doubles, giving the same value as the C++ sum 0.1 + 0.2, slightly above
        // 0.3. Its text form is still "0.3", and it rounds to 0.
        QTest::newRow("real 0.1 + 0.2") << "0.1 + 0.2" << false << 0 << qint64(0) << 0.1 + 0.2 << "0.3";
        QTest::newRow("day number") << "40544.25" << false << 40544 << qint64(40544) << 40544.25
                                    << "40544.25";
        QTest::newRow("text integer") << "'12'" << false << 12 << qint64(12) << 12.0 << "12";
        // The numeric readers ignore the blanks around 7, while asText returns the text unchanged.
        QTest::newRow("text with blanks") << "' 7 '" << false << 7 << qint64(7) << 7.0 << " 7 ";
        // Numeric text is parsed as a real first, so '12.7' rounds to 13 for both integer readers.
        QTest::newRow("text number") << "'12.7'" << false << 13 << qint64(13) << 12.7 << "12.7";
        // Text that is not a number reads as 0 for every numeric reader.
        QTest::newRow("text word") << "'abc'" << false << 0 << qint64(0) << 0.0 << "abc";
        QTest::newRow("empty text") << "''" << false << 0 << qint64(0) << 0.0 << "";
        QTest::newRow("chinese text")
            << QStringLiteral("'苹果'") << false << 0 << qint64(0) << 0.0 << QStringLiteral("苹果");
        // null reads as zero or empty, and only isNull tells it apart from a real 0 or "".
        QTest::newRow("null") << "null" << true << 0 << qint64(0) << 0.0 << "";
        // A blob read as text gives its bytes as characters, here "ABC".
        QTest::newRow("blob") << "X'414243'" << false << 0 << qint64(0) << 0.0 << "ABC";
    }

    void conversions()
    {
        QFETCH(QString, expression);
        QFETCH(bool, isNull);
        QFETCH(int, asInteger);
        QFETCH(qint64, asLargeInt);
        QFETCH(double, asFloat);
        QFETCH(QString, asText);
        SqliteDataset dataset(m_db.get());
        // The expression is pasted into a one-column select, and "as V" gives that column a name
        // to look up.
        QVERIFY2(dataset.open(QStringLiteral("select %1 as V").arg(expression)),
                 qPrintable(dataset.lastError()));
        // Lower-case "v" finds column V, again through case-insensitive lookup.
        const SqliteField field = dataset.fieldByName("v");
        QVERIFY(field.isValid());
        QCOMPARE(field.isNull(), isNull);
        QCOMPARE(field.asInteger(), asInteger);
        QCOMPARE(field.asLargeInt(), asLargeInt);
        QCOMPARE(field.asFloat(), asFloat);
        QCOMPARE(field.asText(), asText);
    }

    void valueKeepsStorageClass_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        // Integer values come back as qlonglong, whatever their size.
        QTest::newRow("integer") << "3" << QVariant(qlonglong(3));
        QTest::newRow("real") << "1.5" << QVariant(1.5);
        QTest::newRow("text") << "'x'" << QVariant(QStringLiteral("x"));
        QTest::newRow("blob") << "X'00FF'" << QVariant(QByteArray("\x00\xff", 2));
        QTest::newRow("null") << "null" << QVariant();
    }

    void valueKeepsStorageClass()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select %1 as V").arg(expression)));
        const QVariant value = dataset.fieldByName("V").value();
        // The types are compared first because QVariant equality can match numbers of different
        // types, and this test is about the storage class.
        QCOMPARE(value.metaType(), expected.metaType());
        QCOMPARE(value, expected);
    }

    void asDateTime_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<double>("dayNumber");
        // A real is already a day number and is returned as is.
        QTest::newRow("real") << "40544.25" << 40544.25;
        // An integer becomes the same whole day number, 2 giving 2.0.
        QTest::newRow("integer") << "2" << 2.0;
        // Numeric text is parsed as a day number.
        QTest::newRow("numeric text") << "'40544.5'" << 40544.5;
        // Date text is converted: 2011-01-01 at 06:00 gives 40544.25, a quarter of a day past
        // 40544.
        QTest::newRow("iso text") << "'2011-01-01 06:00:00'" << 40544.25;
        // A T between date and time is also accepted; 18:00 gives the .75 fraction.
        QTest::newRow("iso text with T") << "'2011-01-01T18:00:00'" << 40544.75;
        // Text that is neither a number nor a date gives 0, as does null.
        QTest::newRow("other text") << "'soon'" << 0.0;
        QTest::newRow("null") << "null" << 0.0;
    }

    void asDateTime()
    {
        QFETCH(QString, expression);
        QFETCH(double, dayNumber);
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select %1 as V").arg(expression)));
        QCOMPARE(dataset.fieldByName("V").asDateTime(), dayNumber);
    }

    void rowsAreThoseOfTheMomentOfOpening()
    {
        SqliteDataset reading(m_db.get());
        // The dataset opens before the insert and update below, so its rows must not show them.
        QVERIFY(reading.open(QStringLiteral("select WORD_NAME from Words order by WORD_ID")));
        QVERIFY(m_db->exec(QStringLiteral("insert into Words(WORD_ID, WORD_NAME) values (4, 'date')")));
        QVERIFY(m_db->exec(QStringLiteral("update Words set WORD_NAME = 'avocado' where WORD_ID = 3")));
        QStringList names;
        for (; !reading.eof(); reading.next())
            names << reading.fieldByName("WORD_NAME").asText();
        // No "date" row and cherry not renamed: the rows are those present when the dataset
        // opened.
        QCOMPARE(names, QStringList({"apple", "banana", "cherry"}));
    }

    // Rows stepped over without being read are read later, from a second run of the
    // statement, in any order; also for a join, which has no rowid to confirm them.
    void skippedRowsAreReadLater_data()
    {
        QTest::addColumn<QString>("sql");
        // When true, recordCount steps over all rows; when false, two calls to next do.
        QTest::addColumn<bool>("count"); // step over everything first
        const QString plain = QStringLiteral("select WORD_NAME from Words order by WORD_ID");
        const QString join =
            QStringLiteral("select w.WORD_NAME from Words w left join Other o on o.ID = w.WORD_ID "
                           "order by w.WORD_ID");
        // Each statement runs once stepping forward and once for each of the two ways of skipping
        // rows.
        QTest::newRow("one table, next") << plain << false;
        QTest::newRow("one table, counted") << plain << true;
        QTest::newRow("join, next") << join << false;
        QTest::newRow("join, counted") << join << true;
    }
    void skippedRowsAreReadLater()
    {
        QFETCH(QString, sql);
        QFETCH(bool, count);
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(sql));
        if (count) {
            QCOMPARE(dataset.recordCount(), 3);
        } else {
            // Two steps land on cherry without any field of apple or banana being read.
            dataset.next();
            dataset.next();
        }
        // Last row first, then back to the start, then the middle one twice.
        dataset.first();
        dataset.next();
        dataset.next();
        // Row 3 is read only now, after the cursor has already passed it once.
        QCOMPARE(dataset.field(0).asText(), QStringLiteral("cherry"));
        dataset.first();
        // apple was skipped earlier, so this read has to come from running the statement again.
        QCOMPARE(dataset.field(0).asText(), QStringLiteral("apple"));
        dataset.next();
        QCOMPARE(dataset.field(0).asText(), QStringLiteral("banana"));
        // A second read of the same field returns the same text.
        QCOMPARE(dataset.field(0).asText(), QStringLiteral("banana"));
        // Reading the skipped rows must not leave an error behind.
        QVERIFY(dataset.lastError().isEmpty());
    }

    // A write on the connection reads every skipped row first: they keep the values they
    // had when the statement was opened, deleted rows included.
    void skippedRowsAreThoseOfTheMomentOfOpening()
    {
        SqliteDataset reading(m_db.get());
        QVERIFY(reading.open(QStringLiteral("select WORD_ID, WORD_NAME from Words order by WORD_ID")));
        // next passes apple without reading it, and recordCount then steps over banana and cherry.
        reading.next();
        QCOMPARE(reading.recordCount(), 3);
        // A delete and an update on the same connection while the dataset still holds unread rows.
        QVERIFY(m_db->exec(QStringLiteral("delete from Words where WORD_ID = 1")));
        QVERIFY(m_db->exec(QStringLiteral("update Words set WORD_NAME = 'avocado' where WORD_ID = 3")));
        QStringList names;
        for (reading.first(); !reading.eof(); reading.next())
            names << reading.fieldByName("WORD_NAME").asText();
        // apple, though deleted, and cherry, though renamed, appear as they were when the dataset
        // opened.
        QCOMPARE(names, QStringList({"apple", "banana", "cherry"}));
    }

    void skippedRowCanBeEdited()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select WORD_ID, WORD_NAME from Words order by WORD_ID")));
        // Counting steps over all three rows without reading any of them.
        QCOMPARE(dataset.recordCount(), 3);
        dataset.next();
        QVERIFY(dataset.edit());
        // banana was skipped by the count, yet edit gets the right row and its value.
        QCOMPARE(dataset.fieldByName("WORD_NAME").asText(), QStringLiteral("banana"));
        QVERIFY(dataset.fieldByName("WORD_NAME").setAsText(QStringLiteral("blueberry")));
        // The edit reaches the file even though the row was only read after being skipped.
        QVERIFY(dataset.post());
        QCOMPARE(freshValue(QStringLiteral("select WORD_NAME from Words where WORD_ID = 2")).toString(),
                 QStringLiteral("blueberry"));
        dataset.next();
        // Navigation after a post continues from the edited row to WORD_ID 3.
        QCOMPARE(dataset.fieldByName("WORD_ID").asInteger(), 3);
    }

    void appendingWhileReadingTheSameTableEnds()
    {
        // Both datasets share the connection and the Words table: one reads while the other
        // appends.
        SqliteDataset reading(m_db.get());
        SqliteDataset writing(m_db.get());
        QVERIFY(reading.open(QStringLiteral("select WORD_NAME from Words")));
        // "where 0" yields an editable dataset with no rows, used only for append.
        QVERIFY(writing.open(QStringLiteral("select WORD_NAME from Words where 0")));
        int seen = 0;
        // seen < 10 ends the loop if the reader picks up the rows being appended, instead of
        // looping forever.
        for (; !reading.eof() && seen < 10; reading.next(), ++seen) {
            QVERIFY(writing.append());
            QVERIFY(
                writing.fieldByName("WORD_NAME").setAsText(reading.fieldByName("WORD_NAME").asText() + "2"));
            QVERIFY(writing.post());
        }
        // Only the 3 seed rows are read, and each adds one row, so the file holds 6.
        QCOMPARE(seen, 3);
        QCOMPARE(freshCount(QStringLiteral("Words")), 6);
    }

    void closingTheDatabaseClosesDatasets()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words")));
        // Closing the connection must also close every dataset opened on it.
        m_db->close();
        QVERIFY(!dataset.isActive());
        QVERIFY(dataset.eof());
        // A closed connection cannot prepare a new statement, so the reopen fails.
        QVERIFY(!dataset.open(QStringLiteral("select * from Words")));
    }

    void datasetMayOutliveDatabase()
    {
        auto db = std::make_unique<SqliteDatabase>();
        QVERIFY(db->open(m_path));
        SqliteDataset dataset(db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words")));
        // Destroying the database object leaves the dataset inactive, and later opens fail instead
        // of using the gone connection.
        db.reset();
        QVERIFY(!dataset.isActive());
        QVERIFY(!dataset.open(QStringLiteral("select * from Words")));
    }

    void reopeningTheSameTextReadsAgain()
    {
        SqliteDataset dataset(m_db.get());
        const QString sql = QStringLiteral("select WORD_NAME from Words order by WORD_ID");
        QVERIFY(dataset.open(sql));
        // The update comes after the first open, so the first run holds the old name.
        QVERIFY(m_db->exec(QStringLiteral("update Words set WORD_NAME = 'apricot' where WORD_ID = 1")));
        QVERIFY(dataset.open(sql)); // mid-way through the old rows
        // Opening again re-runs the statement and returns to the first row, now named apricot.
        QCOMPARE(dataset.fieldByName("WORD_NAME").asText(), QStringLiteral("apricot"));
        // The re-run counts the full three rows again.
        QCOMPARE(dataset.recordCount(), 3);
    }

    void reopeningAfterSchemaChangeKeepsEditsOnTheRightRow()
    {
        SqliteDataset dataset(m_db.get());
        const QString sql = QStringLiteral("select * from Words order by WORD_ID");
        QVERIFY(dataset.open(sql));
        // Adding a column changes the table layout that the first open was based on.
        QVERIFY(m_db->exec(QStringLiteral("alter table Words add column Extra integer")));
        QVERIFY(dataset.open(sql));
        // Reopening the same text picks up the new column: 6 fields, with Extra last at index 5.
        QCOMPARE(dataset.fieldCount(), 6);
        QCOMPARE(dataset.fieldName(5), QStringLiteral("Extra"));
        // The second row is WORD_ID 2, and the check below shows the edit landed on that row.
        dataset.next();
        QVERIFY(dataset.edit());
        QVERIFY(dataset.fieldByName("Extra").setAsInteger(5));
        QVERIFY(dataset.post());
        QCOMPARE(freshValue(QStringLiteral("select WORD_ID from Words where Extra = 5")).toInt(), 2);
    }

    void nonAsciiFieldNames()
    {
        SqliteDataset dataset(m_db.get());
        // Double quotes make the non-ASCII aliases valid column names.
        QVERIFY(dataset.open(QStringLiteral("select 1 as \"单词\", 2 as \"Ärger\"")));
        QCOMPARE(dataset.fieldByName(QStringLiteral("单词")).asInteger(), 1);
        // The same name given as a UTF-8 byte literal must find the same column.
        QCOMPARE(dataset.fieldByName(u8"单词").asInteger(), 1);
        // Lower-case ä finds the alias Ärger, so the case-insensitive lookup is not limited to
        // ASCII.
        QCOMPARE(dataset.fieldByName(QStringLiteral("ärger")).asInteger(), 2);
        // A Latin-1 form of the second alias also resolves, to index 1.
        QCOMPARE(dataset.fieldIndex(QLatin1String("\xc4rger")), 1);
    }

    // ---- writing back ----

    void editableOnlyOverOneTable_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("editable");
        QTest::newRow("star") << "select * from Words" << true;
        QTest::newRow("columns where order")
            << "select WORD_NAME, WORD_USAGE from Words where WORD_ID > 0 order by WORD_ID" << true;
        // A table alias still leaves one base table.
        QTest::newRow("alias") << "select w.WORD_NAME from Words w where w.WORD_ID = 2" << true;
        QTest::newRow("as alias") << "select w.WORD_NAME from Words as w" << true;
        // A quoted name with a space counts as a single table.
        QTest::newRow("quoted name") << "select * from \"Word List\"" << true;
        // Table names match without regard to case, and a limit clause keeps the query editable.
        QTest::newRow("case of table name") << "select * from WORDS limit 2" << true;
        // A subquery in the where clause does not add a row source, so Words remains the only
        // table.
        QTest::newRow("subquery in where")
            << "select * from Words where WORD_ID in (select ID from Other)" << true;
        // Each of the remaining rows has no single base table row behind each result row, so edit
        // and append are refused.
        QTest::newRow("comma join") << "select * from Words, Other where WORD_ID = ID" << false;
        QTest::newRow("join") << "select * from Words join Other on WORD_ID = ID" << false;
        QTest::newRow("distinct") << "select distinct WORD_USAGE from Words" << false;
        QTest::newRow("count") << "select count(*) as N from Words" << false;
        QTest::newRow("group by") << "select WORD_USAGE from Words group by WORD_USAGE" << false;
        QTest::newRow("union") << "select WORD_NAME from Words union select Label from Other" << false;
        QTest::newRow("no table") << "select 1 as One" << false;
        // Even a subquery over Words alone is a derived source and is not editable.
        QTest::newRow("subquery source") << "select * from (select * from Words)" << false;
    }

    void editableOnlyOverOneTable()
    {
        QFETCH(QString, sql);
        QFETCH(bool, editable);
        SqliteDataset dataset(m_db.get());
        QVERIFY2(dataset.open(sql), qPrintable(dataset.lastError()));
        QCOMPARE(dataset.isEditable(), editable);
        // edit succeeds exactly when the dataset reports itself editable.
        QCOMPARE(dataset.edit(), editable);
        // Every query here returns a row, so a refused edit is not due to an empty result.
        QVERIFY(!dataset.eof());
        // cancel leaves Edit state so append starts from browsing.
        dataset.cancel();
        QCOMPARE(dataset.append(), editable);
    }

    void editPostsChangedColumnsOnly()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select WORD_NAME, WORD_USAGE from Words where WORD_ID = 2")));
        // Another writer renames the word after our rows were read.
        QVERIFY(m_db->exec(QStringLiteral("update Words set WORD_NAME = 'blueberry' where WORD_ID = 2")));
        QVERIFY(dataset.edit());
        QCOMPARE(dataset.state(), SqliteDataset::State::Edit);
        // Only WORD_USAGE is changed, so post writes only that column, and the rename below
        // survives.
        QVERIFY(dataset.fieldByName("WORD_USAGE").setAsInteger(9));
        QCOMPARE(dataset.fieldByName("WORD_USAGE").asInteger(), 9); // the edit buffer reads back
        QVERIFY2(dataset.post(), qPrintable(dataset.lastError()));
        QCOMPARE(dataset.state(), SqliteDataset::State::Browse);
        QCOMPARE(freshValue(QStringLiteral("select WORD_USAGE from Words where WORD_ID = 2")).toInt(), 9);
        QCOMPARE(freshValue(QStringLiteral("select WORD_NAME from Words where WORD_ID = 2")).toString(),
                 QStringLiteral("blueberry"));
        // Other rows untouched.
        QCOMPARE(freshValue(QStringLiteral("select sum(WORD_USAGE) from Words")).toInt(), 1 + 9 + 3);
        // The cache shows the row as the file holds it now.
        QCOMPARE(dataset.fieldByName("WORD_NAME").asText(), QStringLiteral("blueberry"));
    }

    void postReadsBackTheStoredValue()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words where WORD_ID = 1")));
        QVERIFY(dataset.edit());
        // The text "42" goes into an integer column; the check below shows what the file keeps.
        QVERIFY(dataset.fieldByName("WORD_USAGE").setAsText(QStringLiteral("42")));
        QVERIFY(dataset.post());
        // The integer column stores the text as an integer, and the cache says so.
        QCOMPARE(dataset.fieldByName("WORD_USAGE").value(), QVariant(qlonglong(42)));
    }

    void setValueStorageClasses()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select WORD_NOTE from Words where WORD_ID = 3")));
        const QString typeOf = QStringLiteral("select typeof(WORD_NOTE) from Words where WORD_ID = 3");
        // Each call enters Edit, sets the value and posts; post returns to Browse, so every call
        // needs its own edit.
        const auto store = [&](const QVariant &value) {
            return dataset.edit() && dataset.fieldByName("WORD_NOTE").setValue(value) && dataset.post();
        };
        QVERIFY(store(QVariant(7)));
        QCOMPARE(freshValue(typeOf).toString(), QStringLiteral("integer"));
        // A bool is stored as the integer 1.
        QVERIFY(store(QVariant(true)));
        QCOMPARE(freshValue(QStringLiteral("select WORD_NOTE from Words where WORD_ID = 3")).toInt(), 1);
        QVERIFY(store(QVariant(1.5)));
        QCOMPARE(freshValue(typeOf).toString(), QStringLiteral("real"));
        QVERIFY(store(QVariant(QStringLiteral("x"))));
        QCOMPARE(freshValue(typeOf).toString(), QStringLiteral("text"));
        QVERIFY(store(QVariant(QByteArray("x"))));
        QCOMPARE(freshValue(typeOf).toString(), QStringLiteral("blob"));
        // A QDateTime of 2011-01-01 06:00 is stored as day number 40544.25, the same value as
        // apple's seeded Stamp.
        QVERIFY(store(QVariant(QDateTime(QDate(2011, 1, 1), QTime(6, 0)))));
        QCOMPARE(freshValue(QStringLiteral("select WORD_NOTE from Words where WORD_ID = 3")).toDouble(),
                 40544.25);
        // An invalid QVariant stores SQL null.
        QVERIFY(store(QVariant()));
        QCOMPARE(freshValue(typeOf).toString(), QStringLiteral("null"));
    }

    void textIsBoundNotPasted()
    {
        // The text holds a single quote, a double quote, a semicolon, a -- comment marker and
        // non-ASCII characters. Pasted into SQL, it would break the update or run a second
        // statement.
        const QString nasty = QStringLiteral("O'Brien\"; drop table Words; --苹果");
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select WORD_NAME from Words where WORD_ID = 1")));
        QVERIFY(dataset.edit());
        QVERIFY(dataset.fieldByName("WORD_NAME").setAsText(nasty));
        QVERIFY(dataset.post());
        // The exact text comes back, and the unchanged row count shows no other statement ran.
        QCOMPARE(freshValue(QStringLiteral("select WORD_NAME from Words where WORD_ID = 1")).toString(),
                 nasty);
        QCOMPARE(freshCount(QStringLiteral("Words")), 3);
    }

    void editThroughAliasAndQuotedTable()
    {
        SqliteDataset aliased(m_db.get());
        // Both a table alias and a column alias; "n" below reaches column N through
        // case-insensitive lookup.
        QVERIFY(aliased.open(QStringLiteral("select w.WORD_NAME as N from Words w where w.WORD_ID = 3")));
        QVERIFY(aliased.edit());
        QVERIFY(aliased.fieldByName("n").setAsText(QStringLiteral("cranberry")));
        QVERIFY(aliased.post());
        QCOMPARE(freshValue(QStringLiteral("select WORD_NAME from Words where WORD_ID = 3")).toString(),
                 QStringLiteral("cranberry"));

        SqliteDataset quoted(m_db.get());
        QVERIFY(quoted.open(QStringLiteral("select * from \"Word List\"")));
        // baseTable reports the table name without its quotes.
        QCOMPARE(quoted.baseTable(), QStringLiteral("Word List"));
        QVERIFY(quoted.edit());
        QVERIFY(quoted.fieldByName("Name").setAsText(QStringLiteral("two")));
        QVERIFY(quoted.post());
        QCOMPARE(freshValue(QStringLiteral("select Name from \"Word List\"")).toString(),
                 QStringLiteral("two"));
    }

    void settersNeedEditState()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words")));
        // A setter outside Edit state fails and leaves the value as it was.
        QVERIFY(!dataset.fieldByName("WORD_NAME").setAsText(QStringLiteral("x")));
        QCOMPARE(dataset.fieldByName("WORD_NAME").asText(), QStringLiteral("apple"));
        QVERIFY(dataset.post()); // nothing to post in browse state
    }

    void computedFieldCannotBePosted()
    {
        SqliteDataset dataset(m_db.get());
        // Relation_Count is a computed column with no table column behind it.
        QVERIFY(dataset.open(
            QStringLiteral("select WORD_NAME, 0 as Relation_Count from Words where WORD_ID = 1")));
        QVERIFY(dataset.edit());
        QVERIFY(dataset.fieldByName("WORD_NAME").setAsText(QStringLiteral("x")));
        QVERIFY(dataset.fieldByName("Relation_Count").setAsInteger(5));
        // The whole post fails because a changed column cannot be written, and lastError names
        // that column.
        QVERIFY(!dataset.post());
        QVERIFY(dataset.lastError().contains(QStringLiteral("Relation_Count")));
        // The dataset stays in Edit after the failed post, so the caller can fix the values or
        // cancel.
        QCOMPARE(dataset.state(), SqliteDataset::State::Edit);
        dataset.cancel();
        QCOMPARE(dataset.fieldByName("WORD_NAME").asText(), QStringLiteral("apple"));
        // The WORD_NAME change was not written either: the failed post wrote nothing.
        QCOMPARE(freshValue(QStringLiteral("select WORD_NAME from Words where WORD_ID = 1")).toString(),
                 QStringLiteral("apple"));
    }

    void postOfVanishedRowFails()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words where WORD_ID = 1")));
        // The row is deleted after the dataset read it, so edit still works on the held values.
        QVERIFY(m_db->exec(QStringLiteral("delete from Words where WORD_ID = 1")));
        QVERIFY(dataset.edit());
        QVERIFY(dataset.fieldByName("WORD_USAGE").setAsInteger(5));
        // The update finds no row to change, and post reports that as a failure.
        QVERIFY(!dataset.post());
        // Two rows shows the failed post did not insert the row again.
        QCOMPARE(freshCount(QStringLiteral("Words")), 2);
    }

    void constraintFailureIsResult()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words where WORD_ID = 1")));
        QVERIFY(dataset.edit());
        // 2 is already apple's neighbour's key, so post breaks the primary key.
        QVERIFY(dataset.fieldByName("WORD_ID").setAsInteger(2)); // taken
        QVERIFY(!dataset.post());
        QVERIFY(!dataset.lastError().isEmpty());
        dataset.cancel();
        // cancel after the failed post brings back the key read from the file.
        QCOMPARE(dataset.fieldByName("WORD_ID").asInteger(), 1);
    }

    void cancelEditRestores()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words order by WORD_ID")));
        // Cancelling an edit restores the held values and writes nothing.
        QVERIFY(dataset.edit());
        QVERIFY(dataset.fieldByName("WORD_NAME").setAsText(QStringLiteral("x")));
        dataset.cancel();
        QCOMPARE(dataset.fieldByName("WORD_NAME").asText(), QStringLiteral("apple"));
        QCOMPARE(freshValue(QStringLiteral("select WORD_NAME from Words where WORD_ID = 1")).toString(),
                 QStringLiteral("apple"));
    }

    void movingPostsTheEdit()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words order by WORD_ID")));
        QVERIFY(dataset.edit());
        QVERIFY(dataset.fieldByName("WORD_USAGE").setAsInteger(11));
        // Moving to another row posts the pending edit first and returns to Browse.
        dataset.next();
        QCOMPARE(dataset.state(), SqliteDataset::State::Browse);
        QCOMPARE(dataset.fieldByName("WORD_ID").asInteger(), 2);
        QCOMPARE(freshValue(QStringLiteral("select WORD_USAGE from Words where WORD_ID = 1")).toInt(), 11);
    }

    void appendAddsReadableCurrentRow()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words order by WORD_ID")));
        // Append makes a new empty row current, so eof is false and every field starts null.
        QVERIFY(dataset.append());
        QVERIFY(!dataset.eof());
        QVERIFY(dataset.fieldByName("WORD_NAME").isNull());
        QVERIFY(dataset.fieldByName("WORD_NAME").setAsText(QStringLiteral("date")));
        // setAsDateTime takes a day number; 40544.5 is read back from the file below.
        QVERIFY(dataset.fieldByName("Stamp").setAsDateTime(40544.5));
        QVERIFY2(dataset.post(), qPrintable(dataset.lastError()));
        // The count includes the appended row.
        QCOMPARE(dataset.recordCount(), 4);
        // recNo counts from 0, so 3 is the fourth row, the one just appended.
        QCOMPARE(dataset.recNo(), 3);
        QCOMPARE(dataset.fieldByName("WORD_NAME").asText(), QStringLiteral("date"));
        // Columns left unset take the table's defaults, read back from the file.
        QCOMPARE(dataset.fieldByName("WORD_ID").asInteger(), 4);
        // WORD_USAGE was never set, so the column default of 7 applies.
        QCOMPARE(dataset.fieldByName("WORD_USAGE").asInteger(), 7);
        QCOMPARE(freshValue(QStringLiteral("select Stamp from Words where WORD_NAME = 'date'")).toDouble(),
                 40544.5);
        QCOMPARE(freshCount(QStringLiteral("Words")), 4);
    }

    void appendWithNothingSetInsertsDefaults()
    {
        SqliteDataset dataset(m_db.get());
        // An empty result is enough to append into.
        QVERIFY(dataset.open(QStringLiteral("select * from Words where 0")));
        QVERIFY(dataset.append());
        // Posting with no field set still inserts a row, filled from the column defaults.
        QVERIFY(dataset.post());
        QCOMPARE(dataset.fieldByName("WORD_USAGE").asInteger(), 7);
        QCOMPARE(freshCount(QStringLiteral("Words")), 4);
    }

    void cancelAppendReturnsToPreviousRow()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words order by WORD_ID")));
        // banana becomes current before the append starts.
        dataset.next();
        QVERIFY(dataset.append());
        QVERIFY(dataset.fieldByName("WORD_NAME").setAsText(QStringLiteral("date")));
        // Cancelling the append discards the new row and makes banana current again.
        dataset.cancel();
        QCOMPARE(dataset.fieldByName("WORD_ID").asInteger(), 2);
        // The count stays 3 and the file gains no row.
        QCOMPARE(dataset.recordCount(), 3);
        QCOMPARE(freshCount(QStringLiteral("Words")), 3);
    }

    void removeDeletesCurrentRow()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words order by WORD_ID")));
        dataset.next();
        // Removing banana makes the next row, cherry, current and drops the count to 2.
        QVERIFY(dataset.remove());
        QCOMPARE(dataset.fieldByName("WORD_ID").asInteger(), 3); // the next row is current
        QCOMPARE(dataset.recordCount(), 2);
        QCOMPARE(freshValue(QStringLiteral("select count(*) from Words where WORD_ID = 2")).toInt(), 0);
        // Removing the last row leaves the dataset at eof.
        QVERIFY(dataset.remove()); // the last row
        QVERIFY(dataset.eof());
        // At eof there is no current row to remove.
        QVERIFY(!dataset.remove());
        // Only apple is left in the file.
        QCOMPARE(freshCount(QStringLiteral("Words")), 1);
    }

    void removeWhileWalking()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select * from Words")));
        // remove already moves to the next row, so next is called only for kept rows. Trace: apple
        // (usage 1) removed, banana (2) kept, cherry (3) removed, then eof.
        while (!dataset.eof()) {
            if (dataset.fieldByName("WORD_USAGE").asInteger() != 2)
                QVERIFY(dataset.remove());
            else
                dataset.next();
        }
        QCOMPARE(dataset.recordCount(), 1);
        QCOMPARE(freshValue(QStringLiteral("select group_concat(WORD_NAME) from Words")).toString(),
                 QStringLiteral("banana"));
    }

    void readOnlyDatasetRefusesWrites()
    {
        SqliteDataset dataset(m_db.get());
        // A comma join over the two tables returns WORD_ID 2 with Other's label.
        QVERIFY(dataset.open(QStringLiteral("select * from Words, Other where WORD_ID = ID")));
        // The joined dataset is still readable, and a column from Other is found by name.
        QCOMPARE(dataset.fieldByName("Label").asText(), QStringLiteral("second"));
        QVERIFY(!dataset.edit());
        QVERIFY(!dataset.append());
        // All three writes are refused, and the row count confirms the file is untouched.
        QVERIFY(!dataset.remove());
        QCOMPARE(freshCount(QStringLiteral("Words")), 3);
    }

    void blobsRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Zero bytes inside and at the end; the explicit length 12 keeps the array from stopping
        // at the first zero byte.
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe{\\rtf1}\x00", 12);
        // 300000 bytes, a value far larger than the seeded notes.
        QTest::newRow("large") << QByteArray(300000, '\x5a');
        // An empty but not null array; the isNull check below shows it is stored as an empty blob,
        // not as null.
        QTest::newRow("empty") << QByteArray("");
    }

    void blobsRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select WORD_NOTE from Words where WORD_ID = 1")));
        QVERIFY(dataset.edit());
        QVERIFY(dataset.fieldByName("WORD_NOTE").saveBlob(bytes));
        QVERIFY(dataset.post());
        // A second dataset on the same connection reads the stored value anew.
        SqliteDataset fresh(m_db.get());
        QVERIFY(fresh.open(QStringLiteral("select WORD_NOTE from Words where WORD_ID = 1")));
        QCOMPARE(fresh.fieldByName("WORD_NOTE").loadBlob(), bytes);
        QVERIFY(!fresh.fieldByName("WORD_NOTE").isNull());
    }

    void blobReadsOfOtherClasses()
    {
        SqliteDataset dataset(m_db.get());
        QVERIFY(dataset.open(QStringLiteral("select WORD_NOTE, WORD_NAME from Words order by WORD_ID")));
        // apple's note is null, and loadBlob gives an empty array for it.
        QCOMPARE(dataset.fieldByName("WORD_NOTE").loadBlob(), QByteArray()); // null
        dataset.next();
        // banana's note holds the three bytes seeded by the Schema script.
        QCOMPARE(dataset.fieldByName("WORD_NOTE").loadBlob(), QByteArray("\x00\xff\x10", 3));
        // A text column read as a blob gives the bytes of its text.
        QCOMPARE(dataset.fieldByName("WORD_NAME").loadBlob(), QByteArray("banana"));
    }
};

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication. The moc include is needed because
// this Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSqliteDataset)
#include "tst_sqlitedataset.moc"
