#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

using vocamo::RtfReader;
using vocamo::RtfWriter;

namespace {

// What a reader sees of one character: its effective font and colours.
struct CharMarks
{
    QChar character;
    QString family;
    // Point size as QFont reports it after resolving against the document default, so an unset
    // size compares equal to an explicit default size.
    double points = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QString foreground;
    QString background;
    // QFont::Capitalization stored as an int, so mixed case, all-uppercase and small caps show up
    // as different numbers in describe().
    int capitals = 0;
    // QTextCharFormat::VerticalAlignment as an int, which tells superscript and subscript apart
    // from normal text.
    int vertical = 0;

    // Puts every field into one line, so a failed QCOMPARE of two lists shows exactly which mark
    // of which character differs.
    QString describe() const
    {
        return QStringLiteral("'%1' %2 %3pt%4%5%6%7 fg=%8 bg=%9 caps=%10 vertical=%11")
            .arg(character)
            .arg(family)
            .arg(points)
            .arg(QLatin1String(bold ? " bold" : ""), QLatin1String(italic ? " italic" : ""),
                 QLatin1String(underline ? " underline" : ""), QLatin1String(strike ? " strike" : ""))
            .arg(foreground, background)
            .arg(capitals)
            .arg(vertical);
    }
};

// A brush with no style gives an empty name, so "no colour set" differs from an explicit colour
// such as black.
QString brushName(const QBrush &brush)
{
    return brush.style() == Qt::NoBrush ? QString() : brush.color().name();
}

// Every character's marks, and each paragraph's alignment as a pseudo character.
QStringList marksOf(const QTextDocument &document)
{
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Only the horizontal bits are kept, so vertical alignment flags cannot make two
        // paragraphs differ.
        out << QStringLiteral("<paragraph %1>")
                   .arg(int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Resolving against the document's default font fills in unset properties, so a format
            // that leaves the family unset and one naming the default family give the same marks.
            const QFont font = format.font().resolve(document.defaultFont());
            for (QChar c : fragment.text()) {
                CharMarks marks;
                marks.character = c;
                // The first entry of families() is preferred; family() is used only when the list
                // is empty.
                marks.family = font.families().value(0, font.family());
                marks.points = font.pointSizeF();
                // Any weight from DemiBold up counts as bold, so a reader that maps bold to a
                // slightly different weight still matches.
                marks.bold = font.weight() >= QFont::DemiBold;
                marks.italic = font.italic();
                marks.underline = font.underline();
                marks.strike = font.strikeOut();
                marks.foreground = brushName(format.foreground());
                marks.background = brushName(format.background());
                marks.capitals = int(font.capitalization());
                marks.vertical = int(format.verticalAlignment());
                out << marks.describe();
            }
        }
    }
    return out;
}

using Builder = std::function<void(QTextCursor &)>;

// Starts from an empty QTextCharFormat, so only the properties the lambda sets differ from the
// defaults.
QTextCharFormat formatWith(const std::function<void(QTextCharFormat &)> &change)
{
    QTextCharFormat format;
    change(format);
    return format;
}

