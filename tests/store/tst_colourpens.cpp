// The colour pens of the text views on the real schema: the order of recent use, the
// pens kept per user, and each change as one transaction.

#include "StoreFixture.h"

#include "store/Channels.h"
#include "store/ColourPens.h"

class TestColourPens : public QObject
{
    Q_OBJECT

    std::unique_ptr<StoreFixture> fx;
    std::unique_ptr<TAdoChannel> channel;

    // Builds a new TColourPens on every call, so the list comes from what is stored, not from
    // state held by an earlier object.
    QList<quint32> recentColours(int user, int limit = TColourPens::MenuPens)
    {
        QList<quint32> colours;
        for (const TColourPens::TPen &pen : TColourPens(channel.get(), user).Recent(limit))
            colours << pen.Colour;
        return colours;
    }

private slots:
    void init()
    {
        fx = std::make_unique<StoreFixture>();
        // User 1 gets three pens with Sequence 1 to 3 and user 2 gets one pen, 123. This lets each
        // change be checked for leaving the other user's pens alone.
        QVERIFY(fx->create(QStringLiteral(
            "insert into ColorPen(UserID, ID, Title, PenColor, Sequence) values (1, 1, 'a', 255, 1), "
            "(1, 2, 'b', 65280, 2), (1, 3, 'c', 16711680, 3), (2, 4, 'other', 123, 1);")));
        channel = std::make_unique<TAdoChannel>();
        QVERIFY(channel->OpenDatabase(fx->path(), QString()));
    }

    void cleanup()
    {
        channel.reset();
        fx.reset();
    }

    void recentInTheOrderOfUse()
    {
        // The full list follows the seeded Sequence order, and a limit of 2 keeps the first two.
        QCOMPARE(recentColours(1), (QList<quint32>{255, 65280, 16711680}));
        QCOMPARE(recentColours(1, 2), (QList<quint32>{255, 65280}));
        QCOMPARE(TColourPens(channel.get(), 1).Recent().front().Title, QStringLiteral("a"));
    }

    void choosingMovesThePenToTheFront()
    {
        // Choosing the third pen moves it to the front while the other two keep their order: 255,
        // 65280, 16711680 becomes 16711680, 255, 65280.
        QVERIFY(TColourPens(channel.get(), 1).Choose(16711680));
        QCOMPARE(recentColours(1), (QList<quint32>{16711680, 255, 65280}));
        QCOMPARE(recentColours(2), QList<quint32>{123});
        // A depth of 0 afterwards shows that Choose left no transaction open.
        QCOMPARE(channel->database().transactionDepth(), 0);
    }

    void addingKeepsTheUsersMostRecentPens()
    {
        TColourPens pens(channel.get(), 1);
        for (int i = 0; i < TColourPens::KeptPens; ++i)
            QVERIFY(pens.Add(quint32(1000 + i), QStringLiteral("pen %1").arg(i)));
        QVERIFY(pens.Add(0x00FF00, QStringLiteral("it's green")));
        // Before this, user 1 held 3 seeded pens plus KeptPens + 1 added ones. Only KeptPens
        // remain, with green first and 1000 + 1 last, so the three seeded pens and colour 1000
        // were dropped.
        const std::vector<TColourPens::TPen> all = pens.Recent(1000);
        QCOMPARE(int(all.size()), TColourPens::KeptPens);
        QCOMPARE(all.front().Colour, 0x00FF00u);
        QCOMPARE(all.front().Title, QStringLiteral("it's green"));
        QCOMPARE(all.back().Colour, quint32(1000 + 1));  // the oldest added one went
        QCOMPARE(recentColours(2), QList<quint32>{123}); // another user's pens stay
        QCOMPARE(channel->database().transactionDepth(), 0);
    }

    void nothingStoredWithoutADatabase()
    {
        // With no channel, Add and Choose both return false and Recent returns an empty list.
        TColourPens pens(nullptr, 1);
        QVERIFY(!pens.Add(1, QStringLiteral("x")));
        QVERIFY(!pens.Choose(1));
        QVERIFY(pens.Recent().empty());
    }
};

QTEST_GUILESS_MAIN(TestColourPens)
#include "tst_colourpens.moc"
