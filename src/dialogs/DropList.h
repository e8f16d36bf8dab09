#pragma once

#include <QTreeWidget>

#include <functional>
#include <vector>

// The order of `count` rows after the rows of `selected` (ascending indexes) were taken out
// and put back, in their order, directly before row `target` (count: at the end). The
// result lists the old indexes in their new order; a target inside the selection gives the
// order unchanged.
std::vector<int> MoveBefore(int count, const std::vector<int> &selected, int target);

// A report list whose rows are reordered by dragging them within the list (drags from
// elsewhere are refused), or with Ctrl+Up and Ctrl+Down. Where the rows may go and what a
// drop does belong to the owner.
class TDropList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TDropList(QWidget *parent = nullptr);

    // Whether the selected rows may be dropped on the row (none: nowhere near a row).
    std::function<bool(QTreeWidgetItem *target)> AcceptsDrop;
    // The selected rows were dropped before target (none: after the last row, which only
    // Ctrl+Down asks for).
    std::function<void(QTreeWidgetItem *target)> Dropped;

    // The selected rows' indexes, ascending.
    std::vector<int> SelectedRows() const;
    // Takes every row out and puts them back in `order` (old indexes), keeping the selection.
    void Rearrange(const std::vector<int> &order);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
