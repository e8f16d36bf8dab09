/*
 * Builds the dialogs' "宋体" font at a pixel size; the first call also maps that family to the Noto
 * CJK serif and sans fonts.
 */
#include "DialogFonts.h"

#include <QStringList>

QFont SongFont(int pixelSize)
{
    // The static initialiser runs on the first call only, so the substitution is registered once.
    static const bool mapped = [] {
        QFont::insertSubstitutions(QStringLiteral("宋体"),
                                   {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
        return true;
    }();
    Q_UNUSED(mapped);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixelSize);
    return font;
}
