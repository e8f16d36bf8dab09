#pragma once

#include <vector>

// How a page of words is split into screens that fit the grid: heights are the measured
// row heights of the words in page order; the result is the number of words of each
// screen, in order (one empty screen for a page without words). Each row takes its height
// plus `gap` pixels (one between word rows), so a screen of k words whose heights sum to S
// fits while S + k * gap <= gridHeight; a word taller than the grid gets a screen of its own.
std::vector<int> SplitIntoScreens(const std::vector<int> &heights, int gridHeight, int gap = 1);
