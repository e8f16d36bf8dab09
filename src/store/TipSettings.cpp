/*
 * Reads and changes a user's tips of one layer: Rows builds TTipRow values from the LayerTipRows
 * query, while SetVisible, Remove and Reorder each format one statement per key and hand the list
 * to run, which executes it in one transaction.
 */
#include "store/TipSettings.h"

#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/Statements.h"

#include <QStringList>

std::vector<TTipSettings::TTipRow> TTipSettings::Rows(int layerId) const
{
    std::vector<TTipRow> tips;
    if (!m_channel)
        return tips;
    SqliteDataset *rows = m_channel->Query(QString::asprintf(Statements::LayerTipRows, m_userId, layerId));
    if (!rows)
        return tips;
    // Visible is true only for the stored value 1; any other value reads as hidden.
    for (rows->first(); !rows->eof(); rows->next())
        tips.push_back({rows->fieldByName("LayerKey").asInteger(), rows->fieldByName("Title").asText(),
                        rows->fieldByName("Caption").asText(),
                        rows->fieldByName("Visible").asInteger() == 1});
    return tips;
}

bool TTipSettings::run(const QStringList &statements)
{
    if (!m_channel)
        return false;
    // An empty key list succeeds without touching the database; a missing channel fails.
    return statements.isEmpty() || m_channel->ExecuteListInTransaction(statements);
}

bool TTipSettings::SetVisible(int layerId, const std::vector<int> &keys, bool visible)
{
    QStringList statements;
    for (const int key : keys)
        statements << QString::asprintf(Statements::SetTipVisible, visible ? 1 : 0, m_userId, layerId, key);
    return run(statements);
}

bool TTipSettings::Remove(int layerId, const std::vector<int> &keys)
{
    QStringList statements;
    for (const int key : keys)
        statements << QString::asprintf(Statements::DeleteTip, m_userId, layerId, key);
    return run(statements);
}

bool TTipSettings::Reorder(int layerId, const std::vector<int> &keys)
{
    QStringList statements;
    // Keys {7, 3} get sequences 0 and 1, so key 7 sorts first.
    int sequence = 0;
    for (const int key : keys)
        statements << QString::asprintf(Statements::SetTipSequence, sequence++, m_userId, layerId, key);
    return run(statements);
}
