/*
 * Qt Test cases for the word model TWord and the page containers TPageWords and TPageExamples, run
 * against a fresh SQLite store that StoreFixture builds for every test. init seeds one local user
 * and two TotalWords rows, opens a data centre and a user book with id 5, and cleanup releases
 * them; each test then inserts its own Vocamo due rows where needed. Ability scheduling is checked
 * through NextAbility on words built in memory, loading through the DuePage and WordList
 * statements, and marking through Commit, with a RecordingSender taking the place of the mark
 * queue. The remaining cases cover text helpers, cloning and page ordering.
 */
#include "StoreFixture.h"

#include "store/Channels.h"
#include "store/ContentKeys.h"
#include "store/Routine.h"
#include "store/Statements.h"
#include "store/User.h"
#include "store/Word.h"
#include "store/WordMarkSender.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

constexpr double Period = 12 * 0.04167; // one period at the default speed, in days

// Receives the marks Commit sends: each accepted call is kept in marks in argument order, and
// setting accept to false makes every call fail without recording anything, so tests can see what
// Commit does when the mark cannot be queued.
struct RecordingSender : TWordMarkSender
{
    struct Mark
    {
        int category, book, count, ability, word;
    };
    bool SendWordMark(int categoryId, int bookId, int studyCount, int ability, int wordId) override
    {
        if (!accept)
            return false;
        marks.push_back({categoryId, bookId, studyCount, ability, wordId});
        return true;
    }
    std::vector<Mark> marks;
    bool accept = true; // false: the queue cannot take the mark
};

// Two TotalWords rows. Word 100 has a name with the kkkk prefix, a translation padded with spaces
// and split by CR LF, a blank synonym and its own example, so loading it shows trimming,
// line-break folding and prefix removal. Word 101 is a plain entry, used where those effects must
// not interfere.
const char *const Words =
    "insert into TotalWords (WORD_ID, WORD_NAME, WORD_SYMBOL, WORD_NEWSYMBOL, WORD_TRANS, "
    "WORD_EXPLAIN, WORD_SYNONYMY, WORD_ANTONYM, WORD_ANALOPY, WORD_AIDS, WORD_GREANTONYM, "
    "WORD_AFFIX, WORD_USAGE, WORD_EXAMPLE, WORD_CLASS, Example_Exist) values "
    "(100, 'kkkkabc', 'sym', 'newsym', '  n. 第一' || char(13) || char(10) || 'v. 第二 ', 'explain', "
    "'  ', '', 'analogy', 'aids', 'gre', 'affix', 4, 'word example', 'word class', 1),"
    "(101, 'apple', 'ap', '', 'n. 苹果', '', '', '', '', '', '', '', 5, 'An apple.', '一个苹果。', 0);\n";

} // namespace

class TestWord : public QObject
{
    Q_OBJECT

private:
    // Rebuilt by init for every test function, so no rows carry over between tests.
    std::unique_ptr<StoreFixture> fixture;
    std::unique_ptr<TDataCenter> centre;
    // Has book id 5, the Vocamo_BookID of the due rows the tests insert.
    std::unique_ptr<TUserBook> book;

    TAdoChannel &channel() { return *centre->Channel; }

    // A word as loaded from a due row: ability, time, count and category set directly.
    TWord dueWord(int ability, double studyTime, int count = 3, int category = 0)
    {
        // Fields are set directly instead of being loaded, so NextAbility can be tested without
        // any due row in the store.
        TWord word(book.get(), centre->Channel.get());
        word.Ability = ability;
        word.StudyTime = studyTime;
        word.StudyCount = count;
        word.CategoryId = category;
        return word;
    }

