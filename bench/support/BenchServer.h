#pragma once

#include <QString>

#include <functional>
#include <memory>

class TReferenceServer;
struct TServerContent;

// A reference server started on 127.0.0.1 with data in `dir`: its content is one book of
// `words` words (ids 1..words) and it holds the account "86" + "1" with the password "1".
// `more` may add to the content before it is written; `database` names a PostgreSQL
// database instead of the SQLite file in `dir`. None (and a line naming `bench` on
// standard error) when it cannot start.
std::unique_ptr<TReferenceServer> StartBenchServer(const QString &dir, int words, const char *bench,
                                                   const std::function<void(TServerContent &)> &more = {},
                                                   const QString &database = {});
