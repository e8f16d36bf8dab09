// The business objects on a generated store of 100,000 words:
// (a) TWord::NextAbility per call;
// (b) TUser::ReadPage of 50 due words (open + load) against the bare SQLite C API running
//     the same statement and copying the same columns; and the study layers' road (open,
//     count the pages, read page 20) against the bare API copying every due row;
// (c) TUser::OpenSearch with a wildcard and every page of its words loaded, against the
//     bare C API running the same statement text and copying every column of every row;
// and on a second generated store of 770,000 words:
// (d) a name search with a leading wildcard through the headwords' trigram index against
//     the scan of every headword it replaces.

#include "store/Channels.h"
#include "store/DataCenter.h"
#include "store/SearchQuery.h"
#include "store/Statements.h"
#include "store/User.h"
#include "store/Word.h"
#include "support/BenchHarness.h"
#include "support/GeneratedStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVariant>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int WordCount = 100000;
constexpr int BigWordCount = 770000;
constexpr int DueCount = 2000;
constexpr int PageSize = 50;
constexpr int AbilityCalls = 100000;

volatile qint64 g_sink = 0;

// ---- bare C API: the same statement, the words' texts and numbers copied by position ----

struct BareWord
{
    int ability, round, bookId, wordId, usage, count, category, exampleExist;
    double time;
    QString name, symbol, meaning, example, exampleTrans, explain, aids, gre, analogy, newSymbol, synonyms,
        antonyms;
};

QString text(sqlite3_stmt *stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

// Due-page columns: 0 ability, 1 round, 2 book, 3 name, 4 own symbol, 5 own content,
// 6 symbol, 7 trans, 8 own sentence, 9 word id, 10 own translation, 11 explain, 12 aids,
// 13 gre, 14 analogy, 15 usage, 16 new symbol, 17 synonyms, 18 antonyms, 19 relation count,
// 20 count, 21 time, 22 category, 23 example, 24 class, 25 example exist.
std::vector<BareWord> readPageBare(sqlite3 *db, const char *sql, int skip, int count = PageSize)
{
    std::vector<BareWord> words;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (int i = 0; i < skip && sqlite3_step(stmt) == SQLITE_ROW; ++i) {
    }
    while (int(words.size()) < count && sqlite3_step(stmt) == SQLITE_ROW) {
        BareWord w;
        w.ability = sqlite3_column_int(stmt, 0);
        w.round = sqlite3_column_int(stmt, 1);
        w.bookId = sqlite3_column_int(stmt, 2);
        w.name = text(stmt, 3);
        const QString ownSymbol = text(stmt, 4);
        w.symbol = ownSymbol.isEmpty() ? text(stmt, 6) : ownSymbol;
        const QString ownContent = text(stmt, 5);
        w.meaning = ownContent.isEmpty() ? text(stmt, 7) : ownContent;
        w.example = text(stmt, 8);
        w.wordId = sqlite3_column_int(stmt, 9);
        w.exampleTrans = text(stmt, 10);
        w.explain = text(stmt, 11);
        w.aids = text(stmt, 12);
        w.gre = text(stmt, 13);
        w.analogy = text(stmt, 14);
        w.usage = sqlite3_column_int(stmt, 15);
        w.newSymbol = text(stmt, 16);
        w.synonyms = text(stmt, 17);
        w.antonyms = text(stmt, 18);
        w.count = sqlite3_column_int(stmt, 20);
        w.time = sqlite3_column_double(stmt, 21);
        w.category = sqlite3_column_int(stmt, 22);
        if (w.example.isEmpty()) {
            w.example = text(stmt, 23);
            w.exampleTrans = text(stmt, 24);
        }
        w.exampleExist = sqlite3_column_int(stmt, 25);
        words.push_back(std::move(w));
    }
    sqlite3_finalize(stmt);
    return words;
}

// Every row of the statement with every column copied by its storage class: what loading
// the words of a search costs at the least.
int searchBare(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    const int columns = sqlite3_column_count(stmt);
    std::vector<std::vector<QVariant>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<QVariant> row;
        row.reserve(size_t(columns));
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: row.emplace_back(sqlite3_column_int64(stmt, i)); break;
            case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, i)); break;
            case SQLITE_NULL: row.emplace_back(); break;
            default: row.emplace_back(text(stmt, i)); break;
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return int(rows.size());
}

