/*
 * Implements the data centre. The constructor registers the instance globally, opens the database,
 * ensures the headword index, loads the feature row and the users, then selects the first user;
 * SelectUser needs Users filled, so it comes last. The lookup methods run statements on the one
 * channel and turn rows into examples, notes, words and counts, giving empty or fallback results
 * when a query fails. The remaining methods derive account values from UserInfo and Config, check
 * network reachability, and build the object-storage client lazily from the installed factory.
 */
#include "store/DataCenter.h"

#include "platform/AppPaths.h"
#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/ContentKeys.h"
#include "store/ObjectStorage.h"
#include "store/Routine.h"
#include "store/Statements.h"
#include "store/User.h"
#include "store/Word.h"
#include "store/WordForms.h"
#include "store/WordNameIndex.h"

#include <QRegularExpression>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>

namespace {

// Set by the constructor. The destructor clears it only when it still points at that instance, so
// destroying an older instance does not unregister a newer one.
TDataCenter *g_dataCenter = nullptr;

// The example text as stored: deciphered bytes up to the first zero byte, its lines
// joined with CRLF, trimmed. Empty when the blob cannot be unpacked.
QString exampleSentence(QByteArray blob)
{
    if (!UnpackAndDecipher(blob, ContentKeys::Bytes(ContentKeys::Example)))
        return {};
    // Everything from the first zero byte on is cut off before the UTF-8 conversion.
    const qsizetype zero = blob.indexOf('\0');
    if (zero >= 0)
        blob.truncate(zero);
    // Lone CR, lone LF and CRLF all become CRLF. \r\n is tried first, so a CRLF pair counts as one
    // break: "a\nb\r\nc" becomes "a\r\nb\r\nc".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return DelphiTrim(QString::fromUtf8(blob).split(lineBreak).join(QStringLiteral("\r\n")));
}

} // namespace

TDataCenter *DataCenter()
{
    return g_dataCenter;
}

TDataCenter::TDataCenter(const QString &fileName, const QString &password)
    : Channel(std::make_unique<TAdoChannel>())
{
    // Registered first, so DataCenter() already returns this object while the rest of the
    // construction runs.
    g_dataCenter = this;
    // A file that cannot be opened is found out by the first query (and the version check).
    Channel->OpenDatabase(ExecutableFolder() + QLatin1Char('/') + fileName, password);
    WordNameIndex = EnsureWordNameIndex(*Channel);
    loadFeature();
    loadUsers();
    // Runs after loadUsers because SelectUser reads Users.Count(); with no users, CurrentUser
    // stays nullptr.
    ActiveUserIndex = 0;
    SelectUser(0);
}

TDataCenter::~TDataCenter()
{
    if (g_dataCenter == this)
        g_dataCenter = nullptr;
}

TObjectStorage *TDataCenter::ObjectStorage()
{
    // The factory runs only while no client exists. If it returned nullptr, the next call tries it
    // again.
    if (!m_objectStorage && m_objectStorageFactory)
        m_objectStorage = m_objectStorageFactory();
    return m_objectStorage.get();
}

void TDataCenter::SetObjectStorageFactory(std::function<std::unique_ptr<TObjectStorage>()> factory)
{
    m_objectStorageFactory = std::move(factory);
    m_objectStorage.reset(); // a client of the old factory may point at another bucket
}

void TDataCenter::loadFeature()
{
    SqliteDataset *ds = Channel->Query(QString::fromLatin1(Statements::Feature));
    // With no row, the versions stay 0 and CloudDir stays empty.
    if (!ds || ds->eof())
        return;
    MajorVersion = ds->fieldByName("LIFE_MAJOR_VERSION").asInteger();
    MinorVersion = ds->fieldByName("LIFE_MINOR_VERSION").asInteger();
    CloudDir = ds->fieldByName("LIFE_CLOUD_DIR").asText();
}

