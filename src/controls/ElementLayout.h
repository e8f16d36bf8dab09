#pragma once

class QWidget;
class TInterfaceObject;

// How a screen element of the stored layout (store/User.h) reaches the control it names.
namespace ElementLayout {

// A window (the host form) is never made smaller than this.
inline constexpr int MinFormWidth = 712;
inline constexpr int MinFormHeight = 718;

// Attaches the element to control and gives the control its place and size; a symbol
// label or a window also gets the colour, font size and font colour.
void Apply(TInterfaceObject &element, QWidget *control);

// Stores property number (1 left, 2 top, 3 width, 4 height, 5 colour, 6 font size, 7 font
// colour) of the element. With a control attached: a window's stored width and height are
// raised to at least MinFormWidth x MinFormHeight, properties 1 to 4 move or size the
// control, a symbol label or a window takes the colours and font again, and a window is
// repainted.
void SetProperty(TInterfaceObject &element, int number, int value);

} // namespace ElementLayout
