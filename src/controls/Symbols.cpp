/*
 * Paints caption labels that can carry a bracketed phonetic part, plus a drop-down option label
 * and a hover-framed flat button built on the same base. Setters store a value, then repaint and,
 * where the size can change, call AdjustBounds. AdjustBounds measures the caption in the widget
 * font and the padded phonetic text in the phonetic font, records where the brackets go and, with
 * AutoSize, resizes the widget. Painting reads those recorded positions: background, the caption
 * placed by alignment and layout, then brackets and phonetic text. A caption mnemonic is grabbed
 * as a shortcut that focuses the focus control.
 */
#include "Symbols.h"

#include "platform/gui/Colors.h"
#include "platform/gui/PhoneticFont.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QShortcutEvent>

using vocamo::colorFromWin;
using vocamo::winFromColor;

namespace {

// The phonetic family must resolve to a font with IPA glyphs before the first measure.
void EnsurePhoneticFamilyOnce()
{
    // C++ initialises a function-local static only once, so the font setup runs for the first
    // label constructed and never again.
    static const bool ensured = [] {
        vocamo::EnsurePhoneticFont(QCoreApplication::applicationDirPath());
        return true;
    }();
    Q_UNUSED(ensured);
}

} // namespace

// --- TCustomSymbol -----------------------------------------------------------------

TCustomSymbol::TCustomSymbol(QWidget *parent) : QWidget(parent)
{
    // Runs before anything here can measure with SymbolFont.
    EnsurePhoneticFamilyOnce();
    setAutoFillBackground(false);
    // Opaque painting is declared only while not transparent, because only then does paintEvent
    // fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_transparent);
    // The phonetic part starts at the caption's point size, the largest size SetSymbolFontSize
    // allows.
    m_symbolFontSize = FontPointSize(font());
    resize(65, 17);
}

TCustomSymbol::~TCustomSymbol() = default;

int TCustomSymbol::FontPointSize(const QFont &font)
{
    if (font.pointSize() > 0)
        return font.pointSize();
    // Pixel sizes convert at 96 dpi, rounding to nearest: 16 px gives (1152 + 48) / 96 = 12 points
    // and 13 px gives 984 / 96 = 10. A font with neither size yields 0.
    return font.pixelSize() > 0 ? (font.pixelSize() * 72 + 48) / 96 : 0;
}

QString TCustomSymbol::TrimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code unit at or below U+0020 counts as blank, so control characters are trimmed too: "
    // ab \n" gives "ab", and an all-blank text gives an empty string.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

void TCustomSymbol::SetCaption(const QString &caption)
{
    // Equal captions return early, so neither the shortcut grab nor the bounds are redone.
    if (caption == m_caption)
        return;
    m_caption = caption;
    // The shortcut is grabbed again because the mnemonic letter may have changed; TextChanged runs
    // last, so overrides see the new size.
    UpdateShortcut();
    update();
    AdjustBounds();
    TextChanged();
}

void TCustomSymbol::SetFocusControl(QWidget *control)
{
    m_focusControl = control;
    UpdateShortcut();
}

void TCustomSymbol::SetAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

void TCustomSymbol::SetLayout(TTextLayout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    update();
}

void TCustomSymbol::SetAutoSize(bool on)
{
    if (on == m_autoSize)
        return;
    m_autoSize = on;
    AdjustBounds();
}

void TCustomSymbol::SetShowAccelChar(bool on)
{
    if (on == m_showAccelChar)
        return;
    m_showAccelChar = on;
    UpdateShortcut();
    update();
}

void TCustomSymbol::SetWordWrap(bool on)
{
    if (on == m_wordWrap)
        return;
    m_wordWrap = on;
    AdjustBounds();
    update();
}

void TCustomSymbol::SetTransparent(bool on)
{
    if (on == m_transparent)
        return;
    m_transparent = on;
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    update();
}

