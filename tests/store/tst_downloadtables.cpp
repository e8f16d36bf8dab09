/*
 * Tests the helpers that rewrite the download tables of a SQLite store. Each test gets a fresh
 * StoreFixture seeded with an earlier download and opens a TAdoChannel on the fixture's file.
 * RefillExercises, RefillCompositions, StoreDueWords, RemoveDueWords and ClearDueWords all work
 * through that channel, while the fixture reads the results straight from the file. A refill
 * empties its tables before running the fill callback, and a callback that returns false leaves
 * the earlier rows as they were.
 */
#include "StoreFixture.h"

#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/DownloadTables.h"

#include <QtTest>

#include <memory>

// Each test starts from the same seeded file; init builds the store before the channel, and
// cleanup releases them in the reverse order.
class TestDownloadTables : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<TAdoChannel> m_channel;

    // The table name is pasted into the SQL text unquoted, so callers pass only literal table
    // names.
    qint64 count(const char *table)
    {
        return m_store->scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
    }

    // Two questions, a choice, an info row and a composition from an earlier download.
    static QString earlierDownload()
    {
        // After a refill, counts are compared with these seed rows: 2 in Question, 1 in Choice, 1
        // in QuestionInfo and 1 in Composition.
        return QStringLiteral("insert into Question (QuestionID) values (1);\n"
                              "insert into Question (QuestionID) values (2);\n"
                              "insert into Choice (QuestionID, ChoiceIndex) values (1, 0);\n"
                              "insert into QuestionInfo (UserID, QuestionID) values (5, 1);\n"
                              "insert into Composition (ID, Hashcode) values (9, 'old');\n");
    }

    static TDueWordRow dueWord(int wordId)
    {
        // Every field but WordId is fixed, so the single filter query in
        // dueWordsAreStoredClearedAndRemoved matches all stored rows. The apostrophe in Content
        // tests quoting, and the two nullopt fields must be stored as SQL NULL.
        return {.CategoryId = 1,
                .BookId = 2,
                .WordId = wordId,
                .Ability = 3,
                .Count = 4,
                .Round = 5,
                .Time = 46000.5,
                .Content = QStringLiteral("it's"),
                .Symbol = QStringLiteral("[s]"),
                .Sentence = std::nullopt,
                .Translation = std::nullopt};
    }

