/*
 * A fixed-size dialog with one check box asking whether the new paper is an exam paper. OK
 * accepts, Cancel rejects, and the caller reads Examining after exec returns.
 */
#include "Paperfrm.h"

#include "DialogFonts.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

TfrmPaper::TfrmPaper(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPaper"));
    setWindowTitle(QStringLiteral("试卷设置"));
    setFont(SongFont(15));
    setFixedSize(330, 110);

    chbExamining = new QCheckBox(QStringLiteral("考试试卷(做题过程中不能查词等)"), this);
    chbExamining->setObjectName(QStringLiteral("chbExamining"));
    chbExamining->setGeometry(20, 18, 300, 24);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(140, 66, 85, 28);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(234, 66, 85, 28);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Reads the check box directly, so the value is only meaningful while the dialog exists. It is
// false unless the user ticked the box.
bool TfrmPaper::Examining() const
{
    return chbExamining->isChecked();
}
