/*
 * Builds and places the widgets of the spelling view: phonetic and meaning labels on the world's
 * answer panel, and an answer label, a read-only answer view and an input box on the host window.
 * Arrange lays them out below the grid. SetShown decides which of the answer label, answer view
 * and input box are visible and where focus goes. An event filter on the input box sends Ctrl key
 * presses to the owner's CtrlKey callback before the box handles them. The callback and the world
 * pointer are checked before use, so the controls also work without a world.
 */
#include "modes/SpellControls.h"

#include "controls/MarovekComponent.h"
#include "controls/RichEdits.h"
#include "controls/SimpleGrid.h"
#include "modes/QueueWorld.h"
#include "platform/gui/Colors.h"
#include "platform/gui/KeyCodes.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTextCharFormat>
#include <QTextCursor>

namespace {

// Hands Ctrl combinations of the input box to its owner before the box sees them.
class TCtrlKeyFilter : public QObject
{
public:
    explicit TCtrlKeyFilter(TSpellControls *owner) : m_owner(owner) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Events other than key presses, and every event while no CtrlKey callback is set, go
        // through normal filtering.
        if (event->type() != QEvent::KeyPress || !m_owner->CtrlKey)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        // A key without Ctrl is not filtered, so typing reaches the box.
        if (!(key->modifiers() & Qt::ControlModifier))
            return false;
        // The callback's answer decides whether the box still sees the key: true swallows it.
        return m_owner->CtrlKey(vocamo::VirtualKeyFromEvent(key));
    }

private:
    TSpellControls *m_owner;
};

QFont ArialAt(int pointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(pointSize);
    return font;
}

// No frame but a grey line along the bottom, on the host's colour.
QString BottomLineStyle(const char *type, quint32 background)
{
    // colorFromWin turns the host's numeric colour into a QColor, so the line edit or text edit
    // blends into the background.
    return QStringLiteral("%1 { border: none; border-bottom: 1px solid #808080; background: %2; }")
        .arg(QLatin1String(type), vocamo::colorFromWin(background).name());
}

} // namespace

TSpellControls::TSpellControls(TQueueWorld *world, const QString &prefix, int depth) : m_world(world)
{
    // Without a world, the widgets are created with no parent.
    QWidget *host = world ? world->HostWindow() : nullptr;
    QWidget *panel = world ? world->AnswerPanel() : nullptr;
    const QString number = QString::number(depth);

    // Object names are prefix + role + depth, so controls of strategies at different stack depths
    // get different names.
    m_phonetic.reset(MakeSymbolLabel(prefix + QStringLiteral("Symbol") + number, panel));
    m_phonetic->setFont(ArialAt(FontSize));
    m_phonetic->SetSymbolFontSize(FontSize);
    m_meaning.reset(MakeSymbolLabel(prefix + QStringLiteral("Trans") + number, panel));
    m_meaning->setFont(ArialAt(FontSize));
    m_meaning->SetWordWrap(true);
    m_answer.reset(MakeSymbolLabel(prefix + QStringLiteral("Name") + number, host));
    m_answer->SetLayout(TWordSymbol::TTextLayout::Top);
    for (TWordSymbol *label : {m_phonetic.get(), m_meaning.get(), m_answer.get()})
        label->SetTransparent(true);

    m_view = std::make_unique<TRichEdit3>(host);
    m_view->setObjectName(prefix + QStringLiteral("Answer") + number);
    m_view->setReadOnly(true);
    // The answer view only displays the checked answer; it never takes focus from the input box.
    m_view->SetAcceptFocus(false);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->hide();

    m_input = std::make_unique<TSpell2Memo>(host);
    m_input->setObjectName(prefix + QStringLiteral("Input") + number);
    m_input->setMaxLength(MaxInput);
    m_input->setContextMenuPolicy(Qt::NoContextMenu);
    // Keys the box does not handle go to the host window.
    m_input->SetKeyTarget(host);
    m_input->hide();
    m_keyFilter = std::make_unique<TCtrlKeyFilter>(this);
    m_input->installEventFilter(m_keyFilter.get());
}

TSpellControls::~TSpellControls()
{
    // The filter is removed first, so no key event reaches it while the controls are being torn
    // down.
    if (m_input)
        m_input->removeEventFilter(m_keyFilter.get());
    Hide();
}

