/*
 * Tests how BuildSearchCondition turns a learner's search text into an SQL condition on
 * TotalWords, first as exact strings and then by running it on a sample store. The Name, Indexed
 * and Trans helpers build the expected fragments, and operators join them just as the builder
 * does. initTestCase prepares the store in a temporary directory and sets m_haveStore. Every test
 * that needs the store checks m_haveStore and skips without it. search() puts the condition into
 * the word-list statement and collects the WORD_NAME of each row. IsBadOperand and IsHeadwordText
 * are tested on their own as plain predicates.
 */
#include "store/Channels.h"
#include "store/SearchQuery.h"
#include "store/Statements.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestSearchQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buildSearchCondition_data();
    void buildSearchCondition();
    void indexedCondition_data();
    void indexedCondition();
    void isBadOperand_data();
    void isBadOperand();
    void isHeadwordText_data();
    void isHeadwordText();
    void conditionRunsOnTheSampleStore_data();
    void conditionRunsOnTheSampleStore();
    void emptyQueryFindsEveryWord();
    void deeplyNestedTextStillRuns_data();
    void deeplyNestedTextStillRuns();

private:
    // ran is set only when the caller asks for it. It separates a statement the database refused
    // (false) from one that ran and matched nothing (true with an empty list).
    QStringList search(const QString &text, bool byName, bool *ran = nullptr);

    // Holds the store file for the whole test object, so every test case shares the one copy and
    // its extra row.
    QTemporaryDir m_dir;
    TAdoChannel m_channel;
    // Stays false when no store could be prepared, and the store tests then skip instead of
    // failing.
    bool m_haveStore = false;
};

namespace {

// Expected fragment for a headword pattern. The leading blank is part of what the builder emits,
// so joined rows such as Name(a) + " or " + Name(b) compare as exact strings.
QString Name(const QString &pattern)
{
    return QStringLiteral(" TotalWords.WORD_NAME like '%1'").arg(pattern);
}

// Expected fragment when the trigram index is used: the name pattern is matched in WordNameGrams
// and only its rowids are kept as word ids.
QString Indexed(const QString &pattern)
{
    return QStringLiteral(
               " TotalWords.WORD_ID in (select rowid from WordNameGrams where WORD_NAME like '%1')")
        .arg(pattern);
}

// Expected fragment for a search in the meanings column.
QString Trans(const QString &pattern)
{
    return QStringLiteral(" TotalWords.WORD_TRANS like '%1'").arg(pattern);
}

} // namespace

// A copy of the sample store, plus one word whose meaning holds an apostrophe (the
// shipped content has none).
void TestSearchQuery::initTestCase()
{
    // Test mode keeps QStandardPaths lookups away from the real user locations while the store
    // code runs.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    const QString bin = qEnvironmentVariable("VOCAMO_BIN_DIR");
    const QString source = qEnvironmentVariable("VOCAMO_SOURCE_DIR");
    const QString store = m_dir.filePath(QStringLiteral("Vocamo.mdb"));
    const QString builder = bin + QStringLiteral("/vocamo-build-store");
    // The store comes from one of three sources, in order: the builder run on schema and data,
    // then a prebuilt store copied from the binary directory, then nothing.
    if (!bin.isEmpty() && !source.isEmpty() && QFileInfo(builder).isExecutable()) {
        QProcess build;
        build.start(builder, {QStringLiteral("--schema"), source + QStringLiteral("/data/schema.sql"),
                              QStringLiteral("--data"), source + QStringLiteral("/data"),
                              QStringLiteral("--out"), store});
        // Waits at most 120000 ms, two minutes, for the builder to finish.
        QVERIFY(build.waitForFinished(120000));
        QVERIFY2(build.exitStatus() == QProcess::NormalExit && build.exitCode() == 0,
                 build.readAllStandardError().constData());
    } else if (!bin.isEmpty() && QFile::exists(bin + QStringLiteral("/Vocamo.mdb"))) {
        QVERIFY(QFile::copy(bin + QStringLiteral("/Vocamo.mdb"), store));
        // Makes the copy owner-writable, because the insert below writes into it.
        QFile(store).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
        // Run by hand outside ctest: the store tests skip themselves.
        QVERIFY2(bin.isEmpty(), "neither vocamo-build-store nor Vocamo.mdb in VOCAMO_BIN_DIR");
        // Returning here leaves m_haveStore false.
        return;
    }
    QVERIFY2(m_channel.OpenDatabase(store, QString()), qPrintable(m_channel.lastError()));
    // The SQL literal doubles the quote, so the stored name is o'clock. The quote tests need this
    // row.
    QVERIFY2(m_channel.Execute(QStringLiteral("insert into TotalWords (WORD_ID, WORD_NAME, WORD_TRANS) "
                                              "values (100000, 'o''clock', 'adv. ……点钟 (o''clock)')")),
             qPrintable(m_channel.lastError()));
    m_haveStore = true;
}

