/*
 * A word grid widget made of TRows, each holding a fixed array of TCell, plus a separate column
 * row whose cells carry the column widths. A cell builds its fonts lazily and, on a visible
 * change, asks the grid to repaint its rectangle. The grid lays out rows and columns by summing
 * sizes with one-pixel borders, hit-tests, and paints only the cells the clip touches, then draws
 * the selection mark over them. Cell content goes through drawCell, which picks a style from
 * CellStyle; every style lays text out with DrawGridText, which only measures when given a null
 * painter. Row storage can be longer than RowCount, so loops bound by both.
 */
#include "SimpleGrid.h"

#include "GridText.h"
#include "platform/gui/Colors.h"
#include "platform/gui/PhoneticFont.h"
#include "store/Routine.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>

using vocamo::colorFromWin;
using vocamo::winFromColor;

namespace {

// In style 0 this separates the phonetic part from the rest; in style 1 it separates the prompt
// from the answer.
const QString kPhoneticMarker = QStringLiteral("$$");
// Separates the answer from a flag; the answer is drawn only when the flag equals kRevealedFlag
// exactly.
const QString kAnswerMarker = QStringLiteral("##");
const QString kRevealedFlag = QStringLiteral("%%%");
// Pixel sizes of the phonetic bracket and of the prompt and answer layout.
constexpr int kBracketSerif = 4;
constexpr int kBracketPadding = 10;
constexpr int kPhoneticOffset = 5;
constexpr int kPhoneticGap = 15;
constexpr int kRevealGap = 30;
constexpr int kRevealMargin = 50;

// Splits at the first marker; without the marker the whole text is the first part.
std::pair<QString, QString> splitAt(const QString &text, const QString &marker)
{
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return {text, QString()};
    // For example, splitting "ab$$cd$$e" at "$$" gives "ab" and "cd$$e", because only the first
    // marker splits.
    return {text.left(at), text.mid(at + marker.size())};
}

// Whole pixels, rounded up so that a text laid out in a rectangle this wide keeps to one line.
int advance(const QFont &font, const QString &text)
{
    // For example, an advance of 40.2 becomes 41.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The run of blanks, appended one at a time, whose width in `font` reaches `target`. Blanks
// are not kerned, so the run is as wide as its count times one blank.
QString blanksReaching(const QFont &font, int target)
{
    const qreal blank = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    // A blank of zero width could never reach the target, so no padding is produced.
    if (blank <= 0)
        return QString();
    // Starts one below the estimate to absorb truncation, then counts up: a blank of 3.5 and a
    // target of 20 give 5 - 1 = 4, then 14, 17.5 and 21, so the run is 6 blanks.
    qsizetype count = qMax<qsizetype>(0, qsizetype(target / blank) - 1);
    while (count * blank < target)
        ++count;
    return QString(count, QLatin1Char(' '));
}

} // namespace

// ---- TCell ----------------------------------------------------------------------------

TCell::TCell(TRows *row, int column) : m_row(row), m_column(column)
{
    // The font name is not taken from the grid here; Reset copies it.
    const TSimpleGrid *grid = row->Grid();
    m_fontSize = grid->FontSize();
    m_fontColor = grid->FontColor();
    m_backColor = grid->Background();
}

void TCell::changed()
{
    TSimpleGrid *grid = m_row->Grid();
    // The column row is not in m_rows, so IndexOfRow gives -1 for its cells and they never
    // invalidate a cell rectangle.
    const int row = grid->IndexOfRow(m_row);
    if (row >= 0)
        grid->InvalidateCell(m_column, row);
}

void TCell::fontChanged()
{
    // Both caches go, because BoldFont is a copy of Font and would otherwise keep the old values.
    m_font.reset();
    m_boldFont.reset();
    changed();
}

void TCell::SetText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // While the grid is measuring, text changes do not request repaints.
    if (!m_row->Grid()->Measuring())
        changed();
}

void TCell::SetWidth(int width)
{
    if (m_width == width)
        return;
    m_width = width;
    // Widths live in the column row; a change moves every column to its right, so the whole grid
    // repaints.
    if (m_row == m_row->Grid()->ColumnRow())
        m_row->Grid()->update();
}

void TCell::SetFontName(const QString &name)
{
    if (m_fontName == name)
        return;
    m_fontName = name;
    fontChanged();
}