void TCustomSymbol::SetColor(quint32 bgr)
{
    // Also proceeds when the value is unchanged but ParentColor is on, because setting a colour
    // has to switch back to the label's own colour.
    if (bgr == m_color && !m_parentColor)
        return;
    m_color = bgr;
    m_parentColor = false;
    update();
}

void TCustomSymbol::SetParentColor(bool on)
{
    if (on == m_parentColor)
        return;
    m_parentColor = on;
    update();
}

void TCustomSymbol::SetFontColor(quint32 bgr)
{
    if (bgr == m_fontColor)
        return;
    m_fontColor = bgr;
    update();
}

int TCustomSymbol::Tag() const
{
    return property("tag").toInt();
}

void TCustomSymbol::SetTag(int tag)
{
    setProperty("tag", tag);
}

QString TCustomSymbol::GetSymbol() const
{
    return TrimBlanks(m_symbol);
}

void TCustomSymbol::SetSymbol(const QString &value)
{
    // Stored padded, e.g. "abc" becomes "  abc ". The blanks count in the measured width, so the
    // bracket strokes drawn a few pixels inside each end fall on blank space; GetSymbol trims them
    // again.
    m_symbol = QStringLiteral("  %1 ").arg(value);
    update();
    AdjustBounds();
}

void TCustomSymbol::SetSymbolFontSize(int size)
{
    // A size above the caption's point size is refused; changeEvent keeps this cap after font
    // changes.
    if (size == m_symbolFontSize || size > FontPointSize(font()))
        return;
    m_symbolFontSize = size;
    update();
    AdjustBounds();
}

void TCustomSymbol::EndLoading()
{
    // Layout deferred during loading is done once here.
    m_loading = false;
    AdjustBounds();
}

QFont TCustomSymbol::SymbolFont() const
{
    // A stored size of 0 keeps the phonetic font's own size.
    QFont symbolFont = vocamo::PhoneticFont(0);
    if (m_symbolFontSize > 0)
        symbolFont.setPointSize(m_symbolFontSize);
    return symbolFont;
}

QSize TCustomSymbol::sizeHint() const
{
    // Measured within the current size, so wrapping follows the present width. Width adds a 10 px
    // gap (none for a blank caption) and the padded symbol width; height is the caption's alone.
    const QRect caption =
        MeasureText(QRect(0, 0, width(), height()),
                    Qt::TextExpandTabs | (m_wordWrap ? Qt::TextWordWrap : 0) | AccelFlags());
    int hintWidth = caption.width();
    if (!GetSymbol().isEmpty()) {
        const int gap = TrimBlanks(m_caption).isEmpty() ? 0 : 10;
        hintWidth += gap + SymbolExtent().width();
    }
    return {hintWidth, caption.height()};
}

QString TCustomSymbol::TextForMeasure() const
{
    QString text = GetLabelText();
    // An empty text measures zero height, and a lone "&" with mnemonics shown draws nothing; an
    // added blank keeps one line of height in both cases.
    if (text.isEmpty() || (m_showAccelChar && text == QLatin1String("&")))
        text += QLatin1Char(' ');
    return text;
}

int TCustomSymbol::AccelFlags() const
{
    return m_showAccelChar ? int(Qt::TextShowMnemonic) : 0;
}

int TCustomSymbol::AlignmentFlags() const
{
    switch (m_alignment) {
    case TAlignment::Right: return Qt::AlignRight;
    case TAlignment::Center: return Qt::AlignHCenter;
    case TAlignment::Left: break;
    }
    return Qt::AlignLeft;
}

