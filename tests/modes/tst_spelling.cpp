// The spelling, dictation and spelling-drill layers on the host, signed in against the
// embedded reference server with a copy of the sample store: the answer check and its
// colours, the recent window of the word choice, committing by the number of
// presentations, the keys of the input box and of the host, refills, the meaning hidden
// while dictating, and the drill that never commits.

#include "support/ModesFixture.h"

#include "controls/Symbols.h"
#include "modes/Dictate2Strategy.h"
#include "modes/ModeFactory.h"
#include "modes/SpellCheck.h"
#include "modes/SpellDrillStrategy.h"
#include "server/ReferenceServer.h"
#include "sync/Requests.h"
#include "sync/ServerLink.h"

#include <QDir>
#include <QPixmap>
#include <QTextCursor>

namespace {

// This is the account every test signs in with.
const QString Account = QStringLiteral("8613900000001");

QString Status(TQueueWorld &world, const QString &name)
{
    // Status returns the caption of the host's status label with that name, or an empty string
    // when there is none.
    TWordSymbol *label = world.StatusLabel(name);
    return label ? label->Caption() : QString();
}

// The colour of every character of a text view.
QList<QColor> Colours(const QTextEdit *view)
{
    QList<QColor> colours;
    QTextCursor cursor(view->document());
    const qsizetype length = view->toPlainText().size();
    for (qsizetype i = 0; i < length; ++i) {
        // charFormat reports the character before the cursor, so position i + 1 gives the colour
        // of character i.
        cursor.setPosition(int(i + 1));
        colours << cursor.charFormat().foreground().color();
    }
    return colours;
}

// The colours a check must give: teal for a right answer, else black with red in the range.
QList<QColor> Expected(qsizetype length, bool correct, qsizetype redStart, qsizetype redLength)
{
    QList<QColor> colours;
    // Teal is 0x008080. For example, length 5, wrong, with red from 2 for 1 gives black, black,
    // red, black, black.
    for (qsizetype i = 0; i < length; ++i) {
        if (correct)
            colours << QColor(0x00, 0x80, 0x80);
        else if (i >= redStart && i < redStart + redLength)
            colours << QColor(Qt::red);
        else
            colours << QColor(Qt::black);
    }
    return colours;
}

void SaveScreenshot(QWidget *window, const QString &name)
{
    const QString bin = qEnvironmentVariable("VOCAMO_BIN_DIR");
    // Screenshots go to ../screenshots beside VOCAMO_BIN_DIR when it is set, and otherwise to
    // screenshots under the current directory.
    const QString folder = bin.isEmpty() ? QDir::currentPath() + QStringLiteral("/screenshots")
                                         : QDir(bin).absoluteFilePath(QStringLiteral("../screenshots"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(window->grab().save(folder + QStringLiteral("/") + name));
}

} // namespace

// Each test signs in on a fresh fixture and opens a layer through open(). world and spell point
// into the fixture and are cleared in cleanup.
class TestSpelling : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModesFixture> fx;
    std::unique_ptr<TSyncClient> client;
    // These pointers are not owned; both objects live inside fx.
    TQueueWorld *world = nullptr;
    TSpell2Strategy *spell = nullptr;

    // Signs in and opens the first book on a study track; configure may change the settings
    // before the layer loads.
    bool open(int track, const std::function<void(TConfig &)> &configure = {})
    {
        fx = std::make_unique<ModesFixture>();
        if (!fx->ready())
            return false;
        client = std::make_unique<TSyncClient>(*fx->centre);
        if (!SignIn(Account, QStringLiteral("123456")))
            return false;
        fx->centre->StudyTrack = track;
        // Both spell options go to 0 before configure runs, so each test starts from the same
        // behaviour and configure can override them.
        fx->centre->Config.SpellOption1 = 0;
        fx->centre->Config.SpellOption2 = 0;
        if (configure)
            configure(fx->centre->Config);
        fx->window->show();
        world = &fx->makeWorld();
        // Arrange then Activate loads the layer of StudyTrack; open fails when the top layer is
        // not a TSpell2Strategy.
        world->Arrange();
        world->Activate();
        spell = dynamic_cast<TSpell2Strategy *>(world->TopLayer());
        return spell != nullptr;
    }

    TSpell2Memo *box() const { return spell->Controls().InputBox(); }
    TRichEdit3 *answerView() const { return spell->Controls().AnswerView(); }

    // Types text into the input box and presses Enter there.
    void answer(const QString &text)
    {
        // The box is cleared first so text left from a previous answer does not join the new one.
        box()->clear();
        QTest::keyClicks(box(), text);
        QTest::keyClick(box(), Qt::Key_Return);
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The layers stop while the client can still take their marks; then the client goes,
    // then the host it works on.
    void cleanup()
    {
        if (fx && fx->world) {
            fx->world->StopAll();
            fx->world->Load();
        }
        spell = nullptr;
        world = nullptr;
        client.reset();
        fx.reset();
    }

    void checkSpelling_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("correct");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("redStart");
        QTest::addColumn<int>("redLength");
        // Shown is the typed text with _ for each missing letter, and RedStart with RedLength mark
        // the red part. For example, ale for apple shows a__le, red from 1 for 2.
        QTest::newRow("a letter missing") << "aple"
                                          << "apple" << false << "ap_le" << 2 << 1;
        QTest::newRow("last letter wrong") << "applx"
                                           << "apple" << false << "applx" << 4 << 1;
        QTest::newRow("upper case") << "APPLE"
                                    << "apple" << true << "APPLE" << 0 << 0;
        QTest::newRow("same") << "apple"
                              << "apple" << true << "apple" << 0 << 0;
        QTest::newRow("letter missing, other case") << "Aple"
                                                    << "apple" << false << "Ap_le" << 2 << 1;
        QTest::newRow("a letter too many in a run") << "appple"
                                                    << "apple" << false << "appple" << 3 << 1;
        QTest::newRow("a letter doubled before the end") << "applle"
                                                         << "apple" << false << "applle" << 4 << 1;
        QTest::newRow("two letters missing") << "ale"
                                             << "apple" << false << "a__le" << 1 << 2;
        QTest::newRow("first letter missing") << "pple"
                                              << "apple" << false << "_pple" << 0 << 1;
        QTest::newRow("last letter missing") << "appl"
                                             << "apple" << false << "appl_" << 4 << 1;
        QTest::newRow("one letter more") << "apples"
                                         << "apple" << false << "apples" << 5 << 1;
        // The swapped letters are red as one range of two.
        QTest::newRow("two letters swapped") << "aplpe"
                                             << "apple" << false << "aplpe" << 2 << 2;
        QTest::newRow("nothing alike") << "xyz"
                                       << "apple" << false << "xyz" << 0 << 3;
        QTest::newRow("first letter wrong") << "bpple"
                                            << "apple" << false << "bpple" << 0 << 1;
        // A missing blank in a phrase shows as _, like a missing letter.
        QTest::newRow("phrase, blank missing") << "getup"
                                               << "get up" << false << "get_up" << 3 << 1;
        // Case does not matter, also next to a hyphen.
        QTest::newRow("hyphen") << "t-shirt"
                                << "T-shirt" << true << "t-shirt" << 0 << 0;
    }

    void checkSpelling()
    {
        QFETCH(QString, typed);
        QFETCH(QString, word);
        QFETCH(bool, correct);
        QFETCH(QString, shown);
        QFETCH(int, redStart);
        QFETCH(int, redLength);
        const TSpellCheck check = CheckSpelling(typed, word);
        QCOMPARE(check.Correct, correct);
        QCOMPARE(check.Shown, shown);
        QCOMPARE(int(check.RedLength), redLength);
        // With no red range RedStart has no meaning, so it is checked only when RedLength is
        // positive.
        if (redLength > 0)
            QCOMPARE(int(check.RedStart), redStart);
    }

    // Every index the rule can choose, found by giving it each random value in turn.
    void pickFromPool_data()
    {
        QTest::addColumn<QList<int>>("lastPicks");
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("window");
        QTest::addColumn<QList<int>>("choices");
        QTest::newRow("none picked yet") << QList<int>{0, 0, 0} << 1 << 8 << QList<int>{0, 1, 2};
        // With two words the window shrinks to one, so the word picked at counter 1 is left out.
        QTest::newRow("two words: not the last one") << QList<int>{1, 0} << 2 << 8 << QList<int>{1};
        QTest::newRow("two words, later") << QList<int>{3, 2} << 4 << 8 << QList<int>{1};
        // Here ten words were last picked at counters 1 to 10, the counter is now 11 and the
        // window is 8. Only the two words picked at 1 and 2 are old enough.
        QTest::newRow("ten words, window 8")
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 11 << 8 << QList<int>{0, 1};
        // Window 0 excludes nothing, so the last word may come again.
        QTest::newRow("window 0 repeats") << QList<int>{1, 0} << 2 << 0 << QList<int>{0, 1};
        QTest::newRow("one word") << QList<int>{5} << 6 << 8 << QList<int>{0};
        // Picks at counters above the current one, as after a reset, exclude nothing.
        QTest::newRow("picks from before a reset") << QList<int>{3, 4} << 1 << 8 << QList<int>{0, 1};
        // An empty pool gives -1.
        QTest::newRow("empty pool") << QList<int>{} << 1 << 8 << QList<int>{-1};
    }

    void pickFromPool()
    {
        QFETCH(QList<int>, lastPicks);
        QFETCH(int, counter);
        QFETCH(int, window);
        QFETCH(QList<int>, choices);
        const std::vector<int> picks(lastPicks.begin(), lastPicks.end());
        QList<int> found;
        // PickFromPool reports the bound n it asks for, and the loop then feeds it every value
        // below n. offered starts at 1, so the loop runs once, and it stops after that run if the
        // rule never asks for a random value.
        int offered = 1;
        for (int value = 0; value < offered; ++value) {
            const int index = PickFromPool(picks, counter, window, [&](int n) {
                offered = n;
                return value;
            });
            if (!found.contains(index))
                found << index;
        }
        std::sort(found.begin(), found.end());
        QCOMPARE(found, choices);
    }

    void factoryGivesTheModeOfTheTrack_data()
    {
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("layer");
        QTest::addColumn<bool>("dictation");
        QTest::addColumn<int>("category");
        // Track 2 opens layer 5 on category 31, and track 3 opens the dictation layer 6 on
        // category 32.
        QTest::newRow("spelling") << 2 << 5 << false << 31;
        QTest::newRow("dictation") << 3 << 6 << true << 32;
    }

    void factoryGivesTheModeOfTheTrack()
    {
        QFETCH(int, track);
        QFETCH(int, layer);
        QFETCH(bool, dictation);
        QFETCH(int, category);
        QVERIFY(open(track));
        QCOMPARE(spell->LayerId, layer);
        QCOMPARE(dynamic_cast<TDictate2Strategy *>(spell) != nullptr, dictation);
        QCOMPARE(spell->Kind(), TLayerKind::OneWord);
        QCOMPARE(spell->ModeName, QStringLiteral("背词"));
        QCOMPARE(Status(*world, QStringLiteral("书本状态")), QStringLiteral("背词1"));
        // The host window takes the size 712 by 390.
        QCOMPARE(fx->window->size(), QSize(712, 390));
        QVERIFY(spell->CurrentWord());
        QCOMPARE(spell->CurrentWord()->CategoryId, category);
        QVERIFY(box()->isVisible());
        QCOMPARE(box()->maxLength(), 20);
        QCOMPARE(box()->objectName(), QStringLiteral("Spell2Input0"));
        QVERIFY(spell->Controls().AnswerLabel()->isHidden());
        QVERIFY(answerView()->isHidden());
        // The answer label already holds the word while it is hidden.
        QCOMPARE(spell->Controls().AnswerLabel()->Caption(), spell->CurrentWord()->Name);
        // L offers no go-to-page dialog here: nothing modal opens.
        world->Perform(76, 0);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(client->WaitForQueue(10000));
        // Once the queue is sent, the server's User_VocamoContent setting holds the category of
        // the track.
        QCOMPARE(client->Link().EmbeddedServer()->setting(Account, QStringLiteral("User_VocamoContent")),
                 category);
    }

    void answerColours_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("correct");
        QTest::addColumn<int>("redStart");
        QTest::addColumn<int>("redLength");
        QTest::newRow("aple") << "aple"
                              << "ap_le" << false << 2 << 1;
        QTest::newRow("applx") << "applx"
                               << "applx" << false << 4 << 1;
        QTest::newRow("APPLE") << "APPLE"
                               << "APPLE" << true << 0 << 0;
        // Blanks around the answer are dropped before the check.
        QTest::newRow("blanks around") << "  apple "
                                       << "apple" << true << 0 << 0;
        // Enter on an empty box gives up: every letter shows as missing, and the word above.
        QTest::newRow("nothing typed") << ""
                                       << "_____" << false << 0 << 5;
        QTest::newRow("blanks only") << "   "
                                     << "_____" << false << 0 << 5;
    }