// The names the word-list search statement finds for the query, in WORD_ID order.
QStringList TestSearchQuery::search(const QString &text, bool byName, bool *ran)
{
    // QString::asprintf reads %s as UTF-8, so the condition is converted first to keep Chinese
    // terms intact.
    const QByteArray condition = BuildSearchCondition(text, byName).toUtf8();
    // WordListBySearch is a printf-style format whose %s takes the condition, and it is appended
    // to the WordList statement.
    const QString sql = QString::fromUtf8(Statements::WordList)
                        + QString::asprintf(Statements::WordListBySearch, condition.constData());
    QStringList names;
    // Query returns null when the statement fails, and then the empty list is returned.
    SqliteDataset *rows = m_channel.Query(sql);
    if (ran)
        *ran = rows != nullptr;
    if (!rows)
        return names;
    for (rows->first(); !rows->eof(); rows->next())
        names << rows->fieldByName("WORD_NAME").asText();
    return names;
}

void TestSearchQuery::buildSearchCondition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("condition");

    // A bare term becomes a contains-match: % is added on both sides.
    QTest::newRow("plain term") << "apple" << true << Name("%apple%");
    QTest::newRow("plain term, meanings") << "apple" << false << Trans("%apple%");
    // A star at one end becomes % there and stops the % on that end. "app*" gives "app%", with
    // nothing in front.
    QTest::newRow("trailing star") << "app*" << true << Name("app%");
    QTest::newRow("leading star") << "*ple" << true << Name("%ple");
    // An inner star keeps both outer % and becomes % itself: "a*e" gives "%a%e%".
    QTest::newRow("inner star") << "a*e" << true << Name("%a%e%");
    // A '#' anywhere in the term turns off the outer % and is removed, as the next row shows with
    // "app#le".
    QTest::newRow("exact") << "#apple" << true << Name("apple");
    QTest::newRow("exact, hash inside") << "app#le" << true << Name("apple");
    QTest::newRow("exact with wildcard") << "#app*" << true << Name("app%");
    // '?' becomes the one-character LIKE wildcard '_'.
    QTest::newRow("question mark") << "a?ple" << true << Name("%a_ple%");
    QTest::newRow("surrounding blanks") << "  apple  " << true << Name("%apple%");
    // Once the hashes are stripped nothing is left, and the result is the match-all pattern.
    QTest::newRow("only hashes") << "##" << true << Name("%");
    // Text that is not headword text goes to the meanings column even when byName is set. A digit
    // is enough for that.
    QTest::newRow("Chinese by name") << u"苹果"_s << true << Trans(u"%苹果%"_s);
    QTest::newRow("digit by name") << "mp3" << true << Trans("%mp3%");
    // Each operand picks its column by itself, so one query can mix a name test and a meaning
    // test.
    QTest::newRow("and: name and meaning")
        << u"apple & 苹果"_s << true << Name("%apple%") + " and " + Trans(u"%苹果%"_s);
    QTest::newRow("or") << "a | b" << true << Name("%a%") + " or " + Name("%b%");
    // Operators are copied in order without added parentheses, so SQL's own precedence (and before
    // or) decides the grouping.
    QTest::newRow("no added parentheses")
        << "a | b & c" << true << Name("%a%") + " or " + Name("%b%") + " and " + Name("%c%");
    QTest::newRow("group before and")
        << "(a | b) & c" << true << "(" + Name("%a%") + " or " + Name("%b%") + ")" + " and " + Name("%c%");
    QTest::newRow("group after or") << "a | (b & c)" << false
                                    << Trans("%a%") + " or " + "(" + Trans("%b%") + " and " + Trans("%c%")
                                           + ")";
    // A '(' with no match is kept as part of the term. "(a" is then not headword text and searches
    // the meanings as "%(a%".
    QTest::newRow("unclosed parenthesis shields nothing")
        << "(a | b" << true << Trans("%(a%") + " or " + Name("%b%");
    // An operand that is bad is dropped together with its operator, and what remains is the left
    // term alone.
    QTest::newRow("missing right operand") << "a &" << true << Name("%a%");
    // A lone quote is kept as a term (see "lone quote" below). As the operand of '&' it counts as
    // bad and is removed.
    QTest::newRow("quote as right operand") << "a & '" << true << Name("%a%");
    QTest::newRow("quote as left operand") << "x'y | b" << true << Name("%b%");
    // When both operands are bad, nothing remains and the condition falls back to the match-all
    // "%".
    QTest::newRow("both operands bad") << "& &" << true << Name("%");
    QTest::newRow("empty, by name") << "" << true << Name("%");
    QTest::newRow("empty, meanings") << "" << false << Trans("%");
    QTest::newRow("blank") << " " << false << Trans("%");
    // A term holding a quote searches the meanings, with the quote doubled.
    QTest::newRow("apostrophe") << "o'clock" << true << Trans("%o''clock%");
    QTest::newRow("lone quote") << "'" << false << Trans("%''%");
    // Every quote is doubled, so the whole text stays one LIKE literal searched in the meanings.
    QTest::newRow("injection attempt") << "x' or 'a' like 'a" << true << Trans("%x'' or ''a'' like ''a%");
}

