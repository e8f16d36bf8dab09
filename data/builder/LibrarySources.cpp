/*
 * Reads the reading and writing source folders into the server content, file by file in name
 * order. Each file goes through ReadSource (name, encoding, title, header keys, body) and then
 * CheckNumber against the other files of its folder. Articles are then checked for level, chapter
 * and length and stored as zipped RTF. Topics are split into their sections and stored as one
 * requirement text plus one text per model essay. Chapters are shared lists on the content that
 * ChapterFor extends as paths appear, so the reading order fixes chapter ids. A file with a
 * problem has its errors recorded and is skipped, and the rest go on.
 */
#include "LibrarySources.h"

#include "ArticleWords.h"

#include "NoteRtf.h"
#include "store/Routine.h"
#include "sync/protocol/ReadingKeys.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QByteArray kRtfHead = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052"
                            "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n"
                            "\\viewkind4\\uc1";

// One source file: its title line, its header keys, then its lines with their numbers.
struct SourceFile
{
    QString path, name;
    // The leading digits of the file name, e.g. 7 for "07-park.md"; it becomes the article or
    // topic id.
    int number = 0;
    QString title;
    // Header lines between the title and the first blank line; a repeated key keeps its last
    // value.
    QHash<QString, QString> keys;
    // Starts with the blank line that ends the header; numbers are 1-based, a trailing CR is
    // removed, and lines are otherwise untrimmed.
    QList<QPair<int, QString>> body; // line number, text
};

QString Where(const QString &path, int line)
{
    return QStringLiteral("%1:%2: ").arg(path).arg(line);
}

bool ReadSource(const QString &path, SourceFile &source, QStringList &errors)
{
    // Two or three digits, a dash and a lower-case slug, e.g. "12-my-school.md" gives number 12;
    // upper-case letters or another extension are rejected before the file is opened.
    static const QRegularExpression namePattern(QStringLiteral("^(\\d{2,3})-[a-z0-9-]+\\.md$"));
    source.path = path;
    source.name = QFileInfo(path).fileName();
    const auto match = namePattern.match(source.name);
    if (!match.hasMatch()) {
        errors << Where(path, 0)
                      + QStringLiteral("the name must be NN-slug.md (two or three digits, a-z, 0-9, -)");
        return false;
    }
    source.number = match.captured(1).toInt();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errors << Where(path, 0) + QStringLiteral("cannot be read");
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    // Invalid UTF-8 bytes decode to the replacement character, so its presence marks the file as
    // not UTF-8.
    if (text.contains(QChar::ReplacementCharacter)) {
        errors << Where(path, 0) + QStringLiteral("is not UTF-8 text");
        return false;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || !lines.first().startsWith(QStringLiteral("# "))
        || lines.first().mid(2).trimmed().isEmpty()) {
        errors << Where(path, 1) + QStringLiteral("the first line must be \"# \" and the title");
        return false;
    }
    source.title = lines.first().mid(2).trimmed();
    // i is shared by both loops: the header loop stops at the first blank line and the body loop
    // starts at that same line, so body numbers stay aligned with the file.
    qsizetype i = 1;
    for (; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A colon at 0 is an empty key and -1 is no colon; both reject the file.
        if (colon <= 0) {
            errors << Where(path, int(i + 1)) + QStringLiteral("a header line must read \"key: value\"");
            return false;
        }
        source.keys.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    for (; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        source.body.append({int(i + 1), line});
    }
    return true;
}

// Blank-line separated paragraphs; "## " lines are headings. With listLines every
// non-blank line is a block of its own.
QList<TextBlock> Blocks(const QList<QPair<int, QString>> &lines, bool listLines)
{
    // Example: lines "a", "b", "", "## H", "c" give Paragraph "a b", Heading "H", Paragraph "c";
    // headings are recognised in both modes, and the line numbers go unused.
    QList<TextBlock> blocks;
    QString paragraph;
    const auto flush = [&] {
        if (!paragraph.isEmpty())
            blocks.append(TextBlock{TextBlock::Paragraph, paragraph});
        paragraph.clear();
    };
    for (const auto &[number, raw] : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            flush();
        } else if (line.startsWith(QStringLiteral("## "))) {
            flush();
            blocks.append(TextBlock{TextBlock::Heading, line.mid(3).trimmed()});
        } else if (listLines) {
            flush();
            blocks.append(TextBlock{TextBlock::Line, line});
        } else {
            paragraph += (paragraph.isEmpty() ? QString() : QStringLiteral(" ")) + line;
        }
    }
    flush();
    return blocks;
}

