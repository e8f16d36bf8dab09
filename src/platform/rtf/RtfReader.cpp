/*
 * Turns an RTF stream into content of a Qt text document. ParseRtf yields runs of text that carry
 * format indexes, plus paragraph ends. insert converts each distinct format to a QTextCharFormat
 * once, then writes the runs and paragraph breaks through a cursor inside one edit block. read
 * clears a document with undo switched off and then reuses insert. plainText skips Qt formatting
 * and returns the parsed content's own text.
 */
#include "RtfReader.h"

#include "RtfParser.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace vocamo {

namespace {

// Only marks the stream stated are set, so unstated ones (empty family, size 0, colour -1) fall
// back to what the view already shows. For example, halfPoints 21 gives a point size of 10.5.
QTextCharFormat toCharFormat(const RtfCharFormat &marks)
{
    QTextCharFormat format;
    if (!marks.family.isEmpty())
        format.setFontFamilies(QStringList{marks.family});
    if (marks.halfPoints > 0)
        format.setFontPointSize(marks.halfPoints / 2.0);
    if (marks.bold)
        format.setFontWeight(QFont::Bold);
    if (marks.italic)
        format.setFontItalic(true);
    if (marks.underline)
        format.setFontUnderline(true);
    if (marks.strike)
        format.setFontStrikeOut(true);
    if (marks.foreground >= 0)
        format.setForeground(QColor::fromRgb(QRgb(marks.foreground)));
    if (marks.background >= 0)
        format.setBackground(QColor::fromRgb(QRgb(marks.background)));
    if (marks.capitals != RtfCapitals::None)
        format.setFontCapitalization(marks.capitals == RtfCapitals::All ? QFont::AllUppercase
                                                                        : QFont::SmallCaps);
    if (marks.vertical != RtfVerticalAlign::Normal)
        format.setVerticalAlignment(marks.vertical == RtfVerticalAlign::Super
                                        ? QTextCharFormat::AlignSuperScript
                                        : QTextCharFormat::AlignSubScript);
    if (!marks.link.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(marks.link);
    }
    return format;
}

// Default falls to AlignLeft, though applyAlignment returns before calling this for Default.
Qt::Alignment toAlignment(RtfAlignment alignment)
{
    switch (alignment) {
    case RtfAlignment::Right: return Qt::AlignRight;
    case RtfAlignment::Center: return Qt::AlignHCenter;
    case RtfAlignment::Justify: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
    }
}

void applyAlignment(QTextCursor &cursor, RtfAlignment alignment)
{
    // An unstated alignment leaves the block's own alignment as it was.
    if (alignment == RtfAlignment::Default)
        return;
    QTextBlockFormat format = cursor.blockFormat();
    format.setAlignment(toAlignment(alignment));
    cursor.setBlockFormat(format);
}

} // namespace

void RtfReader::insert(QTextCursor &cursor, const QByteArray &rtf)
{
    const RtfContent content = ParseRtf(rtf);
    cursor.beginEditBlock();
    // The selection is removed inside the edit block, so the deletion and the insertion undo
    // together.
    cursor.removeSelectedText();
    // The block format at the insertion point is captured once and given to every new paragraph,
    // so an alignment set on one paragraph does not carry into the next block.
    const QTextBlockFormat paragraph = cursor.blockFormat();
    std::vector<QTextCharFormat> formats;
    // The formats are converted up front, so an item's format number indexes this vector exactly
    // as it indexes content.formats.
    formats.reserve(content.formats.size());
    for (const RtfCharFormat &marks : content.formats)
        formats.push_back(toCharFormat(marks));
    for (const RtfItem &item : content.items) {
        if (item.kind == RtfItem::Kind::Text) {
            cursor.insertText(item.text, formats[size_t(item.format)]);
        } else {
            // The alignment goes on the block being closed, before the break, because insertBlock
            // moves the cursor into the new block.
            applyAlignment(cursor, item.alignment);
            cursor.insertBlock(paragraph);
        }
    }
    // Paragraph marks last until \pard; they reach past the stream only into a
    // paragraph the stream itself started.
    if (!content.items.empty() && content.items.back().kind == RtfItem::Kind::Text)
        applyAlignment(cursor, content.lastAlignment);
    cursor.endEditBlock();
}

void RtfReader::read(const QByteArray &rtf, QTextDocument *document)
{
    // Like loading a file, reading starts the document's history afresh.
    const bool undo = document->isUndoRedoEnabled();
    // Switching undo off before clear drops the old history and keeps the insertion out of it; the
    // previous setting is restored afterwards.
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    insert(cursor, rtf);
    document->setUndoRedoEnabled(undo);
}

QString RtfReader::plainText(const QByteArray &rtf)
{
    return ParseRtf(rtf).plainText();
}

} // namespace vocamo
