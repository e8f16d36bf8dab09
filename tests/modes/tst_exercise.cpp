// The exercise layer on a real store and the real reference server with a small exercise
// bank: papers made by the chooser (or written into the store for the question types the
// bank lacks), answered by keys and clicks, submitted, analysed and corrected by hand.

#include "exam/BankFixture.h"

#include "controls/Choices.h"
#include "controls/SimpleGrid.h"
#include "dialogs/Grammarfrm.h"
#include "exam/Paper.h"
#include "modes/Foundation.h"
#include "modes/NewTestStrategy.h"
#include "modes/QueueWorld.h"
#include "platform/gui/Colors.h"
#include "platform/rtf/RtfReader.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Windows virtual-key codes, the form TQueueWorld::Perform takes. Letter and digit keys use their
// uppercase ASCII codes, so 'A' or '2' is passed as it stands. kNumpad1 + n is keypad digit n + 1:
// kNumpad1 + 3 is 100, keypad 4, which answerKeys expects to pick option 4.
constexpr int kEscape = 27; // virtual-key codes
constexpr int kKeyZ = 90;
constexpr int kKeyF = 70;
constexpr int kNumpad1 = 97;

// storePaper puts RTF content into its SQL as this text: two lowercase hex digits per byte, all
// ASCII, so Latin-1 conversion loses nothing.
QString Hex(const QByteArray &text)
{
    return QString::fromLatin1(text.toHex());
}

// Wraps plain text in a minimal RTF group that RtfReader can read: Rtf("Because.") gives
// {\rtf1\ansi Because.}. Braces or backslashes in the text would be read as RTF syntax.
QByteArray Rtf(const char *text)
{
    return QByteArray("{\\rtf1\\ansi ") + text + "}";
}

} // namespace

// Each test gets a new bank, window, foundation and world from init, and cleanup tears them down.
// Only the content file built in initTestCase is shared. Tests reach the exercise layer through
// openPaper or openStoredPaper, and both then install the prompt hooks through prepare.
class TestExercise : public QObject
{
    Q_OBJECT

private:
    // Holds the bank content built once in initTestCase. As a member it lasts for every test, and
    // QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_contentDir;
    QString m_content;
    std::unique_ptr<BankFixture> m_bank;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<TFoundation> m_foundation;
    std::unique_ptr<TQueueWorld> m_world;
    // Each text the layer's Ask hook received, in order. m_answer is what the hook returns; init
    // resets it to true.
    QStringList m_asked;
    bool m_answer = true;
    // Filled by the factory wrapper from init, which returns no layer for these requests.
    // singleQuestionView can therefore inspect a Subjective request while the paper stays on top.
    std::vector<TLayerRequest> m_requests; // layer requests the factory did not make

    // Null when the top layer is no TNewTestStrategy, for example after Escape has closed the
    // paper, which escapeAsks and examRule check.
    TNewTestStrategy *layer() const { return dynamic_cast<TNewTestStrategy *>(m_world->TopLayer()); }
    TSimpleGrid *grid() const { return m_world->Grid(); }
    // flags 0 is the plain key; vocamo::kCtrlFlag sends it with Ctrl, as the hardness ratings and
    // Ctrl+F use.
    void press(int key, quint8 flags = 0) { m_world->Perform(key, flags); }

    // Makes a paper of the bank's questions with the chooser and opens it.
    [[nodiscard]] bool openPaper(const QList<int> &ids, bool examining = false,
                                 const QString &afterwards = {})
    {
        // The hook is called from OpenExercises within this call, so the parameters it captures by
        // reference are still alive when it runs.
        m_world->RunExerciseChooser = [&](TfrmGrammar &chooser) {
            // Answers the chooser's exam-or-practice question without a dialog; examRule passes
            // true to get an exam paper.
            chooser.AskPaper = [examining](bool &exam) {
                exam = examining;
                return true;
            };
            chooser.show(); // the chapters are read when the chooser shows
            // The chapters load only once the chooser shows, so an unexposed window gives up with
            // a rejected result.
            if (!QTest::qWaitForWindowExposed(&chooser))
                return int(QDialog::Rejected);
            // The first chapter is made current so lvQuestion lists its questions. Every listed
            // question whose first column parses to one of ids is then selected, and every other
            // one is deselected.
            auto *tree = chooser.findChild<QTreeWidget *>(QStringLiteral("tvZj"));
            tree->setCurrentItem(tree->topLevelItem(0));
            auto *list = chooser.findChild<QTreeWidget *>(QStringLiteral("lvQuestion"));
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                list->topLevelItem(i)->setSelected(ids.contains(list->topLevelItem(i)->text(0).toInt()));
            // The afterwards SQL runs right after the paper is made, before the chooser's result
            // goes back to OpenExercises. scoreMenu uses this to change the stored paper before
            // the layer works with it.
            chooser.btnOKClick();
            if (!afterwards.isEmpty())
                m_bank->store.run(afterwards);
            return chooser.result();
        };
        // Runs the chooser through the hook above; a rejected chooser or a failed paper leaves no
        // exercise layer on top.
        m_world->OpenExercises();
        if (!layer())
            return false;
        // Must follow the check, since prepare sets hooks on layer().
        prepare();
        return true;
    }

