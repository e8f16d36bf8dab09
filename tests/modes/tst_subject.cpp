// The single-question view on a real paper: the shipped exercise bank served by the
// embedded reference server, a paper built in a copy of the sample store as the chooser
// builds it, the view pushed on a host on an offscreen window, driven by its keys.

#include "support/ModesFixture.h"

#include "controls/Choices.h"
#include "exam/Paper.h"
#include "exam/PaperRecords.h"
#include "exam/Question.h"
#include "modes/ModeFactory.h"
#include "modes/NewTestStrategy.h"
#include "modes/SubjectStrategy.h"
#include "platform/SqliteDataset.h"
#include "platform/rtf/RtfReader.h"
#include "store/Channels.h"
#include "sync/ContentOperations.h"
#include "sync/Requests.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

const QString Account = QStringLiteral("8613900000002");

// The bank's ids (data/exercises): 100001-100013 the written translations and rewritings
// (type 13), 100014 a written cloze (type 11) with eight blanks, 120001 a short dialogue
// (type 1), 120004 a listening material (type 2) with three questions, 120008 a dictation
// (type 6) with four blanks.
const QList<int> Written{100001, 100002, 100003, 100004, 100005, 100006, 100007,
                         100008, 100009, 100010, 100011, 100012, 100013};
constexpr int Translation = 100001;
constexpr int Cloze = 100014;
constexpr int ShortDialogue = 120001;
constexpr int Listening = 120004;
constexpr int Dictation = 120008;
// 80001 a material whose six items are put in order (type 14), one of them given.
constexpr int Ordering = 80001;

// A paper of the shipped bank opened as the exercise layer opens it, and the view over it.
class TSubjectFixture
{
public:
    bool Open(const QList<int> &questions, const QList<int> &materials, int windowWidth = 500)
    {
        if (!fx.ready())
            return false;
        client = std::make_unique<TSyncClient>(*fx.centre, TServerSettings{});
        if (!SignIn(Account, QStringLiteral("123456")))
            return false;
        TAdoChannel &channel = *fx.centre->Channel;
        const int user = fx.centre->CurrentUserId();
        if (!ResetPapers(channel, user))
            return false;
        const int paper = CreatePaperRow(channel, user, QStringLiteral("测试试卷"), false);
        paperId = paper;
        QString questionList = QStringLiteral("-1");
        QString materialList = QStringLiteral("-1");
        for (const int id : questions)
            questionList += QStringLiteral(",%1").arg(id);
        for (const int id : materials)
            materialList += QStringLiteral(",%1").arg(id);
        TStorePaperBuilder builder(channel);
        if (!DownloadExercises(questionList + QStringLiteral("@@@") + materialList, user, paper, &builder))
            return false;
        QuestionFactory().SetChannel(&channel);
        suite = QuestionFactory().OpenPaper(paper);
        if (!suite)
            return false;
        suite->UserID = user;
        // The layers size the window from the settings.
        fx.centre->Config.FormWidth = windowWidth;
        fx.centre->Config.FormHeight = 600;
        fx.window->resize(windowWidth, 600);
        fx.window->show();
        fx.window->activateWindow();
        if (!QTest::qWaitForWindowActive(fx.window.get()))
            return false;
        world = &fx.makeWorld();
        world->Arrange();
        return true;
    }

    // The view pushed for a question (or material) of the paper.
    TSubjectStrategy *Push(int id)
    {
        TLayerRequest request;
        request.Kind = TLayerKind::Subjective;
        request.Suite = suite.get();
        request.Question = suite->QuestionByID(id);
        world->Push(CreateLayer(*world, std::move(request)));
        return dynamic_cast<TSubjectStrategy *>(world->TopLayer());
    }

    void Key(int command, quint8 flags = 0) { world->Perform(command - Commands::KeyOffset, flags); }

    // The colour of the strip's tab of item index, as painted.
    static quint32 TabColour(TQuestionPanel *panel, int index)
    {
        const QImage image = panel->grab().toImage();
        const int k = index - panel->FirstVisible;
        return vocamo::winFromColor(
            image.pixelColor(TQuestionPanel::TabLeft + TQuestionPanel::TabPitch * k + 15, 20));
    }

    ~TSubjectFixture()
    {
        QuestionFactory().SetChannel(nullptr);
        if (world)
            world->FreeLayers();
    }

