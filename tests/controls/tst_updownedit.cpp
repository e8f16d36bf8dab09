/*
 * Tests TUpdownEdit, a numeric line edit paired with an up-down arrow control, and also the
 * TfrmChangeExplain frame. Before each test, init builds a new edit inside a parent window, with
 * range 0 to 100 and position 0. After each test, cleanup destroys that window, which takes the
 * edit with it. The static helpers KeyPasses and IntegerOf are checked straight from data tables.
 * The other tests type into the inner line edit, found by its object name, and read back Text and
 * Position; the two can differ while the typed text lies outside the range.
 */
#include "controls/ChangeExplain.h"
#include "controls/RichEdits.h"
#include "controls/UpdownEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestUpdownEdit : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test locations, so nothing a control stores lands in the
    // user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    // Resetting the window also deletes m_edit, because the edit is its child; init creates a new
    // pair before the next test.
    void cleanup() { m_window.reset(); }

    void keyPasses_data();
    void keyPasses();
    void integerOf_data();
    void integerOf();

    void creation();
    void resizeLaysOutBoth();
    void tagReachesInnerControls();
    void typing_data();
    void typing();
    void typingAboveMaxClampsAndMovesCaret();
    void typingBelowMinKeepsText();
    void pasteIsDropped();
    void pageKeysStepByTen_data();
    void pageKeysStepByTen();
    void upDownClick();
    void setPosition_data();
    void setPosition();
    void keyUpSignal();

    void changeExplainFrame();
    void changeExplainEditEnablesSave();

private:
    TUpdownEdit *edit() const { return m_edit; }
    // findChild searches recursively, so the inner line edit is found under the window by its
    // object name "Edit".
    QLineEdit *inner() const { return m_window->findChild<QLineEdit *>(QStringLiteral("Edit")); }

    std::unique_ptr<QWidget> m_window;
    TUpdownEdit *m_edit = nullptr;
};

void TestUpdownEdit::init()
{
    // The edit is parented to this window so that its geometry can be laid out and exposed on
    // screen by the tests that show it.
    m_window = std::make_unique<QWidget>();
    m_edit = new TUpdownEdit(m_window.get());
    m_edit->SetMin(0);
    m_edit->SetMax(100);
    m_edit->SetPosition(0);
}

// Each row is the text already in the box, one typed character, and whether KeyPasses accepts that
// character there.
void TestUpdownEdit::keyPasses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("passes");

    QTest::newRow("digit into empty") << ""
                                      << "5" << true;
    QTest::newRow("digit after digits") << "12"
                                        << "3" << true;
    QTest::newRow("zero after zero") << "0"
                                     << "0" << true;
    // A lone minus must accept a following digit; otherwise no negative number could ever be
    // typed.
    QTest::newRow("digit after minus") << "-"
                                       << "7" << true;
    QTest::newRow("minus into empty") << ""
                                      << "-" << true;
    QTest::newRow("minus after digit") << "1"
                                       << "-" << false;
    QTest::newRow("second minus") << "-"
                                  << "-" << false;
    // Backspace is accepted even on empty text; only characters that would add to the text are
    // judged.
    QTest::newRow("backspace") << "12"
                               << "\b" << true;
    QTest::newRow("backspace on empty") << ""
                                        << "\b" << true;
    QTest::newRow("letter") << "1"
                            << "a" << false;
    QTest::newRow("plus") << ""
                          << "+" << false;
    QTest::newRow("blank") << "1"
                           << " " << false;
    QTest::newRow("point") << "1"
                           << "." << false;
    QTest::newRow("full-width digit") << "1" << QStringLiteral("１") << false;
    // Ten nines exceed 2147483647, so the tenth digit is refused although it is a plain digit.
    QTest::newRow("overflow") << "999999999"
                              << "9" << false;
}

void TestUpdownEdit::keyPasses()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(bool, passes);
    QCOMPARE(TUpdownEdit::KeyPasses(text, typed.front()), passes);
}