void TCell::SetFontSize(int size)
{
    if (m_fontSize == size)
        return;
    m_fontSize = size;
    fontChanged();
}

void TCell::SetFontColor(quint32 color)
{
    if (m_fontColor == color)
        return;
    m_fontColor = color;
    changed();
}

void TCell::SetFontStyle(FontStyles style)
{
    if (m_fontStyle == style)
        return;
    m_fontStyle = style;
    fontChanged();
}

void TCell::SetBold(bool bold)
{
    // Only the Bold bit changes, so SetBold(false) on Italic|Bold leaves Italic.
    SetFontStyle(bold ? (m_fontStyle | Bold) : (m_fontStyle & ~FontStyles(Bold)));
}

void TCell::SetBackColor(quint32 color)
{
    if (m_backColor == color)
        return;
    m_backColor = color;
    changed();
}

void TCell::SetAlign(quint8 align)
{
    if (m_align == align)
        return;
    m_align = align;
    changed();
}

void TCell::SetVAlign(quint8 align)
{
    if (m_vAlign == align)
        return;
    m_vAlign = align;
    changed();
}

void TCell::SetIndented(bool indented)
{
    if (m_indented == indented)
        return;
    m_indented = indented;
    changed();
}

void TCell::SetIndent(int indent)
{
    if (m_indent == indent)
        return;
    m_indent = indent;
    changed();
}

void TCell::SetSelectable(bool selectable)
{
    if (m_selectable == selectable)
        return;
    m_selectable = selectable;
    changed();
}

void TCell::Reset()
{
    const TSimpleGrid *grid = m_row->Grid();
    // The cache is dropped only when the font differs from what Reset sets below; any non-empty
    // style always differs from the empty style.
    if (m_fontName != grid->FontName() || m_fontSize != grid->FontSize() || m_fontStyle) {
        m_font.reset();
        m_boldFont.reset();
    }
    m_fontName = grid->FontName();
    m_fontSize = grid->FontSize();
    m_fontColor = grid->FontColor();
    m_fontStyle = {};
    m_backColor = grid->Background();
    m_align = 1;
    m_vAlign = 1;
    m_indented = false;
    m_selectable = true;
    m_text.clear();
    // Indent and width keep their values; only the Indented switch is cleared.
    changed();
}

const QFont &TCell::Font() const
{
    if (!m_font) {
        // A size of 0 or below keeps the family's default point size.
        m_font = std::make_unique<QFont>(m_fontName);
        if (m_fontSize > 0)
            m_font->setPointSize(m_fontSize);
        m_font->setBold(m_fontStyle.testFlag(Bold));
        m_font->setItalic(m_fontStyle.testFlag(Italic));
        m_font->setUnderline(m_fontStyle.testFlag(Underline));
        m_font->setStrikeOut(m_fontStyle.testFlag(StrikeOut));
    }
    return *m_font;
}

const QFont &TCell::BoldFont() const
{
    if (!m_boldFont) {
        // Copies the cell's full font, including italic, underline and strike-out, and only forces
        // bold.
        m_boldFont = std::make_unique<QFont>(Font());
        m_boldFont->setBold(true);
    }
    return *m_boldFont;
}

// ---- TRows ----------------------------------------------------------------------------

TRows::TRows(TSimpleGrid *grid) : Height(grid->LineHeight()), m_grid(grid)
{
    // Every row has kCellCount cells regardless of ColCount, so SetColCount never needs to create
    // cells.
    for (int i = 0; i < kCellCount; ++i)
        m_cells[size_t(i)] = std::make_unique<TCell>(this, i);
}

// ---- TSimpleGrid: structure -----------------------------------------------------------

