/*
 * Tests the rich-text helpers on a QTextEdit: reading RTF into a view, writing the view's
 * selection out as RTF, finding the word under a viewport point, and merging several stored RTF
 * texts into one. Each test gets a fresh 600 by 300 window holding one edit from init(), and
 * cleanup() deletes both. Expected marks are built as Run lists, written into an edit and compared
 * character by character after a round trip. Other tests read RTF back with RtfReader into a bare
 * QTextDocument and inspect its text and formats directly.
 */
#include "controls/RichText.h"

#include "platform/rtf/RtfReader.h"
#include "store/Catalogue.h"

#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// One stretch of text with the character format it is written with and must come back with.
struct Run
{
    QString text;
    QTextCharFormat format;
};

// Every mark the program writes: bold, italic, underline, strike-through, text and
// background colours, sizes, font names, and Chinese text.
std::vector<Run> markedRuns()
{
    std::vector<Run> runs;
    // Each run starts from Arial at 12 points, so only the mark set by the lambda differs from the
    // plain run; a lambda may also override these two, as the large and tahoma runs do.
    auto add = [&runs](const QString &text, auto &&mark) {
        QTextCharFormat format;
        format.setFontFamilies({QStringLiteral("Arial")});
        format.setFontPointSize(12);
        mark(format);
        runs.push_back({text, format});
    };
    add(QStringLiteral("plain "), [](QTextCharFormat &) {});
    add(QStringLiteral("bold "), [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); });
    add(QStringLiteral("italic "), [](QTextCharFormat &f) { f.setFontItalic(true); });
    add(QStringLiteral("underline "), [](QTextCharFormat &f) { f.setFontUnderline(true); });
    add(QStringLiteral("strike "), [](QTextCharFormat &f) { f.setFontStrikeOut(true); });
    add(QStringLiteral("red "), [](QTextCharFormat &f) { f.setForeground(QColor(255, 0, 0)); });
    add(QStringLiteral("marked "), [](QTextCharFormat &f) { f.setBackground(QColor(255, 255, 0)); });
    add(QStringLiteral("large "), [](QTextCharFormat &f) { f.setFontPointSize(20); });
    add(QStringLiteral("tahoma "), [](QTextCharFormat &f) { f.setFontFamilies({QStringLiteral("Tahoma")}); });
    add(QStringLiteral("中文"), [](QTextCharFormat &f) {
        f.setFontFamilies({QStringLiteral("SimSun")});
        f.setFontWeight(QFont::Bold);
        f.setForeground(QColor(0, 0, 255));
    });
    return runs;
}

// Inserts the runs in order at the start of the document; insertText leaves the cursor after the
// inserted text, so each run follows the one before it.
void writeRuns(QTextEdit *edit, const std::vector<Run> &runs)
{
    QTextCursor cursor(edit->document());
    for (const Run &run : runs)
        cursor.insertText(run.text, run.format);
}

