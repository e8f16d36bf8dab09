/*
 * Combines a line edit and a pair of auto-repeating arrow buttons into an integer spin field.
 * TUpDown holds the range, position and step and clamps every change. TUpdownEdit forwards range
 * and position to it and writes the position into the edit after each arrow click or SetPosition.
 * Keystrokes reach the edit through an event filter: presses are checked character by character
 * against integer syntax, and releases parse the text back into the position, clamping to Max.
 */
#include "UpdownEdit.h"

#include "platform/gui/KeyCodes.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <limits>

// --- TUpDown ----------------------------------------------------------------------------

TUpDown::TUpDown(QWidget *parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setObjectName(QStringLiteral("btnUp"));
    m_down->setObjectName(QStringLiteral("btnDown"));
    // The buttons never take focus, so typing stays in the edit while an arrow is held.
    for (QToolButton *button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { step(true); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(false); });
}

void TUpDown::SetRange(int min, int max)
{
    m_min = min;
    m_max = max;
    // Re-clamps the current position into the new range.
    SetPosition(m_position);
}

void TUpDown::SetPosition(int value)
{
    // A reversed range (min above max) counts from min downwards, as the arrows show it.
    const int low = std::min(m_min, m_max);
    const int high = std::max(m_min, m_max);
    m_position = std::clamp(value, low, high);
}