    // Appends a key filter to DuePage and loads the single matching due row; returns nullptr when
    // the query fails or the row is missing. It loads with true, which the load tests show sets
    // Done, while the word-list load with false leaves Done false.
    std::unique_ptr<TWord> loadDue(int category, int bookId, int wordId, TUserBook *forBook)
    {
        SqliteDataset *ds = channel().Query(
            QString::fromLatin1(Statements::DuePage)
            + QStringLiteral(" and Vocamo_CategoryID = %1 and Vocamo_BookID = %2 and Vocamo_WordID = %3")
                  .arg(category)
                  .arg(bookId)
                  .arg(wordId));
        if (!ds || ds->eof())
            return nullptr;
        return TWord::LoadWord(*ds, true, forBook, centre->Channel.get());
    }

private slots:
    // The word card and the word-status page show the British and the American
    // transcription, labelled, or the one a word has.
    void bothSymbols_data()
    {
        QTest::addColumn<QString>("british");
        QTest::addColumn<QString>("american");
        QTest::addColumn<QString>("shown");
        // 英 and 美 label the British and American forms, separated by two spaces; a value of blanks
        // only counts as absent, as the american-only row shows.
        QTest::newRow("both") << "ˈwɔːtə"
                              << "ˈwɔːtər"
                              << "英 ˈwɔːtə  美 ˈwɔːtər";
        QTest::newRow("british only") << "ˈæpl"
                                      << ""
                                      << "ˈæpl";
        QTest::newRow("american only") << " "
                                       << "ˈæpəl"
                                       << "ˈæpəl";
        QTest::newRow("heteronym") << "n. ˈrekɔːd; v. rɪˈkɔːd"
                                   << "n. ˈrekərd; v. rɪˈkɔːrd"
                                   << "英 n. ˈrekɔːd; v. rɪˈkɔːd  美 n. ˈrekərd; v. rɪˈkɔːrd";
        QTest::newRow("none") << ""
                              << ""
                              << "";
    }
    void bothSymbols()
    {
        QFETCH(QString, british);
        QFETCH(QString, american);
        QFETCH(QString, shown);
        TWord word(nullptr, nullptr);
        word.Symbol = british;
        word.NewSymbol = american;
        QCOMPARE(word.BothSymbols(), shown);
    }

    void init()
    {
        // A new store for each test; the user row and the Words rows are its only data before the
        // test adds its own.
        fixture = std::make_unique<StoreFixture>();
        QVERIFY(fixture->create(userRow(1, "local") + QString::fromUtf8(Words)));
        centre = fixture->openCentre();
        // Applying an empty account record gives the default settings, which the rows marked
        // defaults in nextAbility rely on.
        centre->Config.ApplyAccount(QJsonObject());
        book = std::make_unique<TUserBook>(centre->CurrentUser, centre->Channel.get());
        book->BookId = 5;
    }

    void cleanup()
    {
        // Released in reverse order of creation: the book was built from the centre's user and
        // channel, and the centre was opened from the fixture's store.
        book.reset();
        centre.reset();
        fixture.reset();
    }

