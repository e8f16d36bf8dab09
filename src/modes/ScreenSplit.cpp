/*
 * Gives each screen the row count that fits the grid height. Example with gridHeight 62 and gap 1:
 * heights {30, 30, 30} give {2, 1}, since the third row fails 62 - 2 < 90.
 */
#include "modes/ScreenSplit.h"

std::vector<int> SplitIntoScreens(const std::vector<int> &heights, int gridHeight, int gap)
{
    std::vector<int> screens;
    int sum = 0;
    for (const int h : heights) {
        const int k = screens.empty() ? 0 : screens.back();
        if (screens.empty() || gridHeight - k * gap < h + sum || h > gridHeight) {
            screens.push_back(0);
            sum = 0;
        }
        ++screens.back();
        sum += h;
    }
    if (screens.empty())
        screens.push_back(0);
    return screens;
}
