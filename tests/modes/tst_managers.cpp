// The pen and tip managers on a copy of the sample store: reordering by drop (and by Ctrl+Up
// and Ctrl+Down), renaming, deleting, showing and hiding, each stored at once; and the
// hosts that open them.

#include "support/DialogHelpers.h"
#include "support/ModesFixture.h"

#include "controls/Constant.h"
#include "dialogs/DropList.h"
#include "dialogs/ManageColorPenfrm.h"
#include "dialogs/ManageTipsfrm.h"
#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "store/ColourPens.h"
#include "store/TipSettings.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Reads one column of every top-level row, top to bottom, as integers. The tests use column 1 for
// pen IDs and column 3 for sequences. Text that is not a number reads as 0, as QString::toInt
// does.
QList<int> Ids(const QTreeWidget *list, int column)
{
    QList<int> ids;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        ids << list->topLevelItem(row)->text(column).toInt();
    return ids;
}

} // namespace

class TestManagers : public QObject
{
    Q_OBJECT

private:
    // Recreated by init before each test and dropped by cleanup after it, so every test starts
    // from its own fresh copy of the sample store and earlier tests' pens or tip changes never
    // leak in.
    std::unique_ptr<ModesFixture> m_fx;

    TAdoChannel *channel() { return m_fx->centre->Channel.get(); }
    int user() { return m_fx->centre->CurrentUser->UserId; }

    // Pens 1..6 of the user with sequences 1..6 (pen i is "笔i", colour i * 0x101010).
    void addPens()
    {
        // Sequence equals ID, so storage order and ID order start out the same: pen 1 has colour
        // 0x101010, and pen 6 has 0x606060 at sequence 6.
        for (int id = 1; id <= 6; ++id)
            QVERIFY(channel()->Execute(QStringLiteral("insert into ColorPen(UserID, ID, Title, PenColor, "
                                                      "Sequence) values(%1, %2, '笔%2', %3, %2)")
                                           .arg(user())
                                           .arg(id)
                                           .arg(id * 0x101010)));
    }

    // (ID, Sequence) of the user's pens by sequence.
    QList<QPair<int, int>> storedPens()
    {
        QList<QPair<int, int>> pens;
        for (const TColourPens::TPenRow &pen : TColourPens(channel(), user()).All())
            pens << qMakePair(pen.Id, pen.Sequence);
        return pens;
    }

