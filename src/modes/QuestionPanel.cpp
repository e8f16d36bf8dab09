/*
 * Draws and drives the answer panel of the single-question view: a row of numbered tabs painted by
 * hand along the top, two arrow tool buttons that scroll that row when it overflows, and a rich
 * answer box below it. First, Last, Next and Previous move CurrentIndex and call Reveal, which
 * scrolls FirstVisible until the current tab is in view and then calls OnSelect. ScrollBy only
 * moves the window of tabs and selects nothing. placeButtons clamps FirstVisible to the items and
 * decides which arrows show. Reveal, ScrollBy, Refresh and resizes all pass through it before a
 * repaint.
 */
#include "modes/QuestionPanel.h"

#include "controls/RichEdits.h"
#include "exam/Question.h"
#include "platform/gui/Colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QToolButton>

#include <algorithm>

namespace {

// The arrow glyph: a teal triangle pointing left or right with a light and a dark edge, on
// a transparent ground.
QIcon ArrowGlyph(bool pointsLeft)
{
    // The pixmap is 16x16 to match the icon size set on the buttons, and antialiasing is off so
    // the one-pixel edges stay sharp.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Point 0 is the apex, at x 4 or 11 in the middle row; the base spans y 2..14 on the opposite
    // side. The edge lines below rely on this point order.
    const QPolygon triangle = pointsLeft ? QPolygon({QPoint(4, 8), QPoint(11, 2), QPoint(11, 14)})
                                         : QPolygon({QPoint(11, 8), QPoint(4, 2), QPoint(4, 14)});
    painter.setBrush(vocamo::colorFromWin(0x808000));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(triangle);
    // The edge from the apex to the top corner is drawn light; the base and the lower edge are
    // drawn dark.
    painter.setPen(QColor(Qt::white));
    painter.drawLine(triangle.point(0), triangle.point(1));
    painter.setPen(QColor(Qt::darkGray));
    painter.drawLine(triangle.point(1), triangle.point(2));
    painter.drawLine(triangle.point(2), triangle.point(0));
    return QIcon(pixmap);
}

// Creates a hidden, flat arrow button parented to the panel; placeButtons shows it and moves the
// right one. NoFocus keeps a click from taking focus.
QToolButton *ArrowButton(QWidget *parent, const QString &name, bool pointsLeft)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(ArrowGlyph(pointsLeft));
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::NoFocus);
    // The left button sits at x 1, in the 24-pixel gap before the first tab (TabLeft), and fits
    // within the strip's height.
    button->setGeometry(1, 2, 22, 21);
    button->hide();
    return button;
}

} // namespace

TQuestionPanel::TQuestionPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlQuestion"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(11);
    setFont(font);
    // The panel starts 138 pixels high, inside the 100..380 range that the next two lines allow.
    resize(width(), 138);
    setMinimumHeight(100);
    setMaximumHeight(380);
    m_leftButton = ArrowButton(this, QStringLiteral("LeftButton"), true);
    m_rightButton = ArrowButton(this, QStringLiteral("RightButton"), false);
    // Arrow clicks only scroll the strip; they change neither CurrentIndex nor the selection.
    connect(m_leftButton, &QToolButton::clicked, this, [this] { ScrollBy(-1); });
    connect(m_rightButton, &QToolButton::clicked, this, [this] { ScrollBy(1); });

    m_answerBox = new TSubjectMemo(this);
    m_answerBox->setObjectName(QStringLiteral("AnswerBox"));
    m_answerBox->setFrameShape(QFrame::NoFrame);
    m_answerBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_answerBox->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont boxFont(QStringLiteral("Tahoma"));
    boxFont.setPointSize(13);
    m_answerBox->setFont(boxFont);
    QPalette palette = m_answerBox->palette();
    palette.setColor(QPalette::Base, Qt::white);
    m_answerBox->setPalette(palette);
    // The box starts 25 pixels down, just under the tab strip, with 2-pixel margins inside the
    // frame; resizeEvent keeps this top and stretches the rest.
    m_answerBox->setGeometry(3, 25, width() - 4, height() - 27);
    m_answerBox->hide();
}

TQuestionPanel::~TQuestionPanel() = default;

int TQuestionPanel::VisibleCount() const
{
    // 48 pixels are kept for the arrow gutters. For example, a width of 400 gives (400 - 48) / 32
    // = 11 tabs, and a panel narrower than 48 gives 0 rather than a negative count.
    return std::max(0, (width() - 48) / TabPitch);
}

void TQuestionPanel::First()
{
    CurrentIndex = 0;
    Reveal();
}

void TQuestionPanel::Last()
{
    // With no items this sets -1; Reveal then leaves FirstVisible at 0 and selects nothing.
    CurrentIndex = int(Items.size()) - 1;
    Reveal();
}

void TQuestionPanel::Next()
{
    if (CurrentIndex < int(Items.size()) - 1)
        ++CurrentIndex;
    Reveal();
}

void TQuestionPanel::Previous()
{
    if (CurrentIndex > 0)
        --CurrentIndex;
    Reveal();
}

