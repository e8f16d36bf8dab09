/*
 * Tests TPendingRequests, a queue of requests, each with an operation, a body and a creation time,
 * kept in the PendingRequest table and reached through a TAdoChannel. reopen builds a new channel
 * and queue on the same file, so tests can check that rows and their order outlast the program.
 * Ensure creates the table when needed and keeps rows already stored. Failures show as -1 from
 * Count, 0 from Append and an empty list from LoadAll.
 */
#include "StoreFixture.h"

#include "store/Channels.h"
#include "store/PendingRequests.h"

#include <QtTest>

#include <memory>

class TestPendingRequests : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<TAdoChannel> m_channel;
    std::unique_ptr<TPendingRequests> m_queue;

    // (Re)opens the file through a new channel, as the next start of the program does.
    void reopen()
    {
        // The queue is built on the channel, so it is dropped before the channel is replaced and
        // rebuilt afterwards.
        m_queue.reset();
        m_channel = std::make_unique<TAdoChannel>();
        QVERIFY(m_channel->OpenDatabase(m_store->path(), QString()));
        m_queue = std::make_unique<TPendingRequests>(*m_channel);
        // Ensure runs on every open, as at each program start.
        QVERIFY(m_queue->Ensure());
    }

    // Ids come in the order LoadAll returns them.
    std::vector<qint64> storedIds()
    {
        std::vector<qint64> ids;
        for (const TStoredRequest &request : m_queue->LoadAll())
            ids.push_back(request.Id);
        return ids;
    }

private slots:
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        QVERIFY(m_store->create());
        reopen();
    }

    void cleanup()
    {
        m_queue.reset();
        m_channel.reset();
        m_store.reset();
    }

    void orderSurvivesReopening()
    {
        // The second row has the earliest Created value (46000.25 < 46000.5), so LoadAll returning
        // first, second, third shows that it orders by Id, not by time.
        const qint64 first = m_queue->Append(QStringLiteral("Query"), "{\"n\":1}", 46000.5);
        const qint64 second = m_queue->Append(QStringLiteral("Config"), "{\"n\":2}", 46000.25);
        const qint64 third = m_queue->Append(QStringLiteral("Query"), "{\"n\":3}", 46001.0);
        QVERIFY(first > 0);
        QVERIFY(second > first);
        QVERIFY(third > second);
        reopen();
        const std::vector<TStoredRequest> stored = m_queue->LoadAll();
        QCOMPARE(stored.size(), size_t(3));
        QCOMPARE(stored[0].Id, first);
        QCOMPARE(stored[1].Id, second);
        QCOMPARE(stored[2].Id, third);
        QCOMPARE(stored[1].Operation, QStringLiteral("Config"));
        QCOMPARE(stored[2].Body, QByteArray("{\"n\":3}"));
        QCOMPARE(m_queue->Count(), 3);
        // Created keeps the exact fractional value passed to Append.
        QCOMPARE(
            m_store->scalar(QStringLiteral("select count(*) from PendingRequest where Created = 46000.25")),
            1);
    }

    void bodyRoundTrips_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("single quotes")
            << QStringLiteral("Query") << QByteArray("{\"strText\":\"it's O'Neil''s\"}");
        // Single quotes and SQL text in both the operation and the body must come back byte for
        // byte.
        QTest::newRow("statement in text")
            << QStringLiteral("Qu'ery") << QByteArray("{\"t\":\"'); drop table PendingRequest; --\"}");
        QTest::newRow("chinese and escapes")
            << QStringLiteral("Query") << QStringLiteral("{\"t\":\"确定 \\\"取消\\\" \\\\n %1 ?\"}").toUtf8();
    }

    void bodyRoundTrips()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, body);
        const qint64 id = m_queue->Append(operation, body, 46000.0);
        QVERIFY2(id > 0, qPrintable(m_channel->database().lastError()));
        reopen();
        const std::vector<TStoredRequest> stored = m_queue->LoadAll();
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored[0].Id, id);
        QCOMPARE(stored[0].Operation, operation);
        QCOMPARE(stored[0].Body, body);
    }

    void removesAnsweredRowsOnly()
    {
        std::vector<qint64> ids;
        // The ids are 4 rows; 0 and 2 are removed as a list and 3 through the single-id Remove,
        // leaving only ids[1].
        for (int i = 0; i < 4; ++i)
            ids.push_back(m_queue->Append(QStringLiteral("Query"), QByteArray::number(i), 46000.0));
        QVERIFY(m_queue->Remove({ids[0], ids[2]}));
        QVERIFY(m_queue->Remove(ids[3]));
        reopen();
        QCOMPARE(storedIds(), std::vector<qint64>{ids[1]});
        QCOMPARE(m_queue->Count(), 1);
    }

    // The answered rows go in one transaction: when one of them cannot be removed, none is.
    void removalIsAllOrNothing()
    {
        std::vector<qint64> ids;
        for (int i = 0; i < 3; ++i)
            ids.push_back(m_queue->Append(QStringLiteral("Query"), QByteArray::number(i), 46000.0));
        // The trigger aborts deleting the last id, so the batch Remove fails part-way and none of
        // the three rows is removed.
        QVERIFY(m_store->run(QStringLiteral("create trigger KeepLast before delete on PendingRequest "
                                            "when old.ID = %1 begin select raise(abort, 'kept'); end;")
                                 .arg(ids[2])));
        QVERIFY(!m_queue->Remove(ids));
        QCOMPARE(storedIds(), ids);
    }

    void ensureKeepsStoredRows()
    {
        const qint64 id = m_queue->Append(QStringLiteral("Query"), "{}", 46000.0);
        QVERIFY(m_queue->Ensure());
        QCOMPARE(storedIds(), std::vector<qint64>{id});
    }

    void missingTableIsAFailure()
    {
        QVERIFY(m_store->run(QStringLiteral("drop table PendingRequest;")));
        QCOMPARE(m_queue->Count(), -1);
        QCOMPARE(m_queue->Append(QStringLiteral("Query"), "{}", 46000.0), qint64(0));
        QVERIFY(m_queue->LoadAll().empty());
        // After the table is dropped, Ensure creates it again, and the queue counts 0 instead of
        // -1.
        QVERIFY(m_queue->Ensure());
        QCOMPARE(m_queue->Count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPendingRequests)
#include "tst_pendingrequests.moc"