    // Opens a paper written into the store.
    [[nodiscard]] bool openStoredPaper(int suiteID)
    {
        // A paper written straight into the store is loaded through the question factory, so it is
        // given the store's channel before the request goes out.
        QuestionFactory().SetChannel(m_bank->centre->Channel.get());
        // The request names the paper by its suite id and passes through init's factory wrapper,
        // which hands Exercise requests to the original factory.
        TLayerRequest request;
        request.Kind = TLayerKind::Exercise;
        request.Paper = suiteID;
        m_world->OpenLayer(std::move(request));
        if (!layer())
            return false;
        prepare();
        return true;
    }

    // Ask answers confirmations, such as submitting with unanswered questions or leaving, with
    // m_answer instead of a dialog, and records each text. PopupMenu is emptied so no context menu
    // blocks a test.
    void prepare()
    {
        layer()->Ask = [this](const QString &text) {
            m_asked << text;
            return m_answer;
        };
        layer()->PopupMenu = [](QMenu *, const QPoint &) {};
    }

    // The page and row of the question's first row; false when it is on no page.
    bool find(int questionID, int &page, int &row) const
    {
        // Scans pages in order and rows within each page, returning the first match, so page and
        // row point to the question's first row. Rows whose question is a header are skipped. On
        // false, page and row are left as the caller set them.
        for (int p = 0; p < int(layer()->Pages.size()); ++p) {
            const TPageShowers &showers = *layer()->Pages[size_t(p)];
            for (int r = 0; r < showers.RowCount(); ++r) {
                const TQuestion *q = showers.RowAt(r)->Question;
                if (q && !q->IsHeader() && q->QuestionID == questionID) {
                    page = p;
                    row = r;
                    return true;
                }
            }
        }
        return false;
    }
    // Shows the question's page and selects its row.
    int select(int questionID)
    {
        // Returns -1 without changing pages when the question is on no page. Otherwise it shows
        // that page and selects column 0 of the row, the number cell that markedPaper reads.
        int page = -1, row = -1;
        if (!find(questionID, page, row))
            return -1;
        layer()->GoToPage(page, 0);
        grid()->SelectCell(0, row);
        return row;
    }
    // The paper's own question object, so AnswerKey, Answered and AnswerScore are what the layer
    // stored.
    TQuestion *question(int questionID) const { return layer()->Suite->QuestionByID(questionID); }
    // The selected options of the row's option controls, by option index.
    QList<int> checked(int row) const
    {
        // Goes over the row's pieces and collects the numbers of option controls that are shown,
        // numbered above 0 and selected, in piece order: A and C selected give {1, 3}.
        QList<int> on;
        const TShower *shower = layer()->RowAt(row);
        for (int j = 0; j < int(shower->Pieces.size()); ++j) {
            TMarovekChoice1 *control = layer()->ChoiceControl(row, j);
            if (control && control->Shown() && control->Letter()->Number() > 0
                && control->Letter()->Selected())
                on << control->Letter()->Number();
        }
        return on;
    }
    // Follows Suite->State: 交卷批改 before submitting, 答题分析 after it, 无效操作 once analysed, as
    // actionStates checks.
    QString actionCaption() const { return layer()->Actions()->Label()->Caption(); }
    void runAction()
    {
        TChoiceListLabel *label = layer()->Actions()->Label();
        // Choose receives an action whose data is the entry index; index 0 runs the action row's
        // current command.
        QAction item;
        item.setData(0);
        label->Choose(&item);
    }
    int userId() const { return m_bank->centre->CurrentUserId(); }

