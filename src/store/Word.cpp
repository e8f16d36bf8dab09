/*
 * Builds words from query rows, moves their memorisation state on when they are marked, edits and
 * rereads their dictionary texts, and keeps the pages of words and examples that screens show.
 * LoadWord reads a row through Columns, which holds each column's position for one result. A word
 * loaded with a book can then be marked: Commit works out the new Ability through ::NextAbility
 * with the data centre's settings. When the channel's database is open, Commit deletes the due row
 * and hands the mark to the word-mark sender in one transaction. TPageWords only points at words
 * owned elsewhere, while TPageExamples owns its examples; both number items by position as they
 * are added.
 */
#include "store/Word.h"

#include "platform/DateTime.h"
#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/ContentKeys.h"
#include "store/DataCenter.h"
#include "store/Routine.h"
#include "store/Statements.h"
#include "store/Transaction.h"
#include "store/User.h"
#include "store/WordMarkSender.h"

#include <algorithm>
#include <cmath>

namespace {

// The memorisation rule's settings: the data centre's, or without one (a word examined on
// its own) the defaults of an account without settings.
TAbilitySettings abilitySettings()
{
    const TDataCenter *centre = DataCenter();
    return centre ? centre->AbilitySettings() : TAbilitySettings{};
}

QString sql(const char *format, int a)
{
    return QString::asprintf(format, a);
}

} // namespace

TWord::TWord(TUserBook *book, TAdoChannel *channel) : Channel(channel), Book(book) {}

TWord::Columns::Columns(const SqliteDataset &ds)
    : Time(ds.fieldIndex("Vocamo_Time")), Ability(ds.fieldIndex("Vocamo_Ability")),
      Category(ds.fieldIndex("Vocamo_CategoryID")), Round(ds.fieldIndex("Vocamo_Round")),
      Count(ds.fieldIndex("Vocamo_Count")), NewSymbol(ds.fieldIndex("WORD_NEWSYMBOL")),
      Usage(ds.fieldIndex("WORD_USAGE")), BookId(ds.fieldIndex("Vocamo_BookID")),
      Name(ds.fieldIndex("WORD_NAME")), OwnSymbol(ds.fieldIndex("Vocamo_Symbol")),
      Symbol(ds.fieldIndex("WORD_SYMBOL")), RelationCount(ds.fieldIndex("Relation_Count")),
      OwnContent(ds.fieldIndex("Vocamo_Content")), Trans(ds.fieldIndex("WORD_TRANS")),
      OwnSentence(ds.fieldIndex("Vocamo_Sentence")), OwnTranslation(ds.fieldIndex("Vocamo_Translation")),
      Example(ds.fieldIndex("WORD_EXAMPLE")), ExampleClass(ds.fieldIndex("WORD_CLASS")),
      Explain(ds.fieldIndex("WORD_EXPLAIN")), Aids(ds.fieldIndex("WORD_AIDS")),
      GreAntonym(ds.fieldIndex("WORD_GREANTONYM")), Analogy(ds.fieldIndex("WORD_ANALOPY")),
      Synonyms(ds.fieldIndex("WORD_SYNONYMY")), Antonyms(ds.fieldIndex("WORD_ANTONYM")),
      WordId(ds.fieldIndex("Vocamo_WordID")), ExampleExist(ds.fieldIndex("Example_Exist"))
{}

std::unique_ptr<TWord> TWord::LoadWord(SqliteDataset &ds, bool done, TUserBook *book, TAdoChannel *channel)
{
    // Resolves the columns for this one row; ReadPage builds Columns once and calls the other
    // overload for each row.
    return LoadWord(ds, Columns(ds), done, book, channel);
}

