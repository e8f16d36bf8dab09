// The settings dialog on a copy of the sample store, signed in to the embedded reference
// server: every control loaded from and saved to the settings by their rules, the window
// size and colours previewed, and the three book lists read from and changed on the server.

#include "support/DialogHelpers.h"
#include "support/ModesFixture.h"

#include "controls/UpdownEdit.h"
#include "dialogs/Candidatefrm.h"
#include "dialogs/ColourSwatch.h"
#include "dialogs/Settingfrm.h"
#include "server/ReferenceServer.h"
#include "sync/Operations.h"
#include "sync/Requests.h"
#include "sync/ServerLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// This is the account signed in before each test; tests read its books and settings on the
// embedded server.
const QString Account = QStringLiteral("8613900000002");

// The account's book (category, id, index) triples on the server.
QList<QList<int>> ServerBooks()
{
    QList<QList<int>> books;
    // The helper returns triples rather than book objects, so tests can check membership with
    // contains and compare whole lists.
    for (const TKX5Book &book : ListAccountBooks())
        books << QList<int>{book.CategoryId, book.BookId, book.BookIndex};
    return books;
}

// Column 1 of each top-level row holds the book title, and column 0 holds the state.
QStringList Titles(const QTreeWidget *list)
{
    QStringList titles;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        titles << list->topLevelItem(row)->text(1);
    return titles;
}

} // namespace

