/*
 * Provides the program's two captioned message boxes, a line edit that cannot hold quotes, and a
 * modal text-input dialog. ShowInfo and Confirm each build a QMessageBox on the stack and relabel
 * its standard buttons with the shared texts below. TMyEdit installs NoQuoteValidator, which
 * rewrites every change. InputText lays out its dialog in units taken from the font, runs it
 * modally, and writes back into `text` only when OK closes it.
 */
#include "controls/Constant.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

namespace {

// One static string serves as the caption of both message boxes.
const QString &caption()
{
    static const QString text = QStringLiteral("提醒");
    return text;
}

// Drops quotes from any text that goes into the edit.
class NoQuoteValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // Always returns Acceptable, because the input is first rewritten so that it holds no quote.
    State validate(QString &input, int &pos) const override
    {
        const QString before = input.left(pos);
        const QString cleanBefore = TMyEdit::withoutQuotes(before);
        // Moves the cursor back by the quotes removed before it: for input a'b|c with pos 3,
        // before is "a'b" and cleanBefore is "ab", so pos becomes 2 and stays after the b.
        pos -= int(before.size() - cleanBefore.size());
        input = TMyEdit::withoutQuotes(input);
        return Acceptable;
    }
};

const QString &okText()
{
    static const QString text = QStringLiteral("确定");
    return text;
}

const QString &cancelText()
{
    static const QString text = QStringLiteral("取消");
    return text;
}

} // namespace

void ShowInfo(const QString &text, QWidget *parent)
{
    QMessageBox box(QMessageBox::Information, caption(), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(okText());
    box.exec();
}

bool Confirm(const QString &text, QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, caption(), text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Ok)->setText(okText());
    box.button(QMessageBox::Cancel)->setText(cancelText());
    // Enter with no other choice picks Cancel, and Escape is mapped to Cancel too.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // Closing the box from its title bar counts as the escape button, so only a real OK click
    // gives true.
    return box.clickedButton() == box.button(QMessageBox::Ok);
}

TMyEdit::TMyEdit(QWidget *parent) : QLineEdit(parent)
{
    // QLineEdit runs the validator on every change, setText() included, and takes over
    // the text the validator hands back.
    setValidator(new NoQuoteValidator(this));
}

QString TMyEdit::withoutQuotes(QString text)
{
    text.remove(QLatin1Char('\''));
    text.remove(QLatin1Char('"'));
    return text;
}

bool InputText(const QString &caption, const QString &prompt, QString &text, int maxLength, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint);

    // Dialog units: the average width of the 52 ASCII letters and the line height.
    const QFontMetrics metrics(dialog.font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Integer division truncates; x positions and widths below are in quarter units of aw, and y
    // positions in eighths of ah. With aw = 7, the prompt is 164 * 7 / 4 = 287 pixels wide.
    const int aw = metrics.horizontalAdvance(letters) / 52;
    const int ah = metrics.height();

    auto *label = new QLabel(prompt, &dialog);
    label->setObjectName(QStringLiteral("lblPrompt"));
    label->setWordWrap(true);
    const int promptWidth = 164 * aw / 4;
    // The height comes from heightForWidth, so a prompt that wraps to several lines still fits.
    label->setGeometry(8 * aw / 4, 8 * ah / 8, promptWidth, label->heightForWidth(promptWidth));

    auto *edit = new TMyEdit(&dialog);
    edit->setObjectName(QStringLiteral("edtText"));
    // A maxLength of 0 or less keeps QLineEdit's own default limit.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    // This goes through the validator, so quotes already in the incoming text are removed before
    // it is selected.
    edit->setText(text);
    edit->selectAll();
    // bottom() + 1 is the first row below the label, which leaves a 5-pixel gap.
    edit->setGeometry(label->x(), label->geometry().bottom() + 1 + 5, promptWidth, edit->sizeHint().height());

    const int buttonTop = edit->geometry().bottom() + 1 + 15;
    const int buttonWidth = 50 * aw / 4;
    const int buttonHeight = 14 * ah / 8;
    auto *ok = new QPushButton(okText(), &dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    ok->setGeometry(38 * aw / 4, buttonTop, buttonWidth, buttonHeight);
    auto *cancel = new QPushButton(cancelText(), &dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(92 * aw / 4, buttonTop, buttonWidth, buttonHeight);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    // The height ends 13 pixels below the buttons. With aw = 7, the width is 180 * 7 / 4 = 315.
    dialog.setFixedSize(180 * aw / 4, buttonTop + buttonHeight + 13);
    // Centres the dialog on the parent's screen, or on the primary screen when there is no parent.
    // If neither screen exists, the dialog keeps its default place.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    edit->setFocus();

    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The caller's text is overwritten only here, after OK.
    text = edit->text();
    return true;
}
