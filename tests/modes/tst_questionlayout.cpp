// The question layout on a real hidden rich-text view: texts cut across pages at line
// ends, choices in equal columns, writing areas, cloze blanks and the hints that stand in
// for what cannot be shown.

#include "modes/QuestionLayout.h"

#include "platform/gui/TextMetrics.h"
#include "platform/rtf/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

namespace {

// The trimmed plain text of a piece's RTF content, so that tests compare words rather than RTF
// markup.
QString PlainOf(const TShowerBase *piece)
{
    return vocamo::RtfReader::plainText(piece->Content).trimmed();
}

// Builds a question with no parent. A material gets QuestionSuiteFlag 0 and any other question 1.
// The text is wrapped as plain RTF.
std::unique_ptr<TQuestion> MakeQuestion(int type, const QString &text, bool material = false)
{
    auto q = std::make_unique<TQuestion>(nullptr);
    q->QuestionType = type;
    q->QuestionSuiteFlag = material ? 0 : 1;
    q->Content = PlainRtf(text);
    return q;
}

// Item indices are 1-based and follow the current choice count, so the third choice added gets 3.
// A choice counts as multi-line only when its text holds a newline.
void AddChoice(TQuestion &q, const QString &text)
{
    auto choice = std::make_unique<TChoice>(nullptr);
    choice->ItemIndex = q.ChoiceCount() + 1;
    choice->Text = text;
    choice->Content = PlainRtf(text);
    choice->MultiLine = text.contains(QLatin1Char('\n'));
    q.Choices.push_back(std::move(choice));
}

// A context as the exercise layer sets it up, on its own hidden views.
struct TLayoutBench
{
    // Sets up metrics the way a layer would. LineHeight is the height of "G" plus 1, and RowHeight
    // adds 2 more. CharWidth averages "MGGGGG" over six characters. CharsPerLine is the whole
    // number of such characters in the width, for example 600 / 8 = 75.
    explicit TLayoutBench(int pageHeight = 400, int width = 600)
    {
        measure.hide();
        memo.hide();
        memo.setFont(c.MeasureFont);
        memo.setLineWrapMode(QTextEdit::FixedPixelWidth);
        memo.setLineWrapColumnOrWidth(width + 2);
        c.MeasureEdit = &measure;
        c.AnswerMemo = &memo;
        c.LineHeight = vocamo::TextHeight(c.MeasureFont, QStringLiteral("G")) + 1;
        c.RowHeight = c.LineHeight + 2;
        c.CharWidth = vocamo::TextWidth(c.MeasureFont, QStringLiteral("MGGGGG")) / 6;
        c.CharsPerLine = width / c.CharWidth;
        c.ChoiceIndent = vocamo::TextWidth(c.MeasureFont, QStringLiteral("(A)")) + 5;
        c.MultiChoiceIndent = c.ChoiceIndent + 16;
        c.ContentWidth = width;
        c.PageHeight = pageHeight;
        c.Pages = &pages;
        c.Begin();
        c.SetMeasureWidth(width - 2);
    }

    // Flushes a row that still has pieces and stores the current page. It then begins a new one,
    // so PageOf and the page count include the last page.
    void finish()
    {
        if (c.Row->HasPieces())
            c.AppendRow();
        pages.push_back(std::move(c.Page));
        c.Begin();
    }

    // Every piece of the question's rows, in order.
    static std::vector<TShowerBase *> PiecesOf(const TQuestion &q)
    {
        std::vector<TShowerBase *> pieces;
        for (const TShower *row : q.Rows)
            pieces.insert(pieces.end(), row->Pieces.begin(), row->Pieces.end());
        return pieces;
    }

    // The page index holding the row, -1 when none.
    int PageOf(const TShower *row) const
    {
        for (size_t p = 0; p < pages.size(); ++p) {
            for (const auto &r : pages[p]->Rows) {
                if (r.get() == row)
                    return int(p);
            }
        }
        return -1;
    }

    QTextEdit measure;
    QTextEdit memo;
    // Declared before c so that they are built before the constructor hands c their addresses.
    // Because members are destroyed in reverse order, c also goes first while they still exist.
    std::vector<std::unique_ptr<TPageShowers>> pages;
    TContentObject c;
};

} // namespace

