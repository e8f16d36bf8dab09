#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>

class QPushButton;
class QTreeWidgetItem;
class TDropList;

// Pieces the management dialogs share.

// "Tahoma" at a pixel size, the font of the management dialogs.
QFont TahomaFont(int pixelSize);
// A push button named `name` at `bounds`.
QPushButton *MakeDialogButton(const QString &name, const QString &caption, QWidget *parent,
                              const QRect &bounds);
// The standard colour dialog ("ColorDialog1") over parent, starting from colour (0x00BBGGRR);
// true with the chosen colour when confirmed.
bool PickColourWithDialog(QWidget *parent, quint32 &colour);

// A maintenance dialog over a list: Esc closes it with OK like its close button, since
// every change is stored at once.
class TManagerDialog : public QDialog
{
    Q_OBJECT
public:
    TManagerDialog(const QString &name, const QString &caption, const QSize &size, QWidget *parent);

public slots:
    void reject() override;

protected:
    // Moves the selected rows of list directly before target (none: to the end); false when
    // nothing is selected or target is one of them.
    static bool MoveSelectedRows(TDropList *list, QTreeWidgetItem *target);
};