// \sb and \sa are space before and after in twips, so 120 is 6 points: headings get space on both
// sides, list lines none below, and paragraphs 6 points below.
QByteArray BlocksRtf(const QList<TextBlock> &blocks)
{
    QByteArray rtf;
    for (const TextBlock &block : blocks) {
        switch (block.kind) {
        case TextBlock::Heading:
            rtf += "\\pard\\sb120\\sa120\\b " + RtfEscaped(block.text) + "\\b0\\par\n";
            break;
        case TextBlock::Line: rtf += "\\pard\\sa0 " + RtfEscaped(block.text) + "\\par\n"; break;
        case TextBlock::Paragraph: rtf += "\\pard\\sa120 " + RtfEscaped(block.text) + "\\par\n"; break;
        }
    }
    return rtf;
}

// 32 upper-case hex digits of the MD5 of the UTF-8 text; callers hash a path-like key, so the
// value stays the same as long as the file name does, whatever the file holds.
QString Md5Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// The chapter of a path ("初级 / 校园生活"), created with its parents in order of first
// appearance; ids are the prefix and two digits per level ("R01", "R0102").
QString ChapterFor(const QString &path, const QString &prefix, QList<TContentChapter> &chapters)
{
    // Walk: with no chapters yet, "初级 / 校园生活" makes 初级 R01 (no siblings under the root, sequence
    // 1) and 校园生活 R0101 under it; a later "初级 / 家庭" finds R01 and, with one sibling there, creates
    // R0102.
    QString parent = QString::fromLatin1(ReadingKeys::RootChapter);
    // Parts are split on " / " with the spaces; an empty part, or an empty path, makes the result
    // empty.
    for (const QString &part : path.split(QStringLiteral(" / "))) {
        const QString title = part.trimmed();
        if (title.isEmpty())
            return {};
        QString found;
        int siblings = 0;
        for (const TContentChapter &chapter : std::as_const(chapters)) {
            if (chapter.parentId != parent)
                continue;
            ++siblings;
            if (chapter.title == title)
                found = chapter.id;
        }
        if (found.isEmpty()) {
            const QString base = parent == QLatin1String(ReadingKeys::RootChapter) ? prefix : parent;
            // The width is a minimum, so from the hundredth sibling the suffix has three digits.
            found = base + QStringLiteral("%1").arg(siblings + 1, 2, 10, QLatin1Char('0'));
            chapters.append(TContentChapter{found, parent, title, siblings + 1});
        }
        parent = found;
    }
    return parent;
}

