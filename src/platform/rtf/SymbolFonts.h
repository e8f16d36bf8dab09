#pragma once

#include <QString>

namespace vocamo {

// Fonts whose bytes are pictures rather than letters (\fcharset2): the Symbol font
// (Greek, mathematics, bullets) and the dingbat fonts (Wingdings and its kin).
enum class SymbolFont { Symbol, Dingbats };

inline constexpr char16_t kBullet = 0x2022;

// Which kind of picture font a font of the symbol character set is, by its name.
SymbolFont symbolFontFor(const QString &family);

// The Unicode character the byte shows in such a font; U+FFFD where it shows nothing.
char16_t symbolCharacter(SymbolFont font, unsigned char byte);

// Word processors write a picture font's byte B as the private-use character
// U+F000 + B; this gives the character it shows (0 when `c` is not such a character).
char16_t symbolCharacterFromPrivateUse(SymbolFont font, char16_t c);

inline bool isPrivateUse(char16_t c)
{
    return c >= 0xE000 && c <= 0xF8FF;
}

} // namespace vocamo
