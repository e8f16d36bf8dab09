/*
 * Copies a stored screen element's position, size, font size and colours onto the widget attached
 * to it, both when the element is first attached and each time one property changes. applyLook
 * chooses how the look is applied: symbol labels take raw colour values through their own setters,
 * and top-level windows take them as converted palette colours. Any other control gets only its
 * geometry.
 */
#include "controls/ElementLayout.h"

#include "controls/Symbols.h"
#include "platform/gui/Colors.h"
#include "store/User.h"
#include "store/Word.h"

#include <QWidget>

#include <algorithm>

namespace ElementLayout {

namespace {

void applyLook(const TInterfaceObject &element, QWidget *control)
{
    // A font size of 0 or less keeps the control's current font.
    if (auto *symbol = qobject_cast<TCustomSymbol *>(control)) {
        if (element.FontSize > 0) {
            QFont font = symbol->font();
            font.setPointSize(element.FontSize);
            symbol->setFont(font);
        }
        symbol->SetFontColor(quint32(element.FontColor));
        symbol->SetColor(quint32(element.Color));
    } else if (control->isWindow()) {
        if (element.FontSize > 0) {
            QFont font = control->font();
            font.setPointSize(element.FontSize);
            control->setFont(font);
        }
        QPalette palette = control->palette();
        // Stored colours are Windows-style values, so they are converted before going into the
        // palette.
        palette.setColor(QPalette::Window, vocamo::colorFromWin(quint32(element.Color)));
        palette.setColor(QPalette::WindowText, vocamo::colorFromWin(quint32(element.FontColor)));
        control->setPalette(palette);
    }
}

} // namespace

void Apply(TInterfaceObject &element, QWidget *control)
{
    // The element is attached even when control is null, which replaces any control attached
    // before.
    element.Control = control;
    if (!control)
        return;
    control->setGeometry(element.Left, element.Top, element.Width, element.Height);
    applyLook(element, control);
}

void SetProperty(TInterfaceObject &element, int number, int value)
{
    // The value is stored first, so the clamps and moves below read the new value.
    element.SetProperty(number, value);
    auto *control = qobject_cast<QWidget *>(element.Control.data());
    if (!control)
        return;
    const bool window = control->isWindow();
    if (window) {
        // The clamp runs for every property number, so setting a window's left also raises a
        // stored width of 500 to 712.
        element.Width = std::max(MinFormWidth, element.Width);
        element.Height = std::max(MinFormHeight, element.Height);
    }
    switch (number) {
    // Only the changed coordinate is taken from the element, and the other keeps the control's
    // current value.
    case 1: control->move(element.Left, control->y()); break;
    case 2: control->move(control->x(), element.Top); break;
    case 3: control->resize(element.Width, control->height()); break;
    case 4: control->resize(control->width(), element.Height); break;
    // Properties 5 to 7 need no geometry change; applyLook below shows them.
    default: break;
    }
    applyLook(element, control);
    if (window)
        control->update();
}

} // namespace ElementLayout
