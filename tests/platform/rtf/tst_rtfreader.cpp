/*
 * Checks RtfReader's three entry points, plainText, read into a QTextDocument and insert at a
 * cursor, against inline RTF streams and saved fixture files. Most data-driven slots pass each row
 * through both plainText and read (via documentText), so the two paths must produce the same text.
 * The format slots find a word with formatOf and compare the QTextCharFormat of its first
 * character. Fixture files are loaded from the directory named by VOCAMO_SOURCE_DIR, so the binary
 * needs that variable set. The hostile rows push oversized, unbalanced and truncated input through
 * plainText and read, and require the readable text to survive.
 */
#include "platform/rtf/RtfReader.h"

#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using vocamo::RtfReader;

namespace {

// The format of the first character of `word` in the document.
QTextCharFormat formatOf(const QTextDocument &document, const QString &word, bool wholeWord = true)
{
    // With wholeWord set, a search for "caps" cannot stop inside another word. Callers pass false
    // for Chinese text, which has no word boundaries to match, and for marks glued to a word, such
    // as "One1".
    const QTextCursor found =
        document.find(word, 0,
                      wholeWord ? QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords
                                : QTextDocument::FindCaseSensitively);
    // When the word is missing, the result is a default QTextCharFormat, whose isValid() is false.
    // Tests use this to tell "not found" apart from a plain format.
    if (found.isNull())
        return {};
    // QTextCursor takes only a non-const document pointer. This cursor only reads a format and
    // never edits.
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    // A cursor's charFormat describes the character just before its position. Moving one past
    // selectionStart therefore yields the format of the word's first character, not of whatever
    // precedes the word.
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

// Reads the stream into a fresh document and returns its text, so the result can be compared with
// RtfReader::plainText on the same row.
QString documentText(const QByteArray &rtf)
{
    // A new document per call keeps formats and blocks from one row out of the next.
    QTextDocument document;
    // toPlainText would also turn U+00A0 into a space and U+2028 into a newline. Rows such as
    // "escaped symbols" and "pandoc" need both characters kept as written.
    RtfReader::read(rtf, &document);
    // The raw text keeps line breaks (U+2028) apart from paragraph ends (U+2029).
    return document.toRawText().replace(QChar(0x2029), u'\n');
}

// Loads a fixture by file name. Relative to the source tree, not the working directory, so the
// tests find it wherever the build directory is.
QByteArray fixture(const QString &name)
{
    // An unset variable gives an empty prefix, so the path starts at "/tests" and the open below
    // fails.
    QFile file(qEnvironmentVariable("VOCAMO_SOURCE_DIR") + QStringLiteral("/tests/platform/rtf/fixtures/")
               + name);
    // qFatal ends the whole run rather than failing one row, since every later use of the empty
    // bytes would fail for the wrong reason.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s (run the test through ctest)", qPrintable(file.fileName()));
    // The whole file is read at once; every fixture is compared as a complete stream.
    return file.readAll();
}

} // namespace

// QtTest runs each private slot as a test function. A slot named X_data runs first and fills a
// table whose rows X reads with QFETCH, once per row.
class TestRtfReader : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void codePages_data();
    void codePages();
    void realWriters_data();
    void realWriters();
    void ownWriterThroughLibreOffice_data();
    void ownWriterThroughLibreOffice();
    void associatedMarks_data();
    void associatedMarks();
    void libreOfficeMarks_data();
    void libreOfficeMarks();
    void footnotes();
    void hiddenTextAndCapitals();
    void listNumbers_data();
    void listNumbers();
    void marks_data();
    void marks();
    void groupsScopeMarks();
    void plainResetsMarks();
    void alignment();
    void unterminatedStream();
    void insertReplacesSelectionInOneUndoStep();
    void hostileInput_data();
    void hostileInput();
};

