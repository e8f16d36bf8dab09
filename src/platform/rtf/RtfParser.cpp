/*
 * Turns an RTF byte stream, or plain text when the data does not start with "{\rtf", into
 * RtfContent: a list of text runs carrying format indices, paragraph ends, and a table of distinct
 * formats. Parser reads the bytes once. A brace saves or restores a GroupState copy. Control words
 * change the marks or switch the destination. \'hh escapes and high bytes are buffered and decoded
 * in the code page of the current font. emitText routes decoded text by destination: font names,
 * list labels and field instructions are collected separately, and body text builds up in m_run.
 * That run is split between the Latin and East Asian formats and flushed whenever its format or
 * destination changes. Footnote text is gathered apart and appended after the body, and list
 * numbers are generated from counters kept per list and level.
 */
#include "RtfParser.h"

#include "SymbolFonts.h"
#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace vocamo {

namespace {

// Once 256 groups are stacked, a further '{' only increments m_overflowDepth and its '}' only
// decrements it, so marks set inside such groups stay in force after they close.
constexpr int kMaxDepth = 256;      // deeper groups share their parent's state
// controlSequence keeps at most 33 characters of a word, so a longer word is detected by its size
// and dropped along with its parameter.
constexpr int kMaxWordLength = 32;  // longer control words are not real ones
// Example: \fs99999999999 reads only its first ten digits, 9999999999, which kParamLimit caps at
// 2000000000; the cap keeps a negated value inside int.
constexpr int kMaxParamDigits = 10; // more digits are read but do not count
constexpr qint64 kParamLimit = 2000000000;
constexpr int kMaxSkipCount = 64;    // \ucN
// \fs and \afs values are clamped to 0..3276 half points, so \fs9000 becomes 3276.
constexpr int kMaxHalfPoints = 3276; // 1638 points, the largest size rich edits allow
constexpr int kMaxFontNameLength = 128;
constexpr int kMaxLabelLength = 64;                  // text before and after a list number
// Used until \ansicpg, \ansi, \mac, \pc or \pca sets another code page, and also as the fallback
// for plain text that is not valid UTF-8.
constexpr int kDefaultCodePage = 936;                // of a stream that names no character set
constexpr int kMaxFieldInstruction = 2048;           // characters of a field instruction kept
// Marks a symbol-charset font whose name symbolFontFor maps to Dingbats; flushBytes and putUnicode
// then translate through the Dingbats table instead of the Symbol one.
constexpr int kDingbatCodePage = -CodePage::kSymbol; // a symbol font of pictures

// Where the current group's text and control words go; Skip drops everything until the group that
// entered it closes.
enum class Destination {
    Body,
    Footnote, // document text kept for after the body
    FontTable,
    ColorTable,
    Numbering,        // {\*\pn ...}: the paragraph's list number
    NumberingBefore,  // {\pntxtb ...}
    NumberingAfter,   // {\pntxta ...}
    NestedTableProps, // {\*\nesttableprops ...}: only its \nestrow counts
    FieldInstruction, // {\*\fldinst ...}: read for a hyperlink's target
    Skip
};

// What kind of text the marks that follow are for (\loch, \hich, \dbch, \rtlch).
enum class RunType { Default, Latin, EastAsian, Complex };

// Weak covers characters such as spaces and punctuation that take the marks of the text around
// them.
enum class Script { Weak, Latin, EastAsian };

enum class NumberStyle { Decimal, UpperRoman, LowerRoman, UpperLetter, LowerLetter, Bullet, None };

// Copied onto m_stack at each '{' and restored at the matching '}', so every mark or destination
// set inside a group ends with that group.
struct GroupState
{
    Destination destination = Destination::Body;
    // -1 means no \f was given; a number that is not in m_fonts leaves the format with no family.
    int font = -1;
    // 0 means no size was stated.
    int halfPoints = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;     // \v
    bool suppressed = false; // inside \upr but not its \ud
    bool label = false;      // inside \listtext or \pntext
    RtfCapitals capitals = RtfCapitals::None;
    RtfVerticalAlign vertical = RtfVerticalAlign::Normal;
    int foreground = 0; // colour table indices; 0 is the automatic colour
    int background = 0;
    // The associated marks of East Asian text; -1 (0 for the size): as the others.
    int asianFont = -1;
    int asianHalfPoints = 0;
    int asianBold = -1;
    int asianItalic = -1;
    RunType runType = RunType::Default;
    int skipCount = 1; // \ucN
    RtfAlignment alignment = RtfAlignment::Default;
    // Together with the {\*\pn} level, this keys m_counters; -1 groups all paragraphs that have no
    // \ls.
    int listOverride = -1; // \lsN of the paragraph
    QString link;          // inside a hyperlink field's result
};

// A font table entry; charset stays -1 when \fcharset is absent, and commitFont sets codePage from
// it.
struct FontEntry
{
    QString name;
    int charset = -1;
    int codePage = 0; // 0: the document's
};

// A paragraph's list number as a {\*\pn} group states it.
struct Numbering
{
    NumberStyle style = NumberStyle::Decimal;
    // The first number a (list, level) counter gives, taken from \pnstart.
    int start = 1;
    // Clamped to 0..9 by \pnlvl; deeper levels sort after shallower ones in m_counters.
    int level = 0;
    // \pnf: the font whose code page decodes the label's bytes; -1 means the text's own font.
    int font = -1;
    QString before;
    QString after;
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for a character that is not a hex digit; controlSymbol then treats the escape as
// malformed and consumes nothing.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isText(Destination destination)
{
    return destination == Destination::Body || destination == Destination::Footnote;
}

// Destinations whose content is not document text.
bool isSkippedDestination(std::string_view word)
{
    // These groups are dropped even when they lack \*; std::find scans the whole list, and the
    // declared size must match the number of names.
    static constexpr std::array<std::string_view, 43> names = {
        "annotation", "atnauthor",    "atndate",
        "atnid",      "author",       "bkmkend",
        "bkmkstart",  "buptim",       "colorschememapping",
        "comment",    "creatim",      "datastore",
        "doccomm",    "filetbl",      "footer",
        "footerf",    "footerl",      "footerr",
        "generator",  "header",       "headerf",
        "headerl",    "headerr",      "info",
        "keywords",   "latentstyles", "listoverridetable",
        "listtable",  "nonesttables", "nonshppict",
        "object",     "operator",     "pict",
        "printim",    "revtbl",       "revtim",
        "rsidtbl",    "stylesheet",   "subject",
        "tc",         "template",     "themedata",
        "xe"};
    return std::find(names.begin(), names.end(), word) != names.end();
}

// Destinations we read (their text is document text or a table we parse).
bool isKnownDestination(std::string_view word)
{
    // After \* a word outside this list makes controlWord skip the whole group, as RTF requires
    // for unknown ignorable destinations.
    return word == "fonttbl" || word == "colortbl" || word == "fldrslt" || word == "fldinst" || word == "ud"
           || word == "upr" || word == "pntext" || word == "listtext" || word == "field" || word == "footnote"
           || word == "pn" || word == "pntxtb" || word == "pntxta" || word == "nesttableprops"
           || isSkippedDestination(word);
}

char16_t specialCharacter(std::string_view word)
{
    struct Named
    {
        std::string_view name;
        char16_t character;
    };
    // 0 is the result for any word not listed, and the caller tests it as false; \line gives
    // U+2028, and cells end as tabs.
    static constexpr std::array<Named, 16> table = {{{"line", 0x2028},
                                                     {"tab", u'\t'},
                                                     {"cell", u'\t'},
                                                     {"nestcell", u'\t'},
                                                     {"emdash", 0x2014},
                                                     {"endash", 0x2013},
                                                     {"bullet", 0x2022},
                                                     {"lquote", 0x2018},
                                                     {"rquote", 0x2019},
                                                     {"ldblquote", 0x201C},
                                                     {"rdblquote", 0x201D},
                                                     {"emspace", 0x2003},
                                                     {"enspace", 0x2002},
                                                     {"qmspace", 0x2005},
                                                     {"zwj", 0x200D},
                                                     {"zwnj", 0x200C}}};
    for (const Named &n : table)
        if (n.name == word)
            return n.character;
    return 0;
}

NumberStyle numberStyle(std::string_view word)
{
    if (word == "pnucrm")
        return NumberStyle::UpperRoman;
    if (word == "pnlcrm")
        return NumberStyle::LowerRoman;
    if (word == "pnucltr")
        return NumberStyle::UpperLetter;
    if (word == "pnlcltr")
        return NumberStyle::LowerLetter;
    return NumberStyle::Decimal; // \pndec, \pncard, \pnord and the East Asian counting styles
}

QString romanNumber(int n)
{
    static constexpr std::array<std::pair<int, const char *>, 13> parts = {{{1000, "m"},
                                                                            {900, "cm"},
                                                                            {500, "d"},
                                                                            {400, "cd"},
                                                                            {100, "c"},
                                                                            {90, "xc"},
                                                                            {50, "l"},
                                                                            {40, "xl"},
                                                                            {10, "x"},
                                                                            {9, "ix"},
                                                                            {5, "v"},
                                                                            {4, "iv"},
                                                                            {1, "i"}}};
    // Greedy subtraction, largest part first: 1994 gives m (994 left), cm (94), xc (4), iv, so
    // "mcmxciv".
    QString out;
    for (const auto &[value, letters] : parts)
        for (; n >= value; n -= value)
            out += QLatin1String(letters);
    return out;
}

QString letterNumber(int n) // 1 = a, 26 = z, 27 = aa
{
    QString out;
    // Bijective base 26: 28 gives (27 % 26) = 'b', then n = 27 / 26 = 1 gives 'a' in front, so
    // "ab"; 27 gives "aa".
    for (; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'a' + (n - 1) % 26));
    return out;
}

QString formatNumber(NumberStyle style, int n)
{
    switch (style) {
    case NumberStyle::UpperRoman:
    case NumberStyle::LowerRoman:
        // Roman numerals only cover 1..3999; 0, negative numbers and 4000 or more fall through to
        // decimal digits.
        if (n > 0 && n < 4000) {
            const QString roman = romanNumber(n);
            return style == NumberStyle::UpperRoman ? roman.toUpper() : roman;
        }
        break;
    // Letters need a positive number; 0 and negative values stay in decimal.
    case NumberStyle::UpperLetter: return n > 0 ? letterNumber(n).toUpper() : QString::number(n);
    case NumberStyle::LowerLetter: return n > 0 ? letterNumber(n) : QString::number(n);
    default: break;
    }
    return QString::number(n);
}

// East Asian characters take the associated marks of \dbch text.
bool isEastAsian(char16_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF)
           || (c >= 0xD840 && c <= 0xD87F) // high surrogates of the ideographs beyond the first plane
           || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

Script scriptOf(char16_t c)
{
    // In ASCII only letters and digits count as Latin; spaces, punctuation and controls are Weak.
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
                   ? Script::Latin
                   : Script::Weak;
    if (isEastAsian(c))
        return Script::EastAsian;
    // Surrogate halves are Weak here; the ideograph high surrogates were already caught by
    // isEastAsian.
    return QChar::isLetterOrNumber(c) && !QChar::isSurrogate(c) ? Script::Latin : Script::Weak;
}

// Makes a run's text safe for a text document: no control characters, no
// characters the document reserves for its own structure, no lone surrogates.
QString sanitized(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A complete surrogate pair is copied as two units; a high surrogate with no low one after
        // it becomes U+FFFD.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                out.append(text.at(i));
                out.append(text.at(++i));
            } else {
                out.append(QChar(0xFFFD));
            }
            continue;
        }
        // Lone low surrogates and the listed code points are replaced by U+FFFD rather than
        // dropped, so the text keeps its length.
        if (QChar::isLowSurrogate(c) || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == 0xFFFE
            || c == 0xFFFF) {
            out.append(QChar(0xFFFD));
        } else if (c == 0x2029) {
            out.append(QChar(0x2028));
        } else if (c >= 0x20 || c == u'\t') {
            out.append(QChar(c));
        }
    }
    return out;
}

