/*
 * Checks the builder's content and appends each finding to errors as a line of text; nothing is
 * thrown. CheckContent walks every word of every book and track book and flags unsuitable words,
 * second spellings and vulgar words. Then, once for each distinct book word, it checks the
 * meaning, the example, both transcriptions and any British twin listed in the books. Each
 * per-field check returns an empty string when it finds nothing, or a single message naming the
 * first problem it found.
 */
#include "ContentCheck.h"

#include "ContentSources.h"
#include "platform/CodePage.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// The first space-separated piece of every meaning line must be one of these labels.
const QSet<QString> &PartsOfSpeech()
{
    static const QSet<QString> parts{
        QStringLiteral("n."),    QStringLiteral("v."),    QStringLiteral("adj."),    QStringLiteral("adv."),
        QStringLiteral("prep."), QStringLiteral("pron."), QStringLiteral("conj."),   QStringLiteral("art."),
        QStringLiteral("num."),  QStringLiteral("int."),  QStringLiteral("interj."), QStringLiteral("aux."),
        QStringLiteral("det."),  QStringLiteral("abbr."), QStringLiteral("prefix."), QStringLiteral("modal")};
    return parts;
}

// Whether one character is in GB2312 (Windows code page 20936): the characters a learner's
// dictionary prints.
bool InGb2312(char32_t c)
{
    static const vocamo::CodePage gb2312(20936);
    // ASCII passes at once; any other character counts as inside the code page when encoding it
    // gives a non-empty result.
    return c < 0x80 || !gb2312.encode(QString::fromUcs4(&c, 1)).isEmpty();
}

// The regular forms of a word: plural, third person, past, -ing, comparative, -ly.
QSet<QString> RegularForms(const QString &word)
{
    // Matches a consonant, a vowel and one of these consonants at the end: "stop" matches and
    // gains "stopping" and "stopped", while "rain" does not match.
    static const QRegularExpression doubling(QStringLiteral("[^aeiou][aeiou][bdgklmnprt]$"));
    QSet<QString> forms{word};
    // These plain suffixes are added to every word whether or not the result is a real form; "r"
    // and "st" cover words ending in e, so "late" gives "later" and "latest".
    for (const char *ending : {"s", "es", "ed", "d", "ing", "er", "est", "ly", "r", "st"})
        forms << word + QLatin1String(ending);
    // The stem drops the last letter, for the e, y and f rules: "study" gives "studies" and
    // "studied", "leaf" gives "leaves".
    const QString stem = word.chopped(1);
    if (word.endsWith(u'e'))
        forms << stem + QStringLiteral("ing") << stem + QStringLiteral("ed");
    if (word.endsWith(u'y')) {
        for (const char *ending : {"ies", "ied", "ier", "iest", "ily"})
            forms << stem + QLatin1String(ending);
    }
    // "tie" becomes "tying".
    if (word.endsWith(QStringLiteral("ie")))
        forms << word.chopped(2) + QStringLiteral("ying");
    if (word.endsWith(u'f'))
        forms << stem + QStringLiteral("ves");
    if (word.endsWith(QStringLiteral("fe")))
        forms << word.chopped(2) + QStringLiteral("ves");
    if (doubling.match(word).hasMatch()) {
        for (const char *ending : {"ing", "ed", "er", "est"})
            forms << word + word.back() + QLatin1String(ending);
    }
    return forms;
}

// True when any token is a regular or given irregular form of the word, or, for words of five or
// more letters, starts with the shared stem.
bool UsesWord(const QStringList &tokens, const QString &word, const QStringList &irregularForms)
{
    QSet<QString> forms = RegularForms(word);
    for (const QString &form : irregularForms)
        forms << form.toLower();
    // Forms the rules above do not make (lie -> lying, criterion -> criteria) share the stem.
    const QString stem = word.left(std::max<qsizetype>(4, word.size() - 2));
    for (const QString &token : tokens) {
        if (forms.contains(token) || (word.size() >= 5 && token.startsWith(stem)))
            return true;
    }
    return false;
}

// Formats a finding as "source: word 'name': problem".
QString Finding(const QString &at, const QString &word, const QString &problem)
{
    return QStringLiteral("%1: word '%2': %3").arg(at, word, problem);
}

} // namespace

QString MeaningProblem(const QString &meaning)
{
    const QStringList lines = meaning.split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        const QString part = line.section(u' ', 0, 0);
        // A line opening with '(' after the first is a note and skips the check; the first line
        // must always start with a part of speech and have text after it, so "n. " alone fails.
        if (line.startsWith(u'(') && &line != &lines.front())
            continue;
        if (!PartsOfSpeech().contains(part) || line.size() <= part.size() + 1)
            return QStringLiteral("the meaning line '%1' does not start with a part of speech").arg(line);
    }
    // Characters are checked only when every line has passed, so line problems are reported before
    // character problems.
    for (const char32_t c : meaning.toUcs4()) {
        if (!InGb2312(c))
            return QStringLiteral("the meaning holds '%1', a character outside GB2312")
                .arg(QString::fromUcs4(&c, 1));
    }
    return {};
}