QRect TCustomSymbol::MeasureText(const QRect &rect, int flags) const
{
    const QFontMetrics metrics(font());
    // Alignment is replaced by top-left, so the result starts at the rectangle's origin whatever
    // alignment the caller paints with.
    const int measureFlags =
        (flags & ~int(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) | Qt::AlignLeft | Qt::AlignTop;
    const QRect bounds =
        metrics.boundingRect(QRect(rect.x(), rect.y(), qMax(rect.width(), 1), qMax(rect.height(), 1)),
                             measureFlags, TextForMeasure());
    // Whole lines in integer pixels: the bounding rectangle rounds fractional heights up.
    const int lines = qMax(1, qRound(double(bounds.height()) / metrics.lineSpacing()));
    // Example: lineSpacing 16, height 15 and a bounds height of 32 give 2 lines and a height of 16
    // + 15 = 31.
    return {rect.x(), rect.y(), bounds.width(), (lines - 1) * metrics.lineSpacing() + metrics.height()};
}

QSize TCustomSymbol::SymbolExtent() const
{
    const QFontMetrics metrics(SymbolFont());
    // The padded text is measured, so the blanks on both sides are included.
    return {metrics.horizontalAdvance(m_symbol), metrics.height()};
}

void TCustomSymbol::AdjustBounds()
{
    // m_adjusting blocks re-entry while setGeometry below resizes the widget and tells resizeEvent
    // to leave SymbolTop alone; loading defers the whole layout to EndLoading.
    if (m_loading || m_adjusting)
        return;
    m_adjusting = true;
    const QRect client(0, 0, width(), height());
    QRect measured =
        MeasureText(client, Qt::TextExpandTabs | (m_wordWrap ? Qt::TextWordWrap : 0) | AccelFlags());
    const bool blankCaption = TrimBlanks(m_caption).isEmpty();
    // A non-blank caption gets 20 px of margin in RealWidth. Example: caption width 40 and symbol
    // width 30 give symbol left 50, right 80, a widget width of 80 and RealWidth 90.
    m_realWidth = blankCaption ? 0 : measured.width() + 20;
    if (!GetSymbol().isEmpty()) {
        const QSize symbol = SymbolExtent();
        m_symbolLeft = measured.x() + measured.width() + (blankCaption ? 0 : 10);
        m_realWidth += symbol.width();
        // The symbol sits on the bottom edge of the control as it will be after sizing.
        const int finalHeight = m_autoSize ? measured.height() : height();
        m_symbolTop = finalHeight - symbol.height();
        m_symbolRight = m_symbolLeft + symbol.width();
        // The widget's width then ends at the right edge of the phonetic part.
        measured.setWidth(m_symbolRight);
    }
    if (m_autoSize) {
        int left = x();
        // Right-aligned labels keep their right edge: at x 100, width 65 and a new width of 80,
        // the left becomes 85.
        if (m_alignment == TAlignment::Right)
            left += width() - measured.width();
        setGeometry(left, y(), measured.width(), measured.height());
    }
    // Tells layouts that sizeHint may have changed, also when AutoSize is off.
    updateGeometry();
    m_adjusting = false;
}

void TCustomSymbol::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A control sized from outside keeps its phonetic part on the bottom edge.
    if (!m_adjusting && !GetSymbol().isEmpty())
        m_symbolTop = height() - SymbolExtent().height();
}

QColor TCustomSymbol::BackgroundColor() const
{
    // Follows the parent's palette only while ParentColor is on and a parent exists; otherwise the
    // stored Windows colour value is converted.
    if (m_parentColor && parentWidget())
        return parentWidget()->palette().color(parentWidget()->backgroundRole());
    return colorFromWin(m_color);
}

void TCustomSymbol::PaintBackground(QPainter &painter)
{
    if (!m_transparent)
        painter.fillRect(rect(), BackgroundColor());
}

void TCustomSymbol::DrawTextEmbossed(QPainter &painter, const QRect &rect, int flags, const QString &text)
{
    // Enabled text uses FontColor. Disabled text is drawn twice, light shifted one pixel
    // down-right and then dark in place, which gives an engraved look.
    if (isEnabled()) {
        painter.setPen(colorFromWin(m_fontColor));
        painter.drawText(rect, flags, text);
        return;
    }
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(rect.translated(1, 1), flags, text);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect, flags, text);
}

void TCustomSymbol::DoDrawText(QPainter &painter, const QRect &rect, int flags)
{
    painter.setFont(font());
    DrawTextEmbossed(painter, rect, flags | AccelFlags(), GetLabelText());
}