void TestUpdownEdit::integerOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("ok");

    QTest::newRow("plain") << "42" << 42 << true;
    QTest::newRow("negative") << "-42" << -42 << true;
    QTest::newRow("leading zeros") << "007" << 7 << true;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("minus") << "-" << 0 << false;
    QTest::newRow("trailing minus") << "5-" << 0 << false;
    QTest::newRow("letters") << "1a" << 0 << false;
    QTest::newRow("int max") << "2147483647" << 2147483647 << true;
    // The value is written through a long long literal because 2147483648 does not fit in an int
    // before the minus is applied.
    QTest::newRow("int min") << "-2147483648" << int(-2147483648LL) << true;
    QTest::newRow("too big") << "2147483648" << 0 << false;
    QTest::newRow("huge") << "99999999999999999999999" << 0 << false;
}

void TestUpdownEdit::integerOf()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, ok);
    // The flag starts as the opposite of the expected result, so a call that never writes it fails
    // the second comparison.
    bool valid = !ok;
    QCOMPARE(TUpdownEdit::IntegerOf(text, &valid), value);
    QCOMPARE(valid, ok);
}

void TestUpdownEdit::creation()
{
    TUpdownEdit fresh;
    // A default-built edit is 25 pixels high, with the line edit and the arrows side by side and
    // no gap between them.
    QCOMPARE(fresh.height(), 25);
    QCOMPARE(fresh.width(), TUpdownEdit::kEditWidth + TUpdownEdit::kUpDownWidth);
    QLineEdit *line = fresh.findChild<QLineEdit *>(QStringLiteral("Edit"));
    auto *arrows = fresh.findChild<TUpDown *>(QStringLiteral("UpDown"));
    QVERIFY(line);
    QVERIFY(arrows);
    // Six characters is the limit that cuts "-1234567" down to "-12345" in the typing table.
    QCOMPARE(line->maxLength(), 6);
    QCOMPARE(line->geometry(), QRect(0, 0, TUpdownEdit::kEditWidth, 25));
    QCOMPARE(arrows->geometry(), QRect(TUpdownEdit::kEditWidth, 0, TUpdownEdit::kUpDownWidth, 25));
    QCOMPARE(fresh.Text(), QStringLiteral("0"));
}

void TestUpdownEdit::resizeLaysOutBoth()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    edit()->resize(80, 30);
    // After a resize to 80 by 30, the arrows keep their fixed width at the right edge and the line
    // edit takes the remaining 80 - kUpDownWidth.
    QCOMPARE(inner()->geometry(), QRect(0, 0, 80 - TUpdownEdit::kUpDownWidth, 30));
    QCOMPARE(edit()->UpDown()->geometry(),
             QRect(80 - TUpdownEdit::kUpDownWidth, 0, TUpdownEdit::kUpDownWidth, 30));
}

void TestUpdownEdit::tagReachesInnerControls()
{
    edit()->SetTag(7);
    QCOMPARE(edit()->Tag(), 7);
    // The tag is copied to both inner controls as a dynamic "Tag" property, so handlers that only
    // see a child can still read it.
    QCOMPARE(inner()->property("Tag").toInt(), 7);
    QCOMPARE(edit()->UpDown()->property("Tag").toInt(), 7);
}

// Each row sets a minimum, types keys into an emptied box, and gives the text and position that
// must result.
void TestUpdownEdit::typing_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");

    QTest::newRow("digits") << 0 << "42"
                            << "42" << 42;
    QTest::newRow("letters dropped") << 0 << "a4b2c"
                                     << "42" << 42;
    // "-" alone does not parse, so the position keeps the 0 set by init while the text shows the
    // minus.
    QTest::newRow("minus into empty") << -100 << "-"
                                      << "-" << 0;
    QTest::newRow("negative number") << -100 << "-12"
                                     << "-12" << -12;
    QTest::newRow("minus after digit refused") << -100 << "5-"
                                               << "5" << 5;
    // A minus is still accepted as text when the minimum is 0; the unparsable text leaves the
    // position at 0.
    QTest::newRow("minus into empty, range 0-100") << 0 << "-"
                                                   << "-" << 0;
    QTest::newRow("at most six characters") << -1000000 << "-1234567"
                                            << "-12345" << -12345;
}

