// Runs the real store builder on the shipped content sources (and on broken copies of
// them) and checks the store it writes.

#include "platform/SqliteDatabase.h"
#include "store/ContentKeys.h"
#include "store/Routine.h"
#include "store/Statements.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString SourceDir()
{
    const QString dir = qEnvironmentVariable("VOCAMO_SOURCE_DIR");
    // The compiled-in VOCAMO_TEST_SOURCE_DIR is used only when the environment variable is unset
    // or empty.
    return dir.isEmpty() ? QStringLiteral(VOCAMO_TEST_SOURCE_DIR) : dir;
}

QString BuilderPath()
{
    QString dir = qEnvironmentVariable("VOCAMO_BIN_DIR");
    // Without VOCAMO_BIN_DIR, the builder is looked for in ../bin next to the test executable.
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    return dir + QStringLiteral("/vocamo-build-store");
}

struct RunResult
{
    int exitCode = -1;
    QString errors;
};

// extra is appended after the fixed --schema, --data and --out arguments, for options such as
// --words.
RunResult RunBuilder(const QString &dataDir, const QString &out, const QStringList &extra = {})
{
    QProcess process;
    process.start(BuilderPath(),
                  QStringList{QStringLiteral("--schema"), SourceDir() + QStringLiteral("/data/schema.sql"),
                              QStringLiteral("--data"), dataDir, QStringLiteral("--out"), out}
                      + extra);
    RunResult result;
    // A crash or a timeout keeps the exit code at -1, because an exit code from an abnormal exit
    // means nothing.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

std::unique_ptr<SqliteDatabase> Open(const QString &path)
{
    auto db = std::make_unique<SqliteDatabase>();
    // openOrCreate is not checked here; a failure shows up later, when queries return no rows.
    db->openOrCreate(path);
    return db;
}

// The rows of a query as lists of values (text as QString, blobs as QByteArray).
QList<QVariantList> Query(SqliteDatabase *db, const QString &sql, QString *error = nullptr)
{
    QList<QVariantList> rows;
    SqliteStatement statement = db->prepare(sql);
    while (statement.step()) {
        QVariantList row;
        for (int c = 0; c < statement.columnCount(); ++c)
            row << statement.value(c);
        rows << row;
    }
    // error is written only on failure, so callers pass an empty string and test whether it stayed
    // empty.
    if (error && statement.failed())
        *error = db->lastError();
    return rows;
}

// Non-comment, non-blank lines of a content source, split at tabs.
QList<QStringList> SourceRows(const QString &name)
{
    QFile file(SourceDir() + QStringLiteral("/data/") + name);
    // An unreadable file gives no rows, which fails the size checks of the callers.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Only lines whose very first character is '#' count as comments; indented '#' lines are
        // kept.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        rows << line.split(QLatin1Char('\t'));
    }
    return rows;
}

// Deciphered blocks are padded to a multiple of 16 bytes, so the text ends at the first NUL, or at
// the end when there is none.
QString TextUpToNul(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

// Only the *.tsv files are copied, so the tests can break a copy without touching the shipped
// sources; the first failed copy stops the loop and returns false.
bool CopyDir(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QStringList{QStringLiteral("*.tsv")}, QDir::Files)) {
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

} // namespace

class TestSampleStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void versionRow();
    // QtTest runs slots in declaration order, and some tests change the shared store, so the order
    // of this list matters.
    void defaultLayoutAsTheProgramStoresIt(); // before statementsRun, which deletes layouts
    void everyTablePresent_data();
    void everyTablePresent();
    void wordCountMatchesSource();
    void booksHoldExistingWords();
    void knownWordFields();
    void meaningKeepsLineBreaks();
    void exampleDeciphers();
    void synonymsAndAntonymsDecipher();
    void dictionaryNoteIsRtf();
    void irregularLookup_data();
    void irregularLookup();
    void statementsRun_data();
    void statementsRun();
    void textComparesIgnoreCase();
    void tipsOfTheListLayers();
    void badSourceLeavesNoStore();
    void failedBuildKeepsPreviousStore();
    void duplicateWordsReported();
    void syntheticWords();
    void scoringTemplateOfEveryType();

