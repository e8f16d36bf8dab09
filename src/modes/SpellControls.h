#pragma once

#include "modes/SpellCheck.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;
class TQueueWorld;
class TRichEdit3;
class TSpell2Memo;
class TWordSymbol;

// The answer furniture of the spelling layers, on the host window: the meaning and the
// phonetic label on the host's answer panel, the word's spelling below the panel, the
// checked answer in its colours and the input box in the same place. The names are the
// layer's prefix followed by "Symbol", "Trans" and "Name" and the layer-stack depth
// ("Spell2Symbol1"); the answer view and the input box are named "Answer" and "Input"
// the same way.
class TSpellControls
{
public:
    static constexpr int PanelWidth = 360;
    static constexpr int PanelHeight = 140;
    static constexpr int PhoneticHeight = 25;
    static constexpr int MaxInput = 20;
    static constexpr int FontSize = 16;
    static constexpr int EndFontSize = 24;
    static constexpr int AnswerFontSize = 20;
    static constexpr quint32 RightColour = 0x808000;
    static constexpr quint32 WrongColour = 0x0000FF;

    TSpellControls(TQueueWorld *world, const QString &prefix, int depth);
    ~TSpellControls();
    TSpellControls(const TSpellControls &) = delete;
    TSpellControls &operator=(const TSpellControls &) = delete;

    // The answer panel centred over the grid (width 360, height 140, 10 below the grid's
    // top), the spelling 6 below it, the answer view and the input box 45 below it, all
    // three 360 wide at the panel's left in "Arial" 20 on the host's colour.
    void Arrange();
    // Hides the labels, the answer panel, the answer view and the input box.
    void Hide();

    // The meaning in black at 16 points, or the end message in red at 24.
    void ShowMeaning(const QString &meaning);
    void ShowEndMessage(const QString &message);
    // The checked answer: all in "Arial", teal when right, else black with the wrong part red.
    void ShowAnswer(const TSpellCheck &check);
    // Visibility of the spelling, the answer view and the input box (which then takes the
    // focus; when it hides, the host window takes it, so that the layer keys reach it).
    void SetShown(bool answerLabel, bool answerView, bool input);
    void ShowPanel();
    // Repaints the host under the answer panel.
    void InvalidatePanel();

    // The text of the input box without blanks at the ends.
    QString Typed() const;
    void ClearInput();

    TWordSymbol *PhoneticLabel() const { return m_phonetic.get(); }
    TWordSymbol *MeaningLabel() const { return m_meaning.get(); }
    TWordSymbol *AnswerLabel() const { return m_answer.get(); }
    TRichEdit3 *AnswerView() const { return m_view.get(); }
    TSpell2Memo *InputBox() const { return m_input.get(); }

    // Ctrl with a key in the input box: the handler gets the virtual-key code and answers
    // true when it used the key.
    std::function<bool(int virtualKey)> CtrlKey;

private:
    TQueueWorld *m_world; // not owned
    std::unique_ptr<TWordSymbol> m_phonetic;
    std::unique_ptr<TWordSymbol> m_meaning;
    std::unique_ptr<TWordSymbol> m_answer;
    std::unique_ptr<TRichEdit3> m_view;
    std::unique_ptr<TSpell2Memo> m_input;
    std::unique_ptr<QObject> m_keyFilter;
};
