#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QToolButton;
class TQuestion;
class TSubjectMemo;

// The answer panel of the single-question view: a strip of numbered tabs along its top
// (one per question of the material, or of the type of a standalone question), scroll
// arrows when they do not all fit, and the answer box of written questions below.
//
// Tab k of the strip covers x 24 + 32k .. 54 + 32k, y 1 .. 24 and shows item
// FirstVisible + k in AnsweredColor once its question is answered (the current one framed
// in CurrentColor), else CurrentColor for the current one and NormalColor for the others.
// A click on a tab selects its question (OnSelect).
class TQuestionPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint32 NormalColor = 0xC0DCC0;
    static constexpr quint32 CurrentColor = 0x808000; // also the frame lines
    static constexpr quint32 AnsweredColor = 0xFFFF00;
    static constexpr int TabLeft = 24;
    static constexpr int TabPitch = 32;
    static constexpr int StripHeight = 25;

    explicit TQuestionPanel(QWidget *parent = nullptr);
    ~TQuestionPanel() override;

    // The questions shown as tabs: display number as text, the question.
    using TItems = std::vector<std::pair<QString, TQuestion *>>;
    TItems Items;
    int FirstVisible = 0;
    int LastPainted = 0;
    int CurrentIndex = 0;
    // Tabs that fit: (width - 48) div 32.
    int VisibleCount() const;
    std::function<void(TQuestion *)> OnSelect;

    TSubjectMemo *AnswerBox() const { return m_answerBox; }
    QToolButton *LeftButton() const { return m_leftButton; }
    QToolButton *RightButton() const { return m_rightButton; }

    void First();
    void Last();
    void Next();
    void Previous();
    // Scrolls the strip so that CurrentIndex is visible, repaints, and selects its question
    // when it is a valid position.
    void Reveal();
    // The arrow buttons: FirstVisible += step, kept within the items.
    void ScrollBy(int step);
    // The arrows and the tabs brought up to date with the items and positions.
    void Refresh();
    // The index of the item whose tab covers x (panel coordinates), -1 outside the tabs.
    int TabAt(int x, int y) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // FirstVisible pulled back so the last page of tabs is full, never below 0; the arrow
    // buttons shown or hidden for it.
    void placeButtons();

    TSubjectMemo *m_answerBox = nullptr;
    QToolButton *m_leftButton = nullptr;
    QToolButton *m_rightButton = nullptr;
};
