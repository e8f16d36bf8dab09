/*
 * Manages, for each study layer, which tips are visible and in what order. The left list shows the
 * fixed layers as "name(id)". Choosing one loads that layer's tips into the drag-sortable right
 * list, and each row keeps its layer key in the title column's user data. Visibility changes,
 * removals and reorders go to TTipSettings for LayerId at once, and each sets Changed; visibility
 * and reorder do so only when the store succeeds. showEvent clears Changed each time the program
 * opens the dialog.
 */
#include "dialogs/ManageTipsfrm.h"

#include "dialogs/DropList.h"
#include "platform/gui/Colors.h"
#include "store/TipSettings.h"

#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

namespace {

QString VisibilityName(bool visible)
{
    return visible ? QStringLiteral("可视") : QStringLiteral("不可视");
}

// Returns the layer key that LoadLayer stored under Qt::UserRole of the title column, or 0 when
// none is set.
int KeyOf(const QTreeWidgetItem *item)
{
    return item->data(TfrmManageTips::TitleColumn, Qt::UserRole).toInt();
}

// Sets the Base role, the background behind list and tree contents, from a Windows-style colour
// value.
void Colour(QWidget *widget, quint32 colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, vocamo::colorFromWin(colour));
    widget->setPalette(palette);
}

} // namespace

// A function-local static, built on the first call. The ids are not consecutive, so a layer is
// identified by the id in its entry text, not by its list row.
const std::vector<std::pair<int, QString>> &TfrmManageTips::Layers()
{
    static const std::vector<std::pair<int, QString>> layers = {
        {1, QStringLiteral("单词英中层")},  {2, QStringLiteral("单词中英层")},
        {5, QStringLiteral("单词拼写层")},  {6, QStringLiteral("单词听写层")},
        {11, QStringLiteral("查找单词层")}, {14, QStringLiteral("单词例句层")},
        {15, QStringLiteral("单词韦氏层")}, {16, QStringLiteral("单词词况层")},
        {25, QStringLiteral("阅读层")},     {26, QStringLiteral("写作层")},
        {27, QStringLiteral("习题层")},     {28, QStringLiteral("主观层")}};
    return layers;
}

// Uses the first "(" and the first ")" after it. For example, "阅读层(25)" gives 25, while an entry
// with no brackets, or with a non-number between them such as "(x)", gives 0. With no "(", open is
// -1 and the search for ")" starts at 0, but the open < 0 test still returns 0.
int TfrmManageTips::LayerIdOf(const QString &entry)
{
    const qsizetype open = entry.indexOf(QLatin1Char('('));
    const qsizetype close = entry.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return 0;
    bool ok = false;
    const int id = entry.mid(open + 1, close - open - 1).toInt(&ok);
    return ok ? id : 0;
}

TfrmManageTips::TfrmManageTips(TAdoChannel *channel, int userId, quint32 listColour, QWidget *parent)
    : TManagerDialog(QStringLiteral("frmManageTips"), QStringLiteral("维护帮助"),
                     QSize(kClientWidth, kClientHeight), parent),
      m_channel(channel), m_userId(userId)
{
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(12, 14, 121, 393);
    Colour(ListBox1, listColour);
    // Reloads the tips whenever the current layer changes. A row of -1, which comes with an empty
    // list, is skipped.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            LoadLayer(LayerIdOf(ListBox1->item(row)->text()));
    });

    ListView1 = new TDropList(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(146, 14, 446, 396);
    Colour(ListView1, listColour);
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels({QStringLiteral("标题"), QStringLiteral("解释"), QStringLiteral("可视")});
    ListView1->setColumnWidth(TitleColumn, 100);
    ListView1->setColumnWidth(CaptionColumn, 260);
    ListView1->setColumnWidth(VisibleColumn, 60);
    ListView1->AcceptsDrop = [this](QTreeWidgetItem *target) { return CanDropOn(target); };
    ListView1->Dropped = [this](QTreeWidgetItem *target) { DropOn(target); };

    btnVisible =
        MakeDialogButton(QStringLiteral("btnVisible"), QStringLiteral("可视"), this, QRect(326, 422, 80, 30));
    btnUnVisible = MakeDialogButton(QStringLiteral("btnUnVisible"), QStringLiteral("不可视"), this,
                                    QRect(419, 422, 80, 30));
    btn1 = MakeDialogButton(QStringLiteral("btn1"), QStringLiteral("删除"), this, QRect(233, 422, 80, 30));
    // The delete button is created and connected but kept hidden, so btn1Click runs only when
    // called directly.
    btn1->hide();
    btnClose =
        MakeDialogButton(QStringLiteral("btnClose"), QStringLiteral("关闭"), this, QRect(512, 422, 80, 30));
    btnClose->setDefault(true);
    connect(btnVisible, &QPushButton::clicked, this, [this] { btnVisibleClick(); });
    connect(btnUnVisible, &QPushButton::clicked, this, [this] { btnUnVisibleClick(); });
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(ListBox1, ListView1);
    setTabOrder(ListView1, btnVisible);
    setTabOrder(btnVisible, btnUnVisible);
    setTabOrder(btnUnVisible, btnClose);
}

