#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class TAdoChannel;

// One stored background request: its row id, the operation name, the JSON body, the
// server and account it is meant for (empty and 0 in rows of an older program: any
// server, the account the body names) and its request id.
struct TStoredRequest
{
    qint64 Id = 0;
    QString Operation;
    QByteArray Body;
    QString Server;
    int UserId = 0;
    QString RequestId;
};

// The durable queue of background requests: table PendingRequest of the channel's
// database, rows in the order they were appended (by row id). Values are always bound.
// Failures are results; the channel's database tells the reason (lastError). The channel
// must outlive the queue.
class TPendingRequests
{
public:
    explicit TPendingRequests(TAdoChannel &channel) : m_channel(channel) {}

    // Creates the table when it is missing, and adds the destination columns to the table
    // of an older program.
    bool Ensure();
    // Stores one request with the moment it was made (a day number), in a transaction (a
    // savepoint inside the caller's); the new row id, 0 when it could not be stored.
    qint64 Append(const QString &operation, const QByteArray &body, double created,
                  const QString &server = {}, int userId = 0, const QString &requestId = {});
    // Every stored request, oldest first.
    std::vector<TStoredRequest> LoadAll();
    // Removes the rows with these ids in one transaction: all of them or none.
    bool Remove(const std::vector<qint64> &ids);
    bool Remove(qint64 id) { return Remove(std::vector<qint64>{id}); }
    // The number of stored requests; -1 when the table cannot be read.
    int Count();

private:
    TAdoChannel &m_channel;
};
