/*
 * Tests the message-box, confirmation and text-input helpers and the quote-dropping line edit
 * declared in Constant.h. The helpers run modal dialogs, so each dialog test first queues a
 * callback through whenModalShows and then calls the helper. Once the helper's exec() starts its
 * event loop, the callback reads the dialog's state into local variables and dismisses the dialog,
 * which lets the helper return. The test then compares the captured values. The TMyEdit tests
 * check that apostrophes and double quotes are dropped whichever way text arrives, while the
 * cursor position and maxLength still behave.
 */
#include "controls/Constant.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs `answer` on the modal window once it is up (the first event-loop turn of exec()).
void whenModalShows(std::function<void(QWidget *)> answer)
{
    // A zero-delay single shot runs only when an event loop processes it, which here is the modal
    // exec() started right after this function returns. The lambda owns the moved answer.
    QTimer::singleShot(0, [answer = std::move(answer)] {
        QWidget *modal = QApplication::activeModalWidget();
        // A failing QVERIFY returns only from this lambda, so answer is not called and nothing
        // dismisses the modal.
        QVERIFY(modal);
        answer(modal);
    });
}

} // namespace

class TestConstant : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points the standard locations at test-only directories, so nothing the code under
    // test writes lands among the user's real files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void showInfoBox()
    {
        // These locals are filled by reference from inside the modal callback and checked only
        // after ShowInfo returns, so every failing comparison is reported against this test
        // function.
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        QString okText;
        whenModalShows([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = int(box->buttons().size());
            QVERIFY(box->button(QMessageBox::Ok));
            okText = box->button(QMessageBox::Ok)->text();
            // Clicking OK ends the box's exec(), which is what lets ShowInfo return.
            box->button(QMessageBox::Ok)->click();
        });
        // Blocks in the message box's event loop until the queued lambda has clicked OK.
        ShowInfo(QStringLiteral("保存成功。"));
        QCOMPARE(title, QStringLiteral("提醒"));
        QCOMPARE(text, QStringLiteral("保存成功。"));
        QCOMPARE(icon, QMessageBox::Information);
        // Exactly one button means the information box offers OK alone.
        QCOMPARE(buttons, 1);
        QCOMPARE(okText, QStringLiteral("确定"));
    }

    // Each row names how the dialog is dismissed and what Confirm must return. Only an explicit OK
    // gives true, and every other way out counts as a refusal.
    void confirmAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("result");
        QTest::newRow("OK") << QStringLiteral("ok") << true;
        QTest::newRow("Cancel") << QStringLiteral("cancel") << false;
        QTest::newRow("Escape") << QStringLiteral("escape") << false;
        // Return activates the default button, and the test requires that to be Cancel, so
        // pressing Enter must also give false.
        QTest::newRow("Enter picks the default, Cancel") << QStringLiteral("enter") << false;
        QTest::newRow("closed") << QStringLiteral("close") << false;
    }
    void confirmAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, result);
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool cancelIsDefault = false;
        QString okText;
        QString cancelText;
        whenModalShows([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            icon = box->icon();
            // The short-circuit makes a missing Cancel button yield false instead of dereferencing
            // a null pointer.
            cancelIsDefault =
                box->button(QMessageBox::Cancel) && box->defaultButton() == box->button(QMessageBox::Cancel);
            QVERIFY(box->button(QMessageBox::Ok));
            QCOMPARE(box->buttons().size(), 2);
            okText = box->button(QMessageBox::Ok)->text();
            // Cancel's text is read only when the button exists and is the default. If it is
            // missing, cancelIsDefault and cancelText fail after the call, so the lambda still
            // reaches the step that closes the box.
            if (cancelIsDefault)
                cancelText = box->button(QMessageBox::Cancel)->text();
            // answer is captured by reference. That is sound because Confirm runs and finishes the
            // dialog before this test function returns.
            if (answer == QLatin1String("ok"))
                box->button(QMessageBox::Ok)->click();
            else if (answer == QLatin1String("cancel"))
                box->button(QMessageBox::Cancel)->click();
            else if (answer == QLatin1String("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (answer == QLatin1String("enter"))
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->close();
        });
        // The dialog runs inside this call, so the values compared on the following lines are the
        // ones the lambda captured.
        QCOMPARE(Confirm(QStringLiteral("确定要删除吗？")), result);
        QCOMPARE(title, QStringLiteral("提醒"));
        QCOMPARE(icon, QMessageBox::Question);
        QVERIFY(cancelIsDefault);
        QCOMPARE(okText, QStringLiteral("确定"));
        QCOMPARE(cancelText, QStringLiteral("取消"));
    }

    void myEditTyping()
    {
        TMyEdit edit;
        // The typed string has nine characters: one apostrophe and two double quotes are dropped,
        // leaving "its ok". The cursor ends at 6, the end of the filtered text.
        QTest::keyClicks(&edit, QStringLiteral("it's \"ok\""));
        QCOMPARE(edit.text(), QStringLiteral("its ok"));
        QCOMPARE(edit.cursorPosition(), 6);
        // A quote typed in the middle leaves text and cursor alone.
        edit.setCursorPosition(2);
        QTest::keyClick(&edit, Qt::Key_Apostrophe);
        QCOMPARE(edit.text(), QStringLiteral("its ok"));
        QCOMPARE(edit.cursorPosition(), 2);
        // A normal key lands at position 2, which proves the rejected apostrophe did not move the
        // cursor: "its ok" becomes "itxs ok".
        QTest::keyClick(&edit, Qt::Key_X);
        QCOMPARE(edit.text(), QStringLiteral("itxs ok"));
    }

    // Each row is a different route into the edit. The "base" row calls setText through a plain
    // QLineEdit pointer, so filtering must hold even when the call is not made through the TMyEdit
    // type.
    void myEditPutInText_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("setText") << QStringLiteral("setText");
        QTest::newRow("insert") << QStringLiteral("insert");
        QTest::newRow("paste") << QStringLiteral("paste");
        QTest::newRow("QLineEdit pointer") << QStringLiteral("base");
    }
    void myEditPutInText()
    {
        QFETCH(QString, how);
        TMyEdit edit;
        edit.setText(QStringLiteral("ab"));
        edit.setCursorPosition(1);
        // The incoming text wraps x and y in two apostrophes and one double quote, so the filtered
        // form is "xy".
        const QString incoming = QStringLiteral("'x\"y'");
        if (how == QLatin1String("setText")) {
            edit.setText(incoming);
            // setText replaces the whole content, so the earlier "ab" is gone.
            QCOMPARE(edit.text(), QStringLiteral("xy"));
            return;
        }
        if (how == QLatin1String("base")) {
            QLineEdit *base = &edit;
            base->setText(incoming);
            QCOMPARE(edit.text(), QStringLiteral("xy"));
            return;
        }
        // insert and paste put text at the cursor, which is between 'a' and 'b'.
        if (how == QLatin1String("insert")) {
            edit.insert(incoming);
        } else {
            QApplication::clipboard()->setText(incoming);
            // Some test platforms have no working clipboard. Reading the text back detects that
            // case and skips the row instead of failing it.
            if (QApplication::clipboard()->text() != incoming)
                QSKIP("no clipboard on this platform");
            edit.paste();
        }
        // Inserting the filtered "xy" into "ab" at position 1 gives "axyb", and the cursor moves
        // past the two new characters to 3.
        QCOMPARE(edit.text(), QStringLiteral("axyb"));
        QCOMPARE(edit.cursorPosition(), 3);
    }

    void myEditMaxLengthStillApplies()
    {
        TMyEdit edit;
        edit.setMaxLength(4);
        // Eight keys are typed and two of them are quotes. The letters a, b, c and d fill the
        // limit of 4 and "ef" is refused, so the dropped quotes never count against maxLength.
        QTest::keyClicks(&edit, QStringLiteral("a'b\"cdef"));
        QCOMPARE(edit.text(), QStringLiteral("abcd"));
    }

    void inputTextOk()
    {
        QString seenPrompt;
        QString seenTitle;
        QString initialSelection;
        int maxLength = 0;
        QString okText;
        QString cancelText;
        whenModalShows([&](QWidget *modal) {
            auto *dialog = qobject_cast<QDialog *>(modal);
            QVERIFY(dialog);
            seenTitle = dialog->windowTitle();
            // findChild returns the first match, so these lookups assume the dialog holds a single
            // label and a single TMyEdit.
            auto *label = dialog->findChild<QLabel *>();
            auto *edit = dialog->findChild<TMyEdit *>();
            QVERIFY(label && edit);
            seenPrompt = label->text();
            QVERIFY(label->wordWrap());
            // The starting value is fully selected when the dialog opens, so the first typed key
            // replaces it.
            initialSelection = edit->selectedText();
            maxLength = edit->maxLength();
            const auto buttons = dialog->findChildren<QPushButton *>();
            QCOMPARE(buttons.size(), 2);
            // The default button is taken as OK and the other one as Cancel. With exactly two
            // buttons, one default and one not, each text is set once.
            for (QPushButton *button : buttons) {
                if (button->isDefault())
                    okText = button->text();
                else
                    cancelText = button->text();
            }
            // Layout: prompt above the edit, buttons below it, all inside the client area.
            QVERIFY(label->geometry().bottom() < edit->geometry().top());
            for (QPushButton *button : buttons) {
                // This requires each button's top to be at least 15 pixels below the edit's bottom
                // row.
                QVERIFY(edit->geometry().bottom() + 15 < button->geometry().top() + 1);
                QVERIFY(dialog->rect().contains(button->geometry()));
                // QRect::bottom() is top + height - 1, so adding 1 gives the button's lower edge,
                // and the dialog must end exactly 13 pixels below it. For example, a button bottom
                // of 100 needs a dialog height of 114.
                QCOMPARE(dialog->height(), button->geometry().bottom() + 1 + 13);
            }
            QVERIFY(dialog->rect().contains(edit->geometry()));
            edit->setFocus();
            // The typed text replaces the selected "old", and its two apostrophes are dropped,
            // giving "new name".
            QTest::keyClicks(edit, QStringLiteral("new 'name'"));
            QTest::keyClick(edit, Qt::Key_Return); // Enter presses the default OK
        });
        QString text = QStringLiteral("old");
        // InputText takes text by reference: it shows that value in the edit and writes the edited
        // value back. It returns true here because Return pressed the default OK.
        QVERIFY(InputText(QStringLiteral("重命名"), QStringLiteral("请输入新的名称："), text, 20));
        QCOMPARE(seenTitle, QStringLiteral("重命名"));
        QCOMPARE(seenPrompt, QStringLiteral("请输入新的名称："));
        QCOMPARE(initialSelection, QStringLiteral("old"));
        QCOMPARE(maxLength, 20);
        QCOMPARE(okText, QStringLiteral("确定"));
        QCOMPARE(cancelText, QStringLiteral("取消"));
        QCOMPARE(text, QStringLiteral("new name"));
    }

    void inputTextCancel_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape") << true;
    }
    void inputTextCancel()
    {
        QFETCH(bool, escape);
        whenModalShows([&](QWidget *modal) {
            auto *edit = modal->findChild<TMyEdit *>();
            QVERIFY(edit);
            // The edit is changed before the dialog is dismissed, so the test can prove the change
            // is thrown away.
            QTest::keyClicks(edit, QStringLiteral("changed"));
            if (escape) {
                QTest::keyClick(edit, Qt::Key_Escape);
                return;
            }
            // Clicking every non-default button clicks Cancel, the only button besides OK.
            for (QPushButton *button : modal->findChildren<QPushButton *>()) {
                if (!button->isDefault())
                    button->click();
            }
        });
        QString text = QStringLiteral("keep");
        // A rejected dialog returns false and leaves the caller's string untouched, even though
        // the edit's text had changed.
        QVERIFY(!InputText(QStringLiteral("标题"), QStringLiteral("提示"), text, 10));
        QCOMPARE(text, QStringLiteral("keep"));
    }
};

// QTEST_MAIN creates the QApplication that widget tests need. The moc include is required because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestConstant)
#include "tst_constant.moc"