    void nextAbility_data()
    {
        QTest::addColumn<int>("ability");
        QTest::addColumn<double>("periodsLate"); // time since the last marking, in 12-hour periods
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("mark");
        QTest::addColumn<QByteArray>("account"); // settings record
        QTest::addColumn<int>("expected");

        const QByteArray defaults = "{}";
        // The .5 in each periodsLate keeps the elapsed time half a period away from a boundary,
        // because whole periods are counted by truncation. At ability 10 and mark 1, lateness
        // decides the result: 3.5 or 10.5 periods give 18, 15.5 gives 13 and 50.5 gives 8.
        QTest::newRow("15 periods, ability 10, familiar") << 10 << 15.5 << 3 << 0 << 1 << defaults << 13;
        QTest::newRow("50 periods late") << 10 << 50.5 << 3 << 0 << 1 << defaults << 8;
        QTest::newRow("on time familiar") << 10 << 3.5 << 3 << 0 << 1 << defaults << 18;
        QTest::newRow("on time recognised") << 10 << 3.5 << 3 << 0 << 2 << defaults << 11;
        // From the same on-time word, mark 1 gives 18, mark 2 gives 11 and mark 11 gives 66.
        QTest::newRow("on time remembered") << 10 << 3.5 << 3 << 0 << 11 << defaults << 66;
        QTest::newRow("within ability exactly") << 10 << 10.5 << 3 << 0 << 1 << defaults << 18;
        QTest::newRow("recognised, second value 0, far overdue")
            << 10 << 100.5 << 3 << 0 << 2 << QByteArray(R"({"User_SecondValue":0})") << 1;
        // Marks 5 and 3 bring the ability down to 1, however early the marking or high the
        // ability.
        QTest::newRow("mark 5 resets") << 10 << 0.5 << 3 << 0 << 5 << defaults << 1;
        QTest::newRow("mark 3 resets") << 40 << 2.5 << 3 << 0 << 3 << defaults << 1;
        // Categories 31 and 32 with a study count of 0 give 56 on mark 1, or on mark 0 read as 1,
        // regardless of ability or lateness. A count of 1, category 0 or mark 2 falls back to the
        // ordinary values 18 and 11.
        QTest::newRow("first spelling marking") << 10 << 100.5 << 0 << 31 << 1 << defaults << 56;
        QTest::newRow("first dictation marking") << 2 << 0.5 << 0 << 32 << 1 << defaults << 56;
        QTest::newRow("second spelling marking") << 10 << 0.5 << 1 << 31 << 1 << defaults << 18;
        QTest::newRow("first spelling, recognised") << 10 << 0.5 << 0 << 31 << 2 << defaults << 11;
        QTest::newRow("first recognition marking") << 10 << 0.5 << 0 << 0 << 1 << defaults << 18;
        // Mark 0 is scored as the User_InitialVocamoState setting. The default and 0 both behave
        // like mark 1 and give 18, 11 gives 66, and 3 resets to 1.
        QTest::newRow("mark 0 takes initial state 1") << 10 << 0.5 << 3 << 0 << 0 << defaults << 18;
        QTest::newRow("mark 0 takes initial state 11")
            << 10 << 0.5 << 3 << 0 << 0 << QByteArray(R"({"User_InitialVocamoState":11})") << 66;
        QTest::newRow("mark 0 with initial state 3")
            << 10 << 0.5 << 3 << 0 << 0 << QByteArray(R"({"User_InitialVocamoState":3})") << 1;
        QTest::newRow("mark 0 with initial state 0")
            << 10 << 0.5 << 3 << 0 << 0 << QByteArray(R"({"User_InitialVocamoState":0})") << 18;
        QTest::newRow("mark 0 with initial 1 on first spelling")
            << 10 << 90.5 << 0 << 31 << 0 << defaults << 56;
        // At User_Speed 24 a period is twice as long, so 30.5 default periods are about 15.25 long
        // ones and give the same 13 as the 15.5-period row.
        QTest::newRow("speed 24 halves the periods")
            << 10 << 30.5 << 3 << 0 << 1 << QByteArray(R"({"User_Speed":24})") << 13;
        // 1.55 default periods are about 18.6 hours, which at one hour per period counts as 18
        // periods.
        QTest::newRow("speed 0 counts as 1 hour")
            << 10 << 1.55 << 3 << 0 << 1 << QByteArray(R"({"User_Speed":0})") << 10;
        QTest::newRow("first value 20")
            << 10 << 0.5 << 3 << 0 << 1 << QByteArray(R"({"User_FirstValue":20})") << 30;
        // A study time later than now is scored like an on-time marking and gives the same 18 as
        // 3.5 periods.
        QTest::newRow("marked in the future") << 10 << -3.5 << 3 << 0 << 1 << defaults << 18;
        QTest::newRow("ability 0, just marked") << 0 << 0.5 << 3 << 0 << 2 << defaults << 1;
    }

    void nextAbility()
    {
        QFETCH(int, ability);
        QFETCH(double, periodsLate);
        QFETCH(int, count);
        QFETCH(int, category);
        QFETCH(int, mark);
        QFETCH(QByteArray, account);
        QFETCH(int, expected);

        // The account goes into UserInfo and through ApplyAccount alike, so each setting reaches
        // NextAbility whichever of the two it reads.
        centre->UserInfo = QJsonDocument::fromJson(account).object();
        centre->Config.ApplyAccount(centre->UserInfo);
        // A fixed time in days keeps every row repeatable; the study time is placed the given
        // number of periods earlier.
        const double now = 45000.25;
        const double studyTime = now - periodsLate * Period;
        const TWord word = dueWord(ability, studyTime, count, category);
        QCOMPARE(word.NextAbility(mark, now), expected);
    }

    // The number of elapsed periods is truncated: exactly two periods is 2, a millisecond
    // less is 1. Ability 1 keeps its value after one period but loses it after two.
    void periodBoundary_data()
    {
        QTest::addColumn<double>("now");
        QTest::addColumn<int>("expected");
        const double millisecond = 1.0 / 86400000.0;
        // Times are in days from a study time of 0; a millisecond is 1/86,400,000 of a day.
        QTest::newRow("exactly two periods") << 2 * Period << 8;
        QTest::newRow("a millisecond under two") << 2 * Period - millisecond << 9;
        QTest::newRow("exactly one period") << Period << 9;
        QTest::newRow("a millisecond under one") << Period - millisecond << 9;
        QTest::newRow("exactly three periods") << 3 * Period << 8;
    }

