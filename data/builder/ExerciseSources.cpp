/*
 * Builds the server's exercise bank from hand-written text files and from the words of the books.
 * ReadExercises gives each "NN-name.txt" file its own FileReader. The reader groups lines into
 * [question] and [material] blocks under "chapter:" paths, checks each block, and appends
 * TContentQuestion rows whose ids are the file number × 10000 plus the block's position. Question
 * text passes through WalkMarkup, a small markup of __underline__, **bold**, *italic* and {n}
 * blanks, into hex-encoded RTF and plain text. EnsureChapter creates chapters on demand, and
 * SortChapters renumbers them afterwards. Generator independently makes five kinds of vocabulary
 * and phonetics questions, using random generators seeded per word and kind so that every run
 * produces the same questions.
 */
#include "ExerciseSources.h"

#include "ContentSources.h"
#include "NoteRtf.h"
#include "server/ServerContent.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// The top chapters in the order the chooser shows them.
const QStringList &TopChapters()
{
    static const QStringList chapters{QStringLiteral("词汇"),     QStringLiteral("语法"),
                                      QStringLiteral("阅读理解"), QStringLiteral("完形填空"),
                                      QStringLiteral("信息匹配"), QStringLiteral("排序"),
                                      QStringLiteral("语音"),     QStringLiteral("写作")};
    return chapters;
}

// The parent id of every top chapter.
const QString RootChapter = QStringLiteral("0000");

// The id of the chapter at path ("语法 / 时态"), made with its parents when missing: top
// chapters "01".., their children the parent's id and two more digits.
QString EnsureChapter(TServerContent &bank, const QStringList &parts)
{
    // Walks the path one level at a time, reusing a chapter with the same parent and title or
    // creating it. For example, "语法 / 时态" in an empty bank gives "02" and then "0201".
    QString parent = RootChapter;
    for (const QString &part : parts) {
        const auto found =
            std::find_if(bank.chapters.begin(), bank.chapters.end(),
                         [&](const TContentChapter &c) { return c.parentId == parent && c.title == part; });
        if (found != bank.chapters.end()) {
            parent = found->id;
            continue;
        }
        QString id;
        if (parent == RootChapter) {
            // A known top chapter always gets its fixed number (its position in TopChapters plus
            // one). Any other top chapter gets the first free two-digit number from 09 upward.
            const int known = int(TopChapters().indexOf(part));
            int number = known >= 0 ? known + 1 : int(TopChapters().size()) + 1;
            const auto taken = [&](int n) {
                const QString candidate = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
                return std::any_of(bank.chapters.begin(), bank.chapters.end(),
                                   [&](const TContentChapter &c) { return c.id == candidate; });
            };
            while (known < 0 && taken(number))
                ++number;
            id = QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
        } else {
            // A child id is the parent's id followed by the child count plus one, so the third
            // child of "02" is "0203".
            const auto children =
                std::count_if(bank.chapters.begin(), bank.chapters.end(),
                              [&](const TContentChapter &c) { return c.parentId == parent; });
            id = parent + QStringLiteral("%1").arg(children + 1, 2, 10, QLatin1Char('0'));
        }
        bank.chapters.append(TContentChapter{id, parent, part, 0});
        parent = id;
    }
    return parent;
}

QString ChapterSubject(const QStringList &parts)
{
    return parts.join(QStringLiteral(" / "));
}

