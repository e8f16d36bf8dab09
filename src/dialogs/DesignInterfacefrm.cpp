/*
 * Dialog that edits the layout of interface elements. The caller adds each element with
 * AddElement, and the list keeps a raw pointer per row; selecting rows loads the first selected
 * element's position, size, colour and font into the controls. Edits go back to every selected
 * element through ElementLayout::SetProperty with a numeric property code. Changing the main
 * window's width or height sets SizeChanged and calls Rearrange. Colour and font come from the
 * replaceable PickColour and PickFont callbacks, which default to standard dialogs, and the
 * clickable labels are driven by the dialog's eventFilter.
 */
#include "dialogs/DesignInterfacefrm.h"

#include "controls/ElementLayout.h"
#include "controls/UpdownEdit.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/DialogParts.h"
#include "platform/gui/Colors.h"
#include "store/User.h"
#include "store/Word.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

// A function-local static gives one shared string, compared against the item text to recognise the
// main window's row.
const QString &MainWindowName()
{
    static const QString name = QStringLiteral("主界面");
    return name;
}

QLabel *MakeLabel(const QString &name, const QString &caption, QWidget *parent, const QRect &bounds)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(bounds);
    return label;
}

// A label that acts as a button: clicked, double clicked, or Space / Enter when focused.
QLabel *MakeClickLabel(const QString &name, const QString &caption, QWidget *parent, const QRect &bounds,
                       QObject *filter)
{
    QLabel *label = MakeLabel(name, caption, parent, bounds);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setFrameShape(QFrame::Box);
    label->setFocusPolicy(Qt::StrongFocus);
    label->setCursor(Qt::PointingHandCursor);
    // Clicks and keys on the label are handled by the filter object's eventFilter; the label
    // itself emits nothing.
    label->installEventFilter(filter);
    return label;
}

// The tag becomes the property code that sizeControlChanged passes to ElementLayout::SetProperty;
// the range of plus or minus 10000 allows negative positions.
TUpdownEdit *MakeSize(const QString &name, int tag, QWidget *parent, int y)
{
    auto *edit = new TUpdownEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(64, y, TUpdownEdit::kEditWidth, TUpdownEdit::kEditHeight);
    edit->SetMin(-10000);
    edit->SetMax(10000);
    edit->SetTag(tag);
    return edit;
}

QPushButton *MakeSizeButton(const QString &name, const QString &caption, QWidget *parent, const QRect &bounds)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(bounds);
    button->setFlat(true);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, QColor(0x00, 0x80, 0x80));
    button->setPalette(palette);
    return button;
}

} // namespace

