// The page base: paging scans and page labels, status labels, the word under a point and
// the colour pens.

#include "support/ModesFixture.h"

#include "controls/Symbols.h"
#include "controls/UpdownEdit.h"
#include "dialogs/LocatePagefrm.h"
#include "platform/SqliteDataset.h"
#include "store/Channels.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTextEdit>
#include <QTimer>

namespace {

// The page-base key commands, by letter, for the command strings of the tables.
int CommandOf(QChar c)
{
    // Each letter maps to a command number. H, E, < and > give the key's code plus 10000, the form
    // in which the host's Perform delivers a key (Home 36 arrives as 10036). The lower-case
    // letters give alias numbers that the rows expect to page like the keys. Any other letter
    // gives 0, which no row uses.
    switch (c.unicode()) {
    case u'H': return 10036; // Home
    case u'E': return 10035; // End
    case u'<': return 10037; // Left
    case u'>': return 10039; // Right
    case u'h': return 100788470;
    case u'e': return -1079199449;
    case u'l': return 2006653847;
    case u'r': return -1573680826;
    default: return 0;
    }
}

} // namespace

class TestQueueStrategy : public QObject
{
    Q_OBJECT

private:
    // A fresh fixture for each test, made in init and dropped in cleanup, so no layer, hook or
    // store row carries over from one test into the next.
    std::unique_ptr<ModesFixture> fx;
    // Every (back, forward) pair the host reports through EnablePaging, in call order. The tests
    // compare only the last pair, which describes the final position after all commands.
    std::vector<std::pair<bool, bool>> navigation;

    // Each entry of pages is one page's sub-page count, as the label rows show: {3, 2} is a page
    // of three sub-pages followed by a page of two. The host takes ownership, and the returned
    // pointer is only good while the layer stays pushed.
    TTestLayer *pushLayer(std::vector<int> pages)
    {
        auto layer = std::make_unique<TTestLayer>(*fx->world, TLayerKind::WordList, std::move(pages));
        TTestLayer *raw = layer.get();
        fx->world->Push(std::move(layer));
        return raw;
    }

    // The name must exist, as the label returned by StatusLabel is dereferenced without a check.
    QString label(const char *name) const
    {
        return fx->world->StatusLabel(QString::fromUtf8(name))->Caption();
    }

private slots:
    void init()
    {
        fx = std::make_unique<ModesFixture>();
        // Stops the test before makeWorld would run on a fixture that failed to set up.
        QVERIFY(fx->ready());
        fx->makeWorld();
        navigation.clear();
        // The hook is set after makeWorld and before any push, so every paging report from the
        // test's layers is captured, including the one made by GoToPage.
        fx->world->Callbacks.EnablePaging = [this](bool back, bool forward) {
            navigation.push_back({back, forward});
        };
    }
    void cleanup() { fx.reset(); }