QString HexText(const QByteArray &bytes)
{
    // Upper-case hexadecimal of the bytes, two characters per byte.
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString HashOf(const QString &text)
{
    // The upper-case hex MD5 of the UTF-8 text, 32 characters long.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// The length of the run of c starting at i.
qsizetype RunLength(const QString &text, qsizetype i, QChar c)
{
    qsizetype end = i;
    while (end < text.size() && text[end] == c)
        ++end;
    return end - i;
}

// Whether a run of exactly `length` c (for underscores) or at least `length` (for stars)
// starts after position from on the same paragraph.
bool CloserFollows(const QString &text, qsizetype from, QChar c, qsizetype length)
{
    for (qsizetype i = from; i < text.size();) {
        // A blank line, that is two LFs in a row, ends the search, so a style never closes in a
        // later paragraph.
        if (text[i] == QLatin1Char('\n') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            return false;
        if (text[i] != c) {
            ++i;
            continue;
        }
        const qsizetype run = RunLength(text, i, c);
        // Underscores must match the length exactly, so a "___" fill-in line never closes a "__"
        // underline.
        if (c == QLatin1Char('_') ? run == length : run >= length)
            return true;
        i += run;
    }
    return false;
}

// Walks the markup: text pieces, style switches and blanks, in order.
struct MarkupSink
{
    virtual ~MarkupSink() = default;
    virtual void Text(const QString &text) = 0;
    virtual void Style(char style, bool on) = 0; // 'b', 'u', 'i'
    virtual void Blank(int number) = 0;
};

// The bold, underline and italic switches toggle only when they are already on or a closer follows
// in the same paragraph; otherwise the marks stay as literal text. Text between events is
// collected in pending and flushed just before each event.
void WalkMarkup(const QString &text, MarkupSink &sink)
{
    bool bold = false;
    bool underline = false;
    bool italic = false;
    static const QRegularExpression blank(QStringLiteral("^\\{(\\d{1,3})\\}"));
    QString pending;
    const auto flush = [&] {
        if (!pending.isEmpty())
            sink.Text(pending);
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == QLatin1Char('_')) {
            const qsizetype run = RunLength(text, i, c);
            // Only a run of exactly two underscores switches underline; runs of other lengths,
            // such as "_____", are kept as text.
            if (run == 2 && (underline || CloserFollows(text, i + 2, c, 2))) {
                flush();
                underline = !underline;
                sink.Style('u', underline);
            } else {
                pending += text.mid(i, run);
            }
            i += run;
            continue;
        }
        if (c == QLatin1Char('*')) {
            const qsizetype run = RunLength(text, i, c);
            // A run of three or more stars consumes only two for bold, and the rest are looked at
            // again on the next pass, so "***x***" switches bold and italic on and then off again.
            if (run >= 2 && (bold || CloserFollows(text, i + 2, c, 2))) {
                flush();
                bold = !bold;
                sink.Style('b', bold);
                i += 2;
                continue;
            }
            if (run == 1 && (italic || CloserFollows(text, i + 1, c, 1))) {
                flush();
                italic = !italic;
                sink.Style('i', italic);
                i += 1;
                continue;
            }
            pending += text.mid(i, run);
            i += run;
            continue;
        }
        if (c == QLatin1Char('{')) {
            // A blank is "{" followed by one to three digits and "}". Any other "{" is kept as
            // text.
            const auto match = blank.match(QStringView(text).mid(i));
            if (match.hasMatch()) {
                flush();
                sink.Blank(match.captured(1).toInt());
                i += match.capturedLength();
                continue;
            }
        }
        pending += c;
        ++i;
    }
    flush();
    // Styles still on at the end are switched off, so every on-switch is paired with an
    // off-switch.
    if (bold)
        sink.Style('b', false);
    if (underline)
        sink.Style('u', false);
    if (italic)
        sink.Style('i', false);
}

// Writes RTF control words for the style switches and ";n;" for blank n.
struct RtfSink : MarkupSink
{
    QByteArray out;
    void Text(const QString &text) override { out += RtfEscaped(text); }
    void Style(char style, bool on) override
    {
        switch (style) {
        case 'b': out += on ? "\\b " : "\\b0 "; break;
        case 'u': out += on ? "\\ul " : "\\ulnone "; break;
        default: out += on ? "\\i " : "\\i0 "; break;
        }
    }
    void Blank(int number) override { out += ";" + QByteArray::number(number) + ";"; }
};

// The same walk without styles: blank 3 becomes "(3)".
struct PlainSink : MarkupSink
{
    QString out;
    void Text(const QString &text) override { out += text; }
    void Style(char, bool) override {}
    void Blank(int number) override { out += QStringLiteral("(%1)").arg(number); }
};

// Whitespace runs collapse to one space before counting. With length 40, a longer text keeps its
// first 40 characters followed by "…".
QString Shortened(const QString &text, int length)
{
    QString flat = text.simplified();
    return flat.size() > length ? flat.left(length) + QStringLiteral("…") : flat;
}

// Either case maps to the same index: 'a' or 'A' gives 1 and 'Z' gives 26. Anything else gives 0.
int LetterIndex(QChar letter)
{
    const char16_t unit = letter.toUpper().unicode();
    return unit >= u'A' && unit <= u'Z' ? int(unit - u'A') + 1 : 0;
}

// --- The source files ----------------------------------------------------------------

struct Field
{
    QString name;
    QString value;
    int line = 0;
};

// The fields of one [question] or [material] block, in the order they appear; line is where the
// block's header stands.
struct Block
{
    bool material = false;
    int line = 0;
    QList<Field> fields;

    // Returns the first field with this name. Only "choice" may repeat, and values() collects all
    // of its lines.
    const Field *find(const QString &name) const
    {
        for (const Field &field : fields) {
            if (field.name == name)
                return &field;
        }
        return nullptr;
    }
    QString value(const char *name) const
    {
        const Field *field = find(QLatin1String(name));
        return field ? field->value : QString();
    }
    bool has(const char *name) const { return find(QLatin1String(name)) != nullptr; }
    QStringList values(const char *name) const
    {
        QStringList all;
        for (const Field &field : fields) {
            if (field.name == QLatin1String(name))
                all << field.value;
        }
        return all;
    }
};

// The material whose questions follow.
struct OpenMaterial
{
    // The material's row position in bank.questions, needed later to read its id and title.
    qsizetype index = -1; // in bank.questions
    int type = 0;
    int line = 0;
    QSet<int> blanks;  // {n} of its text
    QSet<int> numbers; // numbers of its questions so far
    int items = 0;     // ordering: items; matching: options
    int questions = 0;
};

// The bank's types answered by choosing one of their choices (or several, type 15).
bool IsChoiceTypeOfBank(int type)
{
    // Types 1 to 5, 15 to 18 and 23. Types 10 and 14 are answered with a letter, but through the
    // "letters"/"key" branch, not through choices.
    return type == 1 || type == 2 || type == 3 || type == 4 || type == 5 || (type >= 15 && type <= 18)
           || type == 23;
}

// Chapters in id order (parents before children), numbered in that order.
void SortChapters(TServerContent &bank)
{
    // Ids sort as strings, so a parent "02" comes before its children "0201", and those come
    // before "03". Sequences are then 1-based positions in that order.
    std::sort(bank.chapters.begin(), bank.chapters.end(),
              [](const TContentChapter &a, const TContentChapter &b) { return a.id < b.id; });
    for (qsizetype i = 0; i < bank.chapters.size(); ++i)
        bank.chapters[i].sequence = int(i + 1);
}

const QSet<int> &KnownTypes()
{
    static const QSet<int> types{1, 2, 3, 4, 5, 6, 10, 11, 13, 14, 15, 16, 17, 18, 23};
    return types;
}

const QSet<int> &MaterialTypes()
{
    // Types whose questions must stand inside an open material of the same type.
    static const QSet<int> types{2, 4, 5, 6, 10, 11, 14};
    return types;
}

// Types whose material text holds numbered blanks {n}, each with its question.
bool HasNumberedBlanks(int type)
{
    return type == 5 || type == 6 || type == 10 || type == 11;
}

// Types with recordings: short dialogues (1), listening materials with choices (2) and
// dictation materials (6).
bool IsListeningType(int type)
{
    return type == 1 || type == 2 || type == 6;
}

const QStringList &QuestionFields()
{
    static const QStringList names{
        QStringLiteral("type"),    QStringLiteral("subtype"), QStringLiteral("number"),
        QStringLiteral("text"),    QStringLiteral("choice"),  QStringLiteral("key"),
        QStringLiteral("letters"), QStringLiteral("given"),   QStringLiteral("answer"),
        QStringLiteral("chars"),   QStringLiteral("explain"), QStringLiteral("hardness"),
        QStringLiteral("script")};
    return names;
}

const QStringList &MaterialFields()
{
    static const QStringList names{QStringLiteral("type"),      QStringLiteral("title"),
                                   QStringLiteral("text"),      QStringLiteral("options"),
                                   QStringLiteral("nonumbers"), QStringLiteral("script")};
    return names;
}

// Parses one exercise file. It keeps the block being read, the field that indented lines continue,
// the current chapter path and the open material, and appends rows to the shared bank as each
// block finishes.
class FileReader
{
public:
    FileReader(const QString &path, int filePrefix, TServerContent &bank, QStringList &errors)
        : m_path(path), m_prefix(filePrefix), m_bank(bank), m_errors(errors)
    {}

    void Read(const QString &text);

private:
    void report(int line, const QString &message)
    {
        m_errors << QStringLiteral("%1:%2: %3").arg(m_path).arg(line).arg(message);
    }
    void finishBlock();
    void closeMaterial();
    void addMaterial(const Block &block);
    void addQuestion(const Block &block);
    bool readInt(const Block &block, const char *name, int low, int high, int &value, bool required);
    TContentQuestion newRow(int line);

    QString m_path;
    int m_prefix = 0;
    TServerContent &m_bank;
    QStringList &m_errors;
    std::optional<Block> m_block;
    // The index in m_block->fields of the field that indented lines append to, or -1 when no field
    // is open.
    int m_field = -1; // the field being continued
    int m_blankLines = 0;
    QStringList m_chapter;
    std::optional<OpenMaterial> m_material;
    // Counts the rows made from this file, for both materials and questions; it is 1-based and
    // becomes both the order and the low part of the id.
    int m_position = 0;
};

void FileReader::Read(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Field names are lower-case ASCII letters immediately followed by ":". Whatever follows the
    // colon, trimmed, is the first line of the value.
    static const QRegularExpression fieldLine(QStringLiteral("^([a-z]+):(.*)$"));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const int number = i + 1;
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // Blank lines only count while a field is open, where they mark a paragraph break inside
        // that field.
        if (line.trimmed().isEmpty()) {
            if (m_field >= 0)
                ++m_blankLines;
            continue;
        }
        // A line indented by two spaces continues the open field. One or more blank lines before
        // it add "\n\n", the paragraph break that WalkMarkup uses to end styles; otherwise one
        // "\n" is added.
        if (line.startsWith(QStringLiteral("  ")) && m_block && m_field >= 0) {
            Field &field = m_block->fields[m_field];
            const QString part = line.mid(2);
            if (field.value.isEmpty())
                field.value = part;
            else
                field.value += QString(m_blankLines > 0 ? 2 : 1, QLatin1Char('\n')) + part;
            m_blankLines = 0;
            continue;
        }
        // Any other line closes the open field, so a later indented line no longer continues it.
        m_field = -1;
        m_blankLines = 0;
        const QString trimmed = line.trimmed();
        if (trimmed == QLatin1String("[question]") || trimmed == QLatin1String("[material]")
            || trimmed == QLatin1String("[end]")) {
            // Each header first completes the previous block. [material] and [end] also close the
            // open material, but [question] does not, so questions after a material belong to it
            // until one of those lines or a new chapter.
            finishBlock();
            if (trimmed == QLatin1String("[end]")) {
                if (!m_material)
                    report(number, QStringLiteral("[end] without an open material"));
                closeMaterial();
                continue;
            }
            m_block = Block{trimmed == QLatin1String("[material]"), number, {}};
            if (m_block->material)
                closeMaterial();
            continue;
        }
        const auto match = fieldLine.match(line);
        if (!match.hasMatch()) {
            report(number, QStringLiteral(
                               "expected a field \"name: value\", a [question], [material] or [end] line"));
            continue;
        }
        const QString name = match.captured(1);
        const QString value = match.captured(2).trimmed();
        // A chapter line ends both the block and the material. Its path is split on "/", empty
        // parts are dropped, and it applies to every block until the next chapter line.
        if (name == QLatin1String("chapter")) {
            finishBlock();
            closeMaterial();
            QStringList parts;
            for (const QString &part : value.split(QLatin1Char('/')))
                parts << part.trimmed();
            parts.removeAll(QString());
            if (parts.isEmpty()) {
                report(number, QStringLiteral("a chapter needs a name"));
                continue;
            }
            m_chapter = parts;
            continue;
        }
        if (!m_block) {
            report(number, QStringLiteral("field %1 outside a [question] or [material] block").arg(name));
            continue;
        }
        const QStringList &known = m_block->material ? MaterialFields() : QuestionFields();
        if (!known.contains(name)) {
            report(number, QStringLiteral("unknown field %1 in a %2")
                               .arg(name, m_block->material ? QStringLiteral("material")
                                                            : QStringLiteral("question")));
            continue;
        }
        // Every field except "choice" may be given once per block.
        if (name != QLatin1String("choice") && m_block->has(qPrintable(name))) {
            report(number, QStringLiteral("field %1 given twice").arg(name));
            continue;
        }
        m_block->fields.append(Field{name, value, number});
        m_field = int(m_block->fields.size()) - 1;
    }
    finishBlock();
    closeMaterial();
}

bool FileReader::readInt(const Block &block, const char *name, int low, int high, int &value, bool required)
{
    // A missing optional field returns true and leaves value untouched, so the caller's initial
    // value serves as the default.
    const Field *field = block.find(QLatin1String(name));
    if (!field) {
        if (required)
            report(block.line, QStringLiteral("%1: is missing").arg(QLatin1String(name)));
        return !required;
    }
    bool ok = false;
    value = field->value.toInt(&ok);
    if (!ok || value < low || value > high) {
        report(field->line, QStringLiteral("%1: expected a number from %2 to %3")
                                .arg(QLatin1String(name))
                                .arg(low)
                                .arg(high));
        return false;
    }
    return true;
}

TContentQuestion FileReader::newRow(int line)
{
    TContentQuestion row;
    // For example, the fifth block of "03-…" gets id 30005. At 10000 blocks the ids would reach
    // the next file's range, which is why that count is reported.
    row.id = m_prefix * 10000 + ++m_position;
    row.order = m_position;
    if (m_position >= 10000)
        report(line, QStringLiteral("more than 9999 blocks in one file"));
    // The chapter is created, if needed, when the first row under it is made.
    row.chapterId = EnsureChapter(m_bank, m_chapter);
    row.subject = ChapterSubject(m_chapter);
    return row;
}

void FileReader::finishBlock()
{
    if (!m_block)
        return;
    // The block is copied and cleared before it is handled, so the handler can open a new material
    // and no field stays open across blocks.
    const Block block = *m_block;
    m_block.reset();
    m_field = -1;
    if (m_chapter.isEmpty()) {
        report(block.line, QStringLiteral("a block before the first chapter: line"));
        return;
    }
    if (block.material)
        addMaterial(block);
    else
        addQuestion(block);
}

void FileReader::closeMaterial()
{
    if (!m_material)
        return;
    const OpenMaterial material = *m_material;
    m_material.reset();
    if (material.questions == 0) {
        report(material.line, QStringLiteral("a material without questions"));
        return;
    }
    // For blank-holding types, every {n} in the material text must have a question with number n.
    if (HasNumberedBlanks(material.type)) {
        for (const int blank : material.blanks) {
            if (!material.numbers.contains(blank))
                report(material.line, QStringLiteral("blank {%1} has no question").arg(blank));
        }
    }
}

void FileReader::addMaterial(const Block &block)
{
    int type = 0;
    if (!readInt(block, "type", 0, 99, type, true))
        return;
    if (!MaterialTypes().contains(type)) {
        report(block.line,
               QStringLiteral("a material takes type 2, 4, 5, 6, 10, 11 or 14, not %1").arg(type));
        return;
    }
    const QString text = block.value("text");
    if (text.trimmed().isEmpty()) {
        report(block.line, QStringLiteral("a material needs its text"));
        return;
    }
    OpenMaterial open;
    open.type = type;
    open.line = block.line;
    // Every {n} in the text is recorded, so questions can be matched to their blanks. A repeated
    // {n} is recorded once.
    static const QRegularExpression blankMark(QStringLiteral("\\{(\\d{1,3})\\}"));
    for (auto it = blankMark.globalMatch(text); it.hasNext();)
        open.blanks.insert(it.next().captured(1).toInt());
    if (HasNumberedBlanks(type) && open.blanks.isEmpty()) {
        report(block.line,
               QStringLiteral("a type %1 material needs numbered blanks {n} in its text").arg(type));
        return;
    }
    QString body = text;
    if (type == 10) {
        const QString options = block.value("options");
        // A matching option is a line starting with a capital letter and "." or "．". The count
        // becomes the number of letters its questions may answer with, and the options follow the
        // text after a paragraph break.
        static const QRegularExpression option(QStringLiteral("^[A-Z][.．]"));
        for (const QString &line : options.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (option.match(line.trimmed()).hasMatch())
                ++open.items;
        }
        if (open.items == 0) {
            report(block.line,
                   QStringLiteral("a matching material needs its options, one \"A. ...\" per line"));
            return;
        }
        body += QStringLiteral("\n\n") + options;
    }
    if (type == 14) {
        // An ordering item is a line starting with digits and "." or "．". At least two are needed
        // for an order to exist.
        static const QRegularExpression item(QStringLiteral("^\\d+[.．]"));
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (item.match(line.trimmed()).hasMatch())
                ++open.items;
        }
        if (open.items < 2) {
            report(block.line,
                   QStringLiteral("an ordering material needs its items, one \"1. ...\" per line"));
            return;
        }
    }
    const QString script = block.value("script").trimmed();
    // Materials of the listening types 2 and 6 need a script, and every other material type must
    // have none.
    if (IsListeningType(type) != !script.isEmpty()) {
        report(block.line, IsListeningType(type)
                               ? QStringLiteral("a listening material needs its script (script:)")
                               : QStringLiteral("script: is for listening materials (types 2 and 6) only"));
        return;
    }
    const QString nonumbers = block.value("nonumbers");
    if (block.has("nonumbers") && nonumbers != QLatin1String("yes") && nonumbers != QLatin1String("no"))
        report(block.line, QStringLiteral("nonumbers: expected yes or no"));

    TContentQuestion row = newRow(block.line);
    row.type = type;
    row.suiteFlag = 0;
    // keyIndex carries the nonumbers flag, 1 for "yes". charCount carries the option count, and
    // only for matching materials.
    row.keyIndex = nonumbers == QLatin1String("yes") ? 1 : 0;
    row.charCount = type == 10 ? open.items : 0;
    const QString title = block.value("title");
    row.content = HexText(MarkupRtf(body, !title.isEmpty(), title));
    row.title = title.isEmpty() ? Shortened(MarkupPlain(text), 40) : title;
    // A material's hash covers its content alone, while a question's also includes its id.
    row.hash = HashOf(row.content);
    row.script = script;
    // The index is taken before the append, so it is the material's own position.
    open.index = m_bank.questions.size();
    m_bank.questions.append(row);
    m_material = open;
}