class TestQuestionLayout : public QObject
{
    Q_OBJECT

private slots:
    // With pages 300 high and 500 wide, the long material cannot follow the intro on one page and
    // must be cut. Every piece is then its own row and a whole number of lines high.
    void longMaterialContinuesAtALineEnd()
    {
        TLayoutBench bench(300, 500);
        auto intro = MakeQuestion(3, QStringLiteral("A short question before the material."));
        QString text;
        for (int i = 1; i <= 40; ++i)
            text += QStringLiteral("Sentence %1 of a long reading material that wraps over lines. ").arg(i);
        auto material = MakeQuestion(4, text, true);
        bench.c.LayOutQuestion(intro.get());
        bench.c.LayOutQuestion(material.get());
        bench.finish();

        const auto pieces = TLayoutBench::PiecesOf(*material);
        QVERIFY(pieces.size() >= 2);
        QCOMPARE(material->Rows.size(), pieces.size());
        for (const TShowerBase *piece : pieces) {
            QCOMPARE(piece->PieceKind, quint8(1));
            QCOMPARE(piece->Origin(), material.get());
            QCOMPARE(piece->Height % bench.c.LineHeight, 0);
        }
        // The first part stays on the intro's page, the rest starts the next page.
        QCOMPARE(bench.PageOf(material->Rows[0]), 0);
        QCOMPARE(bench.PageOf(material->Rows[1]), 1);
        QCOMPARE(bench.pages[1]->Rows.front().get(), material->Rows[1]);
        QCOMPARE(pieces[1]->Top, 0);

        // Every character once, and the first part ends where a line of the whole text ends.
        QString joined;
        for (const TShowerBase *piece : pieces)
            joined += vocamo::RtfReader::plainText(piece->Content).trimmed() + QLatin1Char(' ');
        // Joining the pieces must give back the whole text once, with whitespace differences
        // ignored.
        QCOMPARE(joined.simplified(), text.simplified());
        QTextDocument whole;
        whole.setDocumentMargin(0);
        whole.setDefaultFont(bench.c.MeasureFont);
        whole.setPlainText(text.trimmed());
        // Rebuilds the text at the width the cut is compared against, with no margin and the same
        // font, so its line breaks can be checked against the first piece.
        whole.setTextWidth(500 - 16);
        // Asks for the first block's rect, which makes the document lay that block out so that its
        // line count and line starts can be read.
        whole.documentLayout()->blockBoundingRect(whole.firstBlock());
        const QTextLayout *lines = whole.firstBlock().layout();
        const int firstLines = pieces[0]->Height / bench.c.LineHeight;
        QVERIFY(firstLines < lines->lineCount());
        // The text start of the line just after the first piece's lines is where the cut must
        // fall. The first piece must end there, not in the middle of a line.
        const int cut = lines->lineAt(firstLines).textStart();
        QCOMPARE(vocamo::RtfReader::plainText(pieces[0]->Content).trimmed(), text.left(cut).trimmed());
    }

