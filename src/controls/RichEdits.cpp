/*
 * Turns key presses in the study screens' text controls into routes and then applies them. A route
 * is a pure function of the virtual-key code and a few flags. Each control's keyPressEvent
 * computes its route and calls applyRoute, which forwards a copy of the event to a target, accepts
 * the event where needed and tells the caller whether the Qt base handler still runs. TSpell2Memo
 * also emits OnAction with the route's tag. The file also has transparent rich edits and panels
 * that leave background painting to the parent, plus helpers that repaint the area under a child
 * control.
 */
#include "RichEdits.h"

#include "platform/gui/KeyCodes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

// Whether virtualKey is the platform's code of one of keys.
bool isKeyIn(int virtualKey, std::initializer_list<Qt::Key> keys)
{
    // Each listed key is converted with no modifiers, so only the bare key code is compared.
    return std::any_of(keys.begin(), keys.end(), [virtualKey](Qt::Key key) {
        return vocamo::VirtualKeyFromQtKey(key, Qt::NoModifier) == virtualKey;
    });
}

bool isPageKey(int vk)
{
    return isKeyIn(vk, {Qt::Key_PageUp, Qt::Key_PageDown});
}

bool isLayerCommandKey(int vk)
{
    return isKeyIn(vk, {Qt::Key_Escape, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F5, Qt::Key_F6,
                        Qt::Key_F7, Qt::Key_F8, Qt::Key_F11});
}

// Trimming as the rest of the program does it: characters up to U+0020 at both ends.
bool isBlankAfterTrim(const QString &text)
{
    // An empty text counts as blank, and so does " \t\n", while " a " does not.
    for (QChar c : text) {
        if (c.unicode() > 0x20)
            return false;
    }
    return true;
}

// Processes the key the routing decided on: forwards it and tells whether the control
// should still handle it itself.
bool applyRoute(const KeyRoute &route, QWidget *target, QKeyEvent *event)
{
    switch (route.kind) {
    case KeyRoute::Kind::Normal: return true;
    // The original event is accepted after its copy was delivered, so it does not also propagate
    // to the parent widget.
    case KeyRoute::Kind::Forward:
        ForwardKeyEvent(target, event);
        event->accept();
        return false;
    // Acceptance is left to the base handler that runs after the copy was delivered.
    case KeyRoute::Kind::ForwardAndProcess: ForwardKeyEvent(target, event); return true;
    // An action is neither forwarded nor processed; the caller emits the action itself.
    case KeyRoute::Kind::Action: event->accept(); return false;
    }
    // Only a Kind value outside the enum reaches this line, and it is treated like Normal.
    return true;
}

void makeTransparent(QWidget *viewport, bool on)
{
    // Both settings are needed: autoFillBackground would paint the palette colour, and
    // WA_NoSystemBackground keeps the system from clearing the area first.
    viewport->setAutoFillBackground(!on);
    viewport->setAttribute(Qt::WA_NoSystemBackground, on);
}

} // namespace

KeyRoute RichEdit3KeyRoute(int virtualKey, bool hasKeyTarget)
{
    // Without a key target the default route (Normal, no target, tag 0) leaves every key to the
    // view.
    if (!hasKeyTarget)
        return {};
    // Every other key gets Forward, so the view never handles it itself and it reaches only the
    // target.
    const bool alsoProcess = isPageKey(virtualKey) || isKeyIn(virtualKey, {Qt::Key_A, Qt::Key_C});
    return {alsoProcess ? KeyRoute::Kind::ForwardAndProcess : KeyRoute::Kind::Forward, KeyRoute::Target::Key,
            0};
}

KeyRoute RelativeKeyRoute(int virtualKey, bool hasCommandTarget, bool hasPageTarget)
{
    // Page keys are checked first. With no page target they fall to the command check, whose list
    // does not hold them, so they stay Normal and scroll the control.
    if (hasPageTarget && isPageKey(virtualKey))
        return {KeyRoute::Kind::Forward, KeyRoute::Target::Page, 0};
    if (hasCommandTarget && isLayerCommandKey(virtualKey))
        return {KeyRoute::Kind::Forward, KeyRoute::Target::Command, 0};
    return {};
}

