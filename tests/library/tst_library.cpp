// Runs the real builder on small reading and writing sources (and on broken copies) and
// checks the server content it writes: chapters, zipped RTF articles, topic texts.

#include "platform/rtf/RtfParser.h"
#include "server/ServerContent.h"
#include "store/Routine.h"
#include "sync/protocol/ReadingKeys.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns the repository root that holds data/ and the fixtures. The environment variable wins
// when it is set and non-empty; otherwise the path fixed at compile time is used.
QString SourceDir()
{
    const QString dir = qEnvironmentVariable("VOCAMO_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(VOCAMO_TEST_SOURCE_DIR) : dir;
}

// Folder holding the built programs and the shipped content file. An empty environment variable
// falls back to ../bin, taken relative to the test executable's own folder.
QString BinDir()
{
    const QString dir = qEnvironmentVariable("VOCAMO_BIN_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin") : dir;
}

// MakeDataDir copies the reading/ and writing/ folders from this fixture library. Tests then edit
// or add files only in the temporary copy, never in the fixture itself.
QString Fixtures()
{
    return SourceDir() + QStringLiteral("/tests/data/fixtures");
}

// A data folder with the word sources of data/ and the given library folders.
bool MakeDataDir(const QString &target, const QString &librarySource)
{
    // Only the top-level .tsv files of data/ are copied, so the word books are the real ones while
    // the libraries come from librarySource. QFile::copy refuses to overwrite an existing target,
    // and that makes the whole call return false.
    const QDir data(SourceDir() + QStringLiteral("/data"));
    for (const QString &name : data.entryList({QStringLiteral("*.tsv")}, QDir::Files)) {
        if (!QFile::copy(data.filePath(name), target + QLatin1Char('/') + name))
            return false;
    }
    // mkpath also succeeds when the folder already exists. A missing source folder gives an empty
    // entryList, so the target folder is still created, left empty, and the call still returns
    // true.
    for (const QString &folder : {QStringLiteral("reading"), QStringLiteral("writing")}) {
        const QDir from(librarySource + QLatin1Char('/') + folder);
        if (!QDir(target).mkpath(folder))
            return false;
        // Only plain files are copied; subfolders of reading/ and writing/ are left out.
        for (const QString &name : from.entryList(QDir::Files)) {
            if (!QFile::copy(from.filePath(name),
                             target + QLatin1Char('/') + folder + QLatin1Char('/') + name))
                return false;
        }
    }
    return true;
}

// Outcome of one builder run. exitCode stays -1 when the process timed out, could not start or
// crashed, so a check against 0 or 1 fails in all those cases.
struct Run
{
    int exitCode = -1;
    QString errors;
};

Run Build(const QString &dataDir, const QString &out)
{
    QProcess process;
    // Runs the store builder with the prepared data folder and the output path. The call waits at
    // most 120000 ms, that is two minutes, for it to finish.
    process.start(BinDir() + QStringLiteral("/vocamo-build-store"),
                  {QStringLiteral("--data"), dataDir, QStringLiteral("--server-content"), out});
    Run run;
    // waitForFinished also returns false when the program could not be started, so a missing
    // binary ends here with exitCode -1 and no error text.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // Standard error is read only after a normal exit. Successful builds must leave it empty, and
    // refused builds are searched in it for the expected message.
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString ArticleText(const QByteArray &material)
{
    // UnzipStream rewrites its argument in place, so the const material is copied first. The
    // unzipped bytes are then parsed as RTF and only the plain text is kept.
    QByteArray rtf = material;
    UnzipStream(rtf);
    return vocamo::ParseRtf(rtf).plainText();
}

} // namespace

// Each slot that builds works in its own QTemporaryDir, so runs never share output files; the
// folder is removed when the slot returns.
class TestLibrary : public QObject
{
    Q_OBJECT

private slots:
    void buildsChaptersArticlesAndTopics()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(MakeDataDir(dir.path(), Fixtures()));
        const QString out = dir.filePath(QStringLiteral("content.db"));
        const Run run = Build(dir.path(), out);
        QCOMPARE(run.errors, QString());
        // Errors are compared before the exit code, so a failing build shows the builder's own
        // message in the test output.
        QCOMPARE(run.exitCode, 0);

        TServerContent content;
        QString error;
        QVERIFY2(LoadServerContent(out, content, &error), qPrintable(error));
        QVERIFY(!content.books.isEmpty()); // the word books stay

        // Chapters in order of first appearance, parents before children.
        QStringList chapters;
        // Each chapter becomes "id<parentId title" so that order and hierarchy are checked in one
        // comparison. R0102 comes after R0201 even though its id sorts earlier, which shows that
        // order follows first appearance.
        for (const TContentChapter &chapter : content.readingChapters)
            chapters << chapter.id + QLatin1Char('<') + chapter.parentId + QLatin1Char(' ') + chapter.title;
        QCOMPARE(chapters,
                 (QStringList{QStringLiteral("R01<0000 初级"), QStringLiteral("R0101<R01 校园生活"),
                              QStringLiteral("R02<0000 中级"), QStringLiteral("R0201<R02 科学与自然"),
                              QStringLiteral("R0102<R01 环境")}));
        // Asking for R01 yields the level itself and then its two themes, and it skips R02 and
        // R0201.
        QCOMPARE(TServerContent::chapterAndBelow(content.readingChapters, QStringLiteral("R01")),
                 (QStringList{QStringLiteral("R01"), QStringLiteral("R0101"), QStringLiteral("R0102")}));

        QCOMPARE(content.articles.size(), 3);
        const TContentArticle &first = content.articles.first();
        QCOMPARE(first.id, 1);
        QCOMPARE(first.title, QStringLiteral("A Walk by the River"));
        QCOMPARE(first.chapterId, QStringLiteral("R0101"));
        QCOMPARE(first.sequence, 1);
        // Each article carries a 32-character hash, and two different articles must not share one.
        QCOMPARE(first.hash.size(), 32);
        QCOMPARE(content.articles.at(2).chapterId, QStringLiteral("R0102"));
        QVERIFY(first.hash != content.articles.at(1).hash);
        // The material is a zip archive of the article: title, sub-heading, paragraphs with
        // lines joined, quotes and braces kept.
        QVERIFY(first.material.startsWith("PK"));
        // The material is the zipped article, so it goes through ArticleText and not straight
        // through ParseRtf.
        const QString text = ArticleText(first.material);
        QVERIFY2(text.startsWith(QStringLiteral(
                     "A Walk by the River\nTom and Mary walk by the river after school. "
                     "They say \"hello\" to the old {fisherman} and his dog.\nOn the Bridge\n")),
                 qPrintable(text.left(200)));
        // Then the words above a 初中 reader's level, with their first meanings.
        const QStringList lines = text.trimmed().split(QLatin1Char('\n'));
        // After trimming, the text has seven lines. Index 5 is the word-list heading and index 6
        // is its only entry, so exactly one word, fisherman, is listed; its entry is the word, two
        // spaces, then the part of speech.
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.at(5), QStringLiteral("生词表"));
        QVERIFY2(lines.at(6).startsWith(QStringLiteral("fisherman  n. ")), qPrintable(lines.at(6)));

        // The fixture has one writing topic, numbered 5, filed under W0101, and two writing
        // chapters.
        QCOMPARE(content.topics.size(), 1);
        const TContentTopic &topic = content.topics.first();
        QCOMPARE(topic.id, 5);
        QCOMPARE(topic.title, QStringLiteral("My Favourite Season"));
        QCOMPARE(content.writingChapters.size(), 2);
        QCOMPARE(topic.chapterId, QStringLiteral("W0101"));
        QCOMPARE(topic.texts.size(), 3);
        QCOMPARE(topic.texts.at(0).type, int(TContentText::Requirement));
        QCOMPARE(topic.texts.at(1).type, int(TContentText::ModelEssay));
        // Topic texts are plain RTF and not zipped, unlike article material, so they are parsed
        // directly.
        const QString requirement = vocamo::ParseRtf(topic.texts.at(0).content).plainText();
        QVERIFY(requirement.contains(QStringLiteral("我最喜欢的季节")));
        QVERIFY(requirement.contains(QStringLiteral("\n- 你最喜欢哪个季节；\n")));
        QVERIFY(requirement.contains(QStringLiteral("\nWrite about your favourite season. Include:\n")));
        QCOMPARE(
            vocamo::ParseRtf(topic.texts.at(1).content).plainText(),
            QStringLiteral("My Favourite Season\nI like autumn best. It is cool and the leaves are golden.\n"
                           "The farmers are busy and happy.\n"));
        // The third text must keep a literal backslash, which RTF has to escape; the parse back to
        // plain text shows that it survived.
        QVERIFY(vocamo::ParseRtf(topic.texts.at(2).content)
                    .plainText()
                    .contains(QStringLiteral("out \\ and birds")));
    }

    // An article ends in the words its reader may not know yet: those above the reader's
    // level, in any form, each once in order of first use; none when there are none.
    void articleEndsInItsWordList_data()
    {
        // level is the number written into the article header and also picks the chapter name;
        // listed is the expected word list, in order.
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("listed");
        // evaluate: 高考; abolish: 四级 and 六级 (first 四级); fisherman: 拓展; went, studies: 初中.
        QTest::newRow("初级 (a 初中 reader)") << 1 << QStringList{"evaluate", "abolish", "fisherman"};
        QTest::newRow("中级 (a 高考 reader)") << 2 << QStringList{"abolish", "fisherman"};
        QTest::newRow("高级 (a 四级 reader)") << 3 << QStringList{"fisherman"};
    }
    // Rewrites the fixture's third reading article with a known body, builds, and compares the
    // words after the word-list heading with the expected list.
    void articleEndsInItsWordList()
    {
        QFETCH(int, level);
        QFETCH(QStringList, listed);
        QTemporaryDir dir;
        QVERIFY(MakeDataDir(dir.path(), Fixtures()));
        static const QStringList chapters{QStringLiteral("初级"), QStringLiteral("中级"),
                                          QStringLiteral("高级")};
        // The body uses inflected forms (went, evaluated, studies, abolished, evaluates), so the
        // list must show each base word once. Because evaluated appears before abolished, the list
        // is ordered by first use and not alphabetically.
        QString body = QStringLiteral("She went home and evaluated her studies. They abolished the old rule. "
                                      "A fisherman evaluates the weather.");
        // Thirty copies of an eight-word sentence add 240 words, for 257 in all, inside the 150 to
        // 900 range the builder demands. None of these words may show up in the list.
        for (int i = 0; i < 30; ++i)
            body += QStringLiteral(" The girl and her brother walk to school.");
        QFile article(dir.filePath(QStringLiteral("reading/03-trees-in-the-town.md")));
        QVERIFY(article.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // For level 2 the header reads "chapter: 中级 / 环境" and "level: 2". The level must fit the
        // chapter's first word, as the "level of another chapter" case shows.
        article.write(QStringLiteral("# Trees in the Town\nchapter: %1 / 环境\nlevel: %2\n\n%3\n")
                          .arg(chapters.at(level - 1))
                          .arg(level)
                          .arg(body)
                          .toUtf8());
        article.close();
        const QString out = dir.filePath(QStringLiteral("content.db"));
        const Run run = Build(dir.path(), out);
        QCOMPARE(run.errors, QString());
        TServerContent content;
        QString error;
        QVERIFY2(LoadServerContent(out, content, &error), qPrintable(error));
        // The rewritten article is numbered 03, and the test takes it as the last entry of
        // content.articles.
        const QStringList lines = ArticleText(content.articles.last().material).trimmed().split(u'\n');
        const qsizetype heading = lines.indexOf(QStringLiteral("生词表"));
        // indexOf returns -1 when the heading is missing, so this check also fails when no list
        // was written.
        QVERIFY(heading > 0);
        QStringList words;
        for (const QString &line : lines.mid(heading + 1))
            words << line.section(QStringLiteral("  "), 0, 0);
        QCOMPARE(words, listed);
    }

    void refusesBrokenSources_data()
    {
        // Each row replaces the first occurrence of replace in one fixture file with with, then
        // expects the builder to fail with message on standard error.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("replace"); // "*": the whole file
        QTest::addColumn<QByteArray>("with");
        QTest::addColumn<QString>("message");
        const QString article = QStringLiteral("reading/03-trees-in-the-town.md");
        const QString topic = QStringLiteral("writing/05-my-favourite-season.md");
        QTest::newRow("no title") << article << QByteArray("# Trees in the Town\n") << QByteArray("Trees\n")
                                  << QStringLiteral("03-trees-in-the-town.md:1: the first line");
        QTest::newRow("level of another chapter")
            << article << QByteArray("level: 1") << QByteArray("level: 3")
            << QStringLiteral("the chapter must start with 高级");
        // The whole article is replaced by one with a single three-word paragraph, well under the
        // 150-word minimum.
        QTest::newRow("too short")
            << article << QByteArray("*")
            << QByteArray("# Trees\nchapter: 初级 / 环境\nlevel: 1\n\n## End\n\nShort, too short.\n")
            << QStringLiteral("words; an article has 150 to 900");
        QTest::newRow("header without colon") << article << QByteArray("level: 1") << QByteArray("level 1")
                                              << QStringLiteral("03-trees-in-the-town.md:3: a header line");
        QTest::newRow("no model essay") << topic << QByteArray("## 范文 1") << QByteArray("## Essay")
                                        << QStringLiteral("one or two \"## 范文 N\"");
        QTest::newRow("no Chinese title") << topic << QByteArray("title-zh:") << QByteArray("titlezh:")
                                          << QStringLiteral("title-zh is missing");
    }
    void refusesBrokenSources()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, replace);
        QFETCH(QByteArray, with);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(MakeDataDir(dir.path(), Fixtures()));
        QFile source(dir.filePath(file));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray text = source.readAll();
        source.close();
        if (replace == "*") {
            text = with;
        } else {
            // The fixture must still contain the text to replace; otherwise the row would build an
            // unchanged file and fail for the wrong reason.
            QVERIFY(text.contains(replace));
            // indexOf means only the first occurrence is changed.
            text.replace(text.indexOf(replace), replace.size(), with);
        }
        QVERIFY(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
        source.write(text);
        source.close();

        const QString out = dir.filePath(QStringLiteral("content.db"));
        const Run run = Build(dir.path(), out);
        // Refused sources end with exit code 1.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        // A refused build must not leave any output file behind.
        QVERIFY(!QFile::exists(out));
    }

    // The libraries shipped in data/ as built beside the program: enough articles in every
    // level, several longer than one screen, and every topic with its texts.
    void shippedLibrariesAreComplete()
    {
        // Reads the content file built next to the binaries from the real data/ folder, not from
        // the fixtures, so this test depends on that build having run.
        TServerContent content;
        QString error;
        QVERIFY2(LoadServerContent(BinDir() + QStringLiteral("/VocamoServer.content"), content, &error),
                 qPrintable(error));
        QVERIFY2(content.articles.size() >= 40, qPrintable(QString::number(content.articles.size())));
        QHash<QString, int> themesPerLevel;
        for (const TContentChapter &chapter : content.readingChapters) {
            // Chapters directly under the root are the levels; the others are themes, counted per
            // level. There must be three levels, each with at least two themes.
            if (chapter.parentId != QLatin1String(ReadingKeys::RootChapter))
                ++themesPerLevel[chapter.parentId];
        }
        QCOMPARE(themesPerLevel.size(), 3);
        for (const int themes : std::as_const(themesPerLevel))
            QVERIFY(themes >= 2);
        int longOnes = 0;
        for (const TContentArticle &article : content.articles) {
            const QString text = ArticleText(article.material);
            QVERIFY2(text.startsWith(article.title), qPrintable(article.title));
            // The split is on spaces only, so words joined by a line break count as one piece. An
            // article counts as long at 600 pieces or more.
            longOnes += text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() >= 600 ? 1 : 0;
        }
        QVERIFY2(longOnes >= 3, qPrintable(QString::number(longOnes)));
        QVERIFY2(content.topics.size() >= 20, qPrintable(QString::number(content.topics.size())));
        for (const TContentTopic &topic : content.topics) {
            // Every topic has two or three texts, and the first is always the requirement.
            QVERIFY2(topic.texts.size() >= 2 && topic.texts.size() <= 3, qPrintable(topic.title));
            QCOMPARE(topic.texts.first().type, int(TContentText::Requirement));
        }
    }

    void refusesATwiceUsedNumber()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(MakeDataDir(dir.path(), Fixtures()));
        // The copy shares the number 03 with the original, and the builder must refuse the
        // duplicate and name the file that reuses it.
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("reading/03-trees-in-the-town.md")),
                            dir.filePath(QStringLiteral("reading/03-more-trees.md"))));
        const Run run = Build(dir.path(), dir.filePath(QStringLiteral("content.db")));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("number 3 is also used by 03-more-trees.md")),
                 qPrintable(run.errors));
    }
};

// No GUI application object is needed: the slots only run processes and read files.
QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