    // The window as a picture under <build>/screenshots/<name>.png, for a person to look at.
    bool saveScreenshot(const QString &name) const
    {
        // The folder is ../screenshots next to VOCAMO_BIN_DIR; an empty variable makes QDir use
        // the current directory.
        const QString folder =
            QDir(qEnvironmentVariable("VOCAMO_BIN_DIR")).absoluteFilePath(QStringLiteral("../screenshots"));
        QPixmap shot(m_window->size());
        // A new QPixmap has undefined contents, so it is filled with the foundation's background,
        // made opaque, before the widgets render over it.
        QColor background = vocamo::colorFromWin(m_foundation->BackgroundColor());
        background.setAlpha(255);
        shot.fill(background);
        m_window->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // mkpath also succeeds when the folder exists. False from either step fails the caller's
        // QVERIFY.
        return QDir().mkpath(folder) && shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // A paper of its own in the store: (id, material, type, number, suite flag, key, chars,
    // versatile) rows with their points, and an option count for every row of a choice type.
    struct TRow
    {
        // Field order matches the braces in informationLetters and playRecording. For example,
        // {101, 100, 10, 1, 1, 2, 4, 0, 2, 0} is question 101 in material 100: type 10, number 1,
        // a suite question, key 2, 4 chars, not versatile, 2 points, no options.
        int id, material, type, number, suiteFlag, key, chars, versatile;
        double points;
        int options;
    };
    // Builds one script and runs it in one call. The suite id is fixed at 90, so one call fits
    // each store, and init makes a new store for every test. Returns 90 on success and 0 on
    // failure.
    int storePaper(const std::vector<TRow> &rows)
    {
        QString script;
        for (const TRow &r : rows) {
            // QuestionOrder reuses %1, the id, so stored questions order by id. Content is the
            // question text on suite rows and the material text on the others, both as hex RTF.
            script +=
                QStringLiteral("insert into Question (QuestionID, MaterialID, QuestionType, Number, "
                               "QuestionSuiteFlag, QuestionOrder, KeyIndex, CharCount, Versatile, "
                               "QuestionContent, QuestionExplain) values (%1, %2, %3, %4, %5, %1, %6, %7, "
                               "%8, '%9', '%10');\n")
                    .arg(r.id)
                    .arg(r.material)
                    .arg(r.type)
                    .arg(r.number)
                    .arg(r.suiteFlag)
                    .arg(r.key)
                    .arg(r.chars)
                    .arg(r.versatile)
                    .arg(Hex(Rtf(r.suiteFlag ? "The question text." : "The material text.")),
                         Hex(Rtf("Because.")));
            // Adds Choice rows numbered 1 to options; a count of 0 adds none.
            for (int i = 1; i <= r.options; ++i)
                script += QStringLiteral("insert into Choice values (%1, %2, 'option %2', '%3');\n")
                              .arg(r.id)
                              .arg(i)
                              .arg(Hex(Rtf("option")));
            // Only suite-flagged rows join suite 90. The arguments are user as %1, id as %2 (used
            // twice), type as %3 and points as %4.
            if (r.suiteFlag)
                script += QStringLiteral("insert into SuiteQuestion values (%1, 90, %2, %3, %2, %4, 0);\n")
                              .arg(userId())
                              .arg(r.id)
                              .arg(r.type)
                              .arg(r.points);
        }
        // The suite row carries this hash and the ExtraCode that ExtraCodeFor derives from the
        // same string.
        const QString hash = QStringLiteral("HASH90");
        script += QStringLiteral("insert into Suite (SuiteID, UserID, Title, HashCode, ExtraCode) values "
                                 "(90, %1, '自测', '%2', %3);\n")
                      .arg(userId())
                      .arg(hash)
                      .arg(ExtraCodeFor(hash, false, 0));
        return m_bank->store.run(script) ? 90 : 0;
    }

private slots:
    // The bank content is built once for every test; a non-empty problem text is the failure
    // message.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_content = m_contentDir.filePath(QStringLiteral("bank.content"));
        const QString problem = BankFixture::BuildContent(m_content);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // Everything is rebuilt per test, so answers, ratings and server records from one test never
    // reach the next.
    void init()
    {
        m_asked.clear();
        m_answer = true;
        m_requests.clear();
        m_bank = std::make_unique<BankFixture>();
        QVERIFY(m_bank->Start(m_content));
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_foundation = std::make_unique<TFoundation>(m_window.get());
        m_world = std::make_unique<TQueueWorld>(m_foundation.get());
        // The original factory is kept and wrapped. Requests of any kind but Exercise are recorded
        // and get no layer, so pressing Z in singleQuestionView leaves the paper on top.
        const auto make = m_world->LayerFactory;
        m_world->LayerFactory = [this, make](TQueueWorld &world, TLayerRequest request) {
            if (request.Kind != TLayerKind::Exercise) {
                m_requests.push_back(std::move(request));
                return std::unique_ptr<TQueueStrategy>();
            }
            return make(world, std::move(request));
        };
        m_world->Attach();
        // A plain layer below, as the word list lies below a paper in the program.
        m_world->Push(std::make_unique<TQueueStrategy>(m_foundation.get(), m_world.get()));
        // Shown so the controls have real geometry for the clicks and cursor rectangles the tests
        // use.
        m_window->show();
    }
    void cleanup()
    {
        // The world is stopped and reset before the foundation, and the foundation before the
        // window it was made on, the reverse of init. The bank goes last.
        m_world->StopAll();
        m_world->Load();
        m_world.reset();
        m_foundation.reset();
        m_window.reset();
        m_bank.reset();
    }

    // Digits, letters and the keypad answer the selected question; a key beyond its
    // options does nothing.
    void answerKeys_data()
    {
        // Keys pressed in order, and the answer expected after them. In "last one wins", A, 4 and
        // B leave 2. In "beyond the options", '1' answers 1, and 5, E and 9 lie past the four
        // options, so 1 stays.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("answer");
        QTest::newRow("digit") << QList<int>{'2'} << 2;
        QTest::newRow("letter") << QList<int>{'C'} << 3;
        QTest::newRow("keypad") << QList<int>{kNumpad1 + 3} << 4;
        QTest::newRow("last one wins") << QList<int>{'A', '4', 'B'} << 2;
        QTest::newRow("beyond the options") << QList<int>{'1', '5', 'E', '9'} << 1;
    }
    void answerKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, answer);
        // 10003 is opened too, to show that keys reach only the selected question.
        QVERIFY(openPaper({10001, 10003}));
        const int row = select(10001);
        QVERIFY(row >= 0);
        QCOMPARE(checked(row), QList<int>{});
        for (const int key : keys)
            press(key);
        QCOMPARE(question(10001)->AnswerKey, answer);
        QVERIFY(question(10001)->Answered);
        QCOMPARE(checked(row), QList<int>{answer});
        QCOMPARE(question(10003)->AnswerKey, 0);
    }

    // A click on an option's letter answers as its key does.
    void clickOnAnOption()
    {
        // The piece whose ItemIndex is 3 is option C; its letter control is clicked below.
        QVERIFY(openPaper({10001}));
        const int row = select(10001);
        const TShower *shower = layer()->RowAt(row);
        int piece = -1;
        for (int j = 0; j < int(shower->Pieces.size()); ++j) {
            if (shower->Pieces[size_t(j)]->ItemIndex == 3)
                piece = j;
        }
        QVERIFY(piece >= 0);
        TMarovekChoice1 *control = layer()->ChoiceControl(row, piece);
        QTest::mouseClick(control->Letter(), Qt::LeftButton);
        QCOMPARE(question(10001)->AnswerKey, 3);
        QCOMPARE(checked(row), QList<int>{3});
    }

    // Multiple choice: each key toggles its bit.
    void multipleChoiceBits()
    {
        // A sets bit 0 and C sets bit 2, giving 0b101, 5. '3' toggles bit 2 off, leaving 1. A
        // again clears bit 0, and with no bit left the question is unanswered.
        QVERIFY(openPaper({10002}));
        const int row = select(10002);
        press('A');
        press('C');
        QCOMPARE(question(10002)->AnswerKey, 0b101);
        QCOMPARE(checked(row), (QList<int>{1, 3}));
        press('3');
        QCOMPARE(question(10002)->AnswerKey, 0b001);
        QVERIFY(question(10002)->Answered);
        press('A');
        QCOMPARE(question(10002)->AnswerKey, 0);
        QVERIFY(!question(10002)->Answered);
        QCOMPARE(checked(row), QList<int>{});
    }

    // An ordering material: one selector row for its items, the given one fixed.
    void orderingLetters()
    {
        // The ordering question's row may sit under its material, so either id locates the page.
        QVERIFY(openPaper({30003}));
        int page = -1, row = -1;
        QVERIFY(find(30002, page, row) || find(30003, page, row));
        layer()->GoToPage(page, 0);
        const TShower *shower = nullptr;
        int selectorRow = -1;
        // The selector row is taken as the last row on the page whose first piece has kind 4.
        for (int r = 0; r < layer()->CurrentPage->RowCount(); ++r) {
            const TShower *candidate = layer()->RowAt(r);
            if (!candidate->Pieces.empty() && candidate->Pieces.front()->PieceKind == 4) {
                shower = candidate;
                selectorRow = r;
            }
        }
        QVERIFY(shower);
        // Piece 0 is the given item and piece 1 the question's own selector; index 999 yields the
        // hint label.
        TChoiceListLabel *given = layer()->ListControl(selectorRow, 0)->Label();
        TChoiceListLabel *second = layer()->ListControl(selectorRow, 1)->Label();
        TChoiceListLabel *hint = layer()->ListControl(selectorRow, 999)->Label();
        QCOMPARE(given->Caption(), QStringLiteral("A"));
        QCOMPARE(given->Style(), 3);
        QCOMPARE(second->Style(), 2);
        QCOMPARE(second->Caption(), QString::number(question(30003)->DisplayNumber));
        QCOMPARE(second->ChoiceCount(), 2); // B and C: A is given
        QCOMPARE(hint->Caption(), QStringLiteral("点击序号选择"));
        QCOMPARE(hint->FontColor(), quint32(0x800080));

        // Index 1 among the remaining B and C is C, stored as key 3 because keys count from A.
        QAction item;
        item.setData(1); // "C"
        second->Choose(&item);
        QCOMPARE(question(30003)->AnswerKey, 3);
        QVERIFY(question(30003)->Answered);
        QCOMPARE(second->Caption(), QStringLiteral("C"));
        QVERIFY(!second->Transparent());
    }

    // An information-matching question answers with its letter list.
    void informationLetters()
    {
        // Row 100 is material only; row 101 is the question inside it, with four letter choices.
        const int paper =
            storePaper({{100, 0, 10, 0, 0, 0, 0, 0, 0, 0}, {101, 100, 10, 1, 1, 2, 4, 0, 2, 0}});
        QVERIFY(paper);
        QVERIFY(openStoredPaper(paper));
        const int row = select(101);
        QVERIFY(row >= 0);
        TMarovekChoiceList *list = layer()->ListControl(row, 0);
        QVERIFY(list && list->Shown());
        TChoiceListLabel *label = list->Label();
        QCOMPARE(label->ChoiceCount(), 4);
        // The caption before anything is chosen; choosing index 1 below shows B and stores key 2.
        QCOMPARE(label->Caption(), QStringLiteral("未选"));
        QAction item;
        item.setData(1);
        label->Choose(&item);
        QCOMPARE(question(101)->AnswerKey, 2);
        QCOMPARE(label->Caption(), QStringLiteral("B"));
    }

    // The action row: submit, then the analysis, then nothing more.
    void actionStates()
    {
        // With both questions unanswered, the action asks once, naming 2 questions; m_answer is
        // true, so the paper is submitted, State becomes 1 and the layer returns to page 0.
        QVERIFY(openPaper({10001, 10003}));
        layer()->GoToPage(layer()->PageCount() - 1, 0);
        QCOMPARE(actionCaption(), QStringLiteral("交卷批改"));
        QVERIFY(layer()->Actions()->Shown());
        runAction(); // unanswered questions: asked, and submitted on yes
        QCOMPARE(m_asked.size(), 1);
        QVERIFY(m_asked.first().contains(QStringLiteral("共2道题没有完成")));
        QCOMPARE(layer()->Suite->State, quint8(1));
        QCOMPARE(layer()->PageIndex, 0);
        layer()->GoToPage(layer()->PageCount() - 1, 0);
        QCOMPARE(actionCaption(), QStringLiteral("答题分析"));
        // The second action analyses (State 2); the third changes neither state nor page count.
        runAction();
        QCOMPARE(layer()->Suite->State, quint8(2));
        layer()->GoToPage(layer()->PageCount() - 1, 0);
        QCOMPARE(actionCaption(), QStringLiteral("无效操作"));
        const int pages = layer()->PageCount();
        runAction();
        QCOMPARE(layer()->Suite->State, quint8(2));
        QCOMPARE(layer()->PageCount(), pages);
        // The analysis shows the explanations.
        bool explained = false;
        // True if any piece on any page is an explanation, which the analysis adds.
        for (const auto &page : layer()->Pages)
            for (const auto &row : page->Rows)
                for (const TShowerBase *piece : row->Pieces)
                    explained = explained || piece->IsExplanation;
        QVERIFY(explained);
    }

    // A declined submission keeps the answers and goes to the first unanswered question.
    void declinedSubmission()
    {
        // Only 10001 is answered. The declined prompt keeps State 0 and the answer, moves the
        // selection to 10002, the first unanswered question, and writes no AnswerSuite row.
        QVERIFY(openPaper({10001, 10002, 10003}));
        select(10001);
        press('B');
        m_answer = false;
        layer()->GoToPage(layer()->PageCount() - 1, 0);
        runAction();
        QCOMPARE(layer()->Suite->State, quint8(0));
        QCOMPARE(question(10001)->AnswerKey, 2);
        const TShower *selected = layer()->SelectedShower();
        QVERIFY(selected && selected->Question);
        QCOMPARE(selected->Question->QuestionID, 10002);
        QCOMPARE(m_bank->Scalar(QStringLiteral("select count(*) from AnswerSuite")), 0);
    }

    // Marked: right numbers green, wrong ones red; the digits change nothing, Ctrl+3 still
    // rates the question.
    void markedPaper()
    {
        // SubmitPaper directly marks without the unanswered prompt. Afterwards 'B' on 10003 leaves
        // its key at 1. The status shows 50 because 2.0 of 4.0 points were scored.
        QVERIFY(openPaper({10001, 10003}));
        select(10001);
        press('B'); // right
        select(10003);
        press('A'); // wrong
        layer()->SubmitPaper();
        QCOMPARE(layer()->Suite->State, quint8(1));
        int row = select(10001);
        QCOMPARE(grid()->Cell(0, row)->FontColor(), quint32(0x008000));
        QCOMPARE(grid()->CellText(0, row), QString::number(question(10001)->DisplayNumber));
        row = select(10003);
        QCOMPARE(grid()->Cell(0, row)->FontColor(), quint32(0x0000FF));
        press('B');
        QCOMPARE(question(10003)->AnswerKey, 1);
        QCOMPARE(m_world->StatusLabel(QStringLiteral("记忆状态"))->Caption(), QStringLiteral("50 (2.0/4.0)"));

        // Ctrl+3 stores Hardness 3 in QuestionInfo while the question object holds 2, and the 每页词数
        // label reads 困难.
        press('3', vocamo::kCtrlFlag);
        QCOMPARE(m_bank->Scalar(QStringLiteral("select Hardness from QuestionInfo where UserID = %1 and "
                                               "QuestionID = 10003")
                                    .arg(userId())),
                 3);
        QCOMPARE(question(10003)->Hardness, 2);
        QCOMPARE(m_world->StatusLabel(QStringLiteral("每页词数"))->Caption(), QStringLiteral("困难"));
    }

    // Rating before any answer makes the question's record.
    void hardnessWithoutRecord()
    {
        QVERIFY(openPaper({10001}));
        select(10001);
        // Ctrl+1 creates the QuestionInfo row with Hardness 1 and AnswerCount 0, and leaves the
        // answer untouched.
        press('1', vocamo::kCtrlFlag);
        QCOMPARE(m_bank->Scalar(QStringLiteral("select Hardness from QuestionInfo where QuestionID = 10001")),
                 1);
        QCOMPARE(
            m_bank->Scalar(QStringLiteral("select AnswerCount from QuestionInfo where QuestionID = 10001")),
            0);
        QCOMPARE(m_world->StatusLabel(QStringLiteral("每页词数"))->Caption(), QStringLiteral("容易"));
        QCOMPARE(question(10001)->AnswerKey, 0); // rating is not answering
    }

    // The score of a written answer: groups of sixteen half points above 16, stored in the
    // attempt and, when the attempt counts, in the totals.
    void scoreMenu_data()
    {
        // amend sets HaveAnswer before the paper opens, which decides whether the hand score also
        // reaches the totals.
        QTest::addColumn<bool>("amend");
        QTest::newRow("first attempt") << false;
        QTest::newRow("counting attempt") << true;
    }
    void scoreMenu()
    {
        QFETCH(bool, amend);
        // Every SuiteQuestion is given TotalScore 10, which sets the menu's range.
        QVERIFY(openPaper(
            {30005}, false,
            QStringLiteral("update SuiteQuestion set TotalScore = 10; update Suite set HaveAnswer = %1;")
                .arg(amend ? 1 : 0)));
        // The totals row starts at 1 point: AnswerScore * 10 is 10, and 105 after 9.5 is added.
        QVERIFY(m_bank->store.run(QStringLiteral("insert into Student values (%1, 1);").arg(userId())));
        layer()->SubmitPaper();
        const int row = select(30005);
        QVERIFY(row >= 0);
        // A mouse down on the centre of the number cell opens the score menu.
        const QRect number = grid()->CellRect(0, row);
        layer()->GridMouseDown(0, number.center().x(), number.center().y());
        QMenu *menu = layer()->ScorePopup();
        QVERIFY(menu);
        QStringList captions;
        for (QAction *item : menu->actions())
            captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
        // With a total of 10 there are 20 half-point steps above 0. The first 16 (0.5 to 8.0) form
        // one submenu and the remaining 4 (8.5, 9.0, 9.5, 10.0) another, so entry 2 is 9.5.
        QCOMPARE(captions, (QStringList{"0.0", "0.5 -- 8.0", "8.5 -- 10.0", "-", "关闭"}));
        QCOMPARE(menu->actions().at(1)->menu()->actions().size(), 16);
        QMenu *upper = menu->actions().at(2)->menu();
        QCOMPARE(upper->actions().size(), 4);
        QCOMPARE(upper->actions().at(2)->text(), QStringLiteral("9.5"));
        QCOMPARE(upper->actions().at(2)->statusTip(), QStringLiteral("更改当前题目得分为9.5"));

        // 9.5 reaches the Answer row in every case, but Question.QAnswerScore, QuestionInfo and
        // the Student total only for the counting attempt.
        upper->actions().at(2)->trigger();
        QCOMPARE(question(30005)->AnswerScore, 9.5);
        QVERIFY(question(30005)->Correct);
        QCOMPARE(grid()->Cell(0, select(30005))->FontColor(), quint32(0x008000));
        QCOMPARE(
            m_bank->Scalar(QStringLiteral("select AnswerScore * 10 from Answer where QuestionID = 30005")),
            95);
        QCOMPARE(
            m_bank->Scalar(QStringLiteral("select QAnswerScore * 10 from Question where QuestionID = 30005")),
            amend ? 95 : 0);
        QCOMPARE(m_bank->Scalar(QStringLiteral("select AnswerScore * 10 from Student")), amend ? 105 : 10);
        QCOMPARE(m_bank->Scalar(
                     QStringLiteral("select AnswerScore * 10 from QuestionInfo where QuestionID = 30005")),
                 amend ? 95 : 0);
        // 95 is 9.5 of 10.0 as a percentage.
        QCOMPARE(m_world->StatusLabel(QStringLiteral("记忆状态"))->Caption(),
                 QStringLiteral("95 (9.5/10.0)"));
    }

    // Escape asks before leaving: declined, the paper stays; accepted, the layer is gone.
    void escapeAsks()
    {
        QVERIFY(openPaper({10001}));
        m_answer = false;
        press(kEscape);
        QCOMPARE(m_asked, QStringList{QStringLiteral("您是否退出习题？")});
        QVERIFY(layer());
        m_answer = true;
        press(kEscape);
        QVERIFY(!layer());
    }

    // An exam paper keeps the word search closed until it is submitted; the setting comes
    // back when the layer goes.
    void examRule()
    {
        // Opening an exam paper turns Examining on. The single-shot timer closes and counts any
        // modal dialog Ctrl+F opens, which would otherwise block press, and qWait lets it run when
        // none opened.
        m_bank->centre->Config.Examining = false;
        QVERIFY(openPaper({10001}, true));
        QVERIFY(m_bank->centre->Config.Examining);
        int dialogs = 0;
        const auto ctrlF = [&] {
            QTimer::singleShot(50, [&] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    ++dialogs;
                    modal->close();
                }
            });
            press(kKeyF, vocamo::kCtrlFlag);
            QTest::qWait(100);
        };
        ctrlF();
        QCOMPARE(dialogs, 0);
        select(10001);
        press('B');
        layer()->SubmitPaper();
        QVERIFY(!m_bank->centre->Config.Examining);
        ctrlF();
        QCOMPARE(dialogs, 1);
        press(kEscape);
        QVERIFY(!layer());
        QVERIFY(!m_bank->centre->Config.Examining);

        // Closed unsubmitted: the setting as it was before.
        QVERIFY(openPaper({10001}, true));
        QVERIFY(m_bank->centre->Config.Examining);
        press(kEscape);
        QVERIFY(!m_bank->centre->Config.Examining);
    }

    // Z opens the single-question view of the selected question; on return a paper marked
    // there is laid out again.
    void singleQuestionView()
    {
        QVERIFY(openPaper({30005}));
        select(30005);
        // Z sends a Subjective request carrying the paper's suite and the selected question.
        press(kKeyZ);
        QCOMPARE(m_requests.size(), size_t(1));
        QCOMPARE(m_requests.front().Kind, TLayerKind::Subjective);
        QCOMPARE(m_requests.front().Suite, layer()->Suite.get());
        QCOMPARE(m_requests.front().Question, question(30005));

        // Acts as the single-question view would: it answers, submits the suite, and flags a
        // relayout. Arrange and Activate, as on return to the paper, lay out again and clear the
        // flag.
        question(30005)->AnswerContent = QStringLiteral("My school is big.");
        question(30005)->Answered = true;
        int first = 0;
        QVERIFY(layer()->Suite->Submit(60000, first));
        layer()->Suite->NeedsRelayout = true;
        layer()->Arrange();
        layer()->Activate();
        QVERIFY(!layer()->Suite->NeedsRelayout);
        layer()->GoToPage(layer()->PageCount() - 1, 0);
        QCOMPARE(actionCaption(), QStringLiteral("答题分析"));
        bool answerShown = false;
        // The relaid paper is analysed, and some piece shows the answer after 【回答】.
        for (const auto &page : layer()->Pages)
            for (const auto &row : page->Rows)
                for (const TShowerBase *piece : row->Pieces)
                    answerShown = answerShown
                                  || vocamo::RtfReader::plainText(piece->Content)
                                         .contains(QStringLiteral("【回答】My school is big."));
        QVERIFY(answerShown);
    }

    // A double click plays a listening question's recording from the store.
    void playRecording()
    {
        // These bytes are used when espeak-ng is missing or fails; the check only compares what is
        // played with what was stored.
        QByteArray wav("RIFF-not-spoken");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("spoken.wav"));
        if (QProcess::execute(QStringLiteral("espeak-ng"),
                              {QStringLiteral("-w"), file, QStringLiteral("Listen.")})
            == 0) {
            QFile spoken(file);
            QVERIFY(spoken.open(QIODevice::ReadOnly));
            wav = spoken.readAll();
        }
        // Two suite questions with two options each; the checks below treat 201 as the listening
        // question and 200 as not.
        const int paper = storePaper({{200, 0, 3, 0, 1, 1, 0, 0, 1, 2}, {201, 0, 1, 0, 1, 1, 0, 0, 1, 2}});
        QVERIFY(paper);
        // The recording is stored in a Material row tied to question 201 through QuestionID, with
        // the bytes in its Mp3 blob.
        SqliteDataset *rows = m_bank->centre->Channel->OpenNamed(QStringLiteral("test"),
                                                                 QStringLiteral("select * from Material"));
        QVERIFY(rows && rows->append());
        rows->fieldByName(QStringLiteral("QuestionID")).setAsInteger(201);
        QVERIFY(rows->fieldByName(QStringLiteral("Mp3")).saveBlob(wav));
        QVERIFY(rows->post());
        QVERIFY(openStoredPaper(paper));
        QList<QByteArray> played;
        // Captures the played data instead of playing it.
        layer()->PlayData = [&](const QByteArray &data) { played << data; };

        select(200); // not a listening question
        grid()->HostDblClick();
        QVERIFY(played.isEmpty());
        select(201);
        grid()->HostDblClick();
        QCOMPARE(played, QList<QByteArray>{wav});
        // The question is not shown while answering.
        QCOMPARE(vocamo::RtfReader::plainText(layer()->RowAt(grid()->SelectedRow())->Pieces.front()->Content),
                 QString());
    }

    // A click on a word of a text marks it red (again: back), the text menu underlines a
    // selection; the marks are kept in the material and survive a new layout.
    void wordMarks()
    {
        // Question 20002's text is the material 20001, whose choice control holds the text.
        QVERIFY(openPaper({20002}));
        int page = -1, row = -1;
        QVERIFY(find(20001, page, row));
        layer()->GoToPage(page, 0);
        TMarovekChoice1 *control = layer()->ChoiceControl(row, 0);
        QVERIFY(control && control->Shown());
        QTextEdit *text = control->Text();
        // QTextCursor::charFormat gives the format of the character before the cursor, so two
        // characters into the word reads the word itself, not what precedes it.
        const auto colourAt = [](QTextDocument &document, const QString &word) {
            QTextCursor cursor(&document);
            cursor.setPosition(int(document.toPlainText().indexOf(word)) + 2);
            return vocamo::winFromColor(cursor.charFormat().foreground().color());
        };
        // One pixel right of the caret two characters into the word, on the line's middle, so the
        // click lands inside it.
        const auto pointAt = [text](const QString &word) {
            QTextCursor cursor(text->document());
            cursor.setPosition(int(text->toPlainText().indexOf(word)) + 2);
            const QRect caret = text->cursorRect(cursor);
            return QPoint(caret.left() + 1, caret.center().y());
        };
        // The click turns the word red in the control and in question 20001's stored Content, read
        // back through RtfReader.
        layer()->TextMouseDown(text, 0, pointAt(QStringLiteral("raining")));
        QCOMPARE(colourAt(*text->document(), QStringLiteral("raining")), quint32(0x0000FF));
        QTextDocument stored;
        vocamo::RtfReader::read(question(20001)->Content, &stored);
        QCOMPARE(colourAt(stored, QStringLiteral("raining")), quint32(0x0000FF));

        // Selects the six letters of window; context command 5 underlines them, as the check after
        // the new layout shows.
        QTextCursor selection(text->document());
        const int at = int(text->toPlainText().indexOf(QStringLiteral("window")));
        selection.setPosition(at);
        selection.setPosition(at + 6, QTextCursor::KeepAnchor);
        text->setTextCursor(selection);
        layer()->ContextCommand(5);

        // LayOut rebuilds the controls, so the text control is fetched again.
        layer()->LayOut();
        layer()->GoToPage(page, 0);
        QTextEdit *again = layer()->ChoiceControl(row, 0)->Text();
        QCOMPARE(colourAt(*again->document(), QStringLiteral("raining")), quint32(0x0000FF));
        QTextCursor underlined(again->document());
        underlined.setPosition(int(again->toPlainText().indexOf(QStringLiteral("window"))) + 2);
        QVERIFY(underlined.charFormat().fontUnderline());

        // A second click takes the red away.
        layer()->TextMouseDown(again, 0, [again] {
            QTextCursor cursor(again->document());
            cursor.setPosition(int(again->toPlainText().indexOf(QStringLiteral("raining"))) + 2);
            const QRect caret = again->cursorRect(cursor);
            return QPoint(caret.left() + 1, caret.center().y());
        }());
        QVERIFY(colourAt(*again->document(), QStringLiteral("raining")) != quint32(0x0000FF));
    }

    // A page holding only the action row follows a paper that fills its last page.
    void actionRowOnItsOwnPage()
    {
        // Tries heights from 600 down in steps of 3 (but above 300), stopping once the last page
        // holds only the action row. Each step sets the stored form size and the window, then
        // arranges and lays out again.
        QVERIFY(openPaper({10001, 10002, 10003}));
        // The grid's height is what is left for the rows: shrink it until the last
        // question ends within two rows of the bottom.
        TShower *last = nullptr;
        bool alone = false;
        for (int height = 600; height > 300 && !alone; height -= 3) {
            m_bank->centre->Config.FormWidth = 800;
            m_bank->centre->Config.FormHeight = height;
            m_window->resize(800, height);
            layer()->Arrange();
            layer()->LayOut();
            const TPageShowers &final = *layer()->Pages.back();
            alone = final.RowCount() == 1 && final.RowAt(0)->RowKind == TShower::ActionRow;
            last = final.RowAt(0);
        }
        QVERIFY(alone);
        QVERIFY(last && !last->Selectable);
        layer()->GoToPage(layer()->PageCount() - 1, 0);
        QVERIFY(layer()->Actions()->Shown());
    }

    // From the chooser to the server's own records: answered by keys, submitted, recorded.
    void endToEnd()
    {
        QVERIFY(openPaper({10001, 10002, 10003, 20002, 20005, 20006}));
        QVERIFY(m_bank->centre->Config.Examining == false);
        // '1' then '3' on the multiple-choice 10002 sets bits 0 and 2, stored as 5; kNumpad1 + 1
        // is keypad 2, answering 10003 with 2.
        const QList<std::pair<int, QList<int>>> answers{{10001, {'B'}},          {10002, {'1', '3'}},
                                                        {10003, {kNumpad1 + 1}}, {20002, {'B'}},
                                                        {20005, {'A'}},          {20006, {'B'}}};
        for (const auto &[id, keys] : answers) {
            QVERIFY(select(id) >= 0);
            for (const int key : keys)
                press(key);
        }
        QVERIFY(saveScreenshot(QStringLiteral("exercise-answering")));
        layer()->GoToPage(layer()->PageCount() - 1, 0);
        runAction();
        // No prompt, since every question is answered.
        QVERIFY(m_asked.isEmpty()); // everything answered
        QCOMPARE(layer()->Suite->State, quint8(1));
        QVERIFY(saveScreenshot(QStringLiteral("exercise-marked")));

        // The store: one attempt with every answer.
        QCOMPARE(m_bank->Scalar(QStringLiteral("select count(*) from AnswerSuite")), 1);
        // One Answer row per question of the six.
        QCOMPARE(m_bank->Scalar(QStringLiteral("select count(*) from Answer")), 6);
        QCOMPARE(m_bank->Scalar(QStringLiteral("select AnswerKey from Answer where QuestionID = 10002")), 5);
        // The server: each question's answer, right or wrong, in the account's records.
        const QHash<int, bool> right{{10001, true}, {10002, true}, {10003, true},
                                     {20002, true}, {20005, true}, {20006, false}};
        // Records reach the server asynchronously, so each waits up to 10 s for one answer before
        // its correct count (1, or 0 for 20006) is checked.
        for (auto it = right.begin(); it != right.end(); ++it) {
            QTRY_COMPARE_WITH_TIMEOUT(m_bank->server->questionRecord(testAccount(), it.key()).answers, 1,
                                      10000);
            QCOMPARE(m_bank->server->questionRecord(testAccount(), it.key()).correct, it.value() ? 1 : 0);
        }
    }
};

QTEST_MAIN(TestExercise)
#include "tst_exercise.moc"
