#pragma once

#include "modes/QueueStrategy.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>

class TActivityChart;

// A figure of the statistics table as its cell shows it: three blanks, then the figure with
// at least five digits, zero-padded ("   00042", "   234567").
QString StatisticsFigureText(int figure);

// The address the key 6 opens, from its configured text: blanks trimmed, "http://" put in
// front of a text without a scheme; empty for an empty text and for anything that is not
// an http or https address with a host.
QUrl StatisticsAddress(const QString &configured);

// The statistics layer (layer 33, "统计"): one screen with the heading "统计情况" over a
// two-column table of the current study track's figures from the server (记忆总量,
// 当前待记, 今天已记, 今天新记, 牢记数量), asked again at every paint and all 0 when the
// server cannot be reached or refuses; under the table a chart of the last ChartDays days
// (reviews and new words per day) when the server answers that history.
//
// Commands (modes/Commands.h): Digits[6] adds "6" to KeyBuffer; at the third, the buffer
// empties and the address configured in the settings file (section "Statistics", key
// "Address") opens through OpenAddress; nothing opens when none is configured. Every
// other command goes to the page base.
class TBookStatisticsStrategy : public TQueueStrategy
{
public:
    static constexpr int Layer = 33;
    static constexpr int ChartDays = 30;
    static constexpr int RowHeight = 26;
    static constexpr int TableHeight = 224;
    static constexpr quint32 FigureColor = 0xFF0000; // the figures' column (Windows colour value)
    static constexpr int ChartGap = 16;              // between the table and the chart
    static constexpr int ChartMaxHeight = 220;
    static constexpr int ChartMinHeight = 90; // less room than this leaves the chart out

    // The five row labels, in the order of the server's figures.
    static const QStringList &RowLabels();

    TBookStatisticsStrategy(TFoundation *foundation, TQueueWorld *world);
    ~TBookStatisticsStrategy() override;

    TLayerKind Kind() const override { return TLayerKind::Statistics; }
    void Execute(int command) override;
    void Detach() override;
    void Load() override;
    void Arrange() override;
    int PageCount() override { return 1; }
    int SubPageCount() override { return 1; }
    void PaintPage(int page, int subPage) override;

    // The chart under the table (a child of the host window, shown while the layer is on
    // top and the server answers the history).
    TActivityChart *Chart() const { return m_chart.get(); }
    // The figures of the last paint.
    const std::array<int, 5> &Figures() const { return m_figures; }

    // Collects the presses of the key 6.
    QString KeyBuffer;
    // Opens an address in the system's web browser; tests replace it.
    std::function<void(const QUrl &)> OpenAddress;

private:
    void pressSix();
    void paintChart(bool serverAnswered);

    std::unique_ptr<TActivityChart> m_chart;
    std::array<int, 5> m_figures{};
    bool m_chartFits = false;
};