// Each row pairs an RTF stream with the exact text both reading paths must give. \n stands for a
// paragraph end and U+2028 for a \line.
void TestRtfReader::text_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // With no \ansicpg, escaped bytes follow the default code page. The next rows show that
    // default is GBK whether the bytes come as \' escapes, literally or after a lead byte.
    QTest::newRow("ascii") << QByteArray("{\\rtf1\\ansi hello}") << "hello";
    QTest::newRow("gbk escapes") << QByteArray("{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3\\'ba\\'c3}")
                                 << QString::fromUtf8("你好");
    QTest::newRow("a stream that names no character set is gbk")
        << QByteArray("{\\rtf1 \\'C4\\'E3}") << QString::fromUtf8("你");
    // The trail byte here is the literal '@'. The reader must pair it with the preceding escaped
    // lead byte, not emit '@' as its own character.
    QTest::newRow("gbk trail byte written literally")
        << QByteArray("{\\rtf1\\ansicpg936 \\'81@x}") << QString::fromUtf8("丂x");
    QTest::newRow("raw gbk bytes in the stream")
        << QByteArray("{\\rtf1 \xc4\xe3\xba\xc3}") << QString::fromUtf8("你好");
    QTest::newRow("cp1252") << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}")
                            << QString::fromUtf8("café");
    // A font's \fcharset overrides the document code page only while that font is current. After
    // \f0, the cp1252 bytes decode as Latin again.
    QTest::newRow("fcharset134 font in a cp1252 document")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss Arial;}"
                      "{\\f1\\fnil\\fcharset134 SimSun;}}\\f1 \\'c4\\'e3\\f0 caf\\'e9}")
        << QString::fromUtf8("你café");
    // A byte that starts no valid GBK sequence becomes U+FFFD. The letters on either side stay
    // intact.
    QTest::newRow("invalid gbk byte") << QByteArray("{\\rtf1 a\\'ffb}") << QString::fromUtf8("a\uFFFDb");
    QTest::newRow("unicode with one fallback char")
        << QByteArray("{\\rtf1 \\u20320?\\u22909?}") << QString::fromUtf8("你好");
    QTest::newRow("unicode with a two-byte fallback")
        << QByteArray("{\\rtf1\\uc2 \\u20320\\'c4\\'e3x}") << QString::fromUtf8("你x");
    QTest::newRow("unicode without fallback")
        << QByteArray("{\\rtf1\\uc0\\u20320 x}") << QString::fromUtf8("你x");
    QTest::newRow("negative unicode") << QByteArray("{\\rtf1 \\u-255?}") << QString::fromUtf8("！");
    // The same rule gives 65536 - 10179 = 55357 (U+D83D) and 65536 - 8704 = 56832 (U+DE00). These
    // form a high/low surrogate pair and must be joined into one character.
    QTest::newRow("surrogate pair") << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QString::fromUtf8("😀");
    // A high surrogate with no low one after it cannot stand alone in the text and is replaced by
    // U+FFFD.
    QTest::newRow("lone surrogate") << QByteArray("{\\rtf1 a\\u-10179?b}") << QString::fromUtf8("a\uFFFDb");
    QTest::newRow("uc is scoped by groups")
        << QByteArray("{\\rtf1 {\\uc2 \\u20320\\'c4\\'e3}\\u22909?x}") << QString::fromUtf8("你好x");
    QTest::newRow("group end stops the fallback skip")
        << QByteArray("{\\rtf1\\uc3 {\\u20320}x}") << QString::fromUtf8("你x");
    QTest::newRow("paragraphs, lines, tabs")
        << QByteArray("{\\rtf1 a\\par b\\line c\\tab d}") << QString::fromUtf8("a\nb\u2028c\td");
    // A backslash before a raw newline is a control symbol meaning \par. Raw line ends on their
    // own carry no text (next row).
    QTest::newRow("backslash newline is a paragraph") << QByteArray("{\\rtf1 a\\\nb}") << "a\nb";
    QTest::newRow("line ends are not text") << QByteArray("{\\rtf1 a\r\nb\nc}") << "abc";
    // \~, \- and \_ become a no-break space, a soft hyphen and a non-breaking hyphen.
    QTest::newRow("escaped symbols") << QByteArray("{\\rtf1 \\{x\\} \\\\ a\\~b\\-c\\_d}")
                                     << QString::fromUtf8("{x} \\ a\u00A0b\u00ADc\u2011d");
    QTest::newRow("named characters") << QByteArray("{\\rtf1 \\lquote a\\rquote \\emdash\\bullet}")
                                      << QString::fromUtf8("\u2018a\u2019\u2014\u2022");
    // The reader drops whole groups whose contents are not body text: \* destinations of unknown
    // kind (with everything nested in them), document info, stylesheets, pictures and headers.
    QTest::newRow("destinations that are not text")
        << QByteArray("{\\rtf1{\\*\\generator Riched20;}{\\info{\\title T}{\\author A}}"
                      "{\\stylesheet{\\s0 Normal;}}{\\*\\unknown zzz{\\nested q}}"
                      "{\\pict\\pngblip 89504e47}{\\header h}visible}")
        << "visible";
    // \bin5 and its space delimiter are followed by exactly five raw bytes, "}}{x}". These are
    // skipped unparsed. The next '}' closes the picture, then b is text.
    QTest::newRow("binary data may hold braces") << QByteArray("{\\rtf1 a{\\pict\\bin5 }}{x}}b}") << "ab";
    // For a field, only the \fldrslt text is shown. The \fldinst instruction, here a hyperlink, is
    // not.
    QTest::newRow("field shows its result")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt{click}}} end}")
        << "click end";
    QTest::newRow("paragraph inside a group") << QByteArray("{\\rtf1 {\\b a\\par b}c}") << "a\nbc";
    QTest::newRow("font and colour tables are not text")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}x}") << "x";
    // Each cell or nested cell ends in a tab and each row in a paragraph end. A nested row gets
    // one break, not one from \nestrow and another from the \nonesttables \par.
    QTest::newRow("nested table cells (word)") << QByteArray(
        "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl outer\\cell\\pard\\intbl\\itap2 a\\nestcell "
        "b\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\cellx900\\nestrow}{\\nonesttables\\par}"
        "c\\nestcell d\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\cellx900\\nestrow}"
        "{\\nonesttables\\par}\\pard\\intbl after\\cell\\row\\pard end}")
                                               << "outer\ta\tb\t\nc\td\t\nafter\t\nend";
    QTest::newRow("upr shows only its unicode version")
        << QByteArray("{\\rtf1\\ansi {\\upr{\\'c4\\'e3 ansi}{\\*\\ud{\\u20320?unicode}}} and "
                      "{\\upr \\'c4\\'e3 bare{\\*\\ud{\\u22909?}}} end}")
        << QString::fromUtf8("你unicode and 好 end");
    // Reading stops at the brace that closes the outer group.
    QTest::newRow("text after the document is ignored") << QByteArray("{\\rtf1 a}b") << "a";
    QTest::newRow("unknown control words are ignored")
        << QByteArray("{\\rtf1\\nosuchword12 a\\xyz b}") << "ab";
    QTest::newRow("control characters are dropped")
        << QByteArray("{\\rtf1 a\\u1?\\u65532?\\u8233?b}") << QString::fromUtf8("a\uFFFD\u2028b");
    // Input not starting with an RTF header is taken as plain text. CRLF becomes one paragraph
    // end. The next two rows show the bytes are tried as UTF-8 or GBK.
    QTest::newRow("plain text, not rtf") << QByteArray("plain\r\ntext") << "plain\ntext";
    QTest::newRow("plain gbk text") << QByteArray("\xc4\xe3") << QString::fromUtf8("你");
    QTest::newRow("plain utf-8 text") << QByteArray("\xe4\xbd\xa0") << QString::fromUtf8("你");
}

// Both reading paths must agree with the expected text and so with each other.
void TestRtfReader::text()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(documentText(rtf), expected);
    QCOMPARE(RtfReader::plainText(rtf), expected);
}

