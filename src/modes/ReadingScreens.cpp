/*
 * Works out how many text lines fit in a reading view, cuts a laid-out article document into
 * screens of whole lines, and names the hardness scores. LinesPerScreen gives the line count per
 * screen, and CutIntoLineScreens uses that count to turn the document into ranges of characters,
 * each with its own RTF copy.
 */
#include "modes/ReadingScreens.h"

#include "platform/rtf/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

// Ten pixels of the view are kept back before dividing. Example: viewHeight 410 and lineHeight 20
// give 400 / 20 = 20 lines; viewHeight 5 gives -5 / 20 = 0, which is raised to 1.
int LinesPerScreen(int viewHeight, int lineHeight)
{
    if (lineHeight <= 0)
        return 1;
    return std::max(1, (viewHeight - 10) / lineHeight);
}

std::vector<TScreenCut> CutIntoLineScreens(QTextDocument &document, int linesPerScreen)
{
    std::vector<TScreenCut> screens;
    linesPerScreen = std::max(1, linesPerScreen);
    (void)document.documentLayout()->documentSize(); // lays every block out
    // Holds the document position of the first character of every laid-out line, in document
    // order; a block with no lines adds its own position once.
    std::vector<int> starts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout || layout->lineCount() == 0) {
            starts.push_back(block.position());
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i)
            starts.push_back(block.position() + layout->lineAt(i).textStart());
    }
    QTextCursor cursor(&document);
    // Leaves out the final paragraph separator that every QTextDocument ends with.
    const int end = document.characterCount() - 1;
    // Each screen starts at a line start and runs to the start of the line linesPerScreen further
    // on. Example: with 2 lines per screen and starts {0, 5, 12}, the screens are [0, 12) and [12,
    // end).
    for (size_t first = 0; first < starts.size(); first += size_t(linesPerScreen)) {
        const size_t after = first + size_t(linesPerScreen);
        int to = after < starts.size() ? starts[after] : end;
        // A screen that ends with its paragraph leaves the paragraph mark out, so that it
        // reads back without an empty paragraph at its end.
        if (to > starts[first] && document.findBlock(to).position() == to)
            --to;
        cursor.setPosition(starts[first]);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        // A screen made only of blanks or empty paragraphs is dropped, so the screen count can be
        // smaller than the line count divided by linesPerScreen.
        if (!cursor.selectedText().trimmed().isEmpty())
            screens.push_back(TScreenCut{starts[first], to, vocamo::RtfWriter::write(cursor)});
    }
    if (screens.empty())
        screens.emplace_back();
    return screens;
}

QString HardnessName(int hardness)
{
    // Scores 2 to 5 share one name; 0, negative and larger values fall to the default name.
    switch (hardness) {
    case 1: return QStringLiteral("容易");
    case 2:
    case 3:
    case 4:
    case 5: return QStringLiteral("困难");
    default: return QStringLiteral("未定");
    }
}
