// The exercise bank's sources through the real builder: every fault of a source file is
// reported as file:line and nothing is written; inline markup becomes RTF.

#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The defaults of -1 and no errors are what a timed-out build returns, and they fail every
// exit-code check.
struct BuildResult
{
    int exitCode = -1;
    QString errors;
};

// Runs vocamo-build-store from VOCAMO_BIN_DIR with the data folder under VOCAMO_SOURCE_DIR, the
// exercise folder and an output path; both variables must be set, because there is no fallback
// here.
BuildResult Build(const QString &exercises, const QString &out)
{
    QProcess process;
    process.start(qEnvironmentVariable("VOCAMO_BIN_DIR") + QStringLiteral("/vocamo-build-store"),
                  {QStringLiteral("--data"),
                   qEnvironmentVariable("VOCAMO_SOURCE_DIR") + QStringLiteral("/data"),
                   QStringLiteral("--exercises"), exercises, QStringLiteral("--server-content"), out});
    // The wait is capped at 120000 ms, two minutes; an unfinished builder yields the default
    // result.
    if (!process.waitForFinished(120000))
        return {};
    // Only standard error is kept, because that is where the tests look for the file:line
    // messages.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

bool WriteFile(const QString &path, const QString &text)
{
    QFile file(path);
    // Writing an empty text counts as failure, because write returns 0 bytes.
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0;
}

// A complete, valid type 3 question with two choices and key B, appended where a test needs valid
// content around a fault.
const char *const Choice3 = "[question]\ntype: 3\ntext: She ___ there.\nchoice: go\nchoice: goes\nkey: B\n"
                            "explain: 第三人称单数。\n";

} // namespace

