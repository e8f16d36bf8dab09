/*
 * Maps tool-bar button object names to SVG resource paths and builds icons from them. The resource
 * bundle sits in a static library, so it is registered lazily on the first icon request.
 * ToolIconPath is a plain lookup and needs no registration; ToolIcon and ProgramIcon register
 * before they load anything.
 */
#include "shell/ShellIcons.h"

#include <QHash>

// The resources live in a static library: registered by hand, once.
static void registerShellIcons()
{
    // The function-local static's initialiser runs Q_INIT_RESOURCE exactly once, and C++ makes
    // that first run thread-safe, however many icons are requested.
    static const bool registered = [] {
        Q_INIT_RESOURCE(shell_icons);
        return true;
    }();
    Q_UNUSED(registered);
}

QString ToolIconPath(const QString &buttonName)
{
    // The keys are exact, case-sensitive object names, and a name not listed yields an empty image
    // name.
    static const QHash<QString, QString> images = {
        {QStringLiteral("btnUser"), QStringLiteral("user-switch")},
        {QStringLiteral("SpeedButton3"), QStringLiteral("add-words")},
        {QStringLiteral("frSpeedButton2"), QStringLiteral("study-words")},
        {QStringLiteral("frSpeedButton3"), QStringLiteral("sentences")},
        {QStringLiteral("frSpeedButton5"), QStringLiteral("speaking")},
        {QStringLiteral("frSpeedButton6"), QStringLiteral("reading")},
        {QStringLiteral("frSpeedButton7"), QStringLiteral("writing")},
        {QStringLiteral("frSpeedButton8"), QStringLiteral("exercises")},
        {QStringLiteral("btnFirst"), QStringLiteral("page-first")},
        {QStringLiteral("btnPrior"), QStringLiteral("page-prior")},
        {QStringLiteral("btnNext"), QStringLiteral("page-next")},
        {QStringLiteral("btnLast"), QStringLiteral("page-last")},
        {QStringLiteral("frSpeedButton13"), QStringLiteral("statistics")},
        {QStringLiteral("btnBookSetup"), QStringLiteral("book-setup")},
        {QStringLiteral("frSpeedButton16"), QStringLiteral("hot-keys")},
        {QStringLiteral("btnReturn"), QStringLiteral("window-size")},
        {QStringLiteral("frSpeedButton17"), QStringLiteral("user-setup")},
        {QStringLiteral("frSpeedButton18"), QStringLiteral("manual")},
        {QStringLiteral("SpeedButton2"), QStringLiteral("exit")},
    };
    const QString image = images.value(buttonName);
    // For example, "btnNext" gives ":/icons/toolbar/page-next.svg", while an unknown name gives an
    // empty string rather than a path to a missing file.
    return image.isEmpty() ? QString() : QStringLiteral(":/icons/toolbar/%1.svg").arg(image);
}

QIcon ToolIcon(const QString &buttonName)
{
    registerShellIcons();
    const QString path = ToolIconPath(buttonName);
    // An empty path gives a null icon, so callers can test isNull for unknown buttons.
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QIcon ProgramIcon()
{
    registerShellIcons();
    return QIcon(QStringLiteral(":/icons/org.vocamo.Vocamo.svg"));
}
