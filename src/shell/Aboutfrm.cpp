/*
 * Builds the about box. Fixed labels give the program's name, version, summary and licence terms,
 * and sit beside the program icon above a read-only browser. The browser shows AboutLicences for
 * the list from AboutLicenceFiles, and a single OK button accepts the dialog.
 */
#include "shell/Aboutfrm.h"

#include "platform/AppPaths.h"
#include "shell/Messages.h"
#include "shell/ProgramEntry.h"
#include "shell/ShellIcons.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

QList<TLicenceFile> AboutLicenceFiles()
{
    return {{QStringLiteral("ATTRIBUTION"), QStringLiteral("数据来源")},
            {QStringLiteral("THIRD-PARTY.txt"), QStringLiteral("程序库与字体")}};
}

// A file gives the missing-file message when ShippedFile returns an empty path, when the file
// cannot be opened, or when its trimmed text is empty. Each section is headed 【heading】, and
// sections are separated by a blank line.
QString AboutLicences(const QList<TLicenceFile> &files)
{
    QStringList parts;
    for (const TLicenceFile &file : files) {
        QString text;
        const QString path = ShippedFile(file.FileName);
        QFile source(path);
        if (!path.isEmpty() && source.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(source.readAll()).trimmed();
        if (text.isEmpty())
            text = Messages::LicenceFileMissing(file.FileName);
        parts << QStringLiteral("【%1】\n%2").arg(file.Heading, text);
    }
    return parts.join(QStringLiteral("\n\n"));
}

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(Messages::AboutCaption());
    setWindowIcon(ProgramIcon());

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setPixmap(ProgramIcon().pixmap(64, 64));
    lblTitle = new QLabel(QStringLiteral("背词 Vocamo"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = new QLabel(QStringLiteral("版本 %1").arg(ProgramVersion()), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    // The version text can be selected with the mouse so it can be copied.
    lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblSummary = new QLabel(QStringLiteral("帮助以中文为母语的学习者记忆英语单词。"), this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblLicence =
        new QLabel(QStringLiteral("本程序按 GNU 通用公共许可证第 3 版或更高版本（GPL-3.0-or-later）发布；"
                                  "词汇、例句、注释、文章和习题等内容按 CC BY-SA 4.0 发布。"),
                   this);
    lblLicence->setObjectName(QStringLiteral("lblLicence"));
    lblLicence->setWordWrap(true);

    memLicences = new QTextBrowser(this);
    memLicences->setObjectName(QStringLiteral("memLicences"));
    // Plain text, so nothing in the licence files is read as markup.
    memLicences->setPlainText(AboutLicences(AboutLicenceFiles()));
    memLicences->setMinimumSize(520, 300);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("btnOK"));
    // OK is the only button; as in any QDialog, Escape still rejects.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *heading = new QVBoxLayout;
    heading->addWidget(lblTitle);
    heading->addWidget(lblVersion);
    heading->addWidget(lblSummary);
    heading->addWidget(lblLicence);
    auto *top = new QHBoxLayout;
    // The icon sits at the top beside the heading column, which takes the spare width. The licence
    // browser below takes the spare height.
    top->addWidget(imgIcon, 0, Qt::AlignTop);
    top->addLayout(heading, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(memLicences, 1);
    layout->addWidget(buttons);
}
