// The account operations and what they do to the local tables and to the server's state.

#include "CannedAnswers.h"
#include "SyncFixture.h"

#include "platform/DateTime.h"
#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/Word.h"
#include "sync/ContentOperations.h"
#include "sync/Operations.h"

#include <QJsonArray>

#include <array>
#include <cmath>

namespace {

// Records the nodes a catalogue adds, as "parent>child".
class RecordingTree : public TCatalogueTree
{
public:
    // Each node the catalogue adds must carry the child's ListTitle as its text and the image and
    // selected indices 3 and 4; the pair is recorded from the two ListIds, so a test can compare
    // both the links and the order they were made in.
    void AddNode(TBookInfo *parent, TBookInfo *child, const QString &text, int image, int selected) override
    {
        nodes << parent->ListId + QLatin1Char('>') + child->ListId;
        QCOMPARE(text, child->ListTitle);
        QCOMPARE(image, 3);
        QCOMPARE(selected, 4);
    }
    // One entry per AddNode call, in call order, for example "root>a1".
    QStringList nodes;
};

} // namespace

// Every test slot starts on a new store that holds one user row (id 1, name "me") and a data
// centre opened from that store; cleanup drops both again, so no rows, counts or settings carry
// over from one test to the next.
class TestOperations : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<TDataCenter> m_centre;

