/*
 * Reads the tab-separated content sources of a data directory into a Content and records every
 * problem as "path:line: message", so one run can report all of them. ReadContent reads words.tsv
 * first because every later source names its words and finds them through Content::indexOf on the
 * lower-cased name. Explanations, example translations and then corrections overwrite fields of
 * those words, so a correction has the last word. Every reader goes through ForEachRow, which
 * passes each kept row, with its 1-based line, to a handler together with a Reporter bound to that
 * file. AddSyntheticWords separately pads the word list with generated entries.
 */
#include "ContentSources.h"

#include <QFile>
#include <QSet>

#include <limits>

namespace {

// One kept line of a table: its 1-based line number in the file and its trimmed fields.
struct Row
{
    int line = 0;
    QStringList fields;
};

// A tab-separated UTF-8 file: blank lines and lines starting with '#' are skipped,
// each field is trimmed.
bool ReadTable(const QString &path, QList<Row> &rows, QStringList &errors)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errors << QStringLiteral("%1: cannot open: %2").arg(path, file.errorString());
        return false;
    }
    // The whole file is decoded as UTF-8 and split on LF only; line numbers count every physical
    // line, including the skipped ones, so reports point at the real line.
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // A CRLF file leaves a trailing CR on each line, and it is dropped here so the last field
        // does not carry it.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A comment must start at the first column; an indented '#' line is read as data.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        Row row;
        row.line = i + 1;
        // Empty fields are kept, so "a\t\tb" gives three fields and column counts include trailing
        // empty columns.
        for (const QString &field : line.split(QLatin1Char('\t')))
            row.fields << field.trimmed();
        rows << row;
    }
    return true;
}

// Formats a finding as "path:line: message" and appends it to the list it was given; it holds a
// reference, so the list must outlive the Reporter.
class Reporter
{
public:
    Reporter(QString path, QStringList &errors) : m_path(std::move(path)), m_errors(errors) {}
    void operator()(int line, const QString &message) const
    {
        m_errors << QStringLiteral("%1:%2: %3").arg(m_path).arg(line).arg(message);
    }

private:
    QString m_path;
    QStringList &m_errors;
};

// Writes toInt's result into value even when false is returned: 0 for text that is not a number,
// the parsed number when it is out of range. For example, "7" with 1..5 leaves value at 7 and
// returns false.
bool ParseInt(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= low && value <= high;
}

// Splits on commas and drops items that are empty after trimming: "a, ,b" gives ["a", "b"].
QStringList SplitList(const QString &text)
{
    QStringList items;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << trimmed;
    }
    return items;
}

bool HasQuote(const QString &text)
{
    return text.contains(QLatin1Char('\'')) || text.contains(QLatin1Char('"'));
}

// Reads dir/fileName and hands each row to handle(row, report), where report files a
// problem under that path and the row's line. A file that cannot be read is reported once
// and handles nothing.
template <typename Handle>
void ForEachRow(const QString &dir, const QString &fileName, QStringList &errors, Handle handle)
{
    const QString path = dir + QLatin1Char('/') + fileName;
    QList<Row> rows;
    if (!ReadTable(path, rows, errors))
        return;
    // All rows are read before any handler runs, so a handler's reports follow the file's own open
    // error, if any, and keep row order.
    const Reporter report(path, errors);
    for (const Row &row : rows)
        handle(row, report);
}

// As ForEachRow, for a source that may be left out: a missing file holds no rows.
template <typename Handle>
void ForEachOptionalRow(const QString &dir, const QString &fileName, QStringList &errors, Handle handle)
{
    // Only a missing file is treated as empty; a file that exists but cannot be opened is still
    // reported by ForEachRow.
    if (QFile::exists(dir + QLatin1Char('/') + fileName))
        ForEachRow(dir, fileName, errors, handle);
}

// A literal \n in a source field stands for a line break, stored as CR LF.
QString WithLineBreaks(QString text)
{
    return text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
}

// The word a row names in its first column, or -1 (reported) when words.tsv lacks it.
int RowWord(const Content &content, const Row &row, const Reporter &report)
{
    // The lookup is case-insensitive: "Apple" in any later source finds the word stored as
    // "apple".
    const int word = content.indexOf(row.fields[0]);
    if (word < 0)
        report(row.line, QStringLiteral("unknown word '%1'").arg(row.fields[0]));
    return word;
}

// True the first time a word is seen; a second row for it is reported as a second `what`.
bool FirstRowOfWord(QSet<int> &seen, int word, const Row &row, const Reporter &report, const QString &what)
{
    // seen holds word indexes, not spellings, so two rows naming the same word in different case
    // also count as a second row.
    if (seen.contains(word)) {
        report(row.line, QStringLiteral("second %1 for '%2'").arg(what, row.fields[0]));
        return false;
    }
    seen.insert(word);
    return true;
}