KeyRoute Spell2KeyRoute(int virtualKey, bool hasKeyTarget, bool hasAction, bool trimmedTextEmpty)
{
    if (!hasKeyTarget)
        return {};
    // These four are forwarded even when no action receiver is connected; the action keys below
    // also need hasAction.
    if (isKeyIn(virtualKey, {Qt::Key_Escape, Qt::Key_F1, Qt::Key_F7, Qt::Key_F8}))
        return {KeyRoute::Kind::Forward, KeyRoute::Target::Key, 0};
    if (!hasAction)
        return {};
    if (isKeyIn(virtualKey, {Qt::Key_Return}))
        return {KeyRoute::Kind::Action, KeyRoute::Target::None, 1};
    if (isKeyIn(virtualKey, {Qt::Key_F2}))
        return {KeyRoute::Kind::Action, KeyRoute::Target::None, 2};
    // Left and Right become an action only on a blank answer, so with text in the box they still
    // move the caret.
    if (trimmedTextEmpty && isKeyIn(virtualKey, {Qt::Key_Left, Qt::Key_Right}))
        return {KeyRoute::Kind::Action, KeyRoute::Target::None, 0};
    return {};
}

void ForwardKeyEvent(QWidget *target, const QKeyEvent *event)
{
    if (!target)
        return;
    // The clone is an independent event that starts unaccepted, and unique_ptr frees it after the
    // synchronous sendEvent returns.
    std::unique_ptr<QKeyEvent> copy(static_cast<QKeyEvent *>(event->clone()));
    copy->setAccepted(false);
    QCoreApplication::sendEvent(target, copy.get());
}

// --- TTransparentRichEdit --------------------------------------------------------------

TTransparentRichEdit::TTransparentRichEdit(QWidget *parent) : QTextEdit(parent)
{
    SetTransparent(true);
}

void TTransparentRichEdit::SetTransparent(bool on)
{
    if (on == m_transparent)
        return;
    m_transparent = on;
    makeTransparent(viewport(), on);
    viewport()->update();
}

// --- TRichEdit3 -------------------------------------------------------------------------

TRichEdit3::TRichEdit3(QWidget *parent) : TTransparentRichEdit(parent)
{
    // Keeps the initial policy so that SetAcceptFocus(true) has something to restore even before
    // any refusal.
    m_focusPolicy = focusPolicy();
}

void TRichEdit3::SetAcceptFocus(bool accept)
{
    if (accept == m_acceptFocus)
        return;
    m_acceptFocus = accept;
    if (accept) {
        setFocusPolicy(m_focusPolicy);
    } else {
        // The policy in force at the moment of refusal is what a later accept restores.
        m_focusPolicy = focusPolicy();
        setFocusPolicy(Qt::NoFocus);
    }
}

void TRichEdit3::keyPressEvent(QKeyEvent *event)
{
    // m_keyTarget is a QPointer, so a deleted target reads as null and the route falls back to
    // Normal.
    const KeyRoute route = RichEdit3KeyRoute(vocamo::VirtualKeyFromEvent(event), m_keyTarget);
    if (applyRoute(route, m_keyTarget, event))
        TTransparentRichEdit::keyPressEvent(event);
}

void TRichEdit3::mousePressEvent(QMouseEvent *event)
{
    // The base handler runs first, so caret placement and selection are done before either signal
    // is emitted.
    TTransparentRichEdit::mousePressEvent(event);
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const QString target = anchorAt(point);
        if (!target.isEmpty())
            emit OnLinkClick(target);
        else
            emit OnWordClick(0, point);
    } else if (event->button() == Qt::RightButton) {
        emit OnWordClick(1, point);
    }
}

void TRichEdit3::focusInEvent(QFocusEvent *event)
{
    // Refused focus: no caret, no selection highlight, nothing the base would start.
    if (!m_acceptFocus) {
        event->ignore();
        return;
    }
    TTransparentRichEdit::focusInEvent(event);
}

