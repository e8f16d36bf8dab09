#include "RtfWriter.h"

#include "platform/CodePage.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vocamo {

namespace {

constexpr int kCodePage = 936;
constexpr int kCharset = 134; // GB2312, the charset of code page 936

// The resolved character marks of a run in Qt terms. halfPoints is RTF's \fs unit, twice the point
// size.
struct Marks
{
    QString family;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int foreground = -1;
    int background = -1;
    QFont::Capitalization capitals = QFont::MixedCase;
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
};

struct Run
{
    QString text;
    Marks marks;
    QString link; // a hyperlink's target, written as a HYPERLINK field
};

struct Paragraph
{
    Qt::Alignment alignment;
    std::vector<Run> runs;
};

// Uses the point size, else the pixel size at 0.75 points per pixel, else 12. The result is
// doubled, rounded and clamped to 2..3276. A 15-pixel font gives 11.25 points, then 22.5, which
// rounds to 23.
int halfPointsOf(const QFont &font)
{
    double points = font.pointSizeF();
    if (points <= 0 && font.pixelSize() > 0)
        points = font.pixelSize() * 0.75; // pixels at 96 dots per inch
    if (points <= 0)
        points = 12;
    return std::clamp(int(std::lround(points * 2)), 2, 3276);
}

// A brush with no style means no colour. Otherwise the colour's 24 RGB bits are kept and alpha is
// dropped, so a set colour is never negative and never equals -1.
int rgbOf(const QBrush &brush)
{
    return brush.style() == Qt::NoBrush ? -1 : int(brush.color().rgb() & 0xFFFFFF);
}

Marks marksOf(const QTextCharFormat &format, const QFont &documentFont)
{
    // The fragment's font is completed with the document's default font, so a run that names no
    // family or size still writes one.
    const QFont font = format.font().resolve(documentFont);
    Marks marks;
    // Takes the first listed family, or family() when the list is empty.
    marks.family = font.families().value(0, font.family());
    marks.halfPoints = halfPointsOf(font);
    // Any weight from DemiBold up counts as bold, since \b is only on or off.
    marks.bold = font.weight() >= QFont::DemiBold;
    marks.italic = font.italic();
    marks.underline = font.underline();
    marks.strike = font.strikeOut();
    marks.foreground = rgbOf(format.foreground());
    marks.background = rgbOf(format.background());
    const QFont::Capitalization capitals = font.capitalization();
    // Any other capitalization is written as none.
    if (capitals == QFont::AllUppercase || capitals == QFont::SmallCaps)
        marks.capitals = capitals;
    const QTextCharFormat::VerticalAlignment vertical = format.verticalAlignment();
    if (vertical == QTextCharFormat::AlignSuperScript || vertical == QTextCharFormat::AlignSubScript)
        marks.vertical = vertical;
    return marks;
}

// Visits blocks from the one holding from up to the last that starts at or before to. Each
// fragment is clipped to [from, to): a fragment at 10 of length 5, with from 12, gives start 12
// and end 15, so its text is mid(2, 3). A block that starts exactly at to is still visited and
// adds an empty paragraph, which is written as a trailing \par.
std::vector<Paragraph> collect(const QTextDocument &document, int from, int to)
{
    std::vector<Paragraph> paragraphs;
    const QFont documentFont = document.defaultFont();
    for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
        if (block.position() > to)
            break;
        Paragraph paragraph;
        paragraph.alignment = block.blockFormat().alignment();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start >= end)
                continue;
            Run run;
            run.text = fragment.text().mid(start - fragment.position(), end - start);
            run.marks = marksOf(fragment.charFormat(), documentFont);
            // Anchor runs keep their href, and writeParagraph writes them as a field instead of
            // plain text.
            if (fragment.charFormat().isAnchor())
                run.link = fragment.charFormat().anchorHref();
            paragraph.runs.push_back(std::move(run));
        }
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

// Builds the whole RTF in its constructor; take then moves the bytes out.
class Output
{
public:
    explicit Output(const std::vector<Paragraph> &paragraphs);
    QByteArray take() { return std::move(m_out); }

private:
    void writeHeader();
    void writeParagraph(const Paragraph &paragraph, bool first);
    void writeMarks(const Marks &marks);
    void writeLink(const Run &run);
    void writeText(const QString &text);
    void writeUnicode(QStringView character);
    void writeFontName(const QString &name);
    int fontIndex(const QString &family) const;
    int colorIndex(int rgb) const;