// Code-page rows cover \ansi, \mac, \pc, \pca, an \ansicpg stated in either order, and each
// \fcharset a font can name, including symbol fonts.
void TestRtfReader::codePages_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // \ansi alone is Windows-1252: no byte may swallow the next as a GBK lead byte would.
    QTest::newRow("ansi is windows-1252") << QByteArray("{\\rtf1\\ansi caf\\'e9, na\\'efve, Z\\'fcrich}")
                                          << QString::fromUtf8("café, naïve, Zürich");
    // A literal byte above 0x7f under \ansi decodes as Windows-1252, just as an escaped one does.
    // The \line at the end becomes U+2028.
    QTest::newRow("raw bytes under ansi (enscript)")
        << QByteArray("{\\rtf\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Courier New;}}caf\xe9, na\xefve\\line}")
        << QString::fromUtf8("café, naïve\u2028");
    QTest::newRow("ansicpg936 keeps gbk")
        << QByteArray("{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3\\'ba\\'c3}") << QString::fromUtf8("你好");
    // \ansicpg1251 comes before \ansi yet still wins. \ansi must not reset the code page already
    // chosen.
    QTest::newRow("ansicpg before ansi still holds")
        << QByteArray("{\\rtf1\\ansicpg1251\\ansi \\'c4\\'e0}") << QString::fromUtf8("Да");
    QTest::newRow("mac") << QByteArray("{\\rtf1\\mac caf\\'8e}") << QString::fromUtf8("café");
    // \pc and \pca share the byte for é but differ at 0x9b, which makes the two code pages tell
    // apart.
    QTest::newRow("pc") << QByteArray("{\\rtf1\\pc caf\\'82 \\'9b}") << QString::fromUtf8("café ¢");
    QTest::newRow("pca") << QByteArray("{\\rtf1\\pca caf\\'82 \\'9b}") << QString::fromUtf8("café ø");
    // Shared font table. Each of f0 to f7 names a character set, and f8 names none, so it falls
    // back to the document code page.
    const QByteArray fonts =
        "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}{\\f1\\fswiss\\fcharset0 Arial;}"
        "{\\f2\\fnil\\fcharset136 MingLiU;}{\\f3\\fnil\\fcharset128 MS Mincho;}"
        "{\\f4\\fnil\\fcharset129 Gulim;}{\\f5\\froman\\fcharset2 Symbol;}"
        "{\\f6\\fnil\\fcharset2 Wingdings;}{\\f7\\fnil\\fcharset204 Arial Cyr;}{\\f8\\fnil "
        "Nameless;}}";
    QTest::newRow("fcharset134 in a 1252 document")
        << "{\\rtf1\\ansi\\ansicpg1252" + fonts + "\\f0 \\'c4\\'e3\\f1 caf\\'e9}"
        << QString::fromUtf8("你café");
    QTest::newRow("fcharset0 in a gbk document")
        << "{\\rtf1\\ansi\\ansicpg936" + fonts + "\\f0 \\'c4\\'e3\\f1 caf\\'e9}"
        << QString::fromUtf8("你café");
    QTest::newRow("font without fcharset follows the document")
        << "{\\rtf1\\ansi\\ansicpg936" + fonts + "\\f8 \\'c4\\'e3}" << QString::fromUtf8("你");
    QTest::newRow("fcharset136 big5") << "{\\rtf1\\ansi" + fonts + "\\f2 \\'a7A}" << QString::fromUtf8("你");
    QTest::newRow("fcharset128 shift-jis")
        << "{\\rtf1\\ansi" + fonts + "\\f3 \\'82\\'a0}" << QString::fromUtf8("あ");
    QTest::newRow("fcharset129 korean")
        << "{\\rtf1\\ansi" + fonts + "\\f4 \\'c7\\'d1}" << QString::fromUtf8("한");
    QTest::newRow("fcharset204 cyrillic")
        << "{\\rtf1\\ansi" + fonts + "\\f7 \\'c4\\'e0}" << QString::fromUtf8("Да");
    // Bytes in the Symbol font map to the glyphs that font draws there, so letters a and b come
    // out as Greek.
    QTest::newRow("symbol font") << "{\\rtf1\\ansi" + fonts + "\\f5 \\'b7 \\'61\\'62\\'b3\\'a5}"
                                 << QString::fromUtf8("• αβ≥∞");
    // 65536 - 3913 = 61623 = 0xF0B7, the private-use point for Symbol byte 0xb7. The reader must
    // give the same bullet as the plain byte. 65536 - 4001 = 0xF05F gives '_' for byte 0x5f.
    QTest::newRow("symbol font as private use (word)")
        << "{\\rtf1\\ansi" + fonts + "{\\f5 \\u-3913\\'b7}{\\f5 \\u-4001\\'5f}}" << QString::fromUtf8("•_");
    QTest::newRow("dingbat bullets") << "{\\rtf1\\ansi" + fonts + "\\f6 \\'a7\\'6c\\'fc}"
                                     << QString::fromUtf8("▪●✔");
    // A \' escape inside a font name belongs to the name, not the text, so only x is read.
    QTest::newRow("symbol font name is letters")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset2 Sym\\'e9;}}x}") << "x";
}

// Only plainText is checked, as these rows carry no formatting of interest.
void TestRtfReader::codePages()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(RtfReader::plainText(rtf), expected);
}

// Each row names a fixture file and the full text both paths must extract. These include footnote
// bodies placed after the main text and list labels followed by a tab.
void TestRtfReader::realWriters_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");

    // Made once by the programs named in fixtures/README.md.
    QTest::newRow("libreoffice") << "libreoffice-marks.rtf"
                                 << QString::fromUtf8("Plain 粗体中文 bold and 大字号 斜体 italic.\n"
                                                      "Beforeafter caps Small Caps.\n"
                                                      "A footnote here1 and more.\n"
                                                      "red underlined yellow struck Arial 小 café Zürich\n"
                                                      " •\tfirst bullet\n"
                                                      " •\tsecond bullet\n"
                                                      "1\t脚注的内容 note text.");
    // The two writers put different separators between a footnote number and its text. The U+00A0
    // kept here is why documentText avoids toPlainText.
    QTest::newRow("pandoc") << "pandoc-footnote.rtf"
                            << QString::fromUtf8(
                                   "Café 粗体 and italic text.1\n"
                                   "1.\tfirst item\n2.\tsecond item\n•\tbullet one\n•\tbullet two\n"
                                   "1\u00A0脚注 note text.");
    QTest::newRow("abiword") << "abiword-lists.rtf"
                             << QString::fromUtf8(
                                    "Café 粗体 and italic text.1\n"
                                    "1.\tfirst item\n2.\tsecond item\n•\tbullet one\n•\tbullet two\n"
                                    "1 脚注 note text.");
    QTest::newRow("enscript") << "enscript-latin1.rtf" << QString::fromUtf8("café, naïve, Zürich\u2028");
    QTest::newRow("libreoffice nested table") << "libreoffice-nested-table.rtf"
                                              << "outer one\tin1\tin2\t\nafter inner\t\nend\n";
}

// plainText is checked first, so a mismatch there is reported before the document path is tried.
void TestRtfReader::realWriters()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    const QByteArray rtf = fixture(file);
    QCOMPARE(RtfReader::plainText(rtf), expected);
    QCOMPARE(documentText(rtf), expected);
}

