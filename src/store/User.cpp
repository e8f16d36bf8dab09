/*
 * Loads and saves one user's data through its channel: the books it studies, the numbered
 * properties of its screen elements, word queries opened under a name, relation hardness and the
 * key tips of each screen layer. OpenPage, OpenWordList and OpenSearch open a dataset under a
 * query name. ReadPage, RowCount and PageCount then find that dataset again by the same name.
 * LoadLayout and SaveLayout meet only through the property numbering that PropertyName,
 * SetProperty and Property share, and through the element-name-plus-property-name text kept in
 * CHOICE. Without Channel, the query methods return nullptr, 0, false or an empty result.
 */
#include "store/User.h"

#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/DataCenter.h"
#include "store/Routine.h"
#include "store/SearchQuery.h"
#include "store/Statements.h"
#include "store/Word.h"
#include "store/WordForms.h"

namespace {

// Indexed by property number minus one; the order must match the case numbers of SetProperty and
// Property, since LoadLayout and SaveLayout pair a stored name with a value only through that
// number.
const char *const propertyNames[TInterfaceObject::PropertyCount] = {
    "左", "上", "宽", "高", "颜色", "字体大小", "字体颜色",
};

// An equality test on the headword column with name passed through SqlQuoted; OpenWordList joins
// several of these with " or " into one condition.
QString nameTerm(const QString &name)
{
    return QStringLiteral("WORD_NAME = '%1'").arg(SqlQuoted(name));
}

// A relation id as the whole number it must be, or empty text when it is not one: the id
// goes into the statement unquoted.
QString relationIdText(const QString &relationId)
{
    bool ok = false;
    // Surrounding blanks are dropped before parsing, so " 42 " gives "42", while "4x" or empty
    // text fails and gives empty text, which both relation methods treat as a refusal.
    const qlonglong id = relationId.trimmed().toLongLong(&ok);
    return ok ? QString::number(id) : QString();
}

} // namespace

QString TInterfaceObject::PropertyName(int number)
{
    // Guards the array: number 1 reads propertyNames[0], and 7 reads the last entry.
    if (number < 1 || number > PropertyCount)
        return {};
    return QString::fromUtf8(propertyNames[number - 1]);
}

void TInterfaceObject::SetProperty(int number, int value)
{
    // Same numbering as PropertyName; a number outside 1..7 changes nothing.
    switch (number) {
    case 1: Left = value; break;
    case 2: Top = value; break;
    case 3: Width = value; break;
    case 4: Height = value; break;
    case 5: Color = value; break;
    case 6: FontSize = value; break;
    case 7: FontColor = value; break;
    default: break;
    }
}

int TInterfaceObject::Property(int number) const
{
    // SaveLayout reads each of the seven values back through this switch, in the numbering
    // SetProperty writes.
    switch (number) {
    case 1: return Left;
    case 2: return Top;
    case 3: return Width;
    case 4: return Height;
    case 5: return Color;
    case 6: return FontSize;
    case 7: return FontColor;
    default: return 0;
    }
}

TUser::~TUser() = default;

// The rows are read only on the first call that has a channel; every call, whether it loads or
// not, picks CurrentBook again from WordBooks and sets BooksLoaded.
void TUser::LoadBooks()
{
    if (!BooksLoaded && Channel) {
        if (SqliteDataset *ds = Channel->Query(QString::asprintf(Statements::UserBooks, UserId))) {
            for (ds->first(); !ds->eof(); ds->next()) {
                auto book = std::make_unique<TUserBook>(this, Channel);
                book->BookId = ds->fieldByName("BOOK_ID").asInteger();
                book->BookName = ds->fieldByName("BOOK_NAME").asText();
                book->Sequence = ds->fieldByName("SEQUENCE").asInteger();
                book->Deletable = ds->fieldByName("Deletable").asInteger();
                book->ActiveSequence = ds->fieldByName("Active_Sequence").asInteger();
                book->Category = ds->fieldByName("Category").asInteger();
                book->RelationBookId = ds->fieldByName("RelationBook_ID").asInteger();
                book->Hashcode = ds->fieldByName("Hashcode").asText();
                // The name is copied first because argument evaluation order is unspecified: if
                // the unique_ptr parameter took book first, book->BookName could no longer be
                // read. A book whose Category is neither 1 nor 2 is freed at the end of its
                // iteration.
                const QString name = book->BookName;
                if (book->Category == 1)
                    WordBooks.Add(name, std::move(book));
                else if (book->Category == 2)
                    OtherBooks.Add(name, std::move(book));
            }
        }
    }

    // The earliest of the books with the largest ActiveSequence wins.
    MaxActiveSequence = -1;
    CurrentBook = nullptr;
    // Starting at -1 with a strict comparison, a book wins only with ActiveSequence 0 or more, and
    // a later book with an equal value never replaces an earlier one: sequences 2, 5, 5 pick the
    // second book.
    for (const auto &[name, book] : WordBooks) {
        if (book->ActiveSequence > MaxActiveSequence) {
            MaxActiveSequence = book->ActiveSequence;
            CurrentBook = book.get();
        }
    }
    // Books whose sequence is below -1 still leave a current book rather than none.
    if (!CurrentBook)
        CurrentBook = WordBooks.At(0);
    BooksLoaded = true;
}