    void shortChoicesShareARow()
    {
        TLayoutBench bench;
        auto q = MakeQuestion(3, QStringLiteral("Pick one."));
        for (const char *text : {"cat", "dog", "pig", "hen"})
            AddChoice(*q, QString::fromLatin1(text));
        bench.c.LayOutQuestion(q.get());

        const auto pieces = TLayoutBench::PiecesOf(*q);
        QCOMPARE(pieces.size(), size_t(5)); // the stem and four options
        // Four short options share one row in equal quarters of 600: Left values are 0, 150, 300
        // and 450, all at the Top of the first option.
        const int column = 600 / 4;
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(pieces[size_t(i)]->ItemIndex, i);
            QCOMPARE(pieces[size_t(i)]->Left, (i - 1) * column);
            QCOMPARE(pieces[size_t(i)]->Top, pieces[1]->Top);
            QCOMPARE(pieces[size_t(i)]->Origin(), q->ChoiceAt(i - 1));
        }
        QCOMPARE(q->Columns, 4);
    }

    void aWideFourthMakesThreeColumns()
    {
        TLayoutBench bench;
        const int indent = bench.c.ChoiceIndent;
        // Too wide for a quarter, narrow enough for a third.
        QString wide = QStringLiteral("w");
        // Widens the text until it no longer fits a quarter column less the indent and 16, then
        // checks that it still fits a third.
        while (vocamo::TextWidth(bench.c.MeasureFont, wide) < 600 / 4 - indent - 16)
            wide += QLatin1Char('w');
        QVERIFY(vocamo::TextWidth(bench.c.MeasureFont, wide) < 600 / 3 - indent - 16);
        auto q = MakeQuestion(3, QStringLiteral("Pick one."));
        for (const QString &text :
             {QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("pig"), wide})
            AddChoice(*q, text);
        bench.c.LayOutQuestion(q.get());

        const auto pieces = TLayoutBench::PiecesOf(*q);
        QCOMPARE(pieces.size(), size_t(5));
        const int column = 600 / 3;
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(pieces[size_t(i)]->Left, (i - 1) * column);
            QCOMPARE(pieces[size_t(i)]->Width, column);
            QCOMPARE(pieces[size_t(i)]->Top, pieces[1]->Top);
        }
        // The fourth option wraps to the next row, one RowHeight lower at Left 0, with the same
        // third-width column.
        QCOMPARE(pieces[4]->Left, 0);
        QCOMPARE(pieces[4]->Top, pieces[1]->Top + bench.c.RowHeight);
        QCOMPARE(pieces[4]->Width, column);
        QCOMPARE(q->Columns, 3);
    }

    void aChoiceWithALineBreakHasItsOwnRows()
    {
        TLayoutBench bench;
        auto q = MakeQuestion(15, QStringLiteral("Pick all that apply."));
        AddChoice(*q, QStringLiteral("yes"));
        AddChoice(*q, QStringLiteral("two\nlines"));
        AddChoice(*q, QStringLiteral("no"));
        bench.c.LayOutQuestion(q.get());

        const auto pieces = TLayoutBench::PiecesOf(*q);
        QCOMPARE(pieces.size(), size_t(4));
        const TShowerBase *broken = pieces[2];
        QCOMPARE(broken->PieceKind, quint8(5));
        QCOMPARE(broken->ItemIndex, 2);
        QCOMPARE(broken->Left, 0);
        // The option with a line break takes the full width less 2 and two lines of height. No
        // other option overlaps its rows vertically.
        QCOMPARE(broken->Width, 600 - 2);
        QCOMPARE(broken->Height, 2 * bench.c.LineHeight);
        for (const TShowerBase *other : {pieces[1], pieces[3]}) {
            QCOMPARE(other->PieceKind, quint8(5));
            const bool apart =
                other->Top + other->Height <= broken->Top || other->Top >= broken->Top + broken->Height;
            QVERIFY2(apart, "another option shares the rows of the broken one");
        }
    }

    void writingArea_data()
    {
        QTest::addColumn<int>("charCount");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no characters: no area") << 0 << QStringLiteral("unseen") << QString();
        QTest::newRow("one line") << 10 << QStringLiteral("Hello world") << QStringLiteral("Hello world");
        QTest::newRow("over pages, blank lines dropped")
            << 2000 << QStringLiteral("First line.\n\n  Second line.  ")
            << QStringLiteral("First line.\n  Second line.");
    }
    // Area lines are the character count divided by CharsPerLine, rounded up. At 75 per line, 10
    // characters give 1 line and 2000 give 27. Each line adds RowHeight pixels, and more than 300
    // pixels must spill onto a further page.
    void writingArea()
    {
        QFETCH(int, charCount);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        TLayoutBench bench(300);
        auto q = MakeQuestion(9, QStringLiteral("Write about your school."));
        q->CharCount = charCount;
        q->AnswerContent = answer;
        bench.c.LayOutQuestion(q.get());
        bench.finish();

        int areaLines = 0;
        int areaPixels = 0;
        QStringList texts;
        for (const TShower *row : q->Rows) {
            bool area = false;
            for (const TShowerBase *piece : row->Pieces) {
                if (piece->PieceKind == 2) {
                    areaPixels += piece->Height;
                    areaLines += row->LineCount;
                    area = true;
                }
            }
            // Collects the text of rows that hold area pieces only, so the stem row does not count
            // as answer text.
            if (area && !row->Text.isEmpty())
                texts << row->Text;
        }
        // Zero characters mean zero lines, so no area is laid out and no answer text is shown.
        const int lines = charCount == 0 ? 0 : (charCount + bench.c.CharsPerLine - 1) / bench.c.CharsPerLine;
        QCOMPARE(q->LineCount, lines);
        QCOMPARE(areaLines, lines);
        QCOMPARE(areaPixels, lines * bench.c.RowHeight);
        if (lines * bench.c.RowHeight > 300)
            QVERIFY(bench.pages.size() > 1);
        // The answer shows in the area without its blank lines.
        QCOMPARE(texts.join(QLatin1Char('\n')), shown);
    }

    void clozeBlankShowsItsDisplayNumber()
    {
        TLayoutBench bench;
        auto material = MakeQuestion(5, QStringLiteral("Tom ;1; up late and ;2; the bus."), true);
        // Each entry maps a blank's marker number to its display number, so ";1;" shows as "_5_".
        material->BlankNumbers << QStringLiteral("1=5") << QStringLiteral("2=6");
        bench.c.LayOutQuestion(material.get());
        const auto pieces = TLayoutBench::PiecesOf(*material);
        QCOMPARE(pieces.size(), size_t(1));
        QCOMPARE(PlainOf(pieces[0]), QStringLiteral("Tom _5_ up late and _6_ the bus."));
        // Replaced for good: a second layout finds nothing left to replace.
        bench.c.LayOutQuestion(material.get());
        QCOMPARE(PlainOf(TLayoutBench::PiecesOf(*material).back()),
                 QStringLiteral("Tom _5_ up late and _6_ the bus."));
    }

    void versatileMaterialShowsOnlyTheHint_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("hint");
        QTest::newRow("reading") << 4 << QStringLiteral("因为包含表格或图片,请按Z键阅读材料。");
        QTest::newRow("listening") << 6 << QStringLiteral("因为包含表格或图片,按W键听材料后,请按Z键阅读材料");
    }
    void versatileMaterialShowsOnlyTheHint()
    {
        QFETCH(int, type);
        QFETCH(QString, hint);
        TLayoutBench bench;
        auto material = MakeQuestion(type, QStringLiteral("A table the grid cannot show."), true);
        // A versatile material is replaced by a single hint piece that depends on its type. That
        // piece has no origin question.
        material->Versatile = 1;
        bench.c.LayOutQuestion(material.get());
        const auto pieces = TLayoutBench::PiecesOf(*material);
        QCOMPARE(pieces.size(), size_t(1));
        QCOMPARE(PlainOf(pieces[0]), hint);
        QCOMPARE(pieces[0]->Origin(), nullptr);
    }

    void explanationsOnlyInTheAnalysis_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shown");
        QTest::newRow("answering") << 0 << false;
        QTest::newRow("marked") << 1 << false;
        QTest::newRow("analysis") << 2 << true;
    }
    void explanationsOnlyInTheAnalysis()
    {
        QFETCH(int, mode);
        QFETCH(bool, shown);
        TLayoutBench bench;
        // Only mode 2 lays out the explanation. Modes 0 and 1 leave it out.
        bench.c.Mode = quint8(mode);
        auto q = MakeQuestion(3, QStringLiteral("Pick one."));
        AddChoice(*q, QStringLiteral("a"));
        q->Explanation = PlainRtf(QStringLiteral("Because."));
        bench.c.LayOutQuestion(q.get());
        const auto pieces = TLayoutBench::PiecesOf(*q);
        const bool found = std::any_of(pieces.begin(), pieces.end(), [](const TShowerBase *piece) {
            return piece->IsExplanation && PlainOf(piece) == QLatin1String("Because.");
        });
        QCOMPARE(found, shown);
    }

    void toolsByTypeOneEach()
    {
        TContentObject c;
        auto header = MakeQuestion(0, QString());
        auto listening = MakeQuestion(1, QString());
        auto written = MakeQuestion(9, QString());
        auto matching = MakeQuestion(10, QString());
        auto ordering = MakeQuestion(14, QString());
        auto single = MakeQuestion(3, QString());
        auto other = MakeQuestion(15, QString());
        // This comparison holds only if the cast keeps the pointer, so the header's tool must be a
        // TTypeTool.
        QCOMPARE(c.ToolFor(*header), dynamic_cast<TTypeTool *>(c.ToolFor(*header)));
        QVERIFY(dynamic_cast<TListeningTool *>(c.ToolFor(*listening)));
        QVERIFY(dynamic_cast<TWritingTool *>(c.ToolFor(*written)));
        QVERIFY(dynamic_cast<TInformationTool *>(c.ToolFor(*matching)));
        QVERIFY(dynamic_cast<TOrderTool *>(c.ToolFor(*ordering)));
        QCOMPARE(c.ToolFor(*single), c.ToolFor(*other));
        // Seven questions share six tools, because types 3 and 15 get the same one.
        QCOMPARE(c.Tools.Count(), 6);
    }

    void selectorsAndHeaders()
    {
        TLayoutBench bench;
        auto header = MakeQuestion(0, QStringLiteral("内容信息匹配题"));
        auto matching = MakeQuestion(10, QStringLiteral("hidden while answering"));
        matching->KeyIndex = 2;
        bench.c.LayOutQuestion(header.get());
        bench.c.LayOutQuestion(matching.get());
        QCOMPARE(header->Rows.size(), size_t(1));
        // A header's only row cannot be selected.
        QVERIFY(!header->Rows[0]->Selectable);
        QCOMPARE(matching->Rows.size(), size_t(1));
        // While answering, a matching question's only row holds the question itself as its one
        // piece, of kind 3, and its own text is not shown.
        QCOMPARE(matching->Rows[0]->Pieces, std::vector<TShowerBase *>{matching.get()});
        QCOMPARE(matching->PieceKind, quint8(3));

        // Marked: the chosen and the right letter as text.
        bench.c.Mode = 1;
        matching->AnswerKey = 1;
        bench.c.LayOutQuestion(matching.get());
        // In mode 1, the last piece shows as plain text the chosen letter and then the right one,
        // after "正确答案：".
        QCOMPARE(PlainOf(TLayoutBench::PiecesOf(*matching).back()), QStringLiteral("A          正确答案：B"));
    }
};

QTEST_MAIN(TestQuestionLayout)
#include "tst_questionlayout.moc"
