#pragma once

#include "exam/Showers.h"
#include "modes/QuestionLayout.h"
#include "modes/QuestionPanel.h"
#include "modes/QueueStrategy.h"

#include <QPointer>

#include <map>
#include <memory>

class QLabel;
class QMenu;
class QSplitter;
class QTextEdit;
class TAdoChannel;
class TMarovekChoice1;
class TMarovekChoiceList;
class TQuestion;
class TRichEdit3;
class TSuite;

// The single-question view (layer 28, "主观"), pushed over the exercise layer with Z for
// the question of its selected row: the material's text on top (read, marked with the
// colour pens like a reading text), below it the answer panel with one tab per question
// of the material (or of the type of a standalone question), the question with its
// choices, and for written questions a large answer box. It works on the exercise layer's
// paper, so answers given here are the paper's; a submission here marks the paper, and
// the paper view lays itself out again when it comes back.
//
// Commands: Page Up / Page Down and Up / Down scroll the material; 1-9, A-G and the keypad
// digits answer a choice question; W plays the question's recording, F3 the material's;
// F2 submits the paper; F5 the hint menu (every section and material, checked while
// answered); F6 shows the current tab again, F7 / F8 the previous / next tab (and so do
// the page keys of the page base). Ctrl+F in the answer box asks the host's word search,
// which an exam forbids.
class TSubjectStrategy : public TQueueStrategy
{
public:
    static constexpr int SubjectLayerId = 28;
    static constexpr int HintHeight = 25;
    static constexpr int ListenBarHeight = 30;

    // suite and question belong to the exercise layer below and outlive this layer.
    TSubjectStrategy(TFoundation *foundation, TQueueWorld *world, TSuite *suite, TQuestion *question);
    ~TSubjectStrategy() override;

    TLayerKind Kind() const override { return TLayerKind::Subjective; }
    void Attach() override;
    void Execute(int command) override;
    void Detach() override;
    void Arrange() override;
    void PensChanged() override;
    void LoadPage(int page) override;
    void PaintPage(int page, int subPage) override;
    int PageCount() override { return 1; }
    int SubPageCount() override { return 1; }
    void PreviousPage() override;
    void NextPage() override;
    void FirstPage() override;
    void LastPage() override;

    // The question to show (a material shows its first question): Material, Current and
    // the tab items follow from it.
    void Select(TQuestion *question);
    void ShowQuestion(TQuestion *question);
    void ShowWritten(TQuestion *question);
    void ShowChoices(TQuestion *question);
    // The answer box's text became the written answer.
    void AnswerChanged();
    // The n-th choice (1-based) of a choice question.
    void Answer(int n);
    void ChoiceClicked(int index);
    void SubmitHere();
    // Plays the recording of a listening question or material.
    void Listen(TQuestion *question);
    // The menu of the paper's sections and materials; at the mouse, or (F5) at a point of
    // the frame.
    void ShowHintMenu(bool atMouse);
    // A press on the material's text: 0 left (toggles the word's red), 1 right (word card
    // or the text menu).
    void TextMouseDown(int button, const QPoint &point);
    // An item of the shared text menu on the material's selection.
    void ContextCommand(int tag);

    TAdoChannel *Channel = nullptr;
    TSuite *Suite = nullptr;       // not owned
    TQuestion *Material = nullptr; // the paper's
    TQuestion *Current = nullptr;  // the paper's
    int PanelMinHeight = 0;
    QPointer<QTextEdit> ClickedEdit;

    QWidget *Frame() const { return m_frame.get(); }
    TRichEdit3 *MaterialView() const { return m_materialView; }
    TQuestionPanel *Panel() const { return m_panel; }
    QLabel *ListenBar() const { return m_listenBar; }
    QLabel *HintLabel() const { return m_hintLabel; }
    QLabel *SubmitLabel() const { return m_submitLabel; }
    QSplitter *Splitter() const { return m_splitter; }
    QMenu *HintMenu() const { return m_hintMenu.get(); }
    // The control showing the current question's text or its choice (index; 0 the text).
    TMarovekChoice1 *ChoiceControl(int index) const;
    // The layout's row height (the height of "G" in "Tahoma" 13 + 3).
    int RowHeight() const { return m_rowHeight; }
    // The laid-out row of the current question (none before the first layout).
    TShower *CurrentRow() const { return m_currentRow; }
    TContentObject &Context() { return *m_context; }

private:
    void createControls();
    void hidePooled();
    TMarovekChoice1 *pooled(int index);
    void setPanelHeight(int height);
    // The question laid out alone, its pieces from 25 pixels down (under the tabs).
    TShower *layOutCurrent(TQuestion *question);
    // A piece of the current row shown in the pooled control of its number.
    TMarovekChoice1 *showPiece(int number, const TShowerBase &piece, int index, bool checkBox);
    void showLetterList(int number, const TShowerBase &piece);
    void showOrder(int number, const TShowerBase &piece);
    void letterPicked(TQuestion *question, int value);
    void showListenBar(const QString &text);
    // Loads the rich text into the view in "Tahoma" 13 black without trailing blank lines.
    void fillView(QTextEdit *view, const QByteArray &rtf);
    // The marks of the material view written back into the material's content.
    void storeMarks();
    void updateStatus();
    bool examining() const;

    std::unique_ptr<QWidget> m_frame; // on the host window
    std::unique_ptr<QObject> m_links; // receives the host's signals while attached
    TRichEdit3 *m_materialView = nullptr;
    TQuestionPanel *m_panel = nullptr;
    QLabel *m_listenBar = nullptr;
    QLabel *m_hintLabel = nullptr;
    QLabel *m_submitLabel = nullptr;
    QWidget *m_topLine = nullptr;
    QSplitter *m_splitter = nullptr;
    std::unique_ptr<QMenu> m_hintMenu;
    std::unique_ptr<QTextEdit> m_measureEdit;
    std::map<int, std::unique_ptr<TMarovekChoice1>> m_choices;  // by piece number
    std::map<int, std::unique_ptr<TMarovekChoiceList>> m_lists; // by piece number
    std::unique_ptr<TContentObject> m_context;
    std::vector<std::unique_ptr<TPageShowers>> m_pages;
    TShower *m_currentRow = nullptr;
    int m_rowHeight = 19;
    int m_questionRowHeight = 0; // the current question's row in the panel
    bool m_showing = false;      // the answer box is being filled
};