// The search layer's road: open the search, count its pages, load every page's words.
int searchOurs(TUser &user, TUserBook &book, const QString &query)
{
    const QString name = QStringLiteral("search");
    user.OpenSearch(name, query, true);
    int loaded = 0;
    const int pages = user.PageCount(name, PageSize);
    for (int page = 0; page < pages; ++page)
        loaded += int(user.ReadPage(name, PageSize, &book, true, page).size());
    return loaded;
}

void compareSearch(const char *label, TUser &user, TUserBook &book, sqlite3 *bare, const QString &query,
                   bool nameIndex)
{
    const QByteArray sql = (QString::fromLatin1(Statements::WordList)
                            + QString::asprintf(Statements::WordListBySearch,
                                                qUtf8Printable(BuildSearchCondition(query, true, nameIndex))))
                               .toUtf8();
    int ours = 0;
    int theirs = 0;
    char oursLabel[96];
    char bareLabel[96];
    std::snprintf(oursLabel, sizeof oursLabel, "(c) search %s: OpenSearch + pages", label);
    std::snprintf(bareLabel, sizeof bareLabel, "(c) search %s: bare C API", label);
    const BenchStats o = runBench(
        oursLabel, 20, [&] { ours = searchOurs(user, book, query); }, 2);
    const BenchStats b = runBench(
        bareLabel, 20, [&] { theirs = searchBare(bare, sql); }, 2);
    std::printf("    %d words loaded (bare %d rows)\n", ours, theirs);
    printRatio(label, o, b);
}

// One search through the program's word-list statement on channel: index or scan.
int searchCount(TAdoChannel &channel, const QString &query, bool nameIndex)
{
    SqliteDataset *rows = channel.OpenNamed(
        QStringLiteral("search"),
        QString::fromLatin1(Statements::WordList)
            + QString::asprintf(Statements::WordListBySearch,
                                qUtf8Printable(BuildSearchCondition(query, true, nameIndex))));
    return rows ? rows->recordCount() : -1;
}