    void answerColours()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, correct);
        QFETCH(int, redStart);
        QFETCH(int, redLength);
        QVERIFY(open(2));
        TWord *word = spell->CurrentWord();
        // The word is renamed so every row checks against apple, whatever word the store gives
        // first.
        word->Name = QStringLiteral("apple");
        answer(typed);
        QVERIFY(!spell->InputPhase);
        QCOMPARE(spell->AnsweredRight, correct);
        QCOMPARE(answerView()->toPlainText(), shown);
        QCOMPARE(Colours(answerView()), Expected(shown.size(), correct, redStart, redLength));
        QVERIFY(answerView()->isVisible());
        QVERIFY(spell->Controls().AnswerLabel()->isVisible());
        QCOMPARE(spell->Controls().AnswerLabel()->Caption(), QStringLiteral("apple"));
        QVERIFY(box()->isHidden());
        // Still the same word: a right answer waits for Enter (SpellOption1 0).
        QCOMPARE(spell->CurrentWord(), word);
    }

    // While the learner types, the box keeps the keys it does not use: Ctrl+P (the drill,
    // which would show the answer), Ctrl+B (the antonyms), F5 (reload) do nothing there.
    void keysStayInTheBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier);
        QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier);
    }
    void keysStayInTheBox()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(open(2));
        TWord *word = spell->CurrentWord();
        // The layer count and the word are kept to show that none of these keys opens a layer or
        // moves on.
        const int layers = world->LayerCount();
        QTest::keyClicks(box(), QStringLiteral("ap"));
        QTest::keyClick(box(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(world->LayerCount(), layers);
        QCOMPARE(world->TopLayer(), static_cast<TQueueStrategy *>(spell));
        QCOMPARE(spell->CurrentWord(), word);
        // ShowCount 1 means this is still the first presentation.
        QCOMPARE(word->ShowCount, 1);
        QVERIFY(spell->InputPhase);
    }

    // Enter on a blank box gives up on the word: the check shows every letter as missing
    // (and the word above), nothing is committed, and Enter on the host asks it again.
    void blankInputGivesUp()
    {
        QVERIFY(open(2));
        TWord *word = spell->CurrentWord();
        const int pending = client->PendingCount();
        answer(QStringLiteral("   "));
        QVERIFY(!spell->InputPhase);
        QVERIFY(!spell->AnsweredRight);
        QVERIFY(answerView()->isVisible());
        // The view shows one _ per letter of the word.
        QCOMPARE(answerView()->toPlainText(), QString(word->Name.size(), u'_'));
        QVERIFY(spell->Controls().AnswerLabel()->isVisible());
        world->Perform(13, 0);
        QCOMPARE(spell->CurrentWord(), word);
        QCOMPARE(word->ShowCount, 2);
        QVERIFY(spell->InputPhase);
        // Giving up queues nothing for the server.
        QCOMPARE(client->PendingCount(), pending);
    }

    // Wrong twice, then right: the third presentation commits state 3 ("陌生"), which
    // starts the word's ability over.
    void rightOnTheThirdPresentationCommitsStateThree()
    {
        QVERIFY(open(2));
        TWord *word = spell->CurrentWord();
        QVERIFY(word);
        const int wordId = word->WordId;
        const int bookId = spell->Book->BookId;
        const int count = word->StudyCount;
        const QString name = word->Name;
        // Mark starts at 1, and the two wrong answers below take it to 3.
        QCOMPARE(int(word->Mark), 1);
        for (int presentation = 1; presentation <= 2; ++presentation) {
            answer(name + QStringLiteral("x"));
            QVERIFY(!spell->AnsweredRight);
            world->Perform(13, 0); // asked again
            QCOMPARE(spell->CurrentWord(), word);
            QVERIFY(spell->InputPhase);
            QVERIFY(box()->text().isEmpty());
            QCOMPARE(word->ShowCount, presentation + 1);
        }
        QCOMPARE(int(word->Mark), 3);
        QVERIFY(Status(*world, QStringLiteral("记忆状态")).startsWith(QStringLiteral("陌生")));
        // NextAbility(3) is the ability the commit must store, and the status shows it as
        // old->new.
        const int expected = word->NextAbility(3);
        QCOMPARE(Status(*world, QStringLiteral("记忆分值")),
                 QStringLiteral("%1->%2").arg(word->Ability).arg(expected));
        const qsizetype pool = spell->Pool.size();
        const int shown = spell->Book->ShownCount;
        answer(name);
        QVERIFY(spell->AnsweredRight);
        world->Perform(32, 0); // Space goes on as Enter does
        // A committed word leaves the pool, and the book's shown count rises by one.
        QCOMPARE(spell->Pool.size(), size_t(pool - 1));
        QVERIFY(spell->CurrentWord());
        QVERIFY(spell->CurrentWord()->WordId != wordId);
        QCOMPARE(spell->Book->ShownCount, shown + 1);
        QVERIFY(Status(*world, QStringLiteral("今天背记词数")).startsWith(QString::number(shown + 1)));
        QVERIFY(client->WaitForQueue(10000));
        // The server now holds the word's state under category 31, with the new ability and one
        // more study.
        const auto state = client->Link().EmbeddedServer()->wordState(Account, 31, bookId, wordId);
        QVERIFY(state.exists);
        QCOMPARE(state.ability, expected);
        QCOMPARE(state.count, count + 1);
    }

    void wrongWithSpellOption2GoesOn()
    {
        // With SpellOption2 at 1, Enter after a wrong answer moves to another word, and the wrong
        // word stays in the pool.
        QVERIFY(open(2, [](TConfig &config) { config.SpellOption2 = 1; }));
        TWord *word = spell->CurrentWord();
        const size_t pool = spell->Pool.size();
        answer(QStringLiteral("zzzz"));
        world->Perform(13, 0);
        QVERIFY(spell->CurrentWord() != word);
        QCOMPARE(spell->Pool.size(), pool); // the word stays in the pool
        QCOMPARE(word->ShowCount, 2);
    }

    void spellOption1_data()
    {
        QTest::addColumn<int>("option");
        QTest::newRow("0: stays until Enter") << 0;
        QTest::newRow("1: next word at once") << 1;
    }

    void spellOption1()
    {
        QFETCH(int, option);
        QVERIFY(open(2, [option](TConfig &config) { config.SpellOption1 = option; }));
        TWord *word = spell->CurrentWord();
        const int wordId = word->WordId;
        const size_t pool = spell->Pool.size();
        answer(word->Name);
        // Option 0 shows the teal answer and waits for Enter with the pool unchanged; option 1
        // commits and goes on at once.
        if (option == 0) {
            QCOMPARE(spell->CurrentWord(), word);
            QVERIFY(!spell->InputPhase);
            QVERIFY(answerView()->isVisible());
            QCOMPARE(Colours(answerView()).value(0), QColor(0x00, 0x80, 0x80));
            QCOMPARE(spell->Pool.size(), pool);
            world->Perform(13, 0);
        }
        QCOMPARE(spell->Pool.size(), pool - 1);
        QVERIFY(spell->CurrentWord());
        QVERIFY(spell->CurrentWord()->WordId != wordId);
        QVERIFY(spell->InputPhase);
        QVERIFY(box()->isVisible());
        QVERIFY(box()->text().isEmpty());
    }

    // F2 in the input box and on the host: the word leaves without a mark.
    void f2SkipsWithoutCommitting_data()
    {
        QTest::addColumn<bool>("inTheBox");
        QTest::newRow("input box") << true;
        QTest::newRow("host") << false;
    }

    void f2SkipsWithoutCommitting()
    {
        QFETCH(bool, inTheBox);
        QVERIFY(open(2));
        QVERIFY(client->WaitForQueue(10000));
        client->Link().EmbeddedServer()->stop(); // whatever is sent now stays queued
        const int pending = client->PendingCount();
        // DueCount and the queue length must both stay the same, because a skip sends nothing and
        // counts nothing.
        const int due = fx->centre->DueCount;
        TWord *word = spell->CurrentWord();
        const int wordId = word->WordId;
        const size_t pool = spell->Pool.size();
        // Typed text does not stop F2.
        QTest::keyClicks(box(), QStringLiteral("ab"));
        if (inTheBox)
            QTest::keyClick(box(), Qt::Key_F2);
        else
            world->Perform(113, 0);
        QCOMPARE(spell->Pool.size(), pool - 1);
        QVERIFY(spell->CurrentWord());
        QVERIFY(spell->CurrentWord()->WordId != wordId);
        QVERIFY(box()->text().isEmpty());
        QCOMPARE(client->PendingCount(), pending);
        QCOMPARE(fx->centre->DueCount, due);
    }

    // Left and Right present the next word only while the box is empty; with text they
    // move the caret.
    void leftRightInTheInputBox()
    {
        QVERIFY(open(2));
        TWord *word = spell->CurrentWord();
        QTest::keyClicks(box(), QStringLiteral("ab"));
        // With text in the box, the arrows move the caret and the word stays.
        QCOMPARE(box()->cursorPosition(), 2);
        QTest::keyClick(box(), Qt::Key_Left);
        QCOMPARE(box()->cursorPosition(), 1);
        QCOMPARE(spell->CurrentWord(), word);
        box()->clear();
        QTest::keyClick(box(), Qt::Key_Right);
        QVERIFY(spell->CurrentWord() != word);
        QCOMPARE(word->ShowCount, 2); // it was presented once more than answered
        TWord *second = spell->CurrentWord();
        // A box of blanks only counts as empty, so Left presents another word.
        box()->setText(QStringLiteral("  "));
        QTest::keyClick(box(), Qt::Key_Left);
        QVERIFY(spell->CurrentWord() != second);
    }

    // With the process's random numbers, no word comes again within the window; with two
    // words left the window is one: they alternate.
    void recentWindowOnTheRealPool()
    {
        // RecentWindow is 8 with more than nine words, so the pool size does not shrink the
        // window.
        QVERIFY(open(2, [](TConfig &config) { config.RecentWindow = 8; }));
        QVERIFY(spell->Pool.size() > 9);
        QList<int> ids{spell->CurrentWord()->WordId};
        for (int i = 0; i < 40; ++i) {
            world->Perform(39, 0);
            ids << spell->CurrentWord()->WordId;
        }
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // Every pick is compared with the eight picks before it.
            for (qsizetype j = std::max<qsizetype>(0, i - 8); j < i; ++j)
                QVERIFY2(ids[i] != ids[j],
                         qPrintable(QStringLiteral("pick %1 repeats pick %2").arg(i).arg(j)));
        }
        // Down to two words, with no refill.
        fx->centre->RefillExhausted = true;
        while (spell->Pool.size() > 2)
            world->Perform(113, 0);
        TWord *last = spell->CurrentWord();
        // With two words the window is one, so key 37 must switch the word every time.
        for (int i = 0; i < 10; ++i) {
            world->Perform(37, 0);
            QVERIFY(spell->CurrentWord() != last);
            last = spell->CurrentWord();
        }
    }

    // A refill that reads fewer than 60 words stops the refills until the next Load; the
    // refill of Load itself does not count.
    void shortRefillStopsFurtherRefills()
    {
        QVERIFY(open(2, [](TConfig &config) {
            // RefillSize 30 and threshold 25 mean six skips leave 24, which is below 25 and
            // triggers a refill back to 30.
            config.RefillSize = 30;
            config.RefillThreshold = 25;
        }));
        QCOMPARE(spell->Pool.size(), size_t(30));
        QVERIFY(!fx->centre->RefillExhausted);
        for (int i = 0; i < 6; ++i)
            world->Perform(113, 0);
        QCOMPARE(spell->Pool.size(), size_t(30)); // refilled at 24
        // That refill read fewer than 60 words, so refills stop.
        QVERIFY(fx->centre->RefillExhausted);
        for (int i = 0; i < 6; ++i)
            world->Perform(113, 0);
        QCOMPARE(spell->Pool.size(), size_t(24)); // no further refill
        world->Perform(116, 0);                   // F5 loads and refills again
        QCOMPARE(spell->Pool.size(), size_t(30));
        QVERIFY(!fx->centre->RefillExhausted);
        QVERIFY(spell->CurrentWord());
        QVERIFY(box()->isVisible());
    }

    // Nothing due (the server cannot be reached): the end message, and the keys do nothing.
    void nothingDueShowsTheEndMessage()
    {
        // The layer is set up by hand: the server is stopped after signing in but before the layer
        // loads, so nothing is due.
        fx = std::make_unique<ModesFixture>();
        QVERIFY(fx->ready());
        client = std::make_unique<TSyncClient>(*fx->centre);
        QVERIFY(SignIn(Account, QStringLiteral("123456")));
        client->Link().EmbeddedServer()->stop();
        fx->centre->StudyTrack = 3;
        fx->window->show();
        world = &fx->makeWorld();
        world->Arrange();
        world->Activate();
        spell = dynamic_cast<TSpell2Strategy *>(world->TopLayer());
        QVERIFY(spell);
        QVERIFY(!spell->CurrentWord());
        QCOMPARE(spell->PageTotal, 0);
        TWordSymbol *meaning = spell->Controls().MeaningLabel();
        QVERIFY(meaning->isVisible());
        QCOMPARE(meaning->Caption(), QStringLiteral("听写结束！"));
        // The end message is blue.
        QCOMPARE(meaning->FontColor(), quint32(0x0000FF));
        QVERIFY(box()->isHidden());
        QVERIFY(Status(*world, QStringLiteral("记忆状态")).isEmpty());
        // Enter, Space, F2 and the other key codes listed must leave the layer without a word.
        for (int key : {13, 32, 113, 37, 39, 36, 35})
            world->Perform(key, 0);
        QVERIFY(!spell->CurrentWord());
    }

    void dictationShowsTheMeaningOnlyAfterEnter()
    {
        QVERIFY(open(3, [](TConfig &config) {
            config.DictationInterval = 3000;
            config.Pronounce = true;
        }));
        QStringList spoken;
        // Audio output is reported as present, and playing only records the word's name, so the
        // test can check what was pronounced.
        world->HasAudioOutput = [] { return true; };
        world->SoundPlayer = [&spoken](const TWord &word) { spoken << word.Name; };
        auto *dictation = dynamic_cast<TDictate2Strategy *>(spell);
        QVERIFY(dictation);
        world->Repaint();
        // After a repaint the word has been pronounced while the meaning stays hidden.
        QVERIFY(!spoken.isEmpty()); // pronounced while the learner types
        TWordSymbol *meaning = spell->Controls().MeaningLabel();
        QVERIFY(meaning->isHidden());
        QVERIFY(dictation->RepeatTimer()->isActive());
        // The repeat timer runs at DictationInterval.
        QCOMPARE(dictation->RepeatTimer()->interval(), 3000);

        // The repeat pronounces the word again while the window is active.
        fx->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fx->window.get()));
        spoken.clear();
        // One tick pronounces the current word once.
        dictation->RepeatTick();
        QCOMPARE(spoken, QStringList{spell->CurrentWord()->Name});

        answer(QStringLiteral("zzzz"));
        // A wrong answer reveals the meaning.
        QVERIFY(meaning->isVisible());
        QCOMPARE(meaning->Caption(), spell->CurrentWord()->Meaning);
        spoken.clear();
        dictation->RepeatTick(); // not while the answer is shown
        QVERIFY(spoken.isEmpty());
        SaveScreenshot(fx->window.get(), QStringLiteral("dictation.png"));

        world->Perform(13, 0); // asked again: hidden again
        QVERIFY(meaning->isHidden());
        // Leaving the layer stops the repeat.
        spell->Detach();
        QVERIFY(!dictation->RepeatTimer()->isActive());
    }

    // P opens the drill for the word; it checks like the spelling mode, commits nothing,
    // Enter starts a new attempt, and Esc goes back to the spelling layer.
    void drillNeverChangesTheAbility()
    {
        QVERIFY(open(2));
        QVERIFY(client->WaitForQueue(10000));
        TWord *word = spell->CurrentWord();
        const int ability = word->Ability;
        const int pending = client->PendingCount();
        world->Perform(80, 0); // P
        // The drill opens as a second layer over the spelling layer.
        QCOMPARE(world->LayerCount(), 2);
        auto *drill = dynamic_cast<TSpellDrillStrategy *>(world->TopLayer());
        QVERIFY(drill);
        QCOMPARE(drill->Kind(), TLayerKind::SpellDrill);
        // The drill has LayerId 0, and its own mode name and controls.
        QCOMPARE(drill->LayerId, 0);
        QCOMPARE(drill->ModeName, QStringLiteral("拼写"));
        QCOMPARE(drill->CurrentWord()->WordId, word->WordId);
        QVERIFY(drill->CurrentWord() != word); // its own copy
        QCOMPARE(drill->Controls().AnswerLabel()->objectName(), QStringLiteral("SpellDrillName1"));
        QVERIFY(drill->Controls().AnswerLabel()->isVisible());
        QCOMPARE(drill->Controls().PhoneticLabel()->GetSymbol(), word->Symbol.trimmed());
        QVERIFY(box()->isHidden()); // the spelling layer's box gave way
        TSpell2Memo *input = drill->Controls().InputBox();
        QVERIFY(input->isVisible());
        world->Perform(80, 0); // no second drill
        QCOMPARE(world->LayerCount(), 2);

        for (int attempt = 0; attempt < 3; ++attempt) {
            // Upper case counts as right, as in the spelling check. Each right answer turns teal,
            // and Enter clears the box for a new attempt.
            QTest::keyClicks(input, word->Name.toUpper());
            QTest::keyClick(input, Qt::Key_Return);
            QVERIFY(drill->AnsweredRight);
            QVERIFY(!drill->InputPhase);
            QCOMPARE(Colours(drill->Controls().AnswerView()).value(0), QColor(0x00, 0x80, 0x80));
            world->Perform(13, 0); // a new attempt
            QVERIFY(drill->InputPhase);
            QVERIFY(input->isVisible());
            QVERIFY(input->text().isEmpty());
        }
        QTest::keyClicks(input, word->Name + QStringLiteral("q"));
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(!drill->AnsweredRight);
        SaveScreenshot(fx->window.get(), QStringLiteral("spelldrill.png"));

        // After four drill answers, the ability, the queue and the server's word state are all
        // untouched.
        QCOMPARE(word->Ability, ability);
        QCOMPARE(client->PendingCount(), pending);
        QVERIFY(client->WaitForQueue(10000));
        QVERIFY(!client->Link()
                     .EmbeddedServer()
                     ->wordState(Account, 31, spell->Book->BookId, word->WordId)
                     .exists);

        world->Perform(27, 0); // Esc
        QCOMPARE(world->TopLayer(), spell);
        // Esc returns to the same word, with the spelling box back and the drill box hidden.
        QCOMPARE(spell->CurrentWord(), word);
        QVERIFY(box()->isVisible());
        QVERIFY(input->isHidden());
    }

    void screenshotOfAWrongAnswer()
    {
        QVERIFY(open(2));
        // The answer is the first letter plus everything from the third, so one letter is missing
        // and the answer is wrong.
        answer(spell->CurrentWord()->Name.left(1) + spell->CurrentWord()->Name.mid(2));
        QVERIFY(!spell->AnsweredRight);
        SaveScreenshot(fx->window.get(), QStringLiteral("spelling.png"));
    }
};

QTEST_MAIN(TestSpelling)
#include "tst_spelling.moc"