std::unique_ptr<TWord> TWord::LoadWord(SqliteDataset &ds, const Columns &c, bool done, TUserBook *book,
                                       TAdoChannel *channel)
{
    auto word = std::make_unique<TWord>(book, channel);
    // field(-1) is an invalid handle, which reads as empty text and 0.
    auto text = [&ds](int column) { return ds.field(column).asText(); };
    auto number = [&ds](int column) { return ds.field(column).asInteger(); };

    word->StudyTime = ds.field(c.Time).asFloat();
    word->LinkMode = false;
    // LoadedAbility keeps the value read from the row, while Ability changes on Commit.
    word->Ability = word->LoadedAbility = number(c.Ability);
    word->CategoryId = number(c.Category);
    const int round = number(c.Round);
    // A round of 0 leaves Mark at 0, so Commit uses InitialState; otherwise Mark is round + 1
    // capped at 6: round 1 gives 2, and round 5 or more gives 6.
    if (round != 0)
        word->Mark = static_cast<quint8>(std::min(6, round + 1));
    word->StudyCount = number(c.Count);
    word->NewSymbol = text(c.NewSymbol);
    word->Usage = number(c.Usage);
    word->BookId = number(c.BookId);

    QString name = text(c.Name);
    // Upper-casing applies only to words loaded for a book, and only when the data centre's config
    // asks for it; lookups such as FindWord keep the stored case.
    if (book) {
        const TDataCenter *centre = DataCenter();
        if (centre && centre->Config.IsUpperCase)
            name = name.toUpper();
    }
    // SourceName is set before remove, which changes name in place, so SourceName keeps the marker
    // and Name loses it.
    word->SourceName = name;
    // Without regard to case, so an upper-cased headword loses its marker too.
    word->Name = name.remove(QLatin1String(WordNameMarker), Qt::CaseInsensitive);

    const QString ownSymbol = text(c.OwnSymbol);
    // The user's own column wins when it is not empty, else the dictionary's; the meaning follows
    // the same rule.
    word->Symbol = ownSymbol.isEmpty() ? text(c.Symbol) : ownSymbol;
    word->RelationCount = number(c.RelationCount);

    const QString ownMeaning = text(c.OwnContent);
    word->Meaning = FlattenLines(ownMeaning.isEmpty() ? text(c.Trans) : ownMeaning);

    const QString ownSentence = text(c.OwnSentence);
    // The sentence decides both texts: an own sentence brings its own translation even when that
    // is empty, and the dictionary example is paired with WORD_CLASS.
    if (ownSentence.isEmpty()) {
        word->Example = text(c.Example);
        word->ExampleTrans = text(c.ExampleClass);
    } else {
        word->Example = ownSentence;
        word->ExampleTrans = text(c.OwnTranslation);
    }

    word->Explain = text(c.Explain);
    word->Aids = text(c.Aids);
    word->GreAntonym = text(c.GreAntonym);
    word->Analogy = text(c.Analogy);
    // Only synonyms and antonyms go through DelphiTrim; the Decipher methods then test these
    // results for emptiness.
    word->Synonyms = DelphiTrim(text(c.Synonyms));
    word->Antonyms = DelphiTrim(text(c.Antonyms));
    word->WordId = number(c.WordId);
    word->ExampleExist = number(c.ExampleExist);
    word->ShowCount = 0;
    word->Done = done;
    return word;
}

int TWord::NextAbility(int mark) const
{
    return NextAbility(mark, nowDayNumber());
}

int TWord::NextAbility(int mark, double now) const
{
    return NextAbility(mark, abilitySettings(), now);
}

int TWord::NextAbility(int mark, const TAbilitySettings &settings, double now) const
{
    // A word without a book does not consult the rule at all.
    if (!Book)
        return 1;
    return ::NextAbility(AbilityState(), mark, settings, now);
}

TAbilityState TWord::AbilityState() const
{
    return TAbilityState{Ability, StudyTime, StudyCount, CategoryId};
}

bool TWord::Commit()
{
    return Commit(nowDayNumber());
}

