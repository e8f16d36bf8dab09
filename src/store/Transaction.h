#pragma once

#include "platform/SqliteDatabase.h"

// Runs work inside one transaction of database: committed when work succeeded, otherwise
// (or when the commit fails) rolled back completely. False when anything failed.
template <typename Work> bool InTransaction(SqliteDatabase &database, Work work)
{
    if (!database.begin())
        return false;
    if (!work() || !database.commit()) {
        database.rollback();
        return false;
    }
    return true;
}