// Lets m_formatIndex look formats up by value, so runs with identical marks share one index in
// m_content.formats.
struct FormatHash
{
    size_t operator()(const RtfCharFormat &f) const
    {
        return qHashMulti(0, f.family, f.halfPoints, f.bold, f.italic, f.underline, f.strike, f.foreground,
                          f.background, int(f.capitals), int(f.vertical));
    }
};

RtfItem paragraphEnd(RtfAlignment alignment)
{
    RtfItem item;
    item.kind = RtfItem::Kind::ParagraphEnd;
    item.alignment = alignment;
    return item;
}

// Text that is empty counts as blank, because all_of over an empty range is true.
bool isBlank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// One per parse; its members are grouped by what they serve, not packed.
} // namespace

// The target of a HYPERLINK field instruction: the first argument that is not a switch or
// a switch's argument (\o and \t take one), quotes removed; "#" + the bookmark for a link
// within the document (\l). Empty for other fields.
QString HyperlinkTarget(const QString &instruction)
{
    // Example: 'HYPERLINK \l "top"' sets local and gives "#top"; 'HYPERLINK \o "tip" page.htm'
    // skips "tip" as \o's argument and gives "page.htm".
    QStringView rest = QStringView(instruction).trimmed();
    static const QString keyword = QStringLiteral("HYPERLINK");
    if (!rest.startsWith(keyword, Qt::CaseInsensitive))
        return {};
    rest = rest.mid(keyword.size());
    bool local = false;
    bool skipNext = false;
    while (true) {
        rest = rest.trimmed();
        if (rest.isEmpty())
            return {};
        QString argument;
        if (rest.front() == u'"') {
            const qsizetype close = rest.indexOf(u'"', 1);
            // A quote with no closing quote takes the rest of the instruction as the argument and
            // ends the scan.
            argument = rest.mid(1, close < 0 ? -1 : close - 1).toString();
            rest = close < 0 ? QStringView() : rest.mid(close + 1);
        } else {
            qsizetype end = 0;
            while (end < rest.size() && !rest.at(end).isSpace())
                ++end;
            argument = rest.left(end).toString();
            rest = rest.mid(end);
        }
        if (skipNext) {
            skipNext = false;
            continue;
        }
        if (argument.startsWith(u'\\')) {
            local = local || argument == QLatin1String("\\l");
            skipNext = argument == QLatin1String("\\o") || argument == QLatin1String("\\t");
            continue;
        }
        // An empty quoted argument ("") does not count as the target; the scan moves on to the
        // next one.
        if (argument.isEmpty())
            continue;
        return local ? QLatin1Char('#') + argument : argument;
    }
}