void compareIndexedSearch(TAdoChannel &channel, const QString &query)
{
    const QByteArray text = query.toUtf8();
    char indexLabel[96];
    char scanLabel[96];
    std::snprintf(indexLabel, sizeof indexLabel, "(d) search '%s': trigram index", text.constData());
    std::snprintf(scanLabel, sizeof scanLabel, "(d) search '%s': scan", text.constData());
    int indexed = 0;
    int scanned = 0;
    const BenchStats i = runBench(
        indexLabel, 11, [&] { indexed = searchCount(channel, query, true); }, 1);
    const BenchStats s = runBench(
        scanLabel, 5, [&] { scanned = searchCount(channel, query, false); }, 1);
    std::printf("    %d rows (scan %d)\n", indexed, scanned);
    printRatio(indexLabel, i, s);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("VOCAMO_HOME", dir.path().toUtf8());
    const QString path = dir.filePath(QStringLiteral("Vocamo.mdb"));
    if (!dir.isValid() || !BuildGeneratedStore(path, WordCount, DueCount, 20240602)) {
        std::printf("could not build the benchmark store\n");
        return 1;
    }
    TDataCenter centre(QStringLiteral("Vocamo.mdb"), QString());
    if (!centre.CurrentUser) {
        std::printf("could not open the store\n");
        return 1;
    }
    // An account record of realistic size: the memorisation rule looks User_Speed up in it.
    QJsonObject account{
        {"User_ID", 7}, {"User_Phone", "8613800000000"}, {"User_PassWord", "x"}, {"User_Speed", 12}};
    for (const char *key :
         {"User_ShowCenter",       "User_ShowExampleTrans",    "User_Pronounce",       "User_ShowTipPanel",
          "User_IsUpperCase",      "User_Examining",           "User_ShowToolBar",     "User_UseDeskTop",
          "User_Addition",         "User_InitialVocamoState",  "User_DeskTopColor",    "User_FirstLineWidth",
          "User_QuestionKeyColor", "User_QuestionAnswerColor", "User_GeneralFontSize", "User_SecondValue",
          "User_FirstValue",       "User_BookColor",           "User_FormWidth",       "User_FormHeight",
          "User_AlwaysShowTrans"})
        account.insert(QLatin1String(key), 1);
    centre.UserInfo = account;
    centre.Config.ApplyAccount(QJsonObject());
    TUser &user = *centre.CurrentUser;
    TUserBook book(&user, centre.Channel.get());
    book.BookId = 12;

    std::printf("store: %d words, %d due\n", WordCount, DueCount);

    // (a) the memorisation rule
    TWord word(&book, centre.Channel.get());
    word.Ability = 10;
    word.StudyTime = 45000.0;
    word.StudyCount = 3;
    const BenchStats ability = runBench("(a) NextAbility x 100000", 50, [&] {
        qint64 sum = 0;
        for (int i = 0; i < AbilityCalls; ++i)
            sum += word.NextAbility(1 + (i & 1), 45000.0 + (i & 1023) * 0.25);
        g_sink = g_sink + sum;
    });
    std::printf("    NextAbility: %.1f ns per call\n", ability.median * 1000.0 / AbilityCalls);

    // (b) a page of due words, open + load
    for (int page : {0, 20}) {
        char oursLabel[96];
        char bareLabel[96];
        std::snprintf(oursLabel, sizeof oursLabel, "(b) page %d of 50 due words: ReadPage", page);
        std::snprintf(bareLabel, sizeof bareLabel, "(b) page %d of 50 due words: bare C API", page);
        size_t ours = 0;
        size_t theirs = 0;
        const BenchStats o = runBench(oursLabel, 200, [&] {
            user.OpenPage(QStringLiteral("due"));
            ours = user.ReadPage(QStringLiteral("due"), PageSize, &book, true, page).size();
        });
        sqlite3 *bare = centre.Channel->database().handle();
        const BenchStats b = runBench(bareLabel, 200, [&] {
            theirs = readPageBare(bare, Statements::DuePage, page * PageSize).size();
        });
        std::printf("    %zu words (bare %zu)\n", ours, theirs);
        printRatio(page == 0 ? "(b) ReadPage, first page" : "(b) ReadPage, page 20", o, b);
    }
    // The study layers count the pages before they read one: counting reads every row.
    const BenchStats counted = runBench("(b) page 20 after PageCount", 200, [&] {
        user.OpenPage(QStringLiteral("due"));
        g_sink = g_sink + user.PageCount(QStringLiteral("due"), PageSize);
        g_sink = g_sink + qint64(user.ReadPage(QStringLiteral("due"), PageSize, &book, true, 20).size());
    });
    const BenchStats allRows = runBench("(b) every due row: bare C API", 200, [&] {
        g_sink =
            g_sink
            + qint64(
                readPageBare(centre.Channel->database().handle(), Statements::DuePage, 0, DueCount).size());
    });
    printRatio("(b) PageCount + ReadPage vs every row bare", counted, allRows);

    // (c) wildcard searches over the 100,000 headwords
    sqlite3 *bare = centre.Channel->database().handle();
    for (const char *pattern : {"ab*", "*ab*", "*aab*"}) {
        const QByteArray label = QByteArray("'") + pattern + "'";
        compareSearch(label.constData(), user, book, bare, QLatin1String(pattern), centre.WordNameIndex);
    }

    // (d) searches with a leading wildcard over 770,000 headwords, with the trigram index
    // and with the scan it replaces
    const QString bigPath = dir.filePath(QStringLiteral("Big.mdb"));
    if (!BuildGeneratedStore(bigPath, BigWordCount, 0, 20261213)) {
        std::printf("could not build the big store\n");
        return 1;
    }
    TAdoChannel big;
    if (!big.OpenDatabase(bigPath, QString())) {
        std::printf("could not open the big store\n");
        return 1;
    }
    std::printf("big store: %d words\n", BigWordCount);
    for (const char *pattern : {"*abc*", "*ab?de*", "*xyz"})
        compareIndexedSearch(big, QLatin1String(pattern));
    return 0;
}