// Each test gets a fresh fixture, sync client, signed-in account and dialog from init. Preview and
// Ask are replaced by counting callbacks, so no real preview or question box appears.
class TestSetting : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ModesFixture> m_fx;
    std::unique_ptr<TSyncClient> m_client;
    std::unique_ptr<TfrmSetting> m_dialog;
    // This counts the Preview calls, and each call must pass 0.
    int m_previews = 0;
    // This counts the delete confirmations asked; m_answer is what each of them returns.
    int m_questions = 0;
    bool m_answer = true;

    // These are the settings the dialog reads and writes; tests change them before opening and
    // check them after saving.
    TConfig &config() { return m_fx->centre->Config; }

    void openDialog()
    {
        m_dialog->show();
        // Waiting for exposure makes visibility checks and key events act on a window that is
        // really shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }

    static void typeInto(TUpdownEdit *edit, const QString &text)
    {
        // Select all plus Backspace clears the edit as a user would. Each typed key then reaches
        // the dialog as an edit, so its rules for typed text run.
        edit->Edit()->setFocus();
        edit->Edit()->selectAll();
        QTest::keyClick(edit->Edit(), Qt::Key_Backspace);
        QTest::keyClicks(edit->Edit(), text);
    }

    void showBooks()
    {
        // tsVocamo is the books tab that holds lv1, lv2 and lv3.
        m_dialog->pgc1->setCurrentWidget(m_dialog->tsVocamo);
        QCOMPARE(m_dialog->pgc1->currentWidget(), m_dialog->tsVocamo);
    }

private slots:
    // Test mode keeps QStandardPaths away from the user's real locations.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_fx = std::make_unique<ModesFixture>();
        QVERIFY(m_fx->ready());
        m_client = std::make_unique<TSyncClient>(*m_fx->centre);
        QVERIFY(SignIn(Account, QStringLiteral("123456")));
        // 1000 by 760 is what udWidth and udHeight show and what OK stores, in place of the stored
        // FormWidth and FormHeight.
        m_fx->window->resize(1000, 760);
        m_dialog = std::make_unique<TfrmSetting>(config(), m_fx->window.get());
        m_previews = 0;
        m_questions = 0;
        m_answer = true;
        // The callback is installed after construction, and every preview call must carry the
        // value 0.
        m_dialog->Preview = [this](int value) {
            QCOMPARE(value, 0);
            ++m_previews;
        };
        m_dialog->Ask = [this](const QString &text) {
            ++m_questions;
            // QCOMPARE returns on failure, which a lambda returning bool cannot do; the inner void
            // lambda lets it check the question text.
            [&] { QCOMPARE(text.trimmed(), QStringLiteral("确定删除选定书本？")); }();
            return m_answer;
        };
    }

    void cleanup()
    {
        // The dialog goes first because it is a child of the fixture's window. Destroying the
        // window first would delete the dialog under the unique_ptr.
        m_dialog.reset();
        m_client.reset();
        m_fx.reset();
    }

    void design()
    {
        openDialog();
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("系统配置"));
        // The test checks the fixed size and the tab captions; Save is the default button, so
        // Return in an edit saves.
        QCOMPARE(m_dialog->size(), QSize(866, 590));
        QCOMPARE(m_dialog->pgc1->tabText(0), QStringLiteral("基  本"));
        QCOMPARE(m_dialog->pgc1->tabText(1), QStringLiteral("书  本  "));
        QVERIFY(m_dialog->btnSave->isDefault());
        for (const char *name : {"grp6", "grp8", "grp2", "grp3", "grp4"})
            QVERIFY2(m_dialog->findChild<QGroupBox *>(QLatin1String(name))->isVisible(), name);
        // grp9 and grp5 exist but stay hidden.
        QVERIFY(!m_dialog->grp9->isVisible());
        QVERIFY(!m_dialog->grp5->isVisible());
        QCOMPARE(m_dialog->cbbVocamoState->count(), 4);
        // The window size controls have minimums of 712 and 718.
        QCOMPARE(m_dialog->udWidth->Min(), 712);
        QCOMPARE(m_dialog->udHeight->Min(), 718);
        QCOMPARE(m_dialog->imgStateValue1->Colour(), 0x38900Du);
        QCOMPARE(m_dialog->imgStateValue4->Colour(), 0xFF00FEu);
        QCOMPARE(m_dialog->lv1->headerItem()->text(0), QStringLiteral("状态"));
        QCOMPARE(m_dialog->lv1->headerItem()->text(1), QStringLiteral("书本名称"));
        // The button tags are category ids: 5, 31 and 32 are the categories whose books later
        // tests add through lv1 and find under lv2 and lv3 on the server.
        QCOMPARE(m_dialog->btnAddBook1->property("tag").toInt(), 5);
        QCOMPARE(m_dialog->btnDelBook2->property("tag").toInt(), 31);
        QCOMPARE(m_dialog->btnDelBook3->property("tag").toInt(), 32);
        QVERIFY(SaveDialogScreenshot(m_dialog.get(), QStringLiteral("settings-basic")));
        showBooks();
        QVERIFY(SaveDialogScreenshot(m_dialog.get(), QStringLiteral("settings-books")));
    }

    // Every field round trip: what the settings hold shows, and OK stores it again.
    void loadsAndSavesEveryField()
    {
        // The dialog was built in init before these values were set. The controls show them only
        // because the dialog loads the settings when it is shown.
        TConfig &c = config();
        c.ShowCenter = false;
        c.ShowToolBar = true;
        c.ShowTipPanel = false;
        c.UseDeskTop = true;
        c.Pronounce = false;
        c.FirstLineWidth = 200;
        c.AlwaysShowTrans = true;
        c.ShowExampleTrans = false;
        c.Speed = 24;
        c.IsUpperCase = true;
        c.GeneralFontSize = 14;
        c.Addition = 60;
        c.FirstValue = 9;
        c.SecondValue = 3;
        c.Examining = true;
        c.QuestionAnswerColor = 0x0000FF;
        c.QuestionKeyColor = 0x00FF00;
        c.MemoriseTime = 2500;
        c.ReadingFontSize = 15;
        c.ShowPicture = true;
        openDialog();
        QVERIFY(!m_dialog->chkShowCenter->isChecked());
        QVERIFY(m_dialog->chkShowMasterToolbar->isChecked());
        QVERIFY(m_dialog->chkUseDesktop->isChecked());
        QCOMPARE(m_dialog->udFirstLineWidth->Position(), 200);
        QCOMPARE(m_dialog->udSpeed->Position(), 24);
        QCOMPARE(m_dialog->edtGeneralFontSize->text(), QStringLiteral("14"));
        // udStateValue3's upper limit follows FirstValue (9), not its own setting.
        QCOMPARE(m_dialog->udStateValue3->Max(), 9);
        // udStateValue4 shows -30000, although this test never set it, and saving stores that same
        // number.
        QCOMPARE(m_dialog->udStateValue4->Position(), -30000);
        QCOMPARE(m_dialog->imgAnswerColor->Colour(), 0x0000FFu);
        QCOMPARE(m_dialog->edtTranslateTime->text(), QStringLiteral("2500"));
        // The window's own size, not the stored one.
        QCOMPARE(m_dialog->udWidth->Position(), 1000);
        QCOMPARE(m_dialog->udHeight->Position(), 760);

        m_dialog->chkShowCenter->setChecked(true);
        m_dialog->chkExamining->setChecked(false);
        // One click on the up arrow moves 14 to 15, and OK stores it.
        QTest::mouseClick(m_dialog->udGeneralFontSize->UpButton(), Qt::LeftButton);
        QCOMPARE(m_dialog->edtGeneralFontSize->text(), QStringLiteral("15"));
        QTest::mouseClick(m_dialog->btnSave, Qt::LeftButton);
        // btnSave accepts the dialog and writes every control back, including values that were
        // only loaded.
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QVERIFY(c.ShowCenter);
        QVERIFY(!c.Examining);
        QCOMPARE(c.GeneralFontSize, 15);
        QCOMPARE(c.Speed, 24);
        QCOMPARE(c.FirstLineWidth, 200);
        QCOMPARE(c.FormWidth, 1000);
        QCOMPARE(c.FormHeight, 760);
        QCOMPARE(c.SecondValue, 3);
        QCOMPARE(c.StateValue4, -30000);
        QCOMPARE(c.QuestionKeyColor, 0x00FF00u);
        QCOMPARE(c.MemoriseTime, 2500);
        QCOMPARE(c.ReadingFontSize, 15);
        QVERIFY(c.ShowPicture);
    }

    void typedWindowSize_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<int>("storedWidth");
        QTest::addColumn<int>("storedHeight");
        // Each row gives the typed width and height and what FormWidth and FormHeight become.
        // Numbers that are too small are raised, and text that is not a number gives 990 by 818.
        QTest::newRow("below the minimums") << "800"
                                            << "720" << 920 << 728;
        QTest::newRow("large enough") << "1200"
                                      << "900" << 1200 << 900;
        QTest::newRow("not numbers") << ""
                                     << "-" << 990 << 818;
    }

    void typedWindowSize()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(int, storedWidth);
        QFETCH(int, storedHeight);
        openDialog();
        typeInto(m_dialog->udWidth, width);
        typeInto(m_dialog->udHeight, height);
        // Previewed at once, by the same rule.
        QCOMPARE(config().FormWidth, storedWidth);
        QCOMPARE(config().FormHeight, storedHeight);
        QVERIFY(m_previews >= 2);
        // The width is cleared so the check after Return proves that the save writes it again from
        // the control.
        config().FormWidth = 0;
        // Return in the edit triggers the default button, btnSave.
        QTest::keyClick(m_dialog->udHeight->Edit(), Qt::Key_Return);
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(config().FormWidth, storedWidth);
        QCOMPARE(config().FormHeight, storedHeight);
    }

    void sizeArrowsPreview()
    {
        openDialog();
        const int before = m_previews;
        // One arrow click gives one preview and one pixel, so 1000 becomes 1001 in the settings at
        // once.
        QTest::mouseClick(m_dialog->udWidth->UpDown()->UpButton(), Qt::LeftButton);
        QCOMPARE(m_previews, before + 1);
        QCOMPARE(config().FormWidth, 1001);
    }

    void initialState_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("saved");
        // The combo has four items. Code 11 shows item 0, and item 0 saves 11; items 1 to 3 match
        // codes 1 to 3; any other code, such as 7, shows item 3.
        QTest::newRow("牢记 shows item 0") << 11 << 0 << 0 << 11;
        QTest::newRow("熟悉") << 1 << 1 << 1 << 1;
        QTest::newRow("认识 to 牢记") << 2 << 2 << 0 << 11;
        QTest::newRow("陌生 to 认识") << 3 << 3 << 2 << 2;
        QTest::newRow("an unknown code reads as 陌生") << 7 << 3 << 3 << 3;
    }

    void initialState()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        QFETCH(int, chosen);
        QFETCH(int, saved);
        config().InitialState = stored;
        openDialog();
        QCOMPARE(m_dialog->cbbVocamoState->currentIndex(), shown);
        m_dialog->cbbVocamoState->setCurrentIndex(chosen);
        // SaveToConfig writes the controls back without closing the dialog.
        m_dialog->SaveToConfig();
        QCOMPARE(config().InitialState, saved);
    }

    // "认识" never goes above "熟悉".
    void recognisedFollowsFamiliar()
    {
        config().FirstValue = 8;
        config().SecondValue = 8;
        openDialog();
        QCOMPARE(m_dialog->udStateValue3->Max(), 8);
        QCOMPARE(m_dialog->udStateValue3->Position(), 8);
        // Lowering udStateValue2 from 8 to 7 pulls udStateValue3's limit, position and shown text
        // down to 7 with it.
        QTest::mouseClick(m_dialog->udStateValue2->UpDown()->DownButton(), Qt::LeftButton);
        QCOMPARE(m_dialog->udStateValue2->Position(), 7);
        QCOMPARE(m_dialog->udStateValue3->Max(), 7);
        QCOMPARE(m_dialog->udStateValue3->Position(), 7);
        QCOMPARE(m_dialog->udStateValue3->Text(), QStringLiteral("7"));
        // A lower "认识" stays where it is; raising "熟悉" lets it go up again.
        m_dialog->udStateValue3->SetPosition(2);
        QTest::mouseClick(m_dialog->udStateValue2->UpDown()->DownButton(), Qt::LeftButton);
        QCOMPARE(m_dialog->udStateValue3->Position(), 2);
        // Typing 12 raises udStateValue3's limit to 12, and typing 30 into it is then clamped to
        // 12.
        typeInto(m_dialog->udStateValue2, QStringLiteral("12"));
        QCOMPARE(m_dialog->udStateValue3->Max(), 12);
        typeInto(m_dialog->udStateValue3, QStringLiteral("30"));
        QCOMPARE(m_dialog->udStateValue3->Position(), 12);
        m_dialog->SaveToConfig();
        // FirstValue comes from udStateValue2 and SecondValue from udStateValue3.
        QCOMPARE(config().FirstValue, 12);
        QCOMPARE(config().SecondValue, 12);
    }

    void colourSwatches_data()
    {
        QTest::addColumn<QString>("swatch");
        QTest::addColumn<quint32>("picked");
        QTest::addColumn<bool>("desktopChanged");
        QTest::addColumn<bool>("bookChanged");
        // The desktop and book swatches write their setting at once, and the answer swatch changes
        // only itself. A picked value of 1 is ignored, yet every accepted pick previews once.
        QTest::newRow("desktop") << "imgDesktopColor" << 0x123456u << true << false;
        QTest::newRow("book") << "imgBookColor" << 0x654321u << false << true;
        QTest::newRow("answer: only the swatch") << "imgAnswerColor" << 0x00AAFFu << false << false;
        QTest::newRow("the value 1 changes nothing") << "imgDesktopColor" << 1u << false << false;
    }

    void colourSwatches()
    {
        QFETCH(QString, swatch);
        QFETCH(quint32, picked);
        QFETCH(bool, desktopChanged);
        QFETCH(bool, bookChanged);
        config().DeskTopColor = 0x111111;
        config().BookColor = 0x222222;
        config().QuestionAnswerColor = 0x333333;
        quint32 offered = 0;
        // PickColour receives the swatch's colour, writes the chosen colour into it and returns
        // true for an accepted pick.
        m_dialog->PickColour = [&](quint32 &colour) {
            offered = colour;
            colour = picked;
            return true;
        };
        openDialog();
        auto *box = m_dialog->findChild<TColourSwatch *>(swatch);
        QVERIFY(box);
        const quint32 before = box->Colour();
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(offered, before);
        QCOMPARE(box->Colour(), picked == 1 ? before : picked);
        // The swatch's tag property mirrors its colour.
        QCOMPARE(box->property("tag").toLongLong(), qint64(box->Colour()));
        QCOMPARE(config().DeskTopColor, desktopChanged ? picked : 0x111111u);
        QCOMPARE(config().BookColor, bookChanged ? picked : 0x222222u);
        QCOMPARE(config().QuestionAnswerColor, 0x333333u);
        QCOMPARE(m_previews, 1);
        // A cancelled colour dialog changes nothing and previews nothing.
        m_dialog->PickColour = [](quint32 &) { return false; };
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(m_previews, 1);
        // The state swatches keep their colours.
        QTest::mouseClick(m_dialog->imgStateValue2, Qt::LeftButton);
        // After a click, imgStateValue2 still shows its fixed colour.
        QCOMPARE(m_dialog->imgStateValue2->Colour(), 0xF0CAA6u);
    }

    void keyboard()
    {
        openDialog();
        // Keyboard focus and Tab need the dialog to be the active window.
        m_dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
        m_dialog->chkShowCenter->setFocus();
        // Tab moves from chkShowCenter to chkShowMasterToolbar, and Escape from there rejects and
        // hides the dialog.
        QTest::keyClick(m_dialog->chkShowCenter, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_dialog->chkShowMasterToolbar);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
        QVERIFY(!m_dialog->isVisible());
    }

    // The new account has the first word book on every track; lv1 never shows book 1.
    void bookListsFromTheServer()
    {
        openDialog();
        showBooks();
        QCOMPARE(Titles(m_dialog->lv1), QStringList());
        QCOMPARE(Titles(m_dialog->lv2), QStringList{QStringLiteral("基础词汇 第一册")});
        QCOMPARE(Titles(m_dialog->lv3), QStringList{QStringLiteral("基础词汇 第一册")});
        // Column 0 holds both the state caption and the check box.
        QCOMPARE(m_dialog->lv2->topLevelItem(0)->text(0), QStringLiteral("记忆"));
        QCOMPARE(m_dialog->lv2->topLevelItem(0)->checkState(0), Qt::Checked);
    }

    // The check box follows the parity of BookIndex; a change moves the index by one.
    void checkBoxFollowsBookIndex()
    {
        // Index 4 is even and shows as checked. Unchecking sends 3 and checking again sends 4.
        // Each change is queued to the server, which is why the test waits after each one.
        SetBookIndex(31, 1, 4);
        QVERIFY(WaitForQueue(20000));
        openDialog();
        showBooks();
        QTreeWidgetItem *item = m_dialog->lv2->topLevelItem(0);
        QVERIFY(item);
        QCOMPARE(item->checkState(0), Qt::Checked);
        item->setCheckState(0, Qt::Unchecked);
        QVERIFY(WaitForQueue(20000));
        QVERIFY(ServerBooks().contains(QList<int>{31, 1, 3}));
        item->setCheckState(0, Qt::Checked);
        QVERIFY(WaitForQueue(20000));
        QVERIFY(ServerBooks().contains(QList<int>{31, 1, 4}));
        // The other lists are left alone.
        QVERIFY(ServerBooks().contains(QList<int>{32, 1, 0}));
    }

    void addBooksThroughTheCandidates()
    {
        openDialog();
        showBooks();
        QStringList offered;
        // The handler is registered before the click because the click opens the candidate list
        // modally and returns only once it closes.
        WhenModal<TfrmCandidate>([&](TfrmCandidate *candidate) {
            QCOMPARE(candidate->windowTitle(), QStringLiteral("可添加的书本"));
            for (int row = 0; row < candidate->lstBook1->count(); ++row)
                offered << candidate->lstBook1->item(row)->text();
            SaveDialogScreenshot(candidate, QStringLiteral("settings-candidates"));
            // Two books are selected and Return confirms; both are then added on the server with
            // index 0.
            candidate->lstBook1->item(0)->setSelected(true);
            candidate->lstBook1->item(1)->setSelected(true);
            QTest::keyClick(candidate->lstBook1, Qt::Key_Return);
        });
        QTest::mouseClick(m_dialog->btnAddBook1, Qt::LeftButton);
        QCOMPARE(offered,
                 (QStringList{QStringLiteral("综合词汇 家庭与生活"), QStringLiteral("综合词汇 学校与学习")}));
        QCOMPARE(Titles(m_dialog->lv1), offered);
        QVERIFY(ServerBooks().contains(QList<int>{5, 501, 0}));
        QVERIFY(ServerBooks().contains(QList<int>{5, 502, 0}));

        // Cancelled, or confirmed with nothing selected: nothing is asked of the server.
        const QList<QList<int>> before = ServerBooks();
        // btnAddBook2 is closed with Escape, and btnAddBook3 with OK and nothing selected.
        WhenModal<TfrmCandidate>(
            [](TfrmCandidate *candidate) { QTest::keyClick(candidate, Qt::Key_Escape); });
        QTest::mouseClick(m_dialog->btnAddBook2, Qt::LeftButton);
        WhenModal<TfrmCandidate>([](TfrmCandidate *candidate) { candidate->btnOK->click(); });
        QTest::mouseClick(m_dialog->btnAddBook3, Qt::LeftButton);
        QCOMPARE(ServerBooks(), before);
        QVERIFY(m_dialog->isVisible());
    }

    void deleteBooks()
    {
        // After this call, lv2 shows three rows.
        QVERIFY(AddAccountBook(31, QStringLiteral("-1,3101,3102")));
        openDialog();
        showBooks();
        QCOMPARE(m_dialog->lv2->topLevelItemCount(), 3);
        // Nothing selected: nothing asked, nothing removed.
        QTest::mouseClick(m_dialog->btnDelBook2, Qt::LeftButton);
        QCOMPARE(m_questions, 0);
        m_dialog->lv2->topLevelItem(0)->setSelected(true);
        m_dialog->lv2->topLevelItem(2)->setSelected(true);
        // A no answer leaves every row in place.
        m_answer = false;
        QTest::mouseClick(m_dialog->btnDelBook2, Qt::LeftButton);
        QCOMPARE(m_questions, 1);
        QCOMPARE(m_dialog->lv2->topLevelItemCount(), 3);
        m_answer = true;
        QTest::mouseClick(m_dialog->btnDelBook2, Qt::LeftButton);
        QCOMPARE(m_questions, 2);
        // Rows 0 and 2 are gone, and only book 3101 is left under category 31 on the server.
        QCOMPARE(Titles(m_dialog->lv2), QStringList{QStringLiteral("拼写练习 常见名词")});
        QList<int> spelling;
        for (const QList<int> &book : ServerBooks())
            if (book[0] == 31)
                spelling << book[1];
        QCOMPARE(spelling, QList<int>{3101});
    }

    // The lists are what the server returns: without an answer they stay empty, and
    // nothing else happens.
    void failedBookRequests()
    {
        TReferenceServer *server = m_client->Link().EmbeddedServer();
        QVERIFY(server);
        // Stopping the server before opening makes every book request fail.
        server->stop();
        openDialog();
        showBooks();
        for (const QTreeWidget *list : {m_dialog->lv1, m_dialog->lv2, m_dialog->lv3})
            QCOMPARE(list->topLevelItemCount(), 0);
        // With no rows nothing is selected, so no question is asked and the dialog stays open.
        QTest::mouseClick(m_dialog->btnDelBook1, Qt::LeftButton);
        QCOMPARE(m_questions, 0);
        QVERIFY(m_dialog->isVisible());
    }

    // The host's settings: Cancel puts the previewed size and colours back.
    void hostRestoresThePreviewOnCancel_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void hostRestoresThePreviewOnCancel()
    {
        QFETCH(bool, confirm);
        // The host opens its own dialog here, so the dialog from init is dropped.
        m_dialog.reset();
        TConfig &c = config();
        c.FormWidth = 990;
        c.FormHeight = 818;
        c.DeskTopColor = 0x010101;
        c.BookColor = 0x020202;
        const bool examining = c.Examining;
        TQueueWorld &world = m_fx->makeWorld();
        int applied = 0;
        // This counts the host's ApplyColours calls: the previews during the dialog plus one after
        // it closes.
        world.Callbacks.ApplyColours = [&] { ++applied; };
        int previewed = 0;
        WhenModal<TfrmSetting>([&](TfrmSetting *dialog) {
            dialog->PickColour = [](quint32 &colour) {
                colour = 0x0000FF;
                return true;
            };
            QTest::mouseClick(dialog->imgDesktopColor, Qt::LeftButton);
            QTest::mouseClick(dialog->imgBookColor, Qt::LeftButton);
            typeInto(dialog->udWidth, QStringLiteral("1300"));
            // The count is taken inside the dialog, so the calls after closing can be told apart.
            previewed = applied;
            [&] { QCOMPARE(config().FormWidth, 1300); }();
            dialog->chkExamining->setChecked(!examining);
            (confirm ? dialog->btnSave : dialog->btnCancel)->click();
        });
        // Toolbar command 12 must open TfrmSetting modally for the handler above to run; it
        // returns once the dialog closes.
        world.ToolbarCommand(12);
        QVERIFY(previewed >= 3);
        // There is exactly one more apply after the dialog closes, whether OK or Cancel was
        // pressed.
        QCOMPARE(applied, previewed + 1);
        QCOMPARE(c.FormWidth, confirm ? 1300 : 990);
        // On OK the height is the window's 760, because the dialog saves the window's own size.
        QCOMPARE(c.FormHeight, confirm ? 760 : 818);
        QCOMPARE(c.DeskTopColor, confirm ? 0x0000FFu : 0x010101u);
        QCOMPARE(c.BookColor, confirm ? 0x0000FFu : 0x020202u);
        QCOMPARE(c.Examining, confirm ? !examining : examining);
    }

    // OK sends the settings: they are the account's after signing in again.
    void savedSettingsSurviveSigningIn()
    {
        openDialog();
        typeInto(m_dialog->udSpeed, QStringLiteral("30"));
        // SetPosition on udStateValue3 stores a negative SecondValue when saved.
        m_dialog->udStateValue3->SetPosition(-5);
        m_dialog->chkIsUpperCase->setChecked(!config().IsUpperCase);
        const bool upper = m_dialog->chkIsUpperCase->isChecked();
        QTest::mouseClick(m_dialog->btnSave, Qt::LeftButton);
        QVERIFY(WaitForQueue(20000));
        // Nothing is left in the client's queue, so the saved settings reached the server.
        QCOMPARE(m_client->PendingCount(), 0);
        // The settings go back to defaults, so whatever comes back must come from the server at
        // sign-in.
        config() = TConfig();
        QVERIFY(SignIn(Account, QStringLiteral("123456")));
        QCOMPARE(config().Speed, 30);
        QCOMPARE(config().SecondValue, -5);
        QCOMPARE(config().IsUpperCase, upper);
    }
};

QTEST_MAIN(TestSetting)
#include "tst_setting.moc"