TfrmDesignInterface::TfrmDesignInterface(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDesignInterface"));
    setWindowTitle(QStringLiteral("设计界面"));
    setFont(SongFont(15));
    setFixedSize(kClientWidth, kClientHeight);

    Label35 = MakeLabel(QStringLiteral("Label35"), QStringLiteral("界面元素："), this, QRect(8, 4, 146, 18));
    lbInterface = new QListWidget(this);
    lbInterface->setObjectName(QStringLiteral("lbInterface"));
    lbInterface->setGeometry(8, 24, 146, 321);
    lbInterface->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QPalette listPalette = lbInterface->palette();
    listPalette.setColor(QPalette::Base, vocamo::colorFromWin(8500947));
    lbInterface->setPalette(listPalette);
    connect(lbInterface, &QListWidget::itemSelectionChanged, this, [this] { lbInterfaceClick(); });

    pnlInterfaceColor =
        MakeClickLabel(QStringLiteral("pnlInterfaceColor"), QStringLiteral("点击设置界面颜色"), this,
                       QRect(178, 24, 209, 41), this);

    GroupBox1 = new QGroupBox(QStringLiteral("设计"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(166, 74, 253, 274);
    Label1 = MakeLabel(QStringLiteral("Label1"), QStringLiteral("颜色："), GroupBox1, QRect(12, 28, 50, 20));
    lblColor = MakeClickLabel(QStringLiteral("lblColor"), QStringLiteral("点击"), GroupBox1,
                              QRect(64, 24, 93, 23), this);
    Label3 = MakeLabel(QStringLiteral("Label3"), QStringLiteral("字体："), GroupBox1, QRect(12, 62, 50, 20));
    lblFont = MakeClickLabel(QStringLiteral("lblFont"), QStringLiteral("Marovek"), GroupBox1,
                             QRect(64, 56, 93, 33), this);
    // The font label shows the element's font size and colour in its text, so its background is
    // left unfilled.
    lblFont->setAutoFillBackground(false);

    lblWidth =
        MakeLabel(QStringLiteral("lblWidth"), QStringLiteral("宽度："), GroupBox1, QRect(12, 104, 50, 20));
    udWidth = MakeSize(QStringLiteral("udWidth"), 3, GroupBox1, 100);
    lblHeight =
        MakeLabel(QStringLiteral("lblHeight"), QStringLiteral("高度："), GroupBox1, QRect(12, 136, 50, 20));
    udHeight = MakeSize(QStringLiteral("udHeight"), 4, GroupBox1, 132);
    lblLeft =
        MakeLabel(QStringLiteral("lblLeft"), QStringLiteral("左边："), GroupBox1, QRect(12, 168, 50, 20));
    udLeft = MakeSize(QStringLiteral("udLeft"), 1, GroupBox1, 164);
    lblTop = MakeLabel(QStringLiteral("lblTop"), QStringLiteral("上边："), GroupBox1, QRect(12, 200, 50, 20));
    udTop = MakeSize(QStringLiteral("udTop"), 2, GroupBox1, 196);
    btnStandard = MakeSizeButton(QStringLiteral("btnStandard"), QStringLiteral("标准"), GroupBox1,
                                 QRect(64, 232, 56, 26));
    btnFullScreen = MakeSizeButton(QStringLiteral("btnFullScreen"), QStringLiteral("全屏"), GroupBox1,
                                   QRect(130, 232, 56, 26));
    // Both a typed key and an arrow click write the new value straight into the selected elements.
    for (TUpdownEdit *edit : {udWidth, udHeight, udLeft, udTop}) {
        connect(edit, &TUpdownEdit::OnKeyUp, this, [this, edit] { sizeControlChanged(edit); });
        connect(edit, &TUpdownEdit::OnUpDownClick, this, [this, edit] { sizeControlChanged(edit); });
    }
    connect(btnStandard, &QPushButton::clicked, this, [this] { btnStandardClick(); });
    connect(btnFullScreen, &QPushButton::clicked, this, [this] { btnFullScreenClick(); });

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(236, 364, 85, 30);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(330, 364, 85, 30);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Kept for its items; it belongs to no control.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("添加装饰线"));
    PopupMenu1->addAction(QStringLiteral("删除"));
    QMenu *prompts = PopupMenu1->addMenu(QStringLiteral("添加提示"));
    for (const char *name : {"书本名称", "书本状态", "页数", "总页数", "记忆状态", "显示状态", "记忆分值",
                             "每页词数", "今天背记词数", "背记时间", "当前时间", "单词关联", "总记忆状态"})
        prompts->addAction(QString::fromUtf8(name));

    // Tab order runs from the list through colour, font, the inner edit of each spin control and
    // the buttons.
    QWidget *order[] = {lbInterface,     pnlInterfaceColor, lblColor,       lblFont,
                        udWidth->Edit(), udHeight->Edit(),  udLeft->Edit(), udTop->Edit(),
                        btnStandard,     btnFullScreen,     btnOK,          btnCancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // PickColour gets the current value, may change it in place and returns whether to apply it.
    PickColour = [this](quint32 &colour) { return PickColourWithDialog(this, colour); };
    PickFont = [this](int &fontSize, quint32 &fontColour) {
        QFont font = lblFont->font();
        // A size of 0 or less keeps the label's current size as the dialog's starting point.
        if (fontSize > 0)
            font.setPointSize(fontSize);
        QFontDialog dialog(font, this);
        dialog.setObjectName(QStringLiteral("FontDialog1"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The font colour is asked for in a second dialog after the font; cancelling it keeps the
        // old colour but still applies the new font.
        QColorDialog colours(vocamo::colorFromWin(fontColour), this);
        colours.setWindowTitle(QStringLiteral("字体颜色"));
        if (colours.exec() == QDialog::Accepted && colours.selectedColor().isValid())
            fontColour = vocamo::winFromColor(colours.selectedColor());
        fontSize = dialog.selectedFont().pointSize();
        return true;
    };
}

// The element is not owned and must outlive its row, because ElementAt hands back the raw pointer.
void TfrmDesignInterface::AddElement(const QString &caption, TInterfaceObject *element)
{
    auto *item = new QListWidgetItem(caption, lbInterface);
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(element)));
}

TInterfaceObject *TfrmDesignInterface::ElementAt(int row) const
{
    const QListWidgetItem *item = lbInterface->item(row);
    return item ? static_cast<TInterfaceObject *>(item->data(Qt::UserRole).value<void *>()) : nullptr;
}

QList<TInterfaceObject *> TfrmDesignInterface::selectedElements() const
{
    QList<TInterfaceObject *> elements;
    for (int row = 0; row < lbInterface->count(); ++row) {
        if (lbInterface->item(row)->isSelected())
            if (TInterfaceObject *element = ElementAt(row))
                elements.append(element);
    }
    return elements;
}

// Only the first selected row decides: a multi-selection starting at the main window counts as the
// main window, one starting elsewhere does not.
bool TfrmDesignInterface::mainWindowSelected() const
{
    for (int row = 0; row < lbInterface->count(); ++row) {
        if (lbInterface->item(row)->isSelected())
            return lbInterface->item(row)->text() == MainWindowName();
    }
    return false;
}

void TfrmDesignInterface::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring from minimised, keep the current selection; only a show
    // from the program reselects row 0.
    if (event->spontaneous() || lbInterface->count() == 0)
        return;
    lbInterface->setCurrentRow(0);
    lbInterfaceClick();
    // The interface colour starts from the first element's colour.
    if (const TInterfaceObject *first = ElementAt(0)) {
        m_panelColour = quint32(first->Color);
        setLabelColour(pnlInterfaceColor, m_panelColour);
    }
    lbInterface->setFocus();
}

void TfrmDesignInterface::lbInterfaceClick()
{
    const QList<TInterfaceObject *> elements = selectedElements();
    if (elements.isEmpty())
        return;
    // Position, height and the size presets show only for the main window; other elements offer
    // just width, colour and font.
    const bool window = mainWindowSelected();
    for (QWidget *control : std::initializer_list<QWidget *>{udLeft, lblLeft, udTop, lblTop, udHeight,
                                                             lblHeight, btnFullScreen, btnStandard})
        control->setVisible(window);
    // With several rows selected the controls show the first element's values; an edit then
    // overwrites that property in all of them.
    const TInterfaceObject &element = *elements.first();
    udLeft->SetPosition(element.Left);
    udTop->SetPosition(element.Top);
    udWidth->SetPosition(element.Width);
    udHeight->SetPosition(element.Height);
    m_colour = quint32(element.Color);
    setLabelColour(lblColor, m_colour);
    setFontLook(element.FontSize, quint32(element.FontColor));
}

void TfrmDesignInterface::sizeControlChanged(TUpdownEdit *control)
{
    // The control's tag is the property code: 1 left, 2 top, 3 width, 4 height.
    const int property = control->Tag();
    for (TInterfaceObject *element : selectedElements())
        ElementLayout::SetProperty(*element, property, control->Position());
    // Only the main window's width or height triggers a rearrange; a new left or top for it just
    // stores the value.
    if ((property == 3 || property == 4) && mainWindowSelected()) {
        SizeChanged = true;
        if (Rearrange)
            Rearrange();
    }
}

void TfrmDesignInterface::btnStandardClick()
{
    udWidth->SetPosition(StandardWidth);
    udHeight->SetPosition(StandardHeight);
    // The change is pushed to the elements explicitly, width then height, so with the main window
    // selected Rearrange runs twice.
    sizeControlChanged(udWidth);
    sizeControlChanged(udHeight);
}

void TfrmDesignInterface::btnFullScreenClick()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(StandardWidth, StandardHeight);
    // The width exceeds the screen by 20, e.g. a 1920x1080 screen gives 1940x1080; with no screen
    // the standard size is used.
    udWidth->SetPosition(size.width() + 20);
    udHeight->SetPosition(size.height());
    sizeControlChanged(udWidth);
    sizeControlChanged(udHeight);
}

