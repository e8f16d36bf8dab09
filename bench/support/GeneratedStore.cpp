/*
 * Builds the data the benchmarks need. BuildGeneratedStore fills a SQLite store, created from the
 * project's schema, with random words and due rows. BuildStudyContent runs an external builder and
 * then widens the first book of its content file. PrepareBenchHome sets the home variables and
 * builds the generated store there. SchemaFile locates the schema, which both builders read first
 * and which decides whether they can run at all.
 */
#include "support/GeneratedStore.h"

#include "platform/SqliteDatabase.h"
#include "server/ServerContent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace {

QString randomWord(QRandomGenerator &random)
{
    QString word;
    // bounded(7) yields 0..6, so every word is 4 to 10 lowercase letters from a to z.
    const int length = 4 + int(random.bounded(7));
    for (int i = 0; i < length; ++i)
        word += QChar(u'a' + random.bounded(26));
    return word;
}

} // namespace

QString SchemaFile()
{
    QStringList roots;
    if (qEnvironmentVariableIsSet("VOCAMO_SOURCE_DIR"))
        roots << qEnvironmentVariable("VOCAMO_SOURCE_DIR");
    // Collects the benchmark's folder and each of its ancestors; cdUp fails at the root, which
    // ends the loop. The environment root was added first, so a schema there wins over any found
    // by walking up.
    for (QDir dir(QCoreApplication::applicationDirPath());;) {
        roots << dir.path();
        if (!dir.cdUp())
            break;
    }
    for (const QString &root : roots) {
        const QString path = root + QStringLiteral("/data/schema.sql");
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

bool BuildGeneratedStore(const QString &path, int wordCount, int dueCount, quint32 seed)
{
    // When SchemaFile returns empty, open fails and the same "not found" message is printed.
    QFile schema(SchemaFile());
    if (!schema.open(QIODevice::ReadOnly)) {
        std::printf("data/schema.sql not found (set VOCAMO_SOURCE_DIR)\n");
        return false;
    }
    SqliteDatabase db;
    // Every insert below runs inside this one transaction, which is committed once at the end; an
    // early return leaves it uncommitted.
    if (!db.create(path) || !db.begin() || !db.execScript(QString::fromUtf8(schema.readAll()))
        || !db.exec(QStringLiteral("insert into Feature values (2, 0, 'bench')"))
        || !db.exec(QStringLiteral("insert into USERS (USER_ID, USER_NAME) values (1, 'bench')"))) {
        std::printf("schema failed: %s\n", qPrintable(db.lastError()));
        return false;
    }
    // Numbered parameters, each bound once in order (?3, ?6 and ?7 fill several columns).
    SqliteStatement word =
        db.prepare("insert into TotalWords(WORD_ID, WORD_NAME, WORD_SYMBOL, WORD_NEWSYMBOL, "
                   "WORD_TRANS, WORD_EXPLAIN, WORD_SYNONYMY, WORD_ANTONYM, WORD_ANALOPY, "
                   "WORD_AIDS, WORD_GREANTONYM, WORD_AFFIX, WORD_USAGE, WORD_EXAMPLE, "
                   "WORD_CLASS, Example_Exist) values (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?6, ?7, "
                   "?7, ?7, ?7, ?8, ?9, ?10, ?11)");
    // Each word draws, in a fixed order, for its name, its synonym pair and its class, and the due
    // rows draw only after all words. So the same seed and counts give the same rows, while a
    // different wordCount shifts every due row's draws.
    QRandomGenerator random(seed);
    for (int id = 1; id <= wordCount; ++id) {
        const QString name = randomWord(random);
        word.bind(id)
            .bind(name)
            .bind(QStringLiteral("/%1/").arg(name))
            .bind(QStringLiteral("n. 词义%1；释义\r\nv. 第二个意思").arg(id))
            .bind(QStringLiteral("A longer explanation of the word %1.").arg(name))
            .bind(QStringLiteral("0A000000000000003F2A9C4E1B7D6E5F0A1B2C3D4E5F6071"))
            .bind(randomWord(random) + QStringLiteral(", ") + randomWord(random))
            .bind(int(random.bounded(5)))
            .bind(QStringLiteral("This is an example sentence with %1 in it.").arg(name))
            .bind(QStringLiteral("这是一个含有这个词的例句。"))
            .bind(id % 3 == 0 ? 1 : 0);
        if (!word.run())
            return false;
    }
    SqliteStatement due =
        db.prepare("insert into Vocamo(Vocamo_CategoryID, Vocamo_BookID, Vocamo_WordID, "
                   "Vocamo_Ability, Vocamo_Count, Vocamo_Round, Vocamo_Time, Vocamo_Content) "
                   "values (0, 12, ?1, ?2, ?3, 1, ?4, ?5)");
    for (int i = 0; i < dueCount; ++i) {
        // Word ids are drawn with replacement from 1..wordCount, so one word may get several due
        // rows and another none.
        due.bind(1 + int(random.bounded(wordCount)))
            .bind(int(random.bounded(1000)))
            .bind(int(random.bounded(20)))
            .bind(45000.0 + random.bounded(1000.0));
        // Rows 0, 4, 8 and so on get their own meaning, which is 250 of 1000 rows; the rest bind
        // null.
        if (i % 4 == 0)
            due.bind(QStringLiteral("自己的词义"));
        else
            due.bindNull();
        if (!due.run())
            return false;
    }
    return db.commit();
}

bool BuildStudyContent(const QString &dir, int storeWords, QString &contentPath)
{
    const QString schema = SchemaFile();
    if (schema.isEmpty())
        return false;
    // The builder is expected in ../bin next to the benchmark's folder. If it is missing, start
    // fails, waitForFinished returns false and the error path runs.
    const QString builder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/vocamo-build-store");
    contentPath = dir + QStringLiteral("/VocamoServer.content");
    QProcess build;
    build.start(builder, {QStringLiteral("--schema"), schema, QStringLiteral("--data"),
                          QFileInfo(schema).absolutePath(), QStringLiteral("--out"),
                          dir + QStringLiteral("/Vocamo.mdb"), QStringLiteral("--words"),
                          QString::number(storeWords), QStringLiteral("--server-content"), contentPath});
    // Waits up to two minutes; a timeout, a crash or a nonzero exit code all print the builder's
    // standard error and return false.
    if (!build.waitForFinished(120000) || build.exitStatus() != QProcess::NormalExit
        || build.exitCode() != 0) {
        std::printf("%s failed: %s\n", qPrintable(builder), build.readAllStandardError().constData());
        return false;
    }
    TServerContent content;
    QString error;
    if (!LoadServerContent(contentPath, content, &error) || content.books.isEmpty())
        return false;
    // Every content word not yet in the first book is appended after the book's own words, in
    // ascending id order, so a new account finds all of them due.
    QList<int> &first = content.books.first().words;
    QList<int> ids = content.words.keys();
    std::sort(ids.begin(), ids.end());
    for (const int id : ids) {
        if (!first.contains(id))
            first.append(id);
    }
    return WriteServerContent(contentPath, content, &error);
}

bool PrepareBenchHome(const QString &home, int wordCount, int dueCount, const char *bench)
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("VOCAMO_HOME", home.toUtf8());
    // VOCAMO_HOME is set even when home is empty, before this check rejects it.
    if (home.isEmpty()
        || !BuildGeneratedStore(home + QStringLiteral("/Vocamo.mdb"), wordCount, dueCount, 20261213)) {
        std::printf("%s: cannot build the store\n", bench);
        return false;
    }
    return true;
}