void TestSearchQuery::buildSearchCondition()
{
    QFETCH(QString, text);
    QFETCH(bool, byName);
    QFETCH(QString, condition);
    // Called with two arguments, so the trigram index form is not used here.
    QCOMPARE(BuildSearchCondition(text, byName), condition);
}

// With the headwords' trigram index, a name pattern that starts with a wildcard and holds
// three letters in a row asks the index; every other pattern reads as before.
void TestSearchQuery::indexedCondition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("condition");

    // "apple" gets a leading % and holds "app", three letters in a row, so it uses the index.
    QTest::newRow("plain term") << "apple" << true << Indexed("%apple%");
    QTest::newRow("leading star") << "*ple" << true << Indexed("%ple");
    // "a?ple" still holds "ple" after the '_', so it qualifies.
    QTest::newRow("one-character wildcard after three letters") << "a?ple" << true << Indexed("%a_ple%");
    QTest::newRow("two letters only") << "*pl*" << true << Name("%pl%");
    // The '_' splits "ab_cd" into runs of two letters each, so no trigram is found.
    QTest::newRow("letters split by wildcards") << "ab?cd" << true << Name("%ab_cd%");
    // Without a leading wildcard the plain name condition is kept.
    QTest::newRow("prefix keeps the headword index") << "app*" << true << Name("app%");
    QTest::newRow("exact") << "#apple" << true << Name("apple");
    QTest::newRow("meanings never") << "apple" << false << Trans("%apple%");
    QTest::newRow("apostrophe searches meanings") << "o'clock" << true << Trans("%o''clock%");
    QTest::newRow("each operand on its own")
        << "*ple | ab" << true << Indexed("%ple") + " or " + Name("%ab%");
}

void TestSearchQuery::indexedCondition()
{
    QFETCH(QString, text);
    QFETCH(bool, byName);
    QFETCH(QString, condition);
    // The third argument switches on the trigram index form.
    QCOMPARE(BuildSearchCondition(text, byName, true), condition);
}

void TestSearchQuery::isBadOperand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bad");

    QTest::newRow("empty") << "" << true;
    QTest::newRow("blanks") << "   " << true;
    // Only operator, hash and parenthesis characters remain, with no term, so this is bad.
    QTest::newRow("operators and parentheses only") << " #|&() " << true;
    // Any quote makes the operand bad, even next to letters.
    QTest::newRow("quote") << "it's" << true;
    QTest::newRow("word") << "apple" << false;
    // Parentheses around a word do not make it bad.
    QTest::newRow("grouped word") << "(apple)" << false;
    QTest::newRow("Chinese") << u"苹果"_s << false;
}

void TestSearchQuery::isBadOperand()
{
    QFETCH(QString, text);
    QFETCH(bool, bad);
    QCOMPARE(IsBadOperand(text), bad);
}

void TestSearchQuery::isHeadwordText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("headword");

    QTest::newRow("empty") << "" << true;
    // Blanks and the wildcard characters count as headword text, and the empty string counts too.
    QTest::newRow("letters, blanks and wildcards") << "Ab z#%*?_" << true;
    QTest::newRow("digit") << "mp3" << false;
    QTest::newRow("apostrophe") << "o'clock" << false;
    QTest::newRow("hyphen") << "well-known" << false;
    QTest::newRow("Chinese") << u"苹果"_s << false;
    QTest::newRow("accented letter") << u"café"_s << false;
}

void TestSearchQuery::isHeadwordText()
{
    QFETCH(QString, text);
    QFETCH(bool, headword);
    QCOMPARE(IsHeadwordText(text), headword);
}