void TfrmDesignInterface::lblColorClick()
{
    quint32 colour = m_colour;
    // An unset hook or a cancelled pick leaves everything unchanged.
    if (!PickColour || !PickColour(colour))
        return;
    m_colour = colour;
    setLabelColour(lblColor, colour);
    // Code 5 is the element colour, passed as its raw value cast to int.
    for (TInterfaceObject *element : selectedElements())
        ElementLayout::SetProperty(*element, 5, int(colour));
}

void TfrmDesignInterface::lblFontClick()
{
    int fontSize = m_fontSize;
    quint32 fontColour = m_fontColour;
    if (!PickFont || !PickFont(fontSize, fontColour))
        return;
    setFontLook(fontSize, fontColour);
    for (TInterfaceObject *element : selectedElements()) {
        // Codes 6 and 7 carry the font size and the font colour.
        ElementLayout::SetProperty(*element, 6, fontSize);
        ElementLayout::SetProperty(*element, 7, int(fontColour));
    }
}

void TfrmDesignInterface::pnlInterfaceColorClick()
{
    quint32 colour = m_panelColour;
    if (!PickColour || !PickColour(colour))
        return;
    m_panelColour = colour;
    setLabelColour(pnlInterfaceColor, colour);
    for (int row = 0; row < lbInterface->count(); ++row) {
        TInterfaceObject *element = ElementAt(row);
        // The interface colour goes to every element, selected or not, except those whose name
        // contains "装饰", which keep their own colour.
        if (element && !element->Name.contains(QStringLiteral("装饰")))
            ElementLayout::SetProperty(*element, 5, int(colour));
    }
    // Preview runs once after the loop, when all elements are recoloured, and is skipped when
    // unset.
    if (Preview)
        Preview();
}