TLayout TUser::LoadLayout()
{
    TLayout layout;
    if (!Channel)
        return layout;
    SqliteDataset *ds = Channel->Query(QString::asprintf(Statements::Layout, UserId));
    if (!ds)
        return layout;
    for (ds->first(); !ds->eof(); ds->next()) {
        const QString name = DelphiTrim(ds->fieldByName("EXPLAIN").asText());
        // Several rows share one EXPLAIN name and each sets one property of that element, so the
        // element is found or created once and filled row by row.
        TInterfaceObject *element = layout.Find(name);
        if (!element)
            element = layout.Add(name, std::make_unique<TInterfaceObject>(name));
        const QString choice = DelphiTrim(ds->fieldByName("CHOICE").asText());
        // CHOICE must equal the element name followed by a property name, ignoring case. A row
        // matching no property still creates the element with its properties at 0, and a later row
        // for the same property overwrites an earlier one.
        for (int p = 1; p <= TInterfaceObject::PropertyCount; ++p) {
            if (choice.compare(name + TInterfaceObject::PropertyName(p), Qt::CaseInsensitive) == 0) {
                element->SetProperty(p, ds->fieldByName("NUMBEREX").asInteger());
                break;
            }
        }
    }
    return layout;
}

bool TUser::SaveLayout(const std::vector<const TInterfaceObject *> &elements)
{
    if (!Channel)
        return false;
    // Without the old rows gone the new ones would be added beside them.
    if (!Channel->ExecuteInTransaction(QString::asprintf(Statements::DeleteLayout, UserId, 0)))
        return false;
    // The delete above and these inserts run as two separate transactions through the channel, so
    // the delete is already committed when the inserts start.
    QStringList inserts;
    int index = 0;
    for (const TInterfaceObject *element : elements) {
        if (!element)
            continue;
        const QString name = SqlQuoted(element->Name);
        for (int p = 1; p <= TInterfaceObject::PropertyCount; ++p) {
            const QString choice = name + TInterfaceObject::PropertyName(p);
            // Each element gets a block of 20 sequence numbers: element 0 writes 1..7, element 1
            // writes 21..27. Null entries are skipped without advancing index. The quoted name
            // serves both as the stored name and as the prefix of CHOICE, which LoadLayout
            // compares with EXPLAIN plus the property name.
            inserts << QString::asprintf(Statements::InsertLayout, element->Property(p), UserId, 0,
                                         index * 20 + p, qUtf8Printable(choice), qUtf8Printable(name));
        }
        ++index;
    }
    // With no non-null element, the delete alone counts as success.
    return inserts.isEmpty() || Channel->ExecuteListInTransaction(inserts);
}

bool TUser::SaveLayout(const TLayout &layout)
{
    std::vector<const TInterfaceObject *> elements;
    for (const auto &[name, element] : layout)
        elements.push_back(element.get());
    return SaveLayout(elements);
}

SqliteDataset *TUser::OpenPage(const QString &queryName)
{
    return Channel ? Channel->OpenNamed(queryName, QString::fromLatin1(Statements::DuePage)) : nullptr;
}