// Both fixtures must read to the same text and marks, whether written by this program's own writer
// or saved again by LibreOffice.
void TestRtfReader::ownWriterThroughLibreOffice_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("as we write it") << "own-writer.rtf";
    // LibreOffice keeps the Chinese marks as \dbch\ab\afs36 and names 宋体 in Shift-JIS.
    QTest::newRow("saved again by libreoffice") << "libreoffice-resaved-own.rtf";
}

void TestRtfReader::ownWriterThroughLibreOffice()
{
    QFETCH(QString, file);
    QTextDocument document;
    RtfReader::read(fixture(file), &document);
    // trimmed drops the trailing empty paragraph left by the final \par in the resaved file.
    QCOMPARE(document.toPlainText().trimmed(),
             QString::fromUtf8("粗体大字 plain 中文")); // LibreOffice ends with \par
    const QTextCharFormat big = formatOf(document, QString::fromUtf8("粗体"), false);
    QCOMPARE(big.fontFamilies().toStringList(), QStringList{QString::fromUtf8("宋体")});
    // The Chinese run is 18 pt even when the size comes only from \afs36, an associated size in
    // half points.
    QCOMPARE(big.fontPointSize(), 18.0);
    QVERIFY(big.fontWeight() >= QFont::Bold);
    const QTextCharFormat small = formatOf(document, QString::fromUtf8("中文"), false);
    // The last run falls back to the 12 pt base size and normal weight, so the associated marks
    // did not leak.
    QCOMPARE(small.fontPointSize(), 12.0);
    QVERIFY(small.fontWeight() < QFont::Bold);
}

// Associated marks (\ab, \ai, \af, \afs) apply only to the script selected by \dbch, \loch or
// \hich. Each row checks the family, points, bold and italic of one character.
void TestRtfReader::associatedMarks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");

    // Shared head: f0 is the default font and \fs24 sets a 12 pt base size. Most rows expect
    // "Times New Roman" at 12 pt unless an associated mark targets their script.
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                            "{\\f1\\fnil\\fcharset134 SimSun;}{\\f2\\fswiss\\fcharset0 Arial;}}\\fs24 ";
    // LibreOffice: the kind of text first, then the marks for it.
    QTest::newRow("libreoffice bold chinese")
        << head + "{\\dbch\\ab\\dbch \\u31895\\'3f\\u20307\\'3f}x}" << QString::fromUtf8("粗")
        << "Times New Roman" << 12.0 << true << false;
    QTest::newRow("its latin neighbour stays plain")
        << head + "{\\dbch\\ab\\dbch \\u31895\\'3f\\u20307\\'3f}{\\loch x}}"
        << "x"
        << "Times New Roman" << 12.0 << false << false;
    QTest::newRow("libreoffice 18 pt chinese in simsun")
        << head + "{\\dbch\\afs36\\af1\\dbch \\u22823\\'3f}}" << QString::fromUtf8("大") << "SimSun" << 18.0
        << false << false;
    QTest::newRow("italic chinese") << head + "{\\dbch\\ai\\dbch \\u26012\\'3f}}" << QString::fromUtf8("斜")
                                    << "Times New Roman" << 12.0 << false << true;
    // A Latin letter inside a \dbch run keeps the regular marks. The \afs36 and \ab given for the
    // double-byte script do not reach it.
    QTest::newRow("latin marks of a mixed run") << head + "{\\dbch\\afs36\\ab\\dbch \\u22823\\'3f x}}"
                                                << "x"
                                                << "Times New Roman" << 12.0 << false << false;
    // A space between two double-byte characters counts as part of the \dbch run and is bold.
    QTest::newRow("space inside a dbch run")
        << head + "{\\dbch\\ab\\dbch \\u22823\\'3f \\u22823\\'3f}}" << QString::fromUtf8(" ")
        << "Times New Roman" << 12.0 << true << false;
    QTest::newRow("hich and loch fonts")
        << head + "{\\hich\\af2\\loch\\f2\\dbch\\afs18\\dbch \\u23567\\'3f}{\\hich\\af2\\loch\\f2 Arial}}"
        << "Arial"
        << "Arial" << 12.0 << false << false;
    // \afs18 gives 9 pt to the Chinese character, while the Latin run in the same font stays at 12
    // pt.
    QTest::newRow("afs for chinese beside arial")
        << head + "{\\hich\\af2\\loch\\f2\\dbch\\afs18\\dbch \\u23567\\'3f}}" << QString::fromUtf8("小")
        << "Arial" << 9.0 << false << false;
    // Word: \rtlch marks are for right-to-left scripts; \dbch\af names the Chinese font.
    QTest::newRow("word complex-script marks ignored")
        << head
               + "{\\rtlch\\fcs1 \\ab\\af2\\afs40 \\ltrch\\fcs0 \\fs24\\loch\\af0\\hich\\af0\\dbch\\af1 "
                 "Word}}"
        << "Word"
        << "Times New Roman" << 12.0 << false << false;
    // \fs21 is half points, so the Chinese character is 10.5 pt. \dbch\af1 makes its family
    // SimSun, though \loch and \hich name f0.
    QTest::newRow("word chinese font")
        << head
               + "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\b\\fs21\\loch\\af0\\hich\\af0\\dbch\\af1 "
                 "\\u20320\\'c4\\'e3}}"
        << QString::fromUtf8("你") << "SimSun" << 10.5 << true << false;
    QTest::newRow("gbk bytes of a dbch run decode in its font")
        << head + "{\\loch\\f0\\dbch\\af1\\dbch \\'c4\\'e3}}" << QString::fromUtf8("你") << "SimSun" << 12.0
        << false << false;
    // \plain clears the associated marks and the \fs24 base too. Points 0.0 means the format holds
    // no size at all.
    QTest::newRow("plain resets associated marks")
        << head + "{\\dbch\\ab\\afs40\\af2\\plain \\u20320\\'3f}}" << QString::fromUtf8("你")
        << "Times New Roman" << 0.0 << false << false;
}

// Searches without word boundaries, so a single Chinese character or a space can be found. The
// search returns the first match in the document.
void TestRtfReader::associatedMarks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QTextDocument document;
    RtfReader::read(rtf, &document);
    const QTextCharFormat format = formatOf(document, text, false);
    // The message prints the whole read text, so a missing word shows what was read instead.
    QVERIFY2(format.isValid(), qPrintable(document.toPlainText()));
    QCOMPARE(format.fontFamilies().toStringList(), QStringList{family});
    QCOMPARE(format.fontPointSize(), points);
    QCOMPARE(format.fontWeight() >= QFont::Bold, bold);
    QCOMPARE(format.fontItalic(), italic);
}

