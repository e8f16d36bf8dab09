/*
 * Shared pieces for the management dialogs: a Tahoma font, named buttons and a colour picker that
 * converts between the stored colour value and QColor. It also holds a fixed-size dialog base
 * whose Esc ends as accepted, and which reorders TDropList rows by feeding MoveBefore's order to
 * Rearrange.
 */
#include "dialogs/DialogParts.h"

#include "dialogs/DropList.h"
#include "platform/gui/Colors.h"

#include <QColorDialog>
#include <QPushButton>

QFont TahomaFont(int pixelSize)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    return font;
}

QPushButton *MakeDialogButton(const QString &name, const QString &caption, QWidget *parent,
                              const QRect &bounds)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(bounds);
    return button;
}

bool PickColourWithDialog(QWidget *parent, quint32 &colour)
{
    QColorDialog dialog(vocamo::colorFromWin(colour), parent);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    // An invalid chosen colour counts as a cancel and leaves colour as it was.
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return false;
    colour = vocamo::winFromColor(dialog.selectedColor());
    return true;
}

TManagerDialog::TManagerDialog(const QString &name, const QString &caption, const QSize &size,
                               QWidget *parent)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    setFont(TahomaFont(15));
    setFixedSize(size);
}

void TManagerDialog::reject()
{
    // exec() therefore returns Accepted even when the user presses Esc.
    accept();
}

bool TManagerDialog::MoveSelectedRows(TDropList *list, QTreeWidgetItem *target)
{
    const std::vector<int> selected = list->SelectedRows();
    if (selected.empty() || (target && target->isSelected()))
        return false;
    const int count = list->topLevelItemCount();
    // The target's current index, or count for the end. For example, with 5 rows, rows 3 and 4
    // selected and target row 1, the order is 0,3,4,1,2.
    list->Rearrange(MoveBefore(count, selected, target ? list->indexOfTopLevelItem(target) : count));
    return true;
}