    void periodBoundary()
    {
        QFETCH(double, now);
        QFETCH(int, expected);
        // Ability 1, study time 0 and mark 1 leave the number of elapsed periods as the only
        // variable.
        const TWord word = dueWord(1, 0.0);
        QCOMPARE(word.NextAbility(1, now), expected);
    }

    void nextAbilityWithoutBook()
    {
        // Without a book, every mark gives 1 regardless of ability and time.
        TWord word(nullptr, centre->Channel.get());
        word.Ability = 40;
        word.StudyTime = 45000;
        for (int mark : {0, 1, 2, 11, 5})
            QCOMPARE(word.NextAbility(mark, 45000.5), 1);
    }

    void nextAbilityReadsSpeedEachTime()
    {
        const TWord word = dueWord(10, 45000.0);
        const double now = 45000.0 + 15.5 * Period;
        QCOMPARE(word.NextAbility(1, now), 13);
        // Only UserInfo changes, with no ApplyAccount, yet the result moves to 18: at speed 24 the
        // 15.5 periods are about 7.75 long ones. NextAbility therefore takes up the speed at call
        // time.
        centre->UserInfo = QJsonObject{{"User_Speed", 24}};
        QCOMPARE(word.NextAbility(1, now), 18);
    }

    void loadWordFromDueRow_data()
    {
        QTest::addColumn<QString>("ownTexts"); // values for Symbol, Content, Sentence, Translation
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("meaning");
        QTest::addColumn<QString>("example");
        QTest::addColumn<QString>("exampleTrans");

        // Null or empty own texts fall back to the TotalWords values, with the translation trimmed
        // and CR and LF each folded into a space. An own translation is ignored when the own
        // sentence is empty.
        QTest::newRow("null own texts") << "null, null, null, null"
                                        << "sym"
                                        << "n. 第一  v. 第二"
                                        << "word example"
                                        << "word class";
        QTest::newRow("empty own texts") << "'', '', '', 'ignored'"
                                         << "sym"
                                         << "n. 第一  v. 第二"
                                         << "word example"
                                         << "word class";
        QTest::newRow("own texts")
            << "'own sym', ' own' || char(10) || 'meaning ', 'own sentence', 'own trans'"
            << "own sym"
            << "own meaning"
            << "own sentence"
            << "own trans";
    }

    void loadWordFromDueRow()
    {
        QFETCH(QString, ownTexts);
        QFETCH(QString, symbol);
        QFETCH(QString, meaning);
        QFETCH(QString, example);
        QFETCH(QString, exampleTrans);
        QVERIFY(fixture->run(
            QStringLiteral("insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID, "
                           "Vocamo_Ability, Vocamo_Count, Vocamo_Round, Vocamo_Time, Vocamo_Symbol, "
                           "Vocamo_Content, Vocamo_Sentence, Vocamo_Translation) "
                           "values (31, 5, 100, 7, 4, 2, 45000.5, %1);")
                .arg(ownTexts)));
        const auto word = loadDue(31, 5, 100, book.get());
        QVERIFY(word);
        QCOMPARE(word->Symbol, symbol);
        QCOMPARE(word->StudyTime, 45000.5);
        QCOMPARE(word->Ability, 7);
        QCOMPARE(word->LoadedAbility, 7);
        QCOMPARE(word->CategoryId, 31);
        // Mark comes from Vocamo_Round: round 2 loads as 3, as loadWordMarkFromRound shows.
        QCOMPARE(int(word->Mark), 3);
        QCOMPARE(word->StudyCount, 4);
        QCOMPARE(word->NewSymbol, QStringLiteral("newsym"));
        QCOMPARE(word->Usage, 4);
        QCOMPARE(word->BookId, 5);
        // The leading kkkk is dropped from Name and kept in SourceName.
        QCOMPARE(word->Name, QStringLiteral("abc"));
        QCOMPARE(word->SourceName, QStringLiteral("kkkkabc"));
        QCOMPARE(word->Meaning, meaning);
        QCOMPARE(word->Example, example);
        QCOMPARE(word->ExampleTrans, exampleTrans);
        QCOMPARE(word->Explain, QStringLiteral("explain"));
        QCOMPARE(word->Aids, QStringLiteral("aids"));
        QCOMPARE(word->GreAntonym, QStringLiteral("gre"));
        QCOMPARE(word->Analogy, QStringLiteral("analogy"));
        // The blank synonym in TotalWords loads as an empty string.
        QCOMPARE(word->Synonyms, QString());
        QCOMPARE(word->WordId, 100);
        QCOMPARE(word->ExampleExist, 1);
        QCOMPARE(word->Done, true);
        QCOMPARE(word->Book, book.get());
    }

