/*
 * Builds the statistics layer. Arrange lays out a five-row, two-column grid and places the
 * activity chart below it, recording in m_chartFits whether the room left reaches ChartMinHeight.
 * PaintPage asks the server for the figures at every paint and fills the grid, then calls
 * paintChart, which asks for the daily history only when the figures came back and the chart fits.
 * Presses of the key 6 collect in KeyBuffer, and the third opens the configured address through
 * OpenAddress. Arrange has to run before PaintPage, since m_chartFits starts false and would keep
 * the chart hidden.
 */
#include "modes/BookStatisticsStrategy.h"

#include "controls/ActivityChart.h"
#include "controls/SimpleGrid.h"
#include "modes/Commands.h"
#include "modes/Foundation.h"
#include "modes/QueueWorld.h"
#include "platform/DateTime.h"
#include "store/Environment.h"
#include "sync/Operations.h"

#include <QDesktopServices>

#include <algorithm>

QString StatisticsFigureText(int figure)
{
    // The precision ".5" pads with zeros to at least five digits without cutting longer figures:
    // 42 gives "   00042", 234567 keeps all six digits.
    return QString::asprintf("   %.5d", figure);
}

QUrl StatisticsAddress(const QString &configured)
{
    const QString text = configured.trimmed();
    if (text.isEmpty())
        return {};
    const bool hasScheme = text.contains(QLatin1String("://"));
    QUrl url(hasScheme ? text : QStringLiteral("http://") + text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

namespace {

// The address configured for the key 6: section "Statistics", key "Address" of the
// settings file.
QString ConfiguredAddress()
{
    TIni ini;
    ini.Section = QStringLiteral("Statistics");
    return ini.ReadText(QStringLiteral("Address"));
}

} // namespace

const QStringList &TBookStatisticsStrategy::RowLabels()
{
    static const QStringList labels = {QStringLiteral("记忆总量"), QStringLiteral("当前待记"),
                                       QStringLiteral("今天已记"), QStringLiteral("今天新记"),
                                       QStringLiteral("牢记数量")};
    return labels;
}

// By default an address goes to the desktop's handler for it; the chart sits on the host window,
// or has no parent without a world, and stays hidden until paintChart shows it.
TBookStatisticsStrategy::TBookStatisticsStrategy(TFoundation *foundation, TQueueWorld *world)
    : TQueueStrategy(foundation, world, Layer),
      OpenAddress([](const QUrl &address) { QDesktopServices::openUrl(address); })
{
    m_chart = std::make_unique<TActivityChart>(world ? world->HostWindow() : nullptr);
    m_chart->hide();
}

TBookStatisticsStrategy::~TBookStatisticsStrategy() = default;

void TBookStatisticsStrategy::Load()
{
    ModeName = QStringLiteral("统计");
}

void TBookStatisticsStrategy::Execute(int command)
{
    if (Commands::Is(command, Commands::Digits[6]))
        pressSix();
    else
        TQueueStrategy::Execute(command);
}

void TBookStatisticsStrategy::pressSix()
{
    // The buffer fills only here: after "6" and "66" nothing happens, and the third press ("666",
    // size 3) empties it and opens the address.
    KeyBuffer += QLatin1Char('6');
    if (KeyBuffer.size() <= 2)
        return;
    KeyBuffer.clear();
    // The setting is read again at each third press; nothing opens when the configured text is
    // empty or not an http(s) address with a host, or when OpenAddress has been cleared.
    const QUrl address = StatisticsAddress(ConfiguredAddress());
    if (!address.isEmpty() && OpenAddress)
        OpenAddress(address);
}

void TBookStatisticsStrategy::Detach()
{
    // The chart belongs to the host window rather than to the layer's grid, so it is hidden here
    // explicitly.
    m_chart->hide();
    TQueueStrategy::Detach();
}

void TBookStatisticsStrategy::Arrange()
{
    TQueueStrategy::Arrange();
    if (!World)
        return;
    World->UseTitledGrid(0);
    // The room under the heading: the table at its top, the chart below it.
    const QRect area = Grid->geometry();
    Grid->SetCellStyle(4);
    // The table starts 10 pixels below the area's top and takes the fixed TableHeight.
    Grid->SetBounds(area.left(), area.top() + 10, area.width(), TableHeight);
    Grid->SetColCount(2);
    Grid->SetRowCount(int(RowLabels().size()));
    Grid->SetLineHeight(RowHeight);
    Grid->SetShowBorders(true);
    Grid->SetShowSelection(false);
    // Each column is a quarter of the grid width less 10: a 810-pixel grid gives 200-pixel
    // columns, so the table fills about half the width.
    const int column = (Grid->width() - 10) / 4;
    Grid->SetColWidth(0, column);
    Grid->SetColWidth(1, column);
    const quint32 background = Foundation ? Foundation->BackgroundColor() : 0xFFFFFF;
    for (int row = 0; row < Grid->RowCount(); ++row) {
        Grid->SetRowHeight(row, RowHeight);
        for (int col = 0; col < 2; ++col) {
            TCell *cell = Grid->Cell(col, row);
            cell->SetBackColor(background);
            cell->SetFontStyle(col == 1 ? TCell::FontStyles(TCell::Bold) : TCell::FontStyles());
            cell->SetFontSize(12);
            cell->SetVAlign(0);
            // The figures column is bold in FigureColor; the labels use the configured font
            // colour.
            cell->SetFontColor(col == 1 ? FigureColor : Settings().FontColor);
        }
    }

    // The chart starts under the table's last row (the grid's own bounds reach further).
    const int top = Grid->geometry().top() + Grid->CellRect(0, Grid->RowCount() - 1).bottom() + 1 + ChartGap;
    // The height is the smaller of ChartMaxHeight and the room left: area bottom 399 and top 196
    // give 204, which fits; a result under 90 hides the chart, and a negative one is clamped to 0
    // below.
    const int height = std::min(ChartMaxHeight, area.bottom() + 1 - top);
    m_chartFits = height >= ChartMinHeight;
    m_chart->setGeometry(area.left(), top, std::max(0, area.width() - 10), std::max(0, height));
    m_chart->SetTextColor(Settings().FontColor);
    if (!m_chartFits)
        m_chart->hide();
}

void TBookStatisticsStrategy::PaintPage(int, int)
{
    if (!World || !Grid)
        return;
    std::array<int, 5> figures{};
    // On a failed query every figure is set to 0, which also discards any figures written before
    // the failure.
    const bool answered = QueryStatistics(figures);
    if (!answered)
        figures.fill(0);
    m_figures = figures;
    World->SetTitle(QStringLiteral("统计情况"), QString(), Settings().FontColor, QString());
    if (QWidget *line = World->Control(QStringLiteral("lblExampleDecorate1")))
        line->hide();
    const QStringList &labels = RowLabels();
    for (int row = 0; row < int(labels.size()); ++row) {
        Grid->SetCellText(0, row, labels[row]);
        // Row i shows figure i, so the label order of RowLabels must match the order in which the
        // server returns the figures.
        Grid->SetCellText(1, row, StatisticsFigureText(m_figures[size_t(row)]));
    }
    Grid->SetVisible(true);
    // A server that did not answer the figures is not asked for the history as well.
    paintChart(answered);
}

void TBookStatisticsStrategy::paintChart(bool serverAnswered)
{
    std::vector<TDayActivity> activity;
    // The history is not requested when the figures failed or the chart has no room, and the chart
    // is hidden in those cases and when the history query fails.
    if (!serverAnswered || !m_chartFits || !QueryDailyActivity(ChartDays, activity)) {
        m_chart->hide();
        return;
    }
    std::vector<TChartDay> days;
    days.reserve(activity.size());
    for (const TDayActivity &day : activity)
        days.push_back(TChartDay{fromDayNumber(day.Day).date(), day.Reviews, day.New});
    m_chart->SetDays(std::move(days));
    m_chart->show();
    // Raised so the chart is drawn above the grid, whose bounds reach over the chart's area.
    m_chart->raise();
}
