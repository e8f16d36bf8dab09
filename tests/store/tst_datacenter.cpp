/*
 * Runs TDataCenter against a temporary store built by StoreFixture. It covers loading and
 * selecting users, looking up words by name, loading examples and word notes, creating the
 * object-storage client, the process-wide DataCenter() pointer, state labels and values, study
 * categories, account fields and the online check. Every test makes its own fixture and centre, so
 * no state carries over between tests. DataCenter() points at a centre only while the owner
 * returned by openCentre is alive. insertExample reaches the store through DataCenter(), so a
 * centre must already be open when it is called.
 */
#include "StoreFixture.h"

#include "store/Channels.h"
#include "store/ContentKeys.h"
#include "store/ObjectStorage.h"
#include "store/Routine.h"
#include "store/User.h"
#include "store/Word.h"

#include <QFile>
#include <QJsonObject>
#include <QtTest>

namespace {

// Seeds word ids 1, 4 and 5. The doubled quote stores the name o'clock, and only apple has every
// other column filled, for the field-mapping check.
const char *const Words =
    "insert into TotalWords (WORD_ID, WORD_NAME, WORD_SYMBOL, WORD_TRANS, WORD_EXPLAIN, "
    "WORD_SYNONYMY, WORD_ANTONYM, WORD_ANALOPY, WORD_EXAMPLE, WORD_CLASS, WORD_AFFIX) values "
    "(1, 'apple', 's1', 't1', 'e1', 'syn', 'ant', 'ana', 'ex', 'cl', 'af'),"
    "(4, 'o''clock', 's4', 't4', '', '', '', '', '', '', ''),"
    "(5, 'cherry', 's5', 't5', '', '', '', '', '', '', '');\n";

// Runs the text through EncipherAndPack with the Example content key, which produces the form
// LoadExamples reads back.
QByteArray packedExample(const QByteArray &text)
{
    QByteArray blob = text;
    EncipherAndPack(blob, ContentKeys::Bytes(ContentKeys::Example));
    return blob;
}

bool insertExample(int wordId, int index, const QByteArray &blob, const QString &translation)
{
    TDataCenter *centre = DataCenter();
    // WORD_ID = -1 selects no rows; the dataset is used only for its Example columns, to append a
    // new row. The function returns false if the query or append fails, otherwise the result of
    // post.
    SqliteDataset *ds = centre->Channel->Query("select * from Example where WORD_ID = -1");
    if (!ds || !ds->append())
        return false;
    ds->fieldByName("WORD_ID").setAsInteger(wordId);
    ds->fieldByName("Example_Index").setAsInteger(index);
    ds->fieldByName("EngContent").saveBlob(blob);
    ds->fieldByName("ChnTranslation").setAsText(translation);
    return ds->post();
}

} // namespace

class TestDataCenter : public QObject
{
    Q_OBJECT

private slots:
    void usersInUserIdOrder()
    {
        StoreFixture fixture;
        // Users are inserted as 5, 2, 9 but Users lists them by UserId. So index 0 is user 2, and
        // with ActiveUserIndex 0 that user becomes current.
        QVERIFY(fixture.create(userRow(5, "e", 5) + userRow(2, "b", 1) + userRow(9, "i", 3)));
        auto centre = fixture.openCentre();
        QCOMPARE(centre->MajorVersion, 2);
        QCOMPARE(centre->MinorVersion, 0);
        QCOMPARE(centre->CloudDir, QStringLiteral("cloud"));
        QCOMPARE(centre->Users.Count(), 3);
        QCOMPARE(centre->Users.NameAt(0), QStringLiteral("b"));
        QCOMPARE(centre->Users.NameAt(1), QStringLiteral("e"));
        QCOMPARE(centre->Users.NameAt(2), QStringLiteral("i"));
        QCOMPARE(centre->ActiveUserIndex, 0);
        QVERIFY(centre->CurrentUser);
        QCOMPARE(centre->CurrentUser->UserId, 2);
        QCOMPARE(centre->CurrentUser->Password, QStringLiteral("pw"));
        QCOMPARE(centre->CurrentUser->UpdateDictionary, true);
        QCOMPARE(centre->CurrentUser->UserType, false);
        QCOMPARE(centre->CurrentUser->RealName, QStringLiteral("real"));
        QCOMPARE(centre->CurrentUser->Number, QStringLiteral("no"));
        QCOMPARE(centre->CurrentUser->ActiveSequence, 1);
        QCOMPARE(centre->CurrentUser->Channel, centre->Channel.get());

        // Passing 4, which no user has as an id, gives user 5, and -1 gives user 9. UserIdList
        // starts with -1 followed by the ids in ascending order.
        centre->SelectUser(4);
        QCOMPARE(centre->CurrentUser->UserId, 5);
        centre->SelectUser(-1);
        QCOMPARE(centre->CurrentUser->UserId, 9);
        QCOMPARE(centre->UserIdList(), QStringLiteral("-1,2,5,9"));
    }