    void loadWordMarkFromRound_data()
    {
        QTest::addColumn<int>("round");
        QTest::addColumn<int>("mark");
        // Round 0 keeps mark 0, rounds 1 to 5 load as round + 1, and anything higher is capped at
        // 6.
        QTest::newRow("round 0") << 0 << 0;
        QTest::newRow("round 1") << 1 << 2;
        QTest::newRow("round 5") << 5 << 6;
        QTest::newRow("round 9 capped") << 9 << 6;
    }

    void loadWordMarkFromRound()
    {
        QFETCH(int, round);
        QFETCH(int, mark);
        // Only the key and the round are given. Word 101 has no prefix or padded texts to
        // interfere.
        QVERIFY(fixture->run(QStringLiteral("insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, "
                                            "Vocamo_WordID, Vocamo_Round) values (0, 5, 101, %1);")
                                 .arg(round)));
        const auto word = loadDue(0, 5, 101, book.get());
        QVERIFY(word);
        QCOMPARE(int(word->Mark), mark);
    }

    void loadWordFromWordList()
    {
        // The word-list query is filtered by the stored name with its prefix, and the word is
        // loaded with false and no book.
        SqliteDataset *ds = channel().Query(QString::fromLatin1(Statements::WordList)
                                            + QString::asprintf(Statements::WordListByName, "kkkkabc"));
        QVERIFY(ds);
        QVERIFY(!ds->eof());
        const auto word = TWord::LoadWord(*ds, false, nullptr, centre->Channel.get());
        QCOMPARE(word->WordId, 100);
        // A word-list load has no due row. The query yields book 1; ability, study time and mark
        // are zero, and Done stays false.
        QCOMPARE(word->BookId, 1);
        QCOMPARE(word->Ability, 0);
        QCOMPARE(word->StudyTime, 0.0);
        QCOMPARE(int(word->Mark), 0);
        QCOMPARE(word->Symbol, QStringLiteral("sym"));
        QCOMPARE(word->Meaning, QStringLiteral("n. 第一  v. 第二"));
        QCOMPARE(word->Example, QStringLiteral("word example"));
        QCOMPARE(word->ExampleTrans, QStringLiteral("word class"));
        QCOMPARE(word->Name, QStringLiteral("abc"));
        QCOMPARE(word->Book, nullptr);
        QCOMPARE(word->Done, false);
    }

    void upperCaseOnlyForBookWords()
    {
        // With IsUpperCase on, the name is upper-cased only when the word is loaded for a book;
        // with a null book it keeps the stored case.
        centre->Config.IsUpperCase = true;
        QVERIFY(fixture->run("insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID) "
                             "values (0, 5, 101);"));
        QCOMPARE(loadDue(0, 5, 101, book.get())->Name, QStringLiteral("APPLE"));
        QCOMPARE(loadDue(0, 5, 101, nullptr)->Name, QStringLiteral("apple"));
        // The marker is removed after upper-casing, and kept in the source name.
        QVERIFY(fixture->run("update TotalWords set WORD_NAME = 'kkkkapple' where WORD_ID = 101;"));
        const auto word = loadDue(0, 5, 101, book.get());
        QCOMPARE(word->Name, QStringLiteral("APPLE"));
        QCOMPARE(word->SourceName, QStringLiteral("KKKKAPPLE"));
    }

