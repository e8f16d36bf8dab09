/*
 * Reads and writes the Composition rows of a topic through the channel. TopicTexts lists the ids
 * and hash codes the page list needs, Text turns one row's hexadecimal content back into bytes,
 * Add writes a new own composition inside a transaction, and Remove deletes by hash code. When the
 * channel is missing or a query fails, each method returns an empty result: no keys, no text, id 0
 * or false.
 */
#include "store/Compositions.h"

#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/Routine.h"
#include "store/Statements.h"
#include "store/Transaction.h"

#include <cmath>

std::vector<TCompositions::TKey> TCompositions::TopicTexts(int articleId, int userId) const
{
    std::vector<TKey> keys;
    if (!m_channel)
        return keys;
    // The article id goes in as text, so the statement's first placeholder takes a string while
    // the user ids take integers.
    const QByteArray topic = QByteArray::number(articleId);
    SqliteDataset *rows =
        m_channel->Query(QString::asprintf(Statements::TopicTexts, topic.constData(), userId, SharedUser));
    if (!rows)
        return keys;
    for (rows->first(); !rows->eof(); rows->next())
        keys.push_back({rows->fieldByName("ID").asInteger(), rows->fieldByName("Hashcode").asText()});
    return keys;
}

std::optional<TCompositions::TText> TCompositions::Text(int id) const
{
    if (!m_channel)
        return std::nullopt;
    SqliteDataset *rows = m_channel->Query(QString::asprintf(Statements::CompositionText, id));
    if (!rows)
        return std::nullopt;
    rows->first();
    if (rows->eof())
        return std::nullopt;
    // The stored hexadecimal text is trimmed before decoding, so whitespace around it does not
    // reach the decoder.
    return TText{rows->fieldByName("Type").asInteger(),
                 HexToStream(DelphiTrim(rows->fieldByName("WriteContent").asText())),
                 rows->fieldByName("WriteDate").asDateTime()};
}

int TCompositions::Add(int articleId, int userId, const QByteArray &content, double writeDate,
                       const QString &hashCode)
{
    if (!m_channel || !m_channel->database().isOpen())
        return 0;
    int id = 0;
    const bool stored = InTransaction(m_channel->database(), [&] {
        SqliteDataset *max = m_channel->Query(QLatin1String(Statements::MaxCompositionId));
        if (!max)
            return false;
        max->first();
        // The maximum is read and the row is inserted in the same transaction. An empty table
        // gives id 1 and a maximum of 41 gives 42.
        id = (max->eof() ? 0 : max->fieldByName("MaxID").asInteger()) + 1;
        SqliteDataset *rows =
            m_channel->OpenNamed(QStringLiteral("NewComposition"), QLatin1String(Statements::NoComposition));
        if (!rows || !rows->append())
            return false;
        // The chain stops at the first setter that fails. Sequence holds only the day part of
        // writeDate, so 45123.75 gives 45123 and all compositions of one day share a sequence.
        const bool set = rows->fieldByName("ID").setAsInteger(id)
                         && rows->fieldByName("ArticleID").setAsInteger(articleId)
                         && rows->fieldByName("UserID").setAsInteger(userId)
                         && rows->fieldByName("WriteContent").setAsText(StreamToHex(content))
                         && rows->fieldByName("Type").setAsInteger(Own)
                         && rows->fieldByName("Sequence").setAsInteger(qint64(std::floor(writeDate)))
                         && rows->fieldByName("WriteDate").setAsDateTime(writeDate)
                         && rows->fieldByName("Hashcode").setAsText(hashCode);
        if (set && rows->post())
            return true;
        // Discards the half-filled appended row before the transaction reports failure.
        rows->cancel();
        return false;
    });
    // The named dataset outlives the lambda, so it is freed here whether or not storing succeeded.
    m_channel->FreeNamed(QStringLiteral("NewComposition"));
    // id may already be computed when storing fails, so only a successful transaction returns it.
    return stored ? id : 0;
}

bool TCompositions::Remove(const QString &hashCode)
{
    return m_channel
           && m_channel->ExecuteInTransaction(
               QString::asprintf(Statements::DeleteComposition, SqlQuoted(hashCode).toUtf8().constData()));
}
