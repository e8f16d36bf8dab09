#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QTabWidget;
class TQuestionFilter;
class TUpdownEdit;

// The filter dialog of the question chooser: hardness and accuracy, and the question
// types moved between the selected and the candidate list. OK is enabled only while a
// type is selected.
class TfrmQuestionFilter : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmQuestionFilter(QWidget *parent = nullptr);

    // The controls from the filter (the lists as copies), and back.
    void LoadFrom(const TQuestionFilter &filter);
    void StoreTo(TQuestionFilter &filter) const;

    QGroupBox *GroupBox1 = nullptr; // "难度和正确率"
    QCheckBox *chbUnsigned = nullptr;
    QCheckBox *chbEasy = nullptr;
    QCheckBox *chbHard = nullptr;
    QComboBox *cbbAndOr = nullptr;
    TUpdownEdit *udFloorAccuracy = nullptr;
    TUpdownEdit *udCeilingAccuracy = nullptr;
    QTabWidget *pgcTypes = nullptr; // the page "题目类型"
    QListWidget *lstTypeSelected = nullptr;
    QListWidget *lstTypeCandidate = nullptr;
    QPushButton *btnDeleteType = nullptr;    // "-->"
    QPushButton *btnDeleteAllType = nullptr; // "==>"
    QPushButton *btnSelectAllType = nullptr; // "<=="
    QPushButton *btnSelectType = nullptr;    // "<--"
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    // Moves the selected (or all) entries of from to the end of to, then updates OK.
    void MoveTypes(QListWidget *from, QListWidget *to, bool all);
    void UpdateOK();
};