void ReadWords(const QString &dir, Content &content, QStringList &errors)
{
    QHash<QString, int> firstLine;
    // The lower-cased name of each accepted word maps to the line where it was first accepted, so
    // duplicates can be reported against that line.
    ForEachRow(dir, QStringLiteral("words.tsv"), errors, [&](const Row &row, const Reporter &report) {
        const QStringList &f = row.fields;
        // Columns: name, transcription, meaning, usage, example, translation, and optionally
        // synonyms and antonyms.
        if (f.size() < 6 || f.size() > 8) {
            report(row.line, QStringLiteral("expected 6 to 8 tab-separated columns, found %1").arg(f.size()));
            return;
        }
        WordEntry word;
        word.name = f[0];
        word.symbol = f[1];
        word.meaning = WithLineBreaks(f[2]);
        word.example = f[4];
        word.translation = f[5];
        if (f.size() > 6)
            word.synonyms = SplitList(f[6]);
        if (f.size() > 7)
            word.antonyms = SplitList(f[7]);
        if (word.name.isEmpty() || HasQuote(word.name)) {
            report(row.line, QStringLiteral("the word must be non-empty and hold no quote"));
            return;
        }
        if (word.meaning.isEmpty()) {
            report(row.line, QStringLiteral("word '%1' has no meaning").arg(word.name));
            return;
        }
        // Usage is checked after the name and meaning, so a row with several faults reports only
        // the first one met.
        if (!ParseInt(f[3], 1, 5, word.usage)) {
            report(row.line,
                   QStringLiteral("word '%1': usage level '%2' is not 1 to 5").arg(word.name, f[3]));
            return;
        }
        // Duplicates are detected without regard to case. The index written into wordIndex is the
        // word's position in content.words, which is the order of accepted rows and not the line
        // number.
        const QString key = word.name.toLower();
        if (firstLine.contains(key)) {
            report(row.line, QStringLiteral("duplicate word '%1' (first at line %2)")
                                 .arg(word.name)
                                 .arg(firstLine.value(key)));
            return;
        }
        firstLine.insert(key, row.line);
        content.wordIndex.insert(key, static_cast<int>(content.words.size()));
        content.words << word;
    });
}

void ReadExamples(const QString &dir, Content &content, QStringList &errors)
{
    ForEachRow(dir, QStringLiteral("examples.tsv"), errors, [&](const Row &row, const Reporter &report) {
        // The English sentence must be present; the translation in the third column may be empty.
        if (row.fields.size() != 3 || row.fields[1].isEmpty()) {
            report(row.line, QStringLiteral("expected word, English sentence and translation"));
            return;
        }
        const int word = RowWord(content, row, report);
        if (word < 0)
            return;
        content.examples << ExampleEntry{word, row.fields[1], row.fields[2]};
    });
}

void ReadNotes(const QString &dir, Content &content, QStringList &errors)
{
    QSet<int> seen;
    ForEachRow(dir, QStringLiteral("notes.tsv"), errors, [&](const Row &row, const Reporter &report) {
        // Three or four columns: the note's English text and its see-also list may be empty, but
        // the Chinese note may not.
        if (row.fields.size() < 3 || row.fields.size() > 4 || row.fields[1].isEmpty()) {
            report(row.line, QStringLiteral("expected word, Chinese note, English note and see-also words"));
            return;
        }
        const int word = RowWord(content, row, report);
        if (word < 0)
            return;
        if (!FirstRowOfWord(seen, word, row, report, QStringLiteral("note")))
            return;
        QList<int> seeAlso;
        const QString links = row.fields.size() > 3 ? row.fields[3] : QString();
        // One unknown see-also name drops the whole note after a single report, so the later names
        // on the row are not checked.
        for (const QString &name : links.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int linked = content.indexOf(name.trimmed());
            if (linked < 0) {
                report(row.line, QStringLiteral("unknown see-also word '%1'").arg(name.trimmed()));
                return;
            }
            seeAlso << linked;
        }
        content.notes << NoteEntry{word, WithLineBreaks(row.fields[1]), WithLineBreaks(row.fields[2]),
                                   seeAlso};
    });
}