    void commitDeletesOnlyItsRowAndSends()
    {
        // Each of these four rows differs from the loaded key in at most one of category, book or
        // word, so Commit may delete only the row that matches on all three.
        QVERIFY(fixture->run(
            "insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID, Vocamo_Ability, "
            "Vocamo_Count, Vocamo_Time) values "
            "(0, 5, 100, 10, 3, 45000), (31, 5, 100, 10, 3, 45000), (0, 6, 100, 10, 3, 45000), "
            "(0, 5, 101, 10, 3, 45000);"));
        RecordingSender sender;
        centre->SetWordMarkSender(&sender);
        auto word = loadDue(0, 5, 100, book.get());
        QVERIFY(word);
        word->Mark = 1;
        // Mark 1 at 3.5 periods after the study time is the on-time familiar case of nextAbility,
        // so an ability of 18 is expected.
        QVERIFY(word->Commit(45000 + 3.5 * Period));

        QCOMPARE(fixture->scalar("select count(*) from Vocamo"), 3);
        QCOMPARE(fixture->scalar("select count(*) from Vocamo where Vocamo_CategoryID = 0 and "
                                 "Vocamo_BookID = 5 and Vocamo_WordID = 100"),
                 0);
        QCOMPARE(sender.marks.size(), size_t(1));
        const auto &m = sender.marks.front();
        QCOMPARE(m.category, 0);
        QCOMPARE(m.book, 5);
        // The sent count is one more than the loaded study count, while the word's own StudyCount
        // stays 3. The word's Ability takes the new value.
        QCOMPARE(m.count, 4);
        QCOMPARE(m.ability, 18);
        QCOMPARE(m.word, 100);
        QCOMPARE(word->Ability, 18);
        QCOMPARE(word->StudyCount, 3);
    }

    // The due row goes only together with the queued mark: a queue that cannot take it
    // leaves the word due as it was.
    void commitKeepsTheDueRowWhenTheMarkCannotBeQueued()
    {
        QVERIFY(fixture->run(
            "insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID, Vocamo_Ability, "
            "Vocamo_Count, Vocamo_Time) values (0, 5, 100, 10, 3, 45000);"));
        RecordingSender sender;
        sender.accept = false;
        centre->SetWordMarkSender(&sender);
        auto word = loadDue(0, 5, 100, book.get());
        QVERIFY(word);
        word->Mark = 1;
        // The whole Commit fails: the row is not deleted, Ability keeps its loaded value and no
        // transaction is left open.
        QVERIFY(!word->Commit(45000 + 3.5 * Period));
        QCOMPARE(fixture->scalar("select count(*) from Vocamo where Vocamo_WordID = 100"), 1);
        QCOMPARE(word->Ability, 10);
        QCOMPARE(centre->Channel->database().transactionDepth(), 0);
    }

    void commitWithoutMarkUsesInitialState()
    {
        QVERIFY(fixture->run("insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID, "
                             "Vocamo_Ability, Vocamo_Time) values (0, 5, 101, 10, 45000);"));
        // Set on Config directly. The word is loaded with Mark 0, so Commit stores this initial
        // state in Mark and scores it, giving 66 as in the nextAbility row for state 11.
        centre->Config.InitialState = 11;
        RecordingSender sender;
        centre->SetWordMarkSender(&sender);
        auto word = loadDue(0, 5, 101, book.get());
        QVERIFY(word->Commit(45000.1));
        QCOMPARE(int(word->Mark), 11);
        QCOMPARE(sender.marks.at(0).ability, 66);
        // The row has no Vocamo_Count, and the first mark is sent with count 1.
        QCOMPARE(sender.marks.at(0).count, 1);
    }

    void commitWithoutBookDoesNothing()
    {
        QVERIFY(fixture->run("insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID) "
                             "values (0, 5, 101);"));
        RecordingSender sender;
        centre->SetWordMarkSender(&sender);
        auto word = loadDue(0, 5, 101, nullptr);
        word->Mark = 1;
        // Without a book, Commit returns false, deletes nothing, sends nothing and leaves Mark at
        // 1.
        QVERIFY(!word->Commit(45000.1));
        QCOMPARE(fixture->scalar("select count(*) from Vocamo"), 1);
        QVERIFY(sender.marks.empty());
        QCOMPARE(int(word->Mark), 1);
    }

