// Hyperlink fields: the target read from the field instruction, the result's text as an
// anchor of the document, and the anchor written back as a field that reads the same.

#include "platform/rtf/RtfParser.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using vocamo::RtfReader;
using vocamo::RtfWriter;

namespace {

// Every anchor of the document as "text -> target", in order.
QStringList Anchors(const QTextDocument &document)
{
    QStringList anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor())
                anchors << fragment.text() + QStringLiteral(" -> ") + fragment.charFormat().anchorHref();
        }
    }
    return anchors;
}

} // namespace

class TestRtfLinks : public QObject
{
    Q_OBJECT

private slots:
    void hyperlinkTarget_data()
    {
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("target");
        QTest::newRow("quoted") << QStringLiteral(" HYPERLINK \"https://example.org/a b\" ")
                                << QStringLiteral("https://example.org/a b");
        QTest::newRow("bare") << QStringLiteral("HYPERLINK https://example.org")
                              << QStringLiteral("https://example.org");
        QTest::newRow("lower case") << QStringLiteral("hyperlink \"x\"") << QStringLiteral("x");
        QTest::newRow("bookmark") << QStringLiteral("HYPERLINK \\l \"part2\"") << QStringLiteral("#part2");
        QTest::newRow("switch before")
            << QStringLiteral("HYPERLINK \\o \"tip\" \"y\"") << QStringLiteral("y");
        QTest::newRow("word link") << QStringLiteral("HYPERLINK \"{Pelmaroqustinvex}///agree\"")
                                   << QStringLiteral("{Pelmaroqustinvex}///agree");
        QTest::newRow("unterminated quote") << QStringLiteral("HYPERLINK \"abc") << QStringLiteral("abc");
        QTest::newRow("no target") << QStringLiteral("HYPERLINK ") << QString();
        QTest::newRow("another field") << QStringLiteral("PAGE \\* MERGEFORMAT") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void hyperlinkTarget()
    {
        QFETCH(QString, instruction);
        QFETCH(QString, target);
        QCOMPARE(vocamo::HyperlinkTarget(instruction), target);
    }

    void fieldResultBecomesAnAnchor()
    {
        const QByteArray rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 See "
            "{\\field{\\*\\fldinst{HYPERLINK \"\\{Pelmaroqustinvex\\}///agree\"}}"
            "{\\fldrslt{\\ul agree}}} and {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} after.\\par}";
        QTextDocument document;
        RtfReader::read(rtf, &document);
        QCOMPARE(document.toPlainText().trimmed(), QStringLiteral("See agree and 7 after."));
        QCOMPARE(Anchors(document), QStringList{QStringLiteral("agree -> {Pelmaroqustinvex}///agree")});
    }

    // The instruction's text never shows, even when it is long or written with escapes.
    void instructionTextNeverShows()
    {
        const QByteArray rtf =
            "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.org/\\u20013?\"}{\\fldrslt go}}"
            " {\\field{\\*\\fldinst "
            + QByteArray(5000, 'a') + "}{\\fldrslt plain}}}";
        QTextDocument document;
        RtfReader::read(rtf, &document);
        QCOMPARE(document.toPlainText(), QStringLiteral("go plain"));
        QCOMPARE(Anchors(document), QStringList{QString::fromUtf8("go -> http://x.org/中")});
    }

    // A field whose instruction is unreadable links nowhere, not to the last field's target.
    void fieldWithoutItsOwnInstructionLinksNowhere()
    {
        const QByteArray rtf = "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt one}} "
                               "{\\field{\\*\\fldunknown HYPERLINK \"b\"}{\\fldrslt two}}}";
        QTextDocument document;
        RtfReader::read(rtf, &document);
        QCOMPARE(Anchors(document), QStringList{QStringLiteral("one -> a")});
    }

    // A target whose characters the writer escapes with \uc (a GBK fallback of two bytes, one
    // of them a letter) leaves the text after the field as it was.
    void escapesInATargetEndWithTheField()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(QString::fromUtf8("丨d"));
        cursor.insertText(QStringLiteral("x"), link);
        cursor.insertText(QString::fromUtf8("丨d and 丨d"), QTextCharFormat());
        QTextDocument again;
        RtfReader::read(RtfWriter::write(document), &again);
        QCOMPARE(again.toPlainText(), document.toPlainText());
        QCOMPARE(Anchors(again), QStringList{QString::fromUtf8("x -> 丨d")});
    }

    // An anchor written out and read back keeps its text, its target and its marks; the marks
    // stated inside the field do not leak into the text after it.
    void anchorsSurviveARoundTrip()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat plain;
        plain.setFontPointSize(12);
        cursor.insertText(QStringLiteral("参见："), plain);
        QTextCharFormat link = plain;
        link.setAnchor(true);
        link.setAnchorHref(QStringLiteral("{Pelmaroqustinvex}///receive"));
        link.setFontUnderline(true);
        link.setForeground(QColor(0, 0, 128));
        cursor.insertText(QStringLiteral("receive"), link);
        cursor.insertText(QStringLiteral("，以及"), plain);

        QTextDocument again;
        RtfReader::read(RtfWriter::write(document), &again);
        QCOMPARE(again.toPlainText(), QStringLiteral("参见：receive，以及"));
        QCOMPARE(Anchors(again), QStringList{QStringLiteral("receive -> {Pelmaroqustinvex}///receive")});
        QTextCursor after(&again);
        after.setPosition(again.toPlainText().indexOf(QStringLiteral("以")) + 1);
        QVERIFY(!after.charFormat().fontUnderline());
        QVERIFY(!after.charFormat().isAnchor());
    }
};

QTEST_MAIN(TestRtfLinks)
#include "tst_rtflinks.moc"