private:
    // The store is built once, in initTestCase, inside this folder, and every test that opens no
    // build of its own reads it through m_db.
    QTemporaryDir m_dir;
    QString m_store;
    std::unique_ptr<SqliteDatabase> m_db;
};

// The decoration lines are thin, coloured rules; without stored rows they would be
// labels of a default height in the parent's colour, covering the tip row.
void TestSampleStore::defaultLayoutAsTheProgramStoresIt()
{
    const auto rows =
        Query(m_db.get(), QStringLiteral("select NUMBEREX, SEQUENCE, CHOICE, EXPLAIN from Interface "
                                         "where USER_ID = 1  order by SEQUENCE"));
    // The first row by SEQUENCE is expected to be the first decoration line, with sequence 4 and a
    // value of 2 in NUMBEREX.
    QVERIFY(rows.size() >= 4);
    QCOMPARE(rows[0].value(1).toInt(), 4);
    QCOMPARE(rows[0].value(2).toString(), QStringLiteral("装饰线1高"));
    QCOMPARE(rows[0].value(3).toString(), QStringLiteral("装饰线1"));
    QCOMPARE(rows[0].value(0).toInt(), 2);
    const auto second =
        Query(m_db.get(), QStringLiteral("select NUMBEREX from Interface where CHOICE = '装饰线2颜色'"));
    QCOMPARE(second.size(), 1);
    // The colour of the second decoration line must be stored as a positive value.
    QVERIFY(second[0].value(0).toInt() > 0);
}

void TestSampleStore::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Failing here names the missing builder path at once, instead of producing an exit code of -1
    // later.
    QVERIFY2(QFile::exists(BuilderPath()), qPrintable(BuilderPath()));
    m_store = m_dir.filePath(QStringLiteral("Vocamo.mdb"));
    const RunResult result = RunBuilder(SourceDir() + QStringLiteral("/data"), m_store);
    QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    m_db = Open(m_store);
    QVERIFY(m_db);
}

void TestSampleStore::versionRow()
{
    const auto rows = Query(m_db.get(), QStringLiteral("select * from Feature "));
    // The Feature table holds exactly one row, whose first three columns are 2, 0 and "vocamo";
    // USERS holds the single user 1.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(0).toInt(), 2);
    QCOMPARE(rows[0].value(1).toInt(), 0);
    QCOMPARE(rows[0].value(2).toString(), QStringLiteral("vocamo"));
    const auto users =
        Query(m_db.get(), QStringLiteral("select USER_ID, USER_NAME from USERS order by User_ID"));
    QCOMPARE(users.size(), 1);
    QCOMPARE(users[0].value(0).toInt(), 1);
}

void TestSampleStore::everyTablePresent_data()
{
    QTest::addColumn<QString>("table");
    // Each of these 26 names becomes its own data row, so a missing table is reported by name.
    const char *tables[] = {"Feature",       "USERS",        "USERBOOKS",        "TotalWords",
                            "Dictionary",    "Example",      "Irregular",        "Vocamo",
                            "Relation",      "RelationWord", "LinkWords",        "Interface",
                            "Tips",          "PressCount",   "Question",         "Choice",
                            "Material",      "QuestionInfo", "QuestionTypeInfo", "Suite",
                            "SuiteQuestion", "AnswerSuite",  "Answer",           "Student",
                            "Composition",   "ColorPen"};
    for (const char *table : tables)
        QTest::newRow(table) << QString::fromLatin1(table);
}

void TestSampleStore::everyTablePresent()
{
    QFETCH(QString, table);
    const auto rows = Query(
        m_db.get(),
        QStringLiteral("select name from sqlite_master where type = 'table' and name = '%1'").arg(table));
    QCOMPARE(rows.size(), 1);
}

