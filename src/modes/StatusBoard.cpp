/*
 * Keeps a name-to-widget list of the host's controls and a layout of stored elements keyed by the
 * same names. LoadLayoutElements adds any missing status-label and main-window elements, then
 * binds each element to the control of its name, so it finds only controls registered before it
 * runs. SetStatus and the flash look up both the element, for width and colour, and the label;
 * when either is missing they do nothing. ArrangeStatus places the lines and labels around a grid
 * rectangle, while ApplyLayout gives the controls their stored settings. The destructor frees
 * every registered control that still exists, except the host.
 */
#include "modes/StatusBoard.h"

#include "controls/ElementLayout.h"
#include "controls/MarovekComponent.h"
#include "controls/Symbols.h"
#include "store/Word.h"

#include <cmath>

namespace {

const QStringList &BottomRow()
{
    // The ten labels of the row below the grid, left to right; the book name and the page number
    // are placed above the grid instead.
    static const QStringList names = {QStringLiteral("提示书本状态"),     QStringLiteral("提示显示状态"),
                                      QStringLiteral("提示单词关联"),     QStringLiteral("提示记忆分值"),
                                      QStringLiteral("提示记忆状态"),     QStringLiteral("提示每页词数"),
                                      QStringLiteral("提示今天背记词数"), QStringLiteral("提示背记时间"),
                                      QStringLiteral("提示当前时间"),     QStringLiteral("提示总页数")};
    return names;
}

} // namespace

const QStringList &TStatusBoard::StatusNames()
{
    static const QStringList names = {
        QStringLiteral("书本名称"), QStringLiteral("书本状态"), QStringLiteral("页数"),
        QStringLiteral("总页数"),   QStringLiteral("记忆状态"), QStringLiteral("显示状态"),
        QStringLiteral("记忆分值"), QStringLiteral("每页词数"), QStringLiteral("今天背记词数"),
        QStringLiteral("背记时间"), QStringLiteral("当前时间"), QStringLiteral("单词关联")};
    return names;
}

TStatusBoard::TStatusBoard(QWidget *host) : m_host(host) {}

TStatusBoard::~TStatusBoard()
{
    for (auto &[name, control] : m_controls) {
        // A QPointer reads null once its widget is gone, and the host is never deleted here.
        if (control && control != m_host)
            delete control.data();
    }
}

void TStatusBoard::CreateStatusLabels()
{
    RegisterControl(QStringLiteral("装饰线1"), MakeSymbolLabel(QStringLiteral("lblDecorate1"), m_host));
    RegisterControl(QStringLiteral("装饰线2"), MakeSymbolLabel(QStringLiteral("lblDecorate2"), m_host));
    // The labels are numbered lblPrompt1 to lblPrompt12 in StatusNames order.
    int number = 1;
    for (const QString &name : StatusNames())
        RegisterControl(QStringLiteral("提示") + name,
                        MakeSymbolLabel(QStringLiteral("lblPrompt%1").arg(number++), m_host));
}

void TStatusBoard::RegisterControl(const QString &name, QWidget *control)
{
    m_controls.emplace_back(name, control);
}

QWidget *TStatusBoard::Control(const QString &name) const
{
    // A linear search; with duplicate names the first registered control wins.
    for (const auto &[key, control] : m_controls) {
        if (key == name)
            return control;
    }
    return nullptr;
}

TWordSymbol *TStatusBoard::StatusLabel(const QString &shortName) const
{
    // Null when the name is not registered or its control is not a TWordSymbol.
    return qobject_cast<TWordSymbol *>(Control(QStringLiteral("提示") + shortName));
}

void TStatusBoard::LoadLayoutElements(TUser *user)
{
    // The whole layout is replaced on each call.
    m_layout = user ? user->LoadLayout() : TLayout();
    // A user whose stored layout lacks the status labels (a fresh store) still gets them,
    // with widths that fit their usual texts.
    for (const QString &shortName : StatusNames()) {
        const QString name = QStringLiteral("提示") + shortName;
        if (m_layout.Find(name))
            continue;
        auto element = std::make_unique<TInterfaceObject>(name);
        // The book name gets 300 wide, every other label 80.
        element->Width = shortName == QStringLiteral("书本名称") ? 300 : 80;
        element->Height = 19;
        element->FontSize = 9;
        m_layout.Add(name, std::move(element));
    }
    // The main window is an element too (the interface designer sizes it), where the stored
    // layout does not hold it: at its present place and size.
    const QString window = QStringLiteral("主界面");
    if (!m_layout.Find(window) && m_host) {
        auto element = std::make_unique<TInterfaceObject>(window);
        element->Left = m_host->x();
        element->Top = m_host->y();
        element->Width = m_host->width();
        element->Height = m_host->height();
        // A host without a "tag" property gives colour 0.
        element->Color = int(m_host->property("tag").toLongLong());
        m_layout.Add(window, std::move(element));
    }
    // Elements with no registered control of their name get a null control.
    for (const auto &[name, element] : m_layout)
        element->Control = Control(name);
}

