/*
 * Checks the word-search dialog: its layout and colours, which queries enable OK, the
 * 120-character limit, and that opening the dialog empties the query. It also checks that Up and
 * Down move the dialog to the top or bottom of the screen while other keys edit the text, and that
 * Return and Escape close it only as the rules allow. Each test gets a new dialog from init, and
 * tests that type wait in openDialog until the query field has focus.
 */
#include "dialogs/SearchWordfrm.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

class TestSearchWord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup() { m_dialog.reset(); }

    void design();
    void okFollowsQuery_data();
    void okFollowsQuery();
    void queryIsLimited();
    void showEmptiesQuery();
    void arrowsMoveDialog();
    void otherKeysStayInField();
    void enterConfirmsQuery();
    void enterWithBadQueryDoesNothing();
    void escapeCancels();

private:
    // Both helpers look up widgets by object name, so they return null if a name changes in the
    // design.
    QLineEdit *query() const { return m_dialog->findChild<QLineEdit *>(QStringLiteral("txtSearchWord")); }
    QPushButton *ok() const { return m_dialog->findChild<QPushButton *>(QStringLiteral("btnSave")); }
    void openDialog();

    std::unique_ptr<TfrmSearchWord> m_dialog;
};

void TestSearchWord::init()
{
    m_dialog = std::make_unique<TfrmSearchWord>();
}

// open() returns at once, and QTRY_VERIFY waits for the field to take focus, because key clicks
// sent earlier would not reach it.
void TestSearchWord::openDialog()
{
    m_dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QTRY_VERIFY(query()->hasFocus());
}

void TestSearchWord::design()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("查找单词"));
    QCOMPARE(m_dialog->size(), QSize(428, 142));
    QCOMPARE(m_dialog->font().pixelSize(), 15);
    auto *label = m_dialog->findChild<QLabel *>(QStringLiteral("Label30"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("  查找的内容："));
    auto *hint = m_dialog->findChild<QLabel *>(QStringLiteral("Label1"));
    QVERIFY(hint);
    QCOMPARE(hint->text(), QStringLiteral("用上下方向键调整位置"));
    QCOMPARE(hint->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    QVERIFY(query());
    QCOMPARE(query()->maxLength(), 120);
    QCOMPARE(query()->palette().color(QPalette::Base), QColor(0xD3, 0xB6, 0x81));
    QCOMPARE(query()->palette().color(QPalette::Text), QColor(Qt::black));
    // The field and the hint sit inside the group box.
    QVERIFY(qobject_cast<QGroupBox *>(query()->parentWidget()));
    QCOMPARE(hint->parentWidget(), query()->parentWidget());

    QVERIFY(ok());
    QCOMPARE(ok()->text(), QStringLiteral("确定"));
    QVERIFY(ok()->isDefault());
    // OK and Cancel refuse focus, so Up, Down, Return and Escape always reach the query field.
    QCOMPARE(ok()->focusPolicy(), Qt::NoFocus);
    auto *cancel = m_dialog->findChild<QPushButton *>(QStringLiteral("btnCancel"));
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QCOMPARE(cancel->focusPolicy(), Qt::NoFocus);
}

// OK needs at least one letter or character apart from blanks and the signs # | & ( ). An
// apostrophe disables it even inside a word, as in "don't", while * with letters and surrounding
// blanks are allowed.
void TestSearchWord::okFollowsQuery_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks") << QStringLiteral("   ") << false;
    QTest::newRow("only signs") << QStringLiteral("#|&()") << false;
    QTest::newRow("signs and blanks") << QStringLiteral(" ( # ) & ") << false;
    QTest::newRow("apostrophe") << QStringLiteral("don't") << false;
    QTest::newRow("lone apostrophe") << QStringLiteral("'") << false;
    QTest::newRow("plain word") << QStringLiteral("apple") << true;
    QTest::newRow("word in signs") << QStringLiteral("(apple|pear)") << true;
    QTest::newRow("wildcard") << QStringLiteral("app*") << true;
    QTest::newRow("padded word") << QStringLiteral("  go  ") << true;
    QTest::newRow("chinese") << QStringLiteral("苹果") << true;
}