void ReadExplanations(const QString &dir, Content &content, QStringList &errors)
{
    QSet<int> seen;
    // Every explanation replaces the words.tsv field of an already read word, which is why this
    // reader runs after ReadWords.
    ForEachOptionalRow(dir, QStringLiteral("explain.tsv"), errors,
                       [&](const Row &row, const Reporter &report) {
                           if (row.fields.size() != 2 || row.fields[1].isEmpty()) {
                               report(row.line, QStringLiteral("expected word and English senses"));
                               return;
                           }
                           const int word = RowWord(content, row, report);
                           if (word < 0)
                               return;
                           if (!FirstRowOfWord(seen, word, row, report, QStringLiteral("explanation")))
                               return;
                           content.words[word].explain = WithLineBreaks(row.fields[1]);
                       });
}

// Hand-written translations of the words' example sentences; a row whose translation is
// still empty waits for its translator.
void ReadExampleTranslations(const QString &dir, Content &content, QStringList &errors)
{
    ForEachOptionalRow(
        dir, QStringLiteral("example-translations.tsv"), errors, [&](const Row &row, const Reporter &report) {
            if (row.fields.size() < 2 || row.fields.size() > 3) {
                report(row.line, QStringLiteral("expected word, English sentence and Chinese translation"));
                return;
            }
            const int word = RowWord(content, row, report);
            if (word < 0)
                return;
            // The sentence must match the words.tsv example exactly after trimming. This check
            // runs before the corrections are applied, so it compares against the uncorrected
            // example.
            if (row.fields[1] != content.words.at(word).example) {
                report(row.line, QStringLiteral("the sentence is not the example of '%1' in words.tsv")
                                     .arg(row.fields[0]));
                return;
            }
            // A two-column row, or a third column that is empty, is accepted but leaves the
            // words.tsv translation in place.
            if (row.fields.size() == 3 && !row.fields[2].isEmpty())
                content.words[word].translation = row.fields[2];
        });
}

// One corrected field of one word; it wins over words.tsv, explain.tsv and the example
// translations.
bool ApplyCorrection(WordEntry &word, const QString &field, const QString &value, QString &problem)
{
    if (field == QLatin1String("IPA")) {
        word.symbol = value;
    } else if (field == QLatin1String("meaning")) {
        if (value.isEmpty()) {
            problem = QStringLiteral("a meaning cannot be corrected to nothing");
            return false;
        }
        word.meaning = WithLineBreaks(value);
    } else if (field == QLatin1String("usage")) {
        // The usage field is written in place, so a rejected value still reaches word.usage.
        if (!ParseInt(value, 1, 5, word.usage)) {
            problem = QStringLiteral("usage level '%1' is not 1 to 5").arg(value);
            return false;
        }
    } else if (field == QLatin1String("example")) {
        word.example = value;
    } else if (field == QLatin1String("translation")) {
        word.translation = value;
    } else if (field == QLatin1String("synonyms")) {
        word.synonyms = SplitList(value);
    } else if (field == QLatin1String("antonyms")) {
        word.antonyms = SplitList(value);
    } else if (field == QLatin1String("explain")) {
        word.explain = WithLineBreaks(value);
    } else {
        problem = QStringLiteral("unknown field '%1' (IPA, meaning, usage, example, translation, synonyms, "
                                 "antonyms or explain)")
                      .arg(field);
        return false;
    }
    return true;
}

void ReadCorrections(const QString &dir, Content &content, QStringList &errors)
{
    // Keyed by word index and field name, so a word may have one correction per field, for example
    // one for IPA and one for meaning.
    QHash<QPair<int, QString>, int> firstLine;
    ForEachOptionalRow(
        dir, QStringLiteral("corrections.tsv"), errors, [&](const Row &row, const Reporter &report) {
            if (row.fields.size() < 2 || row.fields.size() > 3) {
                report(row.line, QStringLiteral("expected word, field and value"));
                return;
            }
            const int word = RowWord(content, row, report);
            if (word < 0)
                return;
            const QPair<int, QString> key{word, row.fields[1]};
            if (firstLine.contains(key)) {
                report(row.line, QStringLiteral("second correction of %1 of '%2' (first at line %3)")
                                     .arg(row.fields[1], row.fields[0])
                                     .arg(firstLine.value(key)));
                return;
            }
            QString problem;
            // A two-column row passes an empty value: an IPA, example or translation correction
            // then clears the field, while a meaning correction is refused.
            if (!ApplyCorrection(content.words[word], row.fields[1], row.fields.value(2), problem)) {
                report(row.line, problem);
                return;
            }
            // The key is recorded only after a successful correction, so a rejected row does not
            // block a later valid correction of the same field.
            firstLine.insert(key, row.line);
        });
}

