// The layer host: key routing, command translation and aliases, layer rules, tool clicks
// and overflow, the host timer, the word card position and the window shape.

#include "support/ModesFixture.h"

#include "controls/SimpleGrid.h"
#include "controls/Symbols.h"
#include "dialogs/Grammarfrm.h"
#include "exam/Question.h"
#include "platform/gui/KeyCodes.h"
#include "store/Channels.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>

namespace {

// A word of the sample store that has both dictionary entries and examples.
std::unique_ptr<TWord> RichWord(TDataCenter &centre)
{
    // Word id 1 with ExampleExist set. DisabledCommands leaves 65 and 69 enabled for it, unlike an
    // unknown id. Its SourceName is what the sound hooks receive.
    auto word = std::make_unique<TWord>(nullptr, centre.Channel.get());
    word->WordId = 1;
    word->Name = QStringLiteral("able");
    word->SourceName = word->Name;
    word->ExampleExist = 1;
    return word;
}

// Key press -> command, as the main window passes it on.
void Press(TQueueWorld &world, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The event goes through the same key and flag translation the main window uses, so commands
    // and flags match a real key press: Ctrl+A ends at the layer as 10065 with flags 4.
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
    world.Perform(vocamo::VirtualKeyFromEvent(&event), vocamo::CommandFlagsFromKey(&event));
}

// A layer that records, in a shared log, its own Detach and its destruction.
class TDetachLog : public TTestLayer
{
public:
    // A single-page layer of kind Other. The log is held by reference, so the list must outlive
    // every TDetachLog, including its destructor.
    TDetachLog(TQueueWorld &world, QString name, QStringList &log)
        : TTestLayer(world, TLayerKind::Other, {1}), m_name(std::move(name)), m_log(log)
    {}
    // Logged in the destructor, so "freed" entries show exactly when the host releases the layer.
    ~TDetachLog() override { m_log << m_name + QStringLiteral(" freed"); }
    void Detach() override
    {
        m_log << m_name + QStringLiteral(" detached");
        // The base Detach still runs after logging, so the layer keeps its normal detach
        // behaviour.
        TTestLayer::Detach();
    }

private:
    QString m_name;
    QStringList &m_log;
};

} // namespace

class TestQueueWorld : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ModesFixture> fx;
    // Empty after an action means the host never asked the factory for a layer, not merely that a
    // made layer was discarded afterwards.
    std::vector<TLayerKind> made; // kinds the layer factory was asked for

    // Every pushed layer gets the rich word, so lookups and tool entries have a word to act on
    // unless a test resets it.
    TTestLayer *pushLayer(TLayerKind kind = TLayerKind::WordList, std::vector<int> pages = {1})
    {
        auto layer = std::make_unique<TTestLayer>(*fx->world, kind, std::move(pages));
        layer->Word = RichWord(*fx->centre);
        TTestLayer *raw = layer.get();
        fx->world->Push(std::move(layer));
        return raw;
    }

    // The cast holds only while the top layer is a TTestLayer or derived from one.
    TTestLayer *top() const { return static_cast<TTestLayer *>(fx->world->TopLayer()); }

