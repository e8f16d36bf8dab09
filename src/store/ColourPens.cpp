/*
 * Stores each user's colour pens through the shared channel, filling printf-style statements with
 * the user id. Choose shifts the pens and puts the chosen colour in front. Add shifts the pens,
 * takes the next id from the current maximum, inserts the pen and prunes the list to KeptPens, all
 * in one transaction. With no channel, reads return empty vectors and writes return false.
 */
#include "store/ColourPens.h"

#include "platform/SqliteDatabase.h"
#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/Statements.h"

std::vector<TColourPens::TPen> TColourPens::Recent(int limit) const
{
    std::vector<TPen> pens;
    if (!m_channel)
        return pens;
    SqliteDataset *rows = m_channel->Query(QString::asprintf(Statements::ColourPens, m_userId, limit));
    if (!rows)
        return pens;
    // PenColor is read as a large integer and narrowed to quint32.
    for (rows->first(); !rows->eof(); rows->next())
        pens.push_back(
            {quint32(rows->fieldByName("PenColor").asLargeInt()), rows->fieldByName("Title").asText()});
    return pens;
}

bool TColourPens::Choose(quint32 colour)
{
    if (!m_channel)
        return false;
    // Both statements run in one transaction, so if either fails, neither is applied.
    return m_channel->ExecuteListInTransaction(
        {QString::asprintf(Statements::ShiftColourPens, m_userId),
         QString::asprintf(Statements::FrontColourPen, int(colour), m_userId)});
}

bool TColourPens::Add(quint32 colour, const QString &title)
{
    // Add drives begin and commit itself rather than using a channel transaction, because it must
    // read the maximum id between the writes.
    if (!m_channel || !m_channel->database().isOpen())
        return false;
    SqliteDatabase &database = m_channel->database();
    if (!database.begin())
        return false;
    bool stored = m_channel->Execute(QString::asprintf(Statements::ShiftColourPens, m_userId));
    // The id starts at 1 when the maximum query fails or returns no row; a maximum of 7 gives 8.
    int id = 1;
    if (SqliteDataset *max = m_channel->Query(QLatin1String(Statements::MaxColourPenId))) {
        max->first();
        if (!max->eof())
            id = max->fieldByName("MaxID").asInteger() + 1;
    }
    // Short-circuits, so after a failed shift the insert and prune are skipped and the rollback
    // runs. The title goes through SqlQuoted and is passed as UTF-8 for %s.
    stored =
        stored
        && m_channel->Execute(QString::asprintf(Statements::InsertColourPen, m_userId, id,
                                                SqlQuoted(title).toUtf8().constData(), int(colour)))
        && m_channel->Execute(QString::asprintf(Statements::PruneColourPens, m_userId, m_userId, KeptPens));
    if (stored && database.commit())
        return true;
    database.rollback();
    return false;
}

std::vector<TColourPens::TPenRow> TColourPens::All() const
{
    std::vector<TPenRow> pens;
    if (!m_channel)
        return pens;
    SqliteDataset *rows = m_channel->Query(QString::asprintf(Statements::AllColourPens, m_userId));
    if (!rows)
        return pens;
    for (rows->first(); !rows->eof(); rows->next())
        pens.push_back({rows->fieldByName("ID").asInteger(), rows->fieldByName("Title").asText(),
                        quint32(rows->fieldByName("PenColor").asLargeInt()),
                        rows->fieldByName("Sequence").asInteger()});
    return pens;
}

bool TColourPens::Reorder(const std::vector<int> &ids)
{
    if (!m_channel)
        return false;
    QStringList statements;
    int sequence = 0;
    // Sequences start at 1 in the order given, so ids {5, 2} give pen 5 sequence 1 and pen 2
    // sequence 2.
    for (const int id : ids)
        statements << QString::asprintf(Statements::SetColourPenSequence, ++sequence, id, m_userId);
    // An empty list returns true without touching the database.
    return statements.isEmpty() || m_channel->ExecuteListInTransaction(statements);
}

bool TColourPens::Remove(const std::vector<int> &ids)
{
    if (!m_channel)
        return false;
    QStringList statements;
    for (const int id : ids)
        statements << QString::asprintf(Statements::DeleteColourPen, id, m_userId);
    return statements.isEmpty() || m_channel->ExecuteListInTransaction(statements);
}

bool TColourPens::Rename(int id, const QString &title)
{
    // A blank or whitespace-only title is refused before any statement runs.
    if (!m_channel || title.trimmed().isEmpty())
        return false;
    return m_channel->ExecuteInTransaction(
        QString::asprintf(Statements::RenameColourPen, SqlQuoted(title).toUtf8().constData(), id, m_userId));
}