void FileReader::addQuestion(const Block &block)
{
    int type = 0;
    if (!readInt(block, "type", 0, 99, type, true))
        return;
    if (!KnownTypes().contains(type)) {
        report(block.line, QStringLiteral("unknown question type %1").arg(type));
        return;
    }
    int subType = 0;
    if (!readInt(block, "subtype", 0, 9, subType, false))
        return;
    if (type == 13 && subType != 3) {
        report(block.line, QStringLiteral("type 13 is written here: give subtype: 3"));
        return;
    }
    const bool inMaterial = MaterialTypes().contains(type);
    // A material type must match the open material's type; any other type must not stand inside an
    // open material.
    if (inMaterial && (!m_material || m_material->type != type)) {
        report(block.line, QStringLiteral("a type %1 question belongs inside a type %1 material").arg(type));
        return;
    }
    if (!inMaterial && m_material) {
        report(block.line,
               QStringLiteral("a type %1 question inside a material: close it with [end]").arg(type));
        return;
    }
    TContentQuestion row = newRow(block.line);
    row.type = type;
    row.subType = subType;
    row.suiteFlag = 1;
    const QString text = block.value("text");
    const bool given = block.value("given") == QLatin1String("yes");
    // "given" is accepted only on type 14 and only as "yes" or "no".
    if (block.has("given") && (type != 14 || (!given && block.value("given") != QLatin1String("no")))) {
        report(block.line, QStringLiteral("given: yes is for ordering items (type 14) only"));
        return;
    }

    if (inMaterial) {
        // Numbers default to the next in sequence. Only types 2 and 4 may omit them; the blank
        // types must name the {n} they answer.
        int number = m_material->questions + 1;
        const bool numbered = type != 4 && type != 2;
        if (!readInt(block, "number", 1, 999, number, numbered))
            return;
        if (m_material->numbers.contains(number)) {
            report(block.line, QStringLiteral("number %1 given twice in this material").arg(number));
            return;
        }
        if (HasNumberedBlanks(type) && !m_material->blanks.contains(number)) {
            report(block.line, QStringLiteral("the material has no blank {%1}").arg(number));
            return;
        }
        m_material->numbers.insert(number);
        ++m_material->questions;
        row.number = number;
        // The question refers to its material by the material row's id, not by its position.
        row.materialId = m_bank.questions[m_material->index].id;
    } else if (text.trimmed().isEmpty()) {
        report(block.line, QStringLiteral("a question needs its text"));
        return;
    }

    const QStringList choices = block.values("choice");
    const QString key = block.value("key").trimmed();
    if (type == 10 || type == 14) {
        // For matching, letters defaults to the material's option count and may be overridden.
        // Ordering items have no default, so "letters:" is required for them.
        int letters = type == 10 ? m_material->items : 0;
        if (!readInt(block, "letters", 2, 26, letters, letters == 0))
            return;
        if (key.size() != 1 || LetterIndex(key[0]) < 1 || LetterIndex(key[0]) > letters) {
            report(block.line, QStringLiteral("key: one letter from A to %1").arg(QChar(u'A' + letters - 1)));
            return;
        }
        row.keyIndex = LetterIndex(key[0]);
        row.charCount = letters;
        row.versatile = given ? 1 : 0;
    } else if (IsChoiceTypeOfBank(type)) {
        if (choices.size() < 2 || choices.size() > 26) {
            report(block.line, QStringLiteral("a choice question needs 2 to 26 choices"));
            return;
        }
        // Each key letter sets bit (index − 1); for type 15, "AC" gives 1 | 4 = 5. A letter beyond
        // the choices marks the key as bad.
        int bits = 0;
        for (const QChar letter : key) {
            const int index = LetterIndex(letter);
            if (index < 1 || index > choices.size()) {
                bits = -1;
                break;
            }
            bits |= 1 << (index - 1);
        }
        const bool several = type == 15;
        if (key.isEmpty() || bits < 0 || (!several && key.size() != 1)) {
            report(block.line, several ? QStringLiteral("key: the letters of the right choices, e.g. AC")
                                       : QStringLiteral("key: the letter of the right choice"));
            return;
        }
        // Single-choice types store the letter's index instead, where A is 1.
        row.keyIndex = several ? bits : LetterIndex(key[0]);
        for (int i = 0; i < choices.size(); ++i) {
            row.choices.append(
                TContentChoice{i + 1, MarkupPlain(choices[i]), HexText(MarkupRtf(choices[i]))});
        }
    } else {
        // Written: the model answer and the size of the writing area.
        const QString answer = block.value("answer");
        if (answer.trimmed().isEmpty()) {
            report(block.line, QStringLiteral("a written question needs its model answer (answer:)"));
            return;
        }
        // Blank-filling types 6 and 11 default to a 12-character answer area and the others to
        // 300.
        int chars = type == 11 || type == 6 ? 12 : 300;
        if (!readInt(block, "chars", 1, 5000, chars, false))
            return;
        row.charCount = chars;
        row.modelAnswer = HexText(MarkupRtf(answer));
    }
    // This check runs after the branches, so matching, ordering and written types with "choice:"
    // lines are refused here.
    if (!choices.isEmpty() && !IsChoiceTypeOfBank(type)) {
        report(block.line, QStringLiteral("type %1 takes no choice: lines").arg(type));
        return;
    }
    int hardness = 0;
    // Hardness, when given, must be 1 to 5; a missing one passes.
    if (!readInt(block, "hardness", 1, 5, hardness, false))
        return;
    // Listening: a short dialogue (type 1) says its script; a question of a listening
    // material (type 2) is read out, its script when it has one, else its text.
    const QString script = block.value("script").trimmed();
    if (type == 1 && script.isEmpty()) {
        report(block.line, QStringLiteral("a type 1 listening question needs its script (script:)"));
        return;
    }
    if (!script.isEmpty() && type != 1 && type != 2) {
        report(block.line, QStringLiteral("script: is for listening questions (types 1 and 2) only"));
        return;
    }
    // A question of a listening material without its own script is read out from its plain text.
    row.script = type == 2 && script.isEmpty() ? MarkupPlain(text) : script;
    const QString explain = block.value("explain");
    // Only ordering items marked "given: yes" may go without an explanation.
    if (explain.trimmed().isEmpty() && !given) {
        report(block.line, QStringLiteral("every question needs its explanation (explain:)"));
        return;
    }
    row.content = HexText(MarkupRtf(text));
    if (!explain.trimmed().isEmpty())
        row.explain = HexText(MarkupRtf(explain));
    const QString plain = Shortened(MarkupPlain(text), 40);
    if (!plain.isEmpty())
        row.title = plain;
    else if (inMaterial)
        row.title = QStringLiteral("%1 (%2)").arg(m_bank.questions[m_material->index].title).arg(row.number);
    // The id is hashed in, so two questions with the same text still get different hashes.
    row.hash = HashOf(row.content + QString::number(row.id));
    m_bank.questions.append(row);
}

} // namespace

