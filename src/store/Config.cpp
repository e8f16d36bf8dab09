/*
 * Turns the loosely typed values of the account record into TConfig's typed settings, and maps the
 * settings dialog's items and texts to stored values. AccountInt and AccountBool accept numbers,
 * booleans and numeric texts and fall back on anything else. ApplyAccount reads every keyed field
 * through them and raises some fields to a minimum. The state and form-size helpers are plain
 * conversions with no shared state.
 */
#include "store/Config.h"

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A number that is a whole value inside the 32-bit range.
bool wholeNumber(double value, int *out)
{
    // The value is checked before the cast, because converting a non-finite or out-of-range double
    // to int is undefined. 3.0 passes, while 3.5, NaN and 3e9 are rejected.
    if (!std::isfinite(value) || value != std::trunc(value) || value < std::numeric_limits<int>::min()
        || value > std::numeric_limits<int>::max())
        return false;
    *out = static_cast<int>(value);
    return true;
}

} // namespace

int TConfig::AccountInt(const QJsonObject &userInfo, QLatin1String key, int fallback)
{
    const QJsonValue value = userInfo.value(key);
    int result = fallback;
    if (value.isDouble()) {
        // On rejection the fallback is restored explicitly, whatever wholeNumber did to result.
        if (!wholeNumber(value.toDouble(), &result))
            result = fallback;
    } else if (value.isBool()) {
        result = value.toBool() ? 1 : 0;
    } else if (value.isString()) {
        bool ok = false;
        // The text is trimmed first, so " 42 " gives 42; "4.2" and "" fail and keep the fallback.
        const int parsed = value.toString().trimmed().toInt(&ok);
        if (ok)
            result = parsed;
    }
    return result;
}

bool TConfig::AccountBool(const QJsonObject &userInfo, QLatin1String key, bool fallback)
{
    const QJsonValue value = userInfo.value(key);
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        // After the two words, a numeric text decides: "0" is false and "2" is true. Any other
        // text gives the fallback.
        bool ok = false;
        const int parsed = text.toInt(&ok);
        if (ok)
            return parsed != 0;
    }
    return fallback;
}

void TConfig::ApplyAccount(const QJsonObject &u)
{
    auto colour = [&u](const char *key, int fallback) {
        // The colour is read as int and then reinterpreted as unsigned, so -1 becomes 0xFFFFFFFF.
        return static_cast<quint32>(AccountInt(u, QLatin1String(key), fallback));
    };
    auto atLeast = [&u](const char *key, int minimum, int fallback) {
        // Values read below the minimum are raised to it, so a stored FirstLineWidth of 100 gives
        // 120. Every fallback passed here is already at or above its minimum.
        return std::max(minimum, AccountInt(u, QLatin1String(key), fallback));
    };
    auto flag = [&u](const char *key, bool fallback) { return AccountBool(u, QLatin1String(key), fallback); };
    auto number = [&u](const char *key, int fallback) { return AccountInt(u, QLatin1String(key), fallback); };

    ShowCenter = flag("User_ShowCenter", true);
    ShowExampleTrans = flag("User_ShowExampleTrans", true);
    Pronounce = flag("User_Pronounce", true);
    ShowTipPanel = flag("User_ShowTipPanel", true);
    IsUpperCase = flag("User_IsUpperCase", false);
    Examining = flag("User_Examining", false);
    ShowToolBar = flag("User_ShowToolBar", true);
    UseDeskTop = flag("User_UseDeskTop", true);
    Addition = atLeast("User_Addition", 1, 56);
    InitialState = number("User_InitialVocamoState", 1);
    DeskTopColor = colour("User_DeskTopColor", 0);
    // This value is not read from the record; each call resets it.
    StateValue4 = -30000;
    FirstLineWidth = atLeast("User_FirstLineWidth", 120, 175);
    QuestionKeyColor = colour("User_QuestionKeyColor", 888888);
    QuestionAnswerColor = colour("User_QuestionAnswerColor", 33023);
    GeneralFontSize = atLeast("User_GeneralFontSize", 13, 16);
    SecondValue = number("User_SecondValue", 1);
    FirstValue = atLeast("User_FirstValue", 1, 8);
    BookColor = colour("User_BookColor", 10987348);
    FormWidth = number("User_FormWidth", 990);
    FormHeight = number("User_FormHeight", 818);
    AlwaysShowTrans = flag("User_AlwaysShowTrans", true);
    Speed = atLeast("User_Speed", 1, 12);
}

int TConfig::StateFromItem(int item)
{
    // Item 0 is stored as 11, so ItemFromState(11) gives back 0 and items 1 to 10 pass through
    // both ways unchanged.
    return item == 0 ? 11 : item;
}

int TConfig::ItemFromState(int state)
{
    // C++ keeps the sign of the remainder, so a negative state gives a negative item, for example
    // -1 gives -1; 12 gives 1.
    return state % 11;
}

namespace {

int storedSize(const QString &text, int minimum, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // A parsed value below the minimum is raised: a width of "800" gives 920. Text that does not
    // parse, such as "abc", gives the fallback and not the minimum.
    return ok ? std::max(minimum, value) : fallback;
}

} // namespace

int TConfig::FormWidthFromText(const QString &text)
{
    return storedSize(text, 920, 990);
}

int TConfig::FormHeightFromText(const QString &text)
{
    return storedSize(text, 728, 818);
}
