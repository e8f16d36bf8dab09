#pragma once

#include <QHash>
#include <QList>
#include <QSet>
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
    // The word books are 1; the study tracks' own books 5 (综合背记), 31 (拼写), 32 (听写).
    int category = 1;
};

// A chapter of the exercise bank (catalogue kind 2), of the reading library (1) or of the
// composition library (3); "0000" is the root.
struct TContentChapter
{
    QString id, parentId, title; // the root's id is "0000"
    int sequence = 0;
};

// The exercise bank: questions and materials with their choices. Rich texts are RTF
// written as hexadecimal text, as the program stores them.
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
    // Listening items (types 1, 2 and 6): what the recording says (the builder's input, not
    // kept in the content file) and the recording itself, MP3.
    QString script;
    QByteArray recording;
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
    QList<TContentBook> books;           // in catalogue order; the first word book is a new account's book
    QHash<int, TContentWord> words;      // by id
    QList<TContentChapter> chapters;     // the exercise bank's; parents before children
    QList<TContentQuestion> questions;   // materials and questions in bank order
    QHash<int, qsizetype> questionIndex; // id -> position in questions
    QList<TContentChapter> readingChapters, writingChapters; // parents before children
    QList<TContentArticle> articles;                         // in library order
    QList<TContentTopic> topics;                             // in library order

    // Every (book, word) pair of the books, filled by indexBooks() when the content is read.
    QSet<quint64> bookWords;

    const TContentBook *book(int id) const;
    // Whether the book holds the word: by bookWords once filled, else by the book's list.
    bool bookHasWord(int bookId, int wordId) const;
    // Fills bookWords from books.
    void indexBooks();
    // The books a category offers: its own books; the word books for 0 and 1.
    QList<const TContentBook *> booksOf(int category) const;
    const TContentQuestion *question(int id) const;
    // Fills questionIndex from questions.
    void indexQuestions();
    const TContentTopic *topic(int id) const;
    // The chapter and every chapter below it, of the list its ids come from.
    static QStringList chapterAndBelow(const QList<TContentChapter> &chapters, const QString &id);
};

// Writes the content file at `path` (replacing it) in one transaction.
bool WriteServerContent(const QString &path, const TServerContent &content, QString *error);
// Reads a content file; false with a reason when it is missing or not a content file.
bool LoadServerContent(const QString &path, TServerContent &content, QString *error);