void TestSampleStore::wordCountMatchesSource()
{
    const auto sourceRows = SourceRows(QStringLiteral("words.tsv"));
    QVERIFY(sourceRows.size() >= 300);
    const auto rows =
        Query(m_db.get(), QStringLiteral("select count(*), min(WORD_ID), max(WORD_ID) from TotalWords"));
    // count equal to max, with min 1, means the ids run from 1 to N with no gaps, one per source
    // row.
    QCOMPARE(rows[0].value(0).toInt(), sourceRows.size());
    QCOMPARE(rows[0].value(1).toInt(), 1);
    QCOMPARE(rows[0].value(2).toInt(), sourceRows.size());
    // Word ids follow the file order.
    const auto first =
        Query(m_db.get(), QStringLiteral("select WORD_NAME from TotalWords where WORD_ID = 1"));
    QCOMPARE(first[0].value(0).toString(), sourceRows[0][0]);
}

void TestSampleStore::booksHoldExistingWords()
{
    const auto sourceRows = SourceRows(QStringLiteral("books.tsv"));
    QVERIFY(sourceRows.size() >= 4);
    const auto books = Query(
        m_db.get(),
        QStringLiteral("select * from USERBOOKS where Deletable <> 2 and USER_ID = 1 Order by SEQUENCE"));
    QCOMPARE(books.size(), sourceRows.size());
    const auto current =
        Query(m_db.get(), QStringLiteral("select BOOK_NAME from USERBOOKS where Category = 1 order by "
                                         "Active_Sequence desc, SEQUENCE limit 1"));
    // The current book, with the highest Active_Sequence, must be the first book listed in
    // books.tsv.
    QCOMPARE(current[0].value(0).toString(), sourceRows[0][1]);
    for (const QStringList &book : sourceRows) {
        QCOMPARE(book.size(), 3);
        // The third column is a comma list whose items are single words or "first..last" ranges;
        // every named word must exist exactly once.
        for (QString item : book[2].split(QLatin1Char(','))) {
            for (const QString &word : item.trimmed().split(QStringLiteral(".."))) {
                const auto found =
                    Query(m_db.get(), QStringLiteral("select WORD_ID from TotalWords where WORD_NAME = '%1'")
                                          .arg(word.trimmed()));
                QVERIFY2(found.size() == 1, qPrintable(book[1] + QStringLiteral(": ") + word));
            }
        }
    }
    const auto hashes =
        Query(m_db.get(), QStringLiteral("select count(distinct Hashcode), min(length(Hashcode)), "
                                         "max(Category), min(Category) from USERBOOKS"));
    // Each book carries its own 32-character Hashcode, and every book has Category 1.
    QCOMPARE(hashes[0].value(0).toInt(), books.size());
    QCOMPARE(hashes[0].value(1).toInt(), 32);
    QCOMPARE(hashes[0].value(2).toInt(), 1);
    QCOMPARE(hashes[0].value(3).toInt(), 1);
}

