#pragma once

#include <QString>

#include <memory>

class TReferenceServer;

// A reference server started on 127.0.0.1 with data in `dir`: its content is one book of
// `words` words (ids 1..words) and it holds the account "86" + "1" with the password "1".
// None (and a line naming `bench` on standard error) when it cannot start.
std::unique_ptr<TReferenceServer> StartBenchServer(const QString &dir, int words, const char *bench);
