/*
 * Lists the words of the word list that an article uses above its reader's level. WordsAboveLevel
 * first maps each irregular past and participle form to its base word. It then splits the text
 * into letter runs, keeping hyphenated parts together, and turns each run into a word of the list
 * through WordOfForm. It keeps the first use of each word whose level is above the reader's and
 * that is neither unsuitable nor a second spelling.
 */
#include "ArticleWords.h"

#include "ContentSources.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// The word of the list a form of it names: itself, an irregular form, or a regular one
// (-s, -es, -ies, -ed, -d, -ied, -ing, a doubled consonant, -er, -est); -1 for none.
int WordOfForm(const QString &form, const Content &content, const QHash<QString, int> &irregular)
{
    // An exact entry wins first, then the irregular table, then the suffix rules in array order;
    // the first hit is returned.
    if (const int word = content.indexOf(form); word >= 0)
        return word;
    if (const auto it = irregular.constFind(form); it != irregular.constEnd())
        return *it;
    struct Ending
    {
        const char *ending;
        const char *base;
    };
    static const Ending endings[] = {{"ies", "y"}, {"ied", "y"}, {"ier", "y"}, {"iest", "y"}, {"es", ""},
                                     {"s", ""},    {"ed", ""},   {"ed", "e"},  {"d", ""},     {"ing", ""},
                                     {"ing", "e"}, {"er", ""},   {"er", "e"},  {"est", ""},   {"est", "e"}};
    for (const Ending &ending : endings) {
        const QLatin1String suffix(ending.ending);
        // At least three letters must remain before the suffix: "bed" is never read as "b" plus
        // "ed".
        if (form.size() <= suffix.size() + 2 || !form.endsWith(suffix))
            continue;
        QString stem = form.chopped(suffix.size());
        if (const int word = content.indexOf(stem + QLatin1String(ending.base)); word >= 0)
            return word;
        // A doubled final consonant: stopped, running, bigger.
        if (stem.size() > 2 && stem.back() == stem.at(stem.size() - 2) && *ending.base == '\0') {
            stem.chop(1);
            if (const int word = content.indexOf(stem); word >= 0)
                return word;
        }
    }
    return -1;
}

// Which syllabus levels a reader of an article's level knows: 1 -> 1 (初中), 2 -> 2 (高考),
// 3 -> 3 (四级).
int KnownLevel(int articleLevel)
{
    // Levels outside 1..3 are clamped: level 0 reads as 1 and level 5 as 3.
    return std::clamp(articleLevel, 1, 3);
}

} // namespace

QList<ArticleWord> WordsAboveLevel(const QString &text, int articleLevel, const Content &content)
{
    QHash<QString, int> irregular;
    for (const IrregularEntry &entry : content.irregulars) {
        const int base = content.indexOf(entry.base);
        if (base < 0)
            continue;
        // Either column may hold several forms separated by '/'. They are lowercased to match the
        // lowercased tokens; forms whose base is not in the list were skipped above.
        for (const QString &form : entry.past.split(u'/') + entry.participle.split(u'/'))
            irregular.insert(form.trimmed().toLower(), base);
    }
    static const QRegularExpression token(QStringLiteral("[A-Za-z]+(?:-[A-Za-z]+)*"));
    QList<ArticleWord> words;
    QSet<int> seen;
    // Stops reading tokens once kMaxListedWords words have been collected.
    for (auto it = token.globalMatch(text); it.hasNext() && words.size() < kMaxListedWords;) {
        const int word = WordOfForm(it.next().captured().toLower(), content, irregular);
        if (word < 0 || seen.contains(word))
            continue;
        // A word is marked as seen before the level check, so a known or excluded word is also
        // skipped on every later use.
        seen.insert(word);
        // A word with no level counts as 0 and so is never listed.
        const int level = content.levels.value(word, 0);
        if (level <= KnownLevel(articleLevel) || content.unsuitable.contains(word)
            || content.secondSpellings.contains(word))
            continue;
        const WordEntry &entry = content.words.at(word);
        // The meaning is cut at the first CRLF, so only its first line is kept.
        words << ArticleWord{entry.name, entry.meaning.section(QStringLiteral("\r\n"), 0, 0)};
    }
    return words;
}