// --- TRelativeRichEdit / TSubjectMemo --------------------------------------------------

namespace {

// Shared by the two controls with command and page targets; true when the control should
// process the key itself.
bool routeRelative(QWidget *commandTarget, QWidget *pageTarget, QKeyEvent *event)
{
    const KeyRoute route =
        RelativeKeyRoute(vocamo::VirtualKeyFromEvent(event), commandTarget != nullptr, pageTarget != nullptr);
    // A command route and a Normal route both take the command target; for Normal, applyRoute does
    // not use it.
    QWidget *target = route.target == KeyRoute::Target::Page ? pageTarget : commandTarget;
    return applyRoute(route, target, event);
}

} // namespace

TRelativeRichEdit::TRelativeRichEdit(QWidget *parent) : QTextEdit(parent) {}

void TRelativeRichEdit::keyPressEvent(QKeyEvent *event)
{
    if (routeRelative(m_commandTarget, m_pageTarget, event))
        QTextEdit::keyPressEvent(event);
}

TSubjectMemo::TSubjectMemo(QWidget *parent) : QPlainTextEdit(parent) {}

void TSubjectMemo::keyPressEvent(QKeyEvent *event)
{
    if (routeRelative(m_commandTarget, m_pageTarget, event))
        QPlainTextEdit::keyPressEvent(event);
}

// --- TSpell2Memo ------------------------------------------------------------------------

TSpell2Memo::TSpell2Memo(QWidget *parent) : QLineEdit(parent) {}

void TSpell2Memo::keyPressEvent(QKeyEvent *event)
{
    // Checked on every key press, so connecting or disconnecting a handler changes the routing at
    // once.
    const bool hasAction = isSignalConnected(QMetaMethod::fromSignal(&TSpell2Memo::OnAction));
    const KeyRoute route =
        Spell2KeyRoute(vocamo::VirtualKeyFromEvent(event), m_keyTarget, hasAction, isBlankAfterTrim(text()));
    if (!applyRoute(route, m_keyTarget, event)) {
        if (route.kind == KeyRoute::Kind::Action) {
            // Tag is set before the emit so that a handler reading sender->Tag sees why it was
            // called.
            Tag = route.tag;
            emit OnAction(this);
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
    // What the box does not use stays in it: only Esc, F1, F7 and F8 go on to the host (the
    // route above). A key the line edit ignored would otherwise reach the window's routing
    // (Ctrl+P opening the drill, which shows the answer; F5 reloading).
    event->accept();
}

// --- Transparent panels -----------------------------------------------------------------

namespace {

void makePanelTransparent(QWidget *panel)
{
    panel->setAutoFillBackground(false);
    panel->setAttribute(Qt::WA_NoSystemBackground);
}

} // namespace

TTransparentPanel1::TTransparentPanel1(QWidget *parent) : QWidget(parent)
{
    makePanelTransparent(this);
}

void TTransparentPanel1::paintEvent(QPaintEvent *)
{
    // Draws nothing: the parent's painting shows through.
}

TTransparentPanel::TTransparentPanel(QWidget *parent) : QWidget(parent)
{
    makePanelTransparent(this);
}

void TTransparentPanel::paintEvent(QPaintEvent *) {}

void TTransparentPanel::InvalidateUnder(QWidget *control)
{
    if (!control)
        return;
    // The geometry is in the parent's coordinates, so updating that rectangle on the parent
    // repaints what shows through the control; a control without a parent repaints only itself.
    if (QWidget *owner = control->parentWidget())
        owner->update(control->geometry());
    else
        control->update();
}

void TTransparentPanel::SetShownAndInvalidate(QWidget *control, bool on)
{
    // isHidden() reflects only an explicit hide, so a control that is not hidden counts as shown
    // even under a hidden parent; no visibility change means no repaint.
    if (!control || !control->isHidden() == on)
        return;
    control->setVisible(on);
    InvalidateUnder(control);
}