private slots:
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        // The seed is written before the channel opens, so the channel sees the earlier download.
        QVERIFY(m_store->create(earlierDownload()));
        m_channel = std::make_unique<TAdoChannel>();
        QVERIFY(m_channel->OpenDatabase(m_store->path(), QString()));
    }

    void cleanup()
    {
        m_channel.reset();
        m_store.reset();
    }

    void exercisesAreReplaced()
    {
        // Each failed append or post returns false, which makes RefillExercises keep the earlier
        // rows.
        const bool done = RefillExercises(*m_channel, [](TExerciseTables &tables) {
            if (!tables.Questions->append())
                return false;
            tables.Questions->fieldByName("QuestionID").setAsInteger(7);
            if (!tables.Questions->post())
                return false;
            if (!tables.Infos->append())
                return false;
            tables.Infos->fieldByName("UserID").setAsInteger(5);
            tables.Infos->fieldByName("QuestionID").setAsInteger(7);
            return tables.Infos->post();
        });
        QVERIFY2(done, qPrintable(m_channel->database().lastError()));
        QCOMPARE(m_store->scalar(QStringLiteral("select QuestionID from Question")), 7);
        QCOMPARE(count("Question"), 1);
        // Choice ends empty although the fill never touches it, because the refill clears every
        // exercise table first, not only the ones the fill writes to.
        QCOMPARE(count("Choice"), 0);
        QCOMPARE(count("QuestionInfo"), 1);
        // After the refill the channel still finds its named datasets.
        QVERIFY(m_channel->FindNamed(QStringLiteral("GetQuestion")));
        QVERIFY(m_channel->FindNamed(QStringLiteral("GetChoice")));
        QVERIFY(m_channel->FindNamed(QStringLiteral("GetQuestionInfo")));
    }

    void exercisesWithoutFillStayEmpty()
    {
        // An empty std::function means nothing to fill, so the tables are only emptied and the
        // call reports success.
        QVERIFY(RefillExercises(*m_channel, {}));
        QCOMPARE(count("Question"), 0);
        QCOMPARE(count("Choice"), 0);
        QCOMPARE(count("QuestionInfo"), 0);
    }

    // A fill that fails half-way leaves the earlier download as it was.
    void failedExerciseFillRollsBack()
    {
        // The return values of append and post are ignored on purpose; only the final false marks
        // the fill as failed.
        const bool done = RefillExercises(*m_channel, [](TExerciseTables &tables) {
            tables.Questions->append();
            tables.Questions->fieldByName("QuestionID").setAsInteger(7);
            tables.Questions->post();
            return false;
        });
        QVERIFY(!done);
        // Question 7 was posted, yet the counts match the seed, so the partial fill was rolled
        // back.
        QCOMPARE(count("Question"), 2);
        QCOMPARE(count("Choice"), 1);
        QCOMPARE(count("QuestionInfo"), 1);
    }

    void compositionsAreReplaced()
    {
        QVERIFY(RefillCompositions(*m_channel, [](SqliteDataset &rows) {
            rows.append();
            rows.fieldByName("ID").setAsInteger(10);
            // The field is named "HashCode" while the query uses "Hashcode"; SQLite column names
            // ignore case. The apostrophe is doubled in the check query as 'new''one'.
            rows.fieldByName("HashCode").setAsText(QStringLiteral("new'one"));
            return rows.post();
        }));
        QCOMPARE(m_store->scalar(QStringLiteral("select ID from Composition where Hashcode = 'new''one'")),
                 10);
        QCOMPARE(count("Composition"), 1);
        // A fill that fails keeps the one row from the refill just before it, and an empty fill
        // then clears the table.
        QVERIFY(!RefillCompositions(*m_channel, [](SqliteDataset &) { return false; }));
        QCOMPARE(count("Composition"), 1);
        QVERIFY(RefillCompositions(*m_channel, {}));
        QCOMPARE(count("Composition"), 0);
    }

    void dueWordsAreStoredClearedAndRemoved()
    {
        // StoreDueWords returns the number of rows it stored, here 3.
        QCOMPARE(StoreDueWords(*m_channel, {dueWord(30), dueWord(31), dueWord(32)}), 3);
        QCOMPARE(count("Vocamo"), 3);
        QCOMPARE(m_store->scalar(
                     QStringLiteral("select count(*) from Vocamo where Vocamo_Content = 'it''s' "
                                    "and Vocamo_Symbol = '[s]' and Vocamo_Sentence is null "
                                    "and Vocamo_Translation is null and Vocamo_Time = 46000.5 "
                                    "and Vocamo_Ability = 3 and Vocamo_Count = 4 and Vocamo_Round = 5")),
                 3);
        // The key {1, 3, 31} differs from the (1, 2, …) values every row was stored with, so only
        // words 30 and 32 are removed and 31 stays.
        QVERIFY(RemoveDueWords(*m_channel, {{1, 2, 30}, {1, 2, 32}, {1, 3, 31}}));
        QCOMPARE(m_store->scalar(QStringLiteral("select Vocamo_WordID from Vocamo")), 31);
        QCOMPARE(count("Vocamo"), 1);
        QVERIFY(ClearDueWords(*m_channel));
        QCOMPARE(count("Vocamo"), 0);
    }

    void dueWordsWithoutTableFail()
    {
        QVERIFY(m_store->run(QStringLiteral("drop table Vocamo;")));
        // A failure is reported as -1, which keeps it apart from a successful store of zero rows.
        QCOMPARE(StoreDueWords(*m_channel, {dueWord(30)}), -1);
    }
};

QTEST_GUILESS_MAIN(TestDownloadTables)
#include "tst_downloadtables.moc"
