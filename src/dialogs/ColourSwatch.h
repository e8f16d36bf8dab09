#pragma once

#include <QWidget>

// A colour swatch: a box filled with its colour (a Windows colour value 0x00BBGGRR, also
// kept in the dynamic property "tag"), clicked with the mouse or with Space when focused.
class TColourSwatch : public QWidget
{
    Q_OBJECT
public:
    explicit TColourSwatch(QWidget *parent = nullptr);

    quint32 Colour() const { return m_colour; }
    void SetColour(quint32 bgr);

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    quint32 m_colour = 0;
};