TInterfaceObject *TStatusBoard::Element(const QString &name) const
{
    return m_layout.Find(name);
}

void TStatusBoard::SetStatus(const QString &name, const QString &text, int width)
{
    TInterfaceObject *element = Element(QStringLiteral("提示") + name);
    TWordSymbol *label = StatusLabel(name);
    if (!element || !label)
        return;
    // Names with 页 (页数, 总页数, 每页词数) are right-aligned.
    if (name.contains(u'页'))
        label->SetAlignment(TCustomSymbol::TAlignment::Right);
    label->raise();
    label->resize(width == -1 ? element->Width : width, label->height());
    label->SetCaption(text);
}

void TStatusBoard::ArrangeStatus(const QRect &grid)
{
    const int gridBottom = grid.top() + grid.height();
    if (QWidget *line = Control(QStringLiteral("装饰线1")))
        line->setGeometry(35, 48, grid.width() + 20, line->height());
    if (QWidget *line = Control(QStringLiteral("装饰线2")))
        line->setGeometry(35, gridBottom + 5, grid.width() + 20, line->height());
    if (QWidget *label = Control(QStringLiteral("提示书本名称")))
        label->setGeometry(grid.left(), 28, label->width(), 19);
    if (QWidget *label = Control(QStringLiteral("提示页数")))
        label->setGeometry(grid.left() + grid.width() - label->width() + 10, 28, label->width(), 19);

    std::vector<QWidget *> row;
    int sum = 0;
    for (const QString &name : BottomRow()) {
        if (QWidget *label = Control(name)) {
            // Each label keeps its x, moves 12 below the grid and gets height 19.
            label->setGeometry(label->x(), gridBottom + 12, label->width(), 19);
            row.push_back(label);
            sum += label->width();
        }
    }
    // When the labels together are wider than the grid they keep their present x positions.
    if (grid.width() < sum)
        return;
    // The spare width is split into 9 gaps between ten labels; e.g. grid width 900 and labels
    // totalling 800 give (900 + 10 - 800) / 9 = 12.2, rounded to 12.
    const int gap = int(std::nearbyint(double(grid.width() + 10 - sum) / 9.0));
    int x = grid.left();
    for (QWidget *label : row) {
        label->move(x, label->y());
        x += label->width() + gap;
    }
}

void TStatusBoard::ApplyLayout()
{
    for (const auto &[name, element] : m_layout) {
        QWidget *control = Control(name);
        // The host is skipped, so the main-window element is not applied here.
        if (!control || control == m_host)
            continue;
        ElementLayout::Apply(*element, control);
    }
    for (const auto &[name, control] : m_controls) {
        // Controls whose names contain 单词列表 are not forced visible.
        if (control && control != m_host && !name.contains(QStringLiteral("单词列表")))
            control->setVisible(true);
    }
}

void TStatusBoard::StartFlash(const QString &name)
{
    // A new flash replaces any pending one and starts again from the first tick.
    m_flashPending = true;
    m_flashTicks = 0;
    m_flashName = name;
}

void TStatusBoard::FlashTick()
{
    if (!m_flashPending)
        return;
    // The first tick paints the label grey; the second restores it and ends the flash, so a flash
    // lasts two ticks.
    if (m_flashTicks == 0) {
        setStatusColour(m_flashName, FlashColor);
        ++m_flashTicks;
    } else {
        setStatusColour(m_flashName, RestoreColor);
        m_flashPending = false;
    }
}

void TStatusBoard::setStatusColour(const QString &name, quint32 colour)
{
    TInterfaceObject *element = Element(QStringLiteral("提示") + name);
    TWordSymbol *label = StatusLabel(name);
    if (!element || !label)
        return;
    // RestoreColor stands for the element's stored colour with a transparent background; any other
    // colour is drawn on an opaque label.
    if (colour == RestoreColor) {
        label->SetColor(quint32(element->Color));
        label->SetTransparent(true);
    } else {
        label->SetTransparent(false);
        label->SetColor(colour);
    }
}
