/*
 * Tests the channel that the store talks to its SQLite file through. Each test gets a fresh file
 * in its own temporary folder, built from the small schema below, and a channel opened on it;
 * cleanup closes the channel before the folder goes. Results are checked by reading through a
 * second, separate channel, so they show what reached the file and not what one connection holds.
 * The tests cover opening and connection strings, numbered slots (Query is slot 1, Query2 slot 2),
 * case-insensitive named datasets, the execute helpers with and without transactions, and editing
 * rows through datasets.
 */
#include "store/Channels.h"
#include "store/Statements.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

// Runs as one transaction. Items holds three seed rows that most tests compare against, and its
// Name column ignores case. Vocamo and TotalWords carry the columns the due-page statement reads,
// and TotalWords has one word, 7, for it to join to.
const char *const Schema = R"sql(
begin;
create table Items(ID integer primary key, Name text collate nocase, Amount integer);
insert into Items values (1, 'one', 10);
insert into Items values (2, 'two', 20);
insert into Items values (3, 'three', 30);
create table Vocamo(Vocamo_CategoryID integer, Vocamo_BookID integer, Vocamo_WordID integer,
                    Vocamo_Ability integer, Vocamo_Count integer, Vocamo_Round integer,
                    Vocamo_Time real, Vocamo_Content text, Vocamo_Symbol text,
                    Vocamo_Sentence text, Vocamo_Translation text);
create table TotalWords(WORD_ID integer primary key, WORD_NAME text collate nocase,
                        WORD_SYMBOL text, WORD_NEWSYMBOL text, WORD_TRANS text,
                        WORD_EXPLAIN text, WORD_SYNONYMY text, WORD_ANTONYM text,
                        WORD_ANALOPY text, WORD_AIDS text, WORD_GREANTONYM text,
                        WORD_AFFIX text, WORD_USAGE integer, WORD_EXAMPLE text,
                        WORD_CLASS text, Example_Exist integer);
insert into TotalWords(WORD_ID, WORD_NAME, WORD_TRANS) values (7, 'apple', '苹果');
commit;
)sql";

// Counts the calls of the SQL function counted(), so a test can prove whether a statement that
// uses it ran.
int g_calls = 0;

// Registered as a zero-argument SQL function; it returns 99 so that a row it updates changes
// visibly.
void countCall(sqlite3_context *context, int, sqlite3_value **)
{
    ++g_calls;
    sqlite3_result_int(context, 99);
}

} // namespace

class TestChannels : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init can make a new folder per test and cleanup can remove it at a
    // chosen moment.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<TAdoChannel> m_channel;

    // Reads through a separate channel, so the value proves what reached the file.
    QVariant fresh(const QString &sql)
    {
        // A new channel per call, so no dataset or cache of the tested channel can affect the
        // value read.
        TAdoChannel other;
        // Failures come back as text rather than a null value, so a failing QCOMPARE prints the
        // reason.
        if (!other.OpenDatabase(m_path, QString()))
            return QStringLiteral("<open failed>");
        SqliteDataset *dataset = other.Query(sql);
        if (!dataset)
            return QStringLiteral("<query failed: %1>").arg(other.lastError());
        // First column of the first row; an empty result gives a null QVariant.
        return dataset->eof() ? QVariant() : dataset->field(0).value();
    }
    QString items()
    {
        // Renders the table as "name=amount" pairs in ID order, for example
        // "one=10,two=20,three=30" for the seed rows; the ordered subquery feeds group_concat the
        // rows by ID.
        return fresh(QStringLiteral("select group_concat(Name || '=' || Amount, ',') from (select * from "
                                    "Items order by ID)"))
            .toString();
    }

