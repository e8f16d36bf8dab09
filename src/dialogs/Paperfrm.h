#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

// The paper dialog: whether the new paper is an exam paper (no word lookup while it is
// answered).
class TfrmPaper : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPaper(QWidget *parent = nullptr);

    bool Examining() const;

    QCheckBox *chbExamining = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
