/*
 * Pure layout arithmetic. SplitLines cuts a run of lines into per-page runs, ChoiceColumns
 * searches from the widest row of choices down for one that fits, WritingLines is a ceiling
 * division, and ReplaceBlankMarkers rewrites cloze markers and records each edit.
 */
#include "exam/LayoutRules.h"

#include <algorithm>

std::vector<TLineRun> SplitLines(int lines, int room, int pageRoom, int lineHeight)
{
    std::vector<TLineRun> runs;
    const int height = std::max(1, lineHeight);
    bool newPage = false;
    bool freshPage = false;
    while (lines > 0) {
        // With room 50, page room 100, line height 20 and 10 lines, the runs are {false,2},
        // {true,5} and {true,3}.
        int fit = std::max(0, room) / height;
        if (fit == 0 && freshPage)
            fit = 1; // a page smaller than a line still takes one
        // The current page holds no whole line: no run is emitted for it, and the next run is
        // flagged as a new page.
        if (fit == 0) {
            newPage = true;
            freshPage = true;
            room = pageRoom;
            continue;
        }
        const int taken = std::min(fit, lines);
        runs.push_back({newPage, taken});
        lines -= taken;
        newPage = true;
        freshPage = true;
        room = pageRoom;
    }
    return runs;
}

int ChoiceColumns(const std::vector<int> &widths, int start, int contentWidth, int indent, int columns)
{
    constexpr int kLastChoice = 16;
    if (start < 0 || start > kLastChoice)
        return 0;
    const int count = int(widths.size());
    // Tries the widest row first, ending at choice 16, and shrinks from there. Widths
    // {100,100,100,100} from start 0 in width 600 with indent 10 skip every row longer than four
    // choices, then fit four columns, since each 100 is below 600/4 - 10 - 16 = 124.
    for (int last = kLastChoice; last > start; --last) {
        const int columnCount = last - start + 1;
        if (count < columnCount || (columns > 1 && columnCount > columns))
            continue;
        const int room = contentWidth / columnCount - indent - 16;
        bool fits = true;
        // Only choices the question actually has are measured.
        for (int g = start; g <= last && g < count; ++g)
            fits = fits && widths[size_t(g)] < room;
        if (fits)
            return columnCount;
    }
    return 1;
}

int WritingLines(int charCount, int charsPerLine)
{
    if (charCount <= 0)
        return 0;
    const int perLine = std::max(1, charsPerLine);
    // Rounds up: 45 characters at 20 to a line gives (45 + 19) / 20 = 3. A non-positive
    // charsPerLine counts as 1.
    return (charCount + perLine - 1) / perLine;
}

std::vector<TBlankEdit> ReplaceBlankMarkers(QString &text, const QStringList &blankNumbers)
{
    std::vector<TBlankEdit> edits;
    for (int n = 180; n >= 1; --n) {
        const QString marker = QStringLiteral(";%1;").arg(n);
        // Only the first occurrence of each marker is replaced.
        const qsizetype at = text.indexOf(marker);
        if (at < 0)
            continue;
        const QString key = QString::number(n) + QLatin1Char('=');
        QString display;
        for (const QString &entry : blankNumbers) {
            if (entry.startsWith(key)) {
                display = entry.mid(key.size());
                break;
            }
        }
        const QString replacement = QLatin1Char('_') + display + QLatin1Char('_');
        text.replace(at, marker.size(), replacement);
        edits.push_back({int(at), int(marker.size()), replacement});
    }
    return edits;
}

QString AnswerLetter(int n)
{
    return n >= 1 && n <= 26 ? QString(QChar(u'A' + (n - 1))) : QString();
}