// The format of the character at `position` of the document.
QTextCharFormat formatAt(const QTextDocument *document, int position)
{
    // charFormat() reports the format of the character before the cursor, so the cursor goes one
    // past `position` to read the character at it.
    QTextCursor cursor(const_cast<QTextDocument *>(document));
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

void compareMarks(const QTextCharFormat &got, const QTextCharFormat &want, const QString &where)
{
    // On failure QVERIFY2 returns only from this helper, so callers check
    // QTest::currentTestFailed() to stop; `where` names the run and index, e.g. "bold [2]".
    QVERIFY2(got.fontWeight() == want.fontWeight(), qPrintable(where));
    QVERIFY2(got.fontItalic() == want.fontItalic(), qPrintable(where));
    QVERIFY2(got.fontUnderline() == want.fontUnderline(), qPrintable(where));
    QVERIFY2(got.fontStrikeOut() == want.fontStrikeOut(), qPrintable(where));
    QVERIFY2(got.fontPointSize() == want.fontPointSize(), qPrintable(where));
    QVERIFY2(got.fontFamilies() == want.fontFamilies(), qPrintable(where));
    // A run that never set a text colour has no foreground brush; after a round trip the same text
    // may carry an explicit black, which counts as a match.
    QVERIFY2(got.foreground().color() == want.foreground().color()
                 || (want.foreground().style() == Qt::NoBrush && got.foreground().color() == Qt::black),
             qPrintable(where));
    // Backgrounds must agree in brush style, and the colour is compared only when a background was
    // set, since an empty brush's colour is not part of the mark.
    QVERIFY2(got.background().style() == want.background().style(), qPrintable(where));
    if (want.background().style() != Qt::NoBrush)
        QVERIFY2(got.background().color() == want.background().color(), qPrintable(where));
}

// Checks that `edit` holds the runs from `offset` on, with their marks.
void compareRuns(const QTextEdit *edit, const std::vector<Run> &runs, int offset = 0)
{
    // `offset` lets the runs start later in the document; the position advances by each run's
    // length, so the runs must lie back to back.
    int position = offset;
    for (const Run &run : runs) {
        const QString text = edit->document()->toPlainText().mid(position, run.text.size());
        QCOMPARE(text, run.text);
        for (int i = 0; i < run.text.size(); ++i) {
            compareMarks(formatAt(edit->document(), position + i), run.format,
                         QStringLiteral("%1[%2]").arg(run.text).arg(i));
            // Stops at the first bad character, so one wrong mark gives one failure instead of one
            // per following character.
            if (QTest::currentTestFailed())
                return;
        }
        position += run.text.size();
    }
}

QByteArray rtfOf(const QString &body)
{
    // Wraps `body` in a small RTF document: font 0 is Arial, and the colour table's first entry is
    // left empty so that \cf1 selects red. toLatin1() turns characters outside Latin-1 into '?',
    // so bodies write non-ASCII text as RTF escapes.
    return QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0 Arial;}}"
                             "{\\colortbl;\\red255\\green0\\blue0;}")
           + body.toLatin1() + QByteArrayLiteral("}");
}

// The viewport point over the middle of the character at `index`.
QPoint centreOfCharacter(const QTextEdit *edit, int index)
{
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(index);
    const QRect left = edit->cursorRect(cursor);
    cursor.setPosition(index + 1);
    const QRect right = edit->cursorRect(cursor);
    // x lies halfway between the caret positions before and after the character and y in the
    // middle of the caret's line, so the point falls on the glyph rather than on its edge.
    return QPoint((left.left() + right.left()) / 2, left.center().y());
}

} // namespace

class TestRichText : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test locations, so anything stored during the tests stays
    // out of the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    // Deleting the window also deletes m_edit, which is its child.
    void cleanup() { m_window.reset(); }

    void roundTripKeepsEveryMark();
    void chineseInBothEscapeForms();
    void streamInReplacesSelection();
    void streamInIntoReadOnlyView();
    void streamOutWritesSelectionOnly();
    void streamOutOfEmptySelection();

    void wordAt_data();
    void wordAt();
    void wordAtBesideOrBelowText();

    void mergedTextKeepsOrderAndMarks();
    void mergedTextOfNone();

private:
    // Owns the window for one test and, through Qt parenting, the edit that m_edit points to.
    std::unique_ptr<QWidget> m_window;
    QTextEdit *m_edit = nullptr;
};

// Builds a fresh window and edit before every test, so no text, selection, read-only flag or shown
// state carries over.
void TestRichText::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(600, 300);
    m_edit = new QTextEdit(m_window.get());
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setGeometry(0, 0, 600, 300);
}

void TestRichText::roundTripKeepsEveryMark()
{
    const std::vector<Run> runs = markedRuns();
    writeRuns(m_edit, runs);
    // RichStreamOut writes only the selection (see streamOutWritesSelectionOnly), so everything is
    // selected first.
    m_edit->selectAll();
    const QByteArray rtf = RichStreamOut(m_edit);
    QVERIFY(rtf.startsWith("{\\rtf1"));

    QTextEdit copy;
    // The copy is a separate edit, so the comparison checks what the RTF itself carries rather
    // than state left in m_edit.
    RichStreamIn(&copy, rtf);
    QCOMPARE(copy.toPlainText(), m_edit->toPlainText());
    compareRuns(&copy, runs);
}