void TDataCenter::loadUsers()
{
    SqliteDataset *ds = Channel->Query(QString::fromLatin1(Statements::Users));
    if (!ds)
        return;
    for (ds->first(); !ds->eof(); ds->next()) {
        auto user = std::make_unique<TUser>(Channel.get());
        user->UserId = ds->fieldByName("USER_ID").asInteger();
        user->UserName = ds->fieldByName("USER_NAME").asText();
        user->Password = ds->fieldByName("USER_PASSWORD").asText();
        // Only the value 1 sets these flags; 0, 2 or any other value gives false.
        user->UpdateDictionary = ds->fieldByName("Update_Dictionary").asInteger() == 1;
        user->UserType = ds->fieldByName("User_Type").asInteger() == 1;
        user->RealName = ds->fieldByName("User_RealName").asText();
        user->Number = ds->fieldByName("User_Number").asText();
        user->ActiveSequence = ds->fieldByName("Active_Sequence").asInteger();
        // The name is copied before the move, so the key does not depend on which argument of Add
        // is evaluated first.
        const QString name = user->UserName;
        Users.Add(name, std::move(user));
    }
}

void TDataCenter::SelectUser(int index)
{
    const int count = Users.Count();
    if (count == 0) {
        CurrentUser = nullptr;
        return;
    }
    // Wraps the index into range. C++ keeps the sign of %, so with 3 users -1 becomes 2 (the last
    // user) and 5 becomes 2.
    index %= count;
    if (index < 0)
        index += count;
    CurrentUser = Users.At(index);
}

QString TDataCenter::UserIdList()
{
    // The list starts with -1, so it is never empty. A failed query or no users still gives "-1",
    // which is valid inside "in (...)"; users 3 and 7 give "-1,3,7".
    QString list = QStringLiteral("-1");
    if (SqliteDataset *ds = Channel->Query(QString::fromLatin1(Statements::UserIds))) {
        for (ds->first(); !ds->eof(); ds->next())
            list += QLatin1Char(',') + QString::number(ds->fieldByName("USER_ID").asInteger());
    }
    return list;
}

std::vector<std::unique_ptr<TExample>> TDataCenter::LoadExamples(int wordId)
{
    std::vector<std::unique_ptr<TExample>> examples;
    SqliteDataset *ds = Channel->Query(QString::asprintf(Statements::Examples, wordId));
    if (!ds)
        return examples;
    for (ds->first(); !ds->eof(); ds->next()) {
        // Each example gets kind 1. A blob that cannot be unpacked still adds an example, with an
        // empty English text and its translation.
        examples.push_back(
            std::make_unique<TExample>(exampleSentence(ds->fieldByName("EngContent").loadBlob()), 1,
                                       ds->fieldByName("ChnTranslation").asText()));
    }
    return examples;
}

bool TDataCenter::HasExamples(int wordId)
{
    SqliteDataset *ds = Channel->Query(QString::asprintf(Statements::ExampleCount, wordId));
    // A failed query or a missing row counts as no examples, and the same holds for HasExplain.
    return ds && !ds->eof() && ds->fieldByName("ExampleCount").asInteger() > 0;
}

QByteArray TDataCenter::LoadWordNote(int wordId)
{
    SqliteDataset *ds = Channel->Query(QString::asprintf(Statements::WordNote, wordId));
    if (!ds || ds->eof())
        return {};
    return ds->fieldByName("WORD_NOTE").loadBlob();
}

bool TDataCenter::HasExplain(int wordId)
{
    SqliteDataset *ds = Channel->Query(QString::asprintf(Statements::ExplainCount, wordId));
    return ds && !ds->eof() && ds->fieldByName("ExplainCount").asInteger() > 0;
}