// Every row points at one spot in libreoffice-marks.rtf. "other" lists any further marks as short
// tags that the test matches by substring.
void TestRtfReader::libreOfficeMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("other"); // further marks, as "name=value"

    const QString serif = QStringLiteral("DejaVu Serif");
    QTest::newRow("plain") << "Plain" << serif << 12.0 << false << false << QString();
    QTest::newRow("bold chinese") << QString::fromUtf8("粗体") << serif << 12.0 << true << false << QString();
    QTest::newRow("bold latin") << "bold" << serif << 12.0 << true << false << QString();
    QTest::newRow("18 pt chinese") << QString::fromUtf8("大字号") << "SimSun" << 18.0 << false << false
                                   << QString();
    QTest::newRow("italic chinese") << QString::fromUtf8("斜体") << serif << 12.0 << false << true
                                    << QString();
    QTest::newRow("caps") << "caps" << serif << 12.0 << false << false << "caps=all";
    QTest::newRow("small caps") << "Small" << serif << 12.0 << false << false << "caps=small";
    QTest::newRow("red underlined") << "red" << serif << 12.0 << false << false << "fg=#ff0000 underline";
    QTest::newRow("struck on yellow") << "yellow" << serif << 12.0 << false << false << "bg=#ffff00 strike";
    QTest::newRow("arial") << "Arial"
                           << "Arial" << 12.0 << false << false << QString();
    QTest::newRow("9 pt chinese in arial")
        << QString::fromUtf8("小") << "Arial" << 9.0 << false << false << QString();
    // "super at 4" moves the check four characters into "here1", onto the footnote mark '1' rather
    // than the 'h'.
    QTest::newRow("footnote mark") << "here1" << serif << 12.0 << false << false << "super at 4";
    QTest::newRow("footnote text") << QString::fromUtf8("脚注") << serif << 10.0 << false << false
                                   << QString();
}

// The fixture is read anew for every row, so one row's result cannot depend on another's.
void TestRtfReader::libreOfficeMarks()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, other);

    QTextDocument document;
    RtfReader::read(fixture("libreoffice-marks.rtf"), &document);
    const QTextCursor found = document.find(text, 0, QTextDocument::FindCaseSensitively);
    QVERIFY2(!found.isNull(), qPrintable(text));
    // For "super at 4", mid(9) leaves "4". The cursor then goes to selectionStart + 4 + 1, where
    // charFormat reports the character at index 4.
    int offset = 0;
    if (other.startsWith("super at "))
        offset = other.mid(9).toInt();
    QTextCursor cursor(&document);
    cursor.setPosition(found.selectionStart() + offset + 1);
    const QTextCharFormat format = cursor.charFormat();
    QCOMPARE(format.fontFamilies().toStringList(), QStringList{family});
    QCOMPARE(format.fontPointSize(), points);
    QCOMPARE(format.fontWeight() >= QFont::Bold, bold);
    QCOMPARE(format.fontItalic(), italic);
    // Capitalization is MixedCase unless the row asks for all or small caps, so every other row
    // also checks that no caps leaked in.
    QCOMPARE(format.fontCapitalization(), other == "caps=all"     ? QFont::AllUppercase
                                          : other == "caps=small" ? QFont::SmallCaps
                                                                  : QFont::MixedCase);
    QCOMPARE(format.fontUnderline(), other.contains("underline"));
    QCOMPARE(format.fontStrikeOut(), other.contains("strike"));
    // A row with no fg= tag must have no foreground brush at all, not merely a black one.
    QCOMPARE(format.hasProperty(QTextFormat::ForegroundBrush), other.contains("fg="));
    if (other.contains("fg="))
        QCOMPARE(format.foreground().color().name(), other.section("fg=", 1).left(7));
    QCOMPARE(format.hasProperty(QTextFormat::BackgroundBrush), other.contains("bg="));
    if (other.contains("bg="))
        QCOMPARE(format.background().color().name(), other.section("bg=", 1).left(7));
    // Only the footnote-mark row expects superscript. Every other checked character must sit on
    // the baseline.
    QCOMPARE(format.verticalAlignment() == QTextCharFormat::AlignSuperScript, other.startsWith("super"));
}