void TQuestionPanel::Reveal()
{
    // visible is at least 1, so even a too-narrow panel brings the current tab to the front.
    // Example: FirstVisible 0, 11 visible and CurrentIndex 14 give FirstVisible 14 - 11 + 1 = 4,
    // so tabs 4..14 show.
    const int visible = std::max(1, VisibleCount());
    if (CurrentIndex < FirstVisible)
        FirstVisible = CurrentIndex;
    else if (CurrentIndex > FirstVisible + visible - 1)
        FirstVisible = CurrentIndex - visible + 1;
    FirstVisible = std::max(0, FirstVisible);
    // placeButtons may pull FirstVisible back so that the last page of tabs is full.
    placeButtons();
    update();
    if (CurrentIndex >= 0 && CurrentIndex < int(Items.size()) && OnSelect)
        OnSelect(Items[size_t(CurrentIndex)].second);
}

void TQuestionPanel::ScrollBy(int step)
{
    // The bound here is the last item, not the last full page; placeButtons pulls it back. With 15
    // items and 11 visible, for example, scrolling stops at FirstVisible 4.
    FirstVisible = std::clamp(FirstVisible + step, 0, std::max(0, int(Items.size()) - 1));
    placeButtons();
    update();
}

void TQuestionPanel::Refresh()
{
    placeButtons();
    update();
}

int TQuestionPanel::TabAt(int x, int y) const
{
    // Only drawn tabs count, and x must lie strictly right of TabLeft. Because the index uses the
    // 32-pixel pitch, the 2-pixel gap after each 30-pixel tab belongs to the tab on its left.
    const int shown = std::min(VisibleCount(), int(Items.size()));
    if (y < 1 || y > 24 || x <= TabLeft || x > TabLeft + TabPitch * shown)
        return -1;
    // Example: x 90 with FirstVisible 4 gives (90 - 24) / 32 + 4 = 2 + 4 = 6.
    const int index = (x - TabLeft) / TabPitch + FirstVisible;
    return index < int(Items.size()) ? index : -1;
}

void TQuestionPanel::placeButtons()
{
    const int count = int(Items.size());
    const int visible = VisibleCount();
    // The last page of tabs is full.
    FirstVisible = std::max(0, std::min(FirstVisible, count - visible));
    // count - visible is negative when all items fit, and the max with 0 covers that. shown is the
    // number of tabs actually drawn from FirstVisible.
    const int shown = std::min(visible, count - FirstVisible);
    // When nothing is shown, LastPainted equals FirstVisible.
    LastPainted = FirstVisible + std::max(0, shown - 1);
    const bool overflow = count > visible;
    m_leftButton->setVisible(overflow && FirstVisible > 0);
    // The right arrow follows the last drawn tab, 33 pixels right of its left edge and so just
    // past the 30-pixel tab. For example, 11 shown tabs put it at 24 + 32 * 10 + 33 = 377.
    const int lastLeft = TabLeft + TabPitch * std::max(0, shown - 1);
    m_rightButton->move(lastLeft + 33, 2);
    // An arrow shows only when more items exist than fit and some of them are hidden on that
    // arrow's side.
    m_rightButton->setVisible(overflow && LastPainted < count - 1);
}

void TQuestionPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Each paint fills the background, then draws a frame round the area from y 24 down and a
    // frame round the tab strip, both in CurrentColor.
    const QColor frame = vocamo::colorFromWin(CurrentColor);
    painter.setPen(frame);
    painter.drawRect(QRect(0, 24, width() - 1, height() - 25));
    painter.drawRect(QRect(0, 0, width() - 1, StripHeight));
    // If FirstVisible lies past the items, this count is not positive and no tab is drawn.
    const int shown = std::min(VisibleCount(), int(Items.size()) - FirstVisible);
    for (int k = 0; k < shown; ++k) {
        const int index = FirstVisible + k;
        const TQuestion *question = Items[size_t(index)].second;
        const bool answered = question && question->Answered;
        const bool current = index == CurrentIndex;
        // An answered question shows it even while current; the current one then keeps its
        // frame in the current colour.
        const quint32 colour = answered ? AnsweredColor : current ? CurrentColor : NormalColor;
        // Each tab is 30 pixels wide and spans y 1..23; tabs sit 32 pixels apart.
        const QRect tab(QPoint(TabLeft + TabPitch * k, 1), QPoint(TabLeft + 30 + TabPitch * k, 23));
        painter.fillRect(tab, vocamo::colorFromWin(colour));
        // The answered colour takes precedence over the current colour, so the current answered
        // tab gets a 2-pixel inner frame to mark it instead.
        if (current && answered) {
            painter.setPen(QPen(vocamo::colorFromWin(CurrentColor), 2));
            painter.drawRect(tab.adjusted(1, 1, -1, -1));
        }
        // White text is used only on the current unanswered tab, the one filled in CurrentColor.
        painter.setPen(current && !answered ? QColor(Qt::white) : QColor(Qt::black));
        painter.drawText(tab.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                         Items[size_t(index)].first);
    }
}

void TQuestionPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Clicks outside a tab, or past the last item, are ignored.
    const int index = TabAt(event->position().toPoint().x(), event->position().toPoint().y());
    if (index < 0)
        return;
    // Unlike Reveal, a click selects without scrolling the strip, because the clicked tab is
    // already visible.
    CurrentIndex = index;
    update();
    if (OnSelect)
        OnSelect(Items[size_t(index)].second);
}

void TQuestionPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The answer box is anchored on every side.
    const int top = m_answerBox->y();
    // The height is kept at 0 or more when the panel is very short.
    m_answerBox->setGeometry(3, top, width() - 4, std::max(0, height() - top - 2));
    // A new width changes how many tabs fit, so the scroll position and the arrows are redone.
    placeButtons();
}
