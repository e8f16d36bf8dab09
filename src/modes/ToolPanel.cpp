/*
 * Lays a row of tool buttons and a "more" arrow over a transparent panel on the host, and puts the
 * entries that do not fit into an overflow menu. The constructor makes a fixed pool of ButtonCount
 * hidden buttons; Layout gives entries to buttons from the left until the width runs out, and the
 * rest, then the layer's "more" entry, become menu items. Every button, the arrow and each menu
 * item call the same click handler with the entry's key, the clicked widget (none for menu items)
 * and whether Ctrl was held. EnableFor and ShowMoreEntries rework the laid-out state in place.
 */
#include "modes/ToolPanel.h"

#include "controls/RichEdits.h"
#include "controls/Symbols.h"
#include "store/Word.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>

namespace {

bool CtrlDown()
{
    return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

} // namespace

TToolPanel::TToolPanel(QWidget *host, TClick click) : m_host(host), m_click(std::move(click))
{
    // Height 24 holds the 22-pixel buttons placed at y 1; the arrow and buttons are children of
    // this panel and are deleted with it.
    m_panel = new TTransparentPanel1(host);
    m_panel->resize(m_panel->width(), 24);
    m_panel->hide();
    m_moreButton = new TDecorateButton(m_panel);
    m_moreButton->setGeometry(0, 3, 10, 15);
    m_moreButton->SetCaption(QStringLiteral("▾"));
    m_moreButton->setToolTip(QStringLiteral("显示更多提示"));
    m_moreButton->SetTag(MoreButtonTag);
    m_moreButton->SetHostPanel(m_panel);
    m_moreButton->SetHostWindow(host);
    m_moreButton->hide();
    QObject::connect(m_moreButton, &TCustomSymbol::OnClick, m_moreButton,
                     [this] { m_click(MoreButtonTag, m_moreButton, CtrlDown()); });
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new TDecorateButton(m_panel);
        button->SetAutoSize(false);
        button->SetAlignment(TCustomSymbol::TAlignment::Center);
        button->SetLayout(TCustomSymbol::TTextLayout::Center);
        button->SetTransparent(true);
        QFont font = button->font();
        font.setPointSize(9);
        button->setFont(font);
        // Caption, tag and 17-pixel spacing are placeholders until Layout sets each visible
        // button's text, key and width.
        button->setGeometry(17 * i, 1, 16, 22);
        button->SetCaption(QStringLiteral("(F1)帮助"));
        button->SetTag(112);
        button->SetHostPanel(m_panel);
        button->SetHostWindow(host);
        button->hide();
        QObject::connect(button, &TCustomSymbol::OnClick, button,
                         [this, button] { m_click(button->Tag(), button, CtrlDown()); });
        m_buttons.push_back(button);
    }
    m_overflow = std::make_unique<QMenu>();
}

TToolPanel::~TToolPanel()
{
    // The menu goes first; deleting the panel deletes the arrow and buttons with it, and if the
    // host already deleted the panel the QPointer is null and nothing is deleted.
    m_overflow.reset();
    delete m_panel.data(); // with the arrow and the buttons
}

TTransparentPanel1 *TToolPanel::Panel() const
{
    return m_panel;
}

TDecorateButton *TToolPanel::Button(int index) const
{
    return index >= 0 && index < int(m_buttons.size()) ? m_buttons[size_t(index)] : nullptr;
}

void TToolPanel::SetVisible(bool visible)
{
    m_panel->setVisible(visible);
}

void TToolPanel::SetGeometry(const QRect &rect)
{
    m_panel->setGeometry(rect);
}

bool TToolPanel::EnabledFor(const TCommandSet &disabled, int key)
{
    // Keys outside 0..255 are never looked up in disabled and always count as enabled.
    return key < 0 || key > 255 || !disabled.test(size_t(key));
}