QByteArray MarkupRtf(const QString &text, bool centredTitle, const QString &title)
{
    RtfSink sink;
    WalkMarkup(text, sink);
    // A fixed RTF header followed by the body. With centredTitle the title is written as a centred
    // bold paragraph, and \pard then resets the paragraph format for the body.
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052"
        "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs24 ";
    if (centredTitle) {
        RtfSink heading;
        WalkMarkup(title, heading);
        rtf += "\\qc\\b " + heading.out + "\\b0\\par\n\\pard ";
    }
    rtf += sink.out + "}\n";
    return rtf;
}

QString MarkupPlain(const QString &text)
{
    PlainSink sink;
    WalkMarkup(text, sink);
    return sink.out.trimmed();
}

bool ReadExercises(const QString &dir, TServerContent &bank, QStringList &errors)
{
    const auto before = errors.size();
    const QDir folder(dir);
    // Files are read in name order, and only *.txt files are read.
    const QStringList files = folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    static const QRegularExpression prefix(QStringLiteral("^(\\d{1,2})-"));
    QSet<int> prefixes;
    for (const QString &name : files) {
        const QString path = folder.filePath(name);
        const auto match = prefix.match(name);
        // The name needs one or two leading digits, a non-zero number and "-". "1-a.txt" and
        // "01-b.txt" both have the number 1, so the second is refused.
        if (!match.hasMatch() || match.captured(1).toInt() == 0) {
            errors << QStringLiteral("%1: the name must start with its number 01 to 99 and \"-\"").arg(path);
            continue;
        }
        const int number = match.captured(1).toInt();
        if (prefixes.contains(number)) {
            errors << QStringLiteral("%1: another file has the number %2").arg(path).arg(number);
            continue;
        }
        prefixes.insert(number);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            errors << QStringLiteral("%1: cannot open: %2").arg(path, file.errorString());
            continue;
        }
        // Every reader appends to the same bank, and its file number keeps its ids apart from
        // those of other files.
        FileReader reader(path, number, bank, errors);
        reader.Read(QString::fromUtf8(file.readAll()));
    }
    // Chapters are sorted only once every file has been read, since any file may add chapters.
    SortChapters(bank);
    bank.indexQuestions();
    // True only when no file added an error; rows from valid blocks are in the bank either way.
    return errors.size() == before;
}