QString ExampleProblem(const QString &example, const QString &word, const QStringList &irregularForms,
                       bool handWritten)
{
    static const QRegularExpression token(QStringLiteral("[A-Za-z0-9]+(?:['’-][A-Za-z0-9]+)*"));
    QStringList tokens;
    for (auto it = token.globalMatch(example); it.hasNext();)
        tokens << it.next().captured().toLower();
    if (example.isEmpty())
        return QStringLiteral("no example");
    // Hand-written examples may be shorter than five words, but the empty check before this still
    // applies to them.
    if (tokens.size() < 5 && !handWritten)
        return QStringLiteral("the example '%1' is shorter than five words").arg(example);
    // '"Custard" means ...', 'Custard is defined as ...': the word itself (quoted or not)
    // as the subject of a definition.
    const QRegularExpression definition(QStringLiteral("^\\W*%1\\W*\\s+(means|is defined as|refers to)\\b")
                                            .arg(QRegularExpression::escape(word)),
                                        QRegularExpression::CaseInsensitiveOption);
    if (definition.match(example).hasMatch())
        return QStringLiteral("the example '%1' is a definition, not a sentence using the word").arg(example);
    const QString lower = word.toLower();
    // A plain substring test comes first, so "cat" counts as used in "concatenate".
    bool used = example.toLower().contains(lower);
    if (!used && (lower.contains(u' ') || lower.contains(u'-'))) {
        // A phrase or compound: each of its words in the sentence, the first in any form.
        const QStringList parts = lower.split(QRegularExpression(QStringLiteral("[ -]")), Qt::SkipEmptyParts);
        // For "give up", the first part may appear in any regular form ("gives up"), but "up" must
        // be an exact token.
        used = !parts.isEmpty() && UsesWord(tokens, parts.front(), irregularForms)
               && std::all_of(parts.begin() + 1, parts.end(),
                              [&](const QString &part) { return tokens.contains(part); });
    } else if (!used) {
        used = UsesWord(tokens, lower, irregularForms);
    }
    if (!used)
        return QStringLiteral("the example '%1' does not use the word").arg(example);
    return {};
}

QString TranscriptionProblem(const QString &ipa)
{
    // Removes leading labels, such as part-of-speech abbreviations with an optional comma, and one
    // bracketed note before the stress checks.
    static const QRegularExpression label(QStringLiteral("^\\s*(?:[a-z]+\\.,?\\s*)*(?:\\([^)]*\\)\\s*)?"));
    // Any of these characters anywhere rejects the whole transcription before the variants are
    // checked.
    static const QString espeak = QStringLiteral("ɹɛɐᵻɾg");
    static const QString vowels = QStringLiteral("aeiouæɑɒɔəɜɪʊʌɝɚy");
    for (const QChar c : ipa) {
        if (espeak.contains(c))
            return QStringLiteral("the transcription '%1' writes '%2', espeak-ng's notation").arg(ipa, c);
    }
    for (QString variant : ipa.split(u';')) {
        variant.remove(label);
        const qsizetype primary = variant.indexOf(u'ˈ');
        // The position of the first stress mark of either kind, or the variant's end when it has
        // none.
        const qsizetype firstMark =
            std::min<qsizetype>(primary < 0 ? variant.size() : primary,
                                variant.indexOf(u'ˌ') < 0 ? variant.size() : variant.indexOf(u'ˌ'));
        const QString onset = variant.left(firstMark);
        // Text before the first mark must hold a vowel: "kˈæt" has the onset "k" and fails, while
        // "bəˈnɑːnə" passes.
        if (firstMark < variant.size() && !onset.isEmpty()
            && std::none_of(onset.begin(), onset.end(), [](QChar c) { return vowels.contains(c); }))
            return QStringLiteral("the stress mark of '%1' stands inside the syllable's onset").arg(ipa);
        // A secondary mark anywhere after the primary fails; one before the primary passes.
        if (primary >= 0 && variant.indexOf(u'ˌ', primary) > primary)
            return QStringLiteral("the transcription '%1' has a secondary stress after the primary").arg(ipa);
    }
    return {};
}

