#include "StoreFixture.h"

#include "store/Channels.h"
#include "store/SearchQuery.h"
#include "store/Statements.h"
#include "store/WordNameIndex.h"

#include <QRandomGenerator>

// The headwords' trigram index against the plain scan, on a real store file.
class TestWordNameIndex : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storeWithoutTheIndexGetsIt();
    void indexFindsWhatTheScanFinds();

private:
    QStringList search(const QString &text, bool nameIndex);
    bool dropIndex();

    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<TAdoChannel> m_channel;
};

void TestWordNameIndex::init()
{
    m_store = std::make_unique<StoreFixture>();
    QVERIFY(m_store->create());
    m_channel = std::make_unique<TAdoChannel>();
    QVERIFY2(m_channel->OpenDatabase(m_store->path(), QString()), qPrintable(m_channel->lastError()));
}

void TestWordNameIndex::cleanup()
{
    m_channel.reset();
    m_store.reset();
}

// The names the word-list search statement finds for a name search, in WORD_ID order.
QStringList TestWordNameIndex::search(const QString &text, bool nameIndex)
{
    const QString sql = QString::fromLatin1(Statements::WordList)
                        + QString::asprintf(Statements::WordListBySearch,
                                            qUtf8Printable(BuildSearchCondition(text, true, nameIndex)));
    QStringList names;
    SqliteDataset *rows = m_channel->Query(sql);
    if (!rows)
        return {QStringLiteral("<failed: %1>").arg(m_channel->lastError())};
    for (rows->first(); !rows->eof(); rows->next())
        names << rows->fieldByName("WORD_NAME").asText();
    return names;
}

bool TestWordNameIndex::dropIndex()
{
    return m_channel->ExecuteList({QStringLiteral("drop trigger TotalWords_GramsInsert"),
                                   QStringLiteral("drop trigger TotalWords_GramsDelete"),
                                   QStringLiteral("drop trigger TotalWords_GramsUpdate"),
                                   QStringLiteral("drop table WordNameGrams")});
}

// A store made before the index gets it, filled with the words it already holds, and
// the triggers that keep it in step from then on.
void TestWordNameIndex::storeWithoutTheIndexGetsIt()
{
    QVERIFY(HasWordNameIndex(*m_channel));
    QVERIFY(dropIndex());
    QVERIFY(!HasWordNameIndex(*m_channel));
    QVERIFY(m_channel->Execute(QStringLiteral("insert into TotalWords(WORD_ID, WORD_NAME) values "
                                              "(1, 'apple'), (2, 'People'), (3, 'plenty')")));

    QVERIFY(EnsureWordNameIndex(*m_channel));
    QVERIFY(HasWordNameIndex(*m_channel));
    QCOMPARE(search(QStringLiteral("*ple"), true), (QStringList{"apple", "People"}));
    QVERIFY(m_channel->Execute(
        QStringLiteral("insert into TotalWords(WORD_ID, WORD_NAME) values (4, 'sample')")));
    QCOMPARE(search(QStringLiteral("*ple"), true), (QStringList{"apple", "People", "sample"}));
    // A second call finds the index there and changes nothing.
    QVERIFY(EnsureWordNameIndex(*m_channel));
    QCOMPARE(search(QStringLiteral("*ple"), true), (QStringList{"apple", "People", "sample"}));
}

// Random words over a small alphabet (so that patterns find something), changed by
// inserts, renames and deletes after the index was made, searched with random patterns:
// the index and the scan find the same words in the same order.
void TestWordNameIndex::indexFindsWhatTheScanFinds()
{
    QRandomGenerator random(20261213);
    const QString letters = QStringLiteral("abcdeABC");
    const auto randomText = [&](int minLength, int maxLength, const QString &alphabet) {
        QString text;
        const int length = minLength + int(random.bounded(maxLength - minLength + 1));
        for (int i = 0; i < length; ++i)
            text += alphabet.at(int(random.bounded(alphabet.size())));
        return text;
    };
    QStringList inserts;
    for (int id = 1; id <= 3000; ++id) {
        QString name = randomText(1, 9, letters);
        if (id % 50 == 0)
            name += QStringLiteral(" ") + randomText(2, 5, letters);
        inserts << QStringLiteral("insert into TotalWords(WORD_ID, WORD_NAME) values (%1, '%2')")
                       .arg(id)
                       .arg(name);
    }
    for (int id = 1; id <= 3000; id += 7)
        inserts << QStringLiteral("update TotalWords set WORD_NAME = '%1' where WORD_ID = %2")
                       .arg(randomText(3, 8, letters))
                       .arg(id);
    inserts << QStringLiteral("delete from TotalWords where WORD_ID % 11 = 0");
    QVERIFY(m_channel->ExecuteListInTransaction(inserts));

    int served = 0;
    int found = 0;
    for (int i = 0; i < 300; ++i) {
        QString pattern = randomText(1, 6, QStringLiteral("abcdeBC?*"));
        if (i % 3 == 0)
            pattern.prepend(u'*');
        if (i % 17 == 0)
            pattern.prepend(u'#');
        const QStringList scan = search(pattern, false);
        QCOMPARE(search(pattern, true), scan);
        if (BuildSearchCondition(pattern, true, true).contains(QLatin1String("WordNameGrams"))) {
            ++served;
            found += scan.isEmpty() ? 0 : 1;
        }
    }
    // The comparison means something only if the index served many patterns that find words.
    QVERIFY2(served > 100 && found > 50,
             qPrintable(QStringLiteral("%1 served, %2 found").arg(served).arg(found)));
}

QTEST_GUILESS_MAIN(TestWordNameIndex)
#include "tst_wordnameindex.moc"