void TestSampleStore::knownWordFields()
{
    const auto rows = Query(
        m_db.get(), QStringLiteral("select WORD_SYMBOL, WORD_TRANS, WORD_USAGE, WORD_EXAMPLE, WORD_CLASS, "
                                   "Example_Exist from TotalWords where WORD_NAME = 'apple'"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(0).toString(), QStringLiteral("ˈæpl"));
    QCOMPARE(rows[0].value(1).toString(), QStringLiteral("n. 苹果；苹果树"));
    QCOMPARE(rows[0].value(2).toInt(), 5);
    QCOMPARE(rows[0].value(3).toString(), QStringLiteral("An apple a day keeps the doctor away."));
    QCOMPARE(rows[0].value(4).toString(), QStringLiteral("一天一个苹果，医生远离我。"));
    QCOMPARE(rows[0].value(5).toInt(), 1);
    // A word without rows in Example says so.
    const auto plain =
        Query(m_db.get(), QStringLiteral("select Example_Exist from TotalWords where WORD_NAME = 'zoo'"));
    QCOMPARE(plain[0].value(0).toInt(), 0);
}

void TestSampleStore::meaningKeepsLineBreaks()
{
    const auto rows =
        Query(m_db.get(), QStringLiteral("select Word_Trans from TotalWords where WORD_NAME = 'about'"));
    // A line break in the source meaning is stored as CRLF.
    QCOMPARE(rows[0].value(0).toString(), QStringLiteral("prep. 关于；大约\r\nadv. 大约；到处"));
}

void TestSampleStore::exampleDeciphers()
{
    const auto rows =
        Query(m_db.get(),
              QStringLiteral("select EngContent, ChnTranslation from Example where WORD_ID = (select WORD_ID "
                             "from TotalWords where WORD_NAME = 'apple') order by Example_Index ASC"));
    QCOMPARE(rows.size(), 3);
    QByteArray blob = rows[0].value(0).toByteArray();
    // The plain sentence must not appear in the stored blob, which proves it was enciphered.
    QVERIFY(!blob.contains("She cut")); // stored enciphered
    QString error;
    QVERIFY2(UnpackAndDecipher(blob, ContentKeys::Bytes(ContentKeys::Example), &error), qPrintable(error));
    // The deciphered size is a whole number of 16-byte blocks.
    QCOMPARE(blob.size() % 16, 0);
    QCOMPARE(TextUpToNul(blob), QStringLiteral("She cut the apple in half."));
    QCOMPARE(rows[0].value(1).toString(), QStringLiteral("她把苹果切成两半。"));
    const auto count =
        Query(m_db.get(), QStringLiteral("select Count(*) as ExampleCount from Example where WORD_ID = 1 "));
    // The word with id 1 has two examples.
    QCOMPARE(count[0].value(0).toInt(), 2);
}

void TestSampleStore::synonymsAndAntonymsDecipher()
{
    const auto rows =
        Query(m_db.get(),
              QStringLiteral("select WORD_SYNONYMY, WORD_ANTONYM from TotalWords where WORD_NAME = 'able'"));
    const auto synonyms =
        DecipherHexText(rows[0].value(0).toString(), ContentKeys::Text(ContentKeys::Synonym), 0);
    const auto antonyms =
        DecipherHexText(rows[0].value(1).toString(), ContentKeys::Text(ContentKeys::Antonym), 0);
    QVERIFY(synonyms && antonyms);
    QCOMPARE(*synonyms, QStringLiteral("capable"));
    QCOMPARE(*antonyms, QStringLiteral("unable"));
    const auto none =
        Query(m_db.get(),
              QStringLiteral("select WORD_SYNONYMY, WORD_ANTONYM from TotalWords where WORD_NAME = 'zoo'"));
    // A word with no synonyms or antonyms stores empty text, with nothing enciphered.
    QCOMPARE(none[0].value(0).toString(), QString());
    QCOMPARE(none[0].value(1).toString(), QString());
}

void TestSampleStore::dictionaryNoteIsRtf()
{
    const auto rows =
        Query(m_db.get(), QStringLiteral("select WORD_NOTE from Dictionary where WORD_ID = (select WORD_ID "
                                         "from TotalWords where WORD_NAME = 'go') "));
    QCOMPARE(rows.size(), 1);
    QByteArray note = rows[0].value(0).toByteArray();
    QVERIFY(UnpackAndDecipher(note, ContentKeys::Bytes(ContentKeys::DictionaryNote)));
    // The RTF is cut at the first NUL of the block padding, as TextUpToNul does.
    const QByteArray rtf = note.left(note.indexOf('\0') < 0 ? note.size() : note.indexOf('\0'));
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936"));
    QVERIFY(rtf.contains("{\\fonttbl"));
    QVERIFY(rtf.contains("\\b go\\b0"));
    QVERIFY(rtf.contains("15924991"));
    // Chinese text travels as \uN escapes: 去 is U+53BB = 21435.
    QVERIFY(rtf.contains("\\u21435?"));
    for (const char byte : rtf)
        QVERIFY(static_cast<unsigned char>(byte) < 0x80);
    // Balanced braces and a closing brace at the end show that the RTF groups are complete.
    QCOMPARE(rtf.count('{'), rtf.count('}'));
    QVERIFY(rtf.trimmed().endsWith('}'));
    const auto count = Query(m_db.get(), QStringLiteral("select count(*) from Dictionary"));
    QVERIFY(count[0].value(0).toInt() >= 40);
}

void TestSampleStore::irregularLookup_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("bases");
    QTest::newRow("past") << "went" << QStringList{QStringLiteral("go")};
    QTest::newRow("participle") << "taken" << QStringList{QStringLiteral("take")};
    QTest::newRow("upper case") << "WENT" << QStringList{QStringLiteral("go")};
    QTest::newRow("second variant") << "dreamed" << QStringList{QStringLiteral("dream")};
    QTest::newRow("same past and participle") << "bought" << QStringList{QStringLiteral("buy")};
    QTest::newRow("past of lie, not the verb lay") << "lay" << QStringList{QStringLiteral("lie")};
    QTest::newRow("base form is no inflection") << "go" << QStringList{};
    QTest::newRow("regular") << "walked" << QStringList{};
}

