#pragma once

#include <QHash>
#include <QList>
#include <QString>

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
    // The word books are 1; the study tracks' own books 5 (综合背记), 31 (拼写), 32 (听写).
    int category = 1;
};

// The exercise bank: chapters (catalogue kind 2), questions and materials with their
// choices. Rich texts are RTF written as hexadecimal text, as the program stores them.
struct TContentChapter
{
    QString id, parentId, title; // the root's id is "0000"
    int sequence = 0;
};

struct TContentChoice
{
    int index = 0;  // from 1
    QString text;   // plain text
    QString stream; // RTF, hexadecimal
};

struct TContentQuestion
{
    int id = 0, materialId = 0, qnum1 = 0, type = 0, number = 0, suiteFlag = 0, order = 0, keyIndex = 0,
        subType = 0, charCount = 0, versatile = 0;
    QString content, explain, modelAnswer; // RTF, hexadecimal
    QString hash;
    QString chapterId;
    QString title;   // a short plain-text line for the question lists
    QString subject; // the chapter's title
    QList<TContentChoice> choices;
};

struct TServerContent
{
    QList<TContentBook> books;           // in catalogue order; the first word book is a new account's book
    QHash<int, TContentWord> words;      // by id
    QList<TContentChapter> chapters;     // parents before children
    QList<TContentQuestion> questions;   // materials and questions in bank order
    QHash<int, qsizetype> questionIndex; // id -> position in questions

    const TContentBook *book(int id) const;
    // The books a category offers: its own books; the word books for 0 and 1.
    QList<const TContentBook *> booksOf(int category) const;
    const TContentQuestion *question(int id) const;
    // Fills questionIndex from questions.
    void indexQuestions();
};

// Writes the content file at `path` (replacing it) in one transaction.
bool WriteServerContent(const QString &path, const TServerContent &content, QString *error);
// Reads a content file; false with a reason when it is missing or not a content file.
bool LoadServerContent(const QString &path, TServerContent &content, QString *error);