    // Clears first, so the selection is exactly the listed rows. Every row index must be below the
    // list's top-level item count.
    static void selectRows(QTreeWidget *list, const QList<int> &rows)
    {
        list->clearSelection();
        for (const int row : rows)
            list->topLevelItem(row)->setSelected(true);
    }

private slots:
    // Qt's test mode moves the standard writable locations to test folders, so settings written
    // during the run stay apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_fx = std::make_unique<ModesFixture>();
        QVERIFY(m_fx->ready());
    }

    void cleanup() { m_fx.reset(); }

    // Each row gives a row count, the selected row indices and the target index, where a target
    // equal to count means the end. The expected order lists old indices. For example, with 6
    // rows, moving rows 2 and 4 before row 1 keeps their relative order and gives 0, 2, 4, 1, 3,
    // 5. A target that is itself selected leaves the order as it was.
    void moveBefore_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<std::vector<int>>("selected");
        QTest::addColumn<int>("target");
        QTest::addColumn<std::vector<int>>("order");
        QTest::newRow("two rows before an earlier one")
            << 6 << std::vector<int>{2, 4} << 1 << std::vector<int>{0, 2, 4, 1, 3, 5};
        QTest::newRow("before a later one") << 4 << std::vector<int>{0} << 3 << std::vector<int>{1, 2, 0, 3};
        QTest::newRow("to the end") << 4 << std::vector<int>{1} << 4 << std::vector<int>{0, 2, 3, 1};
        QTest::newRow("to the front") << 3 << std::vector<int>{2} << 0 << std::vector<int>{2, 0, 1};
        QTest::newRow("onto a selected row: unchanged")
            << 3 << std::vector<int>{0, 1} << 1 << std::vector<int>{0, 1, 2};
    }

    void moveBefore()
    {
        QFETCH(int, count);
        QFETCH(std::vector<int>, selected);
        QFETCH(int, target);
        QFETCH(std::vector<int>, order);
        // MoveBefore is checked on its own here, as a function of indices only, with no dialog or
        // store.
        QCOMPARE(MoveBefore(count, selected, target), order);
    }

    void penDesign()
    {
        addPens();
        TfrmManageColorPen dialog(channel(), user(), m_fx->window.get());
        dialog.LoadPens();
        dialog.show();
        // Waits until the dialog is really shown, so its size and the screenshot reflect the
        // laid-out window.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("维护荧光笔"));
        QCOMPARE(dialog.size(), QSize(424, 463));
        // Rows come in sequence order. Column 1 holds the ID and column 2 the title, and column 0
        // carries an icon.
        QCOMPARE(Ids(dialog.ListView1, 1), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(dialog.ListView1->topLevelItem(2)->text(2), QStringLiteral("笔3"));
        QVERIFY(!dialog.ListView1->topLevelItem(0)->icon(0).isNull());
        QVERIFY(dialog.btnClose->isDefault());
        QVERIFY(SaveDialogScreenshot(&dialog, QStringLiteral("manage-pens")));
        // Esc closes it with OK, like its close button.
        QTest::keyClick(dialog.ListView1, Qt::Key_Escape);
        // Escape must end the dialog as accepted, not rejected, so a host that checks the result
        // sees a normal close.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Pens 3 and 5 are dropped on pen 2 and land before it in their own order. The sequence column
    // is then renumbered 1 to 6 in the new row order. The store matches at once: pen 3 has
    // sequence 2, pen 5 has 3 and pen 2 has 4.
    void dropPensBeforeAnother()
    {
        addPens();
        TfrmManageColorPen dialog(channel(), user());
        dialog.LoadPens();
        selectRows(dialog.ListView1, {2, 4}); // pens 3 and 5
        QTreeWidgetItem *pen2 = dialog.ListView1->topLevelItem(1);
        QVERIFY(dialog.CanDropOn(pen2));
        // CanDropOn refuses a selected row as target, here row 2 (pen 3), and refuses no row at
        // all.
        QVERIFY(!dialog.CanDropOn(dialog.ListView1->topLevelItem(2)));
        QVERIFY(!dialog.CanDropOn(nullptr));
        dialog.DropOn(pen2);
        QCOMPARE(Ids(dialog.ListView1, 1), (QList<int>{1, 3, 5, 2, 4, 6}));
        QCOMPARE(Ids(dialog.ListView1, 3), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(storedPens(), (QList<QPair<int, int>>{{1, 1}, {3, 2}, {5, 3}, {2, 4}, {4, 5}, {6, 6}}));
        // The moved rows stay selected; a drop on one of them is refused.
        QCOMPARE(dialog.ListView1->SelectedRows(), (std::vector<int>{1, 2}));
        dialog.DropOn(dialog.ListView1->topLevelItem(1));
        QCOMPARE(Ids(dialog.ListView1, 1), (QList<int>{1, 3, 5, 2, 4, 6}));
    }

    // Ctrl+Up on row 3 (pen 4) swaps it with pen 3 above, giving 1, 2, 4, 3, 5, 6. Ctrl+Down on
    // rows 4 and 5 changes nothing, because row 5 is already last. Ctrl+Down on pen 1 swaps it
    // with pen 2, and the store shows pen 2 at sequence 1 and pen 1 at 2.
    void pensByKeyboard()
    {
        addPens();
        TfrmManageColorPen dialog(channel(), user());
        dialog.LoadPens();
        selectRows(dialog.ListView1, {3});
        QTest::keyClick(dialog.ListView1, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(Ids(dialog.ListView1, 1), (QList<int>{1, 2, 4, 3, 5, 6}));
        selectRows(dialog.ListView1, {4, 5});
        QTest::keyClick(dialog.ListView1, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(Ids(dialog.ListView1, 1), (QList<int>{1, 2, 4, 3, 5, 6}));
        selectRows(dialog.ListView1, {0});
        QTest::keyClick(dialog.ListView1, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(storedPens().first(), qMakePair(2, 1));
        QCOMPARE(storedPens().at(1), qMakePair(1, 2));
    }

    void deletePens()
    {
        addPens();
        TfrmManageColorPen dialog(channel(), user());
        dialog.LoadPens();
        int asked = 0;
        bool answer = false;
        // The confirmation prompt is replaced by a lambda that counts questions and returns the
        // answer the test sets.
        dialog.Ask = [&](const QString &text) {
            ++asked;
            // QCOMPARE returns from the function it sits in when it fails. It therefore runs
            // inside a void lambda, because the prompt lambda must return a bool.
            [&] { QCOMPARE(text.trimmed(), QStringLiteral("确认删除选定的荧光笔？")); }();
            return answer;
        };
        // With nothing selected, delete asks nothing and removes nothing.
        dialog.btnDeleteClick();
        QCOMPARE(asked, 0);
        selectRows(dialog.ListView1, {1, 4});
        dialog.btnDeleteClick();
        QCOMPARE(asked, 1);
        // A "no" answer leaves all six pens stored.
        QCOMPARE(storedPens().size(), 6);
        answer = true;
        // The real button click with a "yes" answer removes rows 1 and 4, which are pens 2 and 5,
        // from both the list and the store.
        QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);
        QCOMPARE(Ids(dialog.ListView1, 1), (QList<int>{1, 3, 4, 6}));
        // The others keep their sequences.
        QCOMPARE(storedPens(), (QList<QPair<int, int>>{{1, 1}, {3, 3}, {4, 4}, {6, 6}}));
    }

    // Each row gives what is typed and the title expected afterwards. Blank input keeps the old
    // title "笔2". Single and double quotes are removed before anything is stored.
    void renamePens_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::newRow("a new name") << "柠檬黄"
                                    << "柠檬黄";
        QTest::newRow("blank: nothing changes") << "   "
                                                << "笔2";
        QTest::newRow("quotes never reach the store") << "O'Neil \"x\""
                                                      << "ONeil x";
    }

    // Through the program's own input box.
    void renamePens()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        addPens();
        TfrmManageColorPen dialog(channel(), user(), m_fx->window.get());
        dialog.LoadPens();
        selectRows(dialog.ListView1, {1, 3});
        QString shown;
        // The handler is set before the click that opens the input box. It records the prefilled
        // text, replaces it with the typed text and confirms with Return.
        WhenModal<QDialog>([&](QDialog *box) {
            auto *edit = box->findChild<QLineEdit *>(QStringLiteral("edtText"));
            QVERIFY(edit);
            shown = edit->text();
            edit->selectAll();
            edit->insert(typed); // as typed: the box drops quotes from anything put in
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(dialog.btnUpdate, Qt::LeftButton);
        // The box is prefilled with the first selected pen's title.
        QCOMPARE(shown, QStringLiteral("笔2"));
        QCOMPARE(dialog.ListView1->topLevelItem(1)->text(2), title);
        QCOMPARE(TColourPens(channel(), user()).All().at(1).Title, title);
        // Only the first selected pen is renamed. Pen 4 is selected too but keeps its title.
        QCOMPARE(TColourPens(channel(), user()).All().at(3).Title, QStringLiteral("笔4"));
    }

    // Renames straight through the store with a title that holds a quote and SQL text. All six
    // rows stay, and the title is kept character for character. A title of only a space makes
    // Rename return false.
    void storeRenameIsQuoteSafe()
    {
        addPens();
        TColourPens pens(channel(), user());
        QVERIFY(pens.Rename(2, QStringLiteral("it's'); delete from ColorPen; --")));
        QCOMPARE(pens.All().size(), size_t(6));
        QCOMPARE(pens.All().at(1).Title, QStringLiteral("it's'); delete from ColorPen; --"));
        QVERIFY(!pens.Rename(2, QStringLiteral(" ")));
    }

    // The pen menu's "管理荧光笔" opens the manager over the user's pens.
    void managePensFromTheMode()
    {
        addPens();
        // A test layer is pushed onto the world so that its pen menu action can open the manager.
        TQueueWorld &world = m_fx->makeWorld();
        auto layer = std::make_unique<TTestLayer>(world);
        TTestLayer *mode = layer.get();
        world.Push(std::move(layer));
        int rows = 0;
        // The manager is modal, so the handler counts its rows and closes it. ManagePens then
        // returns, and the count can be checked.
        WhenModal<TfrmManageColorPen>([&](TfrmManageColorPen *dialog) {
            rows = dialog->ListView1->topLevelItemCount();
            dialog->btnClose->click();
        });
        mode->ManagePens();
        QCOMPARE(rows, 6);
    }

    // LayerIdOf reads the number inside the brackets at the end of an entry. A missing number or
    // missing brackets give 0, for example "主观层(28)" gives 28 and "层(x)" gives 0.
    void layerEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("layer");
        QTest::newRow("layer 1") << "单词英中层(1)" << 1;
        QTest::newRow("two digits") << "主观层(28)" << 28;
        QTest::newRow("no number") << "层(x)" << 0;
        QTest::newRow("no brackets") << "层" << 0;
    }

    void layerEntries()
    {
        QFETCH(QString, entry);
        QFETCH(int, layer);
        QCOMPARE(TfrmManageTips::LayerIdOf(entry), layer);
    }

    void tipDesign()
    {
        TfrmManageTips dialog(channel(), user(), 0xF0CAA6, m_fx->window.get());
        // Changed is set before showing so that the check after exposure proves opening the dialog
        // clears it.
        dialog.Changed = true;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("维护帮助"));
        QCOMPARE(dialog.size(), QSize(606, 467));
        QVERIFY(!dialog.Changed);
        QCOMPARE(dialog.ListBox1->count(), 12);
        QStringList entries;
        for (int row = 0; row < dialog.ListBox1->count(); ++row)
            entries << dialog.ListBox1->item(row)->text();
        QCOMPARE(entries.first(), QStringLiteral("单词英中层(1)"));
        QCOMPARE(entries.last(), QStringLiteral("主观层(28)"));
        QList<int> layers;
        for (const QString &entry : entries)
            layers << TfrmManageTips::LayerIdOf(entry);
        // The twelve entries cover these layers in this order. The list starts at layer 1 and ends
        // at layer 28.
        QCOMPARE(layers, (QList<int>{1, 2, 5, 6, 11, 14, 15, 16, 25, 26, 27, 28}));
        QCOMPARE(dialog.LayerId, 1);
        // On opening, layer 1 is current, and its tip list has one row per stored tip setting of
        // that layer.
        QCOMPARE(dialog.ListView1->topLevelItemCount(), int(TTipSettings(channel(), user()).Rows(1).size()));
        QVERIFY(dialog.ListView1->topLevelItemCount() > 2);
        QVERIFY(!dialog.btn1->isVisible());
        QVERIFY(SaveDialogScreenshot(&dialog, QStringLiteral("manage-tips")));
        // Choosing another layer loads it.
        dialog.ListBox1->setCurrentRow(2);
        // Row 2 of the layer list is layer 5, so changing the current row alone switches LayerId
        // and reloads the tips.
        QCOMPARE(dialog.LayerId, 5);
        QTest::keyClick(dialog.ListBox1, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void showAndHideTips()
    {
        TfrmManageTips dialog(channel(), user(), 0xFFFFFF);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // With nothing selected, hiding changes nothing and Changed stays false.
        dialog.btnUnVisibleClick();
        QVERIFY(!dialog.Changed);
        selectRows(dialog.ListView1, {0, 2});
        QTest::mouseClick(dialog.btnUnVisible, Qt::LeftButton);
        QVERIFY(dialog.Changed);
        // Hiding rewrites the visibility text in column 2 and stores the change at once, here for
        // rows 0 and 2 of layer 1.
        QCOMPARE(dialog.ListView1->topLevelItem(0)->text(2), QStringLiteral("不可视"));
        const std::vector<TTipSettings::TTipRow> rows = TTipSettings(channel(), user()).Rows(1);
        QVERIFY(!rows[0].Visible);
        QVERIFY(!rows[2].Visible);
        // Rows 0 and 2 are still selected, so showing makes both visible again. Row 2 is checked
        // in the list and in the store.
        QTest::mouseClick(dialog.btnVisible, Qt::LeftButton);
        QCOMPARE(dialog.ListView1->topLevelItem(2)->text(2), QStringLiteral("可视"));
        QVERIFY(TTipSettings(channel(), user()).Rows(1)[2].Visible);
    }

    // Tips 1 and 2 are dropped on tip 0. Rotating the first three keys gives the expected stored
    // order [k1, k2, k0], and the rest are unchanged.
    void reorderTips()
    {
        TfrmManageTips dialog(channel(), user(), 0xFFFFFF);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        std::vector<int> keys;
        for (const TTipSettings::TTipRow &row : TTipSettings(channel(), user()).Rows(1))
            keys.push_back(row.LayerKey);
        QVERIFY(keys.size() >= 3);
        selectRows(dialog.ListView1, {1, 2});
        // A tip dropped on a selected tip is refused.
        QVERIFY(!dialog.CanDropOn(dialog.ListView1->topLevelItem(2)));
        QVERIFY(!dialog.CanDropOn(nullptr));
        QVERIFY(dialog.CanDropOn(dialog.ListView1->topLevelItem(0)));
        dialog.DropOn(dialog.ListView1->topLevelItem(0));
        QVERIFY(dialog.Changed);
        std::vector<int> expected = keys;
        std::rotate(expected.begin(), expected.begin() + 1, expected.begin() + 3);
        std::vector<int> stored;
        for (const TTipSettings::TTipRow &row : TTipSettings(channel(), user()).Rows(1))
            stored.push_back(row.LayerKey);
        QCOMPARE(stored, expected);
        // Tip sequences are stored in Sequence1 of PressCount and start at 0, unlike pen
        // sequences, which start at 1.
        SqliteDataset *first = channel()->Query(
            QStringLiteral(
                "select Sequence1 from PressCount where UserID = %1 and LayerID = 1 and LayerKey = %2")
                .arg(user())
                .arg(expected.front()));
        QVERIFY(first);
        // Moves to the first result row before the field is read.
        first->first();
        QCOMPARE(first->fieldByName("Sequence1").asInteger(), 0);
    }

    // After the manager changed something the host rebuilds the layer's tips.
    void hostRebuildsTheTips()
    {
        TQueueWorld &world = m_fx->makeWorld();
        TUser *user = m_fx->centre->CurrentUser;
        // The count of layer 1's tips before the manager runs. The handler below hides exactly one
        // of them.
        const size_t before = user->LayerTips(1, false).size();
        WhenModal<TfrmManageTips>([](TfrmManageTips *dialog) {
            for (int row = 0; row < dialog->ListView1->topLevelItemCount(); ++row) {
                QTreeWidgetItem *item = dialog->ListView1->topLevelItem(row);
                // Picks only the first row whose visibility column reads "可视", so exactly one tip
                // is hidden before closing.
                if (item->text(TfrmManageTips::VisibleColumn) == QStringLiteral("可视")) {
                    item->setSelected(true);
                    break;
                }
            }
            dialog->btnUnVisible->click();
            dialog->btnClose->click();
        });
        world.ToolbarCommand(11);
        // After the command returns, the host's tip list for layer 1 is one shorter, which shows
        // it was rebuilt from the store.
        QCOMPARE(user->LayerTips(1, false).size(), before - 1);
    }
};

// Generates main for the test class. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestManagers)
#include "tst_managers.moc"