// --- Generated questions ---------------------------------------------------------------

namespace {

// Generated ids: 1,000,000 + kind × 100,000 + the word's id (its line in words.tsv), so a
// word keeps its questions when words are appended.
constexpr int GeneratedBase = 1000000;
// For example, kind 2 for the word at index 41 gets id 1,200,042. The ids of different kinds stay
// distinct while the index stays below 99,999.
constexpr int KindStride = 100000;

struct WordFacts
{
    int index = 0;
    int level = 0; // the word's level in syllabus.tsv (1 初中 .. 5 拓展)
    // allMeanings joins every meaning line; partOfSpeech and firstMeaning come from the first
    // line.
    QString name, symbol, firstMeaning, allMeanings, partOfSpeech, example, translation;
};

// "n. 苹果；苹果树\r\nv. ..." -> part of speech "n.", first line without it.
WordFacts FactsOf(const WordEntry &word, int index)
{
    WordFacts facts;
    facts.index = index;
    facts.name = word.name;
    facts.symbol = word.symbol;
    // For example, "n. 苹果；苹果树\r\nv. 吃" gives the part of speech "n.", the first meaning "苹果；苹果树",
    // and all meanings joined with "；". A first line without a space gives an empty part of speech
    // and the whole line as the meaning.
    const QStringList lines = QString(word.meaning)
                                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    facts.allMeanings = lines.join(QStringLiteral("；"));
    const QString first = lines.isEmpty() ? QString() : lines.first().trimmed();
    const qsizetype space = first.indexOf(QLatin1Char(' '));
    facts.partOfSpeech = space > 0 ? first.left(space) : QString();
    facts.firstMeaning = space > 0 ? first.mid(space + 1).trimmed() : first;
    facts.example = word.example;
    facts.translation = word.translation;
    return facts;
}

class Generator
{
public:
    Generator(const Content &content, TServerContent &bank) : m_bank(bank)
    {
        // Only the words of the books: the checked ones, never a word kept out of them.
        QSet<int> inBooks;
        // A word that appears in any book or track book counts.
        for (const QList<BookEntry> *books : {&content.books, &content.trackBooks}) {
            for (const BookEntry &book : *books)
                inBooks.unite(QSet<int>(book.words.begin(), book.words.end()));
        }
        for (int i = 0; i < content.words.size(); ++i) {
            WordFacts facts = FactsOf(content.words.at(i), i);
            // A word absent from syllabus.tsv has level 0, which only matches other level-0 words
            // when distractors are drawn.
            facts.level = content.levels.value(i, 0);
            // Only real words with a meaning and a transcription; generated benchmark words are left out.
            if (inBooks.contains(i) && !facts.firstMeaning.isEmpty() && !facts.symbol.isEmpty()
                && !facts.name.contains(QLatin1Char(' ')) && !content.unsuitable.contains(i)
                && !content.words.at(i).meaning.contains(QStringLiteral("合成词条")))
                m_words.append(facts);
        }
    }

