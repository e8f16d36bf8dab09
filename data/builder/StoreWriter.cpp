/*
 * Builds a new SQLite word store from a schema script and the parsed Content. Every table is
 * written into a temporary file beside the target, and that file is renamed over the target only
 * after the transaction commits. WriteStore prepares the file, and WriteContent runs the schema
 * and then the per-table writers in a fixed order inside one transaction. Each writer prepares an
 * insert, binds one row per content entry and stops at the first failed run. Word ids in every
 * table are a word's position in content.words plus one, and the fixed rows create the sample user
 * id 1 that the book, tip and layout rows refer to.
 */
#include "StoreWriter.h"

#include "ContentSources.h"
#include "NoteRtf.h"
#include "platform/SqliteDatabase.h"
#include "store/ContentKeys.h"
#include "store/Routine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

namespace {

// Returns the uppercase hex of the MD5 digest, always 32 characters; the book and tip hash columns
// use it.
QString Md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// Writes the two rows every store gets whatever the content: one Feature row with the values 2, 0
// and a folder name, and the sample user with id 1. The USERBOOKS, PressCount and Interface
// inserts below hard-code that id.
bool WriteFixedRows(SqliteDatabase &w)
{
    SqliteStatement feature = w.prepare(
        "insert into Feature(LIFE_MAJOR_VERSION, LIFE_MINOR_VERSION, LIFE_CLOUD_DIR) values(?, ?, ?)");
    feature.bind(2).bind(0).bind(QStringLiteral("vocamo"));
    if (!feature.run())
        return false;
    SqliteStatement user =
        w.prepare("insert into USERS(USER_ID, USER_NAME, USER_PASSWORD, Update_Dictionary, User_Type, "
                  "User_RealName, User_Number, Active_Sequence) values(?, ?, ?, ?, ?, ?, ?, ?)");
    user.bind(1)
        .bind(QStringLiteral("learner"))
        .bind(QString())
        .bind(1)
        .bind(0)
        .bind(QStringLiteral("学习者"))
        .bind(QString())
        .bind(1);
    return user.run();
}

// Books get SEQUENCE from 1 in content order. Hashcode is the MD5 of the book's word names joined
// by newlines, so a book with "cat" and "dog" hashes the bytes "cat\ndog", and any change to the
// words or their order changes it. book.words must hold valid indexes into content.words.
bool WriteBooks(SqliteDatabase &w, const Content &content)
{
    SqliteStatement insert =
        w.prepare("insert into USERBOOKS(USER_ID, BOOK_ID, BOOK_NAME, SEQUENCE, Active_Sequence, "
                  "Deletable, Category, Hashcode, RelationBook_ID) values(1, ?, ?, ?, ?, 0, 1, ?, 0)");
    int sequence = 0;
    for (const BookEntry &book : content.books) {
        ++sequence;
        QStringList names;
        for (const int word : book.words)
            names << content.words.at(word).name;
        // The first book has the largest Active_Sequence and so is the current one.
        insert.bind(book.id)
            .bind(book.name)
            .bind(sequence)
            .bind(sequence == 1 ? 1 : 0)
            .bind(Md5Hex(names.join(QLatin1Char('\n')).toUtf8()));
        if (!insert.run())
            return false;
    }
    return true;
}

bool WriteWords(SqliteDatabase &w, const Content &content)
{
    // Records which words have at least one example, so Example_Exist needs no query; example.word
    // is a 0-based index and must be below content.words.size().
    QList<bool> hasExamples(content.words.size(), false);
    for (const ExampleEntry &example : content.examples)
        hasExamples[example.word] = true;

    SqliteStatement insert =
        w.prepare("insert into TotalWords(WORD_ID, WORD_NAME, WORD_SYMBOL, WORD_NEWSYMBOL, WORD_TRANS, "
                  "WORD_EXPLAIN, WORD_SYNONYMY, WORD_ANTONYM, WORD_ANALOPY, WORD_AIDS, WORD_GREANTONYM, "
                  "WORD_AFFIX, WORD_USAGE, WORD_EXAMPLE, WORD_CLASS, Example_Exist) "
                  "values(?, ?, ?, ?, ?, ?, ?, ?, '', '', '', '', ?, ?, ?, ?)");
    // Synonyms and antonyms are joined by commas and enciphered with their own keys. An empty list
    // is bound as a null QString instead of being enciphered.
    const QString synonymKey = ContentKeys::Text(ContentKeys::Synonym);
    const QString antonymKey = ContentKeys::Text(ContentKeys::Antonym);
    for (int i = 0; i < content.words.size(); ++i) {
        const WordEntry &word = content.words.at(i);
        const QString synonyms = word.synonyms.isEmpty()
                                     ? QString()
                                     : EncipherHexText(word.synonyms.join(QLatin1Char(',')), synonymKey, 0);
        const QString antonyms = word.antonyms.isEmpty()
                                     ? QString()
                                     : EncipherHexText(word.antonyms.join(QLatin1Char(',')), antonymKey, 0);
        // WORD_ID is the index plus one, so the first word is id 1, matching the ids WriteExamples
        // and WriteNotes compute. The four columns given as '' in the SQL take no binding, so the
        // binding order skips them.
        insert.bind(i + 1)
            .bind(word.name)
            .bind(word.symbol)
            .bind(word.usSymbol)
            .bind(word.meaning)
            .bind(word.explain)
            .bind(synonyms)
            .bind(antonyms)
            .bind(word.usage)
            .bind(word.example)
            .bind(word.translation)
            .bind(hasExamples.at(i) ? 1 : 0);
        if (!insert.run())
            return false;
    }
    return true;
}

bool WriteExamples(SqliteDatabase &w, const Content &content)
{
    SqliteStatement insert = w.prepare(
        "insert into Example(WORD_ID, Example_Index, EngContent, ChnTranslation) values(?, ?, ?, ?)");
    const QByteArray key = ContentKeys::Bytes(ContentKeys::Example);
    // Example_Index counts from 1 per word in the order examples appear. Three examples of word
    // index 4 become rows with WORD_ID 5 and indexes 1, 2 and 3, even when other words' examples
    // come between them.
    QHash<int, int> nextIndex;
    for (const ExampleEntry &example : content.examples) {
        const int index = ++nextIndex[example.word];
        // The English text is enciphered in place with the example key and bound as a blob; the
        // Chinese translation is stored as plain text.
        QByteArray blob = example.english.toUtf8();
        EncipherAndPack(blob, key);
        insert.bind(example.word + 1).bind(index).bind(blob).bind(example.chinese);
        if (!insert.run())
            return false;
    }
    return true;
}

bool WriteNotes(SqliteDatabase &w, const Content &content)
{
    SqliteStatement insert = w.prepare("insert into Dictionary(WORD_ID, WORD_NOTE) values(?, ?)");
    const QByteArray key = ContentKeys::Bytes(ContentKeys::DictionaryNote);
    for (const NoteEntry &note : content.notes) {
        // note.word and every seeAlso entry are word indexes like those of examples; the linked
        // words are turned into their names for the note.
        const WordEntry &word = content.words.at(note.word);
        QStringList seeAlso;
        for (const int linked : note.seeAlso)
            seeAlso << content.words.at(linked).name;
        // The note body is RTF built from the word's name and symbol, the two note texts and the
        // linked names, then enciphered in place before binding.
        QByteArray blob = NoteRtf(word.name, word.symbol, note.chinese, note.english, seeAlso);
        EncipherAndPack(blob, key);
        insert.bind(note.word + 1).bind(blob);
        if (!insert.run())
            return false;
    }
    return true;
}

bool WriteIrregulars(SqliteDatabase &w, const Content &content)
{
    SqliteStatement insert =
        w.prepare("insert into Irregular(WordName, PastStyle, FinishStyle) values(?, ?, ?)");
    for (const IrregularEntry &entry : content.irregulars) {
        insert.bind(entry.base).bind(entry.past).bind(entry.participle);
        if (!insert.run())
            return false;
    }
    return true;
}

// Each tip writes two rows keyed by layer and key: the tip itself, and a PressCount row for user 1
// that starts with a zero click count.
bool WriteTips(SqliteDatabase &w, const Content &content)
{
    SqliteStatement tip = w.prepare(
        "insert into Tips(LayerID, LayerKey, Title, Caption, HashCode, Sequence) values(?, ?, ?, ?, ?, ?)");
    SqliteStatement press =
        w.prepare("insert into PressCount(UserID, LayerID, LayerKey, Visible, ClickCount, Sequence1) "
                  "values(1, ?, ?, ?, 0, ?)");
    for (const TipEntry &entry : content.tips) {
        // The HashCode is the MD5 of layer, key, title and caption joined by tabs; the
        // two-argument arg fills %3 and %4 in one pass.
        const QString hash = Md5Hex(QStringLiteral("%1\t%2\t%3\t%4")
                                        .arg(entry.layer)
                                        .arg(entry.key)
                                        .arg(entry.title, entry.caption)
                                        .toUtf8());
        tip.bind(entry.layer)
            .bind(entry.key)
            .bind(entry.title)
            .bind(entry.caption)
            .bind(hash)
            .bind(entry.sequence);
        press.bind(entry.layer).bind(entry.key).bind(entry.visible ? 1 : 0).bind(entry.sequence);
        // If the second insert fails after the first has run, false goes back up and WriteStore
        // discards the whole temporary file, so no half-written tip survives.
        if (!tip.run() || !press.run())
            return false;
    }
    return true;
}

// The default screen layout of the sample user, stored as the program stores a saved one:
// SEQUENCE = element index x 20 + property, CHOICE = element name + property name.
bool WriteLayout(SqliteDatabase &w, const Content &content)
{
    // Indexed by entry.property - 1, so property must run from 1 to 7.
    static const char *const propertyNames[] = {"左", "上", "宽", "高", "颜色", "字体大小", "字体颜色"};
    SqliteStatement insert =
        w.prepare("insert into Interface(NUMBEREX, USER_ID, Style, SEQUENCE, CHOICE, EXPLAIN) "
                  "values(?, 1, 0, ?, ?, ?)");
    QStringList elements;
    for (const LayoutEntry &entry : content.layout) {
        if (!elements.contains(entry.element))
            elements << entry.element;
        // Elements get indexes in order of first appearance, from 0. If the second distinct
        // element has property 3, SEQUENCE is 1 × 20 + 3 = 23, and CHOICE is the element name
        // followed by the third property name.
        const int index = int(elements.indexOf(entry.element));
        // NUMBEREX takes entry.value converted to int.
        insert.bind(int(entry.value))
            .bind(index * 20 + entry.property)
            .bind(entry.element + QString::fromUtf8(propertyNames[entry.property - 1]))
            .bind(entry.element);
        if (!insert.run())
            return false;
    }
    return true;
}

// The scoring template of the exercise papers: the rows of user 12 every paper copies.
bool WriteQuestionTypes(SqliteDatabase &w, const Content &content)
{
    // The statement is prepared anew for each entry, and every row goes to user id 12.
    for (const QuestionTypeEntry &entry : content.questionTypes) {
        SqliteStatement insert = w.prepare(
            "insert into QuestionTypeInfo(UserID, QuestionType, QuestionSequence, TypeName, TypeDesc, "
            "TypeScore, TypePartScore) values(12, ?, ?, ?, ?, ?, ?)");
        insert.bind(entry.type)
            .bind(entry.sequence)
            .bind(entry.name)
            .bind(entry.description)
            .bind(entry.points)
            .bind(entry.partPoints);
        if (!insert.run())
            return false;
    }
    return true;
}

// The steps short-circuit, so the first failure skips the rest and returns false with the
// transaction still open. No rollback is needed because WriteStore throws the temporary file away.
// The inserts run after the schema and BEGIN, so the schema must create every table they name.
bool WriteContent(SqliteDatabase &w, const QByteArray &schema, const Content &content)
{
    // The file is private until renamed into place, so durability is left to the end.
    return w.execScript(QStringLiteral("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;"))
           && w.execScript(QString::fromUtf8(schema)) && w.exec(QStringLiteral("BEGIN")) && WriteFixedRows(w)
           && WriteBooks(w, content) && WriteWords(w, content) && WriteExamples(w, content)
           && WriteNotes(w, content) && WriteIrregulars(w, content) && WriteTips(w, content)
           && WriteLayout(w, content) && WriteQuestionTypes(w, content) && w.exec(QStringLiteral("COMMIT"));
}

} // namespace

