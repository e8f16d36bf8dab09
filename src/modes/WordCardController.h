#pragma once

#include "modes/WordCardView.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class TWord;

// The host's side of the word card: looks a pointed-at text up, places the card beside the
// pointer and passes the card's buttons on. Without a view (until the dialogs provide
// one) nothing shows.
class TWordCardController
{
public:
    // onButton receives the card's button tags.
    explicit TWordCardController(std::function<void(int tag)> onButton);
    ~TWordCardController();
    TWordCardController(const TWordCardController &) = delete;
    TWordCardController &operator=(const TWordCardController &) = delete;

    void SetView(std::unique_ptr<TWordCardView> view);
    TWordCardView *View() const { return m_view.get(); }
    // The word the card shows, or none.
    TWord *PopupWord() const;
    // Shows the words text may stand for (letters and blanks only) at the pointer's screen
    // position; noteHint offers the reading note.
    void Show(const QPoint &globalPos, const QString &text, bool noteHint);
    void Close();

    // Where the card goes for a pointer at mouse on a screen of the given size.
    static QPoint CardPosition(const QPoint &mouse, const QSize &card, const QSize &screen);

private:
    std::function<void(int)> m_onButton;
    std::unique_ptr<TWordCardView> m_view;
};
