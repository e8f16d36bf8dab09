#pragma once

class TConfig;

// The settings the memorisation rule reads. The defaults are those of an account without
// settings.
struct TAbilitySettings
{
    int Speed = 12;       // hours in one period (User_Speed of the account); below 1 counts as 1
    int InitialState = 1; // the mark that mark 0 stands for
    int FirstValue = 8;   // ability added for mark 1
    int SecondValue = 1;  // ability added for mark 2
    int Addition = 56;    // ability added for mark 11; the first ability of a new spelling or
                          // dictation word marked 1

    // InitialState, FirstValue, SecondValue and Addition of config with the given speed.
    static TAbilitySettings From(const TConfig &config, int speed);
};

// A word's memorisation state as the rule reads it.
struct TAbilityState
{
    int Ability = 0;      // periods the word stays known
    double StudyTime = 0; // day number of its last marking
    int StudyCount = 0;   // markings so far
    int CategoryId = 0;   // study track: 31 spelling, 32 dictation
};

// The memorisation rule: the ability a word in `state` gets for `mark` (1, 2, 11; 0 takes
// InitialState; any other mark starts over at 1) at the moment `now` (a day number).
// A word reviewed within its ability keeps it, and each period of lateness beyond it costs
// one; then the mark's value is added. The result is at least 1.
int NextAbility(const TAbilityState &state, int mark, const TAbilitySettings &settings, double now);