    // The font table in first-use order; a run's \f number is its index here.
    QStringList m_fonts;
    // Entry 0 holds -1, which \cf0 and \highlight0 name.
    std::vector<int> m_colors; // index 0 is the automatic colour
    CodePage m_gbk{kCodePage};
    QByteArray m_out;
    // The marks last written. Together with m_currentFont they are what writeMarks compares the
    // next run against.
    Marks m_current;
    int m_currentFont = -1;
    int m_skipCount = 1;
    // Stays false until the first writeMarks, which then states every mark in full instead of only
    // the changes.
    bool m_started = false;
    // The alignment whose \pard is in force. It starts as left, so left paragraphs write no \pard.
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

// Fonts and colours are gathered from all runs before anything is written, because both tables go
// in the header.
Output::Output(const std::vector<Paragraph> &paragraphs) : m_colors{-1}
{
    for (const Paragraph &paragraph : paragraphs) {
        for (const Run &run : paragraph.runs) {
            if (!m_fonts.contains(run.marks.family))
                m_fonts.append(run.marks.family);
            for (int rgb : {run.marks.foreground, run.marks.background})
                if (rgb >= 0 && std::find(m_colors.begin(), m_colors.end(), rgb) == m_colors.end())
                    m_colors.push_back(rgb);
        }
    }
    // An empty paragraph list, as for an empty selection, still gets one font, so \deff0 names an
    // entry of the table.
    if (m_fonts.isEmpty())
        m_fonts.append(QStringLiteral("SimSun"));
    writeHeader();
    for (size_t i = 0; i < paragraphs.size(); ++i)
        writeParagraph(paragraphs[i], i == 0);
    m_out += "}\r\n";
}

void Output::writeHeader()
{
    // The document code page is 936, and \deff0 makes the first collected font the default.
    m_out += "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i) {
        // Every font is declared \fnil with the GB2312 charset, so readers decode the \'hh bytes
        // of names and fallbacks as code page 936.
        m_out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + QByteArray::number(kCharset) + ' ';
        writeFontName(m_fonts.at(i));
        m_out += ";}";
    }
    m_out += "}\r\n{\\colortbl ;";
    for (size_t i = 1; i < m_colors.size(); ++i) {
        const int rgb = m_colors[i];
        // Each entry is written as three decimal components: 0x3366CC gives
        // \red51\green102\blue204.
        m_out += "\\red" + QByteArray::number((rgb >> 16) & 0xFF) + "\\green"
                 + QByteArray::number((rgb >> 8) & 0xFF) + "\\blue" + QByteArray::number(rgb & 0xFF) + ';';
    }
    // After \plain the reader holds its default marks. m_current is reset to match, with the
    // family cleared, and since m_started is still false the first run writes every mark.
    m_out += "}\r\n\\uc1\\pard\\plain";
    m_current = Marks{};
    m_current.family.clear();
}

void Output::writeParagraph(const Paragraph &paragraph, bool first)
{
    // \par goes before every paragraph except the first, so the last paragraph has no \par after
    // it.
    if (!first)
        m_out += "\\par\r\n";
    // Only the horizontal bits count. An alignment with no right, centre or justify bit writes a
    // bare \pard, which sets left. \pard resets only paragraph marks, so m_current stays valid.
    const Qt::Alignment alignment = paragraph.alignment & Qt::AlignHorizontal_Mask;
    if (alignment != m_alignment) {
        m_out += "\\pard";
        if (alignment & Qt::AlignRight)
            m_out += "\\qr";
        else if (alignment & Qt::AlignHCenter)
            m_out += "\\qc";
        else if (alignment & Qt::AlignJustify)
            m_out += "\\qj";
        m_alignment = alignment;
        // The space ends the control words before the text.
        m_out += ' ';
    }
    for (const Run &run : paragraph.runs) {
        if (run.link.isEmpty()) {
            writeMarks(run.marks);
            writeText(run.text);
        } else {
            writeLink(run);
        }
    }
}

void Output::writeLink(const Run &run)
{
    // Whatever the field's groups state (marks, \uc) ends with them.
    const Marks current = m_current;
    const int font = m_currentFont;
    const int skipCount = m_skipCount;
    const bool started = m_started;
    m_out += "{\\field{\\*\\fldinst HYPERLINK \"";
    QString target = run.link;
    // Quotes are dropped because the instruction delimits the target with them; writeText still
    // escapes backslashes and braces.
    target.remove(u'"');
    writeText(target);
    m_out += "\"}{\\fldrslt ";
    m_skipCount = skipCount;
    writeMarks(run.marks);
    writeText(run.text);
    m_out += "}}";
    m_current = current;
    m_currentFont = font;
    m_skipCount = skipCount;
    m_started = started;
}