namespace {

// Holds the whole parse state for one stream; run() may be called only once, because it moves
// m_content out.
class Parser // NOLINT(clang-analyzer-optin.performance.Padding)
{
public:
    explicit Parser(const QByteArray &data) : m_pos(data.constData()), m_end(data.constData() + data.size())
    {}

    RtfContent run();

private:
    void openGroup();
    bool closeGroup(); // false when the outermost group closed
    void leaveGroup(const GroupState &inner);
    void controlSequence();
    void controlWord(std::string_view word, bool hasParam, int param);
    bool characterWord(std::string_view word, bool hasParam, int param);
    void numberingWord(std::string_view word, bool hasParam, int param);
    void controlSymbol(char c);
    void literal(unsigned char c);
    void literalSpan(const char *begin, const char *end);
    void addByte(unsigned char byte);
    void flushBytes();
    void put(char16_t c);
    void putUnicode(char16_t c);
    void emitText(QStringView text);
    void emitLatin1(std::string_view text);
    bool startText(); // false when text here is not shown
    void appendByScript(QStringView text);
    void useFormat(int kind); // 0: the Latin marks, 1: the East Asian ones
    void refreshFormats();
    void endParagraph();
    void flushRun();
    void commitFont();
    void commitColor();
    void skipBinary(qint64 count);
    void startLabel();
    void endLabel();
    void emitNumberLabel();
    void endFootnote(RtfAlignment lastAlignment);
    void appendFootnotes();
    RtfCharFormat currentFormat(Script script) const;
    int fontOfText() const;
    int currentCodePage() const;
    const CodePage &codePage(int number);
    bool suppressed() const
    {
        return m_state.hidden || m_state.suppressed || m_state.destination == Destination::NestedTableProps;
    }
    std::vector<RtfItem> &target()
    {
        return m_state.destination == Destination::Footnote ? m_footnotes : m_content.items;
    }

    const char *m_pos;
    const char *m_end;
    // The saved states of the enclosing groups; m_state is the innermost group's live state.
    std::vector<GroupState> m_stack;
    GroupState m_state;
    // The number of open groups beyond kMaxDepth that have no saved state.
    int m_overflowDepth = 0;
    // Set by \*; it applies only to the control word right after it and is cleared by any brace.
    bool m_ignorableNext = false;
    int m_pendingSkip = 0;

    int m_documentCodePage = kDefaultCodePage;
    bool m_codePageStated = false; // \ansicpg was given
    // Set by \deff; \plain restores the text font to it.
    int m_defaultFont = -1;

    QByteArray m_bytes; // \'hh and raw bytes waiting to be decoded
    // The code page the bytes in m_bytes were gathered under; a byte under another code page
    // forces a flush first.
    int m_bytesCodePage = 0;
    // Set after a lead byte of a double-byte code page, so the next byte joins it even when it is
    // ASCII.
    bool m_expectTrailByte = false;

    std::map<int, FontEntry> m_fonts;
    int m_fontNumber = -1; // entry being read in the font table
    FontEntry m_fontEntry;
    bool m_fontEntryOpen = false;

    // Packed as 0xRRGGBB; index 0 of the table is never read as a colour by currentFormat.
    std::vector<int> m_colors; // -1: automatic
    int m_red = 0, m_green = 0, m_blue = 0;
    // An entry with no \red, \green or \blue, such as a bare ";", becomes -1, the automatic
    // colour.
    bool m_colorStated = false;

    // The run being collected: its text, its marks and the script they are for.
    QString m_fieldInstruction; // of the innermost field read so far

    // Cleared by flushRun; it holds only text that has not been given an item yet.
    QString m_run;
    RtfCharFormat m_runFormat;
    int m_runFormatIndex = 0; // of m_runFormat in m_content.formats
    // Seeded so that the default format maps to index 0, matching the initial m_runFormatIndex.
    std::unordered_map<RtfCharFormat, int, FormatHash> m_formatIndex{{RtfCharFormat{}, 0}};
    int m_runKind = -1;                  // which of the two formats below the run has; -1: unknown
    Script m_lastScript = Script::Latin; // of the last letter, for the marks of what follows it
    // Set whenever marks, fonts or colours change; the next text calls refreshFormats before it is
    // appended.
    bool m_formatDirty = true;
    RtfCharFormat m_latinFormat;
    RtfCharFormat m_asianFormat;
    // When false, all text uses m_latinFormat and appendByScript skips the per-character script
    // split.
    bool m_asianDiffers = false;

    // Footnotes: their text goes after the document's.
    std::vector<RtfItem> m_footnotes;
    // Counts \chftn marks in the body; a footnote's own \chftn repeats the current count.
    int m_footnoteCount = 0;

    // List numbers.
    Numbering m_numbering;        // of the {\*\pn} group being read
    // Set when a {\*\pn} group closes and no label was shown; startText or endParagraph then emits
    // the number once.
    bool m_numberPending = false; // the paragraph's number is shown before its text
    bool m_paragraphNumbered = false;
    bool m_labelShown = false; // the paragraph's \listtext or \pntext showed a label
    // The index in target() where the current \listtext or \pntext label began.
    size_t m_labelStart = 0;
    // Ordered by (list, level), so one list's deeper levels sit together for erasing, and keys
    // with list -1 come before all real lists.
    std::map<std::pair<int, int>, int> m_counters; // (list, level) -> last number