TSimpleGrid::TSimpleGrid(QWidget *host) : QWidget(host)
{
    setObjectName(QStringLiteral("SimpleGrid"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    if (host)
        m_background = winFromColor(host->palette().color(host->backgroundRole()));
    // Created before any data row; TRows reads LineHeight and TCell reads the grid's font and
    // colours, so those must already be set.
    m_columnRow = std::make_unique<TRows>(this);
    // Storage starts one row longer than RowCount; the extra row is drawn only once RowCount
    // grows.
    ensureRows(m_rowCount + 1);
}

TSimpleGrid::~TSimpleGrid() = default;

bool TSimpleGrid::inside(int column, int row) const
{
    return column >= 0 && column < m_colCount && row >= 0 && row < m_rowCount && row < int(m_rows.size());
}

void TSimpleGrid::ensureRows(int count)
{
    while (int(m_rows.size()) < count)
        m_rows.push_back(std::make_unique<TRows>(this));
}

TCell *TSimpleGrid::Cell(int column, int row) const
{
    if (!inside(column, row))
        return m_columnRow->Cell(0);
    return m_rows[size_t(row)]->Cell(column);
}

void TSimpleGrid::SetCellText(int column, int row, const QString &text)
{
    Cell(column, row)->SetText(text);
}

QString TSimpleGrid::CellText(int column, int row) const
{
    return Cell(column, row)->Text();
}

TRows *TSimpleGrid::Row(int row) const
{
    if (row < 0 || row >= m_rowCount || row >= int(m_rows.size()))
        return nullptr;
    return m_rows[size_t(row)].get();
}

int TSimpleGrid::IndexOfRow(const TRows *row) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].get() == row)
            return int(i);
    }
    return -1;
}

void TSimpleGrid::SetColWidth(int column, int width)
{
    // Only columns below ColCount can be set, while ColWidth reads any column below kMaxColumns.
    if (width < 0 || column < 0 || column >= m_colCount)
        return;
    m_columnRow->Cell(column)->SetWidth(width);
}

int TSimpleGrid::ColWidth(int column) const
{
    if (column < 0 || column >= kMaxColumns)
        return 0;
    return m_columnRow->Cell(column)->Width();
}

void TSimpleGrid::SetRowHeight(int row, int height)
{
    TRows *target = Row(row);
    if (height < 0 || !target || target->Height == height)
        return;
    target->Height = height;
    update();
}

int TSimpleGrid::RowHeight(int row) const
{
    const TRows *target = Row(row);
    return target ? target->Height : 0;
}

void TSimpleGrid::SetRowCount(int count)
{
    if (count < 0)
        return;
    // Storage only grows, so rows beyond a lowered count keep their cells and texts for a later
    // increase.
    ensureRows(count);
    m_rowCount = count;
    update();
}

void TSimpleGrid::SetColCount(int count)
{
    if (count < 0)
        return;
    // Clamped because the widths live in the column row's fixed set of cells.
    m_colCount = qMin(count, kMaxColumns);
    update();
}

// ---- geometry -------------------------------------------------------------------------

int TSimpleGrid::columnLeft(int column) const
{
    int left = 0;
    // Each column takes its width plus one pixel of border: widths 50 and 30 put column 2 at 51 +
    // 31 = 82.
    for (int i = 0; i < column; ++i)
        left += m_columnRow->Cell(i)->Width() + 1;
    return left;
}

int TSimpleGrid::rowTop(int row) const
{
    int top = 0;
    for (int i = 0; i < row; ++i)
        top += m_rows[size_t(i)]->Height + 1;
    return top;
}

QRect TSimpleGrid::CellRect(int column, int row) const
{
    if (!inside(column, row))
        return {};
    // The rectangle spans width + 1 and height + 1, so the next cell starts right after it without
    // overlap.
    return QRect(columnLeft(column), rowTop(row), ColWidth(column) + 1, RowHeight(row) + 1);
}

QRect TSimpleGrid::CellRectOnHost(int column, int row) const
{
    const QRect rect = CellRect(column, row);
    // pos() is in the host's coordinates, which moves the rectangle from grid to host; an empty
    // rectangle stays empty.
    return rect.isEmpty() ? rect : rect.translated(pos());
}

TGridHit TSimpleGrid::HitTest(int x, int y) const
{
    TGridHit hit;
    // Row and column tops are summed while walking, and Point is relative to the hit cell's
    // top-left. A y inside a row but an x beyond the last column returns the hit unchanged.
    for (int row = 0, top = 0; row < m_rowCount && row < int(m_rows.size()); ++row) {
        const int bottom = top + m_rows[size_t(row)]->Height + 1;
        if (y >= top && y < bottom) {
            for (int column = 0, left = 0; column < m_colCount; ++column) {
                const int right = left + ColWidth(column) + 1;
                if (x >= left && x < right) {
                    hit.Column = column;
                    hit.Row = row;
                    hit.Point = QPoint(x - left, y - top);
                    return hit;
                }
                left = right;
            }
            return hit;
        }
        top = bottom;
    }
    return hit;
}