void TCustomSymbol::DoDrawSymbol(QPainter &painter, const QRect &rect, int flags)
{
    painter.setFont(SymbolFont());
    DrawTextEmbossed(painter, rect, flags | AccelFlags(), m_symbol);
}

void TCustomSymbol::DrawBrackets(QPainter &painter)
{
    // Each bracket is a vertical stroke from SymbolTop to the bottom row with 3 px horizontal
    // ends. The top ends sit at t + w - 1, so a 2 px pen stays inside the symbol area; the left
    // stroke is at SymbolLeft + 2 and the right one at SymbolRight - 1.
    const int w = BracketPenWidth();
    QPen pen(colorFromWin(m_fontColor));
    pen.setWidth(w);
    painter.setPen(pen);
    const int a = m_symbolLeft;
    const int r = m_symbolRight;
    const int t = m_symbolTop;
    const int h = height();
    painter.drawLine(a + 2, t, a + 2, h - 1);
    painter.drawLine(a + 2, t + w - 1, a + 5, t + w - 1);
    painter.drawLine(a + 2, h - 1, a + 5, h - 1);
    painter.drawLine(r - 1, t + w - 1, r - 4, t + w - 1);
    painter.drawLine(r - 1, t, r - 1, h - 1);
    painter.drawLine(r - 1, h - 1, r - 4, h - 1);
}

void TCustomSymbol::PaintLabel(QPainter &painter, const QRect &rect)
{
    const int flags = Qt::TextExpandTabs | (m_wordWrap ? Qt::TextWordWrap : 0) | AlignmentFlags();
    QRect textRect = rect;
    // Top layout draws at the rectangle's top. Otherwise the spare height moves the caption down:
    // a rect height of 40 and a caption height of 16 leave 24, shifted 12 for Center and 24 for
    // Bottom.
    if (m_layout != TTextLayout::Top) {
        const QRect measured = MeasureText(rect, flags);
        const int room = rect.height() - measured.height();
        textRect.translate(0, m_layout == TTextLayout::Center ? room / 2 : room);
    }
    DoDrawText(painter, textRect, flags);
    if (GetSymbol().isEmpty())
        return;
    // Brackets and phonetic text use the positions recorded by AdjustBounds or resizeEvent, not
    // rect, so a narrowed rect does not move them.
    DrawBrackets(painter);
    DoDrawSymbol(painter,
                 QRect(m_symbolLeft, m_symbolTop, qMax(m_symbolRight - m_symbolLeft, 1),
                       qMax(height() - m_symbolTop, 1)),
                 Qt::TextExpandTabs | Qt::AlignLeft);
}

void TCustomSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintBackground(painter);
    PaintLabel(painter, rect());
}

void TCustomSymbol::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The phonetic part is never larger than the caption.
        m_symbolFontSize = qMin(m_symbolFontSize, FontPointSize(font()));
        // A font change alters every measurement, so layout is redone before the repaint.
        AdjustBounds();
        update();
    } else if (event->type() == QEvent::EnabledChange) {
        // The enabled state switches between FontColor and the engraved look.
        update();
    }
}

void TCustomSymbol::UpdateShortcut()
{
    // Any earlier grab is released first, so a label holds at most one shortcut.
    if (m_shortcutId != 0) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    if (!m_focusControl || !m_showAccelChar)
        return;
    // QKeySequence::mnemonic takes the key after "&" in the caption, e.g. "&Name" yields Alt+N; a
    // caption without one grabs nothing.
    const QKeySequence accel = QKeySequence::mnemonic(m_caption);
    if (!accel.isEmpty())
        m_shortcutId = grabShortcut(accel);
}

