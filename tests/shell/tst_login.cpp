// The sign-in dialog: its key filters, the enabling of "登录", the remembered zone code and
// user name, and signing in against the embedded reference server.

#include "support/ShellFixture.h"

#include "platform/AppPaths.h"
#include "shell/Loginfrm.h"
#include "store/DataCenter.h"
#include "store/Environment.h"
#include "sync/Requests.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

namespace {

// Finds a line edit of the form by object name. The result is null when there is none, which
// callers check before using it.
QLineEdit *field(TfrmLogin &form, const QString &name)
{
    return form.findChild<QLineEdit *>(name);
}

// The form keeps the remembered account in an ini file named after the executable and placed
// beside it. The tests write and read that same file.
QString iniPath()
{
    return ExecutableFolder() + QLatin1Char('/') + ExecutableBaseName() + QStringLiteral(".ini");
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    // Each row types keys into one edit and expects only the allowed characters, cut at that
    // field's length. The zone keeps digits and '-', up to 5. The phone keeps digits up to 20, and
    // the password digits up to 6.
    void filtersTypedCharacters_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zone digits and dash") << "edtZoneCode"
                                              << "8-5a2"
                                              << "8-52";
        // With "1234567" the sixth and seventh keys are dropped, leaving 12345.
        QTest::newRow("zone at most 5") << "edtZoneCode"
                                        << "1234567"
                                        << "12345";
        // "a b+c" holds no digit and no '-', so the zone stays empty.
        QTest::newRow("zone drops letters and blanks") << "edtZoneCode"
                                                       << "a b+c"
                                                       << "";
        // "139-00x0 1" loses the '-', the 'x' and the blank, leaving 1390001.
        QTest::newRow("phone digits only") << "edtUserName"
                                           << "139-00x0 1"
                                           << "1390001";
        QTest::newRow("phone at most 20") << "edtUserName"
                                          << "123456789012345678901234"
                                          << "12345678901234567890";
        QTest::newRow("password digits only") << "edtPassword"
                                              << "1a2-3B"
                                              << "123";
        QTest::newRow("password at most 6") << "edtPassword"
                                            << "12345678"
                                            << "123456";
    }
    void filtersTypedCharacters()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        ShellFolder folder;
        TfrmLogin form;
        QLineEdit *target = field(form, edit);
        QVERIFY(target);
        // Cleared first because the zone edit opens holding 86, which would otherwise stand in
        // front of the typed keys.
        target->clear();
        QTest::keyClicks(target, typed);
        QCOMPARE(target->text(), expected);
    }

    void backspaceStillDeletes()
    {
        ShellFolder folder;
        TfrmLogin form;
        form.edtUserName->setText(QStringLiteral("139"));
        form.edtUserName->end(false);
        // Backspace carries no digit but must pass the filter: "139" with the cursor at the end
        // becomes "13".
        QTest::keyClick(form.edtUserName, Qt::Key_Backspace);
        QCOMPARE(form.edtUserName->text(), QStringLiteral("13"));
    }

    void pastingByKeyIsDropped()
    {
        ShellFolder folder;
        TfrmLogin form;
        form.edtUserName->clear();
        // Ctrl+V is sent twice: once as a plain key click and once as a key event whose text is a
        // control character. The edit must stay empty after both.
        QTest::keyClick(form.edtUserName, Qt::Key_V, Qt::ControlModifier);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        QApplication::sendEvent(form.edtUserName, &paste);
        QCOMPARE(form.edtUserName->text(), QString());
    }

    void enterMovesOn()
    {
        ShellFolder folder;
        TfrmLogin form;
        form.show();
        form.edtZoneCode->setFocus();
        // Return in the zone and Enter on the keypad in the phone each move focus one field on.
        // The dialog stays open instead of accepting.
        QTest::keyClick(form.edtZoneCode, Qt::Key_Return);
        QCOMPARE(form.focusWidget(), form.edtUserName);
        QTest::keyClick(form.edtUserName, Qt::Key_Enter);
        QCOMPARE(form.focusWidget(), form.edtPassword);
        QVERIFY(form.isVisible());
    }

    // Login is enabled only when all three fields are non-empty; any empty field, or all three,
    // keeps it disabled.
    void enablesLoginWithAllThree_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("all") << "86"
                             << "13900000001"
                             << "123456" << true;
        QTest::newRow("no zone") << ""
                                 << "13900000001"
                                 << "123456" << false;
        QTest::newRow("no phone") << "86"
                                  << ""
                                  << "123456" << false;
        QTest::newRow("no password") << "86"
                                     << "13900000001"
                                     << "" << false;
        QTest::newRow("none") << ""
                              << ""
                              << "" << false;
    }
    void enablesLoginWithAllThree()
    {
        QFETCH(QString, zone);
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        ShellFolder folder;
        TfrmLogin form;
        form.edtZoneCode->setText(zone);
        form.edtUserName->setText(phone);
        form.edtPassword->setText(password);
        QCOMPARE(form.btnLogin->isEnabled(), enabled);
        // typing the last missing character enables it too
        form.edtPassword->clear();
        QVERIFY(!form.btnLogin->isEnabled());
        QTest::keyClicks(form.edtPassword, password);
        QCOMPARE(form.btnLogin->isEnabled(), enabled);
    }

    // Zone and name come from the Config group of the ini. The password stays empty, so Login
    // starts disabled and Cancelled is true before any sign-in.
    void opensWithTheRememberedAccount()
    {
        ShellFolder folder;
        {
            // The inner block ends the QSettings object, which writes its values to the file
            // before the form reads them.
            QSettings ini(iniPath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Config/ZoneCode"), QStringLiteral("852"));
            ini.setValue(QStringLiteral("Config/UserName"), QStringLiteral("61234567"));
        }
        TfrmLogin form;
        form.show();
        QCOMPARE(form.edtZoneCode->text(), QStringLiteral("852"));
        QCOMPARE(form.edtUserName->text(), QStringLiteral("61234567"));
        QCOMPARE(form.edtPassword->text(), QString());
        QVERIFY(!form.btnLogin->isEnabled());
        QVERIFY(form.Cancelled);
    }

    // A remembered phone is selected whenever its field takes focus (at the start, by Enter
    // from the zone, by a click), so what the learner types replaces it instead of being
    // appended to it (which signed in, or opened, another account).
    void typingReplacesTheRememberedPhone_data()
    {
        QTest::addColumn<int>("how"); // 0: the dialog's first focus, 1: Enter in the zone, 2: a click
        QTest::newRow("first focus") << 0;
        QTest::newRow("enter from the zone") << 1;
        QTest::newRow("click") << 2;
    }
    void typingReplacesTheRememberedPhone()
    {
        QFETCH(int, how);
        ShellFolder folder;
        {
            QSettings ini(iniPath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Config/UserName"), QStringLiteral("13700001111"));
        }
        TfrmLogin form;
        form.show();
        // The window must be active before focus moves can be relied on.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        if (how == 1) {
            form.edtZoneCode->setFocus();
            QTest::keyClick(form.edtZoneCode, Qt::Key_Return);
        } else if (how == 2) {
            form.edtPassword->setFocus();
            // Focus is put on the password first, so the click is a real move into the phone
            // field.
            QTest::mouseClick(form.edtUserName, Qt::LeftButton, {}, QPoint(20, 10));
        }
        QTRY_COMPARE(form.focusWidget(), form.edtUserName);
        // QTRY waits through the event loop, so a selection applied just after the focus change is
        // still seen. Once the text is selected, typing replaces it.
        QTRY_COMPARE(form.edtUserName->selectedText(), QStringLiteral("13700001111"));
        QTest::keyClicks(form.focusWidget(), QStringLiteral("13811112222"));
        QCOMPARE(form.edtUserName->text(), QStringLiteral("13811112222"));
    }

    // Without an ini the form opens with zone 86, an empty name, the title 登录, a fixed 434 by 276
    // size, and Login as the default button.
    void opensWithZone86ByDefault()
    {
        ShellFolder folder;
        TfrmLogin form;
        QCOMPARE(form.edtZoneCode->text(), QStringLiteral("86"));
        QCOMPARE(form.edtUserName->text(), QString());
        QCOMPARE(form.windowTitle(), QStringLiteral("登录"));
        QCOMPARE(form.size(), QSize(434, 276));
        QVERIFY(form.btnLogin->isDefault());
    }

    void signsInWithEnterAgainstTheEmbeddedServer()
    {
        ShellFolder folder;
        QVERIFY(folder.addStore(QStringLiteral("Vocamo.mdb")));
        // The centre and the sync client are built on the folder's store before the form, so the
        // form's own sign-in has a server and a centre to work with.
        TDataCenter centre(QStringLiteral("Vocamo.mdb"), QString());
        QStringList notes;
        centre.SetNotifier([&notes](const QString &text) { notes << text; });
        TSyncClient client(centre);
        centre.Config.BookColor = 0;

        TfrmLogin form;
        form.show();
        form.edtZoneCode->setText(QStringLiteral("86"));
        form.edtUserName->setText(QStringLiteral("13900000007"));
        // Account() joins zone and phone with no separator: 86 and 13900000007 give 8613900000007.
        QCOMPARE(form.Account(), QStringLiteral("8613900000007"));
        form.edtPassword->setFocus();
        QTest::keyClicks(form.edtPassword, QStringLiteral("123456"));
        // Return in the password, the last field, signs in instead of moving focus as it does in
        // the other two fields.
        QTest::keyClick(form.edtPassword, Qt::Key_Return);

        // No notifier text means the embedded server accepted the account. Success also clears
        // Cancelled, accepts and hides the form, and fills the centre's user data.
        QVERIFY(notes.isEmpty());
        QVERIFY(!form.Cancelled);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
        QVERIFY(!centre.UserInfo.isEmpty());
        QCOMPARE(centre.AccountName(), QStringLiteral("8613900000007"));
        QVERIFY(centre.CurrentUser);
        // After a sign-in the zone and the bare phone number, without the zone, are written back
        // to the ini.
        QSettings ini(iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Config/ZoneCode")).toString(), QStringLiteral("86"));
        QCOMPARE(ini.value(QStringLiteral("Config/UserName")).toString(), QStringLiteral("13900000007"));
    }

    void aWrongPasswordKeepsTheDialogOpen()
    {
        ShellFolder folder;
        QVERIFY(folder.addStore(QStringLiteral("Vocamo.mdb")));
        TDataCenter centre(QStringLiteral("Vocamo.mdb"), QString());
        QStringList notes;
        centre.SetNotifier([&notes](const QString &text) { notes << text; });
        TSyncClient client(centre);
        QVERIFY(SignIn(QStringLiteral("8613900000008"), QStringLiteral("123456"))); // registers

        TfrmLogin form;
        form.show();
        form.edtZoneCode->setText(QStringLiteral("86"));
        form.edtUserName->setText(QStringLiteral("13900000008"));
        // The account was registered with 123456 above, so 654321 is a wrong password for an
        // existing user, not an unknown one.
        form.edtPassword->setText(QStringLiteral("654321"));
        form.btnLogin->click();

        // The failure reaches the user as exactly one notifier text. The form stays visible, and
        // Cancelled stays true.
        QCOMPARE(notes, QStringList{QStringLiteral("用户不存在或密码不对！")});
        QVERIFY(form.Cancelled);
        QVERIFY(form.isVisible());
        // Nothing of the failed account may be remembered: either no ini exists, or its UserName
        // is empty.
        QVERIFY(!QFile::exists(iniPath())
                || QSettings(iniPath(), QSettings::IniFormat)
                       .value(QStringLiteral("Config/UserName"))
                       .toString()
                       .isEmpty());
    }

    void anInstalledHandlerReplacesTheOwnSignIn()
    {
        ShellFolder folder;
        TfrmLogin form;
        int calls = 0;
        // With LoginHandler set, a Login click calls it once in place of the form's own sign-in,
        // and Cancelled stays true.
        form.LoginHandler = [&calls](TfrmLogin &) { ++calls; };
        // The zone keeps its default 86, so one digit in each of the other two fields is enough to
        // enable the button.
        form.edtPassword->setText(QStringLiteral("1"));
        form.edtUserName->setText(QStringLiteral("1"));
        form.btnLogin->click();
        QCOMPARE(calls, 1);
        QVERIFY(form.Cancelled);
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