    void emptyUsersTable()
    {
        StoreFixture fixture;
        QVERIFY(fixture.create());
        auto centre = fixture.openCentre();
        // With no user rows, CurrentUser stays null, even after SelectUser.
        QCOMPARE(centre->CurrentUser, nullptr);
        centre->SelectUser(3);
        QCOMPARE(centre->CurrentUser, nullptr);
        QCOMPARE(centre->UserIdList(), QStringLiteral("-1"));
    }

    void missingDatabase()
    {
        StoreFixture fixture; // nothing created
        // Without a database file the centre still opens, with version 0, no user, and no examples
        // or notes. LookupWords still returns one word: the fallback name with WordId 0.
        auto centre = fixture.openCentre();
        QCOMPARE(centre->MajorVersion, 0);
        QCOMPARE(centre->CurrentUser, nullptr);
        QVERIFY(centre->LoadExamples(1).empty());
        QVERIFY(!centre->HasExamples(1));
        QVERIFY(centre->LoadWordNote(1).isEmpty());
        const auto words = centre->LookupWords({"apple"}, "apple");
        QCOMPARE(words.Count(), 1);
        QCOMPARE(words.At(0)->WordId, 0);
    }

    // The object-storage client is made by the installed factory at the first call and
    // kept; a factory that could make none (no bucket yet) is asked again next time.
    void objectStorageMadeOnFirstUse()
    {
        // Every method of the fake fails. The test checks only when the factory is called and
        // whether the returned pointer is kept.
        class TFakeStorage : public TObjectStorage
        {
        public:
            bool GetObject(const QString &, const QString &) override { return false; }
            bool PutObject(const QString &, const QString &) override { return false; }
            bool ObjectExists(const QString &) override { return false; }
        };
        StoreFixture fixture;
        QVERIFY(fixture.create());
        auto centre = fixture.openCentre();
        QCOMPARE(centre->ObjectStorage(), nullptr);
        int made = 0;
        bool ready = false;
        centre->SetObjectStorageFactory([&]() -> std::unique_ptr<TObjectStorage> {
            ++made;
            return ready ? std::make_unique<TFakeStorage>() : nullptr;
        });
        // A factory that returns null still counts a call and leaves nothing stored, so the next
        // call asks again. Once it returns an object, later calls get the same pointer without
        // calling the factory, which is why made stays at 2.
        QCOMPARE(centre->ObjectStorage(), nullptr);
        QCOMPARE(made, 1);
        ready = true;
        TObjectStorage *first = centre->ObjectStorage();
        QVERIFY(first != nullptr);
        QCOMPARE(centre->ObjectStorage(), first);
        QCOMPARE(made, 2);
    }

    void processWideReference()
    {
        StoreFixture fixture;
        QVERIFY(fixture.create());
        // DataCenter() is null before any centre exists and null again once the centre's owner
        // leaves scope.
        QCOMPARE(DataCenter(), nullptr);
        {
            auto centre = fixture.openCentre();
            QCOMPARE(DataCenter(), centre.get());
        }
        QCOMPARE(DataCenter(), nullptr);
    }

