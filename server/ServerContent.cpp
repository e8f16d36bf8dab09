/*
 * Keeps the server's content in memory and moves it to and from a small SQLite file.
 * WriteServerContent builds a temporary file in one transaction and renames it over the target.
 * The transaction holds books and words, then the exercise bank through WriteExercises, then the
 * libraries through WriteLibraries. LoadServerContent reads the same tables back and rebuilds the
 * lookup sets with indexBooks and indexQuestions. The bank and library readers first look for
 * their tables in sqlite_master, so a file without them loads with those parts empty. The lookups
 * on TServerContent serve the operations: books and topics by linear search, questions and
 * book-word pairs by the indexes.
 */
#include "ServerContent.h"

#include "platform/SqliteDatabase.h"
#include "sync/protocol/ReadingKeys.h"

#include <QFile>

// Linear search that returns the first book with the id. The pointer points into books, so it
// stays valid only while that list is not changed.
const TContentBook *TServerContent::book(int id) const
{
    for (const TContentBook &entry : books) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

namespace {

// Packs the pair into one 64-bit key: the book in the high half, the word in the low half. For
// book 3 and word 7 the key is 3 << 32 | 7 = 12884901895. The cast through quint32 keeps a
// negative id's sign bits out of the other half.
quint64 BookWordKey(int bookId, int wordId)
{
    return quint64(quint32(bookId)) << 32 | quint32(wordId);
}

} // namespace

bool TServerContent::bookHasWord(int bookId, int wordId) const
{
    // Once indexBooks has run, the answer is a set lookup. Content never indexed, or whose books
    // hold no words at all, falls back to scanning the book's word list.
    if (!bookWords.isEmpty())
        return bookWords.contains(BookWordKey(bookId, wordId));
    const TContentBook *found = book(bookId);
    return found && found->words.contains(wordId);
}

void TServerContent::indexBooks()
{
    // The set is rebuilt from nothing, so words taken out of a book since the last call do not
    // linger. A word listed twice in a book gives one key.
    bookWords.clear();
    for (const TContentBook &entry : books) {
        for (const int wordId : entry.words)
            bookWords.insert(BookWordKey(entry.id, wordId));
    }
}

QList<const TContentBook *> TServerContent::booksOf(int category) const
{
    // Category 0 stands for the word books, kept as 1, so booksOf(0) and booksOf(1) give the same
    // list in catalogue order.
    const int own = category == 0 ? 1 : category;
    QList<const TContentBook *> result;
    for (const TContentBook &entry : books) {
        if (entry.category == own)
            result.append(&entry);
    }
    return result;
}

const TContentQuestion *TServerContent::question(int id) const
{
    const auto found = questionIndex.constFind(id);
    // The index holds positions in questions, so it must have been rebuilt after the last change
    // to that list.
    return found == questionIndex.constEnd() ? nullptr : &questions[*found];
}

void TServerContent::indexQuestions()
{
    questionIndex.clear();
    // Built by position, so any insertion or removal in questions needs a new call. A duplicate id
    // keeps its last position, because insert replaces the earlier entry.
    for (qsizetype i = 0; i < questions.size(); ++i)
        questionIndex.insert(questions[i].id, i);
}

const TContentTopic *TServerContent::topic(int id) const
{
    for (const TContentTopic &entry : topics) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

QStringList TServerContent::chapterAndBelow(const QList<TContentChapter> &chapters, const QString &id)
{
    QStringList found{id};
    // Parents come before their children, so one pass in order collects the whole branch.
    for (const TContentChapter &chapter : chapters) {
        // A chapter joins when its parent is already collected. For chapters A (parent 0000), B
        // (parent A) and C (parent B), asking for A gives A, B, C. A child listed before its
        // parent would be missed, and a chapter already present is not added twice.
        if (found.contains(chapter.parentId) && !found.contains(chapter.id))
            found.append(chapter.id);
    }
    return found;
}

namespace {

// The whole file's tables, created in one script. The position and sequence columns carry list
// order, which the readers restore with "order by". The primary keys make a duplicate id, or a
// duplicate choice index within a question, fail its insert and with it the whole write.
const char *const kSchema =
    "create table books(book_id integer primary key, book_name text not null, sequence integer not null,"
    " category integer not null default 1);"
    "create table book_words(book_id integer not null, position integer not null, word_id integer not null,"
    " primary key(book_id, position));"
    "create table words(word_id integer primary key, word_name text not null, word_symbol text,"
    " word_trans text, word_example text, word_class text);"
    "create table chapters(list_id text primary key, list_pid text not null, title text not null,"
    " sequence integer not null);"
    "create table questions(question_id integer primary key, material_id integer not null, qnum1 integer,"
    " question_type integer not null, number integer, suite_flag integer not null, question_order integer,"
    " key_index integer, sub_type integer, char_count integer, versatile integer, content text,"
    " explain text, model_answer text, hash text, chapter_id text, title text, subject text,"
    " position integer not null);"
    "create table choices(question_id integer not null, choice_index integer not null, content text,"
    " stream text, primary key(question_id, choice_index));"
    "create table recordings(question_id integer primary key, mp3 blob not null);"
    "create table library_chapters(kind integer not null, chapter_id text not null, parent_id text not null,"
    " title text not null, sequence integer not null, primary key(kind, chapter_id));"
    "create table articles(article_id integer primary key, chapter_id text not null, title text not null,"
    " hash text not null, sequence integer not null, material blob not null);"
    "create table topics(topic_id integer primary key, chapter_id text not null, title text not null,"
    " sequence integer not null);"
    "create table topic_texts(topic_id integer not null, position integer not null, type integer not null,"
    " hash text not null, content blob not null, primary key(topic_id, position));";

// The exercise bank's tables; false with the database's error.
bool WriteExercises(SqliteDatabase &db, const TServerContent &content)
{
    // Chapters without a sequence get one from a counter that advances only for them. For
    // sequences 0, 5, 0 the stored values are 1, 5, 2.
    int sequence = 0;
    for (const TContentChapter &chapter : content.chapters) {
        auto insert =
            db.prepare("insert into chapters(list_id, list_pid, title, sequence) values(?, ?, ?, ?)");
        insert.bind(chapter.id)
            .bind(chapter.parentId)
            .bind(chapter.title)
            .bind(chapter.sequence ? chapter.sequence : ++sequence);
        if (!insert.run())
            return false;
    }
    // One-based position in the list, so "order by position" in LoadExercises gives the questions
    // back in bank order.
    int position = 0;
    for (const TContentQuestion &q : content.questions) {
        auto insert = db.prepare(
            "insert into questions(question_id, material_id, qnum1, question_type, number, suite_flag, "
            "question_order, key_index, sub_type, char_count, versatile, content, explain, model_answer, "
            "hash, "
            "chapter_id, title, subject, position) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?)");
        insert.bind(q.id)
            .bind(q.materialId)
            .bind(q.qnum1)
            .bind(q.type)
            .bind(q.number)
            .bind(q.suiteFlag)
            .bind(q.order)
            .bind(q.keyIndex)
            .bind(q.subType)
            .bind(q.charCount)
            .bind(q.versatile)
            .bind(q.content)
            .bind(q.explain)
            .bind(q.modelAnswer)
            .bind(q.hash)
            .bind(q.chapterId)
            .bind(q.title)
            .bind(q.subject)
            .bind(++position);
        if (!insert.run())
            return false;
        // Choices are written right after their question. The script member is not written; only
        // the recording goes to the file.
        for (const TContentChoice &choice : q.choices) {
            auto add = db.prepare(
                "insert into choices(question_id, choice_index, content, stream) values(?, ?, ?, ?)");
            add.bind(q.id).bind(choice.index).bind(choice.text).bind(choice.stream);
            if (!add.run())
                return false;
        }
        // Only questions that have a recording get a row, so the recordings table holds no empty
        // blobs.
        if (!q.recording.isEmpty()) {
            auto add = db.prepare("insert into recordings(question_id, mp3) values(?, ?)");
            add.bind(q.id).bind(q.recording);
            if (!add.run())
                return false;
        }
    }
    return true;
}

// The exercise bank of a content file; a file written before the bank existed has none.
bool LoadExercises(SqliteDatabase &db, TServerContent &content)
{
    // A file without the questions table is treated as having no bank and loads successfully with
    // it empty.
    auto present =
        db.prepare("select count(*) from sqlite_master where type = 'table' and name = 'questions'");
    if (!present.step() || present.integer(0) == 0)
        return true;
    // Chapters come back in stored sequence order. WriteExercises keeps parents before children in
    // that order only when the given sequences do.
    auto chapters = db.prepare("select list_id, list_pid, title, sequence from chapters order by sequence");
    while (chapters.step())
        content.chapters.append(
            TContentChapter{chapters.text(0), chapters.text(1), chapters.text(2), int(chapters.integer(3))});
    auto questions = db.prepare(
        "select question_id, material_id, qnum1, question_type, number, suite_flag, question_order, "
        "key_index, "
        "sub_type, char_count, versatile, content, explain, model_answer, hash, chapter_id, title, subject "
        "from questions order by position");
    while (questions.step()) {
        TContentQuestion q;
        int column = 0;
        // The pointer lists must follow the select's column order: the eleven integer columns 0 to
        // 10, then the seven text columns 11 to 17. Adding a column means changing the query and
        // these lists together.
        for (int *field : {&q.id, &q.materialId, &q.qnum1, &q.type, &q.number, &q.suiteFlag, &q.order,
                           &q.keyIndex, &q.subType, &q.charCount, &q.versatile})
            *field = int(questions.integer(column++));
        for (QString *field :
             {&q.content, &q.explain, &q.modelAnswer, &q.hash, &q.chapterId, &q.title, &q.subject})
            *field = questions.text(column++);
        content.questions.append(q);
    }
    // Must run before choices and recordings are attached, since both find their question through
    // questionIndex.
    content.indexQuestions();
    auto choices = db.prepare(
        "select question_id, choice_index, content, stream from choices order by question_id, choice_index");
    while (choices.step()) {
        // Choices whose question is not in the bank are dropped. The ordering keeps each
        // question's choices in index order.
        const auto found = content.questionIndex.constFind(int(choices.integer(0)));
        if (found != content.questionIndex.constEnd())
            content.questions[*found].choices.append(
                TContentChoice{int(choices.integer(1)), choices.text(2), choices.text(3)});
    }
    // A file written before the recordings existed has none.
    auto hasRecordings =
        db.prepare("select count(*) from sqlite_master where type = 'table' and name = 'recordings'");
    // Stays true when the table is absent, so only a failed read of an existing recordings table
    // fails the load.
    bool recordingsRead = true;
    if (hasRecordings.step() && hasRecordings.integer(0) > 0) {
        auto recordings = db.prepare("select question_id, mp3 from recordings");
        while (recordings.step()) {
            const auto found = content.questionIndex.constFind(int(recordings.integer(0)));
            if (found != content.questionIndex.constEnd())
                content.questions[*found].recording = recordings.blob(1);
        }
        recordingsRead = !recordings.failed();
    }
    // A failed step on any query fails the whole bank. Rows read before the failure stay in
    // content.
    return !chapters.failed() && !questions.failed() && !choices.failed() && recordingsRead;
}

// Older content files hold books and words only.
const char *const kLibraryCheck =
    "select count(*) from sqlite_master where type = 'table' and name = 'articles'";

// Stores the message only when the caller asked for one, and always returns false, so callers can
// write "return Fail(...)".
bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

namespace {

bool WriteLibraries(SqliteDatabase &db, const TServerContent &content)
{
    // Both libraries share one table, told apart by the kind column. Insertion order within each
    // kind is what LoadLibraries restores through rowid.
    for (const auto &[kind, chapters] : {std::pair{ReadingKeys::ReadingLibrary, &content.readingChapters},
                                         std::pair{ReadingKeys::WritingLibrary, &content.writingChapters}}) {
        for (const TContentChapter &chapter : *chapters) {
            auto insert =
                db.prepare("insert into library_chapters(kind, chapter_id, parent_id, title, sequence) "
                           "values(?, ?, ?, ?, ?)");
            insert.bind(kind)
                .bind(chapter.id)
                .bind(chapter.parentId)
                .bind(chapter.title)
                .bind(chapter.sequence);
            if (!insert.run())
                return false;
        }
    }
    for (const TContentArticle &article : content.articles) {
        auto insert =
            db.prepare("insert into articles(article_id, chapter_id, title, hash, sequence, material) "
                       "values(?, ?, ?, ?, ?, ?)");
        insert.bind(article.id)
            .bind(article.chapterId)
            .bind(article.title)
            .bind(article.hash)
            .bind(article.sequence)
            .bind(article.material);
        if (!insert.run())
            return false;
    }
    // Each topic's texts are numbered from 1 in list order, which keeps the requirement ahead of
    // the model essays when read back.
    for (const TContentTopic &topic : content.topics) {
        auto insert =
            db.prepare("insert into topics(topic_id, chapter_id, title, sequence) values(?, ?, ?, ?)");
        insert.bind(topic.id).bind(topic.chapterId).bind(topic.title).bind(topic.sequence);
        if (!insert.run())
            return false;
        int position = 0;
        for (const TContentText &text : topic.texts) {
            auto row = db.prepare("insert into topic_texts(topic_id, position, type, hash, content) "
                                  "values(?, ?, ?, ?, ?)");
            row.bind(topic.id).bind(++position).bind(text.type).bind(text.hash).bind(text.content);
            if (!row.run())
                return false;
        }
    }
    return true;
}

bool LoadLibraries(SqliteDatabase &db, TServerContent &content)
{
    auto check = db.prepare(kLibraryCheck);
    // Without the articles table the file holds no libraries. That counts as success unless the
    // check itself failed, which tells a read error from an old file.
    if (!check.step() || check.integer(0) == 0)
        return !check.failed(); // a file of books and words only
    // In the order written: parents before children.
    auto chapters = db.prepare("select kind, chapter_id, parent_id, title, sequence from library_chapters "
                               "order by kind, rowid");
    // A kind other than ReadingKeys::ReadingLibrary lands in the writing chapters. The rowid order
    // restores the write order, parents before children.
    while (chapters.step()) {
        const TContentChapter chapter{chapters.text(1), chapters.text(2), chapters.text(3),
                                      int(chapters.integer(4))};
        (chapters.integer(0) == ReadingKeys::ReadingLibrary ? content.readingChapters
                                                            : content.writingChapters)
            .append(chapter);
    }
    // Articles and topics come back by sequence, with the id breaking ties, not in insertion
    // order.
    auto articles = db.prepare("select article_id, chapter_id, title, hash, sequence, material from articles "
                               "order by sequence, article_id");
    while (articles.step()) {
        content.articles.append(TContentArticle{int(articles.integer(0)), articles.text(1), articles.text(2),
                                                articles.text(3), int(articles.integer(4)),
                                                articles.blob(5)});
    }
    auto topics =
        db.prepare("select topic_id, chapter_id, title, sequence from topics order by sequence, topic_id");
    while (topics.step())
        content.topics.append(TContentTopic{
            int(topics.integer(0)), topics.text(1), topics.text(2), int(topics.integer(3)), {}});
    auto texts =
        db.prepare("select topic_id, type, hash, content from topic_texts order by topic_id, position");
    // Each text is attached to its topic by linear search. Texts of an unknown topic are dropped,
    // and "order by position" keeps the write order within a topic.
    while (texts.step()) {
        const int topicId = int(texts.integer(0));
        for (TContentTopic &topic : content.topics) {
            if (topic.id == topicId) {
                topic.texts.append(TContentText{int(texts.integer(1)), texts.text(2), texts.blob(3)});
                break;
            }
        }
    }
    return !chapters.failed() && !articles.failed() && !topics.failed() && !texts.failed();
}

// Builds a fresh file at path. The schema's plain "create table" statements fail on a file that
// already holds them. Everything after BEGIN is one transaction, so an error return before COMMIT
// leaves the file without committed rows.
bool WriteContentFile(const QString &path, const TServerContent &content, QString *error)
{
    SqliteDatabase db;
    if (!db.openOrCreate(path) || !db.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"))
        || !db.execScript(QString::fromUtf8(kSchema)) || !db.exec(QStringLiteral("BEGIN")))
        return Fail(error, QStringLiteral("%1: %2").arg(path, db.lastError()));
    // Catalogue order becomes a one-based sequence, which LoadServerContent sorts by to restore
    // the books' order.
    int sequence = 0;
    for (const TContentBook &book : content.books) {
        auto insert =
            db.prepare("insert into books(book_id, book_name, sequence, category) values(?, ?, ?, ?)");
        insert.bind(book.id).bind(book.name).bind(++sequence).bind(book.category);
        if (!insert.run())
            return Fail(error, db.lastError());
        // Word positions keep each book's order. The primary key on (book, position) allows the
        // same word twice in a book.
        int position = 0;
        for (const int word : book.words) {
            auto link = db.prepare("insert into book_words(book_id, position, word_id) values(?, ?, ?)");
            link.bind(book.id).bind(++position).bind(word);
            if (!link.run())
                return Fail(error, db.lastError());
        }
    }
    for (const TContentWord &word : content.words) {
        auto insert =
            db.prepare("insert into words(word_id, word_name, word_symbol, word_trans, word_example, "
                       "word_class) values(?, ?, ?, ?, ?, ?)");
        // Fields and columns are paired the same way in LoadServerContent (meaning to word_trans,
        // translation to word_class). A change must be made on both sides for a round trip to
        // hold.
        insert.bind(word.id)
            .bind(word.name)
            .bind(word.symbol)
            .bind(word.meaning)
            .bind(word.example)
            .bind(word.translation);
        if (!insert.run())
            return Fail(error, db.lastError());
    }
    // The bank and libraries are written inside the same transaction, so any failure there also
    // ends without COMMIT.
    if (!WriteExercises(db, content) || !WriteLibraries(db, content))
        return Fail(error, db.lastError());
    if (!db.exec(QStringLiteral("COMMIT")))
        return Fail(error, db.lastError());
    return true;
}

} // namespace

// Written beside the target and renamed into place, so a failed run leaves the old file.
bool WriteServerContent(const QString &path, const TServerContent &content, QString *error)
{
    const QString temporary = path + QStringLiteral(".part");
    // A leftover part file would already hold the tables, and the schema would fail on it, so it
    // is removed before writing.
    QFile::remove(temporary);
    if (!WriteContentFile(temporary, content, error)) {
        QFile::remove(temporary);
        return false;
    }
    // QFile::rename does not replace an existing file, so the old one is removed first.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return Fail(error, QStringLiteral("cannot move %1 into place").arg(path));
    }
    return true;
}

bool LoadServerContent(const QString &path, TServerContent &content, QString *error)
{
    // Resets first, so loading into content already in use does not append to its lists.
    content = TServerContent();
    if (!QFile::exists(path))
        return Fail(error, QStringLiteral("content file %1 is missing").arg(path));
    SqliteDatabase db;
    if (!db.openReadOnly(path))
        return Fail(error, QStringLiteral("%1: %2").arg(path, db.lastError()));
    // Words are keyed by id in a hash. The table's primary key rules out two rows for one id.
    auto words =
        db.prepare("select word_id, word_name, word_symbol, word_trans, word_example, word_class from words");
    while (words.step()) {
        TContentWord word;
        word.id = int(words.integer(0));
        word.name = words.text(1);
        word.symbol = words.text(2);
        word.meaning = words.text(3);
        word.example = words.text(4);
        word.translation = words.text(5);
        content.words.insert(word.id, word);
    }
    auto books = db.prepare("select book_id, book_name, category from books order by sequence");
    while (books.step())
        content.books.append(TContentBook{int(books.integer(0)), books.text(1), {}, int(books.integer(2))});
    // Links are attached by linear search over the books. "order by book_id, position" keeps each
    // book's words in their written order, and links to an unknown book are dropped.
    auto links = db.prepare("select book_id, word_id from book_words order by book_id, position");
    while (links.step()) {
        const int bookId = int(links.integer(0));
        for (TContentBook &book : content.books) {
            if (book.id == bookId) {
                book.words.append(int(links.integer(1)));
                break;
            }
        }
    }
    // Built before the bank and libraries are read, so bookHasWord uses the set from here on.
    content.indexBooks();
    // The || chain stops at the first failure, so the bank and libraries are read only when words,
    // books and links were read without error.
    if (words.failed() || books.failed() || links.failed() || !LoadExercises(db, content)
        || !LoadLibraries(db, content))
        return Fail(error, QStringLiteral("%1 is not a content file: %2").arg(path, db.lastError()));
    return true;
}
