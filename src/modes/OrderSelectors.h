#pragma once

#include <QRect>

#include <functional>

class TAdoChannel;
class TConfig;
class TMarovekChoiceList;
class TQuestion;
class TSuite;

// The slot of the hint list among the ordering selectors.
inline constexpr int OrderHintSlot = 999;

// Fills the ordering selectors of the material of `owner` (a question of a material whose
// items are put in order): for item c in number order the list listFor(c), placed at
// bounds(c, false): a given item shows its letter, the others offer every letter that is not
// given and show the chosen letter (in the answer colour, the key colour once marked right)
// or the item's number; then the hint list listFor(OrderHintSlot) at bounds(count, true):
// "点击序号选择" while answering, "答案：" and the letters in order once marked.
void FillOrderSelectors(TAdoChannel &channel, TSuite &suite, const TQuestion &owner, const TConfig &config,
                        const std::function<TMarovekChoiceList *(int slot)> &listFor,
                        const std::function<QRect(int slot, bool hint)> &bounds);
