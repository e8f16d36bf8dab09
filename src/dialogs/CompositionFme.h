#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

class QFrame;
class QToolButton;

// The composition's plain multi-line edit. KeyDown sees every key press first, with its
// virtual-key code and whether Ctrl (alone) is down; true consumes the key, false lets the
// edit type it as usual.
class TCompositionMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TCompositionMemo(QWidget *parent = nullptr);

    std::function<bool(int virtualKey, bool ctrlOnly)> KeyDown;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The editor frame of the composition layer: the edit memComposition over a bottom panel
// with "确定" (btnOK) and "取消" (btnCancel). The layer that owns it connects the buttons
// and the edit's keys.
class TFmeComposition : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 629;
    static constexpr int kDesignHeight = 435;

    explicit TFmeComposition(QWidget *parent = nullptr);

    // The background of the edit and the bottom panel (0x00BBGGRR).
    void SetBackground(quint32 colourBgr);

    QFrame *Bevel1 = nullptr;
    QWidget *Panel1 = nullptr;
    QToolButton *btnOK = nullptr;
    QToolButton *btnCancel = nullptr;
    QWidget *Panel2 = nullptr;
    TCompositionMemo *memComposition = nullptr;
};