QStringList BritishSpellings(const QString &word)
{
    struct Rule
    {
        const char *american;
        const char *british;
    };
    static const Rule endings[] = {{"or", "our"},       {"ors", "ours"},     {"er", "re"},
                                   {"ers", "res"},      {"ize", "ise"},      {"izes", "ises"},
                                   {"ized", "ised"},    {"izing", "ising"},  {"ization", "isation"},
                                   {"yze", "yse"},      {"og", "ogue"},      {"eled", "elled"},
                                   {"eling", "elling"}, {"eler", "eller"},   {"ense", "ence"},
                                   {"orful", "ourful"}, {"orite", "ourite"}, {"orable", "ourable"}};
    static const QHash<QString, QString> whole{{QStringLiteral("gray"), QStringLiteral("grey")},
                                               {QStringLiteral("plow"), QStringLiteral("plough")},
                                               {QStringLiteral("mom"), QStringLiteral("mum")},
                                               {QStringLiteral("jewelry"), QStringLiteral("jewellery")}};
    // Both spellings are British, each in its own sense (a measuring meter, a computer
    // program and disk, the verb license beside the noun licence).
    static const QSet<QString> bothBritish{QStringLiteral("meter"),   QStringLiteral("meters"),
                                           QStringLiteral("program"), QStringLiteral("disk"),
                                           QStringLiteral("license"), QStringLiteral("licensed")};
    const QString lower = word.toLower();
    QStringList spellings;
    // These words return no spellings at all, even where a rule below would make one.
    if (bothBritish.contains(lower))
        return spellings;
    if (whole.contains(lower))
        spellings << whole.value(lower);
    for (const Rule &rule : endings) {
        const QLatin1String american(rule.american);
        // At least three letters must remain before the ending, so "color" gives "colour" while
        // "for" is left alone. Several rules can match one word, giving several spellings.
        if (lower.size() > american.size() + 2 && lower.endsWith(american))
            spellings << lower.chopped(american.size()) + QLatin1String(rule.british);
    }
    return spellings;
}

void CheckContent(const Content &content, QStringList &errors)
{
    QHash<QString, QStringList> irregular;
    for (const IrregularEntry &entry : content.irregulars) {
        // Keyed by the lowercase base and split on '/'; UsesWord lowercases the forms when it
        // reads them.
        irregular[entry.base.toLower()] << entry.past.split(u'/') << entry.participle.split(u'/');
    }
    QList<const BookEntry *> books;
    for (const BookEntry &book : content.books)
        books << &book;
    for (const BookEntry &book : content.trackBooks)
        books << &book;
    QSet<int> inBooks;
    // The three checks are exclusive in this order, so a word gets at most one of these findings
    // for each book that holds it.
    for (const BookEntry *book : std::as_const(books)) {
        for (const int index : book->words) {
            inBooks.insert(index);
            const WordEntry &word = content.words.at(index);
            if (content.unsuitable.contains(index)) {
                errors << QStringLiteral("%1: book '%2' holds '%3', unsuitable for a learner's book (%4)")
                              .arg(book->from, book->name, word.name, content.unsuitable.value(index));
            } else if (content.secondSpellings.contains(index)) {
                errors << QStringLiteral(
                              "%1: book '%2' holds '%3', the American spelling of a word of its own (%4)")
                              .arg(book->from, book->name, word.name, content.secondSpellings.value(index));
            } else if (!book->extended
                       && (word.meaning.contains(QStringLiteral("〈粗〉"))
                           || word.meaning.contains(QStringLiteral("〈冒犯〉")))) {
                errors << QStringLiteral("%1: book '%2' holds '%3', a vulgar or offensive word, outside 拓展")
                              .arg(book->from, book->name, word.name);
            }
        }
    }
    QSet<QString> bookNames;
    // Lowercased names of all book words, used to spot a British spelling that another book entry
    // already holds.
    for (const int index : std::as_const(inBooks))
        bookNames << content.words.at(index).name.toLower();
    // Each distinct book word is checked once, however many books hold it; the set has no fixed
    // order, so neither do these findings.
    for (const int index : std::as_const(inBooks)) {
        const WordEntry &word = content.words.at(index);
        if (const QString problem = MeaningProblem(word.meaning); !problem.isEmpty())
            errors << Finding(word.from.meaning, word.name, problem);
        const QString problem =
            ExampleProblem(word.example, word.name, irregular.value(word.name.toLower()), word.handWritten);
        if (!problem.isEmpty())
            errors << Finding(word.from.example, word.name, problem);
        else if (word.translation.isEmpty())
            errors << Finding(word.from.translation, word.name,
                              QStringLiteral("the example has no translation"));
        if (const QString ipa = TranscriptionProblem(word.symbol); !ipa.isEmpty())
            errors << Finding(word.from.symbol, word.name, ipa);
        if (const QString ipa = TranscriptionProblem(word.usSymbol); !ipa.isEmpty())
            errors << Finding(word.from.usSymbol, word.name, ipa);
        // A book holding both "color" and "colour" gives a finding at the source of color's
        // meaning.
        for (const QString &british : BritishSpellings(word.name)) {
            if (bookNames.contains(british))
                errors << Finding(word.from.meaning, word.name,
                                  QStringLiteral("a second spelling of '%1' in the books: name it in the "
                                                 "meaning instead")
                                      .arg(british));
        }
    }
}