SqliteDataset *TUser::OpenWordList(const QString &queryName, const QString &firstName, bool namesOnly,
                                   const QString &namesText)
{
    if (!Channel)
        return nullptr;
    QString text = DelphiTrim(namesText);
    // Blanks become commas, so "went goes" and "went,goes" split alike; consecutive separators
    // leave empty entries, which the loop below skips. Only the first entry equal to "A", in any
    // case, is removed.
    text.replace(QLatin1Char(' '), QLatin1Char(','));
    QStringList entries = text.split(QLatin1Char(','));
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].compare(QLatin1String("A"), Qt::CaseInsensitive) == 0) {
            entries.removeAt(i);
            break;
        }
    }

    // The first name alone keeps the statement valid for an empty list.
    QString condition = QLatin1Char(' ') + nameTerm(firstName) + QLatin1Char(' ');
    for (QString entry : entries) {
        // Underscores turn into blanks only after splitting, so "ice_cream" stays one entry and is
        // looked up as "ice cream".
        entry = DelphiTrim(entry.replace(QLatin1Char('_'), QLatin1Char(' ')));
        if (entry.isEmpty() || entry.contains(QLatin1Char('\'')) || entry.contains(QLatin1Char('"')))
            continue;
        // With namesOnly, the entry itself is the only term; otherwise each form from PhraseForms
        // adds its own term. For example, firstName "go" and one entry with the forms "went" and
        // "gone" give three WORD_NAME terms joined by or.
        const QStringList forms = namesOnly ? QStringList{entry} : ::PhraseForms(*Channel, entry);
        for (const QString &form : forms)
            condition += QLatin1String(" or ") + nameTerm(form);
    }
    return Channel->OpenNamed(
        queryName, QString::fromLatin1(Statements::WordList)
                       + QString::asprintf(Statements::WordListByNames, qUtf8Printable(condition)));
}

SqliteDataset *TUser::OpenSearch(const QString &queryName, const QString &searchText, bool byName)
{
    if (!Channel)
        return nullptr;
    const TDataCenter *centre = DataCenter();
    // The index flag is true only when a data centre exists and its WordNameIndex is set; without
    // a centre, the condition is built as if the index were absent.
    const QString condition = BuildSearchCondition(searchText, byName, centre && centre->WordNameIndex);
    return Channel->OpenNamed(
        queryName, QString::fromLatin1(Statements::WordList)
                       + QString::asprintf(Statements::WordListBySearch, qUtf8Printable(condition)));
}

std::vector<std::unique_ptr<TWord>> TUser::ReadPage(const QString &queryName, int pageSize, TUserBook *book,
                                                    bool done, int pageIndex)
{
    std::vector<std::unique_ptr<TWord>> words;
    // Reads the dataset opened earlier under queryName and rewinds it on each call, so pages can
    // be read in any order.
    SqliteDataset *ds = Channel ? Channel->FindNamed(queryName) : nullptr;
    if (!ds || !ds->isActive() || pageSize <= 0 || pageIndex < 0)
        return words;
    ds->first();
    // The product is taken in 64 bits so a large pageIndex cannot overflow int. pageSize 20 and
    // pageIndex 3 skip 60 rows and read rows 61 to 80; the last page may be shorter, and a page
    // past the end is empty.
    const qint64 skip = qint64(pageSize) * pageIndex;
    for (qint64 i = 0; i < skip && !ds->eof(); ++i)
        ds->next();
    // Column positions are resolved once for the page rather than per row.
    const TWord::Columns columns(*ds);
    for (int i = 0; i < pageSize && !ds->eof(); ++i, ds->next())
        words.push_back(TWord::LoadWord(*ds, columns, done, book, Channel));
    return words;
}

std::unique_ptr<TWord> TUser::FindWord(const QString &name)
{
    if (!Channel)
        return nullptr;
    // Only the first matching row is loaded, and with no book, so LoadWord keeps the headword's
    // stored case.
    SqliteDataset *ds =
        Channel->Query(QString::fromLatin1(Statements::WordList)
                       + QString::asprintf(Statements::WordListByName, qUtf8Printable(SqlQuoted(name))));
    if (!ds || ds->eof())
        return nullptr;
    return TWord::LoadWord(*ds, false, nullptr, Channel);
}

int TUser::PageCount(const QString &queryName, int pageSize)
{
    if (pageSize <= 0)
        return 0;
    // Rounds up: 45 rows with pageSize 20 give (20 + 45 - 1) / 20 = 3, and 0 rows give 0.
    return (pageSize + RowCount(queryName) - 1) / pageSize;
}