private slots:
    void init()
    {
        fx = std::make_unique<ModesFixture>();
        QVERIFY(fx->ready());
        made.clear();
        TQueueWorld &world = fx->makeWorld();
        // Replaces the host's layer creation: it records the requested kind and returns a one-page
        // test layer carrying the request's word, so opened layers can be counted and inspected.
        world.LayerFactory = [this](TQueueWorld &w,
                                    TLayerRequest request) -> std::unique_ptr<TQueueStrategy> {
            made.push_back(request.Kind);
            auto layer = std::make_unique<TTestLayer>(w, request.Kind, std::vector<int>{1});
            layer->Word = std::move(request.Word);
            return layer;
        };
    }
    void cleanup() { fx.reset(); }

    void performResetsFlags()
    {
        TTestLayer *layer = pushLayer();
        // Perform adds 10000 to the key before the layer sees it (36 arrives as 10036) and passes
        // the flags through. Afterwards both the layer's and the host's Flags are back to 0.
        fx->world->Perform(36, 4);
        QCOMPARE(layer->Commands.back(), std::make_pair(10036, 4));
        QCOMPARE(layer->Flags, quint8(0));
        QCOMPARE(fx->world->Flags, quint8(0));
        // Also when the command means nothing.
        fx->world->Perform(1234, 4);
        QCOMPARE(layer->Flags, quint8(0));
    }

    void keysReachTheTopLayerTranslated_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("flags");
        // Each expected command is the translated key code plus 10000, with flags 4 when Ctrl is
        // held.
        QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 10036 << 0;
        QTest::newRow("A") << int(Qt::Key_A) << 0 << 10065 << 0;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << 10065 << 4;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 10112 << 0;
        QTest::newRow(";") << int(Qt::Key_Semicolon) << 0 << 10186 << 0;
    }
    void keysReachTheTopLayerTranslated()
    {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(int, command);
        QFETCH(int, flags);
        // Two layers, so the check below can show that the lower one received nothing.
        pushLayer(TLayerKind::Other);
        TTestLayer *upper = pushLayer(TLayerKind::Search);
        Press(*fx->world, qtKey, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(upper->Commands.back(), std::make_pair(command, flags));
        // Only the top layer is offered the command.
        QVERIFY(static_cast<TTestLayer *>(fx->world->LayerAt(0))->Commands.empty());
    }

    void escPopsTheTopLayerOnly()
    {
        int destroyed = 0;
        // Every destroyed layer bumps the shared counter, so the count tells how many layers one
        // Esc freed.
        pushLayer(TLayerKind::WordList)->Destroyed = &destroyed;
        pushLayer(TLayerKind::Example)->Destroyed = &destroyed;
        Press(*fx->world, Qt::Key_Escape);
        QCOMPARE(fx->world->LayerCount(), 1);
        QCOMPARE(destroyed, 1);
        // The last layer never pops.
        Press(*fx->world, Qt::Key_Escape);
        QCOMPARE(fx->world->LayerCount(), 1);
        QCOMPARE(destroyed, 1);
    }

    void escKeepsALayerThatRefusesToClose()
    {
        pushLayer(TLayerKind::WordList);
        // A layer whose Closable is false survives Esc and stays on top.
        pushLayer(TLayerKind::Example)->Closable = false;
        Press(*fx->world, Qt::Key_Escape);
        QCOMPARE(fx->world->LayerCount(), 2);
    }

    void escAliasPops()
    {
        pushLayer(TLayerKind::WordList);
        pushLayer(TLayerKind::Example);
        // The host translates before it compares, so the alias arrives already shifted.
        fx->world->Perform(-714883567 - 10000, 0);
        // One pop, the same as the Esc key itself.
        QCOMPARE(fx->world->LayerCount(), 1);
    }

    void pushCallsInOrderAndPopReactivates()
    {
        // A page with two sub-pages, so position 0,1 differs from a fresh start at 0,0.
        TTestLayer *lower = pushLayer(TLayerKind::WordList, {2});
        lower->GoToPage(0, 1);
        pushLayer(TLayerKind::Example);
        // Paints from before are dropped, so any paint seen after Esc comes from reactivation.
        lower->Painted.clear();
        Press(*fx->world, Qt::Key_Escape);
        // Coming back shows the page it was on.
        QVERIFY(!lower->Painted.empty());
        QCOMPARE(lower->Painted.back(), std::make_pair(0, 1));
        QCOMPARE(fx->world->TopLayer(), lower);
    }

    void noSecondLayerOfTheSameKind_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("kind");
        // Each letter opens one layer kind over the word list. A second press while that kind is
        // already present opens nothing.
        QTest::newRow("Q word status") << int(Qt::Key_Q) << int(TLayerKind::WordInfo);
        QTest::newRow("A examples") << int(Qt::Key_A) << int(TLayerKind::Example);
        QTest::newRow("E dictionary") << int(Qt::Key_E) << int(TLayerKind::Dictionary);
        QTest::newRow("P spell drill") << int(Qt::Key_P) << int(TLayerKind::SpellDrill);
    }
    void noSecondLayerOfTheSameKind()
    {
        QFETCH(int, qtKey);
        QFETCH(int, kind);
        pushLayer(TLayerKind::WordList);
        Press(*fx->world, qtKey);
        QCOMPARE(fx->world->LayerCount(), 2);
        QCOMPARE(int(fx->world->TopLayer()->Kind()), kind);
        Press(*fx->world, qtKey);
        QCOMPARE(fx->world->LayerCount(), 2);
    }

    void ctrlVariantsOpenNothing_data()
    {
        QTest::addColumn<int>("qtKey");
        // With Ctrl held these letters open nothing, and the factory is never asked for a layer.
        QTest::newRow("Ctrl+E") << int(Qt::Key_E);
        QTest::newRow("Ctrl+U") << int(Qt::Key_U);
        QTest::newRow("Ctrl+A") << int(Qt::Key_A);
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q);
    }
    void ctrlVariantsOpenNothing()
    {
        QFETCH(int, qtKey);
        pushLayer(TLayerKind::WordList);
        Press(*fx->world, qtKey, Qt::ControlModifier);
        QCOMPARE(fx->world->LayerCount(), 1);
        QVERIFY(made.empty());
    }

    void statisticsOnlyOverAWordBookLayer()
    {
        // Over an Example layer U requests nothing. With a OneWord layer on top, a Statistics
        // layer is requested.
        pushLayer(TLayerKind::Example);
        Press(*fx->world, Qt::Key_U);
        QVERIFY(made.empty());
        pushLayer(TLayerKind::OneWord);
        Press(*fx->world, Qt::Key_U);
        QCOMPARE(made, std::vector<TLayerKind>{TLayerKind::Statistics});
    }

    void lookupsNeedAWord()
    {
        TTestLayer *layer = pushLayer(TLayerKind::WordList);
        // Without a word, none of these letters opens a layer or asks the factory.
        layer->Word.reset();
        for (int key : {Qt::Key_Q, Qt::Key_A, Qt::Key_E, Qt::Key_P, Qt::Key_Z, Qt::Key_B})
            Press(*fx->world, key);
        QCOMPARE(fx->world->LayerCount(), 1);
        QVERIFY(made.empty());
    }

    void fWithoutCtrlDoesNothingAtHostLevel()
    {
        pushLayer(TLayerKind::WordList);
        // Plain F opens nothing at the host level.
        Press(*fx->world, Qt::Key_F);
        QCOMPARE(fx->world->LayerCount(), 1);
    }

    void toolIdsAbove600AreCtrlVariants_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("layers");
        // An entry id below 600 is sent as the id plus 10000 with no flags. Ids above 600 have 600
        // removed and flags 4 set, so 665 is Ctrl+A (10065, 4) and 601 is Ctrl+1 (10001, 4), while
        // 600 itself stays plain (10600, 0). Only plain A opens the examples layer.
        QTest::newRow("65 is A: examples open") << 65 << 10065 << 0 << 2;
        QTest::newRow("665 is Ctrl+A: nothing opens") << 665 << 10065 << 4 << 1;
        QTest::newRow("600 is plain") << 600 << 10600 << 0 << 1;
        QTest::newRow("601 is Ctrl+1") << 601 << 10001 << 4 << 1;
    }
    void toolIdsAbove600AreCtrlVariants()
    {
        QFETCH(int, entry);
        QFETCH(int, command);
        QFETCH(int, flags);
        QFETCH(int, layers);
        TTestLayer *layer = pushLayer(TLayerKind::WordList);
        // The third argument false means Ctrl is not held.
        fx->world->ToolClick(entry, nullptr, false);
        QCOMPARE(layer->Commands.back(), std::make_pair(command, flags));
        QCOMPARE(fx->world->LayerCount(), layers);
    }

    void playWordFromToolEntries_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("pronounce");
        QTest::addColumn<bool>("device");
        QTest::addColumn<int>("played");
        // W plays the word whether clicked as 87 or as its Ctrl form 687, but only when
        // pronunciation is on and an audio output exists.
        QTest::newRow("687 is Ctrl+W") << 687 << true << true << 1;
        QTest::newRow("87 is W") << 87 << true << true << 1;
        QTest::newRow("pronunciation off") << 687 << false << true << 0;
        QTest::newRow("no output device") << 87 << true << false << 0;
    }
    void playWordFromToolEntries()
    {
        QFETCH(int, entry);
        QFETCH(bool, pronounce);
        QFETCH(bool, device);
        QFETCH(int, played);
        pushLayer(TLayerKind::WordList);
        QStringList sounds;
        // Both hooks are replaced, so no real sound plays and the device check is under the test's
        // control.
        fx->world->SoundPlayer = [&sounds](const TWord &word) { sounds << word.SourceName; };
        fx->world->HasAudioOutput = [device] { return device; };
        fx->centre->Config.Pronounce = pronounce;
        fx->world->ToolClick(entry, nullptr, false);
        QCOMPARE(sounds.size(), played);
        if (played)
            QCOMPARE(sounds.first(), QStringLiteral("able"));
    }

    // The layer's own Detach runs before it is freed: when it is popped, and for the top
    // layer when the host frees every layer (the ones below were detached by the push).
    void layersAreDetachedBeforeTheyAreFreed()
    {
        QStringList log;
        // Each push detaches the layer below it, so after three pushes a and b have logged
        // "detached".
        fx->world->Push(std::make_unique<TDetachLog>(*fx->world, QStringLiteral("a"), log));
        fx->world->Push(std::make_unique<TDetachLog>(*fx->world, QStringLiteral("b"), log));
        fx->world->Push(std::make_unique<TDetachLog>(*fx->world, QStringLiteral("c"), log));
        QCOMPARE(log, (QStringList{QStringLiteral("a detached"), QStringLiteral("b detached")}));
        log.clear();
        // Pop detaches c before freeing it.
        fx->world->PopLayer();
        QCOMPARE(log, (QStringList{QStringLiteral("c detached"), QStringLiteral("c freed")}));
        log.clear();
        // After the pop b was on top and attached again, so FreeLayers detaches it before freeing
        // it. a, already detached by the push of b, is only freed.
        fx->world->FreeLayers();
        QCOMPARE(log, (QStringList{QStringLiteral("b detached"), QStringLiteral("b freed"),
                                   QStringLiteral("a freed")}));
    }

    // The card's buttons reach the host: 4 plays the card's word.
    void wordCardButtonsReachTheHost()
    {
        pushLayer(TLayerKind::WordList);
        // The card's word differs from the layer's ("ability" against "able"), which shows that
        // button 4 plays the card's word.
        auto card = std::make_unique<TFakeCard>();
        card->Word = RichWord(*fx->centre);
        card->Word->SourceName = QStringLiteral("ability");
        TFakeCard *view = card.get();
        // SetWordCard takes ownership and sets OnButton, which the check below requires.
        fx->world->SetWordCard(std::move(card));
        QStringList sounds;
        fx->world->SoundPlayer = [&sounds](const TWord &word) { sounds << word.SourceName; };
        fx->world->HasAudioOutput = [] { return true; };
        fx->centre->Config.Pronounce = true;
        QVERIFY(view->OnButton);
        view->OnButton(4);
        QCOMPARE(sounds, QStringList{QStringLiteral("ability")});
        fx->world->CloseWordCard();
        QCOMPARE(view->Closed, 1);
    }

    void toolClickWithCtrlHeldDoesNothing()
    {
        TTestLayer *layer = pushLayer(TLayerKind::WordList);
        // true means Ctrl is held, and then the click sends no command at all.
        fx->world->ToolClick(65, nullptr, true);
        QVERIFY(layer->Commands.empty());
    }

    void toolButtonsOverflowIntoTheMenu()
    {
        fx->centre->Config.ShowTipPanel = true;
        TTestLayer *layer = pushLayer(TLayerKind::WordList);
        // Twelve entries with long captions, so the panel cannot show them all.
        for (int i = 0; i < 12; ++i)
            layer->Entries.push_back({65 + i,
                                      QStringLiteral("功能按钮%1(CTRL+%2)").arg(i).arg(QChar(u'A' + i)),
                                      QStringLiteral("提示%1").arg(i), QString()});
        layer->Arrange();
        layer->Show();
        TQueueWorld &world = *fx->world;
        const int panelWidth = world.Tools().Panel()->width();
        // The tool panel is the window width less 74.
        QCOMPARE(panelWidth, fx->window->width() - 74);

        // Expected split, by the rule: a button fits while x + width + 18 < panel width.
        const QFontMetrics metrics(world.Tools().Button(0)->font());
        // Mirrors the layout rule: each button is its caption's advance plus 6 wide, and buttons
        // are 2 apart. x ends where the next button would start, which is where the More button
        // goes.
        int x = 0, fitting = 0;
        for (const TTip &entry : layer->Entries) {
            const int width = metrics.horizontalAdvance(entry.Title) + 6;
            if (x + width + 18 >= panelWidth)
                break;
            x += width + 2;
            ++fitting;
        }
        QVERIFY2(fitting > 0 && fitting < 12, "the fixture should overflow");
        for (int i = 0; i < fitting; ++i) {
            QVERIFY(!world.Tools().Button(i)->isHidden());
            QCOMPARE(world.Tools().Button(i)->Caption(), layer->Entries[size_t(i)].Title);
            QCOMPARE(world.Tools().Button(i)->Tag(), layer->Entries[size_t(i)].Key);
        }
        // The first entry that does not fit is hidden, along with the rest.
        QVERIFY(world.Tools().Button(fitting)->isHidden());
        QCOMPARE(world.Tools().MoreButton()->x(), x);
        QVERIFY(!world.Tools().MoreButton()->isHidden());

        const QList<QAction *> items = world.Tools().OverflowMenu()->actions();
        // One menu item for each hidden entry, plus a final "更多..." item tagged with MoreEntryKey.
        QCOMPARE(items.size(), 12 - fitting + 1);
        for (int i = fitting; i < 12; ++i)
            QCOMPARE(items[i - fitting]->text(), layer->Entries[size_t(i)].Title);
        QCOMPARE(items.last()->text(), QStringLiteral("更多..."));
        QCOMPARE(items.last()->data().toInt(), TQueueStrategy::MoreEntryKey);

        // An overflow item performs its entry like a button.
        items.first()->trigger();
        QCOMPARE(layer->Commands.back().first, 10000 + layer->Entries[size_t(fitting)].Key);
    }

    void disabledEntriesAreGreyed()
    {
        fx->centre->Config.ShowTipPanel = true;
        TTestLayer *layer = pushLayer(TLayerKind::WordList);
        // Zero example and relation values disable the A and R entries.
        layer->Word->ExampleExist = 0;  // A disabled
        layer->Word->RelationCount = 0; // R disabled
        layer->Entries = {{65, QStringLiteral("例句(A)"), {}, {}},
                          {82, QStringLiteral("关联(R)"), {}, {}},
                          {87, QStringLiteral("发音(W)"), {}, {}},
                          {665, QStringLiteral("无(CTRL+A)"), {}, {}}};
        layer->Arrange();
        layer->Show();
        TToolPanel &tools = fx->world->Tools();
        QVERIFY(!tools.Button(0)->isEnabled());
        QVERIFY(!tools.Button(1)->isEnabled());
        QVERIFY(tools.Button(2)->isEnabled());
        QVERIFY(tools.Button(3)->isEnabled()); // ids above 255 are never disabled
    }

    void disabledCommandsOfAWord()
    {
        TTestLayer *layer = pushLayer(TLayerKind::WordList);
        // With no word nothing is disabled.
        QVERIFY(layer->DisabledCommands(nullptr).none());
        TWord word(nullptr, fx->centre->Channel.get());
        // For an id not in the sample store, exactly five entries are disabled: R, Z, B, E and A
        // (82, 90, 66, 69, 65).
        word.WordId = 999999;
        const TCommandSet set = layer->DisabledCommands(&word);
        for (int key : {82, 90, 66, 69, 65})
            QVERIFY2(set.test(size_t(key)), qPrintable(QString::number(key)));
        QCOMPARE(int(set.count()), 5);
        // The rich word has dictionary entries and examples, so E and A stay enabled.
        const TCommandSet rich = layer->DisabledCommands(layer->Word.get());
        QVERIFY(!rich.test(69));
        QVERIFY(!rich.test(65));
    }

    void hostTimerTicksListenersAndSwitchesTo1000ms()
    {
        fx->window->show();
        pushLayer(TLayerKind::WordList);
        int ticks = 0;
        int dummy = 0;
        fx->world->AddTimerListener(&dummy, [&ticks] { ++ticks; });
        fx->world->AddTimerListener(&dummy, [&ticks] { ticks += 100; }); // once per owner
        // The timer starts at ShowInterval and switches to TickInterval after its first tick.
        QCOMPARE(fx->world->Timer().Interval(), TQueueWorld::ShowInterval);
        QTRY_VERIFY(ticks >= 1);
        // A total below 100 shows that the second registration for the same owner was ignored,
        // neither added nor substituted.
        QVERIFY(ticks < 100);
        QCOMPARE(fx->world->Timer().Interval(), TQueueWorld::TickInterval);
        fx->world->RemoveTimerListener(&dummy);
        const int before = ticks;
        // After removal, a direct Tick reaches no listener.
        fx->world->Tick();
        QCOMPARE(ticks, before);
    }

    void flashTurnsTheLabelGreyThenBack()
    {
        fx->window->show();
        pushLayer(TLayerKind::WordList);
        TWordSymbol *label = fx->world->StatusLabel(QStringLiteral("单词关联"));
        QVERIFY(label);
        // Flash switches the timer to FlashInterval. The label turns opaque in FlashColor, goes
        // transparent again within five seconds, and no flash stays pending.
        fx->world->Flash(QStringLiteral("单词关联"));
        QCOMPARE(fx->world->Timer().Interval(), TQueueWorld::FlashInterval);
        QTRY_VERIFY(!label->Transparent());
        QCOMPARE(label->Color(), TQueueWorld::FlashColor);
        QTRY_VERIFY_WITH_TIMEOUT(label->Transparent(), 5000);
        QVERIFY(!fx->world->FlashPending());
    }

    void hintStaysForNineTicks()
    {
        fx->centre->Config.ShowTipPanel = true;
        TTestLayer *layer = pushLayer(TLayerKind::WordList);
        // The book title is the caption the hint label returns to.
        layer->SetBookTitle(QStringLiteral("[书]"), -1);
        TWordSymbol *label = fx->world->StatusLabel(QStringLiteral("书本名称"));
        // The hint replaces the book-name caption and widens the label to 300.
        fx->world->HintHandler(QStringLiteral("一条提示"));
        QCOMPARE(label->Caption(), QStringLiteral("一条提示"));
        QCOMPARE(label->width(), 300);
        // Eight ticks keep the hint; the ninth restores the title.
        for (int i = 0; i < 8; ++i)
            layer->HintTick();
        QCOMPARE(label->Caption(), QStringLiteral("一条提示"));
        layer->HintTick();
        QCOMPARE(label->Caption(), QStringLiteral("[书]"));
    }

    void hintsAreIgnoredWithoutTheToolPanel()
    {
        fx->centre->Config.ShowTipPanel = false;
        TTestLayer *layer = pushLayer(TLayerKind::WordList);
        layer->SetBookTitle(QStringLiteral("[书]"), -1);
        // Without the tool panel a hint leaves the caption unchanged.
        fx->world->HintHandler(QStringLiteral("一条提示"));
        QCOMPARE(fx->world->StatusLabel(QStringLiteral("书本名称"))->Caption(), QStringLiteral("[书]"));
    }

    void detachedLayerGetsNoTicksOrHints()
    {
        TTestLayer *lower = pushLayer(TLayerKind::WordList);
        pushLayer(TLayerKind::Example);
        // Only the top layer is ticked: the detached lower layer stays at 0 while the top layer's
        // count reaches 1.
        lower->HintTicks = 0;
        fx->world->Tick();
        QCOMPARE(lower->HintTicks, 0);
        QCOMPARE(static_cast<TTestLayer *>(fx->world->TopLayer())->HintTicks, 1);
    }

    void showStatusLabels()
    {
        pushLayer(TLayerKind::WordList);
        pushLayer(TLayerKind::Example);
        QCOMPARE(fx->world->StatusLabel(QStringLiteral("书本状态"))->Caption(), QStringLiteral("测试2"));
        // The time caption is five characters long.
        QCOMPARE(fx->world->StatusLabel(QStringLiteral("当前时间"))->Caption().size(), 5);
    }

    void openBookReplacesEveryLayer()
    {
        std::vector<int> tracks;
        // Replaces book-mode creation and records each track it is asked for.
        fx->world->BookModeFactory = [&tracks](TQueueWorld &w, int track,
                                               TUserBook *book) -> std::unique_ptr<TQueueStrategy> {
            tracks.push_back(track);
            auto layer = std::make_unique<TTestLayer>(w, TLayerKind::WordList, std::vector<int>{1});
            layer->Book = book;
            return layer;
        };
        int destroyed = 0;
        pushLayer(TLayerKind::WordList)->Destroyed = &destroyed;
        pushLayer(TLayerKind::Example)->Destroyed = &destroyed;
        TUser *user = fx->centre->CurrentUser;
        // The books are loaded so the new layer has a first book to offer.
        user->LoadBooks();
        QVERIFY(user->BookCount() > 0);
        // Choosing track 2 stores it, asks the factory once, frees both earlier layers and leaves
        // only the new one. NotebookBook then gives the user's first book.
        fx->world->ChooseStudyTrack(2);
        QCOMPARE(fx->centre->StudyTrack, 2);
        QCOMPARE(tracks, std::vector<int>{2});
        QCOMPARE(destroyed, 2);
        QCOMPARE(fx->world->LayerCount(), 1);
        QCOMPARE(fx->world->NotebookBook(), user->BookByIndex(0));
    }

    void bookMenuChecksTheStudyTrack()
    {
        fx->centre->StudyTrack = 1;
        // Tag 1 opens the book menu of four study tracks. The item at index StudyTrack (1 here) is
        // checked, and each item is named "mmiBook" plus its index.
        fx->world->ToolbarCommand(1);
        const QList<QAction *> items = fx->world->BookMenuPopup()->actions();
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0]->text(), QStringLiteral("英文到中文"));
        QCOMPARE(items[3]->text(), QStringLiteral("单词听写"));
        QCOMPARE(items[3]->objectName(), QStringLiteral("mmiBook3"));
        QVERIFY(items[1]->isChecked());
        QVERIFY(!items[0]->isChecked());
        // The popup is closed so it does not stay open after the test.
        fx->world->BookMenuPopup()->close();
    }

    void notebookBookRules()
    {
        TUser *user = fx->centre->CurrentUser;
        user->LoadBooks();
        TUserBook *book = user->BookByIndex(0);
        TTestLayer *oneWord = pushLayer(TLayerKind::OneWord);
        oneWord->Book = book;
        // NotebookBook finds the OneWord layer's book even though another layer is on top of it.
        // Setting NoNotebook makes it return null.
        pushLayer(TLayerKind::Example);
        QCOMPARE(fx->world->NotebookBook(), book);
        fx->world->NoNotebook = true;
        QCOMPARE(fx->world->NotebookBook(), nullptr);
    }

    void toolbarPageButtons_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("page");
        // Starting from page 2 of five single-sub-page pages: 31 goes to 0, 32 to 1, 33 to 3 and
        // 35 to 4.
        QTest::newRow("first") << 31 << 0;
        QTest::newRow("previous") << 32 << 1;
        QTest::newRow("next") << 33 << 3;
        QTest::newRow("last") << 35 << 4;
    }
    void toolbarPageButtons()
    {
        QFETCH(int, tag);
        QFETCH(int, page);
        TTestLayer *layer = pushLayer(TLayerKind::WordList, {1, 1, 1, 1, 1});
        layer->GoToPage(2, 0);
        fx->world->ToolbarCommand(tag);
        QCOMPARE(layer->PageIndex, page);
        // Tags without a dialog or a menu do nothing.
        for (int other : {2, 99})
            fx->world->ToolbarCommand(other);
        QCOMPARE(fx->world->LayerCount(), 1);
    }

    void wordCardPosition_data()
    {
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<QPoint>("expected");
        const QSize card(300, 200);
        // The card normally sits 5 right of and 15 below the mouse. A card that would pass the
        // right edge is placed width + 8 left of the mouse, and one that would pass the bottom is
        // placed height + 20 above it: 1800,1000 gives 1492,780. Vertically it fits while mouse y
        // + 218 <= 1080, so 862 keeps y 877 and 863 flips to 643.
        QTest::newRow("middle") << QPoint(500, 400) << QPoint(505, 415);
        QTest::newRow("bottom-right") << QPoint(1800, 1000) << QPoint(1800 - 300 - 8, 1000 - 200 - 20);
        QTest::newRow("bottom edge exactly fits") << QPoint(100, 1080 - 218) << QPoint(105, 1080 - 218 + 15);
        QTest::newRow("one pixel over") << QPoint(100, 1080 - 217) << QPoint(105, 1080 - 217 - 220);
    }
    void wordCardPosition()
    {
        QFETCH(QPoint, mouse);
        QFETCH(QPoint, expected);
        QCOMPARE(TQueueWorld::CardPosition(mouse, QSize(300, 200), QSize(1920, 1080)), expected);
    }

    void windowShapeCutsTheCorners()
    {
        // In a 400x300 shape the top-left and bottom-right corners stay square, while the
        // top-right and bottom-left corners are cut on a slant.
        const QRegion shape = TQueueWorld::WindowShape(400, 300);
        QVERIFY(shape.contains(QPoint(200, 150)));
        QVERIFY(shape.contains(QPoint(1, 1)));
        QVERIFY(!shape.contains(QPoint(398, 1))); // slanted top-right corner
        QVERIFY(!shape.contains(QPoint(2, 298))); // slanted bottom-left corner
        QVERIFY(shape.contains(QPoint(380, 298)));
    }

    void foundationContextMenu()
    {
        TFoundation &foundation = *fx->foundation;
        QCOMPARE(foundation.ContextItem(2)->text(), QStringLiteral("查词"));
        QCOMPARE(foundation.ContextItem(9)->text(), QStringLiteral("选择荧光笔"));
        // Items are looked up by id, and ids 1 and 11 have none.
        QCOMPARE(foundation.ContextItem(1), nullptr);
        QCOMPARE(foundation.ContextItem(11), nullptr);
        QCOMPARE(foundation.ContextMenu()->actions().size(), 12);
        foundation.SetBackgroundColor(0x0000FF);
        QCOMPARE(foundation.BackgroundColor(), 0x0000FFu);
        // A foundation with no backing widget reports white.
        TFoundation none(nullptr);
        QCOMPARE(none.BackgroundColor(), 0xFFFFFFu);
    }

    void stopAllStopsTheTimer()
    {
        pushLayer(TLayerKind::WordList);
        // The push starts the host timer, and StopAll stops it.
        QVERIFY(fx->world->Timer().Enabled());
        fx->world->StopAll();
        QVERIFY(!fx->world->Timer().Active());
    }

    // Tag 7: the topic chooser's comma text "topic,score" opens a writing layer; a cancelled
    // or short answer opens none; a writing layer on top is asked first and, refusing, stays.
    void writingChooser_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("writingOnTop");
        QTest::addColumn<bool>("writingCloses");
        QTest::addColumn<bool>("opened");
        // Every row runs the chooser exactly once, even when the writing layer then refuses. "5"
        // alone is one item and opens nothing, while "5,1" opens a writing layer with topic "5"
        // and score 1.
        QTest::newRow("cancelled") << QString() << false << false << true << false;
        QTest::newRow("one item only") << QStringLiteral("5") << true << false << true << false;
        QTest::newRow("topic and score") << QStringLiteral("5,1") << true << false << true << true;
        QTest::newRow("replaces the writing layer") << QStringLiteral("5,1") << true << true << true << true;
        QTest::newRow("writing layer refuses") << QStringLiteral("5,1") << true << true << false << false;
    }
    void writingChooser()
    {
        QFETCH(QString, answer);
        QFETCH(bool, confirmed);
        QFETCH(bool, writingOnTop);
        QFETCH(bool, writingCloses);
        QFETCH(bool, opened);
        pushLayer(TLayerKind::WordList);
        int destroyed = 0;
        if (writingOnTop) {
            TTestLayer *writing = pushLayer(TLayerKind::Writing);
            writing->Closable = writingCloses;
            writing->Destroyed = &destroyed;
        }
        const int layersBefore = fx->world->LayerCount();
        int chooserRuns = 0;
        fx->world->ChooseTopic = [&](QString &result) {
            ++chooserRuns;
            result = answer;
            return confirmed;
        };
        QString topic;
        int score = -1;
        fx->world->LayerFactory = [&](TQueueWorld &w,
                                      TLayerRequest request) -> std::unique_ptr<TQueueStrategy> {
            made.push_back(request.Kind);
            topic = request.TopicId;
            score = request.Score;
            return std::make_unique<TTestLayer>(w, request.Kind, std::vector<int>{1});
        };
        TQueueStrategy *before = fx->world->TopLayer();
        fx->world->ToolbarCommand(7);
        QCOMPARE(chooserRuns, 1);
        QCOMPARE(made, opened ? std::vector<TLayerKind>{TLayerKind::Writing} : std::vector<TLayerKind>{});
        if (opened) {
            QCOMPARE(topic, QStringLiteral("5"));
            QCOMPARE(score, 1);
            // A writing layer on top is replaced, so the count is unchanged and the old layer is
            // destroyed. Otherwise one layer is added.
            QCOMPARE(fx->world->LayerCount(), writingOnTop ? layersBefore : layersBefore + 1);
            QVERIFY(fx->world->TopIs(TLayerKind::Writing));
        } else {
            QCOMPARE(fx->world->LayerCount(), layersBefore);
            QCOMPARE(fx->world->TopLayer(), before);
        }
        QCOMPARE(destroyed, writingOnTop && opened ? 1 : 0);
    }

    // Switching the study content replaces every layer, but not over a layer that keeps
    // unsaved work.
    void studyTrackKeepsUnsavedWork()
    {
        // A layer that reports unsaved work by refusing CanDiscard.
        struct TBusyLayer : TTestLayer
        {
            using TTestLayer::TTestLayer;
            bool CanDiscard() override { return false; }
        };
        pushLayer(TLayerKind::WordList);
        auto busy = std::make_unique<TBusyLayer>(*fx->world, TLayerKind::Writing, std::vector<int>{1});
        TQueueStrategy *raw = busy.get();
        fx->world->Push(std::move(busy));
        const int track = fx->centre->StudyTrack;
        // Asks for a track other than the current one, so any change would be visible.
        fx->world->ChooseStudyTrack(track == 1 ? 0 : 1);
        QCOMPARE(fx->centre->StudyTrack, track);
        QCOMPARE(fx->world->TopLayer(), raw);
        QCOMPARE(fx->world->LayerCount(), 2);
    }

    // Tag 8: a cancelled chooser adds no layer.
    void exerciseChooserCancelled()
    {
        pushLayer(TLayerKind::WordList);
        QString title;
        // The chooser is intercepted so no dialog blocks the test, and Rejected takes the place of
        // a cancel.
        fx->world->RunExerciseChooser = [&](TfrmGrammar &chooser) {
            title = chooser.windowTitle();
            return int(QDialog::Rejected);
        };
        fx->world->ToolbarCommand(8);
        QCOMPARE(title, QStringLiteral("Zelvo习题"));
        QVERIFY(made.empty());
        QCOMPARE(fx->world->LayerCount(), 1);
    }

    // A confirmed paper replaces the exercise layer on top; the question factory works on
    // the store's channel.
    void exerciseChooserConfirmed()
    {
        pushLayer(TLayerKind::WordList);
        pushLayer(TLayerKind::Exercise);
        // The shared question factory's channel is cleared first, so the later check shows that
        // the command set it. It is cleared again at the end so the factory does not point at the
        // channel the fixture frees.
        QuestionFactory().SetChannel(nullptr);
        int paper = 0;
        fx->world->LayerFactory = [&](TQueueWorld &w,
                                      TLayerRequest request) -> std::unique_ptr<TQueueStrategy> {
            made.push_back(request.Kind);
            paper = request.Paper;
            return std::make_unique<TTestLayer>(w, request.Kind, std::vector<int>{1});
        };
        fx->world->RunExerciseChooser = [](TfrmGrammar &chooser) {
            // Suite 3 becomes the request's Paper.
            chooser.NewSuiteID = 3;
            return int(QDialog::Accepted);
        };
        fx->world->ToolbarCommand(8);
        QCOMPARE(made, std::vector<TLayerKind>{TLayerKind::Exercise});
        QCOMPARE(paper, 3);
        // The old exercise layer is replaced, so two layers remain.
        QCOMPARE(fx->world->LayerCount(), 2);
        QVERIFY(fx->world->TopIs(TLayerKind::Exercise));
        QCOMPARE(QuestionFactory().Channel, fx->centre->Channel.get());
        QuestionFactory().SetChannel(nullptr);
    }

    // A paper whose learner answers "否" to leaving it stays, and no new paper is laid on
    // top of it (as the reading and writing openers do).
    void exerciseLeftOpenWhenTheLearnerStays()
    {
        pushLayer(TLayerKind::WordList);
        TTestLayer *open = pushLayer(TLayerKind::Exercise);
        // Refusing to close is how the test layer models the learner answering "否".
        open->Closable = false;
        fx->world->LayerFactory = [&](TQueueWorld &w,
                                      TLayerRequest request) -> std::unique_ptr<TQueueStrategy> {
            made.push_back(request.Kind);
            return std::make_unique<TTestLayer>(w, request.Kind, std::vector<int>{1});
        };
        fx->world->RunExerciseChooser = [](TfrmGrammar &chooser) {
            chooser.NewSuiteID = 3;
            return int(QDialog::Accepted);
        };
        fx->world->ToolbarCommand(8);
        // No layer was even requested, since the open paper stays.
        QVERIFY(made.empty());
        QCOMPARE(fx->world->LayerCount(), 2);
        QCOMPARE(fx->world->TopLayer(), static_cast<TQueueStrategy *>(open));
    }
};

QTEST_MAIN(TestQueueWorld)
#include "tst_queueworld.moc"