    RtfContent m_content;
    std::map<int, std::unique_ptr<CodePage>> m_codePages;
};

RtfContent Parser::run()
{
    m_content.wasRtf = true;
    // Set once the outermost group closes; bytes after it are not read.
    bool closed = false;
    while (m_pos < m_end && !closed) {
        const char c = *m_pos;
        if (c == '{') {
            ++m_pos;
            openGroup();
        } else if (c == '}') {
            ++m_pos;
            closed = !closeGroup();
        } else if (c == '\\') {
            controlSequence();
        } else if (c == '\r' || c == '\n') {
            ++m_pos;
        } else {
            // A whole span of plain bytes is handed over at once, so ASCII text can take
            // literalSpan's fast path.
            const char *begin = m_pos;
            while (m_pos < m_end && *m_pos != '{' && *m_pos != '}' && *m_pos != '\\' && *m_pos != '\r'
                   && *m_pos != '\n')
                ++m_pos;
            literalSpan(begin, m_pos);
        }
    }
    flushBytes();
    // A stream cut off inside the font table still records its last entry.
    if (m_state.destination == Destination::FontTable)
        commitFont();
    const RtfAlignment lastAlignment = m_state.alignment;
    // Groups still open are closed one by one so leaveGroup ends their labels, footnotes and
    // numbering; nothing is unwound while overflow groups remain open.
    while (!m_stack.empty() && m_overflowDepth == 0) {
        // An unterminated stream: close what is open so footnotes and labels end.
        const GroupState inner = m_state;
        flushRun();
        m_state = m_stack.back();
        m_stack.pop_back();
        leaveGroup(inner);
    }
    flushRun();
    // When the document group did close, closeGroup has already recorded its alignment.
    if (!closed)
        m_content.lastAlignment = lastAlignment;
    appendFootnotes();
    return std::move(m_content);
}

void Parser::openGroup()
{
    flushBytes();
    m_pendingSkip = 0;
    m_ignorableNext = false;
    if (m_stack.size() >= size_t(kMaxDepth)) {
        ++m_overflowDepth;
        return;
    }
    m_stack.push_back(m_state);
}

bool Parser::closeGroup()
{
    flushBytes();
    m_pendingSkip = 0;
    m_ignorableNext = false;
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return true;
    }
    // An unmatched '}' at the top level ends the parse, as if the document group had closed.
    if (m_stack.empty())
        return false;
    if (m_state.destination == Destination::FontTable)
        commitFont();
    // Closing the last saved state means the document group itself is ending.
    if (m_stack.size() == 1)
        m_content.lastAlignment = m_state.alignment; // the document group ends here
    const GroupState inner = m_state;
    // The run carries on across the brace when the destination and the label flag are unchanged;
    // format changes are handled through m_formatDirty.
    if (inner.destination != m_stack.back().destination || inner.label != m_stack.back().label)
        flushRun();
    m_state = m_stack.back();
    m_stack.pop_back();
    leaveGroup(inner);
    // The restored state may have different marks, so the formats are recomputed before the next
    // text.
    m_formatDirty = true;
    return !m_stack.empty();
}

// What ends with a group: a footnote, a list label, a {\*\pn} group.
void Parser::leaveGroup(const GroupState &inner)
{
    // The label ends when its group closes back into text of the same destination, not when a
    // group nested inside it closes.
    if (inner.label && !m_state.label && inner.destination == m_state.destination
        && isText(m_state.destination))
        endLabel();
    if (inner.destination == Destination::Footnote && m_state.destination != Destination::Footnote)
        endFootnote(inner.alignment);
    if (inner.destination == Destination::Numbering && isText(m_state.destination)) {
        // A {\*\pn} number is shown only when no \listtext or \pntext label has already shown one;
        // a \pnlvlcont paragraph shows none.
        m_numberPending = !m_labelShown && m_numbering.style != NumberStyle::None;
        m_paragraphNumbered = m_numbering.style != NumberStyle::None;
    }
}

void Parser::controlSequence()
{
    ++m_pos; // the backslash
    if (m_pos >= m_end)
        return;
    const char c = *m_pos;
    if (!isLetter(c)) {
        ++m_pos;
        controlSymbol(c);
        return;
    }
    const char *start = m_pos;
    while (m_pos < m_end && isLetter(*m_pos))
        ++m_pos;
    // At most 33 characters are kept; the size check below drops longer words after their
    // parameter is consumed.
    const std::string_view word(start, size_t(std::min<ptrdiff_t>(m_pos - start, kMaxWordLength + 1)));
    bool negative = false;
    // A '-' counts as a sign only when a digit follows, so \foo- leaves the '-' as text.
    if (m_pos + 1 < m_end && *m_pos == '-' && isDigit(m_pos[1])) {
        negative = true;
        ++m_pos;
    }
    bool hasParam = false;
    qint64 value = 0;
    int digits = 0;
    while (m_pos < m_end && isDigit(*m_pos)) {
        hasParam = true;
        if (digits++ < kMaxParamDigits)
            value = std::min<qint64>(value * 10 + (*m_pos - '0'), kParamLimit);
        ++m_pos;
    }
    // One space after a control word is its delimiter and is consumed, not shown.
    if (m_pos < m_end && *m_pos == ' ')
        ++m_pos;
    const int param = int(negative ? -value : value);
    if (word.size() > size_t(kMaxWordLength))
        return; // not a control word anyone writes; its parameter is consumed with it
    controlWord(word, hasParam, param);
}

void Parser::controlSymbol(char c)
{
    if (c == '\'') {
        int value = -1;
        // Both hex digits are needed; in \'zz nothing is consumed and "zz" is read as text.
        if (m_pos + 1 < m_end) {
            const int high = hexValue(m_pos[0]);
            const int low = hexValue(m_pos[1]);
            if (high >= 0 && low >= 0) {
                value = high * 16 + low;
                m_pos += 2;
            }
        } else if (m_pos < m_end && hexValue(*m_pos) >= 0) {
            ++m_pos; // half an escape cut off by the end of the stream
        }
        if (value < 0 || m_state.destination == Destination::Skip)
            return;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        // Colour tables and {\*\pn} groups ignore escaped bytes; other destinations decode them,
        // for example into font names.
        if (m_state.destination != Destination::ColorTable && m_state.destination != Destination::Numbering)
            addByte(static_cast<unsigned char>(value));
        return;
    }
    if (c == '*') {
        m_ignorableNext = true;
        return;
    }
    // Any other symbol ends the pending byte sequence, so it is decoded before the symbol's
    // character.
    flushBytes();
    if (m_state.destination == Destination::Skip)
        return;
    if (m_pendingSkip > 0) {
        --m_pendingSkip;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}': put(char16_t(c)); break;
    case '~': put(0x00A0); break;
    case '-': put(0x00AD); break;
    case '_': put(0x2011); break;
    // A backslash followed by a line end is a paragraph break.
    case '\r':
    case '\n': endParagraph(); break;
    default: break; // \: \| and unknown symbols carry no text
    }
}