    void lookupWords_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("ids");
        // The apostrophe case finds id 4. The three-name case gives ids 1 and 5 in table order,
        // not the order asked for: APPLE matches apple regardless of case and durian is dropped.
        // No match, or no names, gives a single word with id 0 under the fallback name. Quoted
        // text that would widen a pasted condition matches nothing.
        QTest::newRow("apostrophe") << QStringList{"o'clock"} << QList<int>{4};
        QTest::newRow("several, table order") << QStringList{"cherry", "durian", "APPLE"} << QList<int>{1, 5};
        QTest::newRow("no match") << QStringList{"durian"} << QList<int>{0};
        QTest::newRow("no names") << QStringList{} << QList<int>{0};
        QTest::newRow("quote attack") << QStringList{"x' or '1'='1"} << QList<int>{0};
    }

    void lookupWords()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, ids);
        StoreFixture fixture;
        QVERIFY(fixture.create(userRow(1, "u") + QString::fromUtf8(Words)));
        auto centre = fixture.openCentre();
        const auto words = centre->LookupWords(names, "fallback");
        QList<int> found;
        for (int i = 0; i < words.Count(); ++i)
            found << words.At(i)->WordId;
        QCOMPARE(found, ids);
        if (ids == QList<int>{0}) {
            QCOMPARE(words.NameAt(0), QStringLiteral("fallback"));
            QCOMPARE(words.At(0)->Name, QStringLiteral("fallback"));
        }
    }

    void lookupWordFields()
    {
        StoreFixture fixture;
        QVERIFY(fixture.create(userRow(1, "u") + QString::fromUtf8(Words)));
        auto centre = fixture.openCentre();
        const auto words = centre->LookupWords({"apple"}, "x");
        // Find looks a word up by name. The mapping puts WORD_EXAMPLE into Example, WORD_CLASS
        // into ExampleTrans and WORD_ANALOPY into Analogy, leaves Book null, and shares the
        // centre's channel.
        const TWord *word = words.Find("apple");
        QVERIFY(word);
        QCOMPARE(word->Book, nullptr);
        QCOMPARE(word->Channel, centre->Channel.get());
        QCOMPARE(word->Symbol, QStringLiteral("s1"));
        QCOMPARE(word->Meaning, QStringLiteral("t1"));
        QCOMPARE(word->Explain, QStringLiteral("e1"));
        QCOMPARE(word->Synonyms, QStringLiteral("syn"));
        QCOMPARE(word->Antonyms, QStringLiteral("ant"));
        QCOMPARE(word->Analogy, QStringLiteral("ana"));
        QCOMPARE(word->Example, QStringLiteral("ex"));
        QCOMPARE(word->ExampleTrans, QStringLiteral("cl"));
        QCOMPARE(word->Affix, QStringLiteral("af"));
        QCOMPARE(word->SourceName, QStringLiteral("apple"));
    }

    void examplesAndNotes()
    {
        StoreFixture fixture;
        QVERIFY(fixture.create(userRow(1, "u") + QString::fromUtf8(Words)));
        auto centre = fixture.openCentre();
        QVERIFY(insertExample(1, 2, packedExample("second"), "第二"));
        // Index 1 is inserted after index 2 yet loads first. The explicit length keeps bytes past
        // the embedded NUL. On load, the leading space, the trailing line break and everything
        // from the NUL on are dropped, the lone LF becomes CRLF, and the translation is trimmed.
        QVERIFY(
            insertExample(1, 1, packedExample(QByteArray(" line one\nline two\r\n\0junk", 26)), " 第一 "));
        // A blob that was never packed loads with an empty sentence, but its translation is still
        // read.
        QVERIFY(insertExample(1, 3, "not packed", "坏"));
        // LoadWordNote returns the Dictionary blob byte for byte, and returns an empty result for
        // a word with no row.
        QVERIFY(fixture.run("insert into Dictionary values (1, x'00FF10');"));

        const auto examples = centre->LoadExamples(1);
        QCOMPARE(examples.size(), size_t(3));
        QCOMPARE(examples[0]->Sentence, QStringLiteral("line one\r\nline two"));
        QCOMPARE(examples[0]->Translation, QStringLiteral("第一"));
        QCOMPARE(examples[0]->Kind, 1);
        QCOMPARE(examples[1]->Sentence, QStringLiteral("second"));
        QCOMPARE(examples[2]->Sentence, QString());
        QCOMPARE(examples[2]->Translation, QStringLiteral("坏"));
        QVERIFY(centre->HasExamples(1));
        QVERIFY(!centre->HasExamples(5));
        QVERIFY(centre->HasExplain(1));
        QVERIFY(!centre->HasExplain(5));
        QCOMPARE(centre->LoadWordNote(1), QByteArray::fromHex("00FF10"));
        QVERIFY(centre->LoadWordNote(5).isEmpty());
    }

    void examplesOfSampleStore()
    {
        // Runs only when a sample store is found under VOCAMO_BIN_DIR. The store is copied to the
        // fixture path, so the test works on a copy.
        const QString sample = qEnvironmentVariable("VOCAMO_BIN_DIR") + QStringLiteral("/Vocamo.mdb");
        if (!QFile::exists(sample))
            QSKIP("the sample store is not built");
        StoreFixture fixture;
        QVERIFY(QFile::copy(sample, fixture.path()));
        auto centre = fixture.openCentre();
        QCOMPARE(centre->MajorVersion, 2);
        QVERIFY(centre->CurrentUser);
        const auto words = centre->LookupWords({"able"}, "able");
        const int id = words.At(0)->WordId;
        QVERIFY(id != 0);
        QVERIFY(centre->HasExamples(id));
        const auto examples = centre->LoadExamples(id);
        QVERIFY(examples.size() >= 2);
        QCOMPARE(examples[0]->Sentence, QStringLiteral("Will you be able to come tomorrow?"));
        QCOMPARE(examples[0]->Translation, QStringLiteral("你明天能来吗？"));
        QCOMPARE(examples[1]->Sentence, QStringLiteral("He was able to finish the work on time."));
    }

    void wordForms()
    {
        StoreFixture fixture;
        QVERIFY(fixture.create("insert into Irregular values ('go', 'went', 'gone');"));
        auto centre = fixture.openCentre();
        // The inflected form went leads back to go through the seeded Irregular row. The phrase
        // looked after yields look after with no phrase row seeded.
        QVERIFY(centre->WordForms("went").contains("go"));
        QVERIFY(centre->PhraseForms("looked after").contains("look after"));
    }

    void stateLabelsAndValues_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("value");
        // States 1, 2 and 11 give values 8, 1 and 56, matching the FirstValue, SecondValue and
        // Addition defaults. Any other state, 0 or 5 here, gives the 陌生 label and -30000, the
        // StateValue4 default.
        QTest::newRow("1") << 1 << "熟悉" << 8;
        QTest::newRow("2") << 2 << "认识" << 1;
        QTest::newRow("11") << 11 << "牢记" << 56;
        QTest::newRow("5") << 5 << "陌生" << -30000;
        QTest::newRow("0") << 0 << "陌生" << -30000;
    }

    void stateLabelsAndValues()
    {
        QFETCH(int, state);
        QFETCH(QString, label);
        QFETCH(int, value);
        StoreFixture fixture;
        QVERIFY(fixture.create());
        auto centre = fixture.openCentre();
        // ApplyAccount is applied first so that StateValue reads the account defaults rather than
        // the construction values, where StateValue4 would be 0.
        centre->Config.ApplyAccount(QJsonObject());
        QCOMPARE(TDataCenter::StateLabel(state), label);
        QCOMPARE(centre->StateValue(state), value);
    }

    void studyCategory_data()
    {
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("category");
        // Tracks 0 and 1 share category 0, while tracks 2 and 3 give 31 and 32.
        QTest::newRow("English to Chinese") << 0 << 0;
        QTest::newRow("Chinese to English") << 1 << 0;
        QTest::newRow("spelling") << 2 << 31;
        QTest::newRow("dictation") << 3 << 32;
    }

    void studyCategory()
    {
        QFETCH(int, track);
        QFETCH(int, category);
        StoreFixture fixture;
        QVERIFY(fixture.create());
        auto centre = fixture.openCentre();
        centre->StudyTrack = track;
        QCOMPARE(centre->StudyCategory(), category);
    }

    void accountRecord()
    {
        StoreFixture fixture;
        QVERIFY(fixture.create());
        auto centre = fixture.openCentre();
        // With UserInfo empty, the id is 0, the name is empty and the speed is 12. Once UserInfo
        // is set, User_Phone becomes the name and a speed of -4 is raised to 1.
        QCOMPARE(centre->CurrentUserId(), 0);
        QCOMPARE(centre->AccountName(), QString());
        QCOMPARE(centre->AccountSpeed(), 12);
        centre->UserInfo = QJsonObject{{"User_ID", 42}, {"User_Phone", "8613800000000"}, {"User_Speed", -4}};
        QCOMPARE(centre->CurrentUserId(), 42);
        QCOMPARE(centre->AccountName(), QStringLiteral("8613800000000"));
        QCOMPARE(centre->AccountSpeed(), 1);
    }

    void checkOnline()
    {
        StoreFixture fixture;
        QVERIFY(fixture.create());
        auto centre = fixture.openCentre();
        QStringList shown;
        centre->SetNotifier([&shown](const QString &text) { shown << text; });

        // Whatever this machine's network, the message appears exactly when offline.
        const bool online = centre->IsOnline();
        centre->CheckOnline();
        QCOMPARE(shown, online ? QStringList{} : QStringList{QStringLiteral("网络没有连通！")});

        shown.clear();
        // With ServerIsLocal set, IsOnline returns true whatever the network, so CheckOnline shows
        // no message.
        centre->ServerIsLocal = true;
        QVERIFY(centre->IsOnline());
        centre->CheckOnline();
        QVERIFY(shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDataCenter)
#include "tst_datacenter.moc"