void TestSearchQuery::conditionRunsOnTheSampleStore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QStringList>("names");

    // Each expected list is in WORD_ID order, not alphabetical: "applause" comes after "apply"
    // below.
    QTest::newRow("term") << "catc" << true << QStringList{"catch", "catcher"};
    QTest::newRow("leading star") << "*apple" << true << QStringList{"apple", "pineapple"};
    QTest::newRow("trailing star") << "appl*" << true
                                   << QStringList{"apple",   "apply",     "applause",  "application",
                                                  "applaud", "appliance", "applicant", "applicable"};
    // The exact match ignores case, so "#CAT" finds "cat".
    QTest::newRow("exact, other case") << "#CAT" << true << QStringList{"cat"};
    QTest::newRow("exact with one-character wildcard") << "#c?t" << true << QStringList{"cat", "cut"};
    QTest::newRow("meaning") << u"苹果"_s << false << QStringList{"apple", "cider"};
    QTest::newRow("name and meaning") << u"apple & 苹果"_s << true << QStringList{"apple"};
    QTest::newRow("group and meaning") << u"(cat | dog) & 猫"_s << true << QStringList{"cat", "wildcat"};
    // This is read as catc or (dog and 狗), so words holding "catc" appear even without 狗 in their
    // meaning.
    QTest::newRow("and binds before or")
        << u"catc | dog & 狗"_s << true
        << QStringList{"catch", "dog", "catcher", "doggie", "doghouse", "watchdog", "hot dog"};
    QTest::newRow("apostrophe by name searches meanings") << "o'clock" << true << QStringList{"o'clock"};
    QTest::newRow("lone apostrophe") << "'" << false << QStringList{"o'clock"};
    // Because the quotes are doubled, the text is one literal that no meaning contains. If a quote
    // closed the literal, the trailing 'a' like 'a' would be true for every row.
    QTest::newRow("quote cannot widen the search") << "x' or 'a' like 'a" << true << QStringList{};
}

void TestSearchQuery::conditionRunsOnTheSampleStore()
{
    if (!m_haveStore)
        QSKIP("VOCAMO_BIN_DIR is not set (run the test through ctest)");
    QFETCH(QString, text);
    QFETCH(bool, byName);
    QFETCH(QStringList, names);
    bool ran = false;
    const QStringList found = search(text, byName, &ran);
    QVERIFY2(ran, qPrintable(m_channel.lastError()));
    QCOMPARE(found, names);
}

void TestSearchQuery::emptyQueryFindsEveryWord()
{
    if (!m_haveStore)
        QSKIP("VOCAMO_BIN_DIR is not set (run the test through ctest)");
    SqliteDataset *count = m_channel.Query(QStringLiteral("select count(*) as N from TotalWords"));
    QVERIFY(count);
    const int all = count->fieldByName("N").asInteger();
    // More than 500 rows shows that the sample content loaded, not just the one inserted word.
    QVERIFY(all > 500);
    QCOMPARE(search(QString(), true).size(), all);
    QCOMPARE(search(QString(), false).size(), all);
    // Both operands are dropped, which leaves the match-all pattern, so every word is returned.
    QCOMPARE(search(QStringLiteral("& &"), true).size(), all);
}

// The two slots defined below are still members of the class, so they are registered and run even
// though this macro comes first.
QTEST_GUILESS_MAIN(TestSearchQuery)
#include "tst_searchquery.moc"

// Nesting within reason still builds the full condition; a pasted text of many thousands of
// operators or parentheses must not exhaust the stack (the database may then refuse the
// over-long pattern, which is an ordinary failed search).
void TestSearchQuery::deeplyNestedTextStillRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("runs");
    // "cat|" thirty times and then "dog" is a chain of 31 terms that must still build and run.
    QTest::newRow("30 operators") << QStringLiteral("cat|").repeated(30) + QStringLiteral("dog") << true;
    QTest::newRow("30 parentheses") << QString(30, u'(') + QStringLiteral("cat") + QString(30, u')') << true;
    // With runs false, the result is not checked. The row passes as long as building and querying
    // return without crashing.
    QTest::newRow("50,000 operators")
        << QStringLiteral("cat&").repeated(50000) + QStringLiteral("cat") << false;
    QTest::newRow("50,000 parentheses")
        << QString(50000, u'(') + QStringLiteral("cat") + QString(50000, u')') << false;
}

void TestSearchQuery::deeplyNestedTextStillRuns()
{
    if (!m_haveStore)
        QSKIP("VOCAMO_BIN_DIR is not set (run the test through ctest)");
    QFETCH(QString, text);
    QFETCH(bool, runs);
    bool ran = false;
    const QStringList found = search(text, true, &ran);
    // Only the small inputs must succeed. For the huge ones a refused statement is an accepted
    // outcome.
    if (runs) {
        QVERIFY2(ran, qPrintable(m_channel.lastError()));
        QVERIFY(found.contains(QStringLiteral("cat")));
    }
}