TNamedList<TWord> TDataCenter::LookupWords(const QStringList &names, const QString &fallback)
{
    TNamedList<TWord> words;
    // The fixed first comparison lets every name be appended as " or ..." with no special first
    // case. With no names, only rows named 'aaa' can match.
    QString condition = QStringLiteral(" where WORD_NAME = 'aaa' ");
    for (const QString &name : names)
        condition += QStringLiteral(" or  WORD_NAME = '%1' ").arg(SqlQuoted(name));

    if (SqliteDataset *ds = Channel->Query(QString::fromLatin1(Statements::LookupWords) + condition)) {
        for (ds->first(); !ds->eof(); ds->next()) {
            auto word = std::make_unique<TWord>(nullptr, Channel.get());
            word->WordId = ds->fieldByName("Word_ID").asInteger();
            word->Name = ds->fieldByName("Word_Name").asText();
            word->Symbol = ds->fieldByName("WORD_SYMBOL").asText();
            word->NewSymbol = ds->fieldByName("WORD_NEWSYMBOL").asText();
            word->Meaning = ds->fieldByName("WORD_TRANS").asText();
            word->Explain = ds->fieldByName("WORD_EXPLAIN").asText();
            word->Synonyms = ds->fieldByName("WORD_SYNONYMY").asText();
            word->Antonyms = ds->fieldByName("WORD_ANTONYM").asText();
            word->Analogy = ds->fieldByName("WORD_ANALOPY").asText();
            word->Example = ds->fieldByName("WORD_EXAMPLE").asText();
            word->ExampleTrans = ds->fieldByName("WORD_CLASS").asText();
            word->Affix = ds->fieldByName("WORD_AFFIX").asText();
            // SourceName starts as the stored name, so a caller can change Name and still know the
            // headword.
            word->SourceName = word->Name;
            const QString name = word->Name;
            words.Add(name, std::move(word));
        }
    }
    // A failed query and a query with no match both end here. The only fallback word has id 0 and
    // just a name, keyed by fallback.
    if (words.IsEmpty()) {
        auto word = std::make_unique<TWord>(nullptr, Channel.get());
        word->WordId = 0;
        word->Name = fallback;
        words.Add(fallback, std::move(word));
    }
    return words;
}

QStringList TDataCenter::WordForms(const QString &text)
{
    return ::WordForms(*Channel, text);
}

QStringList TDataCenter::PhraseForms(const QString &text)
{
    return ::PhraseForms(*Channel, text);
}

QString TDataCenter::StateLabel(int state)
{
    switch (state) {
    // Uses the same numbering as TConfig::StateFromItem, where the dialog's item 0 is stored as
    // 11.
    case 1: return QStringLiteral("熟悉");
    case 2: return QStringLiteral("认识");
    case 11: return QStringLiteral("牢记");
    default: return QStringLiteral("陌生");
    }
}

int TDataCenter::StateValue(int state) const
{
    switch (state) {
    case 1: return Config.FirstValue;
    case 2: return Config.SecondValue;
    case 11: return Config.Addition;
    // After ApplyAccount this is -30000, whatever the account record holds.
    default: return Config.StateValue4;
    }
}

bool TDataCenter::IsOnline() const
{
    // A server on this machine counts as reachable without looking at the interfaces.
    if (ServerIsLocal.load())
        return true;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool online = false;
    // The loop stops at the first interface that is up, running and not loopback, and that has an
    // IPv4 or IPv6 address. Entries with a null ifa_addr never count.
    for (const ifaddrs *entry = list; entry && !online; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        const bool usable = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
        const bool hasAddress =
            entry->ifa_addr
            && (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
        online = usable && hasAddress;
    }
    // Freed on every path after a successful getifaddrs; when the call fails, false returns above
    // with nothing to free.
    freeifaddrs(list);
    return online;
}

void TDataCenter::CheckOnline() const
{
    if (!IsOnline() && m_notifier)
        m_notifier(QStringLiteral("网络没有连通！"));
}

void TDataCenter::SetNotifier(std::function<void(const QString &)> notifier)
{
    m_notifier = std::move(notifier);
}

int TDataCenter::CurrentUserId() const
{
    // Read through AccountInt, so a numeric text "17" gives 17, and a missing key or an empty
    // record gives 0.
    return TConfig::AccountInt(UserInfo, QLatin1String("User_ID"), 0);
}

QString TDataCenter::AccountName() const
{
    // QJsonValue::toString gives an empty text for a missing key or a value that is not a string.
    return UserInfo.value(QLatin1String("User_Phone")).toString();
}

int TDataCenter::AccountSpeed() const
{
    // Uses the same fallback and minimum as Config.Speed, but reads UserInfo on each call, so it
    // follows later changes to the record rather than the value copied at sign-in.
    return std::max(1, TConfig::AccountInt(UserInfo, QLatin1String("User_Speed"), 12));
}

TAbilitySettings TDataCenter::AbilitySettings() const
{
    return TAbilitySettings::From(Config, AccountSpeed());
}

int TDataCenter::CategoryOfTrack(int track)
{
    // Tracks 0 and 1, and any value not listed, share category 0.
    switch (track) {
    case 2: return 31;
    case 3: return 32;
    default: return 0;
    }
}