int TSimpleGrid::textWidthIn(const TCell &cell, const QRect &rect) const
{
    // Blank text uses the whole cell width, so a highlight or underline then spans the full cell.
    const QString text = DelphiTrim(cell.Text());
    if (text.isEmpty())
        return rect.width();
    // Capped at the cell width, so a mark never runs past its cell.
    return qMin(advance(cell.Font(), text), rect.width());
}

int TSimpleGrid::TextWidth(int column, int row) const
{
    const QRect rect = CellRect(column, row);
    if (rect.isEmpty())
        return 0;
    return textWidthIn(*Cell(column, row), rect);
}

int TSimpleGrid::MeasureCell(int column, int row) const
{
    const QRect rect = CellRect(column, row);
    if (rect.isEmpty())
        return 0;
    // A null painter makes drawCell return only the laid-out height.
    return drawCell(nullptr, *Cell(column, row), rect, column);
}

void TSimpleGrid::SetBounds(int left, int top, int width, int height)
{
    // Negative sizes become 0.
    setGeometry(left, top, qMax(0, width), qMax(0, height));
}

void TSimpleGrid::SetVisible(bool visible)
{
    setVisible(visible);
}

void TSimpleGrid::SetTransparent(bool transparent)
{
    if (m_transparent == transparent)
        return;
    m_transparent = transparent;
    update();
}

void TSimpleGrid::InvalidateCell(int column, int row)
{
    const QRect rect = CellRect(column, row);
    if (!rect.isEmpty())
        update(rect);
}

// ---- properties -----------------------------------------------------------------------

namespace {
// Returns whether the value changed, so the setters below repaint only on a real change.
template <typename T> bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void TSimpleGrid::SetBackground(quint32 color)
{
    if (assign(m_background, color))
        update();
}

void TSimpleGrid::SetShowBorders(bool show)
{
    if (assign(m_showBorders, show))
        update();
}

void TSimpleGrid::SetBorderColor(quint32 color)
{
    if (assign(m_borderColor, color))
        update();
}

void TSimpleGrid::SetLineHeight(int height)
{
    if (assign(m_lineHeight, height))
        update();
}

void TSimpleGrid::SetCellStyle(int style)
{
    if (assign(m_cellStyle, style))
        update();
}

void TSimpleGrid::SetShowSelection(bool show)
{
    // These setters change only how the mark looks, so only the selected cell repaints.
    if (assign(m_showSelection, show))
        invalidateSelection();
}

void TSimpleGrid::SetMarkColumn(int column)
{
    if (assign(m_markColumn, column))
        invalidateSelection();
}

void TSimpleGrid::SetUnderlineMark(bool underline)
{
    if (assign(m_underlineMark, underline))
        invalidateSelection();
}

void TSimpleGrid::SetFirstLineMark(bool firstLine)
{
    if (assign(m_firstLineMark, firstLine))
        invalidateSelection();
}

void TSimpleGrid::SetInvalidateMode(bool invalidate)
{
    if (assign(m_invalidateMode, invalidate))
        invalidateSelection();
}

void TSimpleGrid::SetMarkPenWidth(int width)
{
    if (assign(m_markPenWidth, width))
        invalidateSelection();
}

const QFont &TSimpleGrid::PhoneticFontAt(int pointSize) const
{
    // Phonetic fonts are built once per point size and then reused from the map.
    auto found = m_phoneticFonts.find(pointSize);
    if (found == m_phoneticFonts.end()) {
        QFont font(QString::fromLatin1(vocamo::kPhoneticFamily));
        if (pointSize > 0)
            font.setPointSize(pointSize);
        found = m_phoneticFonts.insert(pointSize, font);
    }
    return *found;
}

// ---- selection ------------------------------------------------------------------------

void TSimpleGrid::invalidateSelection()
{
    // Without a valid selection CellRect is empty, so nothing is updated.
    InvalidateCell(m_selectedCol, m_selectedRow);
}

void TSimpleGrid::SelectCell(int column, int row)
{
    if (!inside(column, row))
        return;
    // Selecting the current cell again emits nothing.
    if (column == m_selectedCol && row == m_selectedRow)
        return;
    // Widgets paint only in paint events, so both modes repaint the two cells; without
    // InvalidateMode the mark itself is drawn inverting.
    invalidateSelection();
    m_selectedCol = column;
    m_selectedRow = row;
    invalidateSelection();
    emit OnSelectCell(column, row);
}

void TSimpleGrid::stepSelection(int step)
{
    const int count = qMin(m_rowCount, int(m_rows.size()));
    // Without a selected column inside ColCount there is nothing to step from.
    if (count <= 0 || m_selectedCol < 0 || m_selectedCol >= m_colCount)
        return;
    for (int i = 1; i <= count; ++i) {
        // The double modulo wraps negative steps: with 5 rows, row 0 and step -1 it gives (-1 + 5)
        // % 5 = 4, the last row. At i = count the walk is back on the current row, where
        // SelectCell emits nothing.
        const int row = (((m_selectedRow + step * i) % count) + count) % count;
        if (m_rows[size_t(row)]->Cell(m_selectedCol)->Selectable()) {
            SelectCell(m_selectedCol, row);
            return;
        }
    }
}

void TSimpleGrid::SelectNextRow()
{
    stepSelection(1);
}

void TSimpleGrid::SelectPreviousRow()
{
    stepSelection(-1);
}

void TSimpleGrid::DeleteRow(int row)
{
    if (m_rowCount <= 0 || row < 0 || row >= m_rowCount || row >= int(m_rows.size()))
        return;
    // Storage and count shrink together, so rows after the deleted one move up one index.
    m_rows.erase(m_rows.begin() + row);
    --m_rowCount;
    // The selection stays on the row it was on; when that was the deleted last row it
    // moves to the new last row.
    if (row < m_selectedRow) {
        // When the deleted row was the selected one, the index stays, and the selection is now on
        // the row that followed it.
        --m_selectedRow;
    } else if (m_selectedRow >= m_rowCount) {
        m_selectedRow = m_rowCount - 1;
        if (m_showSelection)
            invalidateSelection();
    }
    update();
}

// ---- mouse ----------------------------------------------------------------------------

namespace {
int buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 0;
    case Qt::RightButton: return 1;
    default: return -1;
    }
}
} // namespace

