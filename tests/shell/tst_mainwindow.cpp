// The book window: its tool bar, the hover rule, key routing into the layer host (Esc with
// and without a host), the paging callback, the cover window, and a picture of the window
// after a real sign-in.

#include "support/ShellFixture.h"

#include "controls/RichEdits.h"
#include "modes/QueueStrategy.h"
#include "modes/QueueWorld.h"
#include "modes/Spell2Strategy.h"
#include "shell/Aboutfrm.h"
#include "shell/BookVocamofrm.h"
#include "shell/Desktopfrm.h"
#include "shell/ShellIcons.h"
#include "store/DataCenter.h"
#include "store/User.h"
#include "store/Word.h"
#include "sync/Requests.h"

#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QToolButton>
#include <QXmlStreamReader>

#include <cstdlib>

namespace {

// Pixels of a picture that are mostly opaque and dark: the strokes of a tool-bar image.
int strokePixels(const QImage &image, const QRect &area)
{
    // Both edges of the rectangle are inclusive, from top to bottom and left to right. A 22 by 23
    // button geometry therefore visits 506 pixels.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = QColor::fromRgba(image.pixel(x, y));
            // A pixel counts only when alpha is above 128 and lightness below 90 out of 255. Light
            // or mostly transparent pixels are left out, so the test expects greyed images of
            // disabled buttons to give 0.
            if (colour.alpha() > 128 && colour.lightness() < 90)
                ++count;
        }
    return count;
}

// Pixels of a picture that stand out from the background: any drawing, greyed or not.
int inkPixels(const QImage &image, const QRect &area, QColor background)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // fromRgb ignores alpha. A pixel counts when the summed absolute channel differences
            // exceed 60: grey 180,180,180 on 200,200,200 gives exactly 60 and is not counted,
            // while 179 gives 63 and is.
            const QColor colour = QColor::fromRgb(image.pixel(x, y));
            if (std::abs(colour.red() - background.red()) + std::abs(colour.green() - background.green())
                    + std::abs(colour.blue() - background.blue())
                > 60)
                ++count;
        }
    return count;
}

// A layer that writes down every command with its flags.
class TProbeLayer : public TQueueStrategy
{
public:
    explicit TProbeLayer(TQueueWorld &world) : TQueueStrategy(world.Foundation, &world, 1) {}
    TLayerKind Kind() const override { return TLayerKind::Other; }
    // Records the command together with the Flags member as set for this call, in arrival order.
    // It then hands the command to the base strategy, so the layer still acts like a normal one.
    void Execute(int command) override
    {
        Commands.push_back({command, Flags});
        TQueueStrategy::Execute(command);
    }
    std::vector<std::pair<int, int>> Commands;
};

// Owns a store, a data centre, a sync client and a book window for one test. The constructor does
// not sign in, so World() stays null until a test signs in and a world is built.
struct SignedInWindow
{
    SignedInWindow()
    {
        // ready records whether the store was created; showSignedIn gives up at once when it was
        // not.
        ready = folder.addStore(QStringLiteral("Vocamo.mdb"));
        centre = std::make_unique<TDataCenter>(QStringLiteral("Vocamo.mdb"), QString());
        sync = std::make_unique<TSyncClient>(*centre);
        window = std::make_unique<TfrmBookVocamo>(*centre);
    }
    // The explicit resets fix the teardown order: the window first, then the client, then the
    // centre the other two were built on, and the folder only after all three.
    ~SignedInWindow()
    {
        window.reset();
        sync.reset();
        centre.reset();
    }
    // Signed in and shown with the tool bar always on, once the first page is up.
    bool showSignedIn()
    {
        if (!ready || !signIn())
            return false;
        centre->Config.ShowToolBar = true;
        window->show();
        // Waits for the window to be exposed and then for the world to have a current word, that
        // is, the first page.
        if (!QTest::qWaitForWindowExposed(window.get())
            || !QTest::qWaitFor([this] { return window->World() && window->World()->CurrentWord(); }))
            return false;
        // With ShowToolBar on, a point far outside the window must leave the bar shown, so the
        // returned visibility reports whether that rule held.
        window->ToolBarHoverCheck(QPoint(-1000, -1000));
        return window->MarovekToolBar->isVisible();
    }
    bool signIn()
    {
        // Signs in on the embedded server, then selects the first user and loads that user's
        // books. A failed sign-in returns false before touching the centre.
        if (!SignIn(QStringLiteral("8613900000009"), QStringLiteral("123456")))
            return false;
        centre->SelectUser(0);
        centre->CurrentUser->LoadBooks();
        return true;
    }

