// The reading layer's pure rules: lines per screen, cutting an article into screens of
// whole lines, the score names.

#include "modes/ReadingScreens.h"
#include "platform/rtf/RtfParser.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

// Data rows pin down LinesPerScreen and HardnessName. The cutting tests lay out real
// QTextDocuments, so CutIntoLineScreens works on measured layout lines, not on paragraph counts.
class TestReadingScreens : public QObject
{
    Q_OBJECT

private slots:
    void linesPerScreen_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("lineHeight");
        QTest::addColumn<int>("lines");
        // 410 / 25 is 16.4, so only whole lines count and the part line is dropped.
        QTest::newRow("410 at 25") << 410 << 25 << 16;
        QTest::newRow("exact fit") << 410 << 20 << 20;
        // There is never less than one line, even when the screen is lower than a line; a zero
        // line height also gives one.
        QTest::newRow("lower than a line") << 20 << 25 << 1;
        QTest::newRow("no line height") << 410 << 0 << 1;
    }
    void linesPerScreen()
    {
        QFETCH(int, height);
        QFETCH(int, lineHeight);
        QFETCH(int, lines);
        QCOMPARE(LinesPerScreen(height, lineHeight), lines);
    }

    void hardnessNames_data()
    {
        QTest::addColumn<int>("hardness");
        QTest::addColumn<QString>("name");
        // Both 0 and any index past 5 give the same name, and 2 up to 5 share one name.
        QTest::newRow("0") << 0 << QStringLiteral("未定");
        QTest::newRow("1") << 1 << QStringLiteral("容易");
        QTest::newRow("2") << 2 << QStringLiteral("困难");
        QTest::newRow("5") << 5 << QStringLiteral("困难");
        QTest::newRow("out of range") << 6 << QStringLiteral("未定");
    }
    void hardnessNames()
    {
        QFETCH(int, hardness);
        QFETCH(QString, name);
        QCOMPARE(HardnessName(hardness), name);
    }

    // 40 one-line paragraphs cut by 16 lines: 16, 16, 8; the screens hold every line once,
    // in order, and each screen's characters are those of the article from its start.
    void cutsWholeLinesInOrder()
    {
        QTextDocument document;
        // A width of 2000 keeps each short paragraph on one layout line, so here a line and a
        // paragraph are the same thing.
        document.setTextWidth(2000);
        QStringList lines;
        for (int i = 1; i <= 40; ++i)
            lines << QStringLiteral("Line %1 of the article.").arg(i);
        document.setPlainText(lines.join(QLatin1Char('\n')));
        const std::vector<TScreenCut> screens = CutIntoLineScreens(document, 16);
        QCOMPARE(screens.size(), size_t(3));
        QStringList read;
        for (const TScreenCut &screen : screens) {
            // The screen's RTF is read back to plain text and trimmed, so blank edges from the
            // round trip add no empty entries to the split.
            const QString text = vocamo::ParseRtf(screen.Rtf).plainText().trimmed();
            read += text.split(QLatin1Char('\n'));
            QTextCursor slice(&document);
            slice.setPosition(screen.Start);
            slice.setPosition(screen.End, QTextCursor::KeepAnchor);
            // selectedText gives paragraph breaks as U+2029, so they are turned into newlines
            // before the compare with the RTF text.
            QCOMPARE(slice.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')), text);
        }
        QCOMPARE(read, lines);
        // Block 16 is the 17th paragraph, the first one that the 16-line first screen leaves out.
        QCOMPARE(screens[1].Start, document.findBlockByNumber(16).position());
    }

    // A long paragraph wraps into lines: the cut is at a line start inside the paragraph.
    void cutsInsideAWrappedParagraph()
    {
        QTextDocument document;
        // At 200 wide the 300 words wrap into many lines of a single paragraph, so 5-line screens
        // must cut inside it.
        document.setTextWidth(200);
        document.setPlainText(QStringLiteral("word ").repeated(300).trimmed());
        const std::vector<TScreenCut> screens = CutIntoLineScreens(document, 5);
        QVERIFY(screens.size() > 2);
        QCOMPARE(screens.front().Start, 0);
        for (size_t i = 1; i < screens.size(); ++i)
            QCOMPARE(screens[i].Start, screens[i - 1].End);
        // characterCount counts the final paragraph separator, and no screen includes it.
        QCOMPARE(screens.back().End, document.characterCount() - 1);
    }

    void blankArticleHasOneEmptyScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks and breaks") << QStringLiteral("  \n\t\n   ");
    }
    void blankArticleHasOneEmptyScreen()
    {
        QFETCH(QString, text);
        QTextDocument document;
        document.setPlainText(text);
        const std::vector<TScreenCut> screens = CutIntoLineScreens(document, 16);
        QCOMPARE(screens.size(), size_t(1));
        // Whitespace-only text counts as blank, and the single screen carries no RTF at all.
        QVERIFY(screens.front().Rtf.isEmpty());
    }
};

QTEST_MAIN(TestReadingScreens)
#include "tst_readingscreens.moc"
