/*
 * Computes a word's next ability after a marking: each period of lateness past the current ability
 * is subtracted, the mark's value is added, and the result is kept at 1 or more. From copies the
 * values from a TConfig together with the account's speed.
 */
#include "store/AbilityRule.h"

#include "store/Config.h"

#include <algorithm>
#include <cmath>

TAbilitySettings TAbilitySettings::From(const TConfig &config, int speed)
{
    return TAbilitySettings{speed, config.InitialState, config.FirstValue, config.SecondValue,
                            config.Addition};
}

int NextAbility(const TAbilityState &state, int mark, const TAbilitySettings &settings, double now)
{
    if (mark == 0)
        mark = settings.InitialState;

    // Worked example: Speed 12 gives a period of 0.50004, and StudyTime 100 with now 103 gives
    // trunc(5.9995) = 5. An ability of 3 is then over by 2, leaving 1, and mark 1 with FirstValue
    // 8 yields 9.
    const double period = std::max(1, settings.Speed) * 0.04167;
    const double elapsed = std::trunc((now - state.StudyTime) / period);
    const double over = std::max(0.0, elapsed - state.Ability);
    double ability = std::max(0.0, state.Ability - over);

    switch (mark) {
    case 0:
    case 1: ability += settings.FirstValue; break;
    case 2: ability += settings.SecondValue; break;
    case 11: ability += settings.Addition; break;
    default: ability = 1; break;
    }
    // On the first marking of a word in category 31 or 32, mark 1 replaces the sum with Addition
    // outright.
    if (state.StudyCount == 0 && (state.CategoryId == 31 || state.CategoryId == 32) && mark == 1)
        ability = settings.Addition;

    // Clamping to the int range before the cast keeps the conversion from overflowing.
    return static_cast<int>(std::clamp(ability, 1.0, 2147483647.0));
}