// Built once on first call; the row names double as test row names and as the keys build() looks
// up.
const QList<QPair<QString, Builder>> &documents()
{
    static const QList<QPair<QString, Builder>> table = {
        {"empty", [](QTextCursor &) {}},
        {"ascii", [](QTextCursor &c) { c.insertText("Hello, world."); }},
        {"chinese", [](QTextCursor &c) { c.insertText(QString::fromUtf8("你好，世界！“引号”")); }},
        {"every mark",
         [](QTextCursor &c) {
             c.insertText("plain ");
             c.insertText("bold ", formatWith([](auto &f) { f.setFontWeight(QFont::Bold); }));
             c.insertText("italic ", formatWith([](auto &f) { f.setFontItalic(true); }));
             c.insertText("under ", formatWith([](auto &f) { f.setFontUnderline(true); }));
             c.insertText("strike ", formatWith([](auto &f) { f.setFontStrikeOut(true); }));
             c.insertText("red ", formatWith([](auto &f) { f.setForeground(QColor(255, 0, 0)); }));
             c.insertText("marked ", formatWith([](auto &f) { f.setBackground(QColor(255, 255, 0)); }));
             c.insertText("arial ", formatWith([](auto &f) {
                              f.setFontFamilies({"Arial"});
                              f.setFontPointSize(20);
                          }));
             c.insertText(QString::fromUtf8("宋体 "), formatWith([](auto &f) {
                              f.setFontFamilies({QString::fromUtf8("宋体")});
                              f.setFontPointSize(10.5);
                          }));
             c.insertText("caps ", formatWith([](auto &f) { f.setFontCapitalization(QFont::AllUppercase); }));
             c.insertText("small ", formatWith([](auto &f) { f.setFontCapitalization(QFont::SmallCaps); }));
             c.insertText("caps again ",
                          formatWith([](auto &f) { f.setFontCapitalization(QFont::AllUppercase); }));
             c.insertText(
                 "x", formatWith([](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
             c.insertText(
                 "2", formatWith([](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));
             c.insertText("all", formatWith([](auto &f) {
                              f.setFontFamilies({"Tahoma"});
                              f.setFontPointSize(9);
                              f.setFontWeight(QFont::Bold);
                              f.setFontItalic(true);
                              f.setFontUnderline(true);
                              f.setFontStrikeOut(true);
                              f.setForeground(QColor(0x12, 0x34, 0x56));
                              f.setBackground(QColor(0xab, 0xcd, 0xef));
                          }));
         }},
        {"paragraphs and breaks",
         [](QTextCursor &c) {
             c.insertText(QString::fromUtf8("one\ttab"));
             QTextBlockFormat centred;
             centred.setAlignment(Qt::AlignHCenter);
             c.insertBlock(centred);
             // U+2028 is a line break inside a paragraph, unlike insertBlock, so the writer has to
             // keep it apart from a paragraph break.
             c.insertText(QString::fromUtf8("two\u2028line"));
             QTextBlockFormat right;
             right.setAlignment(Qt::AlignRight);
             c.insertBlock(right);
             // An empty paragraph between the right-aligned and justified ones checks that a
             // paragraph with no text survives.
             c.insertBlock(QTextBlockFormat());
             QTextBlockFormat justified;
             justified.setAlignment(Qt::AlignJustify);
             c.insertBlock(justified);
             c.insertText("last");
             c.insertBlock(QTextBlockFormat());
         }},
        {"special characters",
         [](QTextCursor &c) {
             // Backslash and braces must be escaped in RTF; the emoji lies outside the Basic
             // Multilingual Plane and so is two UTF-16 units.
             c.insertText(QString::fromUtf8("\\ { } ; \u00A0 \u00AD € é ü · か 한 😀 ∑ \u2011"));
         }},
        {"marks across paragraphs",
         [](QTextCursor &c) {
             // The paragraph break falls inside bold text, so the writer must carry the bold state
             // into the next paragraph.
             c.insertText("bold", formatWith([](auto &f) { f.setFontWeight(QFont::Bold); }));
             c.insertBlock();
             c.insertText(QString::fromUtf8("仍然粗体"),
                          formatWith([](auto &f) { f.setFontWeight(QFont::Bold); }));
             c.insertText(" normal", QTextCharFormat());
         }},
        {"font names that need escapes",
         [](QTextCursor &c) {
             // A family name with braces and a backslash has to be escaped inside the font table.
             c.insertText("x", formatWith([](auto &f) { f.setFontFamilies({"A{b}\\c"}); }));
             c.insertText(QString::fromUtf8("微软雅黑"),
                          formatWith([](auto &f) { f.setFontFamilies({QString::fromUtf8("微软雅黑")}); }));
             c.insertText("k",
                          formatWith([](auto &f) { f.setFontFamilies({QString::fromUtf8("맑은 고딕")}); }));
         }},
    };
    return table;
}

// Runs the builder whose key matches; a name not in the table gives an empty document.
std::unique_ptr<QTextDocument> build(const QString &name)
{
    auto document = std::make_unique<QTextDocument>();
    for (const auto &[key, builder] : documents()) {
        if (key == name) {
            QTextCursor cursor(document.get());
            builder(cursor);
        }
    }
    return document;
}

} // namespace

class TestRtfWriter : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryMark_data();
    void roundTripKeepsEveryMark();
    void gbkFallbackAloneGivesTheText_data();
    void gbkFallbackAloneGivesTheText();
    void writesTheTablesWordProcessorsExpect();
    void selectionOnly();
    void emptySelection();
};

// One test row per entry in documents(), named by its key.
void TestRtfWriter::roundTripKeepsEveryMark_data()
{
    QTest::addColumn<QString>("name");
    for (const auto &entry : documents())
        QTest::newRow(qPrintable(entry.first)) << entry.first;
}

void TestRtfWriter::roundTripKeepsEveryMark()
{
    QFETCH(QString, name);
    const auto original = build(name);
    // The writer produces bytes from the whole document; the reader fills a fresh document from
    // them.
    const QByteArray rtf = RtfWriter::write(*original);
    QTextDocument copy;
    RtfReader::read(rtf, &copy);
    QCOMPARE(copy.toPlainText(), original->toPlainText());
    // Plain text alone would miss lost formatting, so every character's marks are compared as
    // well.
    QCOMPARE(marksOf(copy), marksOf(*original));

    // Writing the copy again gives the same stream: nothing drifts.
    QCOMPARE(RtfWriter::write(copy), rtf);
}

void TestRtfWriter::gbkFallbackAloneGivesTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("chinese") << QString::fromUtf8("你好，世界！");
    QTest::newRow("mixed") << QString::fromUtf8("abc 单词 € · é");
}

// A reader that ignores \u sees the GBK fallback bytes, which must give the same text.
void TestRtfWriter::gbkFallbackAloneGivesTheText()
{
    QFETCH(QString, text);
    QTextDocument document;
    document.setPlainText(text);
    QByteArray rtf = RtfWriter::write(document);
    QVERIFY(rtf.contains("\\u"));
    rtf = QString::fromLatin1(rtf).remove(QRegularExpression("\\\\u-?[0-9]+")).toLatin1();
    QCOMPARE(RtfReader::plainText(rtf), text);
}

void TestRtfWriter::writesTheTablesWordProcessorsExpect()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontFamilies({QString::fromUtf8("宋体")});
    cursor.insertText(QString::fromUtf8("你"), red);
    const QByteArray rtf = RtfWriter::write(document);
    // The header declares code page 936, which the \'xx fallback bytes in the font table and text
    // are encoded in.
    QVERIFY2(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936\\deff0"), rtf.constData());
    // The family name appears in the font table as escaped code-page bytes, not as raw UTF-8.
    QVERIFY2(rtf.contains("{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"), rtf.constData());
    // The colour table starts with an empty entry, so the first real colour is index 1 and the red
    // text refers to it as \cf1.
    QVERIFY2(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;}"), rtf.constData());
    QVERIFY2(rtf.contains("\\cf1"), rtf.constData());
    QVERIFY2(rtf.contains("\\uc2 \\u20320\\'c4\\'e3"), rtf.constData());
    // Braces must balance; an unbalanced group would break how the reader nests its state.
    QCOMPARE(rtf.count('{'), rtf.count('}'));
    for (char c : rtf)
        QVERIFY(static_cast<unsigned char>(c) < 0x80); // 7-bit clean
}

void TestRtfWriter::selectionOnly()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText("ab");
    cursor.insertBlock();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("cd", bold);
    // Positions: "ab" is 0–1, the paragraph break is 2 and "cd" is 3–4, so selecting 1 to 4 takes
    // "b", the break and "c".
    cursor.setPosition(1);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    const QByteArray rtf = RtfWriter::write(cursor);

    QTextDocument copy;
    RtfReader::read(rtf, &copy);
    QCOMPARE(copy.toPlainText(), QString("b\nc"));
    QTextCursor c(&copy);
    // charFormat() at a position gives the format of the character before it; position 3 in "b\nc"
    // follows "c", which must still be bold.
    c.setPosition(3);
    QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
}

void TestRtfWriter::emptySelection()
{
    QTextDocument document;
    document.setPlainText("text");
    // A cursor with no selection still gives a well-formed RTF header, holding no text.
    const QByteArray rtf = RtfWriter::write(QTextCursor(&document));
    QVERIFY(rtf.startsWith("{\\rtf1"));
    QCOMPARE(RtfReader::plainText(rtf), QString());
}

QTEST_MAIN(TestRtfWriter)
#include "tst_rtfwriter.moc"