void Parser::controlWord(std::string_view word, bool hasParam, int param)
{
    const bool ignorable = m_ignorableNext;
    m_ignorableNext = false;
    // \bin is handled even in Skip destinations because its raw bytes must be stepped over
    // whatever they contain; it also counts as one fallback character.
    if (word == "bin") {
        if (m_pendingSkip > 0)
            --m_pendingSkip;
        skipBinary(hasParam ? param : 0);
        return;
    }
    if (m_state.destination == Destination::Skip)
        return;
    if (m_pendingSkip > 0) {
        --m_pendingSkip;
        return;
    }
    flushBytes();

    // Inside {\*\nesttableprops} every word is ignored except \nestrow, which briefly switches to
    // the outer destination so the paragraph ends there.
    if (m_state.destination == Destination::NestedTableProps) {
        // The inner row ends here, in the text around this group.
        const Destination outer = m_stack.empty() ? Destination::Body : m_stack.back().destination;
        if (word == "nestrow" && isText(outer)) {
            m_state.destination = outer;
            endParagraph();
            m_state.destination = Destination::NestedTableProps;
        }
        return;
    }
    // \* followed by a word this parser does not read means the group's content is dropped.
    if (ignorable && !isKnownDestination(word)) {
        flushRun();
        m_state.destination = Destination::Skip;
        return;
    }
    if (isSkippedDestination(word)) {
        flushRun();
        m_state.destination = Destination::Skip;
        return;
    }
    if (word == "fldinst") {
        m_state.destination = Destination::FieldInstruction;
        m_fieldInstruction.clear();
        return;
    }
    if (word == "u") {
        char16_t unit = char16_t(param < 0 ? param + 65536 : param);
        if (param < -32768 || param > 65535)
            unit = 0xFFFD;
        putUnicode(unit);
        m_pendingSkip = m_state.skipCount;
        return;
    }
    if (word == "uc") {
        m_state.skipCount = std::clamp(param, 0, kMaxSkipCount);
        return;
    }
    if (word == "fonttbl") {
        flushRun();
        m_state.destination = Destination::FontTable;
        m_fontEntryOpen = false;
        return;
    }
    if (word == "colortbl") {
        flushRun();
        m_state.destination = Destination::ColorTable;
        m_colors.clear();
        m_colorStated = false;
        m_red = m_green = m_blue = 0;
        return;
    }

    // In the font table only \f and \fcharset matter; the name arrives as text through emitText,
    // and ';' commits the entry.
    if (m_state.destination == Destination::FontTable) {
        if (word == "f") {
            commitFont();
            m_fontNumber = param;
            m_fontEntry = {};
            m_fontEntryOpen = true;
        } else if (word == "fcharset") {
            m_fontEntry.charset = param;
        }
        return;
    }
    if (m_state.destination == Destination::FieldInstruction)
        return; // switches of the instruction are read as its text
    if (m_state.destination == Destination::ColorTable) {
        // Components are clamped to 0..255, so \red300 counts as 255.
        const int component = std::clamp(param, 0, 255);
        if (word == "red")
            m_red = component, m_colorStated = true;
        else if (word == "green")
            m_green = component, m_colorStated = true;
        else if (word == "blue")
            m_blue = component, m_colorStated = true;
        return;
    }
    if (m_state.destination == Destination::Numbering) {
        numberingWord(word, hasParam, param);
        return;
    }

    // Destinations within the text.
    if (word == "footnote") {
        // Only a footnote in the body starts footnote text; \footnote met elsewhere changes
        // nothing.
        if (m_state.destination == Destination::Body) {
            flushRun();
            m_state.destination = Destination::Footnote;
        }
        return;
    }
    if (word == "pn") {
        if (isText(m_state.destination)) {
            flushRun();
            m_state.destination = Destination::Numbering;
            m_numbering = {};
        }
        return;
    }
    if (word == "nesttableprops") {
        flushRun();
        m_state.destination = Destination::NestedTableProps;
        return;
    }
    // A nested label word inside a label is ignored, so m_labelStart keeps the outer start.
    if (word == "listtext" || word == "pntext") {
        if (isText(m_state.destination) && !m_state.label)
            startLabel();
        return;
    }
    if (word == "upr") {
        m_state.suppressed = true; // its first version is the one for readers without Unicode
        return;
    }
    if (word == "ud") {
        m_state.suppressed = false;
        return;
    }

    // Document text and its marks.
    if (const char16_t special = specialCharacter(word)) {
        put(special);
        return;
    }
    // Rows and pages also end paragraphs, while cells were turned into tabs by specialCharacter.
    if (word == "par" || word == "sect" || word == "page" || word == "row" || word == "nestrow") {
        endParagraph();
        return;
    }
    if (word == "chftn") {
        // Only a visible body reference counts; inside the footnote the mark repeats the current
        // number, and it is at least 1 even before any reference.
        if (m_state.destination == Destination::Body && !suppressed())
            ++m_footnoteCount;
        const QString mark = QString::number(std::max(1, m_footnoteCount));
        emitText(mark);
        return;
    }
    if (characterWord(word, hasParam, param))
        m_formatDirty = true;
}

// Character, paragraph and document marks; true when the word was one.
bool Parser::characterWord(std::string_view word, bool hasParam, int param)
{
    GroupState &s = m_state;
    // A word with no parameter or a nonzero one turns a mark on: \b on, \b0 off.
    const bool on = !hasParam || param != 0;
    const bool eastAsian = s.runType == RunType::EastAsian;
    // Associated marks are for the kind of text the last \loch, \hich or \dbch named;
    // after \rtlch, \ltrch or none of them, for scripts this reader does not set apart.
    if (word == "ab" || word == "ai" || word == "afs" || word == "af") {
        if (s.runType == RunType::Latin) {
            // After \loch or \hich, associated marks act as the plain ones: \ab is handled as \b.
            word.remove_prefix(1);
        } else if (eastAsian) {
            if (word == "ab")
                s.asianBold = on;
            else if (word == "ai")
                s.asianItalic = on;
            else if (word == "afs")
                s.asianHalfPoints = std::clamp(param, 0, kMaxHalfPoints);
            else
                s.asianFont = param;
            return true;
        } else {
            // Returning false leaves m_formatDirty unchanged, since nothing was set.
            return false;
        }
    }
    // Plain marks after \dbch are the East Asian text's too.
    if (word == "b") {
        s.bold = on;
        if (eastAsian)
            s.asianBold = on;
    } else if (word == "i") {
        s.italic = on;
        if (eastAsian)
            s.asianItalic = on;
    } else if (word == "fs") {
        s.halfPoints = std::clamp(param, 0, kMaxHalfPoints);
        if (eastAsian)
            s.asianHalfPoints = s.halfPoints;
    } else if (word == "f") {
        s.font = param;
        if (eastAsian)
            s.asianFont = param;
    } else if (word == "loch" || word == "hich") {
        s.runType = RunType::Latin;
    } else if (word == "dbch") {
        s.runType = RunType::EastAsian;
    } else if (word == "rtlch") {
        s.runType = RunType::Complex;
    } else if (word == "ltrch") {
        s.runType = RunType::Default;
    } else if (word == "strike" || word == "striked") {
        s.strike = on;
    } else if (word == "ulnone") {
        s.underline = false;
    } else if (word.substr(0, 2) == "ul" && word != "ulc") {
        s.underline = on;
    } else if (word == "v") {
        s.hidden = on;
    } else if (word == "caps" || word == "scaps") {
        const RtfCapitals capitals = word == "caps" ? RtfCapitals::All : RtfCapitals::Small;
        // \caps0 clears only all capitals and \scaps0 only small capitals, so turning off one kind
        // keeps the other.
        if (on)
            s.capitals = capitals;
        else if (s.capitals == capitals)
            s.capitals = RtfCapitals::None;
    } else if (word == "super") {
        s.vertical = RtfVerticalAlign::Super;
    } else if (word == "sub") {
        s.vertical = RtfVerticalAlign::Sub;
    } else if (word == "nosupersub") {
        s.vertical = RtfVerticalAlign::Normal;
    } else if (word == "cf") {
        s.foreground = param;
    } else if (word == "highlight" || word == "cb" || word == "chcbpat") {
        s.background = param;
    } else if (word == "plain") {
        GroupState reset;
        reset.destination = s.destination;
        reset.skipCount = s.skipCount;
        reset.alignment = s.alignment;
        reset.listOverride = s.listOverride;
        reset.suppressed = s.suppressed;
        reset.label = s.label;
        reset.link = s.link;
        reset.font = m_defaultFont;
        s = reset;
    } else if (word == "field") {
        m_fieldInstruction.clear(); // a field without an instruction links nowhere
    } else if (word == "fldrslt") {
        s.link = HyperlinkTarget(m_fieldInstruction);
    } else if (word == "pard") {
        s.alignment = RtfAlignment::Default;
        s.listOverride = -1;
    } else if (word == "ql") {
        s.alignment = RtfAlignment::Left;
    } else if (word == "qr") {
        s.alignment = RtfAlignment::Right;
    } else if (word == "qc") {
        s.alignment = RtfAlignment::Center;
    } else if (word == "qj") {
        s.alignment = RtfAlignment::Justify;
    } else if (word == "ls") {
        s.listOverride = param;
    } else if (word == "ansi") {
        // \ansi gives way to \ansicpg whichever comes first; the same holds for \mac, \pc and
        // \pca.
        if (!m_codePageStated)
            m_documentCodePage = 1252;
    } else if (word == "ansicpg") {
        // Only values in 1..65535 count; \ansicpg0 leaves the code page as it was.
        if (param > 0 && param < 65536) {
            m_documentCodePage = param;
            m_codePageStated = true;
        }
    } else if (word == "mac") {
        if (!m_codePageStated)
            m_documentCodePage = 10000;
    } else if (word == "pc") {
        if (!m_codePageStated)
            m_documentCodePage = 437;
    } else if (word == "pca") {
        if (!m_codePageStated)
            m_documentCodePage = 850;
    } else if (word == "deff") {
        m_defaultFont = param;
        s.font = param;
    } else {
        return false; // unknown words are ignored, as RTF requires
    }
    return true;
}

