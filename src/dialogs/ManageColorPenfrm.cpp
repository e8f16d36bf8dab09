/*
 * Lists the user's colour pens in a drag-sortable list and lets the user reorder, rename and
 * delete them, writing each change through TColourPens at once. LoadPens builds one row per pen
 * from TColourPens::All, with a colour swatch, the id, the title and the sequence. The id column
 * is what every later store call reads back from a row. Ask and AskName are replaceable hooks for
 * the confirm and name prompts, set to the program's dialogs in the constructor. Delete and rename
 * change the list only when the store reports success; a drop rearranges the list first and then
 * stores the new order.
 */
#include "dialogs/ManageColorPenfrm.h"

#include "controls/Constant.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DropList.h"
#include "platform/gui/Colors.h"
#include "store/ColourPens.h"

#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

namespace {

// Builds a 16x16 icon filled with the stored Windows-style colour value. Alpha is forced to 255,
// so the swatch is opaque whatever colorFromWin returns.
QIcon Swatch(quint32 colour)
{
    QPixmap pixmap(16, 16);
    QColor fill = vocamo::colorFromWin(colour);
    fill.setAlpha(255);
    pixmap.fill(fill);
    return QIcon(pixmap);
}

// Reads the pen id back from the row's id text; text that is not a number gives 0.
int RowId(const QTreeWidgetItem *item)
{
    return item->text(TfrmManageColorPen::IdColumn).toInt();
}

} // namespace

TfrmManageColorPen::TfrmManageColorPen(TAdoChannel *channel, int userId, QWidget *parent)
    : TManagerDialog(QStringLiteral("frmManageColorPen"), QStringLiteral("维护荧光笔"),
                     QSize(kClientWidth, kClientHeight), parent),
      m_channel(channel), m_userId(userId)
{
    ListView1 = new TDropList(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(29, 14, 366, 396);
    ListView1->setColumnCount(4);
    ListView1->setHeaderLabels(
        {QStringLiteral("颜色"), QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("顺序")});
    ListView1->setColumnWidth(ColourColumn, 50);
    ListView1->setColumnWidth(IdColumn, 50);
    ListView1->setColumnWidth(TitleColumn, 180);
    ListView1->header()->setDefaultAlignment(Qt::AlignCenter);
    // The drop list consults these hooks, so the rule for where a drop may land and the store
    // update both live in this dialog.
    ListView1->AcceptsDrop = [this](QTreeWidgetItem *target) { return CanDropOn(target); };
    ListView1->Dropped = [this](QTreeWidgetItem *target) { DropOn(target); };

    btnDelete =
        MakeDialogButton(QStringLiteral("btnDelete"), QStringLiteral("删除"), this, QRect(129, 421, 80, 30));
    btnUpdate =
        MakeDialogButton(QStringLiteral("btnUpdate"), QStringLiteral("修改"), this, QRect(222, 421, 80, 30));
    btnClose =
        MakeDialogButton(QStringLiteral("btnClose"), QStringLiteral("关闭"), this, QRect(315, 421, 80, 30));
    btnClose->setDefault(true);
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(ListView1, btnDelete);
    setTabOrder(btnDelete, btnUpdate);
    setTabOrder(btnUpdate, btnClose);

    // Default hooks; a caller may replace them, for example with fixed answers.
    Ask = [this](const QString &text) { return Confirm(text, this); };
    AskName = [this](QString &name) {
        return InputText(DialogMessages::InputName(), DialogMessages::PenNamePrompt(), name, 60, this);
    };
}

void TfrmManageColorPen::LoadPens()
{
    ListView1->clear();
    for (const TColourPens::TPenRow &pen : TColourPens(m_channel, m_userId).All()) {
        auto *item = new QTreeWidgetItem(
            ListView1, {QString(), QString::number(pen.Id), pen.Title, QString::number(pen.Sequence)});
        item->setIcon(ColourColumn, Swatch(pen.Colour));
        item->setTextAlignment(IdColumn, Qt::AlignCenter);
        item->setTextAlignment(SequenceColumn, Qt::AlignCenter);
    }
}

// Spontaneous shows, which come from the window system, are ignored, so focus and the current row
// are set only when the program shows the dialog. The first row becomes current with NoUpdate:
// keyboard navigation gets a starting point, but nothing is selected, so Delete and Update still
// need an explicit selection.
void TfrmManageColorPen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    ListView1->setFocus();
    if (ListView1->topLevelItemCount() > 0 && !ListView1->currentItem())
        ListView1->setCurrentItem(ListView1->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
}

// A drop needs some selection to move and a target row that is not itself selected, since dropping
// onto a selected row would move rows onto themselves.
bool TfrmManageColorPen::CanDropOn(QTreeWidgetItem *target) const
{
    return target && !ListView1->SelectedRows().empty() && !target->isSelected();
}

// If MoveSelectedRows reports false, the store is left untouched. Otherwise every row is
// renumbered from 1 in its new visual order and all ids go to Reorder in that order. For example,
// rows now reading ids 7, 4, 9 show sequences 1, 2, 3, and Reorder receives {7, 4, 9}. The result
// of Reorder is not checked.
void TfrmManageColorPen::DropOn(QTreeWidgetItem *target)
{
    if (!MoveSelectedRows(ListView1, target))
        return;
    std::vector<int> ids;
    for (int row = 0; row < ListView1->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = ListView1->topLevelItem(row);
        item->setText(SequenceColumn, QString::number(row + 1));
        ids.push_back(RowId(item));
    }
    TColourPens(m_channel, m_userId).Reorder(ids);
}

// Nothing happens without a selection, without an Ask hook, or when the user declines. The
// selection is walked from its end, so when its rows ascend, each takeTopLevelItem removes a later
// row before any earlier index it would shift. A failed Remove leaves every row in place.
void TfrmManageColorPen::btnDeleteClick()
{
    const std::vector<int> selected = ListView1->SelectedRows();
    if (selected.empty() || !Ask || !Ask(DialogMessages::ConfirmDeletePens()))
        return;
    std::vector<int> ids;
    for (auto row = selected.rbegin(); row != selected.rend(); ++row)
        ids.push_back(RowId(ListView1->topLevelItem(*row)));
    if (!TColourPens(m_channel, m_userId).Remove(ids))
        return;
    for (auto row = selected.rbegin(); row != selected.rend(); ++row)
        delete ListView1->takeTopLevelItem(*row);
}

// Only the first selected row is renamed, and its current title pre-fills the prompt. A cancelled
// prompt or a name of only spaces changes nothing. The name is stored as typed, without trimming,
// and the row shows it only when Rename succeeds.
void TfrmManageColorPen::btnUpdateClick()
{
    const std::vector<int> selected = ListView1->SelectedRows();
    if (selected.empty() || !AskName)
        return;
    QTreeWidgetItem *item = ListView1->topLevelItem(selected.front());
    QString name = item->text(TitleColumn);
    if (!AskName(name) || name.trimmed().isEmpty())
        return;
    if (TColourPens(m_channel, m_userId).Rename(RowId(item), name))
        item->setText(TitleColumn, name);
}