int TUser::RowCount(const QString &queryName)
{
    SqliteDataset *ds = Channel ? Channel->FindNamed(queryName) : nullptr;
    // Also 0 when the name was never opened or its dataset is not active.
    return ds && ds->isActive() ? ds->recordCount() : 0;
}

bool TUser::SetRelationHardness(const QString &relationId, int value)
{
    const QString id = relationIdText(relationId);
    if (!Channel || id.isEmpty())
        return false;
    SqliteDataset *ds = Channel->Query(QString::asprintf(Statements::Relation, qUtf8Printable(id), UserId));
    // Only the first row returned is edited; when no row exists the result is false and nothing is
    // inserted.
    if (!ds || ds->eof() || !ds->edit())
        return false;
    if (!ds->fieldByName("Hardness").setAsInteger(value)) {
        // Cancelling takes the dataset out of edit mode when the value cannot be set.
        ds->cancel();
        return false;
    }
    return ds->post();
}

int TUser::GetRelationHardness(const QString &relationId)
{
    const QString id = relationIdText(relationId);
    if (!Channel || id.isEmpty())
        return 0;
    SqliteDataset *ds =
        Channel->Query(QString::asprintf(Statements::RelationHardness, qUtf8Printable(id), UserId));
    if (!ds || ds->eof())
        return 0;
    return ds->fieldByName("Hardness").asInteger();
}

void TUser::ClearLayerTips()
{
    LayerTipLists.Clear();
}

void TUser::DropLayerTips(int layerId)
{
    LayerTipLists.RemoveAt(LayerTipLists.IndexOf(QString::number(layerId)));
}

const TTipList &TUser::LayerTips(int layerId, bool withBook)
{
    const QString key = QString::number(layerId);
    // The cache is keyed by layer number only, so withBook counts on the first call for a layer;
    // later calls return that list whatever withBook is, by reference into the cached TTipList.
    if (const TTipList *cached = LayerTipLists.Find(key))
        return *cached;
    return *LayerTipLists.Add(key, std::make_unique<TTipList>(buildLayerTips(layerId, withBook)));
}

TTipList TUser::buildLayerTips(int layerId, bool withBook)
{
    TTipList tips;
    tips.push_back({27, QStringLiteral("退出(ESC)"), QStringLiteral("退出当前层,返回到下一层"), {}});
    if (withBook && (layerId == 1 || layerId == 2 || layerId == 3 || layerId == 7)) {
        const QString caption = QStringLiteral("设置记忆状态");
        tips.push_back({187, TDataCenter::StateLabel(11) + QStringLiteral("(+)"), caption, {}});
        const TDataCenter *centre = DataCenter();
        // Without a data centre, a default TConfig supplies StateCount.
        const int stateCount = centre ? centre->Config.StateCount : TConfig().StateCount;
        // State tips use keys 48 + e for e from 1 to StateCount - 1: StateCount 5 gives keys 49 to
        // 52, labelled states 1 to 4, after the key-187 tip for state 11.
        for (int e = 1; e <= stateCount - 1; ++e)
            tips.push_back(
                {48 + e, QStringLiteral("%1(%2)").arg(TDataCenter::StateLabel(e)).arg(e), caption, {}});
    }
    readTips(Statements::VisibleTips, layerId, tips);
    tips.push_back({670, QStringLiteral("查找(CTRL+F)"), QStringLiteral("查找单词"), {}});
    return tips;
}

void TUser::readTips(const char *format, int layerId, TTipList &tips)
{
    // format takes layerId, then UserId; VisibleTips and HiddenTips are both read through it, each
    // row appended in query order.
    SqliteDataset *ds = Channel ? Channel->Query(QString::asprintf(format, layerId, UserId)) : nullptr;
    if (!ds)
        return;
    for (ds->first(); !ds->eof(); ds->next()) {
        tips.push_back({ds->fieldByName("LayerKey").asInteger(), ds->fieldByName("Title").asText(),
                        ds->fieldByName("Caption").asText(), ds->fieldByName("HashCode").asText()});
    }
}

void TUser::LoadMoreTips(int layerId)
{
    // Cleared first so a repeated call replaces the hidden tips rather than adding to them.
    MoreTips.clear();
    readTips(Statements::HiddenTips, layerId, MoreTips);
}
