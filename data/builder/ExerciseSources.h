#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct Content;
struct TServerContent;

// The exercise bank: the hand-written chapters of data/exercises/*.txt (format in
// data/README.md) and questions generated from the word list, put into the reference
// server's content as chapters, materials, questions and choices with RTF texts in
// hexadecimal text.

// Inline markup to RTF: **bold**, __underlined__, *italic*, {n} as the blank marker ";n;",
// three or more underscores kept as they are; line breaks as paragraphs.
QByteArray MarkupRtf(const QString &text, bool centredTitle = false, const QString &title = {});
// The same text without markup (blanks as "(n)"), for lists and measuring.
QString MarkupPlain(const QString &text);

// Reads every *.txt of dir in name order into bank (chapters, materials, questions). Every
// problem is added to errors as "file:line: message"; false when there was any.
bool ReadExercises(const QString &dir, TServerContent &bank, QStringList &errors);

// Adds vocabulary and phonetics questions made from the words (meanings, phonetic
// transcriptions, example sentences): at most perKind questions of each kind.
void AddGeneratedExercises(const Content &content, TServerContent &bank, int perKind);