void TSimpleGrid::HostMouseDown(int button, const QPoint &globalPos)
{
    // The host reports a global point; mapping it into the grid gives both OnMouseDown paths grid
    // coordinates.
    const QPoint local = mapFromGlobal(globalPos);
    emit OnMouseDown(button, local.x(), local.y());
}

void TSimpleGrid::HostDblClick()
{
    emit OnDblClick();
}

void TSimpleGrid::mousePressEvent(QMouseEvent *event)
{
    // Only left (0) and right (1) presses are reported; other buttons get QWidget's default
    // handling.
    const int button = buttonCode(event->button());
    if (button < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint local = event->position().toPoint();
    emit OnMouseDown(button, local.x(), local.y());
}

void TSimpleGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    emit OnDblClick();
}

// ---- painting -------------------------------------------------------------------------

void TSimpleGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    Paint(painter, event->region());
}

void TSimpleGrid::Paint(QPainter &painter, const QRegion &clip)
{
    // Paint can also be called directly, and a hidden grid then draws nothing.
    if (isHidden())
        return;
    // With Transparent on, nothing is filled and the host's painting stays under the cells.
    if (!m_transparent)
        painter.fillRect(clip.boundingRect(), colorFromWin(m_background));
    if (m_showBorders)
        paintBorders(painter);
    const int rows = qMin(m_rowCount, int(m_rows.size()));
    const QRect bounds = clip.boundingRect();
    for (int row = 0, top = 0; row < rows; ++row) {
        const int height = m_rows[size_t(row)]->Height + 1;
        // Rows below the clip end the loop, while rows above it are skipped but still add to top.
        if (top > bounds.bottom())
            break;
        if (top + height > bounds.top()) {
            for (int column = 0, left = 0; column < m_colCount; ++column) {
                // Uses the same width + 1 by height + 1 rectangle as CellRect.
                const QRect rect(left, top, ColWidth(column) + 1, height);
                if (clip.intersects(rect))
                    paintCell(painter, column, row, rect);
                left += rect.width();
            }
        }
        top += height;
    }
    // The mark is drawn last, over the cell contents, without a clip test of its own.
    paintSelection(painter);
}