void TestSampleStore::irregularLookup()
{
    QFETCH(QString, form);
    QFETCH(QStringList, bases);
    const auto rows =
        Query(m_db.get(),
              QStringLiteral("select WordName from Irregular where PastStyle = '%1' or FinishStyle = '%1'")
                  .arg(form));
    QStringList found;
    for (const auto &row : rows)
        found << row.value(0).toString();
    // Sorting makes the comparison independent of row order; an unmatched form gives an empty
    // list.
    found.sort();
    QCOMPARE(found, bases);
}

void TestSampleStore::statementsRun_data()
{
    QTest::addColumn<QString>("sql");
    using namespace Statements;
    // Fills each printf-style statement template with the given arguments, as QString::asprintf
    // would.
    const auto sql = [](const char *format, auto... values) { return QString::asprintf(format, values...); };
    const QString wordList = QString::fromLatin1(WordList);
    // Some of these statements change the shared store: the Vocamo insert, DeleteLayout and
    // InsertLayout.
    const QStringList statements{
        sql(Feature),
        sql(Users),
        sql(UserIds),
        sql(UserBooks, 1),
        sql(LookupWords) + QStringLiteral(" where WORD_NAME = 'aaa'  or  WORD_NAME = 'apple' "),
        sql(SaveExample, 30),
        sql(ReloadTexts, 30),
        sql(WordNote, 1),
        sql(ExplainCount, 1),
        sql(Examples, 1),
        sql(ExampleCount, 1),
        sql(Irregular, "went", "went"),
        QStringLiteral("insert into Vocamo(Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID, Vocamo_Ability, "
                       "Vocamo_Count, Vocamo_Round, Vocamo_Time) values(0, 1, 30, 10, 2, 1, 45000.5)"),
        sql(DuePage),
        wordList + sql(WordListByNames, " WORD_NAME = 'aaa'  or WORD_NAME = 'apple'"),
        wordList + sql(WordListBySearch, "WORD_NAME like 'ab%'"),
        wordList + sql(WordListByName, "apple"),
        sql(DeleteDueWord, 0, 1, 30),
        sql(DeleteDueWords),
        sql(DueWords),
        sql(Relation, "5", 1),
        sql(RelationHardness, "5", 1),
        sql(RelationWordCount, 1, 30),
        sql(LinkWordCount, 1, 30),
        sql(Layout, 1),
        sql(DeleteLayout, 1, 0),
        sql(InsertLayout, 120, 1, 0, 21, "提示页数左", "提示页数"),
        sql(VisibleTips, 1, 1),
        sql(HiddenTips, 1, 1),
    };
    for (const QString &sql : statements)
        QTest::newRow(qPrintable(sql.left(70))) << sql;
}