// Only regular *.md files, in name order; a missing folder yields no files and so an empty
// library.
QStringList SourceFiles(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

// Numbers must be unique within one folder; the first file in name order keeps the number, and
// each later one is reported with that file's name.
bool CheckNumber(const SourceFile &source, QHash<int, QString> &seen, QStringList &errors)
{
    if (seen.contains(source.number)) {
        errors << Where(source.path, 0)
                      + QStringLiteral("number %1 is also used by %2")
                            .arg(source.number)
                            .arg(seen.value(source.number));
        return false;
    }
    seen.insert(source.number, source.name);
    return true;
}

// The article's blocks, then its word list under the heading "生词表", one line per word.
QList<TextBlock> WithWordList(QList<TextBlock> blocks, int level, const Content *words)
{
    // Without a word list the blocks come back unchanged.
    if (!words)
        return blocks;
    QStringList text;
    for (const TextBlock &block : std::as_const(blocks))
        text << block.text;
    // Headings and paragraphs are searched together as one text; when no word is above the level,
    // no heading is added.
    const QList<ArticleWord> list = WordsAboveLevel(text.join(u'\n'), level, *words);
    if (list.isEmpty())
        return blocks;
    blocks.append(TextBlock{TextBlock::Heading, QStringLiteral("生词表")});
    for (const ArticleWord &word : list)
        blocks.append(TextBlock{TextBlock::Line, word.name + QStringLiteral("  ") + word.meaning});
    return blocks;
}

void ReadArticles(const QString &folder, TServerContent &content, QStringList &errors,
                  const Content *wordList)
{
    // Indexed by level - 1: level 1 must sit under 初级, 2 under 中级, 3 under 高级.
    static const QStringList levels{QStringLiteral("初级"), QStringLiteral("中级"), QStringLiteral("高级")};
    QHash<int, QString> seen;
    for (const QString &path : SourceFiles(folder)) {
        SourceFile source;
        if (!ReadSource(path, source, errors) || !CheckNumber(source, seen, errors))
            continue;
        const QString chapterPath = source.keys.value(QStringLiteral("chapter"));
        // A missing or non-numeric level reads as 0 and fails the range check.
        const int level = source.keys.value(QStringLiteral("level")).toInt();
        if (level < 1 || level > 3) {
            errors << Where(path, 0) + QStringLiteral("level must be 1, 2 or 3");
            continue;
        }
        // Only the part before the first "/" is compared, so an empty chapter key fails here with
        // the level message rather than at ChapterFor.
        if (chapterPath.section(QLatin1Char('/'), 0, 0).trimmed() != levels.at(level - 1)) {
            errors << Where(path, 0)
                          + QStringLiteral("the chapter must start with %1 for level %2")
                                .arg(levels.at(level - 1))
                                .arg(level);
            continue;
        }
        const QList<TextBlock> blocks = Blocks(source.body, false);
        // Counted before the word list is appended, so the list never counts toward the limits.
        const int words = WordCount(blocks);
        if (words < kMinArticleWords || words > kMaxArticleWords) {
            errors << Where(path, 0)
                          + QStringLiteral("%1 words; an article has %2 to %3")
                                .arg(words)
                                .arg(kMinArticleWords)
                                .arg(kMaxArticleWords);
            continue;
        }
        const QString chapter = ChapterFor(chapterPath, QStringLiteral("R"), content.readingChapters);
        if (chapter.isEmpty()) {
            errors << Where(path, 0) + QStringLiteral("the chapter is missing or has an empty part");
            continue;
        }
        TContentArticle article;
        article.id = source.number;
        article.chapterId = chapter;
        article.title = source.title;
        // Depends only on the file name, e.g. the key reading/07-park; it also names the entry
        // inside the zip.
        article.hash = Md5Hex(QStringLiteral("reading/") + QFileInfo(path).completeBaseName());
        // Position among the articles accepted so far, so skipped files leave no gap in the
        // sequence.
        article.sequence = int(content.articles.size()) + 1;
        article.material = ZipBytes(ArticleRtf(source.title, WithWordList(blocks, level, wordList)),
                                    article.hash + QStringLiteral(".rtf"));
        // An empty archive counts as a failure, and the article is not added.
        if (article.material.isEmpty()) {
            errors << Where(path, 0) + QStringLiteral("cannot be zipped");
            continue;
        }
        content.articles.append(article);
    }
}

// The head, then 14-point text (fs28 is in half-points), the heading blocks, the body blocks and
// the brace that closes the document.
QByteArray TopicTextRtf(const QList<TextBlock> &heading, const QList<TextBlock> &blocks)
{
    return kRtfHead + "\\f0\\fs28\n" + BlocksRtf(heading) + BlocksRtf(blocks) + "}\n";
}

void ReadTopics(const QString &folder, TServerContent &content, QStringList &errors)
{
    QHash<int, QString> seen;
    for (const QString &path : SourceFiles(folder)) {
        SourceFile source;
        if (!ReadSource(path, source, errors) || !CheckNumber(source, seen, errors))
            continue;
        const QString titleZh = source.keys.value(QStringLiteral("title-zh"));
        if (titleZh.isEmpty()) {
            errors << Where(path, 0) + QStringLiteral("title-zh is missing");
            continue;
        }
        // The sections, each with its lines.
        QHash<QString, QList<QPair<int, QString>>> sections;
        QStringList order;
        QString current;
        bool stray = false;
        // Lines are tested for "## " untrimmed, so an indented heading counts as text; blank lines
        // before the first section collect under the empty key and are never used.
        for (const auto &line : std::as_const(source.body)) {
            if (line.second.startsWith(QStringLiteral("## "))) {
                current = line.second.mid(3).trimmed();
                order << current;
                continue;
            }
            if (current.isEmpty() && !line.second.trimmed().isEmpty()) {
                errors << Where(path, line.first) + QStringLiteral("text before the first section");
                stray = true;
                break;
            }
            // A repeated section name appends to the same list but adds a second entry to order,
            // which the size check below rejects.
            sections[current].append(line);
        }
        if (stray)
            continue;
        const QString zh = QStringLiteral("要求"), en = QStringLiteral("Requirement");
        // Essay sections are "范文 " followed by exactly one digit.
        const QStringList essays = order.filter(QRegularExpression(QStringLiteral("^范文 \\d$")));
        // Together these require both requirement sections, at least one essay, and no section of
        // any other name.
        if (!order.contains(zh) || !order.contains(en) || essays.isEmpty()
            || order.size() != 2 + essays.size()) {
            errors << Where(path, 0)
                          + QStringLiteral("a topic has the sections \"## 要求\", \"## Requirement\" and one "
                                           "or two \"## 范文 N\", nothing else");
            continue;
        }
        const QString chapter = ChapterFor(source.keys.value(QStringLiteral("chapter")), QStringLiteral("W"),
                                           content.writingChapters);
        if (chapter.isEmpty()) {
            errors << Where(path, 0) + QStringLiteral("the chapter is missing or has an empty part");
            continue;
        }
        TContentTopic topic;
        topic.id = source.number;
        topic.chapterId = chapter;
        topic.title = source.title;
        topic.sequence = int(content.topics.size()) + 1;
        // Hash keys are base + "/0" for the requirement and base + "/" + the essay's digit, so
        // "03-trip.md" with 范文 1 gives writing/03-trip/0 and writing/03-trip/1.
        const QString base = QStringLiteral("writing/") + QFileInfo(path).completeBaseName();
        const QList<TextBlock> title{{TextBlock::Heading, source.title + QStringLiteral("  ") + titleZh}};
        QList<TextBlock> requirement{{TextBlock::Heading, QStringLiteral("写作要求")}};
        // Each requirement line stays a block of its own, first under the Chinese heading and then
        // under the English one.
        requirement += Blocks(sections.value(zh), true);
        requirement.append(TextBlock{TextBlock::Heading, en});
        requirement += Blocks(sections.value(en), true);
        topic.texts.append(TContentText{TContentText::Requirement, Md5Hex(base + QStringLiteral("/0")),
                                        TopicTextRtf(title, requirement)});
        for (const QString &essay : essays) {
            const QList<TextBlock> blocks = Blocks(sections.value(essay), false);
            // An empty essay is reported and left out, but the topic is still added; the recorded
            // error alone makes ReadLibraries return false.
            if (blocks.isEmpty()) {
                errors << Where(path, 0) + QStringLiteral("\"%1\" is empty").arg(essay);
                continue;
            }
            topic.texts.append(TContentText{TContentText::ModelEssay,
                                            Md5Hex(base + QLatin1Char('/') + essay.right(1)),
                                            TopicTextRtf({{TextBlock::Heading, source.title}}, blocks)});
        }
        content.topics.append(topic);
    }
}

} // namespace

