#pragma once

#include "StoreConnection.h"

// The server's SQLite file dataDir/VocamoServer.db (created when missing, readable by its
// owner only, write-ahead log): the database of a server on one machine. The log is
// checkpointed by a thread of the connection's own, not by the committing writer.
std::unique_ptr<TStoreConnection> OpenSqliteConnection(const QString &dataDir, QString *error);