class TestExerciseSources : public QObject
{
    Q_OBJECT

private slots:
    void faultsAreReported_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString head = QStringLiteral("chapter: 语法 / 时态\n");
        QTest::newRow("no type") << "01-a.txt" << head + "[question]\ntext: x\n"
                                 << ":2: type: is missing";
        QTest::newRow("unknown type") << "01-a.txt" << head + "[question]\ntype: 9\n"
                                      << "unknown question type 9";
        QTest::newRow("key outside the choices")
            << "01-a.txt" << head + "[question]\ntype: 3\ntext: t\nchoice: a\nchoice: b\nkey: C\nexplain: e\n"
            << "key: the letter of the right choice";
        QTest::newRow("no explanation")
            << "01-a.txt" << head + "[question]\ntype: 3\ntext: t\nchoice: a\nchoice: b\nkey: A\n"
            << "every question needs its explanation";
        QTest::newRow("written without answer")
            << "01-a.txt" << head + "[question]\ntype: 13\nsubtype: 3\ntext: t\nexplain: e\n"
            << "model answer";
        QTest::newRow("cloze question alone")
            << "01-a.txt"
            << head + "[question]\ntype: 5\nnumber: 1\nchoice: a\nchoice: b\nkey: A\nexplain: e\n"
            << "belongs inside a type 5 material";
        QTest::newRow("material without questions")
            << "01-a.txt" << head + "[material]\ntype: 4\ntext: A story.\n[end]\n"
            << ":2: a material without questions";
        QTest::newRow("blank without question")
            << "01-a.txt"
            << head
                   + "[material]\ntype: 5\ntext: a {1} b {2}\n[question]\ntype: 5\nnumber: 1\nchoice: "
                     "a\nchoice: "
                     "b\nkey: A\nexplain: e\n[end]\n"
            << "blank {2} has no question";
        QTest::newRow("question for a missing blank")
            << "01-a.txt"
            << head
                   + "[material]\ntype: 5\ntext: a {1}\n[question]\ntype: 5\nnumber: 4\nchoice: a\nchoice: "
                     "b\nkey: "
                     "A\nexplain: e\n"
            << "the material has no blank {4}";
        QTest::newRow("standalone question inside a material")
            << "01-a.txt"
            << head
                   + "[material]\ntype: 4\ntext: t\n[question]\ntype: 4\ntext: q\nchoice: a\nchoice: b\nkey: "
                     "A\nexplain: e\n"
                   + QLatin1String(Choice3)
            << "close it with [end]";
        QTest::newRow("unknown field") << "01-a.txt" << head + "[question]\ntype: 3\ncolour: red\n"
                                       << ":4: unknown field colour";
        // Without head, Choice3 is the first block and no chapter precedes it.
        QTest::newRow("block before a chapter")
            << "01-a.txt" << QString::fromLatin1(Choice3) << "a block before the first chapter";
        // Only the file name differs from the valid case: grammar.txt has no leading number,
        // unlike 01-a.txt.
        QTest::newRow("file without a number")
            << "grammar.txt" << head + QLatin1String(Choice3) << "must start with its number";
        QTest::newRow("stray line") << "01-a.txt" << head + "hello\n"
                                    << ":2: expected a field";
        QTest::newRow("short dialogue without its script")
            << "01-a.txt" << head + "[question]\ntype: 1\ntext: t\nchoice: a\nchoice: b\nkey: A\nexplain: e\n"
            << "needs its script";
        QTest::newRow("listening material without its script")
            << "01-a.txt"
            << head
                   + "[material]\ntype: 6\ntext: a {1}\n[question]\ntype: 6\nnumber: 1\nanswer: x\n"
                     "explain: e\n[end]\n"
            << ":2: a listening material needs its script";
        // The script field lands after Choice3's explanation, so it belongs to a type 3 question.
        QTest::newRow("script on a reading question")
            << "01-a.txt" << QString(head + QLatin1String(Choice3) + "script: hello\n")
            << "script: is for listening questions";
    }
    // Each row is built in its own temporary folder; the build must exit with 1, name both the
    // file and the fault, and write no output file at all.
    void faultsAreReported()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(WriteFile(dir.filePath(fileName), text));
        const QString out = dir.filePath(QStringLiteral("bank.content"));
        const BuildResult result = Build(dir.path(), out);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.errors.contains(fileName) && result.errors.contains(message),
                 qPrintable(result.errors));
        QVERIFY(!QFile::exists(out));
    }

    // Bold, underline, italic, blanks and kept underscores; paragraphs from indented lines;
    // ids from the file's number; a type 15 key as a bit set; a given ordering item.
    void markupAndRows()
    {
        QTemporaryDir dir;
        QVERIFY(
            WriteFile(dir.filePath(QStringLiteral("07-a.txt")),
                      QStringLiteral("chapter: 阅读理解 / 初级\n"
                                     "[material]\ntype: 5\nnonumbers: yes\ntext:\n  **Tom** {1} *up*.\n\n  "
                                     "__Late__ ___ again.\n"
                                     "[question]\ntype: 5\nnumber: 1\nchoice: woke\nchoice: wakes\nkey: A\n"
                                     "explain: 过去时。\n[end]\n"
                                     "[question]\ntype: 15\ntext: 2 * 3\nchoice: a\nchoice: b\nchoice: c\n"
                                     "key: AC\nexplain: e\n")));
        const QString out = dir.filePath(QStringLiteral("bank.content"));
        const BuildResult result = Build(dir.path(), out);
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        SqliteDatabase db;
        QVERIFY(db.openReadOnly(out));
        auto material =
            db.prepare("select content, key_index, suite_flag from questions where question_id = 70001");
        QVERIFY(material.step());
        // Question content is stored as hex text and decoded to bytes before the RTF is matched.
        const QByteArray rtf = QByteArray::fromHex(material.text(0).toLatin1());
        // **Tom** becomes bold, *up* italic and __Late__ underlined; the blank {1} is written as
        // ;1;, the empty line between indented lines becomes two \par, and ___ is kept as it is.
        QVERIFY2(rtf.contains("\\b Tom\\b0  ;1; \\i up\\i0 .\\par\n\\par\n\\ul Late\\ulnone  ___ again."),
                 rtf.constData());
        // The material is row 70001, and its cloze question is row 70002; the rows follow block
        // order within file 07.
        QCOMPARE(material.integer(1), 1);
        QCOMPARE(material.integer(2), 0);
        auto multiple = db.prepare("select key_index, content from questions where question_id = 70003");
        QVERIFY(multiple.step());
        // Key AC is stored as a bit set: A is 1 and C is 4, which gives 5.
        QCOMPARE(multiple.integer(0), 5);
        // "2 * 3" keeps its asterisk, because a single spaced star is not italic markup.
        QVERIFY(QByteArray::fromHex(multiple.text(1).toLatin1()).contains("2 * 3}"));
        auto choices =
            db.prepare("select content from choices where question_id = 70002 order by choice_index");
        QVERIFY(choices.step());
        QCOMPARE(choices.text(0), QStringLiteral("woke"));
        auto chapter = db.prepare("select list_pid, title from chapters where list_id = '0301'");
        QVERIFY(chapter.step());
        QCOMPARE(chapter.text(0), QStringLiteral("03"));
        QCOMPARE(chapter.text(1), QStringLiteral("初级"));
    }
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestExerciseSources)
#include "tst_exercisesources.moc"
