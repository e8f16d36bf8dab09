#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace vocamo {

enum class RtfCapitals { None, All, Small };
enum class RtfVerticalAlign { Normal, Super, Sub };

// Character marks of one run of rich text as the stream states them; an empty
// family, a size of 0 or a colour of -1 means "not stated" (the view's default).
// Capitals change how letters show, not the letters.
struct RtfCharFormat
{
    QString family;
    int halfPoints = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int foreground = -1; // 0xRRGGBB
    int background = -1; // 0xRRGGBB
    RtfCapitals capitals = RtfCapitals::None;
    RtfVerticalAlign vertical = RtfVerticalAlign::Normal;
    QString link; // the target of a hyperlink field's result; empty for plain text

    friend bool operator==(const RtfCharFormat &, const RtfCharFormat &) = default;
};

enum class RtfAlignment { Default, Left, Right, Center, Justify };

// One piece of parsed content: a run of text in one format, or the end of a
// paragraph with the paragraph's alignment.
struct RtfItem
{
    enum class Kind { Text, ParagraphEnd };
    Kind kind = Kind::Text;
    QString text;
    int format = 0; // index into RtfContent::formats
    RtfAlignment alignment = RtfAlignment::Default;
};

struct RtfContent
{
    std::vector<RtfItem> items;
    std::vector<RtfCharFormat> formats{RtfCharFormat{}}; // each different format once; 0: none stated
    RtfAlignment lastAlignment = RtfAlignment::Default;  // of the unterminated last paragraph
    bool wasRtf = false; // false: the input was not RTF and was read as plain text

    QString plainText() const; // paragraphs joined by '\n'
};

// Parses RTF (or, when the input does not start with "{\rtf", plain text in UTF-8
// or GBK). Never fails: malformed, truncated or hostile input yields the text that
// could be read. Runs in time linear in the input and in bounded stack depth.
//
// Reads the text as the program that wrote it meant it to show: \'hh in the code
// page of the run's font (\fcharset) or of the document (\ansicpg, \ansi = 1252,
// \mac, \pc, \pca; GBK when the stream names none), Symbol and dingbat fonts as the
// characters they picture, East Asian runs with their associated marks (\dbch with
// \ab \ai \afs \af), hidden text (\v) left out, footnotes' marks in place and their
// text in paragraphs after the document's, list numbers of \pn groups, private-use
// bullets as "•", nested table cells apart, and of \upr only its Unicode version.
RtfContent ParseRtf(const QByteArray &data);

// The target of a field instruction such as HYPERLINK "target" (or HYPERLINK \l
// "bookmark", giving "#bookmark"); empty for any other field.
QString HyperlinkTarget(const QString &instruction);

} // namespace vocamo
