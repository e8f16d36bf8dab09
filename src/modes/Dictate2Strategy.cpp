/*
 * Adds a repeat timer to the spelling layer that pronounces the current word every
 * DictationInterval milliseconds during the input phase. ShowWord restarts the timer for each
 * word; Detach, StopTimers and the destructor stop it after the base has done its part.
 */
#include "modes/Dictate2Strategy.h"

#include "controls/Symbols.h"
#include "modes/QueueWorld.h"

#include <QTimer>
#include <QWidget>

TDictate2Strategy::TDictate2Strategy(TFoundation *foundation, TQueueWorld *world, TUserBook *book,
                                     int layerId)
    : TSpell2Strategy(foundation, world, book, layerId), m_repeatTimer(std::make_unique<QTimer>())
{
    EndMessage = QStringLiteral("听写结束！");
    m_repeatTimer->setInterval(Settings().DictationInterval);
    // The timer is its own connection context, so the connection ends together with the timer.
    QObject::connect(m_repeatTimer.get(), &QTimer::timeout, m_repeatTimer.get(), [this] { RepeatTick(); });
}

TDictate2Strategy::~TDictate2Strategy()
{
    m_repeatTimer->stop();
}

void TDictate2Strategy::Detach()
{
    TSpell2Strategy::Detach();
    m_repeatTimer->stop();
}

void TDictate2Strategy::StopTimers()
{
    TSpell2Strategy::StopTimers();
    m_repeatTimer->stop();
}

void TDictate2Strategy::ShowWord()
{
    TSpell2Strategy::ShowWord();
    Controls().MeaningLabel()->setVisible(!(InputPhase && Current));
    m_repeatTimer->start(Settings().DictationInterval);
}

void TDictate2Strategy::RepeatTick()
{
    // The interval is read again at every tick, so a changed setting applies from the next repeat.
    m_repeatTimer->setInterval(Settings().DictationInterval);
    QWidget *host = World ? World->HostWindow() : nullptr;
    if (Current && InputPhase && host && host->isVisible() && host->isActiveWindow())
        World->PlayWord(Current);
}
