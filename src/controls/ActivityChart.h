#pragma once

#include <QDate>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

// One day of the activity chart: marks of words studied before and first marks.
struct TChartDay
{
    QDate Date;
    int Reviews = 0;
    int New = 0;
};

// The vertical scale of the chart: from 0 to Top in steps of Step. Step is 1, 2 or 5 times
// a power of ten, the smallest that needs at most maxSteps steps; Top is the first
// multiple of Step that is at least the largest value (at least one step).
struct TChartScale
{
    qint64 Top = 1;
    qint64 Step = 1;
};
TChartScale ChartScale(qint64 largest, int maxSteps = 5);

// The y of a value on the plot: plot.top() for top, the line just under the plot
// (plot.bottom() + 1) for 0; values above top stay at the top, below 0 at the bottom. A bar
// of the value fills the rows from its y down to plot.bottom().
int ChartY(const QRect &plot, qint64 value, qint64 top);

// One day's bar: the new words at the bottom, the reviews stacked on them. An empty part
// is an empty rectangle.
struct TChartBar
{
    QRect New;
    QRect Reviews;
};
// The days side by side across the plot, each in an equal slot with a bar of 7/10 of the
// slot's width (at least 1 pixel) centred in it; heights on the scale 0..top.
std::vector<TChartBar> ChartBars(const QRect &plot, const std::vector<TChartDay> &days, qint64 top);

// A small bar chart of the last days' study: reviews and new words stacked per day, a
// scale on the left, the first date and "今天" under the bars, a title and a legend above.
// Colours are Windows colour values 0x00BBGGRR; the background is left unpainted (the
// host window shows through).
class TActivityChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint32 ReviewColor = 0xD08040; // blue
    static constexpr quint32 NewColor = 0x2090F0;    // orange

    explicit TActivityChart(QWidget *parent = nullptr);

    const std::vector<TChartDay> &Days() const { return m_days; }
    void SetDays(std::vector<TChartDay> days);
    quint32 TextColor() const { return m_textColor; }
    void SetTextColor(quint32 color);
    // The caption above the chart.
    QString Title() const;

    // The area of the bars inside the widget for its current size and font.
    QRect PlotRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<TChartDay> m_days;
    quint32 m_textColor = 0;
};
