#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The arithmetic of the question layout, free of any measuring: how lines spread over
// pages, how many equal columns a row of choices takes, the writing lines of a written
// answer and the numbered blanks of a cloze text.

// The letter of answer n: "A" for 1 up to "Z" for 26, empty for anything else.
QString AnswerLetter(int n);

// One run of lines on one page; every run but possibly the first begins a new page.
struct TLineRun
{
    bool NewPage = false; // the page is finished before the run
    int Lines = 0;

    friend bool operator==(const TLineRun &, const TLineRun &) = default;
};

// How `lines` lines of `lineHeight` pixels spread over pages when `room` pixels are left
// on the current page and a fresh page holds `pageRoom`. A page too small for one line
// still takes one, so the split always ends.
std::vector<TLineRun> SplitLines(int lines, int room, int pageRoom, int lineHeight);

// The number of equal columns for the row of choices that begins with choice `start`
// (0-based; widths holds the text width of every choice of the question): the most
// columns, up to 17 - start, such that each choice of the row is narrower than its column
// (column width contentWidth / columns, less indent + 16), the question has at least that
// many choices and, once an earlier row fixed `columns` above 1, no more than it. 1 when
// nothing fits beside the first; 0 when start lies beyond the seventeenth choice.
int ChoiceColumns(const std::vector<int> &widths, int start, int contentWidth, int indent, int columns);

// Writing lines for an answer of charCount characters, charsPerLine to a line.
int WritingLines(int charCount, int charsPerLine);

// One replacement made in a cloze text.
struct TBlankEdit
{
    int Position = 0;
    int Length = 0;
    QString Text;

    friend bool operator==(const TBlankEdit &, const TBlankEdit &) = default;
};

// Replaces, for n from 180 down to 1, the first ";n;" of text by "_" + the display number
// of blank n + "_" (blankNumbers holds "n=display"; an unknown n shows "__"). Returns the
// replacements in the order made, positions in the text as it was at that moment.
std::vector<TBlankEdit> ReplaceBlankMarkers(QString &text, const QStringList &blankNumbers);