// On each show by the program, the layer list is rebuilt and Changed is reset. The QSignalBlocker
// keeps clear and setCurrentRow from firing currentRowChanged, so the first layer is loaded
// exactly once, by the explicit call below.
void TfrmManageTips::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    Changed = false;
    const QSignalBlocker blocker(ListBox1);
    ListBox1->clear();
    for (const auto &[id, name] : Layers())
        ListBox1->addItem(name + QStringLiteral("(%1)").arg(id));
    ListBox1->setCurrentRow(0);
    LoadLayer(LayerIdOf(ListBox1->item(0)->text()));
    ListBox1->setFocus();
}

// LayerId is set before loading, so later visibility, removal and reorder calls address the layer
// now on show.
void TfrmManageTips::LoadLayer(int layerId)
{
    LayerId = layerId;
    ListView1->clear();
    for (const TTipSettings::TTipRow &tip : TTipSettings(m_channel, m_userId).Rows(layerId)) {
        auto *item = new QTreeWidgetItem(ListView1, {tip.Title, tip.Caption, VisibilityName(tip.Visible)});
        item->setData(TitleColumn, Qt::UserRole, tip.LayerKey);
        item->setTextAlignment(VisibleColumn, Qt::AlignCenter);
    }
}

std::vector<int> TfrmManageTips::selectedKeys() const
{
    std::vector<int> keys;
    for (const int row : ListView1->SelectedRows())
        keys.push_back(KeyOf(ListView1->topLevelItem(row)));
    return keys;
}

// The store is written first, with all selected keys in one SetVisible call. The visibility column
// is rewritten and Changed is set only when that call succeeds.
void TfrmManageTips::setVisibility(bool visible)
{
    const std::vector<int> keys = selectedKeys();
    if (keys.empty() || !TTipSettings(m_channel, m_userId).SetVisible(LayerId, keys, visible))
        return;
    for (const int row : ListView1->SelectedRows())
        ListView1->topLevelItem(row)->setText(VisibleColumn, VisibilityName(visible));
    Changed = true;
}

void TfrmManageTips::btnVisibleClick()
{
    setVisibility(true);
}

void TfrmManageTips::btnUnVisibleClick()
{
    setVisibility(false);
}

// Removes the selected tips from the store and sets Changed whatever Remove returns. The rows stay
// in the list until the layer is loaded again.
void TfrmManageTips::btn1Click()
{
    const std::vector<int> keys = selectedKeys();
    if (keys.empty())
        return;
    TTipSettings(m_channel, m_userId).Remove(LayerId, keys);
    Changed = true;
}

// Any unselected row accepts a drop; DropOn also treats a null target as the end of the list.
bool TfrmManageTips::CanDropOn(QTreeWidgetItem *target) const
{
    return target && !target->isSelected();
}

// The target check is repeated because DropOn is public and may be called without CanDropOn. The
// rows are rearranged by the target's index, or by count when there is no target. The keys of all
// count rows are then read in their new order and sent to Reorder, and Changed is set only when
// Reorder succeeds.
void TfrmManageTips::DropOn(QTreeWidgetItem *target)
{
    const std::vector<int> selected = ListView1->SelectedRows();
    if (selected.empty() || (target && target->isSelected()))
        return;
    const int count = ListView1->topLevelItemCount();
    ListView1->Rearrange(
        MoveBefore(count, selected, target ? ListView1->indexOfTopLevelItem(target) : count));
    std::vector<int> keys;
    for (int row = 0; row < count; ++row)
        keys.push_back(KeyOf(ListView1->topLevelItem(row)));
    if (TTipSettings(m_channel, m_userId).Reorder(LayerId, keys))
        Changed = true;
}