bool TCustomSymbol::event(QEvent *event)
{
    // Only this label's own shortcut is handled; an id of 0 means nothing is grabbed.
    if (event->type() == QEvent::Shortcut
        && static_cast<QShortcutEvent *>(event)->shortcutId() == m_shortcutId && m_shortcutId != 0) {
        if (isEnabled() && m_showAccelChar && m_focusControl && m_focusControl->focusPolicy() != Qt::NoFocus
            && m_focusControl->isEnabled())
            m_focusControl->setFocus(Qt::ShortcutFocusReason);
        // The shortcut is consumed even when focus cannot move.
        return true;
    }
    return QWidget::event(event);
}

void TCustomSymbol::mousePressEvent(QMouseEvent *event)
{
    // Only left presses are remembered, but OnMouseDown is emitted for every button.
    m_pressed = event->button() == Qt::LeftButton;
    emit OnMouseDown(event->button(), event->position().toPoint());
}

void TCustomSymbol::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press and a left release inside the widget; dragging out before
    // releasing cancels it.
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit OnClick();
}

// --- TMultiOptionLabel --------------------------------------------------------------

TMultiOptionLabel::TMultiOptionLabel(QWidget *parent) : TCustomSymbol(parent) {}

void TMultiOptionLabel::SetShowArrow(bool on)
{
    if (on == m_showArrow)
        return;
    m_showArrow = on;
    update();
}

void TMultiOptionLabel::SetTypeMenu(QMenu *menu)
{
    m_typeMenu = menu;
}

QRect TMultiOptionLabel::ArrowRect() const
{
    // The arrow takes the rightmost 20 px over the full height, the same strip mousePressEvent
    // tests.
    return {width() - 20, 0, 20, height()};
}

void TMultiOptionLabel::PopupOptions()
{
    // Clearing drops the earlier items before the current options are added, so the menu shows
    // only the present Options. A menu is required; both callers check m_typeMenu first.
    m_typeMenu->clear();
    for (const QString &option : std::as_const(m_options)) {
        QAction *item = m_typeMenu->addAction(option);
        // Each item's trigger emits OnOptionClick with that item, so receivers can read the chosen
        // text from the action.
        connect(item, &QAction::triggered, this, [this, item] { emit OnOptionClick(item); });
    }
    // Opens just below the widget, lined up with the arrow's left edge.
    m_typeMenu->popup(mapToGlobal(QPoint(width() - 20, height() + 1)));
}

bool TMultiOptionLabel::OpenOptionsAt(const QPoint &point)
{
    if (!m_typeMenu || !ArrowRect().contains(point))
        return false;
    PopupOptions();
    return true;
}

void TMultiOptionLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintBackground(painter);
    if (!m_showArrow) {
        PaintLabel(painter, rect());
        return;
    }
    // The caption is laid out in the area left of the arrow so it does not run under it; the
    // triangle points down inside the arrow strip.
    PaintLabel(painter, rect().adjusted(0, 0, -20, 0));
    const int w = width();
    const QPolygon arrow({QPoint(w - 16, 5), QPoint(w - 4, 5), QPoint(w - 10, 14)});
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawPolygon(arrow);
}

void TMultiOptionLabel::mousePressEvent(QMouseEvent *event)
{
    // The base handler runs first, so OnMouseDown and click tracking still happen when the menu
    // pops up.
    TCustomSymbol::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && event->position().x() > width() - 20 && m_typeMenu
        && m_showArrow)
        PopupOptions();
}

// --- TDecorateButton ----------------------------------------------------------------

TDecorateButton::TDecorateButton(QWidget *parent) : TCustomSymbol(parent) {}

void TDecorateButton::SetHover(bool on)
{
    if (on == m_hover)
        return;
    // An unchanged hover state causes no repaint on repeated enter or leave events.
    m_hover = on;
    update();
}

void TDecorateButton::enterEvent(QEnterEvent *event)
{
    TCustomSymbol::enterEvent(event);
    SetHover(true);
}

void TDecorateButton::leaveEvent(QEvent *event)
{
    TCustomSymbol::leaveEvent(event);
    SetHover(false);
}

