/*
 * Places and fills a word card for a piece of pointed-at text. Show accepts only letters and
 * blanks, looks the text's forms up in the data centre, picks the word matching the earliest form,
 * places the card beside the pointer within the primary screen and hands the words to the view.
 * SetView passes the button callback on to each new view.
 */
#include "modes/WordCardController.h"

#include "controls/Symbols.h"
#include "store/DataCenter.h"
#include "store/Word.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

TWordCardController::TWordCardController(std::function<void(int)> onButton) : m_onButton(std::move(onButton))
{}

TWordCardController::~TWordCardController() = default;

void TWordCardController::SetView(std::unique_ptr<TWordCardView> view)
{
    m_view = std::move(view);
    // Every view set here gets the same button callback.
    if (m_view)
        m_view->OnButton = m_onButton;
}

TWord *TWordCardController::PopupWord() const
{
    return m_view ? m_view->CurrentWord() : nullptr;
}

QPoint TWordCardController::CardPosition(const QPoint &mouse, const QSize &card, const QSize &screen)
{
    // The card goes 15 below and 5 right of the pointer, and flips above or to the left when it
    // would run off the screen, e.g. on a 1080-high screen a pointer at y 1000 with a card 200
    // high gives 1000+200+18 > 1080, so top = 780.
    int top = mouse.y() + 15;
    int left = mouse.x() + 5;
    if (mouse.y() + card.height() + 18 > screen.height())
        top = mouse.y() - card.height() - 20;
    if (mouse.x() + card.width() + 8 > screen.width())
        left = mouse.x() - card.width() - 8;
    return {left, top};
}

void TWordCardController::Show(const QPoint &globalPos, const QString &text, bool noteHint)
{
    const QString trimmed = TCustomSymbol::TrimBlanks(text);
    if (trimmed.isEmpty() || !DataCenter())
        return;
    // Any character other than an ASCII letter or a space means no card is shown.
    for (QChar c : trimmed) {
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (!letter && c != u' ')
            return;
    }
    if (!m_view)
        return;
    TDataCenter &centre = *DataCenter();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList forms = centre.PhraseForms(trimmed);
    TNamedList<TWord> words = centre.LookupWords(forms, trimmed);
    QApplication::restoreOverrideCursor();
    int index = 0;
    bool found = false;
    // Forms are tried in order; index is the first word whose name matches the earliest matching
    // form, ignoring case, and stays 0 when none does.
    for (const QString &form : forms) {
        for (int i = 0; i < words.Count() && !found; ++i) {
            if (words.At(i)->Name.compare(form, Qt::CaseInsensitive) == 0) {
                index = i;
                found = true;
            }
        }
        if (found)
            break;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1920 by 1080 screen is assumed.
    const QSize screenSize = screen ? screen->size() : QSize(1920, 1080);
    const QPoint at = CardPosition(globalPos, m_view->CardSize(), screenSize);
    m_view->SetWords(std::move(words), index);
    m_view->ResetState();
    m_view->SetCardColor(centre.Config.BookColor);
    m_view->SetReadingNote(centre.Config.ReadingNote);
    if (noteHint)
        m_view->SetNoteHint(QStringLiteral("加入阅读笔记本"));
    // The view is filled in every case but shown only when ReadingNote is not zero.
    if (centre.Config.ReadingNote != 0)
        m_view->ShowAt(at);
}

void TWordCardController::Close()
{
    if (m_view)
        m_view->CloseCard();
}