bool TWord::Commit(double now)
{
    // Without a book nothing happens: no ability change, no delete and no mark sent.
    if (!Book)
        return false;
    const TAbilitySettings settings = abilitySettings();
    // A word never given a mark gets the settings' InitialState, and that value stays in Mark.
    if (Mark == 0)
        Mark = static_cast<quint8>(settings.InitialState);
    // The old ability is kept so a failed transaction can put it back.
    const int before = Ability;
    Ability = NextAbility(Mark, settings, now);

    TWordMarkSender *sender = DataCenter() ? DataCenter()->WordMarkSender() : nullptr;
    // With no channel or a closed database, the mark still goes to the sender, outside any
    // transaction; the new Ability is kept and false is returned.
    if (!Channel || !Channel->database().isOpen()) {
        if (sender)
            sender->SendWordMark(CategoryId, BookId, StudyCount + 1, Ability, WordId);
        return false;
    }
    // The due row goes and the mark is queued in one transaction: a crash between the two,
    // or a queue that cannot take the mark, leaves the word due with its old ability.
    // The mark goes out even when the local row could not be deleted: the server's state
    // is what decides when the word is due again.
    bool deleted = false;
    // The transaction's outcome follows the sender alone, and with no sender it always commits.
    // StudyCount + 1 is sent while StudyCount itself stays unchanged.
    const bool committed = InTransaction(Channel->database(), [&] {
        deleted = Channel->Execute(QString::asprintf(Statements::DeleteDueWord, CategoryId, BookId, WordId));
        return !sender || sender->SendWordMark(CategoryId, BookId, StudyCount + 1, Ability, WordId);
    });
    if (!committed) {
        Ability = before;
        return false;
    }
    // True only when the transaction committed and the delete succeeded; a committed transaction
    // whose delete failed keeps the new Ability but returns false.
    return deleted;
}

bool TWord::SaveExample(const QString &sentence, const QString &translation)
{
    if (!Channel)
        return false;
    // Writes the same columns LoadWord reads for the dictionary example, so the saved pair shows
    // on reload unless the user has an own sentence.
    SqliteDataset *ds = Channel->Query(sql(Statements::SaveExample, WordId));
    if (!ds || ds->eof() || !ds->edit())
        return false;
    if (!ds->fieldByName("WORD_EXAMPLE").setAsText(sentence)
        || !ds->fieldByName("WORD_CLASS").setAsText(translation)) {
        // Cancelled so the dataset does not stay in edit mode when a field cannot be set.
        ds->cancel();
        return false;
    }
    return ds->post();
}

bool TWord::ReloadTexts()
{
    if (!Channel)
        return false;
    SqliteDataset *ds = Channel->Query(sql(Statements::ReloadTexts, WordId));
    if (!ds || ds->eof())
        return false;
    // Only the dictionary columns are read here, so an own meaning or sentence that LoadWord
    // preferred is replaced by the dictionary text.
    Meaning = FlattenLines(ds->fieldByName("Word_Trans").asText());
    Example = ds->fieldByName("Word_Example").asText();
    ExampleTrans = ds->fieldByName("WORD_CLASS").asText();
    return true;
}

int TWord::RelationCountFor() const
{
    if (!Channel)
        return 0;
    // LinkMode picks the statement; both statements take UserId, then WordId.
    const char *format = LinkMode ? Statements::LinkWordCount : Statements::RelationWordCount;
    SqliteDataset *ds = Channel->Query(QString::asprintf(format, UserId, WordId));
    if (!ds || ds->eof())
        return 0;
    return ds->fieldByName("Relation_Count").asInteger();
}

QString TWord::BothSymbols() const
{
    const QString british = Symbol.trimmed();
    const QString american = NewSymbol.trimmed();
    // Both transcriptions are trimmed first; with one empty the other is returned alone, and with
    // both empty the result is empty.
    if (british.isEmpty() || american.isEmpty())
        return british.isEmpty() ? american : british;
    return QStringLiteral("英 %1  美 %2").arg(british, american);
}