    void commitWithoutSenderStillDeletes()
    {
        QVERIFY(fixture->run("insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID) "
                             "values (0, 5, 101);"));
        auto word = loadDue(0, 5, 101, book.get());
        // With no sender set, Commit still deletes the due row and reports success.
        QVERIFY(word->Commit(45000.1));
        QCOMPARE(fixture->scalar("select count(*) from Vocamo"), 0);
    }

    void saveExampleAndReload()
    {
        TWord word(nullptr, centre->Channel.get());
        word.WordId = 101;
        // The apostrophe must reach the store as typed; the select doubles it only to match it in
        // SQL.
        QVERIFY(word.SaveExample("It's an apple.", "这是一个苹果。"));
        QCOMPARE(fixture->scalar("select count(*) from TotalWords where WORD_EXAMPLE = 'It''s an apple.' "
                                 "and WORD_CLASS = '这是一个苹果。'"),
                 1);
        QVERIFY(
            fixture->run("update TotalWords set WORD_TRANS = 'a' || char(13) || 'b' where WORD_ID = 101;"));
        QVERIFY(word.ReloadTexts());
        QCOMPARE(word.Example, QStringLiteral("It's an apple."));
        QCOMPARE(word.ExampleTrans, QStringLiteral("这是一个苹果。"));
        QCOMPARE(word.Meaning, QStringLiteral("a b"));

        TWord missing(nullptr, centre->Channel.get());
        missing.WordId = 999;
        // An id with no TotalWords row makes both calls fail, and a word with no channel cannot
        // save.
        QVERIFY(!missing.SaveExample("x", "y"));
        QVERIFY(!missing.ReloadTexts());
        TWord unbound(nullptr, nullptr);
        QVERIFY(!unbound.SaveExample("x", "y"));
    }

    void relationCount()
    {
        // Duplicate rows are counted: the two (0, 101) rows give 2, and the (3, 101) row does not
        // count. LinkMode switches the count to LinkWords.
        QVERIFY(fixture->run("insert into RelationWord values (0, 101), (0, 101), (3, 101);"
                             "insert into LinkWords values (0, 101);"));
        TWord word(nullptr, centre->Channel.get());
        word.WordId = 101;
        QCOMPARE(word.RelationCountFor(), 2);
        word.LinkMode = true;
        QCOMPARE(word.RelationCountFor(), 1);
        word.WordId = 100;
        QCOMPARE(word.RelationCountFor(), 0);
    }

    void decipher()
    {
        TWord word(nullptr, nullptr);
        QCOMPARE(word.DecipherSynonyms(), QString());
        // EncipherHexText with the matching ContentKeys entry produces the stored form, and each
        // Decipher method turns it back into plain text.
        word.Synonyms = EncipherHexText("capable, competent", ContentKeys::Text(ContentKeys::Synonym), 0);
        word.Antonyms = EncipherHexText("unable", ContentKeys::Text(ContentKeys::Antonym), 0);
        QCOMPARE(word.DecipherSynonyms(), QStringLiteral("capable, competent"));
        QCOMPARE(word.DecipherAntonyms(), QStringLiteral("unable"));
        // A value that is not hex text deciphers to an empty string.
        word.Antonyms = "not hex";
        QCOMPARE(word.DecipherAntonyms(), QString());
    }

    void markers_data()
    {
        QTest::addColumn<QString>("synonyms");
        QTest::addColumn<QString>("antonyms");
        QTest::addColumn<QString>("markers");
        QTest::newRow("none") << ""
                              << ""
                              << "";
        QTest::newRow("blanks only") << "  "
                                     << " "
                                     << "";
        // Markers gives Z for non-blank synonyms and B for non-blank antonyms, in that order; text
        // of blanks only counts as none.
        QTest::newRow("synonyms") << "AB"
                                  << ""
                                  << "Z";
        QTest::newRow("antonyms") << ""
                                  << "CD"
                                  << "B";
        QTest::newRow("both") << "AB"
                              << "CD"
                              << "ZB";
    }

    void markers()
    {
        QFETCH(QString, synonyms);
        QFETCH(QString, antonyms);
        QFETCH(QString, markers);
        TWord word(nullptr, nullptr);
        word.Synonyms = synonyms;
        word.Antonyms = antonyms;
        QCOMPARE(word.Markers(), markers);
    }

