/*
 * Modal entry dialog for a title and a multi-line text. The line edit's own maximum length caps
 * the title, and the text is capped at kMaxDescLength by cutting the overflowing tail of whatever
 * was just inserted. The document's contentsChange handler records where the latest edit ended,
 * and mmoDescChange, run from textChanged, uses that position to decide what to remove. Callers
 * read Title and Description after exec returns.
 */
#include "Recordfrm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

TfrmRecord::TfrmRecord(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRecord"));
    setWindowTitle(QStringLiteral("输入背记内容"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);

    lbl1 = new QLabel(QStringLiteral("标题："), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(24, 28, 56, 20);

    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    edtTitle->setGeometry(88, 24, 681, 27);
    edtTitle->setMaxLength(kMaxTitleLength);

    lbl2 = new QLabel(QStringLiteral("内容："), this);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    lbl2->setGeometry(24, 68, 56, 20);

    mmoDesc = new QPlainTextEdit(this);
    mmoDesc->setObjectName(QStringLiteral("mmoDesc"));
    mmoDesc->setGeometry(88, 64, 681, 337);
    // Tab moves focus to the buttons instead of putting a tab character into the text.
    mmoDesc->setTabChangesFocus(true);
    // contentsChange arrives before the editor's textChanged, so m_lastChangeEnd already holds the
    // end of the triggering edit when mmoDescChange runs; a pure deletion leaves it at the
    // deletion point.
    connect(mmoDesc->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { m_lastChangeEnd = position + added; });
    connect(mmoDesc, &QPlainTextEdit::textChanged, this, &TfrmRecord::mmoDescChange);

    btn1 = new QPushButton(QStringLiteral("确定"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(576, 424, 90, 30);
    btn1->setDefault(true);
    connect(btn1, &QPushButton::clicked, this, &QDialog::accept);

    btn2 = new QPushButton(QStringLiteral("取消"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setGeometry(679, 424, 90, 30);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);

    edtTitle->setFocus();
}

QString TfrmRecord::Title() const
{
    return edtTitle->text();
}

QString TfrmRecord::Description() const
{
    return mmoDesc->toPlainText();
}

void TfrmRecord::mmoDescChange()
{
    // characterCount includes the document's closing paragraph separator, so one is subtracted to
    // get the visible length.
    const int length = static_cast<int>(mmoDesc->document()->characterCount()) - 1;
    const int excess = length - kMaxDescLength;
    if (excess <= 0)
        return;
    // Drop the end of what was just put in, as an edit with a length limit refuses the
    // characters over it; the text around the insertion stays as it was.
    // A change may be reported as reaching over the document's closing separator.
    const int insertEnd = std::clamp(m_lastChangeEnd, excess, length);
    QTextCursor cursor(mmoDesc->document());
    // Example: 5 characters inserted at position 8 leave the text 2 over the limit; insertEnd is
    // 13, so positions 11 to 13 go and the first 3 inserted characters stay.
    cursor.setPosition(insertEnd - excess);
    cursor.setPosition(insertEnd, QTextCursor::KeepAnchor);
    // Blocks the textChanged caused by the removal, so this handler is not re-entered.
    const QSignalBlocker blocker(mmoDesc);
    cursor.removeSelectedText();
    QTextCursor caret = mmoDesc->textCursor();
    caret.setPosition(insertEnd - excess);
    mmoDesc->setTextCursor(caret);
}
