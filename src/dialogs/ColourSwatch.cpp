/*
 * Clickable colour box: SetColour stores a Windows 0x00BBGGRR value, mirrors it into the "tag"
 * property and repaints. A left-button release inside the box or Space while focused emits
 * Clicked.
 */
#include "dialogs/ColourSwatch.h"

#include "platform/gui/Colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TColourSwatch::TColourSwatch(QWidget *parent) : QWidget(parent)
{
    setProperty("tag", qint64(0));
    setCursor(Qt::PointingHandCursor);
}

void TColourSwatch::SetColour(quint32 bgr)
{
    m_colour = bgr;
    setProperty("tag", qint64(bgr));
    update();
}

void TColourSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor colour = vocamo::colorFromWin(m_colour);
    // Alpha is forced to 255, so the fill is opaque whatever the conversion returns.
    colour.setAlpha(255);
    painter.fillRect(rect(), colour);
    painter.setPen(hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColourSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    // The position check means a press dragged off the box before release emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

void TColourSwatch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        emit Clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}
