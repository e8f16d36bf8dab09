/*
 * Wraps the host window for the modes. The background colour is written both to the palette and to
 * the widget's "tag" property, and reads prefer the property. The context menu is built on first
 * use, and each item carries its tag as action data, which ContextItem looks up and which
 * ConnectContextCommands filters on before calling a handler.
 */
#include "modes/Foundation.h"

#include "platform/gui/Colors.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPalette>
#include <QVariant>

#include <algorithm>

TFoundation::TFoundation(QWidget *hostForm) : m_hostForm(hostForm) {}

TFoundation::~TFoundation() = default;

quint32 TFoundation::BackgroundColor() const
{
    // Without a host, the colour is white.
    if (!m_hostForm)
        return 0xFFFFFF;
    const QVariant tag = m_hostForm->property("tag");
    // A stored tag takes precedence over the palette colour.
    if (tag.isValid())
        return quint32(tag.toLongLong());
    return vocamo::winFromColor(m_hostForm->palette().color(QPalette::Window));
}

void TFoundation::SetBackgroundColor(quint32 bgr)
{
    if (!m_hostForm)
        return;
    // Symbol labels made for the layout take their background from this property.
    m_hostForm->setProperty("tag", qint64(bgr));
    // The palette takes the same colour, converted from the 0x00BBGGRR form, and autofill makes it
    // paint.
    QPalette palette = m_hostForm->palette();
    palette.setColor(QPalette::Window, vocamo::colorFromWin(bgr));
    m_hostForm->setPalette(palette);
    m_hostForm->setAutoFillBackground(true);
}

bool TFoundation::HostVisible() const
{
    return m_hostForm && m_hostForm->isVisible();
}

QMenu *TFoundation::ContextMenu()
{
    if (!m_contextMenu) {
        m_contextMenu = std::make_unique<QMenu>();
        const auto add = [this](const char *text, int tag) {
            QAction *action = m_contextMenu->addAction(QString::fromUtf8(text));
            action->setData(tag);
        };
        // Separators carry data 0, so no tag lookup can match them.
        const auto separator = [this] { m_contextMenu->addSeparator()->setData(0); };
        add("查词", 2);
        separator();
        add("复制", 10);
        separator();
        add("粗体", 3);
        add("斜体", 4);
        add("下划线", 5);
        add("删除线", 6);
        separator();
        add("用荧光笔标注", 7);
        add("取消荧光标注", 8);
        add("选择荧光笔", 9);
    }
    return m_contextMenu.get();
}

QAction *TFoundation::ContextItem(int tag)
{
    // Any tag outside 2..10 returns none without building the menu.
    if (tag < 2 || tag > 10)
        return nullptr;
    for (QAction *action : ContextMenu()->actions()) {
        if (!action->isSeparator() && action->data().toInt() == tag)
            return action;
    }
    return nullptr;
}

void TFoundation::ConnectContextCommands(QObject *receiver, std::function<void(int)> handler)
{
    // Tag 9 is not in this list, so choosing that item never reaches the handler.
    static constexpr int kCommands[] = {2, 3, 4, 5, 6, 7, 8, 10};
    // The receiver is the connection's context, so Qt drops the connection when the receiver is
    // destroyed; every call adds one more connection.
    QObject::connect(
        ContextMenu(), &QMenu::triggered, receiver, [handler = std::move(handler)](QAction *action) {
            const int tag = action->data().toInt();
            if (std::find(std::begin(kCommands), std::end(kCommands), tag) != std::end(kCommands))
                handler(tag);
        });
}

int TFoundation::MeasureTextWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

int TFoundation::MeasureTextHeight(const QFont &font, const QString &text)
{
    // The height comes from the bounding box of this exact text, not from the font's line height.
    return QFontMetrics(font).boundingRect(text).height();
}