QString TWord::DecipherSynonyms() const
{
    if (Synonyms.isEmpty())
        return {};
    // A failed decipher gives empty text rather than the raw field.
    return DecipherHexText(Synonyms, ContentKeys::Text(ContentKeys::Synonym), 0).value_or(QString());
}

QString TWord::DecipherAntonyms() const
{
    if (Antonyms.isEmpty())
        return {};
    return DecipherHexText(Antonyms, ContentKeys::Text(ContentKeys::Antonym), 0).value_or(QString());
}

QString TWord::Markers() const
{
    QString markers;
    if (!DelphiTrim(Antonyms).isEmpty())
        markers = QStringLiteral("B");
    // Prepending keeps the order "ZB" when both are present.
    if (!DelphiTrim(Synonyms).isEmpty())
        markers.prepend(QLatin1Char('Z'));
    return markers;
}

std::unique_ptr<TWord> TWord::Clone() const
{
    // Everything not listed starts from the constructor's defaults, including Lines, Done,
    // Highlight and the colours and cell sizes.
    auto copy = std::make_unique<TWord>(Book, Channel);
    copy->WordId = WordId;
    copy->Name = Name;
    copy->Symbol = Symbol;
    copy->Affix = Affix;
    copy->Meaning = Meaning;
    copy->NewSymbol = NewSymbol;
    copy->Explain = Explain;
    copy->Synonyms = Synonyms;
    copy->Antonyms = Antonyms;
    copy->Analogy = Analogy;
    copy->GreAntonym = GreAntonym;
    copy->Extra1 = Extra1;
    copy->Extra2 = Extra2;
    copy->Aids = Aids;
    copy->Example = Example;
    copy->ExampleTrans = ExampleTrans;
    copy->ShowTrans = ShowTrans;
    copy->LinkMode = LinkMode;
    copy->RelationCount = RelationCount;
    copy->SourceName = SourceName;
    copy->ExampleExist = ExampleExist;
    return copy;
}

void TPageWords::Add(TWord *word)
{
    if (!word)
        return;
    m_words.push_back(word);
    // Positions count from 1: since the position is set after the push, the first word gets 1.
    // Delete leaves the positions of later words as they were.
    word->PagePosition = Count();
}

void TPageWords::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_words.erase(m_words.begin() + index);
}

TWord *TPageWords::Get(int index) const
{
    return index >= 0 && index < Count() ? m_words[static_cast<size_t>(index)] : nullptr;
}

bool TPageWords::AllDone() const
{
    // all_of gives true for an empty page.
    return std::all_of(m_words.begin(), m_words.end(), [](const TWord *word) { return word->Done; });
}

void TPageWords::SortByAbility()
{
    // stable_sort keeps words equal in both Ability and name in their page order; abilities 3, 1,
    // 1 with names b, C, a sort to a, C, b.
    std::stable_sort(m_words.begin(), m_words.end(), [](const TWord *a, const TWord *b) {
        if (a->Ability != b->Ability)
            return a->Ability < b->Ability;
        return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
    });
}

// Sentence and translation are stored after DelphiTrim.
TExample::TExample(const QString &sentence, int kind, const QString &translation)
    : Sentence(DelphiTrim(sentence)), Kind(kind), Translation(DelphiTrim(translation))
{}

TExample *TPageExamples::Add(std::unique_ptr<TExample> example)
{
    m_examples.push_back(std::move(example));
    TExample *added = m_examples.back().get();
    // A null example is still stored and counted; it gets no position, and nullptr is returned.
    if (added)
        added->PagePosition = Count();
    return added;
}

TExample *TPageExamples::Get(int index) const
{
    return index >= 0 && index < Count() ? m_examples[static_cast<size_t>(index)].get() : nullptr;
}

bool TPageExamples::AllDone() const
{
    // A null entry counts as not done; an empty page gives true.
    return std::all_of(m_examples.begin(), m_examples.end(),
                       [](const auto &example) { return example && example->Kind != 0; });
}
