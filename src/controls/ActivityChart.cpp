/*
 * Lays out and paints a small stacked bar chart of daily study counts. ChartScale picks a rounded
 * vertical range from the largest day's total. ChartY and ChartBars map values onto a plot
 * rectangle, both through PixelsFor's clamping and rounding. The widget keeps the days and the
 * text colour and repaints when either changes. On each paint it derives the plot rectangle and
 * the scale again from the same days, so axis labels, margins and bars agree.
 */
#include "controls/ActivityChart.h"

#include "platform/gui/Colors.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Bar heights and y positions: the value's share of the plot's height, rounded.
int PixelsFor(qint64 value, qint64 top, int height)
{
    // A non-positive top or value gives no pixels, and a value above top gets the full height;
    // value 30, top 40 and height 100 give llround(75.0) = 75.
    if (top <= 0 || value <= 0)
        return 0;
    const double share = double(std::min(value, top)) / double(top);
    return int(std::llround(share * height));
}

qint64 Largest(const std::vector<TChartDay> &days)
{
    // Sums reviews and new words per day, with a negative count taken as 0: {Reviews 12, New -3}
    // counts 12.
    qint64 largest = 0;
    for (const TChartDay &day : days)
        largest = std::max(largest, qint64(std::max(0, day.Reviews)) + qint64(std::max(0, day.New)));
    return largest;
}

QString DateText(const QDate &date)
{
    if (date == QDate::currentDate())
        return QStringLiteral("今天");
    // An invalid date gives empty text, so nothing is drawn for it.
    return date.isValid() ? date.toString(QStringLiteral("M-d")) : QString();
}

constexpr int kLegendBox = 10;

} // namespace

TChartScale ChartScale(qint64 largest, int maxSteps)
{
    // Non-positive arguments are raised to 1, so a step that fits is always found.
    maxSteps = std::max(1, maxSteps);
    largest = std::max<qint64>(1, largest);
    for (qint64 power = 1;; power *= 10) {
        // Tries steps 1, 2, 5, 10, 20, 50 and so on, returning the first whose rounded-up count
        // fits. For largest 37 and 5 steps: 1 needs 37, 2 needs 19, 5 needs 8 and 10 needs 4,
        // giving Top 40 and Step 10.
        for (const qint64 factor : {1, 2, 5}) {
            const qint64 step = factor * power;
            // Ceiling division: the number of whole steps needed to reach largest.
            const qint64 steps = (largest + step - 1) / step;
            if (steps <= maxSteps)
                return TChartScale{steps * step, step};
        }
    }
}

int ChartY(const QRect &plot, qint64 value, qint64 top)
{
    // Counts up from the line under the plot: plot top 20, height 100, value 25 of top 100 give y
    // = 20 + 100 - 25 = 95.
    return plot.top() + plot.height() - PixelsFor(value, top, plot.height());
}

std::vector<TChartBar> ChartBars(const QRect &plot, const std::vector<TChartDay> &days, qint64 top)
{
    std::vector<TChartBar> bars;
    if (days.empty() || plot.isEmpty())
        return bars;
    // The slot width stays fractional and each bar's left edge is rounded on its own, so rounding
    // does not accumulate across many days.
    const double slot = double(plot.width()) / double(days.size());
    // A 300-pixel plot with 30 days gives slots of 10 and bars 7 wide; the first bar's left is
    // llround(1.5) = 2 pixels into the plot.
    const int width = std::max(1, int(slot * 7 / 10));
    // base is the line under the plot, so a part of height h covers the rows from base - h down to
    // plot.bottom().
    const int base = plot.bottom() + 1;
    for (size_t i = 0; i < days.size(); ++i) {
        const int left = plot.left() + int(std::llround(double(i) * slot + (slot - width) / 2));
        const qint64 fresh = std::max(0, days[i].New);
        const qint64 all = fresh + std::max(0, days[i].Reviews);
        // Both heights come from PixelsFor with the same top, so the review part is their
        // difference and the stack never exceeds the total's height. A part that rounds to 0 stays
        // an empty QRect.
        const int newHeight = PixelsFor(fresh, top, plot.height());
        const int allHeight = PixelsFor(all, top, plot.height());
        TChartBar bar;
        if (newHeight > 0)
            bar.New = QRect(left, base - newHeight, width, newHeight);
        if (allHeight > newHeight)
            bar.Reviews = QRect(left, base - allHeight, width, allHeight - newHeight);
        bars.push_back(bar);
    }
    return bars;
}

