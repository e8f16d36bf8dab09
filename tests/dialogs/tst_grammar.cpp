// The question chooser on the real reference server with a small exercise bank and a real
// store: the chapter tree, the question list, sorting, the filter and "做题".

#include "exam/BankFixture.h"

#include "dialogs/Grammarfrm.h"
#include "exam/QuestionFilter.h"
#include "store/Environment.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

// Each test gets a fresh BankFixture started on content built once per run, and a freshly opened
// chooser; cleanup destroys both, so no dialog or server state carries from one test to the next.
class TestGrammar : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary directory that holds the content file, which is built once in
    // initTestCase and shared by every test's fixture.
    QTemporaryDir m_contentDir;
    QString m_content;
    std::unique_ptr<BankFixture> m_bank;
    std::unique_ptr<TfrmGrammar> m_dialog;
    // Collects every text the dialog passes to Notify, so tests can count messages instead of
    // facing a message box.
    QStringList m_messages;
    int m_paperQuestions = 0;

    // Both lookups search the dialog's children by object name on each call, so they may only be
    // used while m_dialog holds an opened dialog.
    QTreeWidget *tree() const { return m_dialog->findChild<QTreeWidget *>(QStringLiteral("tvZj")); }
    QTreeWidget *list() const { return m_dialog->findChild<QTreeWidget *>(QStringLiteral("lvQuestion")); }
    // Reads one column from every top-level row in on-screen order, so a comparison checks both
    // the values and the current sort order.
    QStringList column(int index) const
    {
        QStringList texts;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            texts << list()->topLevelItem(i)->text(index);
        return texts;
    }
    // Searches the whole tree for an exact text match and returns the first hit, or nullptr when
    // none exists, so QVERIFY(node(...)) tests that a chapter exists.
    QTreeWidgetItem *node(const QString &text) const
    {
        const auto found = tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Builds the chooser from the fixture's channel, current user and test account, and replaces
    // both callbacks so nothing modal opens: messages are recorded, and the paper question is
    // answered "accept, not an exam". A failing QVERIFY here returns only from open, not from the
    // calling test.
    void open()
    {
        m_dialog = std::make_unique<TfrmGrammar>(m_bank->centre->Channel.get(),
                                                 m_bank->centre->CurrentUserId(), testAccount());
        m_dialog->Notify = [this](const QString &text) { m_messages << text; };
        m_dialog->AskPaper = [](bool &examining) {
            examining = false;
            return true;
        };
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    // Selects exactly the rows whose id is listed and deselects all others; column 0 holds
    // seven-digit text such as "0010001", which toInt reads as 10001.
    void selectIds(const QList<int> &ids)
    {
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = list()->topLevelItem(i);
            row->setSelected(ids.contains(row->text(0).toInt()));
        }
    }

private slots:
    // Test mode moves QStandardPaths to test locations, so settings written by the dialog do not
    // touch the user's own. BuildContent returns an empty text on success; otherwise QVERIFY2
    // shows the problem it returns.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_content = m_contentDir.filePath(QStringLiteral("bank.content"));
        const QString problem = BankFixture::BuildContent(m_content);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // Starts a new fixture on the shared content before opening, so each test's database edits are
    // discarded along with that fixture.
    void init()
    {
        m_messages.clear();
        m_bank = std::make_unique<BankFixture>();
        QVERIFY(m_bank->Start(m_content));
        // The chooser remembers its chapter in the settings file of the executable.
        TIni settings;
        settings.Section = testAccount();
        // Clearing the remembered chapter makes every test open at the root; without it, the 时态
        // chapter saved by treeAndList would become the starting chapter for later tests.
        settings.WriteText(QStringLiteral("ExerciseChapterID"), QString());
        open();
    }
    // The dialog was given a raw pointer to the fixture's channel, so it is destroyed before the
    // fixture that owns that channel.
    void cleanup()
    {
        m_dialog.reset();
        m_bank.reset();
    }

    void treeAndList()
    {
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Zelvo习题"));
        QCOMPARE(tree()->topLevelItemCount(), 1);
        QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("习题库"));
        QVERIFY(tree()->topLevelItem(0)->isExpanded());
        QVERIFY(node(QStringLiteral("语法")));
        QCOMPARE(node(QStringLiteral("时态"))->parent(), node(QStringLiteral("语法")));
        // The root lists every question, ordered by the question order column.
        QVERIFY(list()->topLevelItemCount() > 10);
        QCOMPARE(m_dialog->findChild<QLabel *>(QStringLiteral("lblCount"))->text(),
                 QString::number(list()->topLevelItemCount()));
        QVERIFY(m_messages.isEmpty());

        // Choosing the 时态 chapter reloads the list with only its two questions. Columns hold the
        // id text, the type name, the difficulty and the accuracy, and the date column stays
        // empty.
        tree()->setCurrentItem(node(QStringLiteral("时态")));
        QCOMPARE(column(0), (QStringList{"0010001", "0010002"}));
        QCOMPARE(column(1), (QStringList{"单项选择题", "多项选择题"}));
        QCOMPARE(column(2), (QStringList{"未定", "未定"}));
        QCOMPARE(column(3), (QStringList{"0", "0"}));
        QCOMPARE(column(6), (QStringList{"0", "0"}));
        QCOMPARE(column(5), (QStringList{QString(), QString()})); // never done: no date
        QCOMPARE(column(6), (QStringList{"0", "0"}));
        QCOMPARE(column(7), (QStringList{"00001", "00002"}));
        QCOMPARE(list()->headerItem()->text(3), QStringLiteral("正确率(%)"));
        QCOMPARE(list()->topLevelItem(0)->textAlignment(0), int(Qt::AlignCenter));
        QCOMPARE(list()->topLevelItem(0)->textAlignment(3), int(Qt::AlignRight | Qt::AlignVCenter));

        // The chapter is remembered and chosen again next time.
        m_dialog.reset();
        open();
        QCOMPARE(tree()->currentItem(), node(QStringLiteral("时态")));
        QCOMPARE(list()->topLevelItemCount(), 2);
    }

    // Accuracy and attempts sort as numbers (a text that is not one counts as 1), the id as
    // its seven-digit text.
    void sorting()
    {
        tree()->setCurrentItem(node(QStringLiteral("语法")));
        QCOMPARE(list()->topLevelItemCount(), 3);
        // A text sort would order these as "10", "9", "x". A numeric sort in which "x" counts as 1
        // orders them as x(1), 9, 10.
        const QStringList accuracy{"10", "9", "x"};
        for (int i = 0; i < 3; ++i)
            list()->topLevelItem(i)->setText(3, accuracy[i]);
        // The column-click handler is called directly instead of clicking the header, and it
        // records the column in SortColumn.
        m_dialog->lvQuestionColumnClick(3);
        QCOMPARE(column(3), (QStringList{"x", "9", "10"}));
        QCOMPARE(m_dialog->SortColumn, 3);
        // All ids have the same width, so their text order matches their numeric order.
        m_dialog->lvQuestionColumnClick(0);
        QCOMPARE(column(0), (QStringList{"0010001", "0010002", "0010003"}));
    }

    // Two questions of a cloze material and one of a reading material: the paper holds
    // every question of the cloze and only the chosen reading question.
    void makePaper()
    {
        // Choosing the root lists questions from every chapter, so ids from two materials can be
        // selected together.
        tree()->setCurrentItem(node(QStringLiteral("习题库")));
        selectIds({20002, 20005, 20006, 10002});
        // An existing paper with id 7 is stored first. Afterwards only one Suite row remains and
        // NewSuiteID is 1, so making a paper removes earlier papers before adding the new one.
        QVERIFY(m_bank->store.run(QStringLiteral("insert into Suite (SuiteID, Title) values (7, 'old');")));
        m_dialog->btnOKClick();
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_dialog->NewSuiteID, 1);
        // Four rows are expected for the four chosen ids; 20003, from the same material but not
        // chosen, gets no row, and 20002 is placed first.
        QCOMPARE(m_bank->Scalar(QStringLiteral("select count(*) from SuiteQuestion")), 4);
        QCOMPARE(
            m_bank->Scalar(QStringLiteral("select count(*) from SuiteQuestion where QuestionID = 20003")), 0);
        QCOMPARE(
            m_bank->Scalar(QStringLiteral("select Sequence from SuiteQuestion where QuestionID = 20002")), 1);
        QCOMPARE(m_bank->Scalar(QStringLiteral("select count(*) from Suite")), 1);
        QCOMPARE(m_bank->Scalar(QStringLiteral("select count(*) from QuestionTypeInfo where UserID = %1")
                                    .arg(m_bank->centre->CurrentUserId())),
                 10);
    }

    // With no row selected, OK returns early: the dialog stays open and NewSuiteID keeps its
    // initial 0.
    void nothingSelectedDoesNothing()
    {
        list()->clearSelection();
        m_dialog->btnOKClick();
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(m_dialog->NewSuiteID, 0);
    }

    // A cancelled paper dialog keeps the chooser open; the old papers are gone.
    void cancelledPaper()
    {
        QVERIFY(m_bank->store.run(QStringLiteral("insert into Suite (SuiteID, Title) values (7, 'old');")));
        // Returning false acts as the learner cancelling the paper settings.
        m_dialog->AskPaper = [](bool &) { return false; };
        tree()->setCurrentItem(node(QStringLiteral("时态")));
        selectIds({10001});
        m_dialog->btnOKClick();
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(m_dialog->NewSuiteID, 0);
        QCOMPARE(m_bank->Scalar(QStringLiteral("select count(*) from Suite")), 0);
    }

    void filter()
    {
        tree()->setCurrentItem(node(QStringLiteral("语法")));
        // The callback acts as the user's edit: every previously selected type becomes a
        // candidate, only type 23 stays selected, and true reports OK.
        m_dialog->AskFilter = [](TQuestionFilter &filter) {
            filter.CandidateTypes = filter.SelectedTypes;
            filter.SelectedTypes = {TSuiteTypeObject{23, QStringLiteral("判断题")}};
            return true;
        };
        m_dialog->tbtnFilterClick();
        QCOMPARE(column(0), QStringList{"0010003"});
        // TypeList starts with -1 and then lists the selected type ids, so a single type 23 gives
        // "-1,23".
        QCOMPARE(m_dialog->TypeList(), QStringLiteral("-1,23"));
    }

    // Without the server: the root alone and a message.
    void serverUnreachable()
    {
        // The dialog is destroyed before the server stops, so the reopened chooser makes its first
        // requests against a server that is down.
        m_dialog.reset();
        m_bank->server->stop();
        open();
        QCOMPARE(tree()->topLevelItemCount(), 1);
        QCOMPARE(tree()->topLevelItem(0)->childCount(), 0);
        QCOMPARE(list()->topLevelItemCount(), 0);
        // Exactly one message is expected, so a failed load reports once rather than once for each
        // request.
        QCOMPARE(m_messages.size(), 1);
    }
};

// QTEST_MAIN supplies main, which creates the application and runs every private slot; the moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestGrammar)
#include "tst_grammar.moc"