// The words of a {\*\pn} group.
void Parser::numberingWord(std::string_view word, bool hasParam, int param)
{
    Numbering &n = m_numbering;
    // Checked before this word applies: once \pnlvlblt or \pnlvlcont has set the style, later
    // style words in the group do not overwrite it.
    const bool counted = n.style != NumberStyle::Bullet && n.style != NumberStyle::None;
    if (word == "pnlvlblt") {
        n.style = NumberStyle::Bullet;
    } else if (word == "pnlvlcont") {
        n.style = NumberStyle::None;
    } else if (word == "pnlvl") {
        n.level = std::clamp(param, 0, 9);
    } else if (word == "pnlvlbody") {
        n.level = 0;
    } else if (word == "pnstart") {
        // \pnstart with no number means 1.
        n.start = hasParam ? param : 1;
    } else if (word == "pnf") {
        n.font = param;
    } else if (word == "pntxtb") {
        m_state.destination = Destination::NumberingBefore;
    } else if (word == "pntxta") {
        m_state.destination = Destination::NumberingAfter;
    } else if (counted && word.substr(0, 2) == "pn"
               && (word == "pndec" || word == "pnucrm" || word == "pnlcrm" || word == "pnucltr"
                   || word == "pnlcltr" || word == "pncard" || word == "pnord" || word == "pnordt")) {
        n.style = numberStyle(word);
    }
}

void Parser::literal(unsigned char c)
{
    switch (m_state.destination) {
    case Destination::Skip:
    case Destination::Numbering:
    case Destination::NestedTableProps: return;
    case Destination::ColorTable:
        if (c == ';')
            commitColor();
        return;
    case Destination::FontTable:
        // Name bytes still pending are decoded first, so they belong to the entry that ';' closes.
        if (c == ';') {
            flushBytes();
            commitFont();
            return;
        }
        break;
    default: break;
    }
    if (m_pendingSkip > 0) {
        --m_pendingSkip;
        return;
    }
    // High bytes, and the ASCII trail byte of a pending lead byte, go to the byte buffer so the
    // pair is decoded as one character.
    if (c >= 0x80 || (m_expectTrailByte && !m_bytes.isEmpty())) {
        addByte(c);
        return;
    }
    flushBytes();
    put(char16_t(c));
}

// Plain bytes of the stream, up to the next brace, backslash or line end.
void Parser::literalSpan(const char *p, const char *end)
{
    while (p < end) {
        // Fast path: with no fallback to skip and no trail byte awaited, a stretch of ASCII bytes
        // in text is emitted as one piece.
        if (isText(m_state.destination) && m_pendingSkip == 0 && !(m_expectTrailByte && !m_bytes.isEmpty())
            && static_cast<unsigned char>(*p) < 0x80) {
            const char *q = p + 1;
            while (q < end && static_cast<unsigned char>(*q) < 0x80)
                ++q;
            flushBytes();
            emitLatin1(std::string_view(p, size_t(q - p)));
            p = q;
        } else {
            literal(static_cast<unsigned char>(*p++));
        }
    }
}

void Parser::addByte(unsigned char byte)
{
    const int number = currentCodePage();
    // A change of code page flushes the buffer, so each decode call sees bytes of one code page
    // only.
    if (!m_bytes.isEmpty() && number != m_bytesCodePage)
        flushBytes();
    m_bytesCodePage = number;
    m_bytes.append(char(byte));
    // A trail byte completes its pair and never starts a new one, even when its value is also a
    // lead byte.
    if (m_expectTrailByte)
        m_expectTrailByte = false;
    else
        m_expectTrailByte = number > 0 && number != CodePage::kSymbol && codePage(number).isLeadByte(byte);
}

void Parser::flushBytes()
{
    // The trail-byte flag is cleared even when nothing is buffered, so a lead byte cut off by a
    // control word does not capture the next byte.
    m_expectTrailByte = false;
    if (m_bytes.isEmpty())
        return;
    QString text;
    // Symbol fonts are mapped byte by byte through their symbol table instead of a code page.
    if (m_bytesCodePage == CodePage::kSymbol || m_bytesCodePage == kDingbatCodePage) {
        const SymbolFont font =
            m_bytesCodePage == CodePage::kSymbol ? SymbolFont::Symbol : SymbolFont::Dingbats;
        text.reserve(m_bytes.size());
        for (char byte : std::as_const(m_bytes))
            text.append(QChar(symbolCharacter(font, static_cast<unsigned char>(byte))));
    } else {
        text = codePage(m_bytesCodePage).decode(m_bytes);
    }
    m_bytes.clear();
    emitText(text);
}

void Parser::put(char16_t c)
{
    emitText(QStringView(&c, 1));
}

// A \uN character: a picture font's private-use character shows its picture.
void Parser::putUnicode(char16_t c)
{
    // Inside list label text the \pnf font decides which picture table applies; a private-use
    // character with no mapped picture is kept as it is.
    if (isPrivateUse(c)) {
        const int font = (m_state.destination == Destination::NumberingBefore
                          || m_state.destination == Destination::NumberingAfter)
                                 && m_numbering.font >= 0
                             ? m_numbering.font
                             : fontOfText();
        if (const auto entry = m_fonts.find(font); entry != m_fonts.end()) {
            const int number = entry->second.codePage;
            if (number == CodePage::kSymbol || number == kDingbatCodePage) {
                const char16_t shown = symbolCharacterFromPrivateUse(
                    number == CodePage::kSymbol ? SymbolFont::Symbol : SymbolFont::Dingbats, c);
                if (shown)
                    c = shown;
            }
        }
    }
    put(c);
}

// Whether text emitted now is shown; shows a pending list number first.
bool Parser::startText()
{
    if (suppressed())
        return false;
    // The pending number is emitted before the first visible text, never inside a \listtext or
    // \pntext label.
    if (m_numberPending && !m_state.label) {
        m_numberPending = false;
        emitNumberLabel();
    }
    if (m_formatDirty)
        refreshFormats();
    return true;
}