TActivityChart::TActivityChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ActivityChart"));
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(9);
    setFont(small);
}

void TActivityChart::SetDays(std::vector<TChartDay> days)
{
    m_days = std::move(days);
    update();
}

void TActivityChart::SetTextColor(quint32 color)
{
    // An unchanged colour skips the repaint.
    if (m_textColor == color)
        return;
    m_textColor = color;
    update();
}

QString TActivityChart::Title() const
{
    return QStringLiteral("最近%1天的背记").arg(m_days.size());
}

QRect TActivityChart::PlotRect() const
{
    const QFontMetrics metrics(font());
    // The left margin fits the top label, the widest on the scale, so this scale must match the
    // one paintEvent computes from the same days. Two text lines are left above for the title and
    // legend, and one line plus 4 pixels below for the dates.
    const TChartScale scale = ChartScale(Largest(m_days));
    const int labelWidth = metrics.horizontalAdvance(QString::number(scale.Top));
    const int top = metrics.height() * 2;
    const int left = labelWidth + 6;
    const int bottom = height() - metrics.height() - 4;
    // A QRect built from two points includes both corners, so right is width() - 5 and bottom is
    // one row above the date area.
    return QRect(QPoint(left, top), QPoint(width() - 5, bottom - 1));
}

void TActivityChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor text = vocamo::colorFromWin(m_textColor);
    const QFontMetrics metrics(font());
    painter.setPen(text);

    // Title on the left, the legend on the right.
    painter.drawText(0, metrics.ascent(), Title());
    // The legend is laid out right to left, starting 4 pixels from the edge: each label, then its
    // 10-pixel box 4 pixels further left, then a 12-pixel gap before the next pair.
    int x = width() - 4;
    for (const auto &[label, colour] :
         {std::pair{QStringLiteral("新词"), NewColor}, std::pair{QStringLiteral("复习"), ReviewColor}}) {
        x -= metrics.horizontalAdvance(label);
        painter.drawText(x, metrics.ascent(), label);
        x -= kLegendBox + 4;
        painter.fillRect(QRect(x, (metrics.height() - kLegendBox) / 2, kLegendBox, kLegendBox),
                         vocamo::colorFromWin(colour));
        x -= 12;
    }

    const QRect plot = PlotRect();
    // A widget too small for a plot shows only the title and legend.
    if (plot.width() < 2 || plot.height() < 2)
        return;
    const TChartScale scale = ChartScale(Largest(m_days));

    // The scale: a faint line and a label at every step.
    QColor faint = text;
    faint.setAlpha(50);
    // Top is a whole number of steps, so the last line lands exactly on the plot's top row.
    for (qint64 value = 0; value <= scale.Top; value += scale.Step) {
        const int y = ChartY(plot, value, scale.Top);
        painter.setPen(faint);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(text);
        const QString label = QString::number(value);
        // Labels end 4 pixels left of the plot and are lowered by half the ascent, to sit roughly
        // centred on their line.
        painter.drawText(plot.left() - 4 - metrics.horizontalAdvance(label), y + metrics.ascent() / 2, label);
    }

    for (const TChartBar &bar : ChartBars(plot, m_days, scale.Top)) {
        if (!bar.New.isEmpty())
            painter.fillRect(bar.New, vocamo::colorFromWin(NewColor));
        if (!bar.Reviews.isEmpty())
            painter.fillRect(bar.Reviews, vocamo::colorFromWin(ReviewColor));
    }
    painter.setPen(text);
    // The axis line is drawn on the row just below plot.bottom(), where every bar's base lies.
    painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);

    // The first and the last day under the bars.
    if (!m_days.empty()) {
        // The dates sit 3 pixels under the axis, the first aligned to the plot's left edge and the
        // last ending at its right edge.
        const int baseline = plot.bottom() + 3 + metrics.ascent();
        painter.drawText(plot.left(), baseline, DateText(m_days.front().Date));
        const QString last = DateText(m_days.back().Date);
        painter.drawText(plot.right() + 1 - metrics.horizontalAdvance(last), baseline, last);
    }
}
