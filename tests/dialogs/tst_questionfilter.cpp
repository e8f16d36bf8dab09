// The chooser's filter dialog and the paper dialog.

#include "dialogs/Paperfrm.h"
#include "dialogs/QuestionFilterfrm.h"

#include "controls/UpdownEdit.h"
#include "exam/QuestionFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

// Each test gets a new filter dialog loaded from a filter that allows all difficulties up to 100
// percent accuracy, with the default type list; paperDialog builds its own dialog.
class TestQuestionFilter : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TfrmQuestionFilter> m_dialog;
    // Rebuilt in each init before it is loaded into the dialog, so edits made by one test never
    // reach the next.
    TQuestionFilter m_filter;

    QListWidget *list(const char *name) const
    {
        return m_dialog->findChild<QListWidget *>(QLatin1String(name));
    }
    QPushButton *button(const char *name) const
    {
        return m_dialog->findChild<QPushButton *>(QLatin1String(name));
    }
    // Returns the texts of a list in display order, so comparisons also check where moved entries
    // landed.
    QStringList names(const char *listName) const
    {
        QStringList texts;
        for (int i = 0; i < list(listName)->count(); ++i)
            texts << list(listName)->item(i)->text();
        return texts;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // Reset first so that fields not set below return to their defaults.
        m_filter = TQuestionFilter();
        m_filter.Undetermined = true;
        m_filter.Easy = true;
        m_filter.Hard = true;
        m_filter.CeilingAccuracy = 100;
        m_dialog = std::make_unique<TfrmQuestionFilter>();
        m_dialog->LoadFrom(m_filter);
    }
    void cleanup() { m_dialog.reset(); }

    void filledFromTheFilter()
    {
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("设置过滤条件"));
        QCOMPARE(names("lstTypeSelected"),
                 (QStringList{"单项选择题", "阅读理解", "完型填空", "信息匹配题", "材料排序题", "多项选择题",
                              "相同音标题", "不同音标题", "选择错误题", "判断题"}));
        QVERIFY(names("lstTypeCandidate").isEmpty());
        // The ten selected types give ten ids after the leading -1, in the order the list shows
        // them.
        QCOMPARE(m_filter.TypeList(), QStringLiteral("-1,3,4,5,10,14,15,16,17,18,23"));
        QVERIFY(m_dialog->findChild<QCheckBox *>(QStringLiteral("chbUnsigned"))->isChecked());
        QCOMPARE(m_dialog->findChild<TUpdownEdit *>(QStringLiteral("udCeilingAccuracy"))->Position(), 100);
        QVERIFY(button("btnOK")->isEnabled());
    }

    // Moved entries go to the end of the other list; OK only while a type is selected.
    void movingTypes()
    {
        // Rows 1 and 3 are 阅读理解 and 信息匹配题; they go to the candidates in list order, leaving 8
        // selected.
        list("lstTypeSelected")->item(1)->setSelected(true);
        list("lstTypeSelected")->item(3)->setSelected(true);
        QTest::mouseClick(button("btnDeleteType"), Qt::LeftButton);
        QCOMPARE(names("lstTypeCandidate"), (QStringList{"阅读理解", "信息匹配题"}));
        QCOMPARE(list("lstTypeSelected")->count(), 8);

        // Remove-all appends the eight remaining types after those two, so the candidate order
        // becomes 阅读理解, 信息匹配题, 单项选择题 … 选择错误题, 判断题, which places 判断题 at index 9.
        QTest::mouseClick(button("btnDeleteAllType"), Qt::LeftButton);
        QCOMPARE(list("lstTypeSelected")->count(), 0);
        QCOMPARE(list("lstTypeCandidate")->count(), 10);
        QVERIFY(!button("btnOK")->isEnabled());

        list("lstTypeCandidate")->item(9)->setSelected(true);
        QTest::mouseClick(button("btnSelectType"), Qt::LeftButton);
        QCOMPARE(names("lstTypeSelected"), QStringList{"判断题"});
        QVERIFY(button("btnOK")->isEnabled());

        // A double click in the candidate list selects that type.
        QListWidgetItem *item = list("lstTypeCandidate")->item(0);
        item->setSelected(true);
        // The signal is emitted directly, which runs the connected handler as a real double click
        // would.
        emit list("lstTypeCandidate")->itemDoubleClicked(item);
        QCOMPARE(names("lstTypeSelected").last(), QStringLiteral("阅读理解"));

        QTest::mouseClick(button("btnSelectAllType"), Qt::LeftButton);
        QCOMPARE(list("lstTypeCandidate")->count(), 0);
        QCOMPARE(list("lstTypeSelected")->count(), 10);

        m_dialog->findChild<QComboBox *>(QStringLiteral("cbbAndOr"))->setCurrentIndex(1);
        m_dialog->findChild<TUpdownEdit *>(QStringLiteral("udFloorAccuracy"))->SetPosition(40);
        m_dialog->findChild<QCheckBox *>(QStringLiteral("chbHard"))->setChecked(false);
        TQuestionFilter stored;
        // StoreTo reads the dialog state into a fresh filter, so every checked value comes from
        // the dialog and not from m_filter.
        m_dialog->StoreTo(stored);
        QCOMPARE(stored.AndOr, quint8(1));
        QCOMPARE(stored.FloorAccuracy, 40);
        QVERIFY(!stored.Hard);
        QVERIFY(stored.Easy);
        // The selected order is 判断题, then 阅读理解, then the eight added by select-all in candidate
        // order, giving ids 23, 4, 10, 3, 5, 14 … 18 after the leading -1.
        QCOMPARE(stored.TypeList(), QStringLiteral("-1,23,4,10,3,5,14,15,16,17,18"));
    }

    // The paper dialog needs no filter, so it lives on the stack; Examining() follows the check
    // box as soon as it changes.
    void paperDialog()
    {
        TfrmPaper paper;
        QCOMPARE(paper.windowTitle(), QStringLiteral("试卷设置"));
        auto *exam = paper.findChild<QCheckBox *>(QStringLiteral("chbExamining"));
        QCOMPARE(exam->text(), QStringLiteral("考试试卷(做题过程中不能查词等)"));
        QVERIFY(!paper.Examining());
        exam->setChecked(true);
        QVERIFY(paper.Examining());
        QVERIFY(paper.findChild<QPushButton *>(QStringLiteral("btnOK"))->isDefault());
    }
};

QTEST_MAIN(TestQuestionFilter)
#include "tst_questionfilter.moc"