void Parser::emitText(QStringView text)
{
    switch (m_state.destination) {
    case Destination::FontTable:
        // Font names are capped at kMaxFontNameLength characters; later text is dropped.
        if (m_fontEntryOpen && m_fontEntry.name.size() < kMaxFontNameLength)
            m_fontEntry.name += text.left(kMaxFontNameLength - m_fontEntry.name.size());
        return;
    case Destination::NumberingBefore:
    case Destination::NumberingAfter: {
        QString &part =
            m_state.destination == Destination::NumberingBefore ? m_numbering.before : m_numbering.after;
        if (part.size() < kMaxLabelLength)
            part += text.left(kMaxLabelLength - part.size());
        return;
    }
    case Destination::FieldInstruction:
        if (m_fieldInstruction.size() < kMaxFieldInstruction)
            m_fieldInstruction += text.left(kMaxFieldInstruction - m_fieldInstruction.size());
        return;
    case Destination::Body:
    case Destination::Footnote: break;
    default: return;
    }
    if (!startText())
        return;
    if (m_state.label) {
        // Private-use characters of a list label are bullets of fonts this reader lacks.
        QString label = text.toString();
        for (QChar &c : label)
            if (isPrivateUse(c.unicode()))
                c = QChar(kBullet);
        appendByScript(label);
        return;
    }
    appendByScript(text);
}

void Parser::emitLatin1(std::string_view text)
{
    // The fast path needs a settled state; labels, pending numbers, other destinations, differing
    // East Asian marks or stale formats use the general path.
    if (m_state.label || m_numberPending || !isText(m_state.destination) || m_asianDiffers || m_formatDirty) {
        emitText(QString::fromLatin1(text.data(), qsizetype(text.size())));
        return;
    }
    if (suppressed())
        return;
    if (m_runKind != 0)
        useFormat(0);
    m_run.append(QLatin1StringView(text.data(), qsizetype(text.size())));
    // The last letter or digit of the span sets m_lastScript for weak characters that follow.
    for (auto c = text.rbegin(); c != text.rend(); ++c)
        if (const Script script = scriptOf(char16_t(static_cast<unsigned char>(*c)));
            script != Script::Weak) {
            m_lastScript = script;
            break;
        }
}

// Appends text to the run, East Asian characters with their own marks; characters
// of no script (spaces, punctuation) take the marks of the kind of text the stream
// named (\dbch, \loch), or else of the letter before them.
void Parser::appendByScript(QStringView text)
{
    if (!m_asianDiffers) {
        if (m_runKind != 0)
            useFormat(0);
        m_run += text;
        for (qsizetype i = text.size() - 1; i >= 0; --i)
            if (const Script script = scriptOf(text.at(i).unicode()); script != Script::Weak) {
                m_lastScript = script;
                break;
            }
        return;
    }
    int kind = m_runKind;
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        Script script = scriptOf(c);
        // A low surrogate takes its high surrogate's kind, so a pair is never split across runs.
        if (QChar::isLowSurrogate(c) && kind >= 0) {
            script = kind == 1 ? Script::EastAsian : Script::Latin; // stays with its pair
        } else if (script == Script::Weak) {
            // Weak characters follow \dbch or \loch/\hich when one was given; otherwise they take
            // the script of the previous letter.
            script = m_state.runType == RunType::EastAsian ? Script::EastAsian
                     : m_state.runType == RunType::Latin   ? Script::Latin
                                                           : m_lastScript;
        } else {
            m_lastScript = script;
        }
        kind = script == Script::EastAsian ? 1 : 0;
        if (kind != m_runKind)
            useFormat(kind);
        m_run.append(character);
    }
}

void Parser::useFormat(int kind)
{
    const RtfCharFormat &format = kind == 1 && m_asianDiffers ? m_asianFormat : m_latinFormat;
    // A new format flushes the run; m_formatIndex reuses indices, so bold, plain, bold gives the
    // second bold run the first one's index.
    if (!(format == m_runFormat)) {
        flushRun();
        m_runFormat = format;
        const auto [found, added] = m_formatIndex.try_emplace(format, int(m_content.formats.size()));
        if (added)
            m_content.formats.push_back(format);
        m_runFormatIndex = found->second;
    }
    m_runKind = kind;
}

void Parser::refreshFormats()
{
    m_latinFormat = currentFormat(Script::Latin);
    m_asianFormat = currentFormat(Script::EastAsian);
    m_asianDiffers = !(m_asianFormat == m_latinFormat);
    m_formatDirty = false;
    // -1 forces the next append to call useFormat, even if the kind matches.
    m_runKind = -1;
}

void Parser::endParagraph()
{
    if (!isText(m_state.destination) || suppressed())
        return; // a hidden paragraph mark joins its paragraph to the next
    if (m_numberPending) {
        m_numberPending = false;
        emitNumberLabel(); // a numbered paragraph without text still shows its number
    }
    flushRun();
    target().push_back(paragraphEnd(m_state.alignment));
    // A paragraph with no number and no label erases the counters of paragraphs without \ls (keys
    // below {0, INT_MIN}), so their numbering restarts.
    if (!m_paragraphNumbered && !m_labelShown) {
        // Numbering of lists without a list identity restarts after other paragraphs.
        m_counters.erase(m_counters.begin(), m_counters.lower_bound({0, INT_MIN}));
    }
    m_paragraphNumbered = false;
    m_labelShown = false;
}

void Parser::flushRun()
{
    if (m_run.isEmpty())
        return;
    RtfItem item;
    item.text = sanitized(m_run);
    item.format = m_runFormatIndex;
    m_run.clear();
    // Sanitizing can leave nothing, for example a run of control characters only; then no item is
    // added.
    if (!item.text.isEmpty())
        target().push_back(std::move(item));
}

void Parser::startLabel()
{
    flushRun();
    m_state.label = true;
    m_labelStart = target().size();
}

// A \listtext or \pntext label ended: one that shows nothing gives way to the
// number of the paragraph's {\*\pn} group.
void Parser::endLabel()
{
    std::vector<RtfItem> &items = target();
    // Guards against the items having shrunk below the recorded start, so the iterator below stays
    // inside the vector.
    if (m_labelStart > items.size())
        return;
    const auto begin = items.begin() + std::ptrdiff_t(m_labelStart);
    const bool blank = std::all_of(begin, items.end(), [](const RtfItem &item) {
        return item.kind == RtfItem::Kind::Text && isBlank(item.text);
    });
    if (blank)
        items.erase(begin, items.end());
    else
        m_labelShown = true;
}

