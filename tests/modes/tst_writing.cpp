// The composition layer against the embedded reference server: the topic chooser, the
// pages of a topic in their order, writing and saving (the question, the new row, the
// server's copy), deleting the learner's own compositions only, scores from the layer and
// from the editor, the editor shown and hidden, and nothing unsaved lost without a question.

#include "support/SignedInHost.h"

#include "controls/Symbols.h"
#include "dialogs/CompositionFme.h"
#include "dialogs/Writingfrm.h"
#include "modes/WritingStrategy.h"
#include "platform/DateTime.h"
#include "store/Compositions.h"
#include "sync/ContentOperations.h"
#include "sync/Operations.h"
#include "sync/Requests.h"
#include "sync/protocol/Protocol.h"

#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString Account = QStringLiteral("8613900000011");
constexpr int kEscape = 27; // virtual-key codes
constexpr int kF2 = 113;
constexpr int kF3 = 114;
constexpr int kKeyI = 'I';
constexpr int kTopic = 501;      // a requirement and one model essay
constexpr int kOtherTopic = 502; // a requirement only
constexpr int kBareTopic = 503;  // no texts at all

QByteArray Rtf(const QString &text)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + text.toUtf8() + "\\par\n}";
}

// The composition library of these tests: chapter W01 with three topics.
void AddLibrary(TServerContent &content)
{
    content.topics.clear(); // in place of the shipped library
    content.writingChapters = {{QStringLiteral("W01"), QStringLiteral("0000"), QStringLiteral("书信"), 1}};
    const auto hash = [](int n) { return QStringLiteral("%1").arg(n, 32, 10, QLatin1Char('0')); };
    content.topics.append(TContentTopic{
        kTopic,
        QStringLiteral("W01"),
        QStringLiteral("A Letter of Thanks"),
        2,
        {TContentText{TContentText::Requirement, hash(1), Rtf(QStringLiteral("Write a letter of thanks."))},
         TContentText{TContentText::ModelEssay, hash(2), Rtf(QStringLiteral("Dear Tom, thank you."))}}});
    content.topics.append(TContentTopic{
        kOtherTopic,
        QStringLiteral("W01"),
        QStringLiteral("My School"),
        1,
        {TContentText{TContentText::Requirement, hash(3), Rtf(QStringLiteral("Describe your school."))}}});
    content.topics.append(TContentTopic{kBareTopic, QStringLiteral("W01"), QStringLiteral("Bare"), 3, {}});
}

} // namespace

// One program run on the embedded server (whose content is the fixture's plus the library
// above), with the questions of the writing layer answered by the test.
class WritingRun : public TSignedInHost
{
public:
    explicit WritingRun(ModesFixture &fx) : TSignedInHost(fx, Account) {}

    // Chooses a topic through the host's tool-bar command: its texts are downloaded as the
    // chooser does, then prepare (when given) changes the local table.
    TWritingStrategy *open(int topic, int score = 0, const std::function<void()> &prepare = {})
    {
        m_fx.world->ChooseTopic = [=](QString &result) {
            if (!DownloadCompositions(topic))
                return false;
            if (prepare)
                prepare();
            result = QStringLiteral("%1,%2").arg(topic).arg(score);
            return true;
        };
        m_fx.world->ToolbarCommand(7);
        auto *layer = dynamic_cast<TWritingStrategy *>(m_fx.world->TopLayer());
        if (layer) {
            layer->Ask = [this](const QString &text) {
                asked << text;
                return answer;
            };
            layer->Inform = [this](const QString &text) { informed << text; };
        }
        return layer;
    }

    TCompositions store() { return TCompositions(m_fx.centre->Channel.get()); }

    QStringList asked, informed;
    bool answer = false;
};