void TSpellControls::Arrange()
{
    if (!m_world || !m_world->Grid() || !m_world->AnswerPanel())
        return;
    const QRect grid = m_world->Grid()->geometry();
    QWidget *panel = m_world->AnswerPanel();
    // The panel is centred on the grid's width, shifted 16 pixels right, and sits 10 pixels below
    // the grid's top. The phonetic strip fills its bottom and the meaning fills the rest.
    panel->setGeometry((grid.width() - PanelWidth) / 2 + 16, grid.top() + 10, PanelWidth, PanelHeight);
    m_phonetic->setGeometry(0, PanelHeight - PhoneticHeight, PanelWidth, PhoneticHeight);
    m_meaning->setGeometry(0, 0, PanelWidth, PanelHeight - PhoneticHeight);

    const int below = panel->y() + panel->height();
    m_answer->setGeometry(panel->x(), below + 6, PanelWidth, 40);
    // The answer view and the input box share one rectangle; SetShown never shows both at once.
    m_view->setGeometry(panel->x(), below + 45, PanelWidth, 40);
    m_input->setGeometry(panel->x(), below + 45, PanelWidth, 40);
    const QFont font = ArialAt(AnswerFontSize);
    m_answer->setFont(font);
    m_view->setFont(font);
    m_input->setFont(font);
    // Falls back to white (0xFFFFFF) when the world has no foundation.
    const quint32 background = m_world->Foundation ? m_world->Foundation->BackgroundColor() : 0xFFFFFF;
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(BottomLineStyle("QTextEdit", background));
    m_input->setFrame(false);
    m_input->setStyleSheet(BottomLineStyle("QLineEdit", background));
}

void TSpellControls::Hide()
{
    // The input box is left out here because SetShown hides it and also takes back its focus.
    for (QWidget *control :
         {static_cast<QWidget *>(m_phonetic.get()), static_cast<QWidget *>(m_meaning.get()),
          static_cast<QWidget *>(m_answer.get()), static_cast<QWidget *>(m_view.get())}) {
        if (control)
            control->hide();
    }
    SetShown(false, false, false);
    if (m_world)
        m_world->HideAnswerPanel();
}

void TSpellControls::ShowMeaning(const QString &meaning)
{
    // Font and colour are set on every call because ShowEndMessage uses the same label with
    // another size and colour.
    m_meaning->setFont(ArialAt(FontSize));
    m_meaning->SetFontColor(0x000000);
    m_meaning->SetCaption(meaning);
    m_meaning->show();
}

void TSpellControls::ShowEndMessage(const QString &message)
{
    m_meaning->setFont(ArialAt(EndFontSize));
    m_meaning->SetFontColor(WrongColour);
    m_meaning->SetCaption(message);
    m_meaning->show();
}

void TSpellControls::ShowAnswer(const TSpellCheck &check)
{
    m_view->setPlainText(check.Shown);
    QTextCursor cursor(m_view->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Arial")});
    // The whole text is first drawn in the right colour or black, then the red range, if any, is
    // merged over it.
    format.setForeground(vocamo::colorFromWin(check.Correct ? RightColour : 0x000000));
    cursor.mergeCharFormat(format);
    if (!check.Correct && check.RedLength > 0) {
        cursor.setPosition(int(check.RedStart));
        cursor.setPosition(int(check.RedStart + check.RedLength), QTextCursor::KeepAnchor);
        QTextCharFormat red;
        red.setForeground(vocamo::colorFromWin(WrongColour));
        cursor.mergeCharFormat(red);
    }
}

// The early return also covers controls whose input box was never created.
void TSpellControls::SetShown(bool answerLabel, bool answerView, bool input)
{
    if (!m_input)
        return;
    m_answer->setVisible(answerLabel);
    m_view->setVisible(answerView);
    QWidget *host = m_world ? m_world->HostWindow() : nullptr;
    // Focus is read before the box is hidden, because hiding it would move focus away. When the
    // box loses focus, it goes to the host window.
    const bool hadFocus = host && host->focusWidget() == m_input.get();
    m_input->setVisible(input);
    if (input)
        m_input->setFocus();
    else if (hadFocus)
        host->setFocus();
}

void TSpellControls::ShowPanel()
{
    if (m_world && m_world->AnswerPanel())
        m_world->AnswerPanel()->show();
}

void TSpellControls::InvalidatePanel()
{
    if (m_world && m_world->AnswerPanel())
        TTransparentPanel::InvalidateUnder(m_world->AnswerPanel());
}

QString TSpellControls::Typed() const
{
    // Blanks are trimmed here, as CheckSpelling expects a trimmed answer.
    return TCustomSymbol::TrimBlanks(m_input->text());
}

void TSpellControls::ClearInput()
{
    m_input->clear();
}
