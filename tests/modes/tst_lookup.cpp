// The lookup layers over a word of the sample store: the search list (free search,
// synonyms, antonyms), the dictionary note cut into screens with its links to other words,
// the word's status pages and its example sentences. A page layer holding one real word
// stands for the word list underneath.

#include "support/ModesFixture.h"

#include "controls/Symbols.h"
#include "dialogs/SearchWordfrm.h"
#include "modes/DictionarysStrategy.h"
#include "modes/ExampleStrategy.h"
#include "modes/ModeFactory.h"
#include "modes/NoteScreens.h"
#include "modes/SearchStrategy.h"
#include "modes/WordInfoStrategy.h"
#include "platform/gui/KeyCodes.h"
#include "platform/rtf/RtfReader.h"
#include "store/Channels.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace {

// Builds a real key event only to feed it through the two converters, then hands their results to
// Perform, so the layers see the same key and flag values a keyboard would give; no widget ever
// receives the event.
void Press(TQueueWorld &world, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
    world.Perform(vocamo::VirtualKeyFromEvent(&event), vocamo::CommandFlagsFromKey(&event));
}

// Gives an empty string when no label has that name, so comparing against QString() passes both
// for a cleared label and for a missing one.
QString Status(TQueueWorld &world, const QString &name)
{
    TWordSymbol *label = world.StatusLabel(name);
    return label ? label->Caption() : QString();
}

// A dictionary layer whose note a test writes.
class TGivenNote : public TDictionarysStrategy
{
public:
    // Swaps in the test's RTF bytes for the store's note, so a test controls the exact content the
    // dictionary layer cuts into screens.
    TGivenNote(TQueueWorld &world, std::unique_ptr<TWord> word, QByteArray note)
        : TDictionarysStrategy(world.Foundation, &world, std::move(word)), m_note(std::move(note))
    {}
    QByteArray NoteStream() override { return m_note; }

private:
    // Returned unchanged on every NoteStream call, including an empty array that stands for a note
    // with no readable content.
    QByteArray m_note;
};

// An RTF document of `count` numbered paragraphs, each long enough to wrap.
QByteArray NumberedParagraphs(int count)
{
    // The whole document shares one font and size, so screen heights depend only on how many lines
    // wrap at the view's width.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs24 ";
    for (int i = 1; i <= count; ++i)
        rtf += "Paragraph " + QByteArray::number(i) + " says a few words about the usage of the word.\\par ";
    // The closing brace ends the group opened by the header; each paragraph already ends with its
    // own par.
    return rtf + "}";
}

// A note with one link to target (its braces escaped, as a writer of RTF writes them).
QByteArray NoteWithLinkTo(const QString &target)
{
    // Braces delimit groups in RTF, so a raw brace in the target would end the field instruction
    // early; escaping keeps the whole target inside the quoted HYPERLINK argument.
    const QByteArray escaped = target.toUtf8().replace("{", "\\{").replace("}", "\\}");
    // The field result "linked" is the visible text a test searches for and clicks.
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0 See also: {\\field{\\*\\fldinst HYPERLINK \"" + escaped
           + "\"}{\\fldrslt linked}} and more.\\par }";
}

// Cell takes the column first and the row second; the list has one entry per row, top to bottom.
QStringList GridColumn(TSimpleGrid &grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid.RowCount(); ++row)
        texts << grid.Cell(column, row)->Text();
    return texts;
}

} // namespace