class TestWriting : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModesFixture> fx;

    QString caption(const char *status) const
    {
        return fx->world->StatusLabel(QString::fromUtf8(status))->Caption();
    }
    static QPlainTextEdit *memo(TWritingStrategy *layer) { return layer->Editor()->memComposition; }
    // Writes text into the editor as typed keys (F2 first).
    void write(TWritingStrategy *layer, const QString &text)
    {
        fx->world->Perform(kF2, 0);
        QVERIFY(layer->Editor()->isVisible());
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(memo(layer), Qt::Key_Return);
            QTest::keyClicks(memo(layer), lines.at(i));
        }
    }
    // The server's own compositions of a topic: downloaded again, once the queue is sent.
    std::vector<QString> serverTexts(int topic)
    {
        [&] { QVERIFY(WaitForQueue(10000)); }();
        std::vector<QString> texts;
        if (!DownloadCompositions(topic))
            return texts;
        TCompositions store(fx->centre->Channel.get());
        for (const TCompositions::TKey &key : store.TopicTexts(topic, fx->centre->CurrentUserId())) {
            const auto text = store.Text(key.Id);
            if (text && text->Type == TCompositions::Own)
                texts.push_back(QString::fromUtf8(text->Content));
        }
        return texts;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        fx = std::make_unique<ModesFixture>();
        QVERIFY(fx->ready());
        QString error;
        QVERIFY2(fx->editServerContent(AddLibrary, &error), qPrintable(error));
    }
    void cleanup() { fx.reset(); }

    // Written topics first with their score and day, then the others ("未定", 2011-01-01),
    // sorted by their order in the chapter; OK downloads the chosen topic's texts.
    void chooserListsTopicsAndFetchesTheChosenOne()
    {
        WritingRun run(*fx);
        QVERIFY(run.signedIn);
        SendCompositionHardness(kOtherTopic, 2);
        SaveComposition(kTopic, QByteArrayLiteral("An early letter."), QStringLiteral("HASH-EARLY"));
        QVERIFY(WaitForQueue(10000));
        TfrmWriting dialog(fx->window.get());
        QCOMPARE(dialog.objectName(), QStringLiteral("frmWriting"));
        dialog.Start();
        QCOMPARE(dialog.tvZj->topLevelItem(0)->text(0), QStringLiteral("作文库"));
        dialog.tvZj->setCurrentItem(dialog.tvZj->topLevelItem(0)->child(0));
        QCOMPARE(dialog.lblCount->text(), QStringLiteral("3"));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QStringList rows;
        for (int i = 0; i < dialog.lvArticle->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = dialog.lvArticle->topLevelItem(i);
            rows << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(
                QLatin1Char('|'));
        }
        QCOMPARE(rows, (QStringList{QStringLiteral("00502|My School|困难|2011-01-01"),
                                    QStringLiteral("00501|A Letter of Thanks|未定|") + today,
                                    QStringLiteral("00503|Bare|未定|2011-01-01")}));
        // OK without a row does nothing; with one it fetches the texts and closes.
        dialog.lvArticle->clearSelection();
        dialog.btnOK->click();
        QVERIFY(dialog.Result.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.lvArticle->topLevelItem(1)->setSelected(true);
        dialog.btnOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Result, QStringLiteral("501,0"));
        QCOMPARE(
            TCompositions(fx->centre->Channel.get()).TopicTexts(kTopic, fx->centre->CurrentUserId()).size(),
            size_t(3));
        // The chapter is remembered for the next time.
        TfrmWriting again(fx->window.get());
        again.Start();
        QCOMPARE(again.tvZj->currentItem()->text(0), QStringLiteral("书信"));
    }

    // A requirement, two compositions written on different days and a model essay: four
    // pages in that order (the newer composition first), each with its caption.
    void pagesInOrderWithTheirCaptions()
    {
        WritingRun run(*fx);
        const double older = toDayNumber(QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
        const double newer = toDayNumber(QDateTime(QDate(2024, 5, 20), QTime(19, 5)));
        TWritingStrategy *layer = run.open(kTopic, 1, [&] {
            const int user = fx->centre->CurrentUserId();
            QVERIFY(run.store().Add(kTopic, user, "The older one.", older, QStringLiteral("HASH-OLDER")) > 0);
            QVERIFY(run.store().Add(kTopic, user, "The newer one.", newer, QStringLiteral("HASH-NEWER")) > 0);
        });
        QVERIFY(layer);
        QCOMPARE(layer->PageCount(), 4);
        const QString user = QStringLiteral("[%1]").arg(fx->centre->CurrentUser->UserName);
        const QStringList captions{QStringLiteral("作文要求"), QStringLiteral("写于2024-05-20 19:05"),
                                   QStringLiteral("写于2024-03-01 08:30"), QStringLiteral("范文")};
        const QStringList texts{QStringLiteral("Write a letter of thanks."), QStringLiteral("The newer one."),
                                QStringLiteral("The older one."), QStringLiteral("Dear Tom, thank you.")};
        for (int page = 0; page < 4; ++page) {
            layer->GoToPage(page, 0);
            QCOMPARE(layer->SubPageCount(), 1);
            QCOMPARE(caption("书本名称"), user + captions.at(page));
            QCOMPARE(layer->View()->toPlainText().trimmed(), texts.at(page));
        }
        QCOMPARE(caption("记忆分值"), QStringLiteral("容易"));
        QVERIFY(fx->saveScreenshot(QStringLiteral("writing-layer")));
    }

    // F2 opens the editor; "确定" asks, stores the composition and shows it as page 2 (also
    // the second one of a day); the server keeps it byte for byte, quotes and backslashes
    // included, and it comes back the same when the topic is chosen again.
    void savedCompositionIsPageTwoAndReachesTheServer()
    {
        WritingRun run(*fx);
        QVERIFY(run.signedIn);
        TWritingStrategy *layer = run.open(kTopic);
        QVERIFY(layer);
        QCOMPARE(layer->PageCount(), 2);
        const QString first = QStringLiteral("He said \"Don't\" to C:\\temp\\new \\par {x} 'quoted' 100%");
        write(layer, first);
        QVERIFY(fx->saveScreenshot(QStringLiteral("writing-editor")));
        // Refused: nothing stored, the text stays.
        layer->Editor()->btnOK->click();
        QCOMPARE(run.asked, QStringList{TWritingStrategy::SaveQuestion()});
        QVERIFY(TWritingStrategy::SaveQuestion().endsWith(QString(30, u' ')));
        QCOMPARE(layer->PageCount(), 2);
        QCOMPARE(memo(layer)->toPlainText(), first);
        run.answer = true;
        layer->Editor()->btnOK->click();
        QVERIFY(!layer->Writing);
        QVERIFY(!layer->Editor()->isVisible());
        QVERIFY(memo(layer)->toPlainText().isEmpty());
        QCOMPARE(layer->PageCount(), 3);
        QCOMPARE(layer->PageIndex, 1);
        QCOMPARE(layer->View()->toPlainText(), first);
        QVERIFY(caption("书本名称").contains(QStringLiteral("写于")));
        // A second composition the same day comes before the first.
        const QString second = QStringLiteral("Line one\nLine two \\\\ \"end\"");
        write(layer, second);
        layer->Editor()->btnOK->click();
        QCOMPARE(layer->PageCount(), 4);
        QCOMPARE(layer->PageIndex, 1);
        QCOMPARE(layer->View()->toPlainText(), second);
        // The server's copies, byte for byte.
        std::vector<QString> kept = serverTexts(kTopic);
        std::sort(kept.begin(), kept.end());
        std::vector<QString> expected{first, second};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(kept, expected);
        // Chosen again: the same pages, from the server.
        layer = run.open(kTopic);
        QVERIFY(layer);
        QCOMPARE(fx->world->LayerCount(), 2);
        QCOMPARE(layer->PageCount(), 4);
        layer->GoToPage(1, 0);
        QCOMPARE(layer->View()->toPlainText(), second);
        layer->GoToPage(2, 0);
        QCOMPARE(layer->View()->toPlainText(), first);
        QVERIFY(run.informed.isEmpty());
    }

    // I deletes the learner's own composition on show, after the question; on the
    // requirement and the model essay it does nothing.
    void deleteOnlyTheLearnersOwn_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("own");
        QTest::newRow("requirement") << 0 << false;
        QTest::newRow("own composition") << 1 << true;
        QTest::newRow("model essay") << 2 << false;
    }
    void deleteOnlyTheLearnersOwn()
    {
        QFETCH(int, page);
        QFETCH(bool, own);
        WritingRun run(*fx);
        QVERIFY(run.signedIn);
        TWritingStrategy *layer = run.open(kTopic);
        QVERIFY(layer);
        write(layer, QStringLiteral("Mine."));
        run.answer = true;
        layer->Editor()->btnOK->click();
        run.asked.clear();
        QCOMPARE(layer->PageCount(), 3);
        layer->GoToPage(page, 0);
        run.answer = false;
        fx->world->Perform(kKeyI, 0);
        QCOMPARE(run.asked, own ? QStringList{TWritingStrategy::DeleteQuestion()} : QStringList{});
        QCOMPARE(layer->PageCount(), 3);
        run.answer = true;
        fx->world->Perform(kKeyI, 0);
        QCOMPARE(layer->PageCount(), own ? 2 : 3);
        QCOMPARE(serverTexts(kTopic).size(), own ? size_t(0) : size_t(1));
    }

    // The score: Ctrl+digit on the layer, a plain digit nothing; the digits 1..5 typed in the
    // editor set it too and are typed. The server keeps the last one.
    void scoresFromTheLayerAndTheEditor()
    {
        WritingRun run(*fx);
        QVERIFY(run.signedIn);
        TWritingStrategy *layer = run.open(kOtherTopic);
        QVERIFY(layer);
        QCOMPARE(caption("记忆分值"), QStringLiteral("未定"));
        fx->world->Perform('1', 0);
        QCOMPARE(layer->Score, 0);
        fx->world->Perform('1', vocamo::kCtrlFlag);
        QCOMPARE(caption("记忆分值"), QStringLiteral("容易"));
        write(layer, QStringLiteral("Room 3"));
        QCOMPARE(layer->Score, 2);
        QCOMPARE(caption("记忆分值"), QStringLiteral("困难"));
        QCOMPARE(memo(layer)->toPlainText(), QStringLiteral("Room 3"));
        QVERIFY(WaitForQueue(10000));
        for (const TArticle &topic : ListWritingTopics(QStringLiteral("W01"))) {
            if (topic.ArticleId == kOtherTopic)
                QCOMPARE(topic.Hardness, 2);
        }
    }

    // F3 before F2 does nothing; afterwards it hides and shows the editor; Esc in the editor
    // hides it and keeps the text.
    void editorShownAndHidden()
    {
        WritingRun run(*fx);
        TWritingStrategy *layer = run.open(kTopic);
        QVERIFY(layer);
        fx->world->Perform(kF3, 0);
        QVERIFY(!layer->Writing);
        QVERIFY(!layer->Editor()->isVisible());
        write(layer, QStringLiteral("Draft"));
        QCOMPARE(layer->Editor()->objectName(), QStringLiteral("FmeComposition1"));
        QCOMPARE(layer->Editor()->geometry(), layer->View()->geometry());
        QTest::keyClick(memo(layer), Qt::Key_F3);
        QVERIFY(!layer->Editor()->isVisible());
        fx->world->Perform(kF3, 0);
        QVERIFY(layer->Editor()->isVisible());
        QTest::keyClick(memo(layer), Qt::Key_Escape);
        QVERIFY(!layer->Editor()->isVisible());
        QVERIFY(layer->Writing);
        // Paging keeps the editor hidden, F3 brings the draft back.
        fx->world->Perform(0x27, 0); // Right
        QCOMPARE(layer->PageIndex, 1);
        QVERIFY(!layer->Editor()->isVisible());
        fx->world->Perform(kF3, 0);
        QVERIFY(layer->Editor()->isVisible());
        QCOMPARE(memo(layer)->toPlainText(), QStringLiteral("Draft"));
    }

    // Leaving the layer, abandoning the text, choosing another topic and switching the
    // study content all ask first; refused, the layer and the text stay.
    void unsavedTextIsNeverLostWithoutTheQuestion()
    {
        WritingRun run(*fx);
        TWritingStrategy *layer = run.open(kTopic);
        QVERIFY(layer);
        write(layer, QStringLiteral("Half a letter"));
        fx->world->Perform(kEscape, 0); // the editor has no focus in this call: the host's Esc
        fx->world->ChooseStudyTrack(1);
        run.open(kOtherTopic);
        layer->Editor()->btnCancel->click();
        QCOMPARE(run.asked,
                 (QStringList{TWritingStrategy::LeaveQuestion(), TWritingStrategy::LeaveQuestion(),
                              TWritingStrategy::LeaveQuestion(), TWritingStrategy::AbandonQuestion()}));
        QCOMPARE(fx->world->TopLayer(), layer);
        QCOMPARE(fx->world->LayerCount(), 2);
        QCOMPARE(memo(layer)->toPlainText(), QStringLiteral("Half a letter"));
        QVERIFY(layer->Writing);
        run.answer = true;
        layer->Editor()->btnCancel->click();
        QVERIFY(!layer->Writing);
        QVERIFY(memo(layer)->toPlainText().isEmpty());
        fx->world->Perform(kEscape, 0);
        QVERIFY(!fx->world->TopIs(TLayerKind::Writing));
    }

    // A topic without texts: no pages and a hint; writing works and gives the first page.
    void topicWithoutTexts()
    {
        WritingRun run(*fx);
        QVERIFY(run.signedIn);
        TWritingStrategy *layer = run.open(kBareTopic);
        QVERIFY(layer);
        QCOMPARE(layer->PageCount(), 0);
        QVERIFY(layer->View()->toPlainText().contains(QStringLiteral("F2")));
        fx->world->Perform(kKeyI, 0);
        write(layer, QStringLiteral("Free writing."));
        run.answer = true;
        layer->Editor()->btnOK->click();
        QCOMPARE(layer->PageCount(), 1);
        QCOMPARE(layer->PageIndex, 0);
        QCOMPARE(layer->View()->toPlainText(), QStringLiteral("Free writing."));
        QCOMPARE(run.asked, QStringList{TWritingStrategy::SaveQuestion()});
    }
};

QTEST_MAIN(TestWriting)
#include "tst_writing.moc"
