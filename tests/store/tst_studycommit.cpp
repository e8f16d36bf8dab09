// Committing the learner's words and screens on the real schema: each call is one
// transaction, and a run of words stops after the one that used up the due count.

#include "StoreFixture.h"

#include "store/Channels.h"
#include "store/StudyCommit.h"
#include "store/User.h"
#include "store/Word.h"
#include "store/WordMarkSender.h"

#include <QJsonObject>

namespace {

// Like the sync client: every mark lowers the due count; it notes whether a transaction
// was open while it ran.
struct CountingSender : TWordMarkSender
{
    // Keeps a reference to the centre so each call can read the channel's transaction depth and
    // lower DueCount.
    explicit CountingSender(TDataCenter &centre) : centre(centre) {}
    // Records each word and the transaction depth at the time of the call. DueCount is lowered but
    // never below zero, and the call always reports success.
    bool SendWordMark(int, int, int, int, int wordId) override
    {
        words.push_back(wordId);
        depths.push_back(centre.Channel->database().transactionDepth());
        if (centre.DueCount > 0)
            --centre.DueCount;
        return true;
    }
    TDataCenter &centre;
    std::vector<int> words;
    std::vector<int> depths;
};

} // namespace

class TestStudyCommit : public QObject
{
    Q_OBJECT

    std::unique_ptr<StoreFixture> fixture;
    std::unique_ptr<TDataCenter> centre;
    std::unique_ptr<TUserBook> book;
    std::vector<std::unique_ptr<TWord>> owned;

    // Makes words of book 5 with Mark 2 for the given ids. The test object keeps ownership in
    // owned, so the raw pointers it returns stay valid until cleanup.
    std::vector<TWord *> dueWords(const std::vector<int> &ids)
    {
        std::vector<TWord *> words;
        for (int id : ids) {
            auto word = std::make_unique<TWord>(book.get(), centre->Channel.get());
            word->BookId = 5;
            word->WordId = id;
            word->Mark = 2;
            words.push_back(word.get());
            owned.push_back(std::move(word));
        }
        return words;
    }

private slots:
    void init()
    {
        fixture = std::make_unique<StoreFixture>();
        // Each test starts from one user and three Vocamo rows for book 5, words 1 to 3.
        QVERIFY(fixture->create(userRow(1, "local")
                                + QStringLiteral("insert into Vocamo (Vocamo_CategoryID, Vocamo_BookID, "
                                                 "Vocamo_WordID) values (0, 5, 1), (0, 5, 2), (0, 5, 3);")));
        centre = fixture->openCentre();
        centre->Config.ApplyAccount(QJsonObject());
        // The book belongs to the centre's current user and channel, so it has to be reset before
        // the centre.
        book = std::make_unique<TUserBook>(centre->CurrentUser, centre->Channel.get());
        book->BookId = 5;
    }

    // The order matters: the words point at the book and the channel, and the book at the centre's
    // user, so each one is released before what it refers to.
    void cleanup()
    {
        owned.clear();
        book.reset();
        centre.reset();
        fixture.reset();
    }

    void wordsStopAtTheLastDueOne_data()
    {
        QTest::addColumn<int>("due");
        QTest::addColumn<int>("committed");
        // With due 10, the count never reaches zero, so all three words are committed.
        QTest::newRow("enough due") << 10 << 3;
        // With due 2, the first mark leaves 1 and the second leaves 0, so the run stops after the
        // second word.
        QTest::newRow("two due") << 2 << 2;
        // With due 0, the first word is still committed, the count stays 0, and the run stops
        // right after it.
        QTest::newRow("none counted: the first still goes") << 0 << 1;
    }

    void wordsStopAtTheLastDueOne()
    {
        QFETCH(int, due);
        QFETCH(int, committed);
        CountingSender sender(*centre);
        centre->SetWordMarkSender(&sender);
        centre->DueCount = due;
        QCOMPARE(TStudyCommit(centre->Channel.get()).CommitWords(dueWords({1, 2, 3})), committed);
        QCOMPARE(int(sender.words.size()), committed);
        // Each committed word's Vocamo row is gone, so 3 - committed rows remain.
        QCOMPARE(fixture->scalar("select count(*) from Vocamo"), 3 - committed);
        // Everything ran inside the one transaction, which is closed again.
        for (int depth : sender.depths)
            QVERIFY(depth >= 1);
        QCOMPARE(centre->Channel->database().transactionDepth(), 0);
        // The sender is a local variable, so the centre must not keep pointing at it after the
        // test.
        centre->SetWordMarkSender(nullptr);
    }

    void screenSentInOneTransaction()
    {
        TPageWords screen;
        for (TWord *word : dueWords({1, 2}))
            screen.Add(word);
        int depth = -1;
        int words = 0;
        // The callback runs while the commit's transaction is open and is given the screen being
        // sent.
        TStudyCommit(centre->Channel.get()).CommitScreen(screen, [&](TPageWords &sent) {
            depth = centre->Channel->database().transactionDepth();
            words = sent.Count();
        });
        QCOMPARE(words, 2);
        // Exactly 1 means one transaction with none nested inside it.
        QCOMPARE(depth, 1);
        QCOMPARE(centre->Channel->database().transactionDepth(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStudyCommit)
#include "tst_studycommit.moc"
