#pragma once

#include "StoreConnection.h"

// A PostgreSQL database through libpq, named by a connection URI
// ("postgresql://user@host:port/name?..."): the database several server processes share.
// Values travel as text (blobs as binary), statements are prepared once per connection; a
// connection that was lost is made again before the next statement.
std::unique_ptr<TStoreConnection> OpenPostgresConnection(const QString &uri, QString *error);
