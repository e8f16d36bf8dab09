/*
 * Fills the choice-list controls for a material whose items the learner puts in order. Each item,
 * in number order, gets the next consecutive slot from listFor and is positioned through bounds. A
 * final hint list then goes in OrderHintSlot, placed after the last filled slot. The suite's
 * marked state decides whether labels are locked, which colour an answer shows in, and whether the
 * hint shows the key letters.
 */
#include "modes/OrderSelectors.h"

#include "controls/Choices.h"
#include "exam/LayoutRules.h"
#include "exam/PaperRecords.h"
#include "exam/Question.h"
#include "store/Config.h"

#include <algorithm>
#include <vector>

namespace {

constexpr quint32 kPurple = 0x800080;
constexpr quint32 kTeal = 0x808000;

} // namespace

void FillOrderSelectors(TAdoChannel &channel, TSuite &suite, const TQuestion &owner, const TConfig &config,
                        const std::function<TMarovekChoiceList *(int slot)> &listFor,
                        const std::function<QRect(int slot, bool hint)> &bounds)
{
    std::vector<int> given;
    // The key letters of the items that are given are collected here; later they are left out of
    // every selectable list.
    for (const TMaterialItem &item : GivenItems(channel, owner.MaterialID))
        given.push_back(item.KeyIndex);
    QString keys;
    int c = 0;
    for (const TMaterialItem &item : ItemsByNumber(channel, owner.MaterialID)) {
        // The key letter is appended before the question lookup, so the answer string also holds
        // items whose question is not in the suite, although those items get no slot.
        keys += AnswerLetter(item.KeyIndex);
        TQuestion *q = suite.QuestionByID(item.QuestionID);
        if (!q)
            continue;
        TMarovekChoiceList *list = listFor(c);
        TChoiceListLabel *label = list->Label();
        label->ClearChoices();
        label->SetTransparent(true);
        label->SetLocked(suite.IsMarked());
        if (q->GivenItem) {
            label->SetStyle(3);
            label->SetCaption(AnswerLetter(q->KeyIndex));
        } else {
            label->SetStyle(2);
            // Letters run from 1 up to the larger character count of the item and its owner. For
            // example, with 5 letters and a given item keyed 2, the list offers A, C, D and E.
            const int letters = std::max(q->CharCount, owner.CharCount);
            for (int n = 1; n <= letters; ++n) {
                if (std::find(given.begin(), given.end(), n) == given.end())
                    label->AddChoice(AnswerLetter(n), AnswerLetter(n), q, n, QString());
            }
            // Only an answer key in 1..26 counts as chosen; any other value shows the item's
            // display number instead.
            const bool answered = q->AnswerKey >= 1 && q->AnswerKey <= 26;
            label->SetCaption(answered ? AnswerLetter(q->AnswerKey) : QString::number(q->DisplayNumber));
            if (answered) {
                label->SetTransparent(false);
                // The key colour is used only on a marked paper whose chosen letter matches the
                // key; otherwise the answer colour is used.
                label->SetColor(suite.IsMarked() && q->AnswerKey == q->KeyIndex ? config.QuestionKeyColor
                                                                                : config.QuestionAnswerColor);
            }
        }
        list->SetBounds(bounds(c, false));
        list->SetShown(true);
        ++c;
    }
    TMarovekChoiceList *hint = listFor(OrderHintSlot);
    TChoiceListLabel *label = hint->Label();
    label->ClearChoices();
    label->SetStyle(3);
    label->SetFontColor(suite.IsMarked() ? kTeal : kPurple);
    label->SetCaption(suite.IsMarked() ? QStringLiteral("答案：") + keys : QStringLiteral("点击序号选择"));
    // Here c is the number of slots filled, so the hint sits in the position after the last
    // selector.
    hint->SetBounds(bounds(c, true));
    hint->SetShown(true);
}
