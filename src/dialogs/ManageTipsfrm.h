#pragma once

#include "dialogs/DialogParts.h"

#include <QString>

#include <utility>
#include <vector>

class QListWidget;
class QPushButton;
class QTreeWidgetItem;
class TAdoChannel;
class TDropList;

// The tip manager ("维护帮助"): per study layer, which operating tips the tip panel shows
// (the others are under "更多...") and in which order. Every change is stored at once and
// sets Changed, which the caller reads after the dialog closed.
class TfrmManageTips : public TManagerDialog
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 606;
    static constexpr int kClientHeight = 467;
    enum Column { TitleColumn = 0, CaptionColumn = 1, VisibleColumn = 2 };

    // The twelve layers the dialog lists: (layer id, name), in order.
    static const std::vector<std::pair<int, QString>> &Layers();
    // The layer id of a list entry: the number between "(" and ")", 0 when not a number.
    static int LayerIdOf(const QString &entry);

    TfrmManageTips(TAdoChannel *channel, int userId, quint32 listColour, QWidget *parent = nullptr);

    int LayerId = 0;
    bool Changed = false;

    void LoadLayer(int layerId);
    bool CanDropOn(QTreeWidgetItem *target) const;
    void DropOn(QTreeWidgetItem *target);
    void btnVisibleClick();
    void btnUnVisibleClick();
    void btn1Click();

    QListWidget *ListBox1 = nullptr;
    TDropList *ListView1 = nullptr;
    QPushButton *btnVisible = nullptr;
    QPushButton *btnUnVisible = nullptr;
    QPushButton *btn1 = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setVisibility(bool visible);
    std::vector<int> selectedKeys() const;

    TAdoChannel *m_channel; // not owned
    int m_userId;
};