void TestRichText::chineseInBothEscapeForms()
{
    // 中 as GBK bytes D6 D0, 文 as \u25991 with a one-byte fallback.
    RichStreamIn(m_edit, rtfOf(QStringLiteral("{\\b \\'d6\\'d0}\\u25991?x")));
    QCOMPARE(m_edit->toPlainText(), QStringLiteral("中文x"));
    QCOMPARE(formatAt(m_edit->document(), 0).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(m_edit->document(), 1).fontWeight(), int(QFont::Normal));

    // Writing the result out and reading it into another edit checks that the bold Chinese text
    // also survives RichStreamOut.
    m_edit->selectAll();
    QTextEdit copy;
    RichStreamIn(&copy, RichStreamOut(m_edit));
    QCOMPARE(copy.toPlainText(), QStringLiteral("中文x"));
    QCOMPARE(formatAt(copy.document(), 0).fontWeight(), int(QFont::Bold));
}

void TestRichText::streamInReplacesSelection()
{
    m_edit->setPlainText(QStringLiteral("abc XYZ def"));
    QTextCursor cursor = m_edit->textCursor();
    // Positions 4 to 7 select "XYZ"; after it is replaced by the three letters of "new", position
    // 8 is the d of "def", and the cursor is expected right after the insert, at 7, with no
    // selection.
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);

    RichStreamIn(m_edit, rtfOf(QStringLiteral("{\\b new}")));

    QCOMPARE(m_edit->toPlainText(), QStringLiteral("abc new def"));
    QCOMPARE(formatAt(m_edit->document(), 4).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(m_edit->document(), 8).fontWeight(), int(QFont::Normal));
    QCOMPARE(m_edit->textCursor().position(), 7);
    QVERIFY(!m_edit->textCursor().hasSelection());
}

void TestRichText::streamInIntoReadOnlyView()
{
    // The view must still take the stream when the user cannot type into it.
    m_edit->setReadOnly(true);
    RichStreamIn(m_edit, rtfOf(QStringLiteral("{\\cf1 shown}")));
    QCOMPARE(m_edit->toPlainText(), QStringLiteral("shown"));
    QCOMPARE(formatAt(m_edit->document(), 0).foreground().color(), QColor(255, 0, 0));
}

void TestRichText::streamOutWritesSelectionOnly()
{
    writeRuns(m_edit, markedRuns());
    // "plain " covers positions 0 to 5, "bold " 6 to 10 and "italic " 11 to 17, so 6 to 18 selects
    // exactly "bold italic "; in the document read back, position 5 is the i of "italic".
    QTextCursor cursor = m_edit->textCursor();
    cursor.setPosition(6); // "bold italic "
    cursor.setPosition(18, QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);

    QTextDocument document;
    // Reading with RtfReader directly checks the written RTF without going through RichStreamIn.
    vocamo::RtfReader::read(RichStreamOut(m_edit), &document);
    QCOMPARE(document.toPlainText(), QStringLiteral("bold italic "));
    QCOMPARE(formatAt(&document, 0).fontWeight(), int(QFont::Bold));
    QVERIFY(formatAt(&document, 5).fontItalic());
    QCOMPARE(formatAt(&document, 5).fontWeight(), int(QFont::Normal));
}

void TestRichText::streamOutOfEmptySelection()
{
    m_edit->setPlainText(QStringLiteral("nothing chosen"));
    QTextDocument document;
    // With no selection the output must still be RTF that reads as an empty document.
    vocamo::RtfReader::read(RichStreamOut(m_edit), &document);
    QCOMPARE(document.toPlainText(), QString());
}

void TestRichText::wordAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index"); // the character under the point
    QTest::addColumn<QString>("word");

    const QString line = QStringLiteral("hello wonderful world");
    // Rows expect no word for the first letter of any word, for a blank or for a paragraph end,
    // and the word for any later letter; in the Chinese row index 3 is 中, a first letter, so index
    // 4 (文) is used to get 中文词.
    QTest::newRow("first letter of a word") << line << 6 << QString();
    QTest::newRow("first letter of the text") << line << 0 << QString();
    QTest::newRow("second letter") << line << 7 << QStringLiteral("wonderful");
    QTest::newRow("middle of a word") << line << 10 << QStringLiteral("wonderful");
    QTest::newRow("last letter of a word") << line << 14 << QStringLiteral("wonderful");
    QTest::newRow("middle of the first word") << line << 2 << QStringLiteral("hello");
    QTest::newRow("blank") << line << 5 << QString();
    QTest::newRow("last word") << line << 18 << QStringLiteral("world");
    QTest::newRow("word before a paragraph end")
        << QStringLiteral("one two\nthree") << 5 << QStringLiteral("two");
    QTest::newRow("second paragraph") << QStringLiteral("one two\nthree") << 10 << QStringLiteral("three");
    // setPlainText turns \n into a paragraph break, so index 7 is that break and index 8 starts
    // "three".
    QTest::newRow("line break") << QStringLiteral("one two\nthree") << 7 << QString();
    QTest::newRow("Chinese text") << QStringLiteral("ab 中文词 cd") << 4 << QStringLiteral("中文词");
}

