#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The server's content: word books and their words, read from a small SQLite file that the
// store builder writes (vocamo-build-store --server-content PATH). Word ids are those of
// the program's store (TotalWords.WORD_ID), so progress kept by id points at the same words.
struct TContentWord
{
    int id = 0;
    QString name, symbol, meaning, example, translation;
};

struct TContentBook
{
    int id = 0;
    QString name;
    QList<int> words; // word ids in book order
};

// A chapter of the reading library or of the composition library; "0000" is the root.
struct TContentChapter
{
    QString id, parentId, title;
    int sequence = 0;
};

// An article of the reading library. Its material, a zip archive of one RTF document, is
// put into the bucket under "Reading/Materials/<hash>.zip".
struct TContentArticle
{
    int id = 0;
    QString chapterId, title, hash;
    int sequence = 0;
    QByteArray material;
};

// A text shared by all learners of a writing topic: its requirement or a model essay.
struct TContentText
{
    enum Kind { Requirement = 0, ModelEssay = 2 };
    int type = Requirement;
    QString hash;       // 32 hexadecimal digits
    QByteArray content; // an RTF document
};

struct TContentTopic
{
    int id = 0;
    QString chapterId, title;
    int sequence = 0;
    QList<TContentText> texts; // the requirement first, then the model essays
};

struct TServerContent
{
    QList<TContentBook> books;      // in catalogue order; the first is a new account's book
    QHash<int, TContentWord> words; // by id
    QList<TContentChapter> readingChapters, writingChapters; // parents before children
    QList<TContentArticle> articles;                         // in library order
    QList<TContentTopic> topics;                             // in library order

    const TContentBook *book(int id) const;
    const TContentTopic *topic(int id) const;
    // The chapter and every chapter below it, of the list its ids come from.
    static QStringList chapterAndBelow(const QList<TContentChapter> &chapters, const QString &id);
};

// Writes the content file at `path` (replacing it) in one transaction.
bool WriteServerContent(const QString &path, const TServerContent &content, QString *error);
// Reads a content file; false with a reason when it is missing or not a content file.
bool LoadServerContent(const QString &path, TServerContent &content, QString *error);
