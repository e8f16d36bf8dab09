/*
 * Writes a content file holding one generated book and lets the caller's hook add to it. It then
 * starts a reference server on that file and adds one account. If any step fails, the error is
 * printed after the benchmark's name and null is returned.
 */
#include "support/BenchServer.h"

#include "server/ReferenceServer.h"
#include "server/ServerContent.h"

#include <QDir>

#include <cstdio>

std::unique_ptr<TReferenceServer> StartBenchServer(const QString &dir, int words, const char *bench,
                                                   const std::function<void(TServerContent &)> &more,
                                                   const QString &database)
{
    TServerContent content;
    TContentBook book{1, QStringLiteral("bench"), {}};
    for (int id = 1; id <= words; ++id) {
        // Ids run from 1 to words and join book 1 in that order; each name is "w" plus the id, so
        // id 7 is named w7.
        content.words.insert(id, TContentWord{id, QStringLiteral("w%1").arg(id), {}, {}, {}, {}});
        book.words.append(id);
    }
    content.books.append(book);
    // The hook runs before the file is written, so whatever it adds is in the content the server
    // reads.
    if (more)
        more(content);
    const QDir folder(dir);
    QString error;
    if (!WriteServerContent(folder.filePath(QStringLiteral("content")), content, &error)) {
        std::fprintf(stderr, "%s: %s\n", bench, qPrintable(error));
        return nullptr;
    }
    TServerOptions options;
    options.dataDir = folder.filePath(QStringLiteral("data"));
    options.contentPath = folder.filePath(QStringLiteral("content"));
    options.database = database;
    auto server = std::make_unique<TReferenceServer>(options);
    if (!server->start(&error)
        || !server->addAccount(QStringLiteral("86"), QStringLiteral("1"), QStringLiteral("1"))) {
        std::fprintf(stderr, "%s: %s\n", bench, qPrintable(error));
        return nullptr;
    }
    return server;
}