void TestRichText::wordAt()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, word);
    m_edit->setPlainText(text);
    // cursorRect needs a shown, laid-out view, so the window is shown and exposed before any point
    // is taken.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    const QPoint point = centreOfCharacter(m_edit, index);
    // RichWordAt takes viewport coordinates, the same system cursorRect reports in.
    QCOMPARE(RichWordAt(m_edit, point.x(), point.y()), word);
}

void TestRichText::wordAtBesideOrBelowText()
{
    m_edit->setPlainText(QStringLiteral("hello world"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Index 8 is the r of "world", a letter after the first, so a word is found there.
    const QPoint inWord = centreOfCharacter(m_edit, 8);
    QCOMPARE(RichWordAt(m_edit, inWord.x(), inWord.y()), QStringLiteral("world"));

    // Past the end of the line and below the last line.
    QCOMPARE(RichWordAt(m_edit, 500, inWord.y()), QString());
    QCOMPARE(RichWordAt(m_edit, inWord.x(), 250), QString());
    // A point above and to the left of the viewport finds no word either.
    QCOMPARE(RichWordAt(m_edit, -5, -5), QString());
}

void TestRichText::mergedTextKeepsOrderAndMarks()
{
    TTexts texts;
    const QStringList bodies = {QStringLiteral("{\\b first}\\par "), QStringLiteral("{\\i second}\\par "),
                                QStringLiteral("{\\cf1 third}")};
    for (int i = 0; i < bodies.size(); ++i) {
        auto text = std::make_unique<TText>();
        // Ids 1, 2 and 3 follow list order, and each content is a complete RTF document with its
        // own header.
        text->Id = i + 1;
        text->Content = rtfOf(bodies[i]);
        texts.Add(std::move(text));
    }

    const QByteArray merged = MergedText(texts, m_window.get());

    QVERIFY(merged.startsWith("{\\rtf1"));
    // The three headers must become one document, not be appended one after another.
    QCOMPARE(merged.count("{\\rtf1"), 1);
    QTextDocument document;
    vocamo::RtfReader::read(merged, &document);
    const QString plain = document.toPlainText();
    const int first = plain.indexOf(QStringLiteral("first"));
    const int second = plain.indexOf(QStringLiteral("second"));
    const int third = plain.indexOf(QStringLiteral("third"));
    QVERIFY(first >= 0 && first < second && second < third);
    // Each text's marks must stay within it: bold must not reach "second" and italic must not
    // reach "third".
    QCOMPARE(formatAt(&document, first).fontWeight(), int(QFont::Bold));
    QVERIFY(!formatAt(&document, first).fontItalic());
    QVERIFY(formatAt(&document, second).fontItalic());
    QCOMPARE(formatAt(&document, second).fontWeight(), int(QFont::Normal));
    QCOMPARE(formatAt(&document, third).foreground().color(), QColor(255, 0, 0));
    QVERIFY(!formatAt(&document, third).fontItalic());
    // The helper edit is gone again.
    QVERIFY(m_window->findChildren<QTextEdit *>().size() == 1);
}

void TestRichText::mergedTextOfNone()
{
    TTexts texts;
    QTextDocument document;
    // An empty list still yields RTF that reads as an empty document.
    vocamo::RtfReader::read(MergedText(texts, m_window.get()), &document);
    QCOMPARE(document.toPlainText(), QString());
}

QTEST_MAIN(TestRichText)
#include "tst_richtext.moc"