void TUpDown::step(bool up)
{
    // Summing in long long avoids int overflow: position INT_MAX plus increment 1 becomes INT_MAX
    // before the range clamp.
    const long long next = static_cast<long long>(m_position) + (up ? m_increment : -m_increment);
    SetPosition(static_cast<int>(
        std::clamp<long long>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    // Clicked is emitted even when clamping left the position unchanged.
    emit Clicked(up);
}

void TUpDown::resizeEvent(QResizeEvent *)
{
    // The odd pixel goes to the down button: height 21 gives 10 px up and 11 px down.
    const int upHeight = height() / 2;
    m_up->setGeometry(0, 0, width(), upHeight);
    m_down->setGeometry(0, upHeight, width(), height() - upHeight);
}

// --- TUpdownEdit ------------------------------------------------------------------------

TUpdownEdit::TUpdownEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_upDown(new TUpDown(this))
{
    m_edit->setObjectName(QStringLiteral("Edit"));
    m_upDown->setObjectName(QStringLiteral("UpDown"));
    m_edit->setMaxLength(kMaxLength);
    // Typed characters are filtered; dropped or pasted text would bypass the filter.
    m_edit->setAcceptDrops(false);
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    m_edit->installEventFilter(this);
    // Focus given to the composite goes to the edit.
    setFocusProxy(m_edit);

    connect(m_upDown, &TUpDown::Clicked, this, [this] {
        // The edit text is rewritten from the new position before listeners hear of the click.
        showPosition();
        emit OnUpDownClick(this);
    });

    resize(kEditWidth + kUpDownWidth, kEditHeight);
    layoutChildren();
    showPosition();
    // Also sets the tag as a "Tag" property on both children.
    SetTag(0);
}

QString TUpdownEdit::Text() const
{
    return m_edit->text();
}

void TUpdownEdit::SetText(const QString &text)
{
    m_edit->setText(text);
}

int TUpdownEdit::Max() const
{
    return m_upDown->Max();
}

void TUpdownEdit::SetMax(int value)
{
    // Keeps the lower bound; SetRange then re-clamps the position.
    m_upDown->SetRange(m_upDown->Min(), value);
}

int TUpdownEdit::Min() const
{
    return m_upDown->Min();
}

void TUpdownEdit::SetMin(int value)
{
    m_upDown->SetRange(value, m_upDown->Max());
}

int TUpdownEdit::Position() const
{
    return m_upDown->Position();
}

void TUpdownEdit::SetPosition(int value)
{
    m_upDown->SetPosition(value);
    showPosition();
}

int TUpdownEdit::Increment() const
{
    return m_upDown->Increment();
}

void TUpdownEdit::SetIncrement(int value)
{
    m_upDown->SetIncrement(value);
}

void TUpdownEdit::SetTag(int tag)
{
    m_tag = tag;
    m_edit->setProperty("Tag", tag);
    m_upDown->setProperty("Tag", tag);
}

bool TUpdownEdit::KeyPasses(const QString &text, QChar typed)
{
    // Backspace always passes. Other characters pass only when appending them still parses as an
    // int: "12" plus "3" passes, but "5" plus "-" and "2147483647" plus "0" do not. A lone "-" on
    // empty text passes so that a negative number can be started.
    if (typed == u'\b')
        return true;
    const bool digit = typed >= u'0' && typed <= u'9';
    if (!digit && typed != u'-')
        return false;
    bool valid = false;
    IntegerOf(text + typed, &valid);
    return valid || (typed == u'-' && text.isEmpty());
}

int TUpdownEdit::IntegerOf(const QString &text, bool *ok)
{
    if (ok)
        *ok = false;
    // Accepts one optional sign followed only by ASCII digits. A sign alone, empty text, any other
    // character or a value outside int gives 0 with ok false.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return 0;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
        // Stops once the magnitude exceeds INT_MAX + 1, which keeps long long from overflowing and
        // still lets "-2147483648" through; "+2147483648" fails the range test below.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return 0;
    if (ok)
        *ok = true;
    return static_cast<int>(value);
}

bool TUpdownEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        // A press's filter result decides whether the edit sees the key; releases are handled and
        // then still delivered.
        if (event->type() == QEvent::KeyPress)
            return editKeyPress(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::KeyRelease)
            editKeyRelease(static_cast<QKeyEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

// True when the key is dropped.
bool TUpdownEdit::editKeyPress(QKeyEvent *event)
{
    const int vk = vocamo::VirtualKeyFromEvent(event);
    if (vk == 33 || vk == 34) { // Page Up, Page Down
        // Page keys move by kPageStep with the same overflow-free clamping as the arrows, and the
        // key still reaches the edit.
        const long long next = static_cast<long long>(Position()) + (vk == 33 ? kPageStep : -kPageStep);
        SetPosition(static_cast<int>(
            std::clamp<long long>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
        return false;
    }
    // Paste shortcuts are dropped because pasted text would skip the per-character check.
    if (event->matches(QKeySequence::Paste))
        return true;
    const QString typed = event->text();
    if (typed.isEmpty())
        return false; // a key without a character: caret movement, Delete
    const QChar first = typed.front();
    // Control characters other than backspace are shortcuts (copy, select all, undo) and
    // the dialog keys (Enter, Tab, Esc); they leave the digits alone.
    if ((first < u' ' || first == QChar(0x7f)) && first != u'\b')
        return false;
    if (!KeyPasses(m_edit->text(), first)) {
        // Accepting the event and returning true keeps the rejected character out of the edit.
        event->accept();
        return true;
    }
    return false;
}

void TUpdownEdit::editKeyRelease(QKeyEvent *event)
{
    // Only the final release of a held key updates the position.
    if (event->isAutoRepeat())
        return;
    // Unparsable text such as "" or "-" counts as 0.
    const int value = IntegerOf(m_edit->text());
    // Above Max, the position and text become Max with the caret at the end. Below Min, the text
    // stays and the old position is kept, so with Min 1 an emptied field leaves the position
    // unchanged.
    if (value > Max()) {
        SetPosition(Max());
        m_edit->end(false);
    } else if (value < Min()) {
        m_edit->end(false);
    } else {
        // The edit keeps what was typed ("-" stays while a negative number is begun).
        m_upDown->SetPosition(value);
    }
    emit OnKeyUp(vocamo::VirtualKeyFromEvent(event), event->modifiers());
}

void TUpdownEdit::showPosition()
{
    m_edit->setText(QString::number(m_upDown->Position()));
}

void TUpdownEdit::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

void TUpdownEdit::layoutChildren()
{
    // The edit takes the width left over after the fixed arrow column, never less than 0.
    const int editWidth = std::max(0, width() - kUpDownWidth);
    m_edit->setGeometry(0, 0, editWidth, height());
    m_upDown->setGeometry(editWidth, 0, kUpDownWidth, height());
}