void TDecorateButton::changeEvent(QEvent *event)
{
    TCustomSymbol::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // The repaint rectangle adds the panel's position to the button's, which places it in the
    // window's coordinates when the panel sits directly in that window.
    if (isVisible() && m_hostPanel && m_hostWindow)
        m_hostWindow->update(QRect(m_hostPanel->x() + x(), m_hostPanel->y() + y(), width(), height()));
    update();
}

void TDecorateButton::resizeEvent(QResizeEvent *event)
{
    TCustomSymbol::resizeEvent(event);
    // Edges remembered for another size no longer fit.
    m_edgesSaved = false;
}

void TDecorateButton::SaveEdges()
{
    QWidget *host = parentWidget();
    // Needs a parent and a non-empty size; otherwise nothing is saved, and paintEvent tries again
    // on the next paint.
    if (!host || width() <= 0 || height() <= 0)
        return;
    // The parent's own painting under the button, without any child controls.
    QImage under(size(), QImage::Format_RGB32);
    // Prefilling with the parent's background colour covers any area the parent itself leaves
    // unpainted.
    under.fill(host->palette().color(host->backgroundRole()));
    // The parent region under this button's geometry lands at the image origin, so image pixel (x,
    // y) is the background under button pixel (x, y).
    host->render(&under, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    // Runs are capped at kEdgeRun entries: a 50 px wide button fills entries 0-49 and 200-249 and
    // leaves the rest of those runs as they were.
    const int across = qMin(width(), kEdgeRun);
    const int down = qMin(height(), kEdgeRun);
    const auto put = [this, &under](int index, int px, int py) {
        m_edgePixels.Put(index, qint32(winFromColor(under.pixelColor(px, py))));
    };
    for (int i = 0; i < across; ++i) {
        // qMin keeps the row inside a button only 1 px high.
        put(i, i, qMin(1, height() - 1));
        put(kEdgeRun + i, i, height() - 1);
    }
    for (int i = 0; i < down; ++i) {
        put(2 * kEdgeRun + i, 0, i);
        put(3 * kEdgeRun + i, width() - 1, i);
    }
    m_edgesSaved = true;
}

void TDecorateButton::RestoreEdges(QPainter &painter)
{
    // Plots the saved background back onto the outer rows and columns, where DrawRaisedFrame draws
    // while hovered, using the same index layout as SaveEdges.
    const int across = qMin(width(), kEdgeRun);
    const int down = qMin(height(), kEdgeRun);
    const auto plot = [this, &painter](int index, int px, int py) {
        painter.setPen(colorFromWin(quint32(m_edgePixels.Get(index))));
        painter.drawPoint(px, py);
    };
    for (int i = 0; i < across; ++i) {
        plot(i, i, 0);
        plot(kEdgeRun + i, i, height() - 1);
    }
    for (int i = 0; i < down; ++i) {
        plot(2 * kEdgeRun + i, 0, i);
        plot(3 * kEdgeRun + i, width() - 1, i);
    }
}

void TDecorateButton::DrawRaisedFrame(QPainter &painter)
{
    const int right = width() - 1;
    const int bottom = height() - 1;
    // Light top and left lines with dark right and bottom lines give a raised look; the dark pair
    // overdraws the two shared corners.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(right, 0, right, bottom);
    painter.drawLine(0, bottom, right, bottom);
}

void TDecorateButton::paintEvent(QPaintEvent *)
{
    // Edges are captured on the first transparent paint, and again after each resize clears the
    // flag.
    if (Transparent() && !m_edgesSaved)
        SaveEdges();
    QPainter painter(this);
    PaintBackground(painter);
    PaintLabel(painter, rect());
    // CornerColour is refreshed on each paint: the second saved top-row entry when transparent,
    // else the fill colour as a Windows value.
    m_cornerColour = Transparent() ? quint32(m_edgePixels.Get(1)) : winFromColor(BackgroundColor());
    // Hover draws the frame over the label; otherwise a transparent button redraws the saved
    // background along its edges.
    if (m_hover)
        DrawRaisedFrame(painter);
    else if (Transparent() && m_edgesSaved)
        RestoreEdges(painter);
}