    void paging_data()
    {
        // Columns: pages holds each page's sub-page count; startPage and startSub go to GoToPage;
        // commands is a string of CommandOf letters performed in order; the rest is the expected
        // final position, page-label caption and last paging pair. The label reads
        // "(sub+1/subcount)page+1", or just page+1 when the page has a single sub-page.
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<int>("startPage");
        QTest::addColumn<int>("startSub");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("pageLabel");
        QTest::addColumn<bool>("canGoBack");
        QTest::addColumn<bool>("canGoForward");

        // With no pages every key leaves the position at 0,0, the label empty and both paging
        // directions off.
        QTest::newRow("no pages, Home and End harmless")
            << QList<int>{} << 0 << 0 << "HE<>" << 0 << 0 << "" << false << false;
        QTest::newRow("one sub-page shows the page only")
            << QList<int>{1, 1, 1} << 1 << 0 << "" << 1 << 0 << "2" << true << true;
        QTest::newRow("second of three sub-pages")
            << QList<int>{3} << 0 << 1 << "" << 0 << 1 << "(2/3)1" << true << true;
        // From 0,0 two Rights step to 0,1 and then 0,2, the last of page 0's three sub-pages,
        // without crossing to page 1.
        QTest::newRow("Right walks the sub-pages")
            << QList<int>{3, 2} << 0 << 0 << ">>" << 0 << 2 << "(3/3)1" << true << true;
        QTest::newRow("Right crosses to the next page")
            << QList<int>{2, 2} << 0 << 1 << ">" << 1 << 0 << "(1/2)2" << true << true;
        // With {1, 2}, position 1,1 is the last sub-page of the last page, so forward is off and
        // Right changes nothing.
        QTest::newRow("Right at the very end stays")
            << QList<int>{1, 2} << 1 << 1 << ">" << 1 << 1 << "(2/2)2" << true << false;
        // Left from 1,0 lands on 0,2, the last of the previous page's three sub-pages, not its
        // first.
        QTest::newRow("Left crosses to the last sub-page before")
            << QList<int>{3, 2} << 1 << 0 << "<" << 0 << 2 << "(3/3)1" << true << true;
        QTest::newRow("Left at the very start stays")
            << QList<int>{2} << 0 << 0 << "<" << 0 << 0 << "(1/2)1" << false << true;
        QTest::newRow("End on an unsplit page goes to its last sub-page")
            << QList<int>{1, 4} << 0 << 0 << "E" << 1 << 3 << "(4/4)2" << true << false;
        QTest::newRow("Home from the end")
            << QList<int>{2, 3} << 1 << 2 << "H" << 0 << 0 << "(1/2)1" << false << true;
        // H goes to 0,0 first, then E goes to page 1's last sub-page, index 2 of 3, shown as
        // "(3/3)2".
        QTest::newRow("End on a split page finds its last sub-page")
            << QList<int>{1, 3} << 1 << 1 << "HE" << 1 << 2 << "(3/3)2" << true << false;
        // The request 9,9 is clamped to the last page, 1, and to its last sub-page, 2 of 3.
        QTest::newRow("requests beyond the ends are clamped")
            << QList<int>{2, 3} << 9 << 9 << "" << 1 << 2 << "(3/3)2" << true << false;
        // The four alias letters performed from 0,0 end on 1,1, and alias 'h' alone brings 1,1
        // back to 0,0 like Home.
        QTest::newRow("aliases page like the keys")
            << QList<int>{2, 3} << 0 << 0 << "errl" << 1 << 1 << "(2/3)2" << true << true;
        QTest::newRow("alias Home") << QList<int>{2, 3} << 1 << 1 << "h" << 0 << 0 << "(1/2)1" << false
                                    << true;
    }
    // The page dialog offers 1..PageCount at the current page; a chosen page is opened.
    void locatePageGoesToTheChosenPage()
    {
        TTestLayer *layer = pushLayer({1, 1, 1, 1, 1});
        layer->GoToPage(1, 0);
        int offeredMax = 0;
        int offeredPosition = 0;
        // LocatePage runs the dialog modally and blocks, so the inspection is queued beforehand.
        // The zero timer fires inside the dialog's event loop, when the dialog is the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TfrmLocatePage *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            offeredMax = dialog->udPageIndex->Max();
            offeredPosition = dialog->udPageIndex->Position();
            dialog->udPageIndex->SetPosition(4);
            dialog->accept();
        });
        layer->LocatePage();
        QCOMPARE(offeredMax, 5);
        // The dialog counts pages from 1, so PageIndex 1 is offered as position 2, and choosing 4
        // opens PageIndex 3 at sub-page 0.
        QCOMPARE(offeredPosition, 2);
        QCOMPARE(layer->PageIndex, 3);
        QCOMPARE(layer->SubPageIndex, 0);
    }

    void locatePageWithoutPagesOpensNothing()
    {
        TTestLayer *layer = pushLayer({});
        bool opened = false;
        // If a modal dialog did open, this timer records and closes it, so the test fails instead
        // of hanging. qWait(250) lets the 200 ms timer fire before the check.
        QTimer::singleShot(200, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        layer->LocatePage();
        QTest::qWait(250);
        QVERIFY(!opened);
    }

    void paging()
    {
        QFETCH(QList<int>, pages);
        QFETCH(int, startPage);
        QFETCH(int, startSub);
        QFETCH(QString, commands);
        QFETCH(int, page);
        QFETCH(int, sub);
        QFETCH(QString, pageLabel);
        QFETCH(bool, canGoBack);
        QFETCH(bool, canGoForward);

        TTestLayer *layer = pushLayer(std::vector<int>(pages.begin(), pages.end()));
        layer->GoToPage(startPage, startSub);
        // Every letter is performed on the layer itself with flags 0, not routed through the host.
        for (QChar c : commands)
            layer->Perform(CommandOf(c), 0);
        QCOMPARE(layer->PageIndex, page);
        QCOMPARE(layer->SubPageIndex, sub);
        QCOMPARE(label("页数"), pageLabel);
        // The total-pages label shows the number of pages and stays empty when there are none.
        QCOMPARE(label("总页数"), pages.isEmpty() ? QString() : QString::number(pages.size()));
        // GoToPage or the commands must have produced at least one paging report.
        QVERIFY(!navigation.empty());
        QCOMPARE(navigation.back(), std::make_pair(canGoBack, canGoForward));
        // A layer may not have painted at all, so the last painted position is compared only when
        // one exists.
        if (!layer->Painted.empty())
            QCOMPARE(layer->Painted.back(), std::make_pair(page, sub));
    }

    void advance_data()
    {
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<int>("startPage");
        QTest::addColumn<int>("startSub");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("sub");
        QTest::addColumn<int>("exhausted");
        // Advance prefers the next sub-page and otherwise goes to the previous one. With {2,1},
        // from 0,0 it goes forward to 0,1, and from 1,0, which has no later sub-page, it goes back
        // to 0,1. With {1} there is nowhere to go: the position stays and one exhaustion is
        // counted.
        QTest::newRow("next first") << QList<int>{2, 1} << 0 << 0 << 0 << 1 << 0;
        QTest::newRow("then previous") << QList<int>{2, 1} << 1 << 0 << 0 << 1 << 0;
        QTest::newRow("nothing left") << QList<int>{1} << 0 << 0 << 0 << 0 << 1;
    }
    void advance()
    {
        QFETCH(QList<int>, pages);
        QFETCH(int, startPage);
        QFETCH(int, startSub);
        QFETCH(int, page);
        QFETCH(int, sub);
        QFETCH(int, exhausted);
        TTestLayer *layer = pushLayer(std::vector<int>(pages.begin(), pages.end()));
        layer->GoToPage(startPage, startSub);
        layer->Advance();
        QCOMPARE(layer->PageIndex, page);
        QCOMPARE(layer->SubPageIndex, sub);
        QCOMPARE(layer->ExhaustedCount, exhausted);
    }

    void clearStatusKeepsTitleAndMode()
    {
        TTestLayer *layer = pushLayer({1});
        layer->SetStatus(QStringLiteral("记忆状态"), QStringLiteral("熟悉"));
        layer->SetStatus(QStringLiteral("没有的标签"), QStringLiteral("x")); // ignored
        // ClearStatus empties the study labels but leaves the book-status label with the text the
        // layer set when it was pushed.
        layer->ClearStatus();
        QCOMPARE(label("记忆状态"), QString());
        QCOMPARE(label("书本状态"), QStringLiteral("测试1"));
    }

    void setStatusWidths()
    {
        TTestLayer *layer = pushLayer({1});
        // An explicit width is applied to the label as given.
        layer->SetStatus(QStringLiteral("记忆分值"), QStringLiteral("1->2"), 123);
        QCOMPARE(fx->world->StatusLabel(QStringLiteral("记忆分值"))->width(), 123);
        // Without a width, the label takes the Width of the layout element with the same name
        // prefixed by "提示".
        layer->SetStatus(QStringLiteral("记忆分值"), QStringLiteral("1->2"));
        QCOMPARE(fx->world->StatusLabel(QStringLiteral("记忆分值"))->width(),
                 fx->world->LayoutElements().Find(QStringLiteral("提示记忆分值"))->Width);
    }

    void arrangePlacesTheGrid_data()
    {
        QTest::addColumn<bool>("toolPanel");
        QTest::addColumn<QRect>("grid");
        // Form 1000x600: the grid starts at x 45 and is 74 pixels narrower than the form (926).
        // The tool panel moves the top from 50 to 74 and takes the same 24 pixels off the height
        // (476 instead of 500).
        QTest::newRow("with tool panel") << true << QRect(45, 74, 1000 - 74, 600 - 124);
        QTest::newRow("without") << false << QRect(45, 50, 1000 - 74, 600 - 100);
    }
    void arrangePlacesTheGrid()
    {
        QFETCH(bool, toolPanel);
        QFETCH(QRect, grid);
        // The config is set before pushLayer, so the arrangement done by the push uses this size
        // and this panel choice.
        fx->centre->Config.FormWidth = 1000;
        fx->centre->Config.FormHeight = 600;
        fx->centre->Config.ShowTipPanel = toolPanel;
        pushLayer({1});
        QCOMPARE(fx->world->Grid()->geometry(), grid);
        QCOMPARE(fx->world->Tools().Panel()->isVisibleTo(fx->window.get()), toolPanel);
        // The bottom row starts at the grid's left edge, 12 pixels under the grid, its ten
        // labels (80 wide) spread with the gap round((926 + 10 - 800) / 9) = 15.
        QWidget *first = fx->world->Control(QStringLiteral("提示书本状态"));
        QWidget *second = fx->world->Control(QStringLiteral("提示显示状态"));
        QWidget *last = fx->world->Control(QStringLiteral("提示总页数"));
        QCOMPARE(first->x(), grid.left());
        // QRect::bottom() is top + height - 1, hence the +1 before the 12-pixel gap.
        QCOMPARE(first->y(), grid.bottom() + 1 + 12);
        QCOMPARE(second->x(), grid.left() + 80 + 15);
        QCOMPARE(last->x(), grid.left() + 9 * (80 + 15));
        QCOMPARE(last->height(), 19);
    }

    void wordAtPoint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prefix"); // the point lies just after this text
        QTest::addColumn<QString>("expected");
        // Each row places the point over the middle of the character that follows prefix in the
        // text as drawn. "over the blank" lands on the second space, "over Chinese" on a Chinese
        // character, and in "(don't)" the point on 'o' gives "don" because the apostrophe ends the
        // word. The "$$" markers are not drawn and are removed from the returned word.
        QTest::newRow("inside a word") << "hello world"
                                       << "hello wor"
                                       << "world";
        QTest::newRow("first letter") << "hello world"
                                      << ""
                                      << "hello";
        QTest::newRow("over the blank") << "hello   world"
                                        << "hello "
                                        << "";
        QTest::newRow("over Chinese") << "苹果 apple"
                                      << "苹"
                                      << "";
        QTest::newRow("markers removed") << "ab$$cd ef"
                                         << "a"
                                         << "abcd";
        QTest::newRow("punctuation ends the word") << "(don't)"
                                                   << "(d"
                                                   << "don";
    }
    void wordAtPoint()
    {
        QFETCH(QString, text);
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        TTestLayer *layer = pushLayer({1});
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(16);
        const QFontMetrics metrics(font);
        QString shown = text;
        // The point is measured on the text as drawn, so the markers are removed here too.
        // Otherwise, in "ab$$cd" rows the x would fall on a different character than the one
        // intended.
        shown.remove(QStringLiteral("$$"));
        const int x =
            metrics.horizontalAdvance(prefix) + metrics.horizontalAdvance(shown.at(prefix.size())) / 2;
        // Vertical middle of the first line, 4 pixels below the top.
        const QPoint point(x, 4 + metrics.height() / 2);
        QCOMPARE(layer->WordAtPoint(400, 60, &font, text, point, 0), expected);
    }

    void wordAtPointWithIndent()
    {
        TTestLayer *layer = pushLayer({1});
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(16);
        const QFontMetrics metrics(font);
        // With an indent of 100 the text starts at x 100, so the middle of "h" is 100 plus half
        // its advance. The x of 50 used below lies inside the indent and finds no word.
        const QPoint point(100 + metrics.horizontalAdvance(QStringLiteral("h")) / 2,
                           4 + metrics.height() / 2);
        QCOMPARE(layer->WordAtPoint(500, 60, &font, QStringLiteral("hello"), point, 100),
                 QStringLiteral("hello"));
        QCOMPARE(layer->WordAtPoint(500, 60, &font, QStringLiteral("hello"), QPoint(50, point.y()), 100),
                 QString());
    }

    void choosingAPenMakesItRankOne()
    {
        const int user = fx->centre->CurrentUser->UserId;
        TAdoChannel &channel = *fx->centre->Channel;
        // Three pens of the current user ranked 1 to 3, and one pen of another user (user + 1)
        // also ranked 1, to show that re-ranking is limited to the current UserID.
        QVERIFY(channel.Execute(QString::asprintf(
            "insert into ColorPen(UserID, ID, Title, PenColor, Sequence) values (%d, 1, 'a', 255, 1), "
            "(%d, 2, 'b', 65280, 2), (%d, 3, 'c', 16711680, 3), (%d, 4, 'other', 255, 1)",
            user, user, user, user + 1)));
        TTestLayer *layer = pushLayer({1});
        // Choosing pen 3's colour stores it as the config pen and moves pen 3 to rank 1, while
        // pens 1 and 2 shift down to 2 and 3.
        layer->ChoosePen(16711680);
        QCOMPARE(fx->centre->Config.PenColor, 16711680u);
        SqliteDataset *ds = channel.Query(QStringLiteral("select ID, Sequence from ColorPen order by ID"));
        QVERIFY(ds);
        QList<int> ranks;
        for (ds->first(); !ds->eof(); ds->next())
            ranks << ds->fieldByName("Sequence").asInteger();
        QCOMPARE(ranks, (QList<int>{2, 3, 1, 1})); // the other user's pen is untouched
    }

    void newPenWithAQuoteInItsName()
    {
        TTestLayer *layer = pushLayer({1});
        // A title with a single quote must be stored intact. Each added pen takes rank 1 and
        // pushes the earlier ones down, so "red" ends first and "it's green" second with Sequence
        // 2.
        QVERIFY(layer->AddPen(0x00FF00, QStringLiteral("it's green")));
        QVERIFY(layer->AddPen(0x0000FF, QStringLiteral("red")));
        // A title of blanks only is refused and adds no row.
        QVERIFY(!layer->AddPen(0x0000FF, QStringLiteral("   ")));
        SqliteDataset *ds = fx->centre->Channel->Query(
            QStringLiteral("select Title, Sequence from ColorPen order by Sequence"));
        QVERIFY(ds);
        ds->first();
        QCOMPARE(ds->fieldByName("Title").asText(), QStringLiteral("red"));
        ds->next();
        QCOMPARE(ds->fieldByName("Title").asText(), QStringLiteral("it's green"));
        QCOMPARE(ds->fieldByName("Sequence").asInteger(), 2);
    }

    void penMenuListsThePens()
    {
        const int user = fx->centre->CurrentUser->UserId;
        // Seven pens ranked 1 to 7 give seven pen items in rank order ("p0" first), followed by
        // three fixed items that end with the manage entry.
        for (int i = 0; i < 7; ++i)
            QVERIFY(fx->centre->Channel->Execute(QString::asprintf(
                "insert into ColorPen(UserID, ID, Title, PenColor, Sequence) values (%d, %d, 'p%d', %d, %d)",
                user, i + 1, i, 100 + i, i + 1)));
        TTestLayer *layer = pushLayer({1});
        layer->BuildPenMenu();
        layer->BuildPenMenu(); // twice: the top-level pen items do not pile up
        QMenu *context = fx->foundation->ContextMenu();
        // Context item 9 carries the pen submenu.
        QMenu *submenu = fx->foundation->ContextItem(9)->menu();
        QVERIFY(submenu);
        QCOMPARE(submenu->actions().size(), 7 + 3);
        QCOMPARE(submenu->actions().first()->text(), QStringLiteral("p0"));
        QCOMPARE(submenu->actions().last()->text(), QStringLiteral("管理荧光笔"));
        // The second build replaces the added items instead of appending, so the count stays at
        // the twelve base items plus the six added ones.
        QCOMPARE(context->actions().size(), 12 + 1 + 5);
    }
};

QTEST_MAIN(TestQueueStrategy)
#include "tst_queuestrategy.moc"