// Footnote bodies are moved out of the flow and appended after the body text, in order. \chftn
// marks are numbered 1, 2 in sequence, and a literal mark such as '*' is kept as written.
void TestRtfReader::footnotes()
{
    // Word: a mark in the text, the note's own mark and text in a \footnote group.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
                           "\\pard\\qc Title\\par\\pard One{\\super\\chftn}{\\*\\footnote\\pard\\plain\\fs18 "
                           "{\\super\\chftn} First \\'d7\\'a2.\\par Second paragraph.}"
                           " two{\\super *}{\\*\\footnote\\pard {\\super *} Custom mark.}"
                           " three{\\super\\chftn}{\\*\\footnote\\pard\\qr{\\super\\chftn} Third.\\par}"
                           "\\par End}";
    const QString expected =
        QString::fromUtf8("Title\nOne1 two* three2\nEnd\n1 First 注.\nSecond paragraph.\n"
                          "* Custom mark.\n2 Third.");
    QCOMPARE(RtfReader::plainText(rtf), expected);
    QTextDocument document;
    RtfReader::read(rtf, &document);
    QCOMPARE(document.toPlainText(), expected);
    // formatOf puts the cursor right after 'O', so this checks the word, not its mark.
    QCOMPARE(formatOf(document, "One1", false).verticalAlignment(), QTextCharFormat::AlignNormal);
    QTextCursor mark(&document);
    // "Title\nOne1" has length 10, so a cursor at 10 reports the '1' before it, the first footnote
    // mark.
    mark.setPosition(int(QString("Title\nOne1").size()));
    QCOMPARE(mark.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
    // \fs18 inside the first note gives 9 pt. The \plain there must not change "End", which has no
    // size set (0.0).
    QCOMPARE(formatOf(document, "First").fontPointSize(), 9.0);
    QCOMPARE(formatOf(document, "End").fontPointSize(), 0.0);
    // Each note's paragraphs keep their own alignment; the text before them keeps its own.
    QCOMPARE(document.findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    // The third note comes last and is right-aligned by its own \qr, while the title paragraph
    // stays centred.
    QCOMPARE(document.lastBlock().text(), QString("2 Third."));
    QCOMPARE(document.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// \v hides text without removing it from the stream's scope rules. \caps and \scaps are character
// formats and leave the text's letters unchanged.
void TestRtfReader::hiddenTextAndCapitals()
{
    const QByteArray rtf = "{\\rtf1\\ansi shown{\\v hidden}\\v  gone\\v0  back {\\v\\par} joined "
                           "{\\caps caps} {\\scaps small {\\scaps0 mixed} small2} \\caps\\scaps0 still}";
    // Trace: "hidden" and " gone" are hidden, " back " shows, the hidden \par adds no break, then
    // " joined" follows. This leaves two spaces between back and joined.
    const QString expected = "shown back  joined caps small mixed small2 still";
    QCOMPARE(RtfReader::plainText(rtf), expected);
    QTextDocument document;
    RtfReader::read(rtf, &document);
    QCOMPARE(document.toPlainText(), expected);
    QCOMPARE(formatOf(document, "caps").fontCapitalization(), QFont::AllUppercase);
    QCOMPARE(formatOf(document, "small").fontCapitalization(), QFont::SmallCaps);
    QCOMPARE(formatOf(document, "mixed").fontCapitalization(), QFont::MixedCase);
    QCOMPARE(formatOf(document, "small2").fontCapitalization(), QFont::SmallCaps);
    // \scaps0 turns off small caps only, so the \caps before it still makes "still" all upper
    // case.
    QCOMPARE(formatOf(document, "still").fontCapitalization(), QFont::AllUppercase);
    QCOMPARE(formatOf(document, "shown").fontCapitalization(), QFont::MixedCase);
}

// List labels built from \pn groups, \pntext or \listtext are written into the text, followed by a
// tab.
void TestRtfReader::listNumbers_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    const QByteArray fonts = "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\froman\\fcharset2 "
                             "Symbol;}{\\f2\\fnil\\fcharset2 Wingdings;}}";
    // AbiWord: an empty \listtext, the number in the {\*\pn} group.
    const QByteArray abiItem =
        "{\\listtext\\pard\\fi-480\\li720  \t}\\pard\\plain{\\ltrpar{\\*\\pn\\pnql\\pnstart1"
        "\\pnlvlbody\\pndec{\\pntxtb }{\\pntxta .}}\\ls19\\ilvl0{\\f0 ";
    // In AbiWord's form, \listtext holds only spaces and a tab. The number comes from \pndec with
    // "." after it, counting 1, 2, 3 across items.
    QTest::newRow("abiword decimal") << "{\\rtf1\\ansi" + fonts + abiItem + "one}{\\par}}" + abiItem
                                            + "two}{\\par}}" + abiItem + "three}}}"
                                     << "1.\tone\n2.\ttwo\n3.\tthree";
    // The plain paragraph c breaks the run of numbered paragraphs, so d counts from its \pnstart
    // again.
    QTest::newRow("numbering starts again after other text")
        << "{\\rtf1\\ansi" + fonts
               + "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}a\\par "
                 "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}b\\par\\pard c\\par "
                 "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}d}"
        << "1.\ta\n2.\tb\nc\n1.\td";
    // Both items carry \ls1, so c continues the list at 2 despite the unnumbered b between them.
    QTest::newRow("lists with an identity keep counting") << QByteArray(
        "{\\rtf1\\ansi{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta )}}\\ls1 a\\par\\pard b\\par "
        "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta )}}\\ls1 c}")
                                                          << "1)\ta\nb\n2)\tc";
    // Upper roman from 4 gives IV, V. Lower letters from 26 give z and then aa. Lower roman 1999
    // gives mcmxcix, with no text after since this group has no \pntxta.
    QTest::newRow("start, roman and letters")
        << QByteArray("{\\rtf1{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart4{\\pntxta .}}a\\par"
                      "{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart4{\\pntxta .}}b\\par\\pard x\\par"
                      "{\\*\\pn\\pnlvl2\\pnlcltr\\pnstart26{\\pntxtb (}{\\pntxta )}}c\\par"
                      "{\\*\\pn\\pnlvl2\\pnlcltr\\pnstart26{\\pntxtb (}{\\pntxta )}}d\\par\\pard y\\par"
                      "{\\*\\pn\\pnlvlbody\\pnlcrm\\pnstart1999}e}")
        << "IV.\ta\nV.\tb\nx\n(z)\tc\n(aa)\td\ny\nmcmxcix\te";
    // A level-2 item after a level-1 item starts its own count at 1. Level 1 resumes at 2 after
    // the level-2 items.
    QTest::newRow("deeper levels start again") << QByteArray(
        "{\\rtf1{\\*\\pn\\pnlvl1\\pndec}a\\par{\\*\\pn\\pnlvl2\\pndec}b\\par{\\*\\pn\\pnlvl2\\pndec}c"
        "\\par{\\*\\pn\\pnlvl1\\pndec}d\\par{\\*\\pn\\pnlvl2\\pndec}e}")
                                               << "1\ta\n1\tb\n2\tc\n2\td\n1\te";
    // An empty numbered paragraph still gets its label and tab.
    QTest::newRow("a numbered paragraph without text")
        << QByteArray("{\\rtf1{\\*\\pn\\pnlvlbody\\pndec}\\par}") << "1\t\n";
    // \pnlvlcont continues the previous item without a label, and the next body item restarts at
    // 1.
    QTest::newRow("continued paragraph has no number") << QByteArray(
        "{\\rtf1{\\*\\pn\\pnlvlbody\\pndec}a\\par{\\*\\pn\\pnlvlcont}more\\par{\\*\\pn\\pnlvlbody\\pndec}b}")
                                                       << "1\ta\nmore\n1\tb";
    // The \pntxtb byte is read in the font named by \pnf1, the Symbol font, and becomes a bullet.
    QTest::newRow("symbol-font bullet of a pn group (word 95)")
        << "{\\rtf1\\ansi" + fonts + "{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}\\f0 item}"
        << QString::fromUtf8("•\titem");
    // Both \pntext and a \pn group name the label, and only one label is written, not two.
    QTest::newRow("pntext wins over its pn group")
        << "{\\rtf1\\ansi" + fonts
               + "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\f0 item}"
        << QString::fromUtf8("•\titem");
    QTest::newRow("word listtext in the symbol font")
        << "{\\rtf1\\ansi" + fonts + "{\\listtext\\pard\\plain\\f1\\fs20 \\'b7\\tab}\\ls1\\f0 item}"
        << QString::fromUtf8("•\titem");
    QTest::newRow("wingdings listtext")
        << "{\\rtf1\\ansi" + fonts + "{\\listtext\\f2 \\'a7\\tab}\\f0 item}" << QString::fromUtf8("▪\titem");
    QTest::newRow("private-use bullet (libreoffice)")
        << "{\\rtf1\\ansi" + fonts + "{\\listtext\\pard\\plain \\u61589\\'3f\\tab}item}"
        << QString::fromUtf8("•\titem");
    // The private-use code points fonts use for bullets are mapped to • only inside labels. The
    // next row keeps U+E000 in body text unchanged.
    QTest::newRow("private-use bullet of a pn group")
        << QByteArray("{\\rtf1{\\*\\pn\\pnlvlblt{\\pntxtb\\u61623 ?}}item}") << QString::fromUtf8("•\titem");
    QTest::newRow("private use outside labels stays")
        << QByteArray("{\\rtf1 a\\u57344 ?b}") << QString::fromUtf8("a\uE000b");
    QTest::newRow("listtext numbers are kept") << QByteArray("{\\rtf1{\\listtext 3.\\tab}c}") << "3.\tc";
}

// Both paths must write the same labels and tabs.
void TestRtfReader::listNumbers()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(RtfReader::plainText(rtf), expected);
    QCOMPARE(documentText(rtf), expected);
}

// Each row names a word in the fixed stream built in marks() and the marks expected on it. An
// invalid QColor means no brush may be set.
void TestRtfReader::marks_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strike");
    QTest::addColumn<QColor>("foreground"); // invalid: none
    QTest::addColumn<QColor>("background");

    // A default QColor is invalid and stands for "no brush".
    const QColor none;
    QTest::newRow("plain") << "plain"
                           << "Arial" << 14.0 << false << false << false << false << none << none;
    QTest::newRow("bold") << "bold"
                          << "Arial" << 14.0 << true << false << false << false << none << none;
    QTest::newRow("italic") << "it"
                            << "Arial" << 14.0 << false << true << false << false << none << none;
    QTest::newRow("underline") << "ul"
                               << "Arial" << 14.0 << false << false << true << false << none << none;
    QTest::newRow("dotted underline") << "uld"
                                      << "Arial" << 14.0 << false << false << true << false << none << none;
    QTest::newRow("strike") << "st"
                            << "Arial" << 14.0 << false << false << false << true << none << none;
    QTest::newRow("colour") << "red"
                            << "Arial" << 14.0 << false << false << false << false << QColor(255, 0, 0)
                            << none;
    QTest::newRow("highlight") << "hl"
                               << "Arial" << 14.0 << false << false << false << false << none
                               << QColor(0, 0, 255);
    QTest::newRow("cb background") << "cb"
                                   << "Arial" << 14.0 << false << false << false << false << none
                                   << QColor(255, 0, 0);
    QTest::newRow("automatic colour entry")
        << "auto"
        << "Arial" << 14.0 << false << false << false << false << none << none;
    // The GBK-escaped font name must be decoded with the \ansicpg936 code page, and \fs21 gives
    // 10.5 pt.
    QTest::newRow("gbk font name, half-point size")
        << "song" << QString::fromUtf8("宋体") << 10.5 << false << false << false << false << none << none;
}

void TestRtfReader::marks()
{
    QFETCH(QString, word);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, strike);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);

    // \deff1 makes Arial the default, and \fs28 gives 14 pt to every word but song. Colour index 0
    // is the empty "auto" entry, 1 red and 2 blue. \highlight2 and \cb1 both become background
    // brushes.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff1{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
        "{\\f1\\fswiss{\\*\\panose 020b0604020202020204} Arial;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\fs28 "
        "plain \\b bold\\b0  \\i it\\i0  \\ul ul\\ulnone  \\uld uld\\ul0  \\strike st\\strike0  "
        "\\cf1 red\\cf0  \\highlight2 hl\\highlight0  \\cb1 cb\\cb0  \\cf3 auto\\cf0  "
        "\\f0\\fs21 song}";
    QTextDocument document;
    RtfReader::read(rtf, &document);
    // A whole-word search, so "ul" does not match inside "uld" and "it" not inside another word.
    const QTextCharFormat format = formatOf(document, word);
    QVERIFY2(format.isValid(), qPrintable(word));
    QCOMPARE(format.fontFamilies().toStringList(), QStringList{family});
    QCOMPARE(format.fontPointSize(), points);
    QCOMPARE(format.fontWeight() >= QFont::Bold, bold);
    QCOMPARE(format.fontItalic(), italic);
    QCOMPARE(format.fontUnderline(), underline);
    QCOMPARE(format.fontStrikeOut(), strike);
    // With an invalid colour, the format must not carry the property at all. The \cf3 row
    // therefore demands that no brush be set.
    QCOMPARE(format.hasProperty(QTextFormat::ForegroundBrush), foreground.isValid());
    if (foreground.isValid())
        QCOMPARE(format.foreground().color(), foreground);
    QCOMPARE(format.hasProperty(QTextFormat::BackgroundBrush), background.isValid());
    if (background.isValid())
        QCOMPARE(format.background().color(), background);
}

