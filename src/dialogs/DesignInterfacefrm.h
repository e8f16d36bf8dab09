#pragma once

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class TInterfaceObject;
class TUpdownEdit;

// The interface designer ("设计界面"): the screen elements of the current layer in a list,
// and for the selected ones their width, colour and font (and for "主界面", the main window,
// also its place and height). Every change goes to the live element at once (its property
// setter moves, sizes, colours and repaints the control); whether it stays is decided by
// the caller on OK or Cancel.
class TfrmDesignInterface : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 427;
    static constexpr int kClientHeight = 408;
    static constexpr int StandardWidth = 712;
    static constexpr int StandardHeight = 718;

    explicit TfrmDesignInterface(QWidget *parent = nullptr);

    // Lists an element under caption; the element stays the caller's.
    void AddElement(const QString &caption, TInterfaceObject *element);
    TInterfaceObject *ElementAt(int row) const;

    // Run after the main window's size changed (the caller re-arranges the top layer).
    std::function<void()> Rearrange;
    // Run after the interface colour changed (the caller repaints the top layer).
    std::function<void()> Preview;
    // Pick a colour / a font size and colour starting from the given ones; true with the
    // new values when confirmed. The defaults run ColorDialog1 and FontDialog1.
    std::function<bool(quint32 &colour)> PickColour;
    std::function<bool(int &fontSize, quint32 &fontColour)> PickFont;
    // Set when the main window's size was changed here.
    bool SizeChanged = false;

    // The handlers, public for the caller's keyboard and the tests.
    void lbInterfaceClick();
    void sizeControlChanged(TUpdownEdit *control);
    void btnStandardClick();
    void btnFullScreenClick();
    void lblColorClick();
    void lblFontClick();
    void pnlInterfaceColorClick();

    QLabel *Label35 = nullptr;
    QListWidget *lbInterface = nullptr;
    QLabel *pnlInterfaceColor = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblColor = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *lblFont = nullptr;
    TUpdownEdit *udWidth = nullptr;
    QLabel *lblWidth = nullptr;
    TUpdownEdit *udHeight = nullptr;
    QLabel *lblHeight = nullptr;
    TUpdownEdit *udLeft = nullptr;
    QLabel *lblLeft = nullptr;
    TUpdownEdit *udTop = nullptr;
    QLabel *lblTop = nullptr;
    QPushButton *btnStandard = nullptr;
    QPushButton *btnFullScreen = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QMenu *PopupMenu1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<TInterfaceObject *> selectedElements() const;
    bool mainWindowSelected() const;
    void setLabelColour(QLabel *label, quint32 colour);
    void setFontLook(int fontSize, quint32 colour);

    quint32 m_colour = 0;
    quint32 m_panelColour = 0;
    int m_fontSize = 0;
    quint32 m_fontColour = 0;
};
