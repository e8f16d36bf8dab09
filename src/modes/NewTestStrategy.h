#pragma once

#include "exam/Question.h"
#include "exam/Showers.h"
#include "modes/QuestionLayout.h"
#include "modes/QueueStrategy.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QMenu;
class QObject;
class QPoint;
class QTextEdit;
class TAdoChannel;
class TMarovekChoice1;
class TMarovekChoiceList;

// The exercise and exam layer (layer 27, "习题"): a paper from the chooser shown on the
// grid page by page - a title row, section headings, materials, questions with their
// options, writing areas and an action row. The learner answers with keys or clicks, rates
// questions, submits the paper for marking ("交卷批改"), reads the analysis with the
// explanations ("答题分析") and may correct the score of a written answer (a click on its
// number). An exam paper keeps the word search and the word card closed until it is
// submitted; the setting is restored when the layer goes.
//
// Commands, before those of the page base:
//   Up / Down the previous / next row; 1-9, A-I and the keypad 1-9 answer the selected
//   question (option n); with Ctrl, 1-5 rate its hardness; Z opens the single-question view
//   of the selected row's question; End, Home, Left, Right keep the selected row of the page.
class TNewTestStrategy : public TQueueStrategy
{
public:
    static constexpr int ExerciseLayerId = 27;
    // Action kinds of the action row.
    enum : int { SubmitAction = 1, NoAction = 2, AnalysisAction = 3 };

    TNewTestStrategy(TFoundation *foundation, TQueueWorld *world, int suiteID);
    ~TNewTestStrategy() override;

    TLayerKind Kind() const override { return TLayerKind::Exercise; }
    void Attach() override;
    void Execute(int command) override;
    void Detach() override;
    void Load() override;
    void Arrange() override;
    void GridCellClicked(int column, int row) override;
    void PensChanged() override;
    bool PageHasContent(int page, int subPage) override;
    void LoadPage(int page) override;
    void PaintPage(int page, int subPage) override;
    int PageCount() override;
    int SubPageCount() override { return 1; }
    bool CanClose() override;

    virtual void RateHardness(TQuestion *question, int level);
    virtual void Action(int kind);
    virtual void ShowAction();
    virtual QString TitleText();
    virtual int CurrentUserID();
    virtual bool IncludeQuestion(TQuestion *question);

    // Builds every page from the paper.
    void LayOut();
    void Answer(int n);
    // A click on the marker of option `index` on grid row `row`.
    void ChoiceClicked(int row, int index);
    void LetterPicked(TQuestion *question, int value);
    // The grid's mouse-down (button 0 left, 1 right), in grid coordinates.
    void GridMouseDown(int button, int x, int y);
    // The score menu of the grid row's written question (a marked paper only).
    void ScoreMenu(int row);
    void SetScore(TQuestion *question, const QString &caption);
    void PlayRecording();
    void SubmitPaper();
    void StartAnalysis();
    // A press (0 left, 1 right) on a piece's text at a point of its viewport, and a
    // release of the right button.
    void TextMouseDown(QTextEdit *edit, int button, const QPoint &point);
    void TextMouseUp(QTextEdit *edit, const QPoint &point);
    // A shared text menu item on the last pressed text.
    void ContextCommand(int tag);

    // The grid row on show as a layout row (none outside the page).
    TShower *RowAt(int row) const;
    TShower *SelectedShower() const;
    // The status label text of the marked paper's score.
    QString PaperScore() const;
    // The controls made for the page on show (tests read them).
    TMarovekChoice1 *ChoiceControl(int row, int piece) const;
    TMarovekChoiceList *ListControl(int row, int piece) const;
    TMarovekChoiceList *Actions() const { return ActionControl.get(); }
    QMenu *ScorePopup() const { return m_scoreMenu.get(); }

    TAdoChannel *Channel = nullptr;
    int SuiteID = 0;
    // The paper outlives its pages: the pieces point into its questions.
    std::unique_ptr<TSuite> Suite;
    std::vector<std::unique_ptr<TPageShowers>> Pages;
    int ChoiceIndent = 0, MultiChoiceIndent = 0, CharWidth = 8, CharsPerLine = 1, LineHeight = 16,
        RowHeight = 18;
    bool SavedExamining = false;
    QPointer<QTextEdit> ClickedEdit;
    TPageShowers *CurrentPage = nullptr;
    std::map<int, std::map<int, std::unique_ptr<TMarovekChoice1>>> ChoiceControls;
    std::map<int, std::map<int, std::unique_ptr<TMarovekChoiceList>>> ListControls;
    std::unique_ptr<TContentObject> Context;
    std::unique_ptr<TMarovekChoiceList> ActionControl;
    bool Loaded = false;
    bool LaidOut = false;
    std::unique_ptr<QTextEdit> MeasureEdit;

    // The questions before closing and before submitting with unanswered questions; by
    // default the "提醒" box. Tests replace them.
    std::function<bool(const QString &)> Ask;
    // Plays a listening recording; by default on the host's player. Tests replace it.
    std::function<void(const QByteArray &)> PlayData;
    // Shows a menu at a screen point; by default popup. Tests replace it.
    std::function<void(QMenu *, const QPoint &)> PopupMenu;

private:
    void hideControls();
    void paintRow(int index, const TShower &row);
    void placeChoice(int index, int pieceIndex, const TShower &row, TShowerBase &piece);
    void placeLetters(int index, int pieceIndex, const TShower &row, TQuestion &question);
    void placeOrder(int index, int pieceIndex, const TShower &row, TQuestion &question);
    void syncMarks(const TQuestion &question);
    void numberCell(int index, const TShower &row);
    void showQuestionStatus(const TShower *row);
    void selectRow(int row);
    void storeMarks(QTextEdit *edit);
    void popup(QMenu *menu, const QPoint &globalPos);
    QRect contentRect(int row) const;
    TMarovekChoice1 *choiceFor(int row, int piece);
    TMarovekChoiceList *listFor(int row, int piece);

    std::unique_ptr<QObject> m_context; // receives the menus' and the controls' signals
    std::unique_ptr<QMenu> m_scoreMenu;
    std::map<const QObject *, TShowerBase *> m_pieceOf; // the text of a control -> its piece
    int m_laidOutWidth = -1;
    int m_laidOutHeight = -1;
    int m_contentWidth = 0;
    QString m_title;
};