void Parser::emitNumberLabel()
{
    const Numbering &n = m_numbering;
    QString label;
    if (n.style == NumberStyle::Bullet) {
        label = (n.before.isEmpty() ? QString(QChar(kBullet)) : n.before) + n.after;
    } else {
        const std::pair<int, int> key{m_state.listOverride, n.level};
        const auto found = m_counters.find(key);
        const int number = found == m_counters.end()
                               ? n.start
                               : int(std::min<qint64>(found->second + qint64(1), kParamLimit));
        m_counters[key] = number;
        // Deeper levels of the same list start again under a new number.
        const auto nextList =
            key.first == INT_MAX ? m_counters.end() : m_counters.lower_bound({key.first + 1, INT_MIN});
        m_counters.erase(m_counters.upper_bound(key), nextList);
        label = n.before + formatNumber(n.style, number) + n.after;
    }
    for (QChar &c : label)
        if (isPrivateUse(c.unicode()))
            c = QChar(kBullet);
    // The tab separates the number from the paragraph's text.
    label += u'\t';
    emitText(label);
}

void Parser::endFootnote(RtfAlignment lastAlignment)
{
    m_numberPending = false;
    // Each footnote's text ends with a paragraph end, with the footnote's last alignment, so the
    // next footnote starts a paragraph of its own.
    if (!m_footnotes.empty() && m_footnotes.back().kind != RtfItem::Kind::ParagraphEnd)
        m_footnotes.push_back(paragraphEnd(lastAlignment));
}

// Footnotes follow the document's text, each in its own paragraphs.
void Parser::appendFootnotes()
{
    if (m_footnotes.empty())
        return;
    std::vector<RtfItem> &items = m_content.items;
    if (!items.empty() && items.back().kind != RtfItem::Kind::ParagraphEnd)
        items.push_back(paragraphEnd(m_content.lastAlignment));
    std::move(m_footnotes.begin(), m_footnotes.end(), std::back_inserter(items));
    m_footnotes.clear();
    // The final paragraph end is removed and its alignment kept in lastAlignment, so the content
    // does not end with an empty paragraph.
    if (items.back().kind == RtfItem::Kind::ParagraphEnd) {
        m_content.lastAlignment = items.back().alignment;
        items.pop_back();
    }
}

void Parser::commitFont()
{
    if (!m_fontEntryOpen)
        return;
    m_fontEntryOpen = false;
    FontEntry entry = m_fontEntry;
    // Names are sanitized, trimmed and stripped of line separators before they become format
    // families.
    entry.name = sanitized(entry.name).trimmed().remove(QChar(0x2028));
    entry.codePage = CodePage::fromCharset(entry.charset);
    if (entry.codePage == CodePage::kSymbol && symbolFontFor(entry.name) == SymbolFont::Dingbats)
        entry.codePage = kDingbatCodePage;
    // A font number that appears twice keeps its later entry.
    m_fonts[m_fontNumber] = entry;
    m_formatDirty = true;
}

void Parser::commitColor()
{
    // Example: \red255\green128\blue0; packs to 0xFF8000.
    m_colors.push_back(m_colorStated ? (m_red << 16) | (m_green << 8) | m_blue : -1);
    m_red = m_green = m_blue = 0;
    m_colorStated = false;
    m_formatDirty = true;
}

void Parser::skipBinary(qint64 count)
{
    const qint64 left = m_end - m_pos;
    // The count is clamped to the bytes left, so a negative count skips nothing and an oversized
    // one stops at the end.
    m_pos += std::clamp<qint64>(count, 0, left);
}

RtfCharFormat Parser::currentFormat(Script script) const
{
    const GroupState &s = m_state;
    const bool asian = script == Script::EastAsian;
    RtfCharFormat format;
    auto font = m_fonts.end();
    // The East Asian font is used only when it is stated and present in the table; otherwise the
    // main font is used, and an unknown number leaves the family empty.
    if (asian && s.asianFont >= 0)
        font = m_fonts.find(s.asianFont);
    if (font == m_fonts.end())
        font = m_fonts.find(s.font);
    if (font != m_fonts.end())
        format.family = font->second.name;
    format.halfPoints = asian && s.asianHalfPoints > 0 ? s.asianHalfPoints : s.halfPoints;
    format.bold = asian && s.asianBold >= 0 ? s.asianBold != 0 : s.bold;
    format.italic = asian && s.asianItalic >= 0 ? s.asianItalic != 0 : s.italic;
    format.underline = s.underline;
    format.strike = s.strike;
    format.capitals = s.capitals;
    format.vertical = s.vertical;
    const auto color = [this](int index) {
        // Index 0 and indices past the table give -1, the automatic colour.
        return index > 0 && size_t(index) < m_colors.size() ? m_colors[size_t(index)] : -1;
    };
    format.foreground = color(s.foreground);
    format.background = color(s.background);
    format.link = s.link;
    return format;
}

// The font whose code page \'hh of the text is in: the East Asian one after \dbch.
int Parser::fontOfText() const
{
    // The East Asian font is chosen only after \dbch and only when it exists in the table.
    if (m_state.runType == RunType::EastAsian && m_state.asianFont >= 0 && m_fonts.count(m_state.asianFont))
        return m_state.asianFont;
    return m_state.font;
}

int Parser::currentCodePage() const
{
    int number = 0;
    if (m_state.destination == Destination::FontTable) {
        number = CodePage::fromCharset(m_fontEntry.charset);
        if (number == CodePage::kSymbol)
            number = 0; // the names of picture fonts are letters
    } else {
        const bool numbering = m_state.destination == Destination::NumberingBefore
                               || m_state.destination == Destination::NumberingAfter;
        const int font = numbering && m_numbering.font >= 0 ? m_numbering.font : fontOfText();
        if (const auto entry = m_fonts.find(font); entry != m_fonts.end())
            number = entry->second.codePage;
    }
    // 0, meaning a font with no code page of its own or no font found, falls back to the document
    // code page.
    return number ? number : m_documentCodePage;
}

const CodePage &Parser::codePage(int number)
{
    // Code pages are created on first use and cached per number for the rest of the parse.
    auto &slot = m_codePages[number];
    if (!slot)
        slot = std::make_unique<CodePage>(number);
    return *slot;
}

RtfContent parsePlainText(const QByteArray &data)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(data);
    // Any invalid UTF-8 makes the whole input decode as code page 936 instead.
    if (utf8.hasError())
        text = CodePage(kDefaultCodePage).decode(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CRLF and lone CR both become LF, so "a\r\nb" and "a\rb" each give two lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    RtfContent content;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each line break becomes a paragraph end and empty lines add no text item: "a\n\nb" gives
        // a, end, end, b.
        if (i > 0)
            content.items.push_back({RtfItem::Kind::ParagraphEnd, {}, {}, {}});
        const QString line = sanitized(lines.at(i));
        if (!line.isEmpty())
            content.items.push_back({RtfItem::Kind::Text, line, {}, {}});
    }
    return content;
}

bool looksLikeRtf(const QByteArray &data)
{
    qsizetype i = 0;
    // Leading spaces, tabs and line ends before "{\rtf" are allowed.
    while (i < data.size()
           && (data.at(i) == ' ' || data.at(i) == '\t' || data.at(i) == '\r' || data.at(i) == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

} // namespace

QString RtfContent::plainText() const
{
    QString text;
    for (const RtfItem &item : items)
        text += item.kind == RtfItem::Kind::Text ? item.text : QStringLiteral("\n");
    return text;
}

RtfContent ParseRtf(const QByteArray &data)
{
    if (!looksLikeRtf(data))
        return parsePlainText(data);
    return Parser(data).run();
}

} // namespace vocamo