void TestSampleStore::statementsRun()
{
    QFETCH(QString, sql);
    QString error;
    Query(m_db.get(), sql, &error);
    // An empty error means the statement prepared and stepped without failing; the rows themselves
    // are not checked.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSampleStore::textComparesIgnoreCase()
{
    const auto exact =
        Query(m_db.get(), QStringLiteral("select WORD_NAME from TotalWords where WORD_NAME = 'APPLE'"));
    QCOMPARE(exact.size(), 1);
    QCOMPARE(exact[0].value(0).toString(), QStringLiteral("apple"));
    const auto listed =
        Query(m_db.get(),
              QStringLiteral(
                  "select WORD_NAME from TotalWords where WORD_NAME in ('Go', 'TAKE') order by WORD_NAME"));
    QCOMPARE(listed.size(), 2);
    const auto hyphen =
        Query(m_db.get(), QStringLiteral("select WORD_NAME from TotalWords where WORD_NAME = 't-SHIRT'"));
    QCOMPARE(hyphen.size(), 1);
    // Sorting ignores case too: "English" sorts between "end" and "enjoy".
    const auto sorted =
        Query(m_db.get(), QStringLiteral("select WORD_NAME from TotalWords where WORD_NAME in ('enjoy', "
                                         "'English', 'end') order by WORD_NAME"));
    QCOMPARE(sorted.size(), 3);
    QCOMPARE(sorted[1].value(0).toString(), QStringLiteral("English"));
}

// Every paper copies the scoring template of user 12: every type the exercise bank holds
// has a row with points, so no chosen question is left out of a paper.
void TestSampleStore::scoringTemplateOfEveryType()
{
    // Each of these 12 question types must have exactly one scoring row for user 12, with a name
    // and a score above 0.
    for (const int type : {3, 4, 5, 10, 11, 13, 14, 15, 16, 17, 18, 23}) {
        const auto rows =
            Query(m_db.get(), QStringLiteral("select TypeName, TypeScore, QuestionSequence from "
                                             "QuestionTypeInfo where UserID = 12 and QuestionType = %1")
                                  .arg(type));
        QCOMPARE(rows.size(), 1);
        QVERIFY(!rows[0].value(0).toString().isEmpty());
        QVERIFY(rows[0].value(1).toDouble() > 0);
    }
    const auto sections =
        Query(m_db.get(), QStringLiteral("select count(distinct QuestionSequence), count(*) from "
                                         "QuestionTypeInfo where UserID = 12"));
    // Equal distinct and total counts mean that no two types share a QuestionSequence.
    QCOMPARE(sections[0].value(0).toInt(), sections[0].value(1).toInt());
}

void TestSampleStore::tipsOfTheListLayers()
{
    for (int layer : {1, 2}) {
        // VisibleTips is filled with the layer and user 1; the tips must come back in their stored
        // order.
        const auto visible = Query(m_db.get(), QString::asprintf(Statements::VisibleTips, layer, 1));
        QVERIFY(visible.size() >= 5);
        QCOMPARE(visible[0].value(0).toInt(), 13); // Enter first
        QCOMPARE(visible[1].value(0).toInt(), 8);  // then Backspace
        // The fourth column of a tip is expected to hold exactly 32 characters.
        QCOMPARE(visible[0].value(3).toString().size(), 32);
        const auto hidden = Query(
            m_db.get(),
            QStringLiteral("select Tips.LayerKey from Tips, PressCount where Tips.LayerID = "
                           "PressCount.LayerID  and Tips.LayerKey = PressCount.LayerKey and Tips.LayerID = "
                           "%1 and UserID = 1  and Visible = 0 order by ClickCount DESC, Sequence ASC ")
                .arg(layer));
        QVERIFY(!hidden.isEmpty());
        // Esc and Ctrl+F are added by the program itself around the stored tips.
        const auto builtIn =
            Query(m_db.get(),
                  QStringLiteral("select count(*) from Tips where LayerID = %1 and LayerKey in (27, 670)")
                      .arg(layer));
        QCOMPARE(builtIn[0].value(0).toInt(), 0);
    }
}

void TestSampleStore::badSourceLeavesNoStore()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(CopyDir(SourceDir() + QStringLiteral("/data"), data));
    QFile words(data + QStringLiteral("/words.tsv"));
    QVERIFY(words.open(QIODevice::Append));
    // The usage level column holds "many" where the other rows have a number, so the builder must
    // reject the row.
    words.write("zebra\tˈzebrə\tn. 斑马\tmany\tA zebra.\t一匹斑马。\n");
    words.close();
    const QString out = dir.filePath(QStringLiteral("out/Vocamo.mdb"));
    const RunResult result = RunBuilder(data, out);
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.errors.contains(QStringLiteral("usage level")), qPrintable(result.errors));
    QVERIFY(!QFile::exists(out));
    // Hidden files are counted too, so no partial or temporary file may remain in the output
    // folder.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

