/*
 * Keeps the queue of background requests in the channel's SQLite database, through prepared
 * statements with bound values. Ensure is meant to run before the other calls. It creates the
 * table and, when the destination columns are missing, adds them in one transaction. Append and
 * Remove write inside InTransaction, while LoadAll and Count only read. A failure comes back as 0,
 * false, an empty list or -1.
 */
#include "store/PendingRequests.h"

#include "platform/SqliteStatement.h"
#include "store/Channels.h"
#include "store/Statements.h"
#include "store/Transaction.h"

bool TPendingRequests::Ensure()
{
    if (!m_channel.Execute(QLatin1String(Statements::CreatePendingRequests)))
        return false;
    SqliteDatabase &database = m_channel.database();
    // Preparing the destination query succeeds only when its columns exist, so a valid statement
    // means the table needs no upgrade.
    if (database.prepare(Statements::PendingRequestDestination).isValid())
        return true;
    return InTransaction(database, [&] {
        // The three column additions share one transaction, so if one fails the earlier ones are
        // rolled back as well.
        for (const char *sql : {Statements::AddPendingRequestServer, Statements::AddPendingRequestUser,
                                Statements::AddPendingRequestId}) {
            if (!database.prepare(sql).run())
                return false;
        }
        return true;
    });
}

qint64 TPendingRequests::Append(const QString &operation, const QByteArray &body, double created,
                                const QString &server, int userId, const QString &requestId)
{
    SqliteDatabase &database = m_channel.database();
    qint64 id = 0;
    const bool stored = InTransaction(database, [&] {
        // The bind order must match the placeholders of InsertPendingRequest. The body is stored
        // as UTF-8-decoded text and turned back into bytes by LoadAll.
        SqliteStatement insert = database.prepare(Statements::InsertPendingRequest);
        insert.bind(operation)
            .bind(QString::fromUtf8(body))
            .bind(created)
            .bind(server)
            .bind(userId)
            .bind(requestId);
        if (!insert.run())
            return false;
        // Read right after the insert and inside the same transaction, so it is the id of this
        // row.
        id = database.lastInsertRowId();
        return true;
    });
    return stored ? id : 0;
}

std::vector<TStoredRequest> TPendingRequests::LoadAll()
{
    std::vector<TStoredRequest> requests;
    SqliteStatement rows = m_channel.database().prepare(Statements::PendingRequests);
    // Columns 0 to 5 map onto TStoredRequest in field order. A step that fails ends the loop the
    // same way as the last row does.
    while (rows.step())
        requests.push_back({rows.integer(0), rows.text(1), rows.text(2).toUtf8(), rows.text(3),
                            int(rows.integer(4)), rows.text(5)});
    return requests;
}

bool TPendingRequests::Remove(const std::vector<qint64> &ids)
{
    if (ids.empty())
        return true;
    SqliteDatabase &database = m_channel.database();
    return InTransaction(database, [&] {
        // One prepared statement is bound and run for each id; the first failure rolls back every
        // deletion made so far.
        SqliteStatement remove = database.prepare(Statements::DeletePendingRequest);
        for (qint64 id : ids) {
            if (!remove.bind(id).run())
                return false;
        }
        return true;
    });
}

int TPendingRequests::Count()
{
    SqliteStatement count = m_channel.database().prepare(Statements::PendingRequestCount);
    // -1 when no row comes back, which keeps a failed read apart from an empty queue's 0.
    return count.step() ? int(count.integer(0)) : -1;
}
