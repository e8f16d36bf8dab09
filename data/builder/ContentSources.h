#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The human-written content sources of the sample store (data/*.tsv), read and checked.
// Every problem is collected as "file:line: message" so that one run reports them all.

// Where a field's value comes from, as "path:line", for the content check's findings.
struct FieldOrigins
{
    QString symbol, usSymbol, meaning, example, translation;
};

struct WordEntry
{
    QString name;
    QString symbol;   // British transcription (WORD_SYMBOL)
    QString usSymbol; // American transcription (WORD_NEWSYMBOL)
    QString meaning;  // line breaks as CR LF
    int usage = 0;
    QString example;
    QString translation;
    QStringList synonyms;
    QStringList antonyms;
    QString explain; // English senses, line breaks as CR LF
    FieldOrigins from;
    bool handWritten = false; // above the importer's marker line in words.tsv
};

struct ExampleEntry
{
    int word = -1; // index into Content::words
    QString english;
    QString chinese;
};

struct NoteEntry
{
    int word = -1;
    QString chinese;
    QString english;
    QList<int> seeAlso; // words the note links to
};

struct BookEntry
{
    int id = 0;
    QString name;
    QList<int> words; // indexes into Content::words, in book order
    int category = 1; // 1 the word books of books.tsv; 5, 31 or 32 those of track_books.tsv
    // False when the book draws on a school or exam syllabus or is written by hand: no
    // taboo or offensive word may be in it. True for a book made of syllabus:拓展 alone.
    bool extended = false;
    QString from; // "path:line" of the book's line
};

// The syllabi a word belongs to (syllabus.tsv), in the order a learner meets them.
inline const QStringList &SyllabusNames()
{
    static const QStringList names{QStringLiteral("初中"), QStringLiteral("高考"), QStringLiteral("四级"),
                                   QStringLiteral("六级"), QStringLiteral("拓展")};
    return names;
}

struct TipEntry
{
    int layer = 0;
    int key = 0;
    QString title;
    QString caption;
    int sequence = 0;
    bool visible = false;
};

// One stored property of a screen element of the default layout (the Interface table).
struct LayoutEntry
{
    QString element;
    int property = 0; // 1 left, 2 top, 3 width, 4 height, 5 colour, 6 font size, 7 font colour
    qint64 value = 0;
};

struct IrregularEntry
{
    QString base;
    QString past;
    QString participle;
};

// One type of the exercise papers' scoring template (QuestionTypeInfo of user 12).
struct QuestionTypeEntry
{
    int type = 0;
    int sequence = 0;
    QString name;
    QString description;
    double points = 0;
    double partPoints = 0;
};

struct Content
{
    QList<WordEntry> words;
    QHash<QString, int> wordIndex; // lower-case name -> index
    QList<ExampleEntry> examples;
    QList<NoteEntry> notes;
    QList<BookEntry> books;
    // The server's own books of the study tracks (categories 5, 31, 32): in the server
    // content only, never in the store.
    QList<BookEntry> trackBooks;
    QList<TipEntry> tips;
    QList<IrregularEntry> irregulars;
    QList<LayoutEntry> layout;
    QList<QuestionTypeEntry> questionTypes;
    // syllabus.tsv: per syllabus name its words in file order; per word its level (1-5).
    QHash<QString, QList<int>> syllabusWords;
    QHash<int, int> levels;
    // unsuitable.tsv: words kept for lookup that no book may hold, with "path:line".
    QHash<int, QString> unsuitable;
    // spellings.tsv: an American spelling whose British spelling is a word of its own stays
    // for lookup only: no book may hold it (word -> "path:line").
    QHash<int, QString> secondSpellings;

    int indexOf(const QString &name) const { return wordIndex.value(name.toLower(), -1); }
};

// Reads every source file under dataDir and checks the words of every book
// (ContentCheck.h). Returns false and fills errors on any problem.
bool ReadContent(const QString &dataDir, Content &content, QStringList &errors);

// Appends generated words ("ab" + letters) until the store holds totalWords words.
void AddSyntheticWords(Content &content, int totalWords);
