#pragma once

#include "server/ServerContent.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The reading library (data/reading/<NN>-<slug>.md, one article per file) and the
// composition library (data/writing/<NN>-<slug>.md, one topic per file), read, checked and
// turned into the server's chapters, articles (RTF zipped) and topics (RTF texts). A
// missing folder is an empty library. Problems are collected as "file:line: message".

// One block of a text: a paragraph (its lines joined with blanks), a sub-heading ("## "),
// or, in a requirement, one line of its own (a "- " list item keeps its dash).
struct TextBlock
{
    enum Kind { Paragraph, Heading, Line };
    Kind kind = Paragraph;
    QString text;
};

// The article as one RTF document: the title bold and centred, then the blocks.
QByteArray ArticleRtf(const QString &title, const QList<TextBlock> &blocks);

// The words of the blocks: runs of letters or digits (apostrophes and hyphens inside).
int WordCount(const QList<TextBlock> &blocks);

struct Content;

// Reads dataDir/reading and dataDir/writing into content (chapters, articles, topics).
// With words, each article ends in its "生词表": the words above its reader's level with
// their meanings (ArticleWords.h). False when any file has a problem; errors then names
// them all.
bool ReadLibraries(const QString &dataDir, TServerContent &content, QStringList &errors,
                   const Content *words = nullptr);

// The limits the sources are held to.
inline constexpr int kMinArticleWords = 150;
inline constexpr int kMaxArticleWords = 900;
