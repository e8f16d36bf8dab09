#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;

// Binds the modes to the main window: the host window, its background colour and the
// shared context menu of the text views.
class TFoundation
{
public:
    explicit TFoundation(QWidget *hostForm);
    ~TFoundation();
    TFoundation(const TFoundation &) = delete;
    TFoundation &operator=(const TFoundation &) = delete;

    QWidget *HostWindow() const { return m_hostForm; }
    // The host's colour (0x00BBGGRR); white 0xFFFFFF without a host.
    quint32 BackgroundColor() const;
    void SetBackgroundColor(quint32 bgr);
    bool HostVisible() const;
    // Created on first use: "查词" (2), -, "复制" (10), -, "粗体" (3), "斜体" (4),
    // "下划线" (5), "删除线" (6), -, "用荧光笔标注" (7), "取消荧光标注" (8), "选择荧光笔" (9).
    QMenu *ContextMenu();
    // The first item with tag 2..10; none for other tags.
    QAction *ContextItem(int tag);
    // A choice of one of the menu's commands (tags 2..8 and 10; not "选择荧光笔" nor the
    // pens, which act by themselves) goes to handler while receiver lives.
    void ConnectContextCommands(QObject *receiver, std::function<void(int tag)> handler);
    static int MeasureTextWidth(const QFont &font, const QString &text);
    static int MeasureTextHeight(const QFont &font, const QString &text);

private:
    QPointer<QWidget> m_hostForm;
    std::unique_ptr<QMenu> m_contextMenu;
};