bool WriteStore(const QString &schemaPath, const Content &content, const QString &outPath, QString &error)
{
    QFile schemaFile(schemaPath);
    if (!schemaFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: cannot open: %2").arg(schemaPath, schemaFile.errorString());
        return false;
    }
    // The whole schema script is read into memory and later run as UTF-8 text.
    const QByteArray schema = schemaFile.readAll();

    const QFileInfo target(outPath);
    if (!QDir().mkpath(target.absolutePath())) {
        error = QStringLiteral("cannot create the folder of %1").arg(outPath);
        return false;
    }
    // The name is the target's with a leading dot and a random suffix, in the same folder:
    // store.db becomes .store.db.XXXXXX with the X's replaced. Keeping it beside the target keeps
    // the later rename within one filesystem.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                             + QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        error = QStringLiteral("cannot create a temporary file beside %1: %2")
                    .arg(outPath, temporary.errorString());
        return false;
    }
    // Closed so that SQLite can open the file by path. The QTemporaryFile object still owns the
    // name and deletes it when it goes out of scope while auto-removal is on, which is how every
    // failure return below cleans up.
    temporary.close();
    // A temporary file is private (0600); the store is an ordinary shared file.
    temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                             | QFileDevice::ReadOther);
    const QString temporaryPath = temporary.fileName();

    {
        // The inner scope ensures db is closed and releases the file before the rename.
        SqliteDatabase db;
        if (!db.openOrCreate(temporaryPath)) {
            error = QStringLiteral("cannot open %1: %2").arg(temporaryPath, db.lastError());
            return false;
        }
        if (!WriteContent(db, schema, content)) {
            error = QStringLiteral("writing the store failed: %1").arg(db.lastError());
            return false;
        }
        db.close();
    }

    // std::filesystem::rename replaces an existing file at the target, so readers see either the
    // old store or the complete new one. The error_code overload reports failure instead of
    // throwing.
    std::error_code code;
    std::filesystem::rename(QFile::encodeName(temporaryPath).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), code);
    if (code) {
        error = QStringLiteral("cannot move the store into place at %1: %2")
                    .arg(outPath, QString::fromStdString(code.message()));
        return false;
    }
    // After the rename the temporary path no longer exists; turning off auto-removal keeps the
    // destructor from trying to delete it.
    temporary.setAutoRemove(false);
    return true;
}