    void Generate(int perKind)
    {
        const QList<std::pair<int, QStringList>> kinds{
            {1, {QStringLiteral("词汇"), QStringLiteral("词义选择")}},
            {2, {QStringLiteral("词汇"), QStringLiteral("看义选词")}},
            {3, {QStringLiteral("词汇"), QStringLiteral("例句填空")}},
            {4, {QStringLiteral("词汇"), QStringLiteral("词义判断")}},
            {5, {QStringLiteral("语音"), QStringLiteral("音标识词")}},
        };
        // A question needs the word plus three different distractors, so fewer than four usable
        // words produce nothing.
        if (m_words.size() < 4)
            return;
        for (const auto &[kind, chapter] : kinds) {
            const QString chapterId = EnsureChapter(m_bank, chapter);
            // The stride spreads the questions over the whole word list. With 1000 words and
            // perKind 100 the step is 10, and kind 3 visits words 3, 13, 23 and so on. A word that
            // fails is skipped without a replacement, so a kind may end up with fewer than perKind
            // questions.
            const int step = std::max<int>(1, int(m_words.size()) / std::max(1, perKind));
            int made = 0;
            // Each kind starts at its own offset, so the kinds ask about different words.
            for (qsizetype i = kind % step; i < m_words.size() && made < perKind; i += step) {
                TContentQuestion row;
                if (!make(kind, m_words[i], row))
                    continue;
                row.id = GeneratedBase + kind * KindStride + m_words[i].index + 1;
                // Order restarts at 1 for each kind, within that kind's own chapter.
                row.order = ++made;
                row.suiteFlag = 1;
                row.chapterId = chapterId;
                row.subject = ChapterSubject(chapter);
                row.hash = HashOf(row.content + QString::number(row.id));
                m_bank.questions.append(row);
            }
        }
    }

private:
    // Three other words for the choices, of the same part of speech and level where
    // possible, whose first meanings (and names) differ from the word's. With
    // oneTranscription (a phonetics question names each option's transcription) no heteronym.
    QList<const WordFacts *> distractors(const WordFacts &word, QRandomGenerator &random,
                                         bool oneTranscription = false) const
    {
        QList<const WordFacts *> chosen;
        // The draws relax step by step: the first 400 need the same level and part of speech,
        // draws 400 to 499 only the same part of speech, and from draw 500 any word. Up to 600
        // draws are made, so fewer than three may be returned.
        for (int attempt = 0; attempt < 600 && chosen.size() < 3; ++attempt) {
            const WordFacts &other = m_words[qsizetype(random.bounded(int(m_words.size())))];
            const bool sameLevel = other.level == word.level || attempt >= 400;
            const bool samePart = (other.partOfSpeech == word.partOfSpeech && sameLevel) || attempt >= 500;
            // The chosen words must differ from one another in name, first meaning and
            // transcription, so no two choices read alike.
            const bool clash = std::any_of(chosen.begin(), chosen.end(), [&](const WordFacts *c) {
                return c->name == other.name || c->firstMeaning == other.firstMeaning
                       || c->symbol == other.symbol;
            });
            if (oneTranscription && other.symbol.contains(u';'))
                continue;
            if (samePart && !clash && other.name.compare(word.name, Qt::CaseInsensitive) != 0
                && other.firstMeaning != word.firstMeaning && other.symbol != word.symbol)
                chosen.append(&other);
        }
        return chosen;
    }

