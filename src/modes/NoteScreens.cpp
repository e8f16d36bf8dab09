#include "modes/NoteScreens.h"

#include "modes/ScreenSplit.h"
#include "platform/rtf/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace {

// The stored notes' background colour entry, 0xF2FEFF as a decimal number.
constexpr char StoredBackground[] = "15924991";

struct TLineStart
{
    int position = 0; // of the line's first character in the document
    int top = 0;      // in document pixels
};

std::vector<TLineStart> lineStarts(QTextDocument &document)
{
    std::vector<TLineStart> lines;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        const QTextLayout *text = block.layout();
        if (!text || text->lineCount() == 0) {
            lines.push_back({block.position(), int(std::floor(box.top()))});
            continue;
        }
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            lines.push_back({block.position() + line.textStart(), int(std::floor(box.top() + line.y()))});
        }
    }
    return lines;
}

} // namespace

QByteArray PrepareNote(const QByteArray &rtf, quint32 backgroundBgr)
{
    QByteArray text = rtf;
    text.replace(StoredBackground, QByteArray::number(backgroundBgr));
    text.replace("Made by", " \\par\\par Made by");
    text.replace("Marovek", " Marovek \\par");
    return text;
}

std::vector<QByteArray> CutIntoScreens(QTextDocument &document, int pageHeight)
{
    std::vector<QByteArray> screens;
    const std::vector<TLineStart> lines = lineStarts(document);
    if (lines.empty())
        return screens;
    const int documentHeight = int(std::ceil(document.size().height()));
    std::vector<int> heights;
    heights.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const int next = i + 1 < lines.size() ? lines[i + 1].top : documentHeight;
        heights.push_back(std::max(0, next - lines[i].top));
    }
    QTextCursor cursor(&document);
    const int end = document.characterCount() - 1;
    // A screen is shown as a document of its own, with the same margins around the lines.
    const int room = pageHeight - 2 * int(std::ceil(document.documentMargin()));
    size_t first = 0;
    for (const int count : SplitIntoScreens(heights, room, 0)) {
        const size_t after = first + size_t(count);
        const int from = lines[first].position;
        int to = after < lines.size() ? lines[after].position : end;
        // A screen that ends with its paragraph leaves the paragraph mark out, so that it
        // reads back without an empty paragraph at its end.
        if (to > from && document.findBlock(to).position() == to)
            --to;
        first = after;
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        if (!cursor.selectedText().trimmed().isEmpty())
            screens.push_back(vocamo::RtfWriter::write(cursor));
    }
    return screens;
}