private slots:
    // Test mode keeps QStandardPaths away from the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // A new folder per test, so each test starts from the three seed rows.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("Vocamo.db"));
        {
            SqliteDatabase db;
            QVERIFY(db.create(m_path));
            QVERIFY2(db.execScript(QString::fromUtf8(Schema)), qPrintable(db.lastError()));
        }
        m_channel = std::make_unique<TAdoChannel>();
        QVERIFY(m_channel->OpenDatabase(m_path, QString()));
    }

    void cleanup()
    {
        // The channel goes first, so its connection to the file is closed before the folder is
        // deleted.
        m_channel.reset();
        m_dir.reset();
    }

    // ---- opening ----

    void newChannelIsUnconnected()
    {
        // A channel that was never opened refuses every call: execute calls return false and
        // dataset calls return null.
        TAdoChannel channel;
        QVERIFY(!channel.Connected());
        QVERIFY(channel.DatabasePath().isEmpty());
        QCOMPARE(channel.slotCount(), 0);
        QVERIFY(!channel.Execute(QStringLiteral("delete from Items")));
        QVERIFY(!channel.ExecuteInTransaction(QStringLiteral("delete from Items")));
        QCOMPARE(channel.Query(QStringLiteral("select 1")), nullptr);
        QCOMPARE(channel.OpenNamed(QStringLiteral("a"), QStringLiteral("select 1")), nullptr);
    }

    void openDatabaseBuildsConnectionString()
    {
        QVERIFY(m_channel->Connected());
        QCOMPARE(m_channel->DatabasePath(), m_path);
        // The connection string keeps the Jet form even though the file is SQLite; with no
        // password it ends with an empty value.
        QCOMPARE(
            m_channel->ConnectionString(),
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1; Jet OLEDB:Database Password=")
                .arg(m_path));
        TAdoChannel withPassword;
        // The password is written at the end of the connection string.
        QVERIFY(withPassword.OpenDatabase(m_path, QStringLiteral("secret")));
        QVERIFY(
            withPassword.ConnectionString().endsWith(QStringLiteral("; Jet OLEDB:Database Password=secret")));
    }

    void openDatabaseFailures_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        // The missing file must not be created by the failed open, which the check on
        // QFileInfo::exists below confirms.
        QTest::newRow("missing file") << "missing.db" << QByteArray();
        // A file that exists and has content but is not a database.
        QTest::newRow("text file") << "notes.txt"
                                   << QByteArray("just some words, not a database\n").repeated(30);
    }

    void openDatabaseFailures()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        const QString path = m_dir->filePath(fileName);
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        TAdoChannel channel;
        QVERIFY(!channel.OpenDatabase(path, QString()));
        QVERIFY(!channel.Connected());
        // The path is kept even when opening fails.
        QCOMPARE(channel.DatabasePath(), path);
        QVERIFY(!channel.lastError().isEmpty());
        QCOMPARE(QFileInfo::exists(path), !content.isEmpty());
        QCOMPARE(channel.Query(QStringLiteral("select 1")), nullptr);
    }

    void connectReadsDataSource_data()
    {
        QTest::addColumn<QString>("format");
        // The data source is found whether it sits in the middle, comes last with lower-case keys,
        // or is quoted and followed by other entries.
        QTest::newRow("jet text")
            << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1; Jet OLEDB:Database Password=";
        QTest::newRow("last entry") << "Provider=X;data source=%1";
        QTest::newRow("quoted") << "Data Source=\"%1\";Mode=Share";
    }

    void connectReadsDataSource()
    {
        QFETCH(QString, format);
        TAdoChannel channel;
        QVERIFY2(channel.Connect(format.arg(m_path)), qPrintable(channel.lastError()));
        QVERIFY(channel.Connected());
        QCOMPARE(channel.ConnectionString(), format.arg(m_path));
        SqliteDataset *dataset = channel.Query(QStringLiteral("select count(*) as N from Items"));
        QVERIFY(dataset);
        QCOMPARE(dataset->fieldByName("N").asInteger(), 3);
    }

    void connectWithoutDataSourceFails()
    {
        TAdoChannel channel;
        // Without a data source entry there is no file to open, so connecting fails.
        QVERIFY(!channel.Connect(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;")));
        QVERIFY(!channel.Connected());
    }

    void reconnectClosesHandedOutDatasets()
    {
        SqliteDataset *page =
            m_channel->OpenNamed(QStringLiteral("Page"), QStringLiteral("select * from Items"));
        QVERIFY(page && page->isActive());
        // Reconnecting keeps the named dataset object under its name but closes it, and the same
        // name can then be opened again.
        QVERIFY(m_channel->Connect(m_channel->ConnectionString()));
        QCOMPARE(m_channel->FindNamed(QStringLiteral("Page")), page);
        QVERIFY(!page->isActive());
        QVERIFY(m_channel->OpenNamed(QStringLiteral("Page"), QStringLiteral("select * from Items")));
    }

    // ---- slots ----

    void slotRules()
    {
        // Slot numbers start at 1 and a slot is only made when the slot before it exists: with
        // none open, slots 3 and 2 are refused, and 0 and -1 never work.
        QCOMPARE(m_channel->OpenSlot(QStringLiteral("select * from Items"), 3), nullptr);
        QCOMPARE(m_channel->OpenSlot(QStringLiteral("select * from Items"), 2), nullptr); // no slot 1 yet
        QCOMPARE(m_channel->slotCount(), 0);
        SqliteDataset *first = m_channel->Query(QStringLiteral("select * from Items"));
        QVERIFY(first);
        QCOMPARE(m_channel->slotCount(), 1);
        QCOMPARE(m_channel->OpenSlot(QStringLiteral("select * from Items"), 3), nullptr);
        QCOMPARE(m_channel->slotCount(), 1); // created nothing
        SqliteDataset *second = m_channel->OpenSlot(QStringLiteral("select * from Items"), 2);
        QVERIFY(second);
        QVERIFY(second != first);
        QCOMPARE(m_channel->slotCount(), 2);
        // Query2 uses slot 2, the dataset made just before by OpenSlot.
        QCOMPARE(m_channel->Query2(QStringLiteral("select * from Items")), second);
        QCOMPARE(m_channel->OpenSlot(QStringLiteral("select * from Items"), 0), nullptr);
        QCOMPARE(m_channel->OpenSlot(QStringLiteral("select * from Items"), -1), nullptr);
        QCOMPARE(m_channel->slotCount(), 2);
    }

    void reusingASlotReplacesItsRows()
    {
        // A query on slot 1 reuses the same dataset object; the new statement's columns replace
        // the old, so Name is no longer a field.
        SqliteDataset *first = m_channel->Query(QStringLiteral("select Name from Items where ID = 1"));
        QVERIFY(first);
        QCOMPARE(first->fieldByName("Name").asText(), QStringLiteral("one"));
        SqliteDataset *again = m_channel->Query(QStringLiteral("select Amount from Items where ID = 2"));
        QCOMPARE(again, first);
        QCOMPARE(again->fieldByName("Amount").asInteger(), 20);
        QVERIFY(!again->fieldByName("Name").isValid());
    }

    void failedSlotStatementStillCreatesTheSlot()
    {
        // The slot is made even though its statement fails, so slot 2 becomes available
        // afterwards.
        QCOMPARE(m_channel->Query(QStringLiteral("select * from NoSuchTable")), nullptr);
        QCOMPARE(m_channel->slotCount(), 1);
        QVERIFY(m_channel->Query2(QStringLiteral("select * from Items")));
    }

    void queryErrorsGiveNone_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("syntax error") << "select from where Items";
        QTest::newRow("missing table") << "select * from NoSuchTable";
        // Query refuses a statement that yields no rows; the unchanged table shows the delete did
        // not run.
        QTest::newRow("not a query") << "delete from Items";
    }

    void queryErrorsGiveNone()
    {
        QFETCH(QString, sql);
        QCOMPARE(m_channel->Query(sql), nullptr);
        QVERIFY(!m_channel->lastError().isEmpty());
        QCOMPARE(items(), QStringLiteral("one=10,two=20,three=30"));
    }

    // ---- names ----

    void namesIgnoreCase()
    {
        // Names ignore case: reopening under "WORDPAGE" reuses the same dataset and replaces its
        // rows, while a different name gets a dataset of its own.
        SqliteDataset *page = m_channel->OpenNamed(QStringLiteral("WordPage"),
                                                   QStringLiteral("select * from Items where ID = 1"));
        QVERIFY(page);
        SqliteDataset *same = m_channel->OpenNamed(QStringLiteral("WORDPAGE"),
                                                   QStringLiteral("select * from Items where ID = 2"));
        QCOMPARE(same, page);
        QCOMPARE(page->fieldByName("Name").asText(), QStringLiteral("two"));
        QCOMPARE(m_channel->FindNamed(QStringLiteral("wordpage")), page);
        SqliteDataset *other =
            m_channel->OpenNamed(QStringLiteral("Other"), QStringLiteral("select * from Items"));
        QVERIFY(other && other != page);
        QCOMPARE(page->fieldByName("Name").asText(), QStringLiteral("two")); // untouched
    }

    void findNamedRunsNothing()
    {
        QCOMPARE(m_channel->FindNamed(QStringLiteral("Unknown")), nullptr);
        SqliteDataset *page =
            m_channel->OpenNamed(QStringLiteral("Page"), QStringLiteral("select * from Items order by ID"));
        // The cursor is moved to row 2; FindNamed must hand back the dataset without running its
        // statement again.
        page->next();
        QCOMPARE(m_channel->FindNamed(QStringLiteral("PAGE")), page);
        QCOMPARE(page->fieldByName("ID").asInteger(), 2); // still where the caller left it
    }

    void failedNamedStatementKeepsTheName()
    {
        // A failed statement still keeps its name, holding an inactive, empty dataset.
        QCOMPARE(m_channel->OpenNamed(QStringLiteral("Page"), QStringLiteral("select * from Nowhere")),
                 nullptr);
        SqliteDataset *kept = m_channel->FindNamed(QStringLiteral("Page"));
        QVERIFY(kept);
        QVERIFY(!kept->isActive());
        QVERIFY(kept->eof());
    }

    void freeNamed()
    {
        QVERIFY(m_channel->OpenNamed(QStringLiteral("Page"), QStringLiteral("select * from Items")));
        QVERIFY(m_channel->OpenNamed(QStringLiteral("Keep"), QStringLiteral("select * from Items")));
        // Freeing ignores case, affects only the one name, and an unknown name is ignored without
        // error.
        m_channel->FreeNamed(QStringLiteral("pAgE"));
        QCOMPARE(m_channel->FindNamed(QStringLiteral("Page")), nullptr);
        QVERIFY(m_channel->FindNamed(QStringLiteral("Keep")));
        m_channel->FreeNamed(QStringLiteral("Page")); // unknown now: ignored
        m_channel->FreeNamed(QStringLiteral("Never"));
        QVERIFY(m_channel->FindNamed(QStringLiteral("Keep")));
    }

    // ---- data-changing statements ----

    void executeRunsOneStatement()
    {
        QVERIFY(m_channel->Execute(QStringLiteral("update Items set Amount = 11 where ID = 1")));
        QCOMPARE(items(), QStringLiteral("one=11,two=20,three=30"));
    }

    void executeErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("syntax error") << "update Items sett Amount = 0";
        QTest::newRow("missing table") << "delete from NoSuchTable";
        // Two statements are refused as a whole: the unchanged table shows that the first, valid
        // one did not run either. An empty statement also fails.
        QTest::newRow("two statements") << "update Items set Amount = 0; delete from Items";
        QTest::newRow("empty") << "";
    }

    void executeErrors()
    {
        QFETCH(QString, sql);
        QVERIFY(!m_channel->Execute(sql));
        QVERIFY(!m_channel->lastError().isEmpty());
        QCOMPARE(items(), QStringLiteral("one=10,two=20,three=30"));
    }

    void executeListStopsAtFirstFailure()
    {
        // Without a transaction, the update before the failure stays in the file and the one after
        // it is skipped.
        QVERIFY(!m_channel->ExecuteList({QStringLiteral("update Items set Amount = 1 where ID = 1"),
                                         QStringLiteral("update NoSuchTable set X = 1"),
                                         QStringLiteral("update Items set Amount = 3 where ID = 3")}));
        QCOMPARE(items(), QStringLiteral("one=1,two=20,three=30"));
        QVERIFY(m_channel->ExecuteList({QStringLiteral("update Items set Amount = 2 where ID = 2"),
                                        QStringLiteral("update Items set Amount = 3 where ID = 3")}));
        QCOMPARE(items(), QStringLiteral("one=1,two=2,three=3"));
        // An empty list succeeds.
        QVERIFY(m_channel->ExecuteList({}));
    }

    void executeListInTransactionRollsBackCompletely()
    {
        // The function is registered on the channel's own connection; the first Execute proves it
        // runs (Amount becomes 99) before the row is put back to 10.
        sqlite3_create_function(m_channel->database().handle(), "counted", 0, SQLITE_UTF8, nullptr, countCall,
                                nullptr, nullptr);
        g_calls = 0;
        QVERIFY(m_channel->Execute(QStringLiteral("update Items set Amount = counted() where ID = 1")));
        QCOMPARE(g_calls, 1);
        QVERIFY(m_channel->Execute(QStringLiteral("update Items set Amount = 10 where ID = 1")));
        g_calls = 0;
        // The insert fails on the duplicate key 2; the delete before it must be rolled back and
        // the third statement must never run, which g_calls staying at 0 shows.
        QVERIFY(!m_channel->ExecuteListInTransaction(
            {QStringLiteral("delete from Items where ID = 1"),
             QStringLiteral("insert into Items(ID, Name) values (2, 'duplicate key')"),
             QStringLiteral("update Items set Amount = counted() where ID = 3")}));
        QCOMPARE(g_calls, 0); // the third statement never ran
        QCOMPARE(items(), QStringLiteral("one=10,two=20,three=30"));
        QVERIFY(!m_channel->lastError().isEmpty());
        // No transaction is left open after the rollback.
        QCOMPARE(m_channel->database().transactionDepth(), 0);
        // The channel is usable afterwards.
        QVERIFY(m_channel->ExecuteListInTransaction(
            {QStringLiteral("delete from Items where ID = 1"),
             QStringLiteral("update Items set Amount = 0 where ID = 3")}));
        QCOMPARE(items(), QStringLiteral("two=20,three=0"));
    }

    void executeInTransaction()
    {
        // The first call fails on the duplicate key 1; the second holds two statements, one on a
        // missing table, and the unchanged table shows its delete did not stay.
        QVERIFY(!m_channel->ExecuteInTransaction(QStringLiteral("insert into Items(ID) values (1)")));
        QVERIFY(!m_channel->ExecuteInTransaction(QStringLiteral("delete from Items; delete from Nowhere")));
        QCOMPARE(items(), QStringLiteral("one=10,two=20,three=30"));
        QVERIFY(m_channel->ExecuteInTransaction(QStringLiteral("delete from Items where ID = 2")));
        QCOMPARE(items(), QStringLiteral("one=10,three=30"));
        QCOMPARE(m_channel->database().transactionDepth(), 0);
    }

    void transactionSeesOpenDatasetsUnchanged()
    {
        // Opened before the changes below: it still reads all three names even after row 2 was
        // deleted and committed, so its rows are those it had when opened.
        SqliteDataset *page = m_channel->OpenNamed(QStringLiteral("Page"),
                                                   QStringLiteral("select Name from Items order by ID"));
        QVERIFY(page);
        QVERIFY(m_channel->ExecuteInTransaction(QStringLiteral("delete from Items where ID = 2")));
        QVERIFY(!m_channel->ExecuteListInTransaction(
            {QStringLiteral("delete from Items"), QStringLiteral("delete from Nowhere")}));
        QStringList names;
        for (; !page->eof(); page->next())
            names << page->fieldByName("Name").asText();
        QCOMPARE(names, QStringList({"one", "two", "three"}));
    }

    // ---- datasets through the channel ----

    // Commits go to a write-ahead log (one sync per commit) and stay durable: a second
    // connection, as after a restart, sees what the first committed.
    void committedWritesUseTheLogAndPersist()
    {
        // The journal mode reports wal.
        SqliteDataset *mode = m_channel->Query(QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(mode);
        QCOMPARE(mode->field(0).asText().toLower(), QStringLiteral("wal"));
        QVERIFY(m_channel->ExecuteInTransaction(QStringLiteral("update Items set Amount = 77 where ID = 1")));
        // A second connection, as after a restart, sees the committed 77.
        TAdoChannel other;
        QVERIFY(other.OpenDatabase(m_path, QString()));
        SqliteDataset *row = other.Query(QStringLiteral("select Amount from Items where ID = 1"));
        QVERIFY(row);
        QCOMPARE(row->fieldByName("Amount").asInteger(), 77);
    }

    void editAppendDeleteReachTheFile()
    {
        // The first row is edited (field names ignore case, as "amount" shows), the second is
        // removed, and an appended row gets ID 4 from the integer primary key.
        SqliteDataset *ds = m_channel->Query(QStringLiteral("select * from Items order by ID"));
        QVERIFY(ds);
        QVERIFY(ds->edit());
        QVERIFY(ds->fieldByName("amount").setAsInteger(15));
        QVERIFY(ds->post());
        ds->next();
        QVERIFY(ds->remove());
        QVERIFY(ds->append());
        QVERIFY(ds->fieldByName("Name").setAsText(QStringLiteral("four")));
        QVERIFY(ds->fieldByName("Amount").setAsInteger(40));
        QVERIFY(ds->post());
        QCOMPARE(ds->fieldByName("ID").asInteger(), 4);
        QCOMPARE(items(), QStringLiteral("one=15,three=30,four=40"));
    }

    void duePageStatementReadsAndStaysReadOnly()
    {
        // One due row for word 7 in book 3, which the due-page statement joins to the word apple.
        QVERIFY(m_channel->Execute(QStringLiteral("insert into Vocamo(Vocamo_CategoryID, Vocamo_BookID, "
                                                  "Vocamo_WordID, Vocamo_Ability, Vocamo_Time) "
                                                  "values (0, 3, 7, 250, 40544.25)")));
        // The due-page statement yields 26 columns: the word's name and translation come from
        // TotalWords, column names ignore case (Word_Trans), absent content is null,
        // Relation_Count is 0, and edit is refused.
        SqliteDataset *page =
            m_channel->OpenNamed(QStringLiteral("DuePage"), QString::fromLatin1(Statements::DuePage));
        QVERIFY2(page, qPrintable(m_channel->lastError()));
        QCOMPARE(page->fieldCount(), 26);
        QCOMPARE(page->fieldByName("WORD_NAME").asText(), QStringLiteral("apple"));
        QCOMPARE(page->fieldByName("Word_Trans").asText(), QStringLiteral("苹果"));
        QCOMPARE(page->fieldByName("Vocamo_Ability").asInteger(), 250);
        // The stored time comes back as the same number.
        QCOMPARE(page->fieldByName("Vocamo_Time").asDateTime(), 40544.25);
        QCOMPARE(page->fieldByName("Relation_Count").asInteger(), 0);
        QVERIFY(page->fieldByName("Vocamo_Content").isNull());
        QVERIFY(!page->edit());
    }

    void appendToDueTableAfterDelete()
    {
        // The table is emptied first, then three rows are appended through a dataset opened on it;
        // recordCount and the fresh sum 1 + 2 + 3 = 6 show all three reached the file.
        QVERIFY(m_channel->Execute(QStringLiteral("delete from Vocamo")));
        SqliteDataset *ds = m_channel->Query(QStringLiteral("select * from Vocamo"));
        QVERIFY(ds);
        for (int word = 1; word <= 3; ++word) {
            QVERIFY(ds->append());
            QVERIFY(ds->fieldByName("Vocamo_CategoryID").setAsInteger(0));
            QVERIFY(ds->fieldByName("Vocamo_BookID").setAsInteger(5));
            QVERIFY(ds->fieldByName("Vocamo_WordID").setAsInteger(word));
            QVERIFY(ds->fieldByName("Vocamo_Time").setAsDateTime(40544.5));
            QVERIFY(ds->post());
        }
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(fresh(QStringLiteral("select sum(Vocamo_WordID) from Vocamo")).toInt(), 6);
    }
};

QTEST_GUILESS_MAIN(TestChannels)
#include "tst_channels.moc"