// Bold and colour set inside a group end at its closing brace.
void TestRtfReader::groupsScopeMarks()
{
    QTextDocument document;
    RtfReader::read("{\\rtf1{\\colortbl;\\red0\\green128\\blue0;}{\\b\\cf1 inner} outer}", &document);
    QVERIFY(formatOf(document, "inner").fontWeight() >= QFont::Bold);
    QVERIFY(formatOf(document, "inner").hasProperty(QTextFormat::ForegroundBrush));
    QVERIFY(formatOf(document, "outer").fontWeight() < QFont::Bold);
    QVERIFY(!formatOf(document, "outer").hasProperty(QTextFormat::ForegroundBrush));
}

// \plain drops bold, italic and size, and returns to the \deff font. Here that is Arial, even
// though \deff0 appears after the font table and after \f1 was chosen.
void TestRtfReader::plainResetsMarks()
{
    QTextDocument document;
    RtfReader::read("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Tahoma;}}\\deff0\\f1\\b\\i\\fs40 one "
                    "\\plain two}",
                    &document);
    QCOMPARE(formatOf(document, "one").fontFamilies().toStringList(), QStringList{"Tahoma"});
    const QTextCharFormat two = formatOf(document, "two");
    QCOMPARE(two.fontFamilies().toStringList(), QStringList{"Arial"});
    QVERIFY(two.fontWeight() < QFont::Bold);
    QVERIFY(!two.fontItalic());
    // The size is absent, not reset to some default value.
    QVERIFY(!two.hasProperty(QTextFormat::FontPointSize));
}

