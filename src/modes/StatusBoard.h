#pragma once

#include "store/User.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

class TUser;
class TWordSymbol;

// The host's named controls and their stored layout: the status labels ("提示" + name)
// around the word grid, the decoration lines, the title labels and the text views. The
// labels show the layers' status texts; one label at a time can flash (grey for one host
// tick, then its own colour again).
class TStatusBoard
{
public:
    static constexpr quint32 FlashColor = 0x808080;
    static constexpr quint32 RestoreColor = 0x666666;
    // The twelve status labels, "提示" + name, in registration order.
    static const QStringList &StatusNames();

    // The controls are children of host (which outlives the board); the board frees them.
    explicit TStatusBoard(QWidget *host);
    ~TStatusBoard();
    TStatusBoard(const TStatusBoard &) = delete;
    TStatusBoard &operator=(const TStatusBoard &) = delete;

    // Makes the decoration lines and the status labels.
    void CreateStatusLabels();
    void RegisterControl(const QString &name, QWidget *control);
    QWidget *Control(const QString &name) const;
    const std::vector<std::pair<QString, QPointer<QWidget>>> &Controls() const { return m_controls; }
    TWordSymbol *StatusLabel(const QString &shortName) const;

    // Reloads the user's layout (none: only the status labels' defaults).
    void LoadLayoutElements(TUser *user);
    TInterfaceObject *Element(const QString &name) const;
    const TLayout &LayoutElements() const { return m_layout; }

    // Status label by its short name (without "提示"); width -1 = the stored width.
    void SetStatus(const QString &name, const QString &text, int width = -1);
    // Places the decoration lines and the status labels around the grid.
    void ArrangeStatus(const QRect &grid);
    // Gives every control of the layout its stored place, font and colours and shows the
    // registered controls (the word-list panels stay as they are).
    void ApplyLayout();

    // The label of the short name flashes at the next tick.
    void StartFlash(const QString &name);
    bool FlashPending() const { return m_flashPending; }
    // One host tick of a pending flash.
    void FlashTick();

private:
    void setStatusColour(const QString &name, quint32 colour);

    QPointer<QWidget> m_host;
    std::vector<std::pair<QString, QPointer<QWidget>>> m_controls;
    TLayout m_layout;
    bool m_flashPending = false;
    int m_flashTicks = 0;
    QString m_flashName;
};