void TestUpdownEdit::typing()
{
    QFETCH(int, min);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, position);
    edit()->SetMin(min);
    // This clears the "0" that init left, so the typed keys make up the whole text.
    inner()->clear();
    QTest::keyClicks(inner(), keys);
    QCOMPARE(edit()->Text(), text);
    QCOMPARE(edit()->Position(), position);
}

// Typing "1", "5", "0" passes through 1 and 15; at 150 the value is above the maximum, so the text
// becomes "100", the position 100, and the caret ends after three characters.
void TestUpdownEdit::typingAboveMaxClampsAndMovesCaret()
{
    inner()->clear();
    QTest::keyClicks(inner(), QStringLiteral("150"));
    QCOMPARE(edit()->Text(), QStringLiteral("100"));
    QCOMPARE(edit()->Position(), 100);
    QCOMPARE(inner()->cursorPosition(), 3);
}

void TestUpdownEdit::typingBelowMinKeepsText()
{
    // With a minimum of 10, a single typed 5 is below range and the position must not move from
    // 50.
    edit()->SetMin(10);
    edit()->SetPosition(50);
    inner()->clear();
    QTest::keyClicks(inner(), QStringLiteral("5"));
    // 5 may be the start of 55: the text stays, the position does not follow it.
    QCOMPARE(edit()->Text(), QStringLiteral("5"));
    QCOMPARE(edit()->Position(), 50);
    QTest::keyClicks(inner(), QStringLiteral("5"));
    QCOMPARE(edit()->Position(), 55);
}

void TestUpdownEdit::pasteIsDropped()
{
    // The clipboard holds letters the edit refuses; the test expects Ctrl+V to leave "12"
    // unchanged.
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    inner()->setText(QStringLiteral("12"));
    QTest::keyClick(inner(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit()->Text(), QStringLiteral("12"));
    // The clipboard is cleared so its text does not leak into later tests.
    QApplication::clipboard()->clear();
}

void TestUpdownEdit::pageKeysStepByTen_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");

    QTest::newRow("up") << 50 << int(Qt::Key_PageUp) << 60;
    QTest::newRow("down") << 50 << int(Qt::Key_PageDown) << 40;
    // 95 + 10 = 105 is clamped to the maximum 100, and 5 - 10 = -5 is clamped to the minimum 0.
    QTest::newRow("up clamps") << 95 << int(Qt::Key_PageUp) << 100;
    QTest::newRow("down clamps") << 5 << int(Qt::Key_PageDown) << 0;
}

void TestUpdownEdit::pageKeysStepByTen()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, position);
    edit()->SetPosition(start);
    QTest::keyClick(inner(), Qt::Key(key));
    QCOMPARE(edit()->Position(), position);
    QCOMPARE(edit()->Text(), QString::number(position));
}

void TestUpdownEdit::upDownClick()
{
    // With increment 5, starting at 97: down gives 92, then up gives 97 and then 102, which clamps
    // to 100.
    edit()->SetIncrement(5);
    edit()->SetPosition(97);
    QSignalSpy clicks(edit(), &TUpdownEdit::OnUpDownClick);
    auto *down = edit()->UpDown()->findChild<QToolButton *>(QStringLiteral("btnDown"));
    auto *up = edit()->UpDown()->findChild<QToolButton *>(QStringLiteral("btnUp"));
    QVERIFY(up && down);

    down->click();
    QCOMPARE(edit()->Position(), 92);
    QCOMPARE(edit()->Text(), QStringLiteral("92"));
    up->click();
    up->click();
    QCOMPARE(edit()->Position(), 100);
    QCOMPARE(edit()->Text(), QStringLiteral("100"));
    // Each of the three button clicks emits OnUpDownClick once, and its first argument is the edit
    // itself.
    QCOMPARE(clicks.size(), 3);
    QCOMPARE(clicks[0][0].value<TUpdownEdit *>(), edit());
}

