#pragma once

#include "platform/gui/KeyCodes.h"

#include <array>
#include <climits>
#include <cstddef>

// The key commands of the layers and the host, each named once: a key command is the
// Windows virtual-key code + KeyOffset, and each also has one fixed 32-bit alias that
// means the same. A few commands have a second key (the keypad digits, "=" beside
// keypad +). Which layer gives a command which meaning is said where it is handled.
namespace Commands {

// Added to a raw virtual-key code by the host before anything is dispatched.
inline constexpr int KeyOffset = vocamo::kKeyCommandBase;
// A tool entry's stored id above this is the Ctrl variant of id - CtrlToolOffset.
inline constexpr int CtrlToolOffset = 600;

struct TCommand
{
    int Key;
    int Alias;
    int SecondKey = INT_MIN; // none
};

// True when code is the command's key, its second key or its alias.
constexpr bool Is(int code, const TCommand &command)
{
    return code == command.Key || code == command.Alias || code == command.SecondKey;
}

inline constexpr TCommand Backspace{10008, 2001567991};
inline constexpr TCommand Enter{10013, 1264331848};
inline constexpr TCommand Esc{10027, -714883567};
inline constexpr TCommand Space{10032, 2136127519};
inline constexpr TCommand End{10035, -1079199449};
inline constexpr TCommand Home{10036, 100788470};
inline constexpr TCommand Left{10037, 2006653847};
inline constexpr TCommand Up{10038, -190448394};
inline constexpr TCommand Right{10039, -1573680826};
inline constexpr TCommand Down{10040, -1739233532};
inline constexpr TCommand KeyA{10065, 1740462515};
inline constexpr TCommand KeyB{10066, 1245566464};
inline constexpr TCommand KeyD{10068, 335851168};
inline constexpr TCommand KeyE{10069, 1921648724};
inline constexpr TCommand KeyF{10070, -1915727529};
inline constexpr TCommand KeyH{10072, -233778614};
inline constexpr TCommand KeyI{10073, 1903453232};
inline constexpr TCommand KeyJ{10074, 1190019248};
inline constexpr TCommand KeyK{10075, -1741259785};
inline constexpr TCommand KeyL{10076, -697147506};
inline constexpr TCommand KeyP{10080, -391513236};
inline constexpr TCommand KeyQ{10081, 1910660512};
inline constexpr TCommand KeyS{10083, -1488102372};
inline constexpr TCommand KeyU{10085, -1601057597};
inline constexpr TCommand KeyV{10086, -1372991493};
inline constexpr TCommand KeyW{10087, 1229013564};
inline constexpr TCommand KeyX{10088, 126384689};
inline constexpr TCommand KeyZ{10090, -665205837};
inline constexpr TCommand F2{10113, 1151179647};
inline constexpr TCommand F3{10114, -13507771};
inline constexpr TCommand F5{10116, -1813039582};
inline constexpr TCommand Semicolon{10186, 187360367};
// Keypad + and "=".
inline constexpr TCommand Plus{10107, -387208861, 10187};
// 0..9 and keypad 0..9.
inline constexpr std::array<TCommand, 10> Digits{{
    {10048, -1585492410, 10096},
    {10049, 1624503337, 10097},
    {10050, -264605483, 10098},
    {10051, 1294770248, 10099},
    {10052, 493157362, 10100},
    {10053, 1726926454, 10101},
    {10054, 1118429722, 10102},
    {10055, 1996335572, 10103},
    {10056, -1817132752, 10104},
    {10057, 1568356961, 10105},
}};

// The digit of a digit command, -1 for any other code.
constexpr int DigitOf(int code)
{
    for (int digit = 0; digit <= 9; ++digit) {
        if (Is(code, Digits[size_t(digit)]))
            return digit;
    }
    return -1;
}

} // namespace Commands
