#pragma once

#include <QIcon>
#include <QString>

// The program's own icons, drawn as SVG (Qt resources under ":/icons"): one stroke style,
// 24 x 24, dark strokes for the book colours of the tool bar.

// The resource of a tool-bar button's image, by the button's object name ("btnUser" gives
// ":/icons/toolbar/user-switch.svg"); empty for a name that is not a tool-bar button.
QString ToolIconPath(const QString &buttonName);
// That image as an icon, sharp at every size; a null icon for an unknown name.
QIcon ToolIcon(const QString &buttonName);
// The program's icon (window, notification area, about box).
QIcon ProgramIcon();