void TestSampleStore::failedBuildKeepsPreviousStore()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Vocamo.mdb"));
    QVERIFY(QFile::copy(m_store, out));
    const QByteArray before = [&] {
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A schema that fails halfway: the store is written in full or not at all.
    const QString schema = dir.filePath(QStringLiteral("bad.sql"));
    QFile file(schema);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Feature gets a single column, so the later steps of the build fail after the schema has
    // already run.
    file.write("create table Feature(LIFE_MAJOR_VERSION integer);\n");
    file.close();
    QProcess process;
    process.start(BuilderPath(), {QStringLiteral("--schema"), schema, QStringLiteral("--data"),
                                  SourceDir() + QStringLiteral("/data"), QStringLiteral("--out"), out});
    QVERIFY(process.waitForFinished(120000));
    QVERIFY(process.exitCode() != 0);
    QFile after(out);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    // The folder must hold only the store copy and bad.sql, with no files left behind by the
    // failed build.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestSampleStore::duplicateWordsReported()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(CopyDir(SourceDir() + QStringLiteral("/data"), data));
    QFile words(data + QStringLiteral("/words.tsv"));
    QVERIFY(words.open(QIODevice::Append));
    // "Apple" differs from "apple" only in case, so with case-insensitive comparison it counts as
    // a duplicate, and the message must point into words.tsv.
    words.write("Apple\tˈæpl\tn. 苹果\t3\tAn apple.\t一个苹果。\n");
    words.close();
    const QString out = dir.filePath(QStringLiteral("Vocamo.mdb"));
    const RunResult result = RunBuilder(data, out);
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.errors.contains(QStringLiteral("duplicate word 'Apple'")), qPrintable(result.errors));
    QVERIFY(result.errors.contains(QStringLiteral("words.tsv:")));
    QVERIFY(!QFile::exists(out));
}

void TestSampleStore::syntheticWords()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Bench.mdb"));
    // --words 3000 pads the real words with generated ones, up to 3000 distinct names in total.
    const RunResult result = RunBuilder(SourceDir() + QStringLiteral("/data"), out,
                                        {QStringLiteral("--words"), QStringLiteral("3000")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    const std::unique_ptr<SqliteDatabase> db = Open(out);
    const auto count =
        Query(db.get(), QStringLiteral("select count(*), count(distinct WORD_NAME) from TotalWords"));
    QCOMPARE(count[0].value(0).toInt(), 3000);
    QCOMPARE(count[0].value(1).toInt(), 3000);
    const auto real =
        Query(db.get(), QStringLiteral("select WORD_ID from TotalWords where WORD_NAME = 'apple'"));
    QCOMPARE(real.size(), 1);
    const auto synthetic =
        Query(db.get(), QStringLiteral("select count(*) from TotalWords where WORD_NAME like 'ab_____'"));
    QVERIFY(synthetic[0].value(0).toInt() >= 3000 - SourceRows(QStringLiteral("words.tsv")).size());
}

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSampleStore)
#include "tst_samplestore.moc"