    void lines()
    {
        TWord word(nullptr, nullptr);
        word.AddLine("one");
        word.AddLine("two");
        QCOMPARE(word.LineCount(), 2);
        // GetLine is zero-based and returns an empty string for an index outside the lines.
        QCOMPARE(word.GetLine(1), QStringLiteral("two"));
        QCOMPARE(word.GetLine(2), QString());
        QCOMPARE(word.GetLine(-1), QString());
        word.ClearLines();
        QCOMPARE(word.LineCount(), 0);
    }

    void clone()
    {
        TWord word(book.get(), centre->Channel.get());
        word.WordId = 7;
        word.Name = "n";
        word.Meaning = "m";
        word.Example = "e";
        word.Extra2 = "x2";
        word.ShowTrans = false;
        word.LinkMode = true;
        word.RelationCount = 3;
        word.SourceName = "kkkkn";
        word.ExampleExist = 1;
        word.Ability = 40;
        word.Mark = 2;
        // Clone copies the book, the channel, the texts and the flags, but the copy starts with
        // ability 0 and mark 0.
        const auto copy = word.Clone();
        QCOMPARE(copy->Book, book.get());
        QCOMPARE(copy->Channel, centre->Channel.get());
        QCOMPARE(copy->WordId, 7);
        QCOMPARE(copy->Name, QStringLiteral("n"));
        QCOMPARE(copy->Meaning, QStringLiteral("m"));
        QCOMPARE(copy->Example, QStringLiteral("e"));
        QCOMPARE(copy->Extra2, QStringLiteral("x2"));
        QCOMPARE(copy->ShowTrans, false);
        QCOMPARE(copy->LinkMode, true);
        QCOMPARE(copy->RelationCount, 3);
        QCOMPARE(copy->SourceName, QStringLiteral("kkkkn"));
        QCOMPARE(copy->ExampleExist, 1);
        QCOMPARE(copy->Ability, 0);
        QCOMPARE(int(copy->Mark), 0);
    }

    void pageWords()
    {
        TWord a(nullptr, nullptr), b(nullptr, nullptr), c(nullptr, nullptr);
        a.Name = "beta";
        a.Ability = 5;
        b.Name = "Alpha";
        b.Ability = 5;
        c.Name = "gamma";
        c.Ability = 1;
        TPageWords page;
        QVERIFY(page.AllDone());
        page.Add(&a);
        page.Add(&b);
        page.Add(&c);
        // PagePosition is one-based, so the third word added is at 3. Get takes a zero-based index
        // and returns nullptr outside the range.
        QCOMPARE(c.PagePosition, 3);
        QCOMPARE(page.Get(3), nullptr);
        QCOMPARE(page.Get(-1), nullptr);
        QVERIFY(!page.AllDone());
        // Lowest ability comes first. The two words with ability 5 come in name order, Alpha
        // before beta, not in the order they were added.
        page.SortByAbility();
        QCOMPARE(page.Get(0), &c);
        QCOMPARE(page.Get(1), &b);
        QCOMPARE(page.Get(2), &a);
        // An empty page counts as all done; a filled page is all done only once every word has
        // Done set.
        a.Done = b.Done = c.Done = true;
        QVERIFY(page.AllDone());
        page.Delete(0);
        // An index past the end is ignored, so only the first Delete removes a word.
        page.Delete(7);
        QCOMPARE(page.Count(), 2);
        QCOMPARE(page.Get(0), &b);
    }

    void pageExamples()
    {
        TPageExamples page;
        QVERIFY(page.AllDone());
        // Add takes ownership and returns the stored pointer; sentence and translation are trimmed
        // on the way in.
        page.Add(std::make_unique<TExample>("  one ", 0, " 一 "));
        TExample *second = page.Add(std::make_unique<TExample>("two", 1, "二"));
        QCOMPARE(second->PagePosition, 2);
        QCOMPARE(page.Get(0)->Sentence, QStringLiteral("one"));
        QCOMPARE(page.Get(0)->Translation, QStringLiteral("一"));
        QCOMPARE(page.Get(2), nullptr);
        QVERIFY(!page.AllDone());
        // Kind decides whether an example is done: the first example, with Kind 0, kept the page
        // undone, and Kind 1 completes it.
        page.Get(0)->Kind = 1;
        QVERIFY(page.AllDone());
    }
};

QTEST_GUILESS_MAIN(TestWord)
#include "tst_word.moc"
