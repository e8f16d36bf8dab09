// The interface designer over the host's layout elements on a copy of the sample store:
// the controls it shows for an element, the live changes of the labels and of the window,
// and the host's OK (stored for the user) and Cancel (the stored layout back).

#include "support/DialogHelpers.h"
#include "support/ModesFixture.h"

#include "controls/ElementLayout.h"
#include "controls/Symbols.h"
#include "controls/UpdownEdit.h"
#include "dialogs/DesignInterfacefrm.h"
#include "store/User.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

// Each test builds a host with a test layer on a 900 by 760 window and fills the designer with the
// host's layout elements. The dialog's Rearrange and Preview callbacks are counted.
class TestDesignInterface : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ModesFixture> m_fx;
    // The dialog is a child of the fixture's window, so it must be freed first (see cleanup).
    std::unique_ptr<TfrmDesignInterface> m_dialog;
    int m_rearranged = 0;
    int m_previews = 0;

    TQueueWorld &world() { return *m_fx->world; }
    // Element and control share the name shown in the designer's list.
    TInterfaceObject *element(const QString &name) { return world().Status().Element(name); }
    TCustomSymbol *label(const QString &name) { return qobject_cast<TCustomSymbol *>(world().Control(name)); }

    // Linear search by item text; -1 when no row carries the name.
    int rowOf(const QString &name) const
    {
        for (int row = 0; row < m_dialog->lbInterface->count(); ++row) {
            if (m_dialog->lbInterface->item(row)->text() == name)
                return row;
        }
        return -1;
    }

    // Clears first, so only the given names end up selected. An unknown name fails the check with
    // that name in the message.
    void select(const QStringList &names)
    {
        m_dialog->lbInterface->clearSelection();
        for (const QString &name : names) {
            const int row = rowOf(name);
            QVERIFY2(row >= 0, qPrintable(name));
            m_dialog->lbInterface->item(row)->setSelected(true);
        }
    }

    // Select all and Backspace empty the edit; the digits are then typed one at a time as a user
    // would. Values between keystrokes, such as 5 and 50 for 500, reach the element too.
    static void typeInto(TUpdownEdit *edit, const QString &text)
    {
        edit->Edit()->setFocus();
        edit->Edit()->selectAll();
        QTest::keyClick(edit->Edit(), Qt::Key_Backspace);
        QTest::keyClicks(edit->Edit(), text);
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_fx = std::make_unique<ModesFixture>();
        QVERIFY(m_fx->ready());
        // The size the Cancel test expects back; it is set before the host is built.
        m_fx->window->resize(900, 760);
        m_fx->window->show();
        TQueueWorld &host = m_fx->makeWorld();
        host.Push(std::make_unique<TTestLayer>(host));
        host.Arrange();
        // Built as a child of the window. Elements are added before the callbacks and counters are
        // set and before show, which selects the first element.
        m_dialog = std::make_unique<TfrmDesignInterface>(m_fx->window.get());
        for (const auto &[name, item] : host.LayoutElements())
            m_dialog->AddElement(name, item.get());
        m_rearranged = 0;
        m_previews = 0;
        // The counters stand in for the host's work: Rearrange follows window size changes and
        // Preview follows the interface colour.
        m_dialog->Rearrange = [this] { ++m_rearranged; };
        m_dialog->Preview = [this] { ++m_previews; };
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }

    void cleanup()
    {
        // Freed before the fixture. Qt deletes children with their parent, so freeing the window
        // first would delete the dialog under the unique_ptr.
        m_dialog.reset();
        m_fx.reset();
    }

    void design()
    {
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("设计界面"));
        QCOMPARE(m_dialog->size(), QSize(427, 408));
        QCOMPARE(m_dialog->lbInterface->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(m_dialog->btnOK->isDefault());
        // Opening selects the first element and shows it.
        QCOMPARE(m_dialog->lbInterface->currentRow(), 0);
        QVERIFY(m_dialog->lbInterface->item(0)->isSelected());
        QCOMPARE(m_dialog->udWidth->Position(), m_dialog->ElementAt(0)->Width);
        QVERIFY(rowOf(QStringLiteral("主界面")) >= 0);
        QCOMPARE(m_dialog->udLeft->Tag(), 1);
        QCOMPARE(m_dialog->udTop->Tag(), 2);
        QCOMPARE(m_dialog->udWidth->Tag(), 3);
        QCOMPARE(m_dialog->udHeight->Tag(), 4);
        // Selects the window row before the picture so the position controls show in it.
        select({QStringLiteral("主界面")});
        QVERIFY(SaveDialogScreenshot(m_dialog.get(), QStringLiteral("design-interface")));
    }

    void positionControlsOnlyForTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::newRow("status label") << "提示页数" << false;
        QTest::newRow("decoration line") << "装饰线2" << false;
        QTest::newRow("main window") << "主界面" << true;
    }

    void positionControlsOnlyForTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(bool, shown);
        select({name});
        // Left, top, height and the two size buttons show only for the window. Width always shows,
        // and both up-downs hold the element's values even while hidden.
        for (QWidget *control : std::initializer_list<QWidget *>{
                 m_dialog->udLeft, m_dialog->lblLeft, m_dialog->udTop, m_dialog->lblTop, m_dialog->udHeight,
                 m_dialog->lblHeight, m_dialog->btnStandard, m_dialog->btnFullScreen})
            QCOMPARE(control->isVisible(), shown);
        QVERIFY(m_dialog->udWidth->isVisible());
        QCOMPARE(m_dialog->udWidth->Position(), element(name)->Width);
        QCOMPARE(m_dialog->udLeft->Position(), element(name)->Left);
    }

    void standardSize()
    {
        select({QStringLiteral("主界面")});
        QTest::mouseClick(m_dialog->btnStandard, Qt::LeftButton);
        // Standard size is applied to the window at once and written back to the element.
        QCOMPARE(m_fx->window->size(), QSize(712, 718));
        QCOMPARE(element(QStringLiteral("主界面"))->Width, 712);
        QCOMPARE(element(QStringLiteral("主界面"))->Height, 718);
        QVERIFY(m_dialog->SizeChanged);
        QVERIFY(m_rearranged >= 1);
    }

    // The window never goes below 712 x 718; labels have no such limit.
    void windowMinimum_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("width");
        QTest::newRow("window") << "主界面"
                                << "500" << 712;
        QTest::newRow("window, wide") << "主界面"
                                      << "1100" << 1100;
        QTest::newRow("label") << "提示页数"
                               << "50" << 50;
    }

    void windowMinimum()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(int, width);
        select({name});
        // The window is clamped: 500 becomes 712, while 1100 is kept. A label takes 50 unchanged.
        // SizeChanged is set only for the window.
        typeInto(m_dialog->udWidth, typed);
        QCOMPARE(element(name)->Width, width);
        QCOMPARE(world().Control(name)->width(), width);
        QCOMPARE(m_dialog->SizeChanged, name == QStringLiteral("主界面"));
    }

    void movingTheWindow()
    {
        select({QStringLiteral("主界面")});
        // One step up moves the window live. The element's Left follows the window's x, and a move
        // does not count as a size change.
        QTest::mouseClick(m_dialog->udLeft->UpDown()->UpButton(), Qt::LeftButton);
        QCOMPARE(element(QStringLiteral("主界面"))->Left, m_fx->window->x());
        QVERIFY(!m_dialog->SizeChanged);
    }

    void widthOfSeveralLabels()
    {
        select({QStringLiteral("提示页数"), QStringLiteral("提示总页数")});
        typeInto(m_dialog->udWidth, QStringLiteral("150"));
        for (const QString &name : {QStringLiteral("提示页数"), QStringLiteral("提示总页数")}) {
            QCOMPARE(element(name)->Width, 150);
            QCOMPARE(label(name)->width(), 150);
        }
        // Label widths are applied without calling Rearrange.
        QCOMPARE(m_rearranged, 0);
    }

    void colourOfSeveralLabels()
    {
        // Stands in for the colour picker: it returns true with the chosen value.
        m_dialog->PickColour = [](quint32 &colour) {
            colour = 0x0000FF;
            return true;
        };
        select({QStringLiteral("提示页数"), QStringLiteral("提示总页数")});
        QTest::mouseClick(m_dialog->lblColor, Qt::LeftButton);
        for (const QString &name : {QStringLiteral("提示页数"), QStringLiteral("提示总页数")}) {
            QCOMPARE(element(name)->Color, 0x0000FF);
            QCOMPARE(label(name)->Color(), 0x0000FFu);
        }
        // An element that was not selected keeps its colour.
        QVERIFY(element(QStringLiteral("提示书本名称"))->Color != 0x0000FF);
        // The swatch shows red for 0x0000FF, so element colours are in the order that colorFromWin
        // converts.
        QCOMPARE(m_dialog->lblColor->palette().color(QPalette::Window), QColor(Qt::red));
    }

    void fontOfALabel()
    {
        m_dialog->PickFont = [](int &size, quint32 &colour) {
            size = 14;
            colour = 0x00FF00;
            return true;
        };
        select({QStringLiteral("提示页数")});
        // Space on the font label works like a click.
        QTest::keyClick(m_dialog->lblFont, Qt::Key_Space);
        QCOMPARE(element(QStringLiteral("提示页数"))->FontSize, 14);
        QCOMPARE(element(QStringLiteral("提示页数"))->FontColor, 0x00FF00);
        QCOMPARE(label(QStringLiteral("提示页数"))->font().pointSize(), 14);
        QCOMPARE(label(QStringLiteral("提示页数"))->FontColor(), 0x00FF00u);
    }

    // The interface colour goes to every element, selected or not, except the lines.
    void interfaceColourLeavesTheLines()
    {
        // The line colours are kept first so they can be compared after the change.
        const int line1 = element(QStringLiteral("装饰线1"))->Color;
        const int line2 = element(QStringLiteral("装饰线2"))->Color;
        m_dialog->PickColour = [](quint32 &colour) {
            colour = 0x00FFFF;
            return true;
        };
        QTest::mouseClick(m_dialog->pnlInterfaceColor, Qt::LeftButton);
        QCOMPARE(element(QStringLiteral("装饰线1"))->Color, line1);
        QCOMPARE(element(QStringLiteral("装饰线2"))->Color, line2);
        QCOMPARE(element(QStringLiteral("提示当前时间"))->Color, 0x00FFFF);
        QCOMPARE(element(QStringLiteral("主界面"))->Color, 0x00FFFF);
        // The interface colour calls Preview once, whatever the number of elements changed.
        QCOMPARE(m_previews, 1);
    }

    void keyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }

    void keyboard()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        m_dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
        // The list holds the focus first, and Tab must reach the colour panel.
        QTRY_COMPARE(QApplication::focusWidget(), m_dialog->lbInterface);
        QTest::keyClick(m_dialog->lbInterface, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_dialog->pnlInterfaceColor);
        // Return accepts and Esc rejects even from the panel, because OK is the default button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(m_dialog->result(), result);
    }

    // The host's designer: OK keeps the layout for the user, Cancel gives it back.
    void hostKeepsOrRestoresTheLayout_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void hostKeepsOrRestoresTheLayout()
    {
        QFETCH(bool, confirm);
        // The test's own dialog is freed, so the only modal dialog is the one the host opens.
        m_dialog.reset();
        const QString name = QStringLiteral("提示总页数");
        const int before = element(name)->Width;
        bool opaque = false;
        QStringList listed;
        // Set up before ToolbarCommand because the command opens the designer modally. The checks
        // after it run once the action has closed the dialog.
        WhenModal<TfrmDesignInterface>([&](TfrmDesignInterface *dialog) {
            for (int row = 0; row < dialog->lbInterface->count(); ++row)
                listed << dialog->lbInterface->item(row)->text();
            // While the designer is open, the label is opaque in the host's design colour. After
            // it closes, the label is transparent again.
            opaque = !label(name)->Transparent() && label(name)->Color() == world().DesignPromptColour();
            dialog->lbInterface->clearSelection();
            for (int row = 0; row < dialog->lbInterface->count(); ++row)
                dialog->lbInterface->item(row)->setSelected(dialog->lbInterface->item(row)->text() == name);
            typeInto(dialog->udWidth, QStringLiteral("123"));
            QTest::keyClick(dialog->udWidth->Edit(), confirm ? Qt::Key_Return : Qt::Key_Escape);
        });
        // Toolbar command 16 opens the host's designer.
        world().ToolbarCommand(16);
        QVERIFY(opaque);
        QVERIFY(listed.contains(name));
        QVERIFY(listed.contains(QStringLiteral("主界面")));
        QVERIFY(label(name)->Transparent());
        QCOMPARE(element(name)->Width, confirm ? 123 : before);
        // What the user's store holds.
        const TLayout stored = m_fx->centre->CurrentUser->LoadLayout();
        // A layout with no entry for the name counts as the width from before.
        const TInterfaceObject *kept = stored.Find(name);
        QCOMPARE(kept ? kept->Width : before, confirm ? 123 : before);
        // Cancel and OK keep the same label object bound to the element.
        QCOMPARE(element(name)->Control.data(), static_cast<QObject *>(label(name)));
    }

    void windowSizeChangedInTheHost()
    {
        m_dialog.reset();
        WhenModal<TfrmDesignInterface>([&](TfrmDesignInterface *dialog) {
            for (int row = 0; row < dialog->lbInterface->count(); ++row)
                dialog->lbInterface->item(row)->setSelected(dialog->lbInterface->item(row)->text()
                                                            == QStringLiteral("主界面"));
            dialog->btnStandard->click();
            // The layer is arranged to the new size while the dialog is open.
            QCOMPARE(m_fx->window->size(), QSize(712, 718));
            dialog->btnCancel->click();
        });
        world().ToolbarCommand(16);
        // Cancel stores no window width for the user, and the element gets back the 900 set in
        // init.
        QCOMPARE(m_fx->centre->Config.FormWidth, 0);
        QCOMPARE(element(QStringLiteral("主界面"))->Width, 900);
    }
};

QTEST_MAIN(TestDesignInterface)
#include "tst_designinterface.moc"