class TestLookup : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModesFixture> fx;
    // Points into the fixture; cleanup clears it before the fixture is destroyed.
    TQueueWorld *world = nullptr;
    // Points at the page layer the world owns after openOver; it stays null for tests that build
    // their own base.
    TTestLayer *base = nullptr;

    // The word of that name as the store loads it, with no book.
    std::unique_ptr<TWord> word(const QString &name) const { return fx->centre->CurrentUser->FindWord(name); }

    // The page layer under the lookups, holding the named word.
    void openOver(const QString &name)
    {
        // Every lookup test sits on a page layer of this kind, so LayerCount starts at 1 and each
        // lookup that opens makes it 2.
        auto layer = std::make_unique<TTestLayer>(*world, TLayerKind::WordList, std::vector<int>{1});
        layer->Word = word(name);
        QVERIFY(layer->Word);
        base = layer.get();
        world->Push(std::move(layer));
    }

    // The cast yields null when the top layer is a different strategy, so QVERIFY on the result
    // checks that the expected kind of layer opened.
    template <typename T> T *top() const { return dynamic_cast<T *>(world->TopLayer()); }

    void push(TLayerRequest request) { world->Push(CreateLayer(*world, std::move(request))); }

    // StartSearch makes the layer run the query as soon as it is created, so the grid is filled
    // before the test reads it.
    static TLayerRequest search(const QString &query)
    {
        TLayerRequest request;
        request.Kind = TLayerKind::Search;
        request.Query = query;
        request.StartSearch = true;
        return request;
    }