void TestUpdownEdit::setPosition_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("in range") << "" << 42 << "42";
    // A "-" left in the box must be replaced by "0" when position 0 is set.
    QTest::newRow("zero over minus") << "-" << 0 << "0";
    QTest::newRow("zero over empty") << "" << 0 << "0";
    QTest::newRow("above max") << "5" << 1000 << "100";
    QTest::newRow("below min") << "5" << -3 << "0";
    // 100 must appear as plain digits, with no locale grouping, so that it round-trips through
    // IntegerOf.
    QTest::newRow("no thousands separator") << "" << 100 << "100";
}

void TestUpdownEdit::setPosition()
{
    QFETCH(QString, before);
    QFETCH(int, value);
    QFETCH(QString, text);
    inner()->setText(before);
    edit()->SetPosition(value);
    QCOMPARE(edit()->Text(), text);
    // The expected position is read from the expected text, so text and position must agree after
    // SetPosition.
    QCOMPARE(edit()->Position(), text.toInt());
}

void TestUpdownEdit::keyUpSignal()
{
    QSignalSpy keyUps(edit(), &TUpdownEdit::OnKeyUp);
    // A shifted 7 produces two key releases: the 7 itself and then the Shift key.
    QTest::keyClick(inner(), Qt::Key_7, Qt::ShiftModifier);
    QCOMPARE(keyUps.size(), 2); // 7, then Shift
    // Qt::Key_7 has the value of the character '7', so the key code compares equal to int('7').
    QCOMPARE(keyUps[0][0].toInt(), int('7'));
    QCOMPARE(keyUps[0][1].value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
}

void TestUpdownEdit::changeExplainFrame()
{
    TfrmChangeExplain frame;
    // After the 400 by 300 resize, the panel spans the full width at a height of 25 and the editor
    // fills the rest: 300 - 25 = 275.
    frame.resize(400, 300);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    auto *panel = frame.findChild<QWidget *>(QStringLiteral("Panel1"));
    auto *save = frame.findChild<QToolButton *>(QStringLiteral("btnSave"));
    auto *editor = frame.findChild<TRelativeRichEdit *>(QStringLiteral("Editor"));
    QVERIFY(panel && save && editor);
    QCOMPARE(frame.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(frame.font().pixelSize(), 15);
    QCOMPARE(panel->geometry(), QRect(0, 0, 400, 25));
    QCOMPARE(save->text(), QStringLiteral("保存"));
    QCOMPARE(save->size(), QSize(65, 23));
    QVERIFY(save->autoRaise());
    QCOMPARE(editor->geometry(), QRect(0, 25, 400, 275));
}

void TestUpdownEdit::changeExplainEditEnablesSave()
{
    TfrmChangeExplain frame;
    auto *save = frame.findChild<QToolButton *>(QStringLiteral("btnSave"));
    auto *editor = frame.findChild<TRelativeRichEdit *>(QStringLiteral("Editor"));
    // The button is disabled first, so its enabled state afterwards can only come from the typed
    // edit.
    save->setEnabled(false);
    QTest::keyClicks(editor, QStringLiteral("x"));
    QVERIFY(save->isEnabled());
    QCOMPARE(editor->toPlainText(), QStringLiteral("x"));
}

// QTEST_MAIN creates a QApplication, which the widget tests and the clipboard need.
QTEST_MAIN(TestUpdownEdit)
#include "tst_updownedit.moc"
