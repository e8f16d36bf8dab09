/*
 * Checks whether the trigram index over the headwords exists. When it is missing, the index, its
 * three triggers and its initial contents are created through the channel in a single transaction.
 */
#include "store/WordNameIndex.h"

#include "store/Channels.h"
#include "store/Statements.h"

bool HasWordNameIndex(TAdoChannel &channel)
{
    SqliteDataset *rows = channel.Query(QLatin1String(Statements::WordNameIndexExists));
    // A failed query or an empty result counts as no index; otherwise the count in column N
    // decides.
    return rows && !rows->eof() && rows->fieldByName("N").asInteger() > 0;
}

bool EnsureWordNameIndex(TAdoChannel &channel)
{
    if (HasWordNameIndex(channel))
        return true;
    return channel.ExecuteListInTransaction({
        QLatin1String(Statements::CreateWordNameIndex),
        QLatin1String(Statements::CreateWordNameInsertTrigger),
        QLatin1String(Statements::CreateWordNameDeleteTrigger),
        QLatin1String(Statements::CreateWordNameUpdateTrigger),
        QLatin1String(Statements::RebuildWordNameIndex),
    });
}