void TfrmDesignInterface::setLabelColour(QLabel *label, quint32 colour)
{
    QPalette palette = label->palette();
    // Window is the role the click labels fill with, since they were created with auto fill on.
    palette.setColor(QPalette::Window, vocamo::colorFromWin(colour));
    label->setPalette(palette);
}

void TfrmDesignInterface::setFontLook(int fontSize, quint32 colour)
{
    m_fontSize = fontSize;
    m_fontColour = colour;
    QFont font = lblFont->font();
    if (fontSize > 0)
        font.setPointSize(fontSize);
    lblFont->setFont(font);
    QPalette palette = lblFont->palette();
    palette.setColor(QPalette::WindowText, vocamo::colorFromWin(colour));
    lblFont->setPalette(palette);
}

bool TfrmDesignInterface::eventFilter(QObject *watched, QEvent *event)
{
    bool activated = false;
    // Only a mouse release, a double click or Space counts as activation.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)
        activated = true;
    else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        activated = key == Qt::Key_Space;
    }
    if (!activated)
        return QDialog::eventFilter(watched, event);
    // Activation on any watched object other than the three labels goes to the base filter
    // unchanged.
    if (watched == lblColor)
        lblColorClick();
    else if (watched == lblFont)
        lblFontClick();
    else if (watched == pnlInterfaceColor)
        pnlInterfaceColorClick();
    else
        return QDialog::eventFilter(watched, event);
    // Returning true consumes the event, so the label does no further processing of it.
    return true;
}
