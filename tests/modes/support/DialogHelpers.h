#pragma once

// Helpers for driving modal dialogs in tests: act on the next modal dialog of a type once it
// is up, and keep a picture of a dialog for a person to look at.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QTimer>

#include <functional>

// Runs action on the first modal dialog of type T as soon as one is shown (polling every
// 10 ms, at most 10 s); the action must close it.
template <typename T> void WhenModal(std::function<void(T *)> action, int triesLeft = 1000)
{
    QTimer::singleShot(10, qApp, [action, triesLeft] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            dialog && dialog->isVisible())
            action(dialog);
        else if (triesLeft > 0)
            WhenModal<T>(action, triesLeft - 1);
    });
}

// The widget as a picture under <build>/screenshots/<name>.png.
inline bool SaveDialogScreenshot(QWidget *widget, const QString &name)
{
    const QString bin = qEnvironmentVariable("VOCAMO_BIN_DIR");
    const QString folder = bin.isEmpty() ? QDir::currentPath() + QStringLiteral("/screenshots")
                                         : QDir(bin).absoluteFilePath(QStringLiteral("../screenshots"));
    return QDir().mkpath(folder)
           && widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