void Output::writeMarks(const Marks &marks)
{
    QByteArray words;
    const int font = fontIndex(marks.family);
    // Each mark is written on the first run, or when it differs from the last run written. A run
    // identical to the previous one writes no control words and no space.
    if (!m_started || font != m_currentFont)
        words += "\\f" + QByteArray::number(font);
    if (!m_started || marks.halfPoints != m_current.halfPoints)
        words += "\\fs" + QByteArray::number(marks.halfPoints);
    // On the first run only the marks that are on are written, since \plain has already turned all
    // of them off. After that, only changes are written.
    const auto toggle = [&](bool now, bool before, const char *on, const char *off) {
        if (!m_started ? now : now != before)
            words += now ? on : off;
    };
    toggle(marks.bold, m_current.bold, "\\b", "\\b0");
    toggle(marks.italic, m_current.italic, "\\i", "\\i0");
    toggle(marks.underline, m_current.underline, "\\ul", "\\ulnone");
    toggle(marks.strike, m_current.strike, "\\strike", "\\strike0");
    toggle(marks.capitals == QFont::AllUppercase, m_current.capitals == QFont::AllUppercase, "\\caps",
           "\\caps0");
    toggle(marks.capitals == QFont::SmallCaps, m_current.capitals == QFont::SmallCaps, "\\scaps", "\\scaps0");
    // On the first run only a raised or lowered position is written. Later, any change is written,
    // and \nosupersub returns to normal.
    if (!m_started ? marks.vertical != QTextCharFormat::AlignNormal : marks.vertical != m_current.vertical)
        words += marks.vertical == QTextCharFormat::AlignSuperScript ? "\\super"
                 : marks.vertical == QTextCharFormat::AlignSubScript ? "\\sub"
                                                                     : "\\nosupersub";
    // A colour of -1, or one missing from the table, maps to index 0.
    if (!m_started || marks.foreground != m_current.foreground)
        words += "\\cf" + QByteArray::number(colorIndex(marks.foreground));
    if (!m_started || marks.background != m_current.background)
        words += "\\highlight" + QByteArray::number(colorIndex(marks.background));
    if (!words.isEmpty())
        m_out += words + ' ';
    m_current = marks;
    m_currentFont = font;
    m_started = true;
}

void Output::writeText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\\': m_out += "\\\\"; continue;
        case u'{': m_out += "\\{"; continue;
        case u'}': m_out += "\\}"; continue;
        case u'\t': m_out += "\\tab "; continue;
        case 0x2028: m_out += "\\line "; continue;
        case 0x00A0: m_out += "\\~"; continue;
        default: break;
        }
        if (c >= 0x20 && c < 0x7F) {
            m_out += char(c);
        } else if (c >= 0x7F && c != 0xFFFC && c != 0xFDD0 && c != 0xFDD1) {
            writeUnicode(QStringView(text).mid(i, 1));
        }
    }
}

void Output::writeUnicode(QStringView character)
{
    const char16_t c = character.at(0).unicode();
    // Surrogate halves, and any character for which encode gives no bytes, fall back to a single
    // '?'.
    QByteArray fallback = QChar::isSurrogate(c) ? QByteArray() : m_gbk.encode(character);
    if (fallback.isEmpty())
        fallback = "?";
    if (fallback.size() != m_skipCount) {
        m_skipCount = int(fallback.size());
        m_out += "\\uc" + QByteArray::number(m_skipCount) + ' ';
    }
    m_out += "\\u" + QByteArray::number(int(qint16(c)));
    for (char byte : fallback) {
        const auto b = static_cast<unsigned char>(byte);
        // Fallback bytes that are ASCII and not RTF specials are written as they are; the rest
        // become \'hh, so 0xD6 becomes \'d6.
        if (b < 0x80 && b != '\\' && b != '{' && b != '}')
            m_out += char(b);
        else
            m_out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
    }
}

void Output::writeFontName(const QString &name)
{
    // Font names are written in GBK like the charset says; \u only for the rest.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        // Semicolons would end the table entry, so they are skipped, and so are control
        // characters.
        if (c == u';' || c < 0x20)
            continue;
        if (c == u'\\' || c == u'{' || c == u'}') {
            m_out += '\\';
            m_out += char(c);
        } else if (c < 0x80) {
            m_out += char(c);
        } else if (const QByteArray bytes =
                       QChar::isSurrogate(c) ? QByteArray() : m_gbk.encode(QStringView(name).mid(i, 1));
                   !bytes.isEmpty()) {
            for (char byte : bytes)
                m_out +=
                    "\\'" + QByteArray::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0');
        } else {
            writeUnicode(QStringView(name).mid(i, 1));
        }
    }
}

int Output::fontIndex(const QString &family) const
{
    // A family missing from the table maps to font 0.
    return std::max(0, int(m_fonts.indexOf(family)));
}

int Output::colorIndex(int rgb) const
{
    // -1 means no colour and maps to the automatic entry.
    if (rgb < 0)
        return 0;
    const auto found = std::find(m_colors.begin(), m_colors.end(), rgb);
    return found == m_colors.end() ? 0 : int(found - m_colors.begin());
}

QByteArray writeRange(const QTextDocument &document, int from, int to)
{
    return Output(collect(document, from, to)).take();
}

} // namespace

QByteArray RtfWriter::write(const QTextDocument &document)
{
    // characterCount includes the document's final paragraph separator; subtracting one stops the
    // range before it.
    return writeRange(document, 0, document.characterCount() - 1);
}

QByteArray RtfWriter::write(const QTextCursor &selection)
{
    const QTextDocument *document = selection.document();
    // With no document or an empty selection, the output is the header with the single default
    // font and no paragraphs.
    if (!document || !selection.hasSelection())
        return Output({}).take();
    return writeRange(*document, selection.selectionStart(), selection.selectionEnd());
}

} // namespace vocamo