// Title centred (\qc) and bold at 16 points with 12 points below, then the body back at 14 points.
QByteArray ArticleRtf(const QString &title, const QList<TextBlock> &blocks)
{
    return kRtfHead + "\\f0\\fs28\n\\pard\\qc\\sa240\\b\\fs32 " + RtfEscaped(title) + "\\b0\\fs28\\par\n"
           + BlocksRtf(blocks) + "}\n";
}

int WordCount(const QList<TextBlock> &blocks)
{
    // A word is a run of letters or digits joined by inner apostrophes or hyphens: "don't" and
    // "well-known" count once each, and a run of Chinese characters without spaces also counts as
    // one.
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+(?:['-][\\p{L}\\p{N}]+)*"));
    int count = 0;
    for (const TextBlock &block : blocks) {
        if (block.kind == TextBlock::Heading)
            continue;
        for (auto it = word.globalMatch(block.text); it.hasNext(); it.next())
            ++count;
    }
    return count;
}

bool ReadLibraries(const QString &dataDir, TServerContent &content, QStringList &errors, const Content *words)
{
    // Only errors added by this call decide the result, so entries already in the list do not make
    // it false; writing is read even when reading had problems.
    const qsizetype before = errors.size();
    ReadArticles(QDir(dataDir).filePath(QStringLiteral("reading")), content, errors, words);
    ReadTopics(QDir(dataDir).filePath(QStringLiteral("writing")), content, errors);
    return errors.size() == before;
}