// "first..last" takes every word from first to last in words.tsv order.
bool ResolveBookItem(const Content &content, const QString &item, QList<int> &words, QString &problem)
{
    // Without "..", the item is a single word name. With it, both ends are trimmed names, and
    // "apple..apple" yields just that one word.
    const qsizetype dots = item.indexOf(QStringLiteral(".."));
    if (dots < 0) {
        const int word = content.indexOf(item);
        if (word < 0) {
            problem = QStringLiteral("unknown word '%1'").arg(item);
            return false;
        }
        words << word;
        return true;
    }
    const QString firstName = item.left(dots).trimmed();
    const QString lastName = item.mid(dots + 2).trimmed();
    const int first = content.indexOf(firstName);
    const int last = content.indexOf(lastName);
    // A range whose first word comes after its last in words.tsv order is refused instead of being
    // read backwards.
    if (first < 0 || last < 0 || first > last) {
        problem = QStringLiteral("bad range '%1'").arg(item);
        return false;
    }
    for (int i = first; i <= last; ++i)
        words << i;
    return true;
}

void ReadBooks(const QString &dir, Content &content, QStringList &errors)
{
    QSet<int> ids;
    QSet<QString> names;
    ForEachRow(dir, QStringLiteral("books.tsv"), errors, [&](const Row &row, const Reporter &report) {
        if (row.fields.size() != 3) {
            report(row.line, QStringLiteral("expected book id, name and words"));
            return;
        }
        BookEntry book;
        // Ids run from 1 to 1,000,000 and must not repeat. Only books that are accepted claim
        // their id and name, so a rejected book's id can still be used by a later row.
        if (!ParseInt(row.fields[0], 1, 1000000, book.id) || ids.contains(book.id)) {
            report(row.line, QStringLiteral("book id '%1' is not a new positive number").arg(row.fields[0]));
            return;
        }
        book.name = row.fields[1];
        if (book.name.isEmpty() || names.contains(book.name)) {
            report(row.line, QStringLiteral("book name '%1' is empty or used twice").arg(book.name));
            return;
        }
        // Every bad item on the row is reported before the book is dropped; the loop does not stop
        // at the first one.
        bool ok = true;
        for (const QString &item : SplitList(row.fields[2])) {
            QString problem;
            if (!ResolveBookItem(content, item, book.words, problem)) {
                report(row.line, problem);
                ok = false;
            }
        }
        // The empty-book check runs only when every item resolved, so a row whose items all failed
        // is not reported a second time as empty.
        if (ok && book.words.isEmpty()) {
            report(row.line, QStringLiteral("book '%1' holds no words").arg(book.name));
            ok = false;
        }
        if (!ok)
            return;
        ids.insert(book.id);
        names.insert(book.name);
        content.books << book;
    });
}

void ReadTips(const QString &dir, Content &content, QStringList &errors)
{
    QSet<QPair<int, int>> seen;
    ForEachRow(dir, QStringLiteral("tips.tsv"), errors, [&](const Row &row, const Reporter &report) {
        const QStringList &f = row.fields;
        TipEntry tip;
        int visible = 0;
        // The ranges are layer 0..1000, key 1..254, sequence 0..100000 and visible 0 or 1. The
        // title is required and the caption may be empty.
        if (f.size() != 6 || !ParseInt(f[0], 0, 1000, tip.layer) || !ParseInt(f[1], 1, 254, tip.key)
            || !ParseInt(f[4], 0, 100000, tip.sequence) || !ParseInt(f[5], 0, 1, visible) || f[2].isEmpty()) {
            report(row.line,
                   QStringLiteral("expected layer, key code, title, caption, sequence, visible 0/1"));
            return;
        }
        // A layer may list each key code only once.
        if (seen.contains({tip.layer, tip.key})) {
            report(row.line, QStringLiteral("key %1 listed twice for layer %2").arg(tip.key).arg(tip.layer));
            return;
        }
        seen.insert({tip.layer, tip.key});
        tip.title = f[2];
        tip.caption = f[3];
        tip.visible = visible == 1;
        content.tips << tip;
    });
}

void ReadIrregulars(const QString &dir, Content &content, QStringList &errors)
{
    ForEachRow(dir, QStringLiteral("irregular.tsv"), errors, [&](const Row &row, const Reporter &report) {
        const QStringList &f = row.fields;
        // Quotes are checked across all three columns at once by joining them.
        if (f.size() != 3 || f[0].isEmpty() || f[1].isEmpty() || f[2].isEmpty()
            || HasQuote(f.join(QString()))) {
            report(row.line, QStringLiteral("expected base form, past tense and past participle"));
            return;
        }
        // "dreamt/dreamed": the n-th past pairs with the n-th participle (or the last one).
        const QStringList past = f[1].split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QStringList participle = f[2].split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // One entry is produced for each pairing. For example, "be / was/were / been" gives (be,
        // was, been) and (be, were, been): the shorter list repeats its last form.
        const auto rowsNeeded = std::max(past.size(), participle.size());
        for (qsizetype i = 0; i < rowsNeeded; ++i) {
            content.irregulars << IrregularEntry{f[0], past.at(std::min(i, past.size() - 1)).trimmed(),
                                                 participle.at(std::min(i, participle.size() - 1)).trimmed()};
        }
    });
}

