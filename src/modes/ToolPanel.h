#pragma once

#include "modes/QueueStrategy.h"
#include "store/User.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TDecorateButton;
class TTransparentPanel1;

// The tool panel above the word grid: up to ButtonCount buttons for the top layer's
// entries, the "more" arrow, and the overflow menu with the entries that did not fit,
// ending in the layer's "more" entry. Every click (button, arrow, menu item) goes to the
// click handler with the entry's key.
class TToolPanel
{
public:
    static constexpr int ButtonCount = 50;
    static constexpr int MoreButtonTag = 0x7FFFFFFF;

    using TClick = std::function<void(int key, QWidget *source, bool ctrlDown)>;

    // The panel is a child of host.
    TToolPanel(QWidget *host, TClick click);
    ~TToolPanel();
    TToolPanel(const TToolPanel &) = delete;
    TToolPanel &operator=(const TToolPanel &) = delete;

    TTransparentPanel1 *Panel() const;
    TDecorateButton *MoreButton() const { return m_moreButton; }
    TDecorateButton *Button(int index) const;
    QMenu *OverflowMenu() const { return m_overflow.get(); }

    void SetVisible(bool visible);
    void SetGeometry(const QRect &rect);

    // Hides every button and the arrow, and shows the panel afresh.
    void ClearButtons();
    // Lays the entries out as buttons from the left; what does not fit goes to the overflow
    // menu, followed by moreEntry. An entry is greyed out when its key is in disabled.
    void Layout(const TTipList &entries, const TCommandSet &disabled, const TTip &moreEntry);
    // Greys out the buttons and overflow items (except the arrow and the more entry) of
    // the keys in disabled, and enables the others.
    void EnableFor(const TCommandSet &disabled, int moreEntryKey);
    // Appends an item for entry to the overflow menu.
    QAction *AddOverflowItem(const TTip &entry, bool enabled);
    // Pops the overflow menu up below the arrow.
    void PopupOverflow();
    // Replaces the last overflow item (the more entry) by entries, then pops the menu up.
    void ShowMoreEntries(const TTipList &entries, const TCommandSet &disabled);

    // Commands above 255 are never greyed out.
    static bool EnabledFor(const TCommandSet &disabled, int key);

private:
    QPointer<QWidget> m_host;
    TClick m_click;
    QPointer<TTransparentPanel1> m_panel;
    TDecorateButton *m_moreButton = nullptr;  // the panel's child
    std::vector<TDecorateButton *> m_buttons; // the panel's children
    std::unique_ptr<QMenu> m_overflow;
};