private slots:
    // A failed QVERIFY here fails the test before its slot runs, so no slot ever sees a store
    // without its user row.
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        QVERIFY(m_store->create(userRow(1, QStringLiteral("me"))));
        m_centre = m_store->openCentre();
    }
    // The centre is opened from the store fixture, so it is released first and never outlives the
    // store it reads from.
    void cleanup()
    {
        m_centre.reset();
        m_store.reset();
    }

    // The stale row for word 99 is there to show that a download replaces what the table held:
    // afterwards only the two rows from the canned answer are left, and DueCount equals that
    // count.
    void dueWordsKeepOnlyWordType3()
    {
        CannedServer canned(DueWordsAnswer);
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        // Study track 2 is asked for as category 31, which the first request the canned server
        // received must carry.
        m_centre->StudyTrack = 2;
        QVERIFY(m_store->run(QStringLiteral(
            "insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID) values (0, 9, 99)")));
        QVERIFY(DownloadDueWords());
        QCOMPARE(m_centre->DueCount, 2);
        QCOMPARE(canned.requests().at(0).value("CategoryID").toInt(), 31);
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from Vocamo")), 2);
        QCOMPARE(m_store->scalar(QStringLiteral(
                     "select count(*) from Vocamo where Vocamo_WordID = 11 and Vocamo_Symbol is null "
                     "and Vocamo_Sentence is null and Vocamo_Translation is null "
                     "and Vocamo_Ability = 4 and Vocamo_Count = 2 and Vocamo_Round = 1 "
                     "and Vocamo_Time = 25570")),
                 1);
        // The apostrophe is doubled only to write it in the SQL literal; the stored content is
        // it's, and the symbol and translation come back as sent.
        QCOMPARE(m_store->scalar(QStringLiteral(
                     "select count(*) from Vocamo where Vocamo_WordID = 12 and Vocamo_Symbol = '[s]' "
                     "and Vocamo_Content = 'it''s' and Vocamo_Translation = '例子'")),
                 1);
    }

    // A non-zero code (5) makes the download fail, but the local due rows are still cleared and
    // the count of 7 falls to 0, so no stale words are left to study.
    void dueWordsFailureLeavesTheTableEmpty()
    {
        CannedServer canned(R"({"code":5,"data":[]})");
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        QVERIFY(m_store->run(QStringLiteral(
            "insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID) values (0, 9, 99)")));
        m_centre->DueCount = 7;
        QVERIFY(!DownloadDueWords());
        QCOMPARE(m_centre->DueCount, 0);
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from Vocamo")), 0);
    }

    // Runs against the reference server: one mark sent alone and two sent as a page, then the
    // server's records and the local table are checked against what was sent.
    void marksChangeTheServersState()
    {
        ServerFixture server;
        TSyncClient client(*m_centre, settingsFor(server.baseUrl()));
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        QVERIFY(DownloadDueWords());
        // At least three due words are needed: one for the single mark and two for the page.
        QVERIFY(m_centre->DueCount >= 3);
        const int due = m_centre->DueCount;
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from Vocamo")), due);

        // Sorting by word id makes the three chosen words the same on every run.
        SqliteDataset *rows =
            m_centre->Channel->Query(QStringLiteral("select * from Vocamo order by Vocamo_WordID"));
        QVERIFY(rows);
        std::vector<std::unique_ptr<TWord>> words;
        // The loop stops at three words even if more are due.
        for (rows->first(); !rows->eof() && words.size() < 3; rows->next()) {
            auto word = std::make_unique<TWord>(nullptr, m_centre->Channel.get());
            word->WordId = rows->fieldByName("Vocamo_WordID").asInteger();
            word->BookId = rows->fieldByName("Vocamo_BookID").asInteger();
            word->CategoryId = rows->fieldByName("Vocamo_CategoryID").asInteger();
            word->StudyCount = rows->fieldByName("Vocamo_Count").asInteger();
            words.push_back(std::move(word));
        }
        // One word alone (operation 2), two as a page (operation 26).
        m_centre->WordMarkSender()->SendWordMark(words[0]->CategoryId, words[0]->BookId, 5, 40,
                                                 words[0]->WordId);
        // Each mark lowers DueCount by one at once, before the background send finishes: one mark
        // gives due - 1, and the two page words below give due - 3.
        QCOMPARE(m_centre->DueCount, due - 1);
        TPageWords page;
        // The page's DefaultMark becomes each word's Mark, which the check on words[1] confirms.
        page.DefaultMark = 11;
        page.Add(words[1].get());
        page.Add(words[2].get());
        SendPageMarks(page);
        QCOMPARE(m_centre->DueCount, due - 3);
        QCOMPARE(int(words[1]->Mark), 11);
        // The checks below read the server's records, so they wait until the queued sends have
        // finished.
        QVERIFY(client.WaitForQueue());

        // SendWordMark(category, book, 5, 40, word) is recorded with ability 40 and count 5: the
        // third argument is the count and the fourth the ability.
        const auto single = server.server().wordState(testAccount(), words[0]->CategoryId, words[0]->BookId,
                                                      words[0]->WordId);
        QVERIFY(single.exists);
        QCOMPARE(single.ability, 40);
        QCOMPARE(single.count, 5);
        for (int i = 1; i < 3; ++i) {
            const TWord &word = *words[size_t(i)];
            const auto state =
                server.server().wordState(testAccount(), word.CategoryId, word.BookId, word.WordId);
            QVERIFY(state.exists);
            // For page words the client works out the values itself: the ability is the word's
            // NextAbility of its mark, and the count is one more than the StudyCount read from the
            // row.
            QCOMPARE(state.ability, word.NextAbility(word.Mark));
            QCOMPARE(state.count, word.StudyCount + 1);
        }
        // The page's due rows are gone locally.
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from Vocamo")), due - 2);
    }

    // The page's due rows go only together with its queued batch.
    void pageKeepsItsDueRowsWhenTheBatchCannotBeQueued()
    {
        // The trigger makes every insert into PendingRequest abort, so the page's batch cannot be
        // queued.
        CannedServer canned(R"({"code":0})");
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        QVERIFY(m_store->run(
            QStringLiteral("insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID) "
                           "values (0, 9, 98), (0, 9, 99)")));
        QVERIFY(m_store->run(QStringLiteral("create trigger refuse before insert on PendingRequest "
                                            "begin select raise(abort, 'disk full'); end")));
        // No download took place, so the count is set by hand to match the two rows inserted
        // above.
        m_centre->DueCount = 2;
        TWord first(nullptr, m_centre->Channel.get()), second(nullptr, m_centre->Channel.get());
        first.WordId = 98;
        second.WordId = 99;
        first.BookId = second.BookId = 9;
        TPageWords page;
        page.Add(&first);
        page.Add(&second);
        // After the queueing fails, both due rows are still in the table and the count is still 2.
        SendPageMarks(page);
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from Vocamo")), 2);
        QCOMPARE(m_centre->DueCount, 2);
    }

    // Marks queued while the server was away reach it before the next due-word download,
    // so their words are not handed out again.
    void downloadWaitsForTheMarksAhead()
    {
        ServerFixture server;
        // The port is kept so the server can restart at the same address the client's settings
        // name.
        const quint16 port = server.port();
        TSyncClient client(*m_centre, settingsFor(server.baseUrl()));
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        QVERIFY(DownloadDueWords());
        // The word with the lowest id and its book give a mark that the download below would
        // otherwise hand out again.
        const int word = int(m_store->scalar(QStringLiteral("select min(Vocamo_WordID) from Vocamo")));
        const int bookId = int(m_store->scalar(
            QStringLiteral("select Vocamo_BookID from Vocamo where Vocamo_WordID = %1").arg(word)));
        server.stop();
        // The mark is accepted while the server is down; it waits in the queue.
        QVERIFY(client.SendWordMark(0, bookId, 1, 500, word));
        // The queue cannot empty within the 3000 limit while nothing answers.
        QVERIFY(!client.WaitForQueue(3000));
        QVERIFY(server.start(port));
        // The download succeeds only after the waiting mark has gone out, so the queue is empty
        // and the marked word is not among the new due rows.
        QVERIFY(DownloadDueWords());
        QCOMPARE(client.PendingCount(), 0);
        QCOMPARE(
            m_store->scalar(QStringLiteral("select count(*) from Vocamo where Vocamo_WordID = %1").arg(word)),
            0);
    }

    // Statistics and the day history ask for the track's category with the account's name
    // and secret; both come back from the real server after marks.
    void figuresOfTheTrackFromTheServer()
    {
        ServerFixture server;
        TSyncClient client(*m_centre, settingsFor(server.baseUrl()));
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        m_centre->StudyTrack = 2;
        // Zeroed first, so any member the query leaves alone shows up as 0.
        std::array<int, 5> figures{};
        QVERIFY(QueryStatistics(figures));
        // The second figure is the due count; for an account without marks it is the only non-zero
        // one, as the next check requires.
        const int due = figures[1];
        QVERIFY(due >= 2);
        QCOMPARE(figures, (std::array<int, 5>{0, due, 0, 0, 0}));
        QVERIFY(DownloadDueWords());
        SqliteDataset *rows = m_centre->Channel->Query(QStringLiteral("select * from Vocamo"));
        QVERIFY(rows);
        rows->first();
        const int book = rows->fieldByName("Vocamo_BookID").asInteger();
        const int word = rows->fieldByName("Vocamo_WordID").asInteger();
        // Two marks of the same word in category 31, with counts 1 and 2 and ability 100: after
        // the queue empties, the statistics go from {0, due, 0, 0, 0} to {1, due - 1, 1, 1, 1}.
        m_centre->WordMarkSender()->SendWordMark(31, book, 1, 100, word);
        m_centre->WordMarkSender()->SendWordMark(31, book, 2, 100, word);
        QVERIFY(client.WaitForQueue());

        QVERIFY(QueryStatistics(figures));
        // One word memorised, marked today, new today and firmly remembered (100 >= 56);
        // the other words of the book are still due.
        QCOMPARE(figures, (std::array<int, 5>{1, due - 1, 1, 1, 1}));

        std::vector<TDayActivity> days;
        // Asking for 30 days gives exactly 30 entries, ending today (the floored day number) and
        // starting 29 days earlier.
        QVERIFY(QueryDailyActivity(30, days));
        QCOMPARE(int(days.size()), 30);
        QCOMPARE(days.back().Day, int(std::floor(nowDayNumber())));
        // The two marks of the one word count as one new word and one review on today's entry.
        QCOMPARE(days.back().New, 1);
        QCOMPARE(days.back().Reviews, 1);
        QCOMPARE(days.front().Day, days.back().Day - 29);
        QCOMPARE(days.front().New + days.front().Reviews, 0);

        // The list track has nothing of it.
        m_centre->StudyTrack = 0;
        // The same query on track 0 finds neither the new word nor the review.
        QVERIFY(QueryDailyActivity(30, days));
        QCOMPARE(days.back().New + days.back().Reviews, 0);
    }

    void dailyActivityRequestAndSparseAnswer()
    {
        // Today is 45000 and three days are asked for, so the window is 44998 to 45000; a Reviews
        // value given as the text "7" is still read as 7.
        CannedServer canned(R"({"code":0,"data":{"Today":45000,"Days":[
            {"Day":44998,"Reviews":4,"New":2},{"Day":45000,"Reviews":"7","New":0},
            {"Day":44990,"Reviews":9,"New":9},{"Day":45001,"Reviews":9,"New":9},{"Reviews":5}]}})");
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        // The name and secret are set directly, without signing in, and the request sends them
        // joined as name&#@#&secret in strBookID.
        m_centre->UserInfo.insert(QStringLiteral("User_Phone"), QStringLiteral("8613800000000"));
        m_centre->UserInfo.insert(QStringLiteral("User_PassWord"), QStringLiteral("c0ffee"));
        // Track 3 is asked for as category 32, and the number of days travels in VocamoCount.
        m_centre->StudyTrack = 3;
        std::vector<TDayActivity> days;
        QVERIFY(QueryDailyActivity(3, days));
        const QJsonObject sent = canned.requests().at(0);
        QCOMPARE(sent.value("OperateType").toInt(), int(Protocol::Op::DailyActivity));
        QCOMPARE(sent.value("CategoryID").toInt(), 32);
        QCOMPARE(sent.value("VocamoCount").toInt(), 3);
        QCOMPARE(sent.value("strBookID").toString(), QStringLiteral("8613800000000&#@#&c0ffee"));
        // Days outside the window and entries without a day are left out; missing days are 0.
        QCOMPARE(int(days.size()), 3);
        // Each entry is {day, reviews, new}.
        const QList<QList<int>> expected = {{44998, 4, 2}, {44999, 0, 0}, {45000, 7, 0}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(days[size_t(i)].Day, expected[i][0]);
            QCOMPARE(days[size_t(i)].Reviews, expected[i][1]);
            QCOMPARE(days[size_t(i)].New, expected[i][2]);
        }
    }

    // A server without the history answers with a non-zero code, an answer without the
    // members, or nothing: no history, and the caller's days stay as they were.
    void dailyActivityFailures_data()
    {
        // Each row is a full answer body for the canned server to return.
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("unknown operation") << QByteArray(R"({"code":3,"message":"unknown operation code"})");
        QTest::newRow("statistics answer") << QByteArray(R"({"code":0,"data":{"StatArray":[1,2,3,4,5]}})");
        QTest::newRow("no days") << QByteArray(R"({"code":0,"data":{"Today":45000}})");
        QTest::newRow("not JSON") << QByteArray("<html></html>");
    }
    // Two entries are set beforehand, one with Reviews 8, so any change made on failure would be
    // seen: both size and values must stay.
    void dailyActivityFailures()
    {
        QFETCH(QByteArray, answer);
        CannedServer canned(answer);
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        std::vector<TDayActivity> days(2);
        days[0].Reviews = 8;
        QVERIFY(!QueryDailyActivity(30, days));
        QCOMPARE(int(days.size()), 2);
        QCOMPARE(days[0].Reviews, 8);
    }

    // A non-zero code (4) leaves the caller's five figures untouched; after a success, the five
    // values of StatArray are copied in order, 234567 included.
    void statisticsFailuresGiveNothing()
    {
        CannedServer canned(R"({"code":4,"data":{}})");
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        std::array<int, 5> figures{1, 2, 3, 4, 5};
        QVERIFY(!QueryStatistics(figures));
        QCOMPARE(figures, (std::array<int, 5>{1, 2, 3, 4, 5}));
        // setAnswer changes what the same canned server returns to every request from then on.
        canned.setAnswer(R"({"code":0,"data":{"StatArray":[9,8,7,6,234567]}})");
        QVERIFY(QueryStatistics(figures));
        QCOMPARE(figures, (std::array<int, 5>{9, 8, 7, 6, 234567}));
    }

    // With no words on the page, no request is made at all, and waiting on the queue still
    // succeeds.
    void emptyPageSendsNothing()
    {
        CannedServer canned(R"({"code":0})");
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        TPageWords page;
        SendPageMarks(page);
        QVERIFY(client.WaitForQueue());
        QCOMPARE(int(canned.requests().size()), 0);
    }

    // SettingsEntries lists 22 name/value pairs of the config, from User_Examining to
    // User_SecondValue; the ones saved here must come back from the server unchanged after the
    // config and user info are cleared and the account signs in again.
    void settingsRoundTrip()
    {
        ServerFixture server;
        TSyncClient client(*m_centre, settingsFor(server.baseUrl()));
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        TConfig &c = m_centre->Config;
        c.Examining = true;
        c.IsUpperCase = true;
        c.UseDeskTop = false;
        c.ShowCenter = false;
        c.ShowToolBar = false;
        c.ShowTipPanel = false;
        c.Pronounce = false;
        c.AlwaysShowTrans = false;
        c.ShowExampleTrans = false;
        c.GeneralFontSize = 21;
        c.FirstLineWidth = 222;
        c.DeskTopColor = 0x123456;
        c.InitialState = 2;
        c.BookColor = 0x654321;
        c.QuestionAnswerColor = 0xFF;
        c.QuestionKeyColor = 0xFF00;
        c.FormWidth = 1000;
        c.FormHeight = 800;
        c.Speed = 9;
        c.Addition = 40;
        c.FirstValue = 6;
        c.SecondValue = 3;
        const std::vector<std::pair<QString, int>> sent = SettingsEntries();
        QCOMPARE(int(sent.size()), 22);
        QCOMPARE(sent.front().first, QStringLiteral("User_Examining"));
        QCOMPARE(sent.back().first, QStringLiteral("User_SecondValue"));
        SaveSettings();
        QCOMPARE(m_centre->AccountSpeed(), 9); // applies at once to the memorisation rule
        QVERIFY(client.WaitForQueue());

        // Both are cleared so that every value LoadSettings gives back must have come from the
        // server.
        m_centre->Config = TConfig();
        m_centre->UserInfo = {};
        QVERIFY(SignIn(testAccount(), QLatin1String(TestPassword)));
        LoadSettings();
        std::vector<std::pair<QString, int>> loaded = SettingsEntries();
        QCOMPARE(loaded, sent);
    }

    // All 22 settings go out as one request with operation 37, its params holding one entry per
    // setting, in the same order as SettingsEntries: the name in strBookID and the value in
    // VocamoAbility.
    void settingsGoOutAsOneBatchInOrder()
    {
        CannedServer canned(R"({"code":0})");
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        SaveSettings();
        QVERIFY(client.WaitForQueue());
        const QJsonObject batch = canned.requests().at(0);
        QCOMPARE(batch.value("OperateType").toInt(), 37);
        const QJsonArray params = batch.value("params").toArray();
        QCOMPARE(params.size(), 22);
        const auto entries = SettingsEntries();
        for (int i = 0; i < 22; ++i) {
            QCOMPARE(params[i].toObject().value("OperateType").toInt(), 37);
            QCOMPARE(params[i].toObject().value("strBookID").toString(), entries[size_t(i)].first);
            QCOMPARE(params[i].toObject().value("VocamoAbility").toInt(), entries[size_t(i)].second);
        }
    }

    void catalogueLinksByParentIgnoringCase()
    {
        CannedServer canned(CatalogueAnswer);
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        // The root node stands for the catalogue's top; its ListId "root" is what the recorded
        // links start with.
        TBookInfo root(m_centre->Channel.get(), 0);
        root.ListId = QStringLiteral("root");
        RecordingTree tree;
        // The last argument is sent as the CategoryID of the request, and strBookID goes out as
        // "0000".
        QVERIFY(LoadCatalogue(tree, root, 2));
        QCOMPARE(canned.requests().at(0).value("CategoryID").toInt(), 2);
        QCOMPARE(canned.requests().at(0).value("strBookID").toString(), QStringLiteral("0000"));
        QCOMPARE(tree.nodes, (QStringList{QStringLiteral("root>a1"), QStringLiteral("root>7"),
                                          QStringLiteral("a1>b"), QStringLiteral("a1>c")}));
        // The root ends with two children; the first is marked as placed in the tree and has two
        // children of its own, as the links a1>b and a1>c show.
        QCOMPARE(root.ChildCount(), 2);
        QVERIFY(root.Child(0)->InTree);
        QCOMPARE(root.Child(0)->ChildCount(), 2);
    }

    // The title goes out in strBookID and the text in strDesc; single and double quotes are
    // dropped and CRLF becomes <br>, so a'b\r\nc"d is sent as ab<br>cd.
    void noteLosesQuotesAndKeepsLineBreaks()
    {
        CannedServer canned(R"({"code":0,"data":{"Success":0}})");
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        QVERIFY(AddNote(QStringLiteral("it's \"x\""), QStringLiteral("a'b\r\nc\"d")));
        QCOMPARE(canned.requests().at(0).value("strBookID").toString(), QStringLiteral("its x"));
        QCOMPARE(canned.requests().at(0).value("strDesc").toString(), QStringLiteral("ab<br>cd"));
        // An answer with Success 1 makes AddNote return false, while Success 0 above made it
        // return true.
        canned.setAnswer(R"({"code":0,"data":{"Success":1}})");
        QVERIFY(!AddNote(QStringLiteral("t"), QStringLiteral("x")));
    }

    // SetAccountField goes to the operation KX5ConfigVocamo2 with a request of exactly four
    // members, two of them the field's name and its integer value.
    void accountFieldUsesItsOwnEnvelope()
    {
        CannedServer canned(R"({"code":0})");
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        SetAccountField(1, QStringLiteral("User_VocamoContent"), 31);
        QVERIFY(client.WaitForQueue());
        QCOMPARE(canned.operations(), QStringList{QStringLiteral("KX5ConfigVocamo2")});
        const QJsonObject request = canned.requests().at(0);
        QCOMPARE(request.size(), 4);
        QCOMPARE(request.value("FieldName").toString(), QStringLiteral("User_VocamoContent"));
        QCOMPARE(request.value("FieldValue").toInt(), 31);
    }

    // The canned answer lists three questions; each gets a score ratio, a total score and a last
    // day, and a question with hardness 0 ends with a ratio of 0.0.
    void chapterQuestionsScoreRatio()
    {
        CannedServer canned(ChapterQuestionsAnswer);
        TSyncClient client(*m_centre, settingsFor(canned.baseUrl()));
        const auto questions = ListChapterQuestions(QStringLiteral("12"));
        QCOMPARE(int(questions.size()), 3);
        QCOMPARE(questions[0].ScoreRatio, 3.0);
        QCOMPARE(questions[0].LastDay, 40544);
        QCOMPARE(questions[1].TotalScore, 2); // halves to even
        QCOMPARE(questions[1].LastDay, 41000);
        QCOMPARE(questions[2].Hardness, 0);
        QCOMPARE(questions[2].ScoreRatio, 0.0);
        QCOMPARE(questions[2].LastDay, 40544);
    }
};

// QTEST_GUILESS_MAIN runs every private slot of the class under a QCoreApplication, so the tests
// need no display.
QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"
