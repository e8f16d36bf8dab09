/*
 * Builds the composition editor: a plain-text edit framed by sunken and raised lines, above a
 * fixed-height bottom panel with OK and Cancel tool buttons. TCompositionMemo offers each key
 * press first to the KeyDown callback set by the owner, and only keys it declines reach normal
 * editing. SetBackground paints the frame, the edit and the panel with one Windows colour value.
 */
#include "dialogs/CompositionFme.h"

#include "dialogs/DialogFonts.h"
#include "platform/gui/Colors.h"
#include "platform/gui/KeyCodes.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kPanelHeight = 41;
constexpr int kButtonWidth = 81;
constexpr int kButtonHeight = 25;

QFrame *Line(QWidget *parent, const QString &name, QFrame::Shape shape, QFrame::Shadow shadow)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(shape);
    line->setFrameShadow(shadow);
    return line;
}

QToolButton *Button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    return button;
}

// A plain widget paints its Window role only with autoFillBackground on; without it the colour
// would not show.
void Fill(QWidget *widget, QPalette::ColorRole role, quint32 colourBgr)
{
    QPalette palette = widget->palette();
    palette.setColor(role, vocamo::colorFromWin(colourBgr));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

TCompositionMemo::TCompositionMemo(QWidget *parent) : QPlainTextEdit(parent) {}

void TCompositionMemo::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out, so Ctrl with a keypad key still counts as Ctrl alone. Any
    // other modifier next to Ctrl, such as Shift, makes it false.
    const bool ctrlOnly = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    // With KeyDown unset or returning false, the key goes to QPlainTextEdit; true accepts the
    // event and stops it there.
    if (KeyDown && KeyDown(vocamo::VirtualKeyFromEvent(event), ctrlOnly)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

TFmeComposition::TFmeComposition(QWidget *parent) : QWidget(parent)
{
    setFont(SongFont(15));
    resize(kDesignWidth, kDesignHeight);

    Bevel1 = Line(this, QStringLiteral("Bevel1"), QFrame::HLine, QFrame::Sunken);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    memComposition = new TCompositionMemo(Panel2);
    memComposition->setObjectName(QStringLiteral("memComposition"));
    memComposition->setFrameShape(QFrame::NoFrame);
    memComposition->setFont(SongFont(19));
    memComposition->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab is typed into the text instead of moving focus.
    memComposition->setTabChangesFocus(false);
    auto *framed = new QGridLayout(Panel2);
    framed->setContentsMargins(0, 0, 0, 0);
    framed->setSpacing(0);
    framed->addWidget(Line(Panel2, QStringLiteral("Bevel2"), QFrame::VLine, QFrame::Sunken), 0, 0);
    framed->addWidget(memComposition, 0, 1);
    framed->addWidget(Line(Panel2, QStringLiteral("Bevel4"), QFrame::VLine, QFrame::Raised), 0, 2);
    // The grid puts the edit between two vertical lines in row 0, with a horizontal line spanning
    // all three columns in row 1.
    framed->addWidget(Line(Panel2, QStringLiteral("Bevel3"), QFrame::HLine, QFrame::Raised), 1, 0, 1, 3);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kPanelHeight);
    btnOK = Button(Panel1, QStringLiteral("btnOK"), QStringLiteral("确定"));
    btnCancel = Button(Panel1, QStringLiteral("btnCancel"), QStringLiteral("取消"));
    auto *buttons = new QHBoxLayout(Panel1);
    // Right and bottom margins of 8 and bottom alignment keep the buttons in the panel's
    // lower-right corner.
    buttons->setContentsMargins(0, 0, 8, 8);
    buttons->addStretch();
    buttons->addWidget(btnOK, 0, Qt::AlignBottom);
    buttons->addWidget(btnCancel, 0, Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Bevel1);
    // Stretch 1 gives the edit panel all the height left after the top line and the fixed 41-pixel
    // button panel.
    layout->addWidget(Panel2, 1);
    layout->addWidget(Panel1);
}

void TFmeComposition::SetBackground(quint32 colourBgr)
{
    Fill(this, QPalette::Window, colourBgr);
    Fill(memComposition, QPalette::Base, colourBgr);
    Fill(Panel1, QPalette::Window, colourBgr);
}