    ModesFixture fx;
    std::unique_ptr<TSyncClient> client;
    std::unique_ptr<TSuite> suite;
    TQueueWorld *world = nullptr;
    int paperId = 0;
};

} // namespace

class TestSubject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A standalone written question: the question in the panel under the tabs (one tab per
    // written question of its type), nothing in the material view, and an editable answer
    // box below the question over at least half of the view.
    void standaloneWrittenQuestion()
    {
        TSubjectFixture t;
        QVERIFY(t.Open(Written, {}));
        TSubjectStrategy *view = t.Push(Translation);
        QVERIFY(view);
        QCOMPARE(view->ModeName, QStringLiteral("主观"));
        QCOMPARE(view->LayerId, 28);
        QVERIFY(view->Frame()->isVisible());
        QCOMPARE(view->Frame()->geometry(), t.world->Grid()->geometry());
        QCOMPARE(int(view->Panel()->Items.size()), Written.size());
        QCOMPARE(view->Panel()->CurrentIndex, 0);
        QVERIFY(view->MaterialView()->toPlainText().isEmpty());
        TMarovekChoice1 *question = view->ChoiceControl(0);
        QVERIFY(question);
        QVERIFY(question->Text()->toPlainText().contains(QStringLiteral("我每天早上花半小时读英语")));

        TSubjectMemo *box = view->Panel()->AnswerBox();
        QVERIFY(box->isVisible());
        QVERIFY(!box->isReadOnly());
        QVERIFY(box->hasFocus());
        const int frame = view->Frame()->height();
        QVERIFY2(view->Panel()->height() >= frame / 2, qPrintable(QString::number(view->Panel()->height())));
        // The box starts under the question and reaches the bottom of the panel.
        QVERIFY(view->CurrentRow());
        QCOMPARE(box->y(), TQuestionPanel::StripHeight + view->CurrentRow()->Height);
        QVERIFY(box->y() > question->Bounds().bottom());
        QCOMPARE(box->geometry().bottom(), view->Panel()->height() - 3);
        // A one-line question leaves the box most of the panel.
        QVERIFY2(box->height() * 3 >= view->Panel()->height() * 2,
                 qPrintable(QString::number(box->height())));
        QCOMPARE(view->HintLabel()->text(), QStringLiteral("(点击切换)"));
        QVERIFY(view->SubmitLabel()->isVisible());
        QCOMPARE(view->SubmitLabel()->geometry(), QRect(view->Frame()->width() - 60, 0, 60, 25));
        QVERIFY(t.fx.saveScreenshot(QStringLiteral("subject-written")));
    }

    // Typing marks the question answered and its tab yellow at once; deleting the text
    // (blanks count as nothing) clears both again. The answer is the paper's.
    void typingMarksTheTab()
    {
        TSubjectFixture t;
        QVERIFY(t.Open(Written, {}));
        TSubjectStrategy *view = t.Push(100002);
        QVERIFY(view);
        TQuestion *q = t.suite->QuestionByID(100002);
        TQuestionPanel *panel = view->Panel();
        QCOMPARE(panel->CurrentIndex, 1);
        QVERIFY(TSubjectFixture::TabColour(panel, 1) != TQuestionPanel::AnsweredColor);

        TSubjectMemo *box = panel->AnswerBox();
        QTest::keyClicks(box, QStringLiteral("He was too tired  "));
        QVERIFY(q->Answered);
        QCOMPARE(q->AnswerContent, QStringLiteral("He was too tired"));
        QCOMPARE(TSubjectFixture::TabColour(panel, 1), TQuestionPanel::AnsweredColor);
        QVERIFY(TSubjectFixture::TabColour(panel, 0) != TQuestionPanel::AnsweredColor);

        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QStringLiteral("   "));
        QVERIFY(!q->Answered);
        QVERIFY(TSubjectFixture::TabColour(panel, 1) != TQuestionPanel::AnsweredColor);
    }

    // On a marked paper the box is read-only and ends with the model answer; in the
    // analysis state a second block holds the explanation.
    void markedPaperShowsTheAnswer_data()
    {
        QTest::addColumn<bool>("analysis");
        QTest::newRow("marked") << false;
        QTest::newRow("analysis") << true;
    }
    void markedPaperShowsTheAnswer()
    {
        QFETCH(bool, analysis);
        TSubjectFixture t;
        QVERIFY(t.Open(Written, {}));
        TQuestion *q = t.suite->QuestionByID(Translation);
        q->AnswerContent = QStringLiteral("I read English every morning.");
        q->Answered = true;
        t.suite->Confirm = [](const QString &) { return true; };
        int first = 0;
        QVERIFY(t.suite->Submit(60000, first));
        if (analysis)
            t.suite->BeginAnalysis();
        TSubjectStrategy *view = t.Push(Translation);
        QVERIFY(view);
        TSubjectMemo *box = view->Panel()->AnswerBox();
        QVERIFY(box->isReadOnly());
        const QString model = vocamo::RtfReader::plainText(q->ModelAnswer);
        const QString explanation = vocamo::RtfReader::plainText(q->Explanation);
        QVERIFY(model.contains(QStringLiteral("half an hour")));
        QString expected = QStringLiteral("I read English every morning.\n【答案】") + model;
        if (analysis)
            expected += QStringLiteral("\n【答案】") + explanation;
        QCOMPARE(box->toPlainText(), expected);
        // Typing changes nothing.
        QTest::keyClicks(box, QStringLiteral("more"));
        QCOMPARE(q->AnswerContent, QStringLiteral("I read English every morning."));
    }

    // Thirteen tabs where eleven fit: the right arrow shows while the last is hidden; F8
    // moves on and scrolls so that the current tab stays visible, F7 moves back, and the
    // page keys of the page base move through the tabs too.
    void stripScrollsWithF7AndF8()
    {
        TSubjectFixture t;
        QVERIFY(t.Open(Written, {}, 500));
        TSubjectStrategy *view = t.Push(Translation);
        QVERIFY(view);
        TQuestionPanel *panel = view->Panel();
        const int visible = panel->VisibleCount();
        QVERIFY2(visible > 0 && visible < Written.size(), qPrintable(QString::number(visible)));
        QVERIFY(panel->RightButton()->isVisible());
        QVERIFY(!panel->LeftButton()->isVisible());

        for (int i = 1; i < Written.size(); ++i) {
            t.Key(Commands::F8.Key);
            QCOMPARE(panel->CurrentIndex, i);
            QVERIFY(panel->CurrentIndex >= panel->FirstVisible);
            QVERIFY(panel->CurrentIndex < panel->FirstVisible + visible);
            QCOMPARE(view->Current, t.suite->QuestionByID(Written[i]));
        }
        QCOMPARE(panel->FirstVisible, Written.size() - visible);
        QVERIFY(panel->LeftButton()->isVisible());
        QVERIFY(!panel->RightButton()->isVisible());
        t.Key(Commands::F8.Key); // at the end
        QCOMPARE(panel->CurrentIndex, Written.size() - 1);

        t.Key(Commands::Home.Key);
        QCOMPARE(panel->CurrentIndex, 0);
        QCOMPARE(panel->FirstVisible, 0);
        QCOMPARE(view->Current, t.suite->QuestionByID(Translation));
        t.Key(Commands::End.Key);
        QCOMPARE(panel->CurrentIndex, Written.size() - 1);
        t.Key(Commands::F7.Key);
        QCOMPARE(panel->CurrentIndex, Written.size() - 2);
        // The arrows scroll without changing the question.
        panel->LeftButton()->click();
        QCOMPARE(panel->FirstVisible, Written.size() - visible - 1);
        QCOMPARE(panel->CurrentIndex, Written.size() - 2);
        // A click on a tab selects its question.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(TQuestionPanel::TabLeft + 15, 10));
        QCOMPARE(view->Current, t.suite->QuestionByID(Written[panel->FirstVisible]));
    }

    // F2 submits the paper: with every question answered at once, else after the prompt.
    // Declining keeps the paper as it was and shows the first unanswered question.
    void submitHere_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("submitted") << true;
        QTest::newRow("declined") << false;
    }
    void submitHere()
    {
        QFETCH(bool, goOn);
        TSubjectFixture t;
        QVERIFY(t.Open(Written, {}));
        QString asked;
        t.suite->Confirm = [&](const QString &text) {
            asked = text;
            return goOn;
        };
        TSubjectStrategy *view = t.Push(100003);
        QVERIFY(view);
        QTest::keyClicks(view->Panel()->AnswerBox(), QStringLiteral("He didn't start until she came back."));
        t.Key(Commands::F2.Key);
        QVERIFY(asked.contains(QStringLiteral("1,2,4,5")));
        if (!goOn) {
            QCOMPARE(int(t.suite->State), 0);
            QVERIFY(!t.suite->NeedsRelayout);
            QCOMPARE(view->Current, t.suite->QuestionByID(Translation));
            QVERIFY(!view->Panel()->AnswerBox()->isReadOnly());
            return;
        }
        QCOMPARE(int(t.suite->State), 1);
        QVERIFY(t.suite->NeedsRelayout);
        QCOMPARE(view->Current, t.suite->FirstAnswerable());
        QVERIFY(view->Panel()->AnswerBox()->isReadOnly());
        QVERIFY(view->Panel()->AnswerBox()->toPlainText().contains(QStringLiteral("【答案】")));
        // The attempt is in the store with the answer typed here.
        SqliteDataset *rows = t.fx.centre->Channel->Query(
            QStringLiteral("select AnswerContent from Answer where QuestionID = 100003"));
        QVERIFY(rows && !rows->eof());
        QCOMPARE(rows->field(0).asText(), QStringLiteral("He didn't start until she came back."));
        // A second F2 does nothing.
        t.suite->Confirm = [](const QString &) { return false; };
        t.Key(Commands::F2.Key);
        QCOMPARE(int(t.suite->State), 1);
    }

    // W plays the question's recording, F3 the material's, both from the store's Material
    // table as the download left them; the listening bar says which keys do what.
    void listeningKeys()
    {
        TSubjectFixture t;
        QVERIFY(t.Open({ShortDialogue}, {Listening, Dictation}));
        QList<QByteArray> played;
        t.world->HasAudioOutput = [] { return true; };
        t.world->RecordingPlayer = [&](const QByteArray &mp3) { played << mp3; };
        const auto recording = [&](int id) { return MaterialRecording(*t.fx.centre->Channel, id); };

        TSubjectStrategy *view = t.Push(Listening);
        QVERIFY(view);
        QCOMPARE(view->Material, t.suite->QuestionByID(Listening));
        QCOMPARE(view->Current, t.suite->QuestionByID(Listening + 1));
        QVERIFY(view->ListenBar()->isVisible());
        QCOMPARE(view->ListenBar()->text(), QStringLiteral("按F3键听材料,按W键听题目"));
        // The script of a listening material is heard, not read.
        QVERIFY(view->MaterialView()->toPlainText().isEmpty());
        t.Key(Commands::F3.Key);
        t.Key(Commands::KeyW.Key);
        QCOMPARE(played.size(), 2);
        QVERIFY(!played[0].isEmpty());
        QCOMPARE(played[0], recording(Listening));
        QCOMPARE(played[1], recording(Listening + 1));

        t.world->FreeLayers();
        view = t.Push(Dictation + 2);
        QVERIFY(view);
        QCOMPARE(view->ListenBar()->text(), QStringLiteral("按F3键听材料"));
        QVERIFY(view->MaterialView()->toPlainText().contains(QStringLiteral("sports club")));
        QCOMPARE(view->Panel()->CurrentIndex, 1);
        t.Key(Commands::F3.Key);
        QCOMPARE(played.last(), recording(Dictation));
        // A written question has no recording of its own; without a device nothing plays.
        t.Key(Commands::KeyW.Key);
        QCOMPARE(played.size(), 3);
        t.world->HasAudioOutput = [] { return false; };
        t.Key(Commands::F3.Key);
        QCOMPARE(played.size(), 3);
    }

    // Z over a question of the paper view opens the view on the same paper; F2 there marks
    // it, and Esc comes back to a paper view laid out again as marked.
    void returnShowsTheMarkedPaper()
    {
        TSubjectFixture t;
        QVERIFY(t.Open(Written, {}));
        TLayerRequest request;
        request.Kind = TLayerKind::Exercise;
        request.Paper = t.paperId;
        t.world->OpenLayer(std::move(request));
        auto *paper = dynamic_cast<TNewTestStrategy *>(t.world->TopLayer());
        QVERIFY(paper);
        paper->Ask = [](const QString &) { return true; };
        for (int i = 0; i < 10 && t.world->TopIs(TLayerKind::Exercise); ++i) {
            t.Key(Commands::KeyZ.Key);
            if (t.world->TopIs(TLayerKind::Exercise))
                t.Key(Commands::Down.Key);
        }
        auto *view = dynamic_cast<TSubjectStrategy *>(t.world->TopLayer());
        QVERIFY(view);
        QCOMPARE(view->Suite, paper->Suite.get());
        QTest::keyClicks(view->Panel()->AnswerBox(), QStringLiteral("An answer"));
        QVERIFY(view->Current->Answered);
        t.Key(Commands::F2.Key);
        QVERIFY(paper->Suite->IsMarked());
        QVERIFY(paper->Suite->NeedsRelayout);
        t.Key(Commands::Esc.Key);
        QVERIFY(t.world->TopIs(TLayerKind::Exercise));
        QVERIFY(!paper->Suite->NeedsRelayout);
        QVERIFY(paper->LaidOut);
    }

    // A choice question answers by letters, digits and the keypad; a letter or digit past
    // its choices, a Ctrl key or a marked paper changes nothing. The checked option follows.
    void choiceAnswersByKeys_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("answer");
        QTest::newRow("B") << Commands::KeyB.Key << false << false << 2;
        QTest::newRow("digit 3") << Commands::Digits[3].Key << false << false << 3;
        QTest::newRow("keypad 1") << Commands::Digits[1].SecondKey << false << false << 1;
        QTest::newRow("D past the choices") << Commands::KeyD.Key << false << false << 0;
        QTest::newRow("G past the choices") << Commands::KeyG.Key << false << false << 0;
        QTest::newRow("Ctrl+2") << Commands::Digits[2].Key << true << false << 0;
        QTest::newRow("marked paper") << Commands::KeyA.Key << false << true << 0;
    }
    void choiceAnswersByKeys()
    {
        QFETCH(int, command);
        QFETCH(bool, ctrl);
        QFETCH(bool, marked);
        QFETCH(int, answer);
        TSubjectFixture t;
        QVERIFY(t.Open({}, {Listening}));
        if (marked) {
            t.suite->Confirm = [](const QString &) { return true; };
            int first = 0;
            QVERIFY(t.suite->Submit(60000, first));
        }
        TSubjectStrategy *view = t.Push(Listening + 2);
        QVERIFY(view);
        TQuestion *q = view->Current;
        QCOMPARE(q, t.suite->QuestionByID(Listening + 2));
        QCOMPARE(q->ChoiceCount(), 3);
        for (int index = 1; index <= 3; ++index)
            QVERIFY2(view->ChoiceControl(index), qPrintable(QString::number(index)));
        QVERIFY(!view->Panel()->AnswerBox()->isVisible());
        t.Key(command, ctrl ? vocamo::kCtrlFlag : 0);
        QCOMPARE(q->AnswerKey, answer);
        QCOMPARE(q->Answered, answer > 0);
        for (int index = 1; index <= 3; ++index)
            QCOMPARE(view->ChoiceControl(index)->Letter()->Selected(), index == answer);
        if (marked) // the key is marked on the marked paper
            QVERIFY(view->ChoiceControl(q->KeyIndex)->Letter()->Marked());
    }

    // An item of a material put in order shows the material's selectors under the tabs:
    // one per item (the given one with its letter) and the hint; a letter picked answers
    // the item it belongs to.
    void orderingSelectors()
    {
        TSubjectFixture t;
        QVERIFY(t.Open({}, {Ordering}));
        TSubjectStrategy *view = t.Push(Ordering + 2);
        QVERIFY(view);
        QCOMPARE(view->Material, t.suite->QuestionByID(Ordering));
        QList<TChoiceListLabel *> labels;
        for (TChoiceListLabel *label : view->Panel()->findChildren<TChoiceListLabel *>()) {
            if (label->isVisible())
                labels << label;
        }
        std::sort(labels.begin(), labels.end(),
                  [](TChoiceListLabel *a, TChoiceListLabel *b) { return a->x() < b->x(); });
        QCOMPARE(labels.size(), 7); // six items and the hint
        QCOMPARE(labels.last()->Caption(), QStringLiteral("点击序号选择"));
        QCOMPARE(labels.first()->x(), 30);
        QCOMPARE(labels.last()->x(), 72 + 42 * 6);
        const auto given = std::count_if(labels.begin(), labels.end() - 1,
                                         [](TChoiceListLabel *label) { return label->Style() == 3; });
        QCOMPARE(given, 1);
        TChoiceListLabel *open = *std::find_if(labels.begin(), labels.end() - 1,
                                               [](TChoiceListLabel *label) { return label->Style() == 2; });
        QCOMPARE(open->ChoiceCount(), 5); // every letter but the given one
        const auto answered = [&] {
            int count = 0;
            for (int id = Ordering + 1; id <= Ordering + 6; ++id)
                count += t.suite->QuestionByID(id)->Answered ? 1 : 0;
            return count;
        };
        const int before = answered();
        const QString number = open->Caption();
        QAction item;
        item.setData(0);
        open->Choose(&item);
        QVERIFY(open->Caption() != number);
        QVERIFY(!open->Transparent());
        QCOMPARE(answered(), before + 1);
    }

    // Dragging the splitter stores the panel's height in the question, which keeps it the
    // next time it is shown.
    void splitterStoresThePanelHeight()
    {
        TSubjectFixture t;
        QVERIFY(t.Open({}, {Cloze}));
        TSubjectStrategy *view = t.Push(Cloze + 1);
        QVERIFY(view);
        TQuestion *q = view->Current;
        QVERIFY(q);
        const int before = view->Panel()->height();
        QSplitterHandle *handle = view->Splitter()->handle(1);
        QVERIFY(handle);
        const QPoint grip(handle->width() / 2, 1);
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip - QPoint(0, 40));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 40));
        QTRY_VERIFY(view->Panel()->height() > before);
        QCOMPARE(q->PanelHeight, view->Panel()->height());
        const int stored = q->PanelHeight;
        t.Key(Commands::F8.Key);
        t.Key(Commands::F7.Key);
        QCOMPARE(view->Current, q);
        QCOMPARE(view->Panel()->height(), stored);
    }

    // During an exam Ctrl+F in the answer box does not open the word search.
    void ctrlFDuringAnExam()
    {
        TSubjectFixture t;
        QVERIFY(t.Open(Written, {}));
        TSubjectStrategy *view = t.Push(Translation);
        QVERIFY(view);
        t.fx.centre->Config.Examining = true;
        QWidget *opened = nullptr;
        QTimer::singleShot(200, [&] {
            opened = QApplication::activeModalWidget();
            if (opened)
                opened->close();
        });
        QTest::keyClick(view->Panel()->AnswerBox(), Qt::Key_F, Qt::ControlModifier);
        QTest::qWait(300);
        QVERIFY(!opened);
        QCOMPARE(t.world->LayerCount(), 1);
        QVERIFY(view->Panel()->AnswerBox()->toPlainText().isEmpty());
    }

    // F5: one item per section, named by its type; a material section holds one checked
    // item per material while all its questions are answered; choosing one shows it.
    void hintMenu()
    {
        TSubjectFixture t;
        QVERIFY(t.Open({100001, 100002}, {Cloze}));
        TSubjectStrategy *view = t.Push(Translation);
        QVERIFY(view);
        t.suite->QuestionByID(100001)->Answered = true;
        t.Key(Commands::F5.Key);
        QMenu *menu = view->HintMenu();
        QVERIFY(menu);
        const QList<QAction *> sections = menu->actions();
        QCOMPARE(sections.size(), 2);
        QAction *written = nullptr;
        QAction *cloze = nullptr;
        for (QAction *section : sections)
            (section->menu() ? cloze : written) = section;
        QVERIFY(written && cloze);
        QVERIFY(!written->isChecked()); // 100002 is not answered
        QCOMPARE(cloze->menu()->actions().size(), 1);
        QAction *material = cloze->menu()->actions().first();
        QCOMPARE(material->text(), QStringLiteral("A"));
        QVERIFY(!material->isChecked());
        menu->hide();

        material->trigger();
        QCOMPARE(view->Material, t.suite->QuestionByID(Cloze));
        QCOMPARE(view->Current, t.suite->QuestionByID(Cloze + 1));
        written->trigger();
        QCOMPARE(view->Current, t.suite->QuestionByID(100001));
    }
};

QTEST_MAIN(TestSubject)
#include "tst_subject.moc"
