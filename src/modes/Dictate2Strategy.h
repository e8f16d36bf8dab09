#pragma once

#include "modes/Spell2Strategy.h"

#include <memory>

class QTimer;

// Dictation (layer 6): spelling from the sound alone. While the learner types, the meaning
// is hidden and the word is pronounced again every DictationInterval milliseconds (while
// the host window is visible and active); after Enter the meaning appears with the answer.
class TDictate2Strategy : public TSpell2Strategy
{
public:
    TDictate2Strategy(TFoundation *foundation, TQueueWorld *world, TUserBook *book, int layerId = 6);
    ~TDictate2Strategy() override;

    void Detach() override;
    void StopTimers() override;
    void ShowWord() override;

    // The repeat: the interval again from the settings, and the word pronounced.
    void RepeatTick();
    QTimer *RepeatTimer() const { return m_repeatTimer.get(); }

private:
    std::unique_ptr<QTimer> m_repeatTimer;
};
