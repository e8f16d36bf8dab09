#pragma once

#include "dialogs/DialogParts.h"

#include <functional>

class QPushButton;
class QTreeWidgetItem;
class TAdoChannel;
class TDropList;

// The colour pen manager ("维护荧光笔"): the user's pens by sequence, reordered by dragging
// (or Ctrl+Up / Ctrl+Down), renamed, deleted. Every change is stored at once.
class TfrmManageColorPen : public TManagerDialog
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 424;
    static constexpr int kClientHeight = 463;
    enum Column { ColourColumn = 0, IdColumn = 1, TitleColumn = 2, SequenceColumn = 3 };

    TfrmManageColorPen(TAdoChannel *channel, int userId, QWidget *parent = nullptr);

    // Fills the list with the user's pens.
    void LoadPens();

    // Asks a question with OK and Cancel; the default is Confirm.
    std::function<bool(const QString &text)> Ask;
    // Asks for a pen name holding `name`; true with the new text when confirmed. The
    // default is the program's input box (no quotes, at most 60 characters).
    std::function<bool(QString &name)> AskName;

    // Whether the selected rows may be dropped on target, and the drop itself.
    bool CanDropOn(QTreeWidgetItem *target) const;
    void DropOn(QTreeWidgetItem *target);
    void btnDeleteClick();
    void btnUpdateClick();

    TDropList *ListView1 = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnUpdate = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TAdoChannel *m_channel; // not owned
    int m_userId;
};
