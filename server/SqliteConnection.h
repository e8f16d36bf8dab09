#pragma once

#include "StoreConnection.h"

// The server's SQLite file dataDir/VocamoServer.db (created when missing, readable by its
// owner only, write-ahead log): the database of a server on one machine.
std::unique_ptr<TStoreConnection> OpenSqliteConnection(const QString &dataDir, QString *error);