private slots:
    // Qt's test mode sends the standard writable locations to test directories, so the store and
    // settings these tests write stay apart from a user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A fresh fixture for each test function keeps adopted examples and flag changes from leaking
    // into the next test.
    void init()
    {
        fx = std::make_unique<ModesFixture>();
        QVERIFY(fx->ready());
        // Screen cutting and grid paging depend on the view's size, so the window gets a fixed
        // size before anything is laid out.
        fx->window->resize(900, 700);
        fx->centre->Config.BookColor = 0xA7A854; // the server's default book colour
        fx->window->show();
        world = &fx->makeWorld();
        // Lays out the world's views before any layer is pushed, so the first screen is cut at the
        // final view size.
        world->Arrange();
        base = nullptr;
    }

    void cleanup()
    {
        world = nullptr;
        base = nullptr;
        fx.reset();
    }

    // --- search ---------------------------------------------------------------------

    void searchListsTheFoundWords_data()
    {
        QTest::addColumn<QString>("query");
        // Rows are compared only as far as the first screen reaches, so these lists may be longer
        // than what fits.
        QTest::addColumn<QStringList>("expected"); // every row's word, in order; empty: none
        const QStringList accept{QStringLiteral("accept"), QStringLiteral("unacceptable"),
                                 QStringLiteral("acceptable"), QStringLiteral("acceptance")};
        QTest::newRow("headword") << QStringLiteral("accept") << accept;
        QTest::newRow("prefix") << QStringLiteral("ang*")
                                << QStringList{QStringLiteral("angry"), QStringLiteral("anger"),
                                               QStringLiteral("angle"), QStringLiteral("anguish"),
                                               QStringLiteral("angina")};
        QTest::newRow("exact") << QStringLiteral("#accept") << QStringList{QStringLiteral("accept")};
        // Blanks around the query are expected to be trimmed, giving the same result as the plain
        // headword row.
        QTest::newRow("blanks around") << QStringLiteral("  accept  ") << accept;
        // A query made only of the and/or signs is expected to find nothing rather than
        // everything.
        QTest::newRow("operators only") << QStringLiteral("& | &") << QStringList{};
        QTest::newRow("nothing matches") << QStringLiteral("qqzzxx") << QStringList{};
    }
    void searchListsTheFoundWords()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        openOver(QStringLiteral("able"));
        push(search(query));
        auto *list = top<TSearchStrategy>();
        QVERIFY(list);
        // Two layers: the page layer from openOver and the search list on top of it.
        QCOMPARE(world->LayerCount(), 2);
        // The first screen shows the first of the found words, as many as fit.
        const int shown = list->CurrentScreen ? list->CurrentScreen->Count() : 0;
        // Zero rows shown is accepted only when nothing was expected; otherwise the first screen
        // must hold at least one word.
        QVERIFY(shown <= expected.size());
        QVERIFY(expected.isEmpty() || shown > 0);
        // Only the prefix that fits on the first screen is compared, so the test holds for any
        // view height.
        QCOMPARE(GridColumn(*world->Grid(), 0).mid(0, shown), expected.mid(0, shown));
        // The label shows "&" as "&&" does in a caption.
        QCOMPARE(Status(*world, QStringLiteral("记忆状态")),
                 query.trimmed().replace(u'&', QStringLiteral("&&")));
    }

    // Finishing a word in the search list only takes it off the list.
    void enterInTheSearchListCommitsNothing()
    {
        openOver(QStringLiteral("able"));
        push(search(QStringLiteral("#accept")));
        // Taken before the key, so the check below shows that Return changed no due count.
        const int due = fx->centre->DueCount;
        Press(*world, Qt::Key_Return);
        // "#accept" finds exactly one word, so after Return the screen is left with none.
        QCOMPARE(top<TSearchStrategy>()->CurrentScreen->Count(), 0);
        QCOMPARE(fx->centre->DueCount, due);
    }

    void ctrlFOpensTheFindDialogAndSearches()
    {
        openOver(QStringLiteral("able"));
        bool answered = false;
        // A zero-delay timer fires once the event loop runs, which happens inside the modal
        // dialog's own loop; if no modal dialog is active, the lambda returns and answered stays
        // false.
        QTimer::singleShot(0, this, [&answered] {
            auto *dialog = qobject_cast<TfrmSearchWord *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->txtSearchWord->setText(QStringLiteral("accept"));
            dialog->btnSave->click();
            answered = true;
        });
        // Blocks until the dialog above is closed, so answered is already set when the next line
        // reads it.
        Press(*world, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(answered);
        auto *list = top<TSearchStrategy>();
        QVERIFY(list);
        // The find dialog's text becomes the search query, so the list's current word is the word
        // typed there.
        QCOMPARE(list->CurrentWord()->Name, QStringLiteral("accept"));
    }

    // Z lists the word and its synonyms, B its antonyms; a word without any opens nothing.
    void relatedWords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<QString>("heading"); // empty: no layer
        QTest::addColumn<QString>("modeName");
        QTest::newRow("synonyms") << QStringLiteral("about") << int(Qt::Key_Z)
                                  << QStringLiteral("about和近义词") << QStringLiteral("近义");
        QTest::newRow("antonyms") << QStringLiteral("above") << int(Qt::Key_B)
                                  << QStringLiteral("above和反义词") << QStringLiteral("反义");
        QTest::newRow("no synonyms") << QStringLiteral("chair") << int(Qt::Key_Z) << QString() << QString();
    }
    void relatedWords()
    {
        QFETCH(QString, name);
        QFETCH(int, qtKey);
        QFETCH(QString, heading);
        QFETCH(QString, modeName);
        openOver(name);
        Press(*world, qtKey);
        // An empty heading marks a word with no related words, where the key must leave only the
        // page layer.
        if (heading.isEmpty()) {
            QCOMPARE(world->LayerCount(), 1);
            return;
        }
        auto *list = top<TSearchStrategy>();
        QVERIFY(list);
        QCOMPARE(Status(*world, QStringLiteral("记忆状态")), heading);
        QCOMPARE(list->ModeName, modeName);
        // The list holds the word itself besides its related words, so at least two rows on the
        // first screen show that one related word was found.
        QVERIFY(GridColumn(*world->Grid(), 0).contains(name));
        QVERIFY(list->CurrentScreen->Count() >= 2);
    }

    // --- dictionary -----------------------------------------------------------------

    void eOpensTheNoteOnce()
    {
        openOver(QStringLiteral("accept"));
        Press(*world, Qt::Key_E);
        auto *note = top<TDictionarysStrategy>();
        QVERIFY(note);
        // The note is shown in the text view rather than the grid, so that view must become
        // visible.
        QVERIFY(world->TextView()->isVisible());
        QVERIFY(world->TextView()->toPlainText().contains(QStringLiteral("receive")));
        // The page label counts from 1 while PageIndex counts from 0.
        QCOMPARE(Status(*world, QStringLiteral("页数")), QStringLiteral("1"));
        // A second E while the note is on top must not stack another note layer.
        Press(*world, Qt::Key_E);
        QCOMPARE(world->LayerCount(), 2);
        Press(*world, Qt::Key_Escape);
        QCOMPARE(world->LayerCount(), 1);
        // Either hiding the view or shrinking it to nothing counts as uncovering the list under
        // it.
        QVERIFY(!world->TextView()->isVisible() || world->TextView()->height() == 0); // uncovers the list
    }

    void eWithoutANoteOpensNothing()
    {
        // The sample store has no note for this word, so E must leave the stack at one layer.
        openOver(QStringLiteral("part-time"));
        Press(*world, Qt::Key_E);
        QCOMPARE(world->LayerCount(), 1);
    }

    // A long note is cut into screens of whole lines that each fit the view; together they
    // hold every paragraph once, in order.
    void longNoteIsCutIntoScreensHoldingEveryLine()
    {
        openOver(QStringLiteral("accept"));
        // The layer for the given note is pushed directly instead of being opened by E, so its
        // content comes from NumberedParagraphs rather than the store.
        world->Push(
            std::make_unique<TGivenNote>(*world, word(QStringLiteral("accept")), NumberedParagraphs(60)));
        auto *note = top<TDictionarysStrategy>();
        // Sixty wrapping paragraphs at this window size need more than two screens, so paging is
        // actually exercised.
        QVERIFY(note->PageCount() > 2);
        QString all;
        for (int i = 0; i < note->Screens.Count(); ++i) {
            const QByteArray screen = note->Screens.Get(i)->Content;
            QTextDocument document;
            // Each screen is laid out again with the view's font and width to measure it as the
            // view would show it.
            document.setDefaultFont(world->TextView()->font());
            document.setTextWidth(world->TextView()->viewport()->width());
            vocamo::RtfReader::read(screen, &document);
            // One pixel of slack allows for rounding between the document's fractional height and
            // the viewport's whole pixels.
            QVERIFY2(document.size().height() <= world->TextView()->viewport()->height() + 1,
                     qPrintable(QStringLiteral("screen %1 is too tall").arg(i)));
            all += vocamo::RtfReader::plainText(screen);
        }
        // Matching on "says" keeps "Paragraph 1" from also counting "Paragraph 10" to "Paragraph
        // 19", so a count of exactly 1 shows no paragraph was repeated or dropped.
        for (int i = 1; i <= 60; ++i)
            QCOMPARE(all.count(QStringLiteral("Paragraph %1 says").arg(i)), 1);
        // The trailing blank in "Paragraph 3 " keeps it from matching "Paragraph 30" to "Paragraph
        // 39", so the two positions show the paragraphs kept their order.
        QVERIFY(all.indexOf(QStringLiteral("Paragraph 59 ")) > all.indexOf(QStringLiteral("Paragraph 3 ")));
        // Right moves from PageIndex 0 to 1, which the page label shows as 2.
        Press(*world, Qt::Key_Right);
        QCOMPARE(note->PageIndex, 1);
        QCOMPARE(Status(*world, QStringLiteral("页数")), QStringLiteral("2"));
        QVERIFY(world->TextView()->toPlainText().contains(QStringLiteral("Paragraph")));
        QVERIFY(fx->saveScreenshot(QStringLiteral("dictionary")));
    }

    void noteWithoutVisibleTextIsOneEmptyScreen_data()
    {
        QTest::addColumn<QByteArray>("note");
        // Only paragraph breaks and blanks, so the reader yields no visible text.
        QTest::newRow("blank paragraphs") << QByteArray("{\\rtf1\\ansi \\par \\par   \\par }");
        // An empty note stands for content the reader cannot decode; it must still give one empty
        // screen, not zero.
        QTest::newRow("undecipherable") << QByteArray();
    }
    void noteWithoutVisibleTextIsOneEmptyScreen()
    {
        QFETCH(QByteArray, note);
        openOver(QStringLiteral("accept"));
        world->Push(std::make_unique<TGivenNote>(*world, word(QStringLiteral("accept")), note));
        auto *layer = top<TDictionarysStrategy>();
        QCOMPARE(layer->PageCount(), 1);
        QCOMPARE(Status(*world, QStringLiteral("总页数")), QStringLiteral("1"));
        QVERIFY(world->TextView()->toPlainText().trimmed().isEmpty());
    }

    void linkOpensTheLinkedWordsNote_data()
    {
        QTest::addColumn<QString>("target");
        // The link prefix is kept identical in every row, so only the word after it decides
        // whether a note opens.
        QTest::addColumn<QString>("opened"); // empty: nothing opens
        QTest::newRow("word with a note")
            << QStringLiteral("{Pelmaroqustinvex}///agree") << QStringLiteral("agree");
        QTest::newRow("word without a note") << QStringLiteral("{Pelmaroqustinvex}///part-time") << QString();
        QTest::newRow("no such word") << QStringLiteral("{Pelmaroqustinvex}///qqzzxx") << QString();
        // A link whose word part is empty must open nothing.
        QTest::newRow("empty word") << QStringLiteral("{Pelmaroqustinvex}///") << QString();
    }
    void linkOpensTheLinkedWordsNote()
    {
        QFETCH(QString, target);
        QFETCH(QString, opened);
        openOver(QStringLiteral("accept"));
        world->Push(
            std::make_unique<TGivenNote>(*world, word(QStringLiteral("accept")), NoteWithLinkTo(target)));
        // Click the link where the view shows it.
        QTextEdit *view = world->TextView();
        // find selects the field result, and the selection's end is inside the field, so its
        // format must be an anchor.
        QTextCursor cursor = view->document()->find(QStringLiteral("linked"));
        QVERIFY(!cursor.isNull());
        QVERIFY(cursor.charFormat().isAnchor());
        // Two characters into "linked" keeps the click point inside the anchor instead of on its
        // edge, where the character to the left may not be part of the link.
        cursor.setPosition(cursor.selectionStart() + 2);
        const QPoint at = view->cursorRect(cursor).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        if (opened.isEmpty()) {
            // Two layers means only the page layer and the note: the click opened nothing.
            QCOMPARE(world->LayerCount(), 2);
            return;
        }
        // A third layer is the linked word's note stacked over the one that was clicked.
        QCOMPARE(world->LayerCount(), 3);
        auto *linked = top<TDictionarysStrategy>();
        QVERIFY(linked);
        QCOMPARE(linked->CurrentWord()->Name, opened);
    }

    void webLinkOpensInTheBrowser()
    {
        openOver(QStringLiteral("accept"));
        // The note is empty because only LinkClick is exercised, not the view.
        auto layer = std::make_unique<TGivenNote>(*world, word(QStringLiteral("accept")), QByteArray());
        QList<QUrl> opened;
        // Replacing OpenUrl records the addresses instead of starting a browser.
        layer->OpenUrl = [&opened](const QUrl &url) { opened << url; };
        TGivenNote *note = layer.get();
        world->Push(std::move(layer));
        note->LinkClick(QStringLiteral("https://vocamo.example.org/"));
        note->LinkClick(QStringLiteral("file:///etc/passwd"));
        // Only the https address reaches OpenUrl; the file URL is dropped, and neither click
        // pushes a layer.
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://vocamo.example.org/"))});
        QCOMPARE(world->LayerCount(), 2);
    }

    void titleTranslationKeys()
    {
        openOver(QStringLiteral("accept"));
        Press(*world, Qt::Key_E);
        // A note opens with the title translation shown, and the display label reads V.
        QVERIFY(world->TitleTranslationVisible());
        QCOMPARE(Status(*world, QStringLiteral("显示状态")), QStringLiteral("V"));
        // Space and F hide the title translation and S shows it, all within the current note.
        Press(*world, Qt::Key_Space);
        QVERIFY(!world->TitleTranslationVisible());
        Press(*world, Qt::Key_S);
        QVERIFY(world->TitleTranslationVisible());
        Press(*world, Qt::Key_F);
        QVERIFY(!world->TitleTranslationVisible());
        // V turns off the user's DictionaryTrans and clears the label; Escape then E below open a
        // new note, which must start hidden, showing the flag outlived the layer.
        Press(*world, Qt::Key_V); // the user's flag: off, and kept for the next note
        QVERIFY(!fx->centre->CurrentUser->DictionaryTrans);
        QCOMPARE(Status(*world, QStringLiteral("显示状态")), QString());
        Press(*world, Qt::Key_Escape);
        Press(*world, Qt::Key_E);
        QVERIFY(!world->TitleTranslationVisible());
    }

    // --- word status ----------------------------------------------------------------

    void qShowsEverythingTheWordHolds()
    {
        openOver(QStringLiteral("afraid"));
        Press(*world, Qt::Key_Q);
        auto *info = top<TWordInfoStrategy>();
        QVERIFY(info);
        // Column 0 holds the word and column 1 the page text, which includes the synonym, antonym
        // and example lines with their labels.
        const QString page = world->Grid()->Cell(1, 0)->Text();
        QCOMPARE(world->Grid()->Cell(0, 0)->Text(), QStringLiteral("afraid"));
        QVERIFY(page.contains(QStringLiteral("【近】scared")));
        QVERIFY(page.contains(QStringLiteral("【反】brave")));
        QVERIFY(page.contains(QStringLiteral("【例】The little girl is afraid of the dark.")));
        QVERIFY(page.contains(QStringLiteral("那个小女孩怕黑。")));
        // The page is rebuilt after D, so the old translation must be gone from the cell.
        Press(*world, Qt::Key_D); // the example's translation hidden, the pages built again
        QVERIFY(!world->Grid()->Cell(1, 0)->Text().contains(QStringLiteral("那个小女孩怕黑。")));
        // The count stays at two, so a second Q neither closes this layer nor stacks another one
        // on top.
        Press(*world, Qt::Key_Q);
        QCOMPARE(world->LayerCount(), 2);
        QVERIFY(fx->saveScreenshot(QStringLiteral("wordinfo")));
    }

    void infoTextLeavesEmptyFieldsOut()
    {
        // A word built with no store behind it, to test the text builder on its own.
        TWord bare(nullptr, nullptr);
        bare.Name = QStringLiteral("x");
        // With only the name set, the text is just the separator, so the name is not part of it.
        QCOMPARE(TWordInfoStrategy::InfoText(bare, true), QStringLiteral("$$"));
        bare.Symbol = QStringLiteral("eks");
        // The blanks around the meaning and example are trimmed, and the blank Explain leaves out
        // its line and label entirely.
        bare.Meaning = QStringLiteral(" n. 字母 ");
        bare.Explain = QStringLiteral("  ");
        bare.Aids = QStringLiteral("x-ray");
        bare.Example = QStringLiteral(" An x. ");
        bare.ExampleTrans = QStringLiteral("一个 x。");
        // The example's translation follows the example only when the flag is true; the second
        // call shows it is dropped when false.
        QCOMPARE(TWordInfoStrategy::InfoText(bare, true),
                 QStringLiteral("eks$$n. 字母\r\n【助】x-ray\r\n【例】An x.\r\n一个 x。"));
        QCOMPARE(TWordInfoStrategy::InfoText(bare, false),
                 QStringLiteral("eks$$n. 字母\r\n【助】x-ray\r\n【例】An x."));
        // With the American transcription beside the British one, both show, labelled.
        bare.NewSymbol = QStringLiteral("eks ");
        bare.Symbol = QStringLiteral("eks");
        QVERIFY(TWordInfoStrategy::InfoText(bare, false).startsWith(QStringLiteral("英 eks  美 eks$$")));
    }

    // A word whose texts need more lines than a page holds is shown on several pages that
    // together hold every line.
    void longWordInfoTakesSeveralPages()
    {
        // This base is built by hand because its Explain is overwritten before the layer is
        // pushed.
        auto layer = std::make_unique<TTestLayer>(*world, TLayerKind::WordList, std::vector<int>{1});
        layer->Word = word(QStringLiteral("accept"));
        QStringList lines;
        for (int i = 1; i <= 80; ++i)
            lines << QStringLiteral("sense%1").arg(i);
        // Eighty lines joined with CRLF need more rows than one page of the grid holds.
        layer->Word->Explain = lines.join(QStringLiteral("\r\n"));
        world->Push(std::move(layer));
        Press(*world, Qt::Key_Q);
        auto *info = top<TWordInfoStrategy>();
        QVERIFY(info->PageCount() > 1);
        QString all;
        // GetLine(page) gives each page's text; joining them with CRLF lets every line be checked
        // by the same pattern.
        for (int page = 0; page < info->PageCount(); ++page)
            all += info->Word->GetLine(page) + QStringLiteral("\r\n");
        // The CRLF in the pattern keeps "sense8" from matching inside "sense80", so each line must
        // be on some page whole.
        for (int i = 1; i <= 80; ++i)
            QVERIFY(all.contains(QStringLiteral("sense%1\r\n").arg(i)));
        // End jumps to the last page, whose cell must hold the final line.
        Press(*world, Qt::Key_End);
        QCOMPARE(info->PageIndex, info->PageCount() - 1);
        QVERIFY(world->Grid()->Cell(1, 0)->Text().contains(QStringLiteral("sense80")));
    }

    // --- examples -------------------------------------------------------------------

    void aListsTheExamplesNumbered()
    {
        openOver(QStringLiteral("able"));
        Press(*world, Qt::Key_A);
        auto *examples = top<TExampleStrategy>();
        QVERIFY(examples);
        const int rows = world->Grid()->RowCount();
        QVERIFY(rows >= 2);
        // Numbers are two digits, starting at 01.
        QCOMPARE(GridColumn(*world->Grid(), 0).mid(0, 2),
                 (QStringList{QStringLiteral("01"), QStringLiteral("02")}));
        // Each row shows the sentence, then CRLF and its translation, while translations are
        // shown.
        QCOMPARE(world->Grid()->Cell(1, 0)->Text(),
                 QStringLiteral("Will you be able to come tomorrow?\r\n你明天能来吗？"));
        // Up from row 0 wraps to the last row, and Down from there wraps back to row 0.
        Press(*world, Qt::Key_Up); // wraps to the last row
        QCOMPARE(world->Grid()->SelectedRow(), rows - 1);
        Press(*world, Qt::Key_Down);
        QCOMPARE(world->Grid()->SelectedRow(), 0);
        // Space hides only the selected row's translation, leaving row 0 with the sentence alone.
        Press(*world, Qt::Key_Space);
        QCOMPARE(world->Grid()->Cell(1, 0)->Text(), QStringLiteral("Will you be able to come tomorrow?"));
        // S shows every translation when any is hidden and hides them all when all are shown, so
        // two presses here end with every translation hidden.
        Press(*world, Qt::Key_S); // not all shown: show all
        QVERIFY(world->Grid()->Cell(1, 0)->Text().contains(QStringLiteral("你明天能来吗？")));
        Press(*world, Qt::Key_S); // all shown: hide all
        QVERIFY(!world->Grid()->Cell(1, 1)->Text().contains(QStringLiteral("\r\n")));
        // With Ctrl held, S must change nothing, so row 1 still has no translation line.
        Press(*world, Qt::Key_S, Qt::ControlModifier); // nothing with Ctrl
        QVERIFY(!world->Grid()->Cell(1, 1)->Text().contains(QStringLiteral("\r\n")));
        Press(*world, Qt::Key_A);
        QCOMPARE(world->LayerCount(), 2);
        QVERIFY(fx->saveScreenshot(QStringLiteral("examples")));
    }

    // Enter makes the selected example the word's own; back on the list below, the word
    // shows it.
    void adoptedExampleReachesTheListBelow()
    {
        // No page layer here: the search list is the base, so Escape from the examples returns to
        // it.
        push(search(QStringLiteral("able")));
        auto *list = top<TSearchStrategy>();
        QVERIFY(list && list->CurrentWord());
        Press(*world, Qt::Key_A);
        QVERIFY(top<TExampleStrategy>());
        // Down selects the second example, whose text the checks below expect.
        Press(*world, Qt::Key_Down);
        Press(*world, Qt::Key_Return);
        Press(*world, Qt::Key_Escape);
        QCOMPARE(world->TopLayer(), list);
        // The list's own word and its grid cell both show the adopted example once the examples
        // layer is closed.
        QCOMPARE(list->CurrentWord()->Example, QStringLiteral("He was able to finish the work on time."));
        QVERIFY(world->Grid()->Cell(1, 0)->Text().contains(
            QStringLiteral("He was able to finish the work on time.")));
        // Reading through word() gets a new object from the store, separate from the list's word,
        // so this checks what the store now holds.
        QCOMPARE(word(QStringLiteral("able"))->ExampleTrans, QStringLiteral("他能够按时完成工作。"));
    }

    void adoptingNeedsTheRightToEditExamples()
    {
        // Without this right, Return on an example must change neither the stored example nor
        // queue anything for the ledger.
        fx->centre->CurrentUser->UpdateDictionary = false;
        openOver(QStringLiteral("able"));
        const QString before = word(QStringLiteral("able"))->Example;
        Press(*world, Qt::Key_A);
        Press(*world, Qt::Key_Down);
        Press(*world, Qt::Key_Return);
        QCOMPARE(word(QStringLiteral("able"))->Example, before);
        QVERIFY(!world->Ledger().Pending());
    }

    void aWithoutExamplesOpensNothing()
    {
        auto layer = std::make_unique<TTestLayer>(*world, TLayerKind::WordList, std::vector<int>{1});
        layer->Word = word(QStringLiteral("able"));
        // Only the id is changed; the test expects A to find no examples for it and open nothing.
        layer->Word->WordId = 999999;
        world->Push(std::move(layer));
        Press(*world, Qt::Key_A);
        QCOMPARE(world->LayerCount(), 1);
    }

    // --- the word card's buttons -----------------------------------------------------

    void cardButtonsOpenTheirLayers_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("name");
        // The tag picks the card button; the kind is the layer the button should open.
        QTest::addColumn<int>("kind"); // -1: nothing opens
        QTest::newRow("status") << 1 << QStringLiteral("above") << int(TLayerKind::WordInfo);
        QTest::newRow("examples") << 2 << QStringLiteral("able") << int(TLayerKind::Example);
        QTest::newRow("no examples") << 2 << QStringLiteral("chair") << -1;
        QTest::newRow("dictionary") << 3 << QStringLiteral("agree") << int(TLayerKind::Dictionary);
        QTest::newRow("no note") << 3 << QStringLiteral("part-time") << -1;
    }
    void cardButtonsOpenTheirLayers()
    {
        QFETCH(int, tag);
        QFETCH(QString, name);
        QFETCH(int, kind);
        openOver(QStringLiteral("accept"));
        auto card = std::make_unique<TFakeCard>();
        card->Word = word(name);
        TFakeCard *view = card.get();
        // The card's word differs from the base's "accept", so CurrentWord below shows the new
        // layer uses the card's word.
        world->SetWordCard(std::move(card));
        view->OnButton(tag);
        if (kind < 0) {
            QCOMPARE(world->LayerCount(), 1);
            return;
        }
        QCOMPARE(world->LayerCount(), 2);
        QCOMPARE(int(world->TopLayer()->Kind()), kind);
        QCOMPARE(world->CurrentWord()->Name, name);
        // The card is closed exactly once after a button opens a layer.
        QCOMPARE(view->Closed, 1);
    }

    // --- pure rules -----------------------------------------------------------------

    void prepareNoteSetsTheBackground()
    {
        const QByteArray note = "{\\rtf1{\\sv 15924991} Made by us}";
        // 13430527 is 0xCCEEFF in decimal, so the \sv value is replaced with the colour passed in,
        // and two paragraph breaks come before the text.
        QCOMPARE(PrepareNote(note, 0xCCEEFF), QByteArray("{\\rtf1{\\sv 13430527}  \\par\\par Made by us}"));
    }

    void cutKeepsATallLineAsAScreenOfItsOwn()
    {
        QTextDocument document;
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSize(12);
        document.setDefaultFont(font);
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("small"));
        cursor.insertBlock();
        QTextCharFormat big;
        // At 60 points this line is taller than the 40-pixel screen limit used below.
        big.setFontPointSize(60);
        cursor.insertText(QStringLiteral("BIG"), big);
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("after"), QTextCharFormat());
        document.setTextWidth(400);
        // "BIG" cannot share a screen with its neighbours or fit on one at all; it is expected to
        // stay whole on its own screen, between "small" and "after", rather than be dropped or
        // split.
        const std::vector<QByteArray> screens = CutIntoScreens(document, 40);
        QStringList texts;
        for (const QByteArray &screen : screens)
            texts << vocamo::RtfReader::plainText(screen).trimmed();
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("small"), QStringLiteral("BIG"), QStringLiteral("after")}));
    }
};

// Creates the application object that widgets and the modal dialog need, then runs every slot of
// the class; the moc include below is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestLookup)
#include "tst_lookup.moc"
