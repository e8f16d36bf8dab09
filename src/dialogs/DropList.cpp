/*
 * Reorders the rows of a flat tree widget. MoveBefore computes the new order as a list of old
 * indexes. TDropList only reports where its selected rows should go, through Dropped, after a
 * mouse drag within itself or after Ctrl+Up or Ctrl+Down. The move is applied by passing a
 * MoveBefore result to Rearrange, as TManagerDialog::MoveSelectedRows does.
 */
#include "dialogs/DropList.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>

#include <algorithm>

std::vector<int> MoveBefore(int count, const std::vector<int> &selected, int target)
{
    std::vector<int> order;
    // When the target is itself selected, no row is pulled out and the loop copies 0..count-1
    // unchanged.
    const bool targetSelected = std::find(selected.begin(), selected.end(), target) != selected.end();
    for (int row = 0; row < count; ++row) {
        const bool moved = std::find(selected.begin(), selected.end(), row) != selected.end();
        // The selected block goes in just before the target row. For example, count 5, selected
        // {3,4} and target 1 give 0,3,4,1,2.
        if (row == target && !targetSelected)
            order.insert(order.end(), selected.begin(), selected.end());
        if (!moved || targetSelected)
            order.push_back(row);
    }
    // A target of count or more never matches a row in the loop, so the block is appended. For
    // example, selected {0} with target 3 of 3 gives 1,2,0.
    if (target >= count && !targetSelected)
        order.insert(order.end(), selected.begin(), selected.end());
    return order;
}

TDropList::TDropList(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

std::vector<int> TDropList::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (topLevelItem(row)->isSelected())
            rows.push_back(row);
    }
    return rows;
}

void TDropList::Rearrange(const std::vector<int> &order)
{
    // Items and their selection flags are read while still in the tree, and the flags are restored
    // after the items are added back.
    std::vector<QTreeWidgetItem *> items;
    std::vector<bool> selected;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        items.push_back(topLevelItem(row));
        selected.push_back(topLevelItem(row)->isSelected());
    }
    while (topLevelItemCount() > 0)
        takeTopLevelItem(0);
    for (const int index : order) {
        // Indexes outside the old row range are skipped.
        if (index >= 0 && size_t(index) < items.size())
            addTopLevelItem(items[size_t(index)]);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        // An item the order left out is no longer in this tree and is deleted here.
        if (items[i]->treeWidget() == this)
            items[i]->setSelected(selected[i]);
        else
            delete items[i];
    }
}

void TDropList::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that started in this list are let in; all others are refused on entry.
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDropList::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    if (event->source() == this && (!AcceptsDrop || AcceptsDrop(target)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDropList::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // The rows are moved by the owner, not by the view.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // AcceptsDrop is asked again at drop time. The event is accepted either way, so the view
    // itself never moves rows.
    if (event->source() == this && (!AcceptsDrop || AcceptsDrop(target)) && Dropped)
        Dropped(target);
}

void TDropList::keyPressEvent(QKeyEvent *event)
{
    const bool up = event->key() == Qt::Key_Up;
    if ((event->modifiers() & Qt::ControlModifier) && (up || event->key() == Qt::Key_Down)) {
        const std::vector<int> rows = SelectedRows();
        if (rows.empty())
            return;
        // Up: before the row above the first; down: before the row two below the last.
        // Neither row is selected, so the move always changes the order.
        if (up ? rows.front() == 0 : rows.back() + 1 >= topLevelItemCount())
            return;
        // For example, with rows {2,3} of 6, Up gives target 1 and the order 0,2,3,1,4,5. Down
        // gives target 5 and the order 0,1,4,2,3,5. A target equal to the row count is passed as
        // null, meaning the end.
        const int target = up ? rows.front() - 1 : rows.back() + 2;
        if (Dropped)
            Dropped(target < topLevelItemCount() ? topLevelItem(target) : nullptr);
        return;
    }
    // Any other key keeps the tree's normal handling.
    QTreeWidget::keyPressEvent(event);
}