void TestSearchWord::okFollowsQuery()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    openDialog();
    // Start from a usable query so every row changes the button's state or keeps it on.
    QTest::keyClicks(query(), QStringLiteral("x"));
    QVERIFY(ok()->isEnabled());
    query()->clear();
    // Typed as the input method would commit it: one insertion at the caret.
    query()->insert(typed);
    QCOMPARE(query()->text(), typed);
    QCOMPARE(ok()->isEnabled(), enabled);
}

void TestSearchWord::queryIsLimited()
{
    openDialog();
    // Ten more characters than the limit are typed; the field keeps only the first 120.
    QTest::keyClicks(query(), QString(130, QLatin1Char('a')));
    QCOMPARE(query()->text().size(), 120);
}

void TestSearchWord::showEmptiesQuery()
{
    // Text set before showing enables OK. Opening must then empty the field and disable OK again,
    // so a query from an earlier search never carries over.
    query()->setText(QStringLiteral("apple"));
    QVERIFY(ok()->isEnabled());
    openDialog();
    QVERIFY(query()->text().isEmpty());
    QVERIFY(!ok()->isEnabled());
}

void TestSearchWord::arrowsMoveDialog()
{
    openDialog();
    const QRect screen = m_dialog->screen()->geometry();
    // Starting 200 pixels down leaves the dialog away from both edges, so each arrow key must
    // actually move it.
    m_dialog->move(screen.left() + 150, screen.top() + 200);
    const int left = m_dialog->frameGeometry().left();

    QTest::keyClick(query(), Qt::Key_Up);
    // Up moves the frame to 20 pixels below the screen top and keeps its left edge.
    QCOMPARE(m_dialog->frameGeometry().top(), screen.top() + 20);
    QCOMPARE(m_dialog->frameGeometry().left(), left);

    QTest::keyClick(query(), Qt::Key_Down);
    // Down places the frame's bottom 20 pixels above the screen bottom: on a 1080-pixel screen
    // with a 170-pixel frame, the top becomes 1080 − 170 − 20 = 890.
    QCOMPARE(m_dialog->frameGeometry().top(),
             screen.top() + screen.height() - m_dialog->frameGeometry().height() - 20);
    QCOMPARE(m_dialog->frameGeometry().left(), left);
}

void TestSearchWord::otherKeysStayInField()
{
    openDialog();
    const QPoint position = m_dialog->pos();
    QTest::keyClicks(query(), QStringLiteral("ab"));
    // Left moves the caret between "a" and "b", so X is inserted there, giving "axb"; the dialog
    // must not move.
    QTest::keyClick(query(), Qt::Key_Left);
    QTest::keyClick(query(), Qt::Key_X);
    QCOMPARE(query()->text(), QStringLiteral("axb"));
    QCOMPARE(m_dialog->pos(), position);
}

void TestSearchWord::enterConfirmsQuery()
{
    openDialog();
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    QTest::keyClicks(query(), QStringLiteral(" apple "));
    QTest::keyClick(query(), Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    // Query() returns the text as typed, blanks included, so callers decide about trimming.
    QCOMPARE(m_dialog->Query(), QStringLiteral(" apple "));
}

void TestSearchWord::enterWithBadQueryDoesNothing()
{
    openDialog();
    // The apostrophe makes the query unusable, so Return is ignored: the dialog stays open and the
    // result keeps QDialog's initial Rejected.
    QTest::keyClicks(query(), QStringLiteral("it's"));
    QTest::keyClick(query(), Qt::Key_Return);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
}

void TestSearchWord::escapeCancels()
{
    openDialog();
    QSignalSpy rejected(m_dialog.get(), &QDialog::rejected);
    // A valid query does not stop Escape: the dialog rejects once and hides.
    QTest::keyClicks(query(), QStringLiteral("apple"));
    QTest::keyClick(query(), Qt::Key_Escape);
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!m_dialog->isVisible());
}

QTEST_MAIN(TestSearchWord)
#include "tst_searchword.moc"