void TToolPanel::ClearButtons()
{
    m_moreButton->hide();
    for (TDecorateButton *button : m_buttons)
        button->hide();
    // The panel is hidden and shown again, then updated, so it is redrawn without the hidden
    // buttons.
    m_panel->hide();
    m_panel->show();
    m_panel->update();
}

void TToolPanel::Layout(const TTipList &entries, const TCommandSet &disabled, const TTip &moreEntry)
{
    // Only the menu is cleared; buttons past those laid out now keep their old state, so
    // ClearButtons comes before Layout.
    m_overflow->clear();
    const int panelWidth = m_panel->width();
    int x = 0;
    size_t index = 0;
    bool overflowing = false;
    for (const TTip &entry : entries) {
        if (!overflowing && index < m_buttons.size()) {
            TDecorateButton *button = m_buttons[index];
            const int width = QFontMetrics(button->font()).horizontalAdvance(entry.Title) + 6;
            // The extra 18 pixels keep room for the 10-pixel arrow after the button; with a
            // 300-pixel panel at x 250, a 40-pixel entry needs 308 and goes to the menu.
            if (x + width + 18 < panelWidth) {
                button->SetCaption(entry.Title);
                button->setToolTip(entry.Caption);
                button->SetTag(entry.Key);
                button->setEnabled(EnabledFor(disabled, entry.Key));
                button->setGeometry(x, 1, width, 22);
                button->show();
                x += width + 2;
                ++index;
                continue;
            }
        }
        // Once one entry overflows, all later entries go to the menu too, even narrower ones, so
        // the order is kept; the arrow sits where the first one would have gone.
        if (!overflowing) {
            overflowing = true;
            m_moreButton->move(x, 3);
        }
        AddOverflowItem(entry, EnabledFor(disabled, entry.Key));
    }
    if (!overflowing)
        m_moreButton->move(x, 3);
    m_moreButton->show();
    // The "more" entry is always the last menu item and always enabled; ShowMoreEntries depends on
    // it being last.
    AddOverflowItem(moreEntry, true);
}

void TToolPanel::EnableFor(const TCommandSet &disabled, int moreEntryKey)
{
    for (TDecorateButton *button : m_buttons) {
        if (button->Tag() != MoreButtonTag)
            button->setEnabled(EnabledFor(disabled, button->Tag()));
    }
    // Menu items carry their key in data(), set by AddOverflowItem, which is how they are matched
    // against disabled here.
    for (QAction *item : m_overflow->actions()) {
        const int key = item->data().toInt();
        if (key != moreEntryKey)
            item->setEnabled(EnabledFor(disabled, key));
    }
}

QAction *TToolPanel::AddOverflowItem(const TTip &entry, bool enabled)
{
    QAction *item = m_overflow->addAction(entry.Title);
    item->setToolTip(entry.Caption);
    item->setStatusTip(entry.Caption);
    item->setData(entry.Key);
    item->setEnabled(enabled);
    const int key = entry.Key;
    // The key is captured by value and the item is the connection's context, so the connection
    // ends when the item is deleted.
    QObject::connect(item, &QAction::triggered, item, [this, key] { m_click(key, nullptr, CtrlDown()); });
    return item;
}

void TToolPanel::PopupOverflow()
{
    // The panel's position is in host coordinates, so panel plus arrow position, dropped by the
    // arrow's height, is mapped through the host to a global point.
    QPoint at = m_panel->pos() + m_moreButton->pos() + QPoint(0, m_moreButton->height());
    if (m_host)
        at = m_host->mapToGlobal(at);
    m_overflow->popup(at);
}

void TToolPanel::ShowMoreEntries(const TTipList &entries, const TCommandSet &disabled)
{
    const QList<QAction *> items = m_overflow->actions();
    if (!items.isEmpty()) {
        QAction *last = items.last();
        m_overflow->removeAction(last);
        // The removed item is deleted later, so removing it while its own triggered signal is
        // being handled is not a problem.
        last->deleteLater();
    }
    for (const TTip &entry : entries)
        AddOverflowItem(entry, EnabledFor(disabled, entry.Key));
    PopupOverflow();
}