// The seven layout properties by their stored Chinese names.
int LayoutProperty(const QString &name)
{
    static const QStringList names{
        QStringLiteral("左"),   QStringLiteral("上"),       QStringLiteral("宽"),      QStringLiteral("高"),
        QStringLiteral("颜色"), QStringLiteral("字体大小"), QStringLiteral("字体颜色")};
    // The result is the name's position plus one, which matches LayoutEntry::property's numbering;
    // an unknown name gives 0, and that value is refused.
    return int(names.indexOf(name)) + 1;
}

void ReadLayout(const QString &dir, Content &content, QStringList &errors)
{
    ForEachRow(dir, QStringLiteral("layout.tsv"), errors, [&](const Row &row, const Reporter &report) {
        const QStringList &f = row.fields;
        bool ok = false;
        // Base 0 also accepts "0x" hexadecimal and leading-zero octal. The value is parsed as
        // 64-bit and then required to fit in an int.
        const qint64 value = f.size() == 3 ? f[2].toLongLong(&ok, 0) : 0;
        const int property = f.size() == 3 ? LayoutProperty(f[1]) : 0;
        if (!ok || property == 0 || f[0].isEmpty() || HasQuote(f[0])
            || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            report(row.line,
                   QStringLiteral(
                       "expected element, one of 左 上 宽 高 颜色 字体大小 字体颜色, and a whole number"));
            return;
        }
        content.layout << LayoutEntry{f[0], property, value};
    });
}

// Five base-26 letters, least significant last, after "ab". For example, n = 0 gives "abaaaaa" and
// n = 27 gives "abaaabb".
QString SyntheticName(int n)
{
    QString suffix;
    for (int i = 0; i < 5; ++i) {
        suffix.prepend(QLatin1Char(static_cast<char>('a' + n % 26)));
        n /= 26;
    }
    return QStringLiteral("ab") + suffix;
}

} // namespace

// The order matters: words first, then the sources that overwrite word fields, with corrections
// last among them, then the sources that only refer to words. The result is true only if no reader
// added an error; content may still be partly filled when it is false.
bool ReadContent(const QString &dataDir, Content &content, QStringList &errors)
{
    const auto before = errors.size();
    ReadWords(dataDir, content, errors);
    ReadExplanations(dataDir, content, errors);
    ReadExampleTranslations(dataDir, content, errors);
    ReadCorrections(dataDir, content, errors);
    ReadExamples(dataDir, content, errors);
    ReadNotes(dataDir, content, errors);
    ReadBooks(dataDir, content, errors);
    ReadTips(dataDir, content, errors);
    ReadIrregulars(dataDir, content, errors);
    ReadLayout(dataDir, content, errors);
    // An empty word list is an error even when words.tsv itself read without any finding.
    if (content.words.isEmpty())
        errors << QStringLiteral("%1/words.tsv: no words").arg(dataDir);
    return errors.size() == before;
}

// Nothing is added when the store already holds totalWords words or more.
void AddSyntheticWords(Content &content, int totalWords)
{
    // 26^5 = 11,881,376 distinct names, which caps how many words can be generated.
    constexpr int capacity = 26 * 26 * 26 * 26 * 26;
    for (int n = 0; content.words.size() < totalWords && n < capacity; ++n) {
        const QString name = SyntheticName(n);
        // A generated name that already exists, in any case, is skipped, and its number n is used
        // up without producing a word.
        if (content.indexOf(name) >= 0)
            continue;
        WordEntry word;
        word.name = name;
        word.symbol = QStringLiteral("ˈæbeɪ");
        word.meaning = QStringLiteral("n. 合成词条 %1；测试用词\r\nv. 测试").arg(n + 1);
        // Usage levels cycle from 1 to 5 over n, and the meaning carries n + 1, so each generated
        // entry differs.
        word.usage = 1 + n % 5;
        word.example = QStringLiteral("This is the synthetic word %1.").arg(name);
        word.translation = QStringLiteral("这是合成词 %1。").arg(name);
        content.wordIndex.insert(name, static_cast<int>(content.words.size()));
        content.words << word;
    }
}