    // Four choices with the right one at a random place; false when too few words differ.
    bool choose(const WordFacts &word, QRandomGenerator &random,
                const std::function<QString(const WordFacts &)> &text, TContentQuestion &row,
                bool oneTranscription = false) const
    {
        QList<const WordFacts *> options = distractors(word, random, oneTranscription);
        if (options.size() < 3)
            return false;
        // The right word is inserted at a random place among the three others. Choices are
        // numbered from 1, so keyIndex is that place plus 1.
        const int key = int(random.bounded(4));
        options.insert(key, &word);
        for (int i = 0; i < options.size(); ++i) {
            const QString choice = text(*options[i]);
            row.choices.append(TContentChoice{i + 1, MarkupPlain(choice), HexText(MarkupRtf(choice))});
        }
        row.keyIndex = key + 1;
        // The choices are stored for othersLine, so othersLine must be called after choose for the
        // same question.
        m_others = options;
        return true;
    }

    QString wordLine(const WordFacts &word) const
    {
        return QStringLiteral("**%1** /%2/ %3").arg(word.name, word.symbol, word.allMeanings);
    }

    bool make(int kind, const WordFacts &word, TContentQuestion &row) const
    {
        // The seed depends only on the word's index and the kind, so each rebuild produces the
        // same choices and key.
        QRandomGenerator random(quint32(word.index * 31 + kind));
        QString text;
        QString explain;
        switch (kind) {
        case 1:
            text = QStringLiteral("Choose the meaning of the word **%1**.").arg(word.name);
            if (!choose(
                    word, random,
                    [](const WordFacts &w) { return w.partOfSpeech + QLatin1Char(' ') + w.firstMeaning; },
                    row))
                return false;
            explain =
                QStringLiteral("%1。\n例句：%2（%3）").arg(wordLine(word), word.example, word.translation);
            row.type = 3;
            break;
        case 2:
            text = QStringLiteral("Which word means “%1 %2”?").arg(word.partOfSpeech, word.firstMeaning);
            if (!choose(
                    word, random, [](const WordFacts &w) { return w.name; }, row))
                return false;
            explain = QStringLiteral("%1。\n其他选项：%2").arg(wordLine(word), othersLine(word));
            row.type = 3;
            break;
        // A cloze is made only when the word appears as a whole word, in any case, and not at the
        // very start of the sentence. Every such occurrence is blanked.
        case 3: {
            const QRegularExpression whole(
                QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(word.name)),
                QRegularExpression::CaseInsensitiveOption);
            if (word.example.isEmpty() || !whole.match(word.example).hasMatch()
                || whole.match(word.example).capturedStart() == 0)
                return false; // only where the very word stands inside the sentence
            text = QString(word.example).replace(whole, QStringLiteral("_____"));
            if (!choose(
                    word, random, [](const WordFacts &w) { return w.name; }, row))
                return false;
            explain = QStringLiteral("句意：%1\n此处应填 %2。\n其他选项：%3")
                          .arg(word.translation, wordLine(word), othersLine(word));
            row.type = 3;
            break;
        }
        case 4: {
            // Half of them state a wrong meaning (that of another word).
            const bool right = random.bounded(2) == 0;
            const QList<const WordFacts *> others = distractors(word, random);
            if (others.isEmpty())
                return false;
            const WordFacts &shown = right ? word : *others.first();
            text = QStringLiteral("The word **%1** means “%2 %3”.")
                       .arg(word.name, shown.partOfSpeech, shown.firstMeaning);
            // Two fixed choices: the first is the answer when the statement is true and the second
            // when it is false.
            for (const QString &choice : {QStringLiteral("正确"), QStringLiteral("错误")})
                row.choices.append(
                    TContentChoice{int(row.choices.size()) + 1, choice, HexText(MarkupRtf(choice))});
            row.keyIndex = right ? 1 : 2;
            explain = right ? QStringLiteral("说法正确。%1。").arg(wordLine(word))
                            : QStringLiteral("说法错误。“%1”是 %2 的意思；%3。")
                                  .arg(shown.firstMeaning, shown.name, wordLine(word));
            // Kind 4 is stored as type 23; the other kinds are stored as type 3.
            row.type = 23;
            break;
        }
        default:
            if (word.symbol.contains(u';'))
                return false; // a heteronym's two transcriptions make no question
            text = QStringLiteral("Which word is pronounced /%1/?").arg(word.symbol);
            if (!choose(
                    word, random, [](const WordFacts &w) { return w.name; }, row, true))
                return false;
            // For this kind, the transcription-only distractors were drawn, so every other option
            // shows a single transcription.
            explain = QStringLiteral("%1。\n其他选项的读音：%2").arg(wordLine(word), othersLine(word, true));
            row.type = 3;
            break;
        }
        row.content = HexText(MarkupRtf(text));
        row.explain = HexText(MarkupRtf(explain));
        row.title = Shortened(MarkupPlain(text), 40);
        return true;
    }

    // The other choices' words with their meanings (or transcriptions).
    QString othersLine(const WordFacts &word, bool symbols = false) const
    {
        QStringList parts;
        for (const WordFacts *other : m_others) {
            // The right word is left out, and the remaining choices are joined with "；".
            if (other != &word)
                parts << (symbols ? QStringLiteral("%1 /%2/").arg(other->name, other->symbol)
                                  : QStringLiteral("%1 %2 %3")
                                        .arg(other->name, other->partOfSpeech, other->firstMeaning));
        }
        return parts.join(QStringLiteral("；"));
    }

    TServerContent &m_bank;
    QList<WordFacts> m_words;
    mutable QList<const WordFacts *> m_others; // the choices of the question being made
};

} // namespace

void AddGeneratedExercises(const Content &content, TServerContent &bank, int perKind)
{
    // The generated questions may add chapters, so the chapters are sorted and the questions
    // indexed again afterwards.
    Generator(content, bank).Generate(perKind);
    SortChapters(bank);
    bank.indexQuestions();
}