void TSimpleGrid::paintBorders(QPainter &painter) const
{
    painter.save();
    painter.setPen(QPen(colorFromWin(m_borderColor), 0));
    const int rows = qMin(m_rowCount, int(m_rows.size()));
    for (int row = 0, top = 0; row < rows; ++row) {
        const int bottom = top + m_rows[size_t(row)]->Height + 1;
        for (int column = 0, left = 0; column < m_colCount; ++column) {
            const int right = left + ColWidth(column) + 1;
            // Each cell outlines all four edges, so edges shared with neighbours are drawn twice
            // on the same pixels; the width-0 pen is a cosmetic one-pixel pen.
            const QPoint edge[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
            painter.drawPolyline(edge, 4);
            left = right;
        }
        top = bottom;
    }
    painter.restore();
}

void TSimpleGrid::paintCell(QPainter &painter, int column, int row, const QRect &rect) const
{
    const TCell &cell = *m_rows[size_t(row)]->Cell(column);
    // Only cells whose background differs from the grid's are filled, over the first line's height
    // and the text's width.
    if (cell.BackColor() != m_background) {
        // A marker-pen highlight of the first line.
        painter.fillRect(QRect(rect.left(), rect.top(), textWidthIn(cell, rect), m_lineHeight),
                         colorFromWin(cell.BackColor()));
    }
    painter.setPen(colorFromWin(cell.FontColor()));
    // While measuring, the pen is still set but drawCell only measures.
    drawCell(m_measuring ? nullptr : &painter, cell, rect, column);
}

void TSimpleGrid::paintSelection(QPainter &painter) const
{
    if (!m_showSelection || !inside(m_selectedCol, m_selectedRow))
        return;
    const TCell &cell = *Cell(m_selectedCol, m_selectedRow);
    if (!cell.Selectable())
        return;
    const QRect rect = CellRect(m_selectedCol, m_selectedRow);
    painter.save();
    // In this mode the pen colour does not matter: the mark inverts whatever lies under it.
    if (!m_invalidateMode)
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (m_underlineMark) {
        const bool firstLine = m_firstLineMark && m_selectedCol == m_markColumn;
        // With LineHeight 16 in a cell 40 high at top 100, the first-line mark lies at y 115 and
        // the full-cell mark at y 139.
        const int y =
            firstLine ? rect.top() + qMin(m_lineHeight, rect.height()) - 1 : rect.top() + rect.height() - 1;
        // The underline ends at the trimmed text's width, or at the cell's width when the text is
        // blank.
        const int right = rect.left() + textWidthIn(cell, rect);
        // A flat cap leaves out the end point, as a Windows line does.
        painter.setPen(QPen(Qt::black, qMax(1, m_markPenWidth), Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPoint(rect.left(), y), QPoint(right, y));
    } else if (m_selectedCol == m_markColumn) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

// ---- cell styles ----------------------------------------------------------------------

int TSimpleGrid::drawCell(QPainter *painter, const TCell &cell, const QRect &rect, int column) const
{
    // Style 0 draws a bracketed phonetic prefix; style 1 draws column 0 as text and the other
    // columns as prompt and answer; style 4 indents by three blanks; any other style is plain text
    // with vertical alignment.
    switch (m_cellStyle) {
    case 0: return drawPhoneticPrefix(painter, cell, rect);
    case 1:
        if (column == 0)
            return DrawGridText(painter, cell.Font(), cell.Text(), rect, cell.Align());
        return drawAnswerReveal(painter, cell, rect);
    case 4: return drawPlain(painter, cell, rect, QStringLiteral("   ") + cell.Text());
    default: return drawPlain(painter, cell, rect, cell.Text());
    }
}

int TSimpleGrid::drawPhoneticPrefix(QPainter *painter, const TCell &cell, const QRect &cellRect) const
{
    QRect rect = cellRect;
    // Indenting moves the left edge by Indent + 1 pixels.
    if (cell.Indented())
        rect.setLeft(rect.left() + cell.Indent() + 1);
    const QString &text = cell.Text();
    const qsizetype marker = text.indexOf(kPhoneticMarker);
    // Without a phonetic part the text after the marker (all of it without one) is plain.
    if (marker <= 0)
        return DrawGridText(painter, cell.Font(), marker < 0 ? text : text.mid(kPhoneticMarker.size()), rect,
                            cell.Align());
    const QString phonetic = text.left(marker);
    const QString rest = text.mid(marker + kPhoneticMarker.size());

    const QFont &phoneticFont = PhoneticFontAt(cell.FontSize());
    const int phoneticWidth = advance(phoneticFont, phonetic);
    const int phoneticHeight = QFontMetrics(phoneticFont).height();
    if (painter) {
        const int left = rect.left();
        // With phonetic text 40 wide, the bracket's right edge is 50 pixels from its left; serifs
        // reach 4 pixels inward, and the height follows the phonetic font.
        const int right = left + phoneticWidth + kBracketPadding;
        const int top = rect.top();
        const int bottom = top + phoneticHeight - 1;
        painter->save();
        painter->setPen(QPen(Qt::black, 0));
        const QLine lines[6] = {{left, top, left, bottom},
                                {left, top, left + kBracketSerif, top},
                                {left, bottom, left + kBracketSerif, bottom},
                                {right, top, right, bottom},
                                {right - kBracketSerif, top, right, top},
                                {right - kBracketSerif, bottom, right, bottom}};
        painter->drawLines(lines, 6);
        painter->restore();
        // The phonetic text starts 5 pixels in with align 0, so it does not wrap and "&" marks an
        // underline there.
        DrawGridText(painter, phoneticFont, phonetic,
                     QRect(left + kPhoneticOffset, top, phoneticWidth + kPhoneticOffset, rect.height()), 0);
    }
    // The rest is pushed right by blanks at least phoneticWidth + 15 wide, past the bracket's end
    // at + 10; phonetic text 40 wide gives blanks reaching 55 pixels.
    const QString shown = blanksReaching(cell.Font(), phoneticWidth + kPhoneticGap) + rest;
    // The height is the taller of the phonetic font's height and the text's height.
    return qMax(phoneticHeight, DrawGridText(painter, cell.Font(), shown, rect, cell.Align()));
}

int TSimpleGrid::drawAnswerReveal(QPainter *painter, const TCell &cell, const QRect &rect) const
{
    // A blank cell draws nothing and measures 0.
    if (DelphiTrim(cell.Text()).isEmpty())
        return 0;
    // Text is "prompt$$answer##flag": without "$$" the answer is empty, and without "##" the flag
    // is empty, so the answer stays hidden.
    const auto [prompt, tail] = splitAt(cell.Text(), kPhoneticMarker);
    const auto [answer, flag] = splitAt(tail, kAnswerMarker);
    const bool revealed = flag == kRevealedFlag;
    const QString shownPrompt = DelphiTrim(prompt);
    const QString shownAnswer = DelphiTrim(answer);
    const int w1 = advance(cell.Font(), shownPrompt);
    // The answer is measured in bold because that is how it is drawn.
    const int w2 = advance(cell.BoldFont(), shownAnswer);
    QRect promptRect = rect;
    QRect answerRect = rect;
    // In a cell 300 wide, prompt 100 and answer 80 give 180 < 250, so the answer starts 130 pixels
    // in. An answer of 200 instead splits at left + 300 - 200 - 50 = left + 50, where the prompt
    // wraps.
    if (w1 + w2 < rect.width() - kRevealMargin) {
        promptRect.setWidth(w1);
        answerRect.setLeft(rect.left() + w1 + kRevealGap);
    } else {
        const int split = rect.left() + rect.width() - w2 - kRevealMargin;
        promptRect.setRight(split - 1);
        answerRect.setLeft(split);
    }
    // The prompt's height always counts; the answer's counts only when revealed, so a hidden
    // answer does not make the cell taller.
    int height = DrawGridText(painter, cell.Font(), shownPrompt, promptRect, cell.Align());
    if (revealed)
        height = qMax(height, DrawGridText(painter, cell.BoldFont(), shownAnswer, answerRect, cell.Align()));
    return height;
}

int TSimpleGrid::drawPlain(QPainter *painter, const TCell &cell, const QRect &rect, const QString &text) const
{
    // Top alignment (VAlign 1) and measuring need no shift. Otherwise the text is measured first
    // and then centred: 16 high in a cell 41 high starts (41 - 16) / 2 = 12 pixels lower.
    if (cell.VAlign() == 1 || !painter)
        return DrawGridText(painter, cell.Font(), text, rect, cell.Align());
    const int height = GridTextHeight(cell.Font(), text, rect, cell.Align());
    QRect shifted = rect;
    // Text as tall as the cell or taller keeps the cell's top.
    if (height < rect.height())
        shifted.setTop(rect.top() + (rect.height() - height) / 2);
    return DrawGridText(painter, cell.Font(), text, shifted, cell.Align());
}