    ShellFolder folder;
    bool ready = false;
    std::unique_ptr<TDataCenter> centre;
    std::unique_ptr<TSyncClient> sync;
    std::unique_ptr<TfrmBookVocamo> window;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void toolBarButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("visible");
        // One data row per named entry of ToolEntries; entries whose name is empty are skipped.
        for (const auto &entry : TfrmBookVocamo::ToolEntries()) {
            if (QString::fromLatin1(entry.name).isEmpty())
                continue;
            QTest::newRow(entry.name) << QString::fromLatin1(entry.name) << entry.tag
                                      << QString::fromUtf8(entry.hint) << entry.visible;
        }
    }
    void toolBarButtons()
    {
        QFETCH(QString, name);
        QFETCH(int, tag);
        QFETCH(QString, hint);
        QFETCH(bool, visible);
        SignedInWindow w;
        QToolButton *button = w.window->ToolButton(name);
        QVERIFY(button);
        QCOMPARE(button->property("tag").toInt(), tag);
        QCOMPARE(button->toolTip(), hint);
        // isVisibleTo the tool bar reads the button's own visibility even while the bar itself is
        // hidden. Each visible button is 22 by 23.
        QCOMPARE(button->isVisibleTo(w.window->MarovekToolBar), visible);
        if (visible)
            QCOMPARE(button->size(), QSize(22, 23));
    }

    void everyToolButtonHasItsOwnImage()
    {
        SignedInWindow w;
        QStringList images;
        for (const auto &entry : TfrmBookVocamo::ToolEntries()) {
            const QString name = QString::fromLatin1(entry.name);
            if (name.isEmpty())
                continue;
            // Each named button must have an image file, and no two buttons may share the same
            // path.
            const QString path = ToolIconPath(name);
            QVERIFY2(QFile::exists(path), qPrintable(name));
            QVERIFY2(!images.contains(path), qPrintable(name + QStringLiteral(" repeats ") + path));
            images << path;
            const QIcon icon = w.window->ToolButton(name)->icon();
            QVERIFY2(!icon.isNull(), qPrintable(name));
            // Drawn anew for every size a desktop asks for: a stroke picture, neither empty nor
            // a filled block.
            for (int size : {16, 22, 24, 32, 48, 64}) {
                const QImage picture = icon.pixmap(size).toImage();
                QCOMPARE(picture.size(), QSize(size, size));
                const int strokes = strokePixels(picture, picture.rect());
                // The stroke count must be above one fortieth and below six tenths of the area. At
                // 24 pixels the area is 576, so the count must lie strictly between 14 and 345,
                // integer division included.
                QVERIFY2(strokes > size * size / 40,
                         qPrintable(QStringLiteral("%1 at %2").arg(name).arg(size)));
                QVERIFY2(strokes < size * size * 6 / 10,
                         qPrintable(QStringLiteral("%1 at %2").arg(name).arg(size)));
            }
        }
        // An unknown button name yields an empty path and a null icon.
        QVERIFY(ToolIconPath(QStringLiteral("btnNoSuchButton")).isEmpty());
        QVERIFY(ToolIcon(QStringLiteral("btnNoSuchButton")).isNull());
    }

    void theImagesShareOneStrokeStyle()
    {
        ToolIcon(QStringLiteral("btnUser")); // registers the resources
        const QDir folder(QStringLiteral(":/icons/toolbar"));
        const QStringList files = folder.entryList({QStringLiteral("*.svg")});
        // Exactly 19 SVG files are expected in the tool-bar resource folder.
        QCOMPARE(files.size(), 19);
        for (const QString &file : files) {
            QFile source(folder.filePath(file));
            QVERIFY(source.open(QIODevice::ReadOnly));
            QXmlStreamReader xml(&source);
            QVERIFY(xml.readNextStartElement());
            QCOMPARE(xml.name(), QLatin1String("svg"));
            const QXmlStreamAttributes a = xml.attributes();
            // The root svg element must carry the shared view box, no fill, the common stroke
            // colour, width 2 and round caps.
            QVERIFY2(a.value(QLatin1String("viewBox")) == QLatin1String("0 0 24 24"), qPrintable(file));
            QVERIFY2(a.value(QLatin1String("fill")) == QLatin1String("none"), qPrintable(file));
            QVERIFY2(a.value(QLatin1String("stroke")) == QLatin1String("#1E3A34"), qPrintable(file));
            QVERIFY2(a.value(QLatin1String("stroke-width")) == QLatin1String("2"), qPrintable(file));
            QVERIFY2(a.value(QLatin1String("stroke-linecap")) == QLatin1String("round"), qPrintable(file));
            // No element sets a style of its own.
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement) {
                    for (const char *own : {"stroke", "stroke-width", "fill", "style"})
                        QVERIFY2(!xml.attributes().hasAttribute(QLatin1String(own)), qPrintable(file));
                }
            }
            // A parse error also ends the loop through atEnd, so the error state is checked after
            // it.
            QVERIFY2(!xml.hasError(), qPrintable(file + xml.errorString()));
        }
    }

    void theProgramIconServesEverySize()
    {
        const QIcon icon = ProgramIcon();
        QVERIFY(!icon.isNull());
        for (int size : {16, 22, 32, 48, 256}) {
            const QImage picture = icon.pixmap(size).toImage();
            QCOMPARE(picture.size(), QSize(size, size));
            // At every size the centre pixel must be fully opaque.
            QVERIFY(qAlpha(picture.pixel(size / 2, size / 2)) == 255);
        }
    }

    void theMenuOffersTheAboutBox()
    {
        SignedInWindow w;
        QAction *about = w.window->findChild<QAction *>(QStringLiteral("mmiAbout"));
        QVERIFY(about);
        QVERIFY(about->isVisible());
        QCOMPARE(about->text(), QStringLiteral("关于背词"));
        // Before the separator that stands above "退出系统".
        const QList<QAction *> actions = w.window->pmuWord->actions();
        const qsizetype at = actions.indexOf(about);
        // The About entry is followed by a separator and then mmiClose, two places later.
        QCOMPARE(actions.indexOf(w.window->mmiClose), at + 2);
        QVERIFY(actions.at(at + 1)->isSeparator());

        bool shown = false;
        // The About box is expected to block inside trigger(). The check therefore runs from a
        // zero-delay timer in the box's event loop: it finds the active modal widget and accepts
        // it, so trigger() can return.
        QTimer::singleShot(0, w.window.get(), [&] {
            auto *box = qobject_cast<TfrmAbout *>(QApplication::activeModalWidget());
            shown = box && box->objectName() == QLatin1String("frmAbout");
            if (box)
                box->accept();
        });
        about->trigger();
        QVERIFY(shown);
    }

    void theToolBarOpensTheMenuToo()
    {
        SignedInWindow w;
        w.window->show();
        w.window->MarovekToolBar->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        const QPoint at(200, 10); // between buttons or on one: the tool bar's menu
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.window->MarovekToolBar->mapToGlobal(at));
        QApplication::sendEvent(w.window->MarovekToolBar, &event);
        // QTRY waits, since the menu may appear only after the event has been handled.
        QTRY_VERIFY(w.window->pmuWord->isVisible());
        w.window->pmuWord->hide();
    }

    void screenshotOfTheToolBar()
    {
        SignedInWindow w;
        QVERIFY(w.showSignedIn());

        const QImage picture = w.window->MarovekToolBar->grab().toImage();
        // Pictures go into a screenshots folder next to the directory named by VOCAMO_BIN_DIR.
        // mkpath creates it when missing.
        const QString folder = qEnvironmentVariable("VOCAMO_BIN_DIR") + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        QVERIFY(picture.save(QDir(folder).filePath(QStringLiteral("toolbar.png"))));
        // Every visible button shows its image on the tool bar: dark strokes, or greyed ones
        // while it is disabled (first and prior on the first page).
        const QColor background = QColor::fromRgb(picture.pixel(26, 2));
        int disabled = 0;
        for (QToolButton *button : w.window->MarovekToolBar->findChildren<QToolButton *>()) {
            if (!button->isVisibleTo(w.window->MarovekToolBar))
                continue;
            const QString name = button->objectName();
            // Every visible button must differ from the background in more than 12 pixels. Enabled
            // buttons also need more than 12 dark stroke pixels, and disabled ones must have none.
            QVERIFY2(inkPixels(picture, button->geometry(), background) > 12, qPrintable(name));
            if (button->isEnabled()) {
                QVERIFY2(strokePixels(picture, button->geometry()) > 12, qPrintable(name));
            } else {
                ++disabled;
                QVERIFY2(strokePixels(picture, button->geometry()) == 0, qPrintable(name));
            }
        }
        // On the first page exactly two buttons are disabled, btnFirst and btnPrior.
        QCOMPARE(disabled, 2);
        // And nothing between the groups.
        QCOMPARE(strokePixels(picture, QRect(22, 0, 8, 27)), 0);
    }

    void toolBarOrderAndSeparators()
    {
        SignedInWindow w;
        const QStringList order = {QStringLiteral("btnUser"),         QStringLiteral("SpeedButton3"),
                                   QStringLiteral("frSpeedButton2"),  QStringLiteral("frSpeedButton6"),
                                   QStringLiteral("frSpeedButton7"),  QStringLiteral("frSpeedButton8"),
                                   QStringLiteral("btnFirst"),        QStringLiteral("btnPrior"),
                                   QStringLiteral("btnNext"),         QStringLiteral("btnLast"),
                                   QStringLiteral("frSpeedButton17"), QStringLiteral("SpeedButton2")};
        // Buttons and the visible separators (8 wide) between the groups; two stand before the
        // exit button.
        const int expectedX[] = {0, 30, 52, 82, 104, 134, 164, 186, 208, 230, 260, 298};
        // Buttons are 22 wide, so a step of 22 means adjacent buttons and a step of 30 means an
        // 8-wide separator between them. The step from 260 to 298 is 38: 22 for the button plus 16
        // for the two separators before the exit button.
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(w.window->ToolButton(order[i])->x(), expectedX[i]);
        // The bar sits at x 30 in the window, one pixel down, 635 wide and 27 high.
        QCOMPARE(w.window->MarovekToolBar->geometry(), QRect(30, 1, 635, 27));
    }

    // With ShowToolBar off, the bar shows and TimerToolBar starts only while the pointer is inside
    // the top band. x 0 and anything to its left are outside it, and y 27 is already below it.
    // With the setting on, the bar shows wherever the pointer is, and no timer runs.
    void toolBarShowsWhileThePointerIsInTheTopBand_data()
    {
        QTest::addColumn<bool>("showToolBar");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("timer");
        QTest::newRow("off, in the band") << false << QPoint(300, 10) << true << true;
        QTest::newRow("off, below the band") << false << QPoint(300, 200) << false << false;
        QTest::newRow("off, on the band's lower edge") << false << QPoint(300, 27) << false << false;
        QTest::newRow("off, on the left edge") << false << QPoint(0, 10) << false << false;
        QTest::newRow("off, left of the window") << false << QPoint(-5, 10) << false << false;
        QTest::newRow("on, below the band") << true << QPoint(300, 200) << true << false;
        QTest::newRow("on, in the band") << true << QPoint(300, 10) << true << false;
    }
    void toolBarShowsWhileThePointerIsInTheTopBand()
    {
        QFETCH(bool, showToolBar);
        QFETCH(QPoint, offset);
        QFETCH(bool, visible);
        QFETCH(bool, timer);
        SignedInWindow w;
        w.centre->Config.ShowToolBar = showToolBar;
        // Offsets are added to the window's top-left, so each point is given relative to the
        // window's geometry.
        w.window->ToolBarHoverCheck(w.window->geometry().topLeft() + offset);
        QCOMPARE(w.window->MarovekToolBar->isVisibleTo(w.window.get()), visible);
        QCOMPARE(w.window->TimerToolBar->isActive(), timer);
    }

    // Before any sign-in there is no world, so keys reach the window itself. A does nothing, and
    // Escape emits Closed exactly once.
    void escapeWithoutAHostClosesTheWindow()
    {
        SignedInWindow w;
        QSignalSpy closed(w.window.get(), &TfrmBookVocamo::Closed);
        QVERIFY(!w.window->World());
        QTest::keyClick(w.window.get(), Qt::Key_A);
        QCOMPARE(closed.count(), 0);
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
    }

    // While the learner types a spelling, the keys the box does not use stay in it: they
    // never reach the window's key routing, where Ctrl+P would open the drill (showing the
    // answer) and Ctrl+B the antonyms.
    void spellingBoxKeepsItsKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier);
        QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier);
    }
    void spellingBoxKeepsItsKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        SignedInWindow w;
        // Opens the spelling mode from the book menu, puts focus in its input box, types "ap" and
        // then sends the key under test.
        QVERIFY(w.showSignedIn());
        TQueueWorld *world = w.window->World();
        world->BookMenu();
        QMenu *menu = world->BookMenuPopup();
        QVERIFY(menu);
        QAction *spelling = menu->findChild<QAction *>(QStringLiteral("mmiBook2"));
        QVERIFY(spelling);
        spelling->trigger();
        menu->close();
        auto *spell = dynamic_cast<TSpell2Strategy *>(world->TopLayer());
        QVERIFY(spell);
        TWord *word = world->CurrentWord();
        QVERIFY(word);
        TSpell2Memo *box = spell->Controls().InputBox();
        box->setFocus();
        // QTRY waits for focus, which arrives through the event loop.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ap"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // After the key, the layer stack, the top layer, the current word, its ShowCount of 1 and
        // the box text must all be as they were.
        QCOMPARE(world->LayerCount(), 1);
        QCOMPARE(world->TopLayer(), static_cast<TQueueStrategy *>(spell));
        QCOMPARE(world->CurrentWord(), word);
        QCOMPARE(word->ShowCount, 1);
        QCOMPARE(box->text(), QStringLiteral("ap"));
    }

    void keysGoToTheHost()
    {
        SignedInWindow w;
        QVERIFY(w.ready);
        QVERIFY(w.signIn());
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        TQueueWorld *world = w.window->World();
        QVERIFY(world);
        QCOMPARE(world->LayerCount(), 1);
        QSignalSpy closed(w.window.get(), &TfrmBookVocamo::Closed);

        // The probe is pushed on top of the world's one layer, and the raw pointer is kept to read
        // its record after ownership has moved into the world.
        auto probe = std::make_unique<TProbeLayer>(*world);
        TProbeLayer *layer = probe.get();
        world->Push(std::move(probe));
        QCOMPARE(world->LayerCount(), 2);

        QTest::keyClick(w.window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.window.get(), Qt::Key_Right);
        QCOMPARE(layer->Commands.size(), size_t(2));
        // Ctrl+A arrives as command 10065 with flags 4, and Right as 10039 with flags 0. Both
        // reach the probe on top rather than the window.
        QCOMPARE(layer->Commands[0], std::make_pair(10065, 4));
        QCOMPARE(layer->Commands[1], std::make_pair(10039, 0));

        // Esc goes to the host, which pops the probe; the window stays.
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
        QCOMPARE(world->LayerCount(), 1);
        // A second Escape, with only the base layer left, neither pops it nor closes the window.
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
        QCOMPARE(world->LayerCount(), 1);
        QCOMPARE(closed.count(), 0);
        QVERIFY(w.window->isVisible());
    }

    void pagingAndBookSetupFollowTheHost()
    {
        SignedInWindow w;
        QVERIFY(w.signIn());
        // RebuildWorld builds the world without showing the window.
        w.window->RebuildWorld();
        TQueueWorld *world = w.window->World();
        // The first argument governs First and Prior, the second Next and Last: false, true
        // disables the first pair, and true, false the opposite.
        world->EnablePaging(false, true);
        QVERIFY(!w.window->ToolButton(QStringLiteral("btnFirst"))->isEnabled());
        QVERIFY(!w.window->ToolButton(QStringLiteral("btnPrior"))->isEnabled());
        QVERIFY(w.window->ToolButton(QStringLiteral("btnNext"))->isEnabled());
        QVERIFY(w.window->ToolButton(QStringLiteral("btnLast"))->isEnabled());
        world->EnablePaging(true, false);
        QVERIFY(w.window->ToolButton(QStringLiteral("btnPrior"))->isEnabled());
        QVERIFY(!w.window->ToolButton(QStringLiteral("btnLast"))->isEnabled());
        // Disabling book setup must reach both the button and the world's own BookSetupPossible.
        world->EnableBookSetup(false);
        QVERIFY(!w.window->ToolButton(QStringLiteral("btnBookSetup"))->isEnabled());
        QVERIFY(!world->BookSetupPossible());
    }

    void rebuildingReplacesTheHost()
    {
        SignedInWindow w;
        QVERIFY(w.signIn());
        w.window->RebuildWorld();
        const TQueueWorld *first = w.window->World();
        QVERIFY(first);
        // The progress timer runs once a world is built. A second rebuild leaves a new world
        // holding a single layer.
        QVERIFY(w.window->TimerProgress->isActive());
        w.window->RebuildWorld();
        QVERIFY(w.window->World());
        QCOMPARE(w.window->World()->LayerCount(), 1);
    }

    void theCoverHidesTheWindow()
    {
        SignedInWindow w;
        QVERIFY(w.signIn());
        // With UseDeskTop on, showing the window also shows the cover in DeskTopColor, marked
        // JustOpened. A click on the cover hides both it and the window.
        w.centre->Config.UseDeskTop = true;
        w.centre->Config.DeskTopColor = 0x336699;
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        TfrmDesktop *cover = w.window->DesktopForm();
        QVERIFY(cover->isVisible());
        QCOMPARE(cover->Color(), quint32(0x336699));
        QVERIFY(cover->JustOpened);
        QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!w.window->isVisible());
        QVERIFY(!cover->isVisible());
    }

    void theCoverStaysClosedWithoutTheSetting()
    {
        SignedInWindow w;
        QVERIFY(w.signIn());
        w.centre->Config.UseDeskTop = false;
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        // With the setting off, the cover stays hidden even after the window is shown.
        QVERIFY(!w.window->DesktopForm()->isVisible());
    }

    void theLeftStripIsSeeThrough()
    {
        SignedInWindow w;
        // VisibleRegion is checked without showing the window: it leaves out a left strip and the
        // top-right corner, and keeps the page, its edges and the spine at x 12.
        const QRegion visible = w.window->VisibleRegion();
        const int wd = w.window->width();
        const int h = w.window->height();
        QVERIFY(visible.contains(QPoint(100, 100)));
        QVERIFY(visible.contains(QPoint(wd - 5, h - 3))); // the page edges
        QVERIFY(!visible.contains(QPoint(2, 5)));         // the strip, no binding there
        QVERIFY(!visible.contains(QPoint(wd - 1, 2)));    // the cut top-right corner
        QVERIFY(visible.contains(QPoint(12, 300)));       // the spine right of the strip
    }

    // A mode that resizes the window has the host reshape it; the strip must stay cut out.
    void theHostKeepsTheStripSeeThrough()
    {
        SignedInWindow w;
        QVERIFY(w.signIn());
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QTRY_VERIFY(w.window->World());
        w.window->World()->ReshapeWindow();
        // After ReshapeWindow the mask must still leave out the strip and keep the page.
        QVERIFY(!w.window->mask().contains(QPoint(2, 5)));
        QVERIFY(w.window->mask().contains(QPoint(100, 100)));
    }

    void screenshotAfterSignIn()
    {
        SignedInWindow w;
        QVERIFY(w.showSignedIn());
        // The 50 ms wait lets pending events run before the window is drawn into the picture.
        QTest::qWait(50);

        // The picture starts fully transparent, and render is clipped to VisibleRegion. Pixels
        // outside the window's shape therefore keep alpha 0, as checked below.
        QImage picture(w.window->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            w.window->render(&painter, QPoint(), w.window->VisibleRegion());
        }
        const QString folder = qEnvironmentVariable("VOCAMO_BIN_DIR") + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(QStringLiteral("mainwindow.png"));
        QVERIFY(picture.save(file));
        // The page shows the book colour and the left strip stays clear.
        QCOMPARE(qAlpha(picture.pixel(2, 5)), 0);
        QVERIFY(qAlpha(picture.pixel(400, 300)) == 255);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