// Paragraph alignment carries across \par until a \pard resets it to left. \qj set after a \par
// applies to the paragraph that follows.
void TestRtfReader::alignment()
{
    QTextDocument document;
    RtfReader::read("{\\rtf1\\pard\\qc a\\par b\\par\\pard\\qr c\\par\\pard d\\par\\qj e}", &document);
    QCOMPARE(document.blockCount(), 5);
    // Expected: a and b stay centred, c is right-aligned, d is left after \pard, and e is
    // justified.
    const QList<Qt::Alignment> expected = {Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft,
                                           Qt::AlignJustify};
    // The mask drops vertical and direction flags, so only the horizontal alignment is compared.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(document.findBlockByNumber(i).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 expected.at(i));
}

// The stream ends inside two open groups. Whatever was stated up to the cut must still be applied.
void TestRtfReader::unterminatedStream()
{
    // A stream cut off inside groups keeps the marks it stated, and its footnote.
    QTextDocument document;
    RtfReader::read(
        "{\\rtf1 a{\\super\\chftn}{\\*\\footnote\\pard{\\super\\chftn} Note\\par}\\par{\\qc{\\b centred",
        &document);
    // The footnote still moves to the end, after the unfinished paragraph "centred".
    QCOMPARE(document.toPlainText(), QString("a1\ncentred\n1 Note"));
    QCOMPARE(document.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    QVERIFY(formatOf(document, "centred").fontWeight() >= QFont::Bold);
}

// insert replaces the cursor's selection with the read content and leaves the cursor after it. The
// whole change undoes as one step.
void TestRtfReader::insertReplacesSelectionInOneUndoStep()
{
    QTextDocument document;
    document.setPlainText("0123456789");
    QTextCursor cursor(&document);
    // The selection covers "345", positions 3 to 6.
    cursor.setPosition(3);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    RtfReader::insert(cursor, "{\\rtf1 {\\b X}\\par Y}");
    // "345" gives way to X, a paragraph end and Y. The text after the selection, "6789", joins Y's
    // paragraph.
    QCOMPARE(document.toPlainText(), QString("012X\nY6789"));
    // "012X\nY" has six characters, so the cursor ends at 6.
    QCOMPARE(cursor.position(), 6); // after the inserted "Y"
    QVERIFY(formatOf(document, "012X").isValid());
    QTextCursor x(&document);
    // A cursor at 4 reports the character at 3, the inserted X, which must be bold.
    x.setPosition(4);
    QVERIFY(x.charFormat().fontWeight() >= QFont::Bold);
    // A single undo must restore the original text, so the removal and every insertion share one
    // edit block.
    document.undo();
    QCOMPARE(document.toPlainText(), QString("0123456789"));
}

// Each row must be read without crashing or running out of memory, and still give the text named
// in its row.
void TestRtfReader::hostileInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected"); // the text that must be read

    const int tenMegabytes = 10 * 1024 * 1024;
    // Ten million unclosed braces. The text before and after them must survive, whatever limit the
    // reader puts on nesting depth.
    QTest::newRow("10 MB of open groups") << "{\\rtf1 a" + QByteArray(tenMegabytes, '{') + "b"
                                          << "ab";
    QTest::newRow("10 MB of nesting, closed again")
        << "{\\rtf1 a" + QByteArray(tenMegabytes / 2, '{') + "\\b b" + QByteArray(tenMegabytes / 2, '}')
               + "c}"
        << "abc";
    // A million-deep skipped destination. Every nested group is dropped with it, and b after it is
    // read.
    QTest::newRow("deep skipped destination")
        << "{\\rtf1 a{\\*\\x" + QByteArray(1000000, '{') + "hidden" + QByteArray(1000000, '}') + "}b}"
        << "ab";
    QTest::newRow("unbalanced") << QByteArray("{\\rtf1 a{\\b b") << "ab";
    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}}} b") << "a";
    QTest::newRow("huge numbers") << QByteArray(
        "{\\rtf1\\fs99999999999999999999999 a\\u99999999999999 b\\uc999999999 "
        "\\f-99999999999\\cf2147483648\\highlight-2147483649 c}")
                                  << QString::fromUtf8("a\uFFFDc"); // "b" is the skipped fallback of the \u
    // A \bin length longer than the rest of the input swallows everything after it.
    QTest::newRow("huge binary length") << QByteArray("{\\rtf1 a\\bin99999999999999 xyz}") << "a";
    // A negative \bin length reads no binary bytes, so x stays text.
    QTest::newRow("negative binary length") << QByteArray("{\\rtf1 a\\bin-5 x}") << "ax";
    QTest::newRow("truncated escape") << QByteArray("{\\rtf1 a\\'c") << "a";
    QTest::newRow("truncated backslash") << QByteArray("{\\rtf1 a\\") << "a";
    // An escaped lead byte with no trail byte left decodes as U+FFFD, unlike a cut-off escape,
    // which gives nothing.
    QTest::newRow("truncated lead byte") << QByteArray("{\\rtf1 a\\'c4") << QString::fromUtf8("a\uFFFD");
    QTest::newRow("endless control word") << "{\\rtf1 a\\" + QByteArray(1000000, 'x') + " b}"
                                          << "ab";
    QTest::newRow("endless parameter") << "{\\rtf1 a\\fs" + QByteArray(1000000, '9') + " b}"
                                       << "ab";
    // A colour table of a million empty entries, and a colour index near its end, must still let
    // the text through.
    QTest::newRow("a million colours") << "{\\rtf1{\\colortbl" + QByteArray(1000000, ';') + "}\\cf999999 a}"
                                       << "a";
    // The explicit length keeps the NUL and the bytes after it in the array. The reader drops the
    // NUL and keeps b.
    QTest::newRow("nul bytes") << QByteArray("{\\rtf1 a\0b}", 11) << "ab";
}

// Each hostile row goes through plainText and through read twice, once via documentText and once
// here to look at the format at the end.
void TestRtfReader::hostileInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(RtfReader::plainText(rtf), expected);
    QCOMPARE(documentText(rtf), expected);
    QTextDocument document;
    RtfReader::read(rtf, &document);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // After rows like "huge numbers", the last format's size must stay at or below this limit
    // rather than take the overflowing \fs value.
    QVERIFY(cursor.charFormat().fontPointSize() <= 1638);
}

// QTEST_MAIN builds the application object and runs every slot. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
