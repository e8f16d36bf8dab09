/*
 * Edits a TQuestionFilter. The dialog offers hardness check boxes with an and/or choice, a floor
 * and a ceiling accuracy from 0 to 100, and question types moved between a selected and a
 * candidate list. LoadFrom copies a filter into the controls and StoreTo copies them back, so a
 * caller loads, runs exec and stores only after OK. Each type's numeric id travels in its list
 * item's Qt::UserRole data beside the shown name, which is how StoreTo rebuilds the type objects.
 * OK is enabled only while the selected list holds a type, and this is rechecked after every load
 * and every move.
 */
#include "QuestionFilterfrm.h"

#include "DialogFonts.h"

#include "controls/UpdownEdit.h"
#include "exam/QuestionFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

QPushButton *MakeButton(const QString &name, const QString &caption, QWidget *parent, const QRect &geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

QLabel *MakeLabel(const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// The accuracy edits run from 0 to 100 in steps of 1. No position is set here; LoadFrom sets it.
TUpdownEdit *MakeUpdown(const QString &name, QWidget *parent, int x, int y)
{
    auto *edit = new TUpdownEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, TUpdownEdit::kEditWidth, TUpdownEdit::kEditHeight);
    edit->SetMin(0);
    edit->SetMax(100);
    edit->SetIncrement(1);
    return edit;
}

// Extended selection lets Shift and Ctrl pick several types for one move.
QListWidget *MakeList(const QString &name, QWidget *parent, const QRect &geometry)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setGeometry(geometry);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// Replaces the list's contents. The type id goes into Qt::UserRole, so it stays with the item when
// the item moves between lists.
void FillList(QListWidget *list, const std::vector<TSuiteTypeObject> &types)
{
    list->clear();
    for (const TSuiteTypeObject &type : types) {
        auto *item = new QListWidgetItem(type.TypeName, list);
        item->setData(Qt::UserRole, type.QuestionType);
    }
}

// Rebuilds the types in list order from each item's text and stored id; an item without id data
// gives 0.
std::vector<TSuiteTypeObject> ListTypes(const QListWidget *list)
{
    std::vector<TSuiteTypeObject> types;
    types.reserve(size_t(list->count()));
    for (int i = 0; i < list->count(); ++i)
        types.push_back(TSuiteTypeObject{list->item(i)->data(Qt::UserRole).toInt(), list->item(i)->text()});
    return types;
}

} // namespace

TfrmQuestionFilter::TfrmQuestionFilter(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmQuestionFilter"));
    setWindowTitle(QStringLiteral("设置过滤条件"));
    setFont(SongFont(15));
    setFixedSize(460, 420);

    GroupBox1 = new QGroupBox(QStringLiteral("难度和正确率"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(10, 8, 440, 110);
    chbUnsigned = new QCheckBox(QStringLiteral("未定"), GroupBox1);
    chbUnsigned->setObjectName(QStringLiteral("chbUnsigned"));
    chbUnsigned->setGeometry(16, 28, 70, 22);
    chbEasy = new QCheckBox(QStringLiteral("容易"), GroupBox1);
    chbEasy->setObjectName(QStringLiteral("chbEasy"));
    chbEasy->setGeometry(96, 28, 70, 22);
    chbHard = new QCheckBox(QStringLiteral("困难"), GroupBox1);
    chbHard->setObjectName(QStringLiteral("chbHard"));
    chbHard->setGeometry(176, 28, 70, 22);
    cbbAndOr = new QComboBox(GroupBox1);
    cbbAndOr->setObjectName(QStringLiteral("cbbAndOr"));
    cbbAndOr->addItems({QStringLiteral("并且"), QStringLiteral("或者")});
    cbbAndOr->setGeometry(270, 26, 90, 24);
    MakeLabel(QStringLiteral("正确率： "), GroupBox1, QRect(16, 70, 70, 22));
    MakeLabel(QStringLiteral("大于等于"), GroupBox1, QRect(86, 70, 64, 22));
    udFloorAccuracy = MakeUpdown(QStringLiteral("udFloorAccuracy"), GroupBox1, 150, 68);
    MakeLabel(QStringLiteral("小于等于"), GroupBox1, QRect(250, 70, 64, 22));
    udCeilingAccuracy = MakeUpdown(QStringLiteral("udCeilingAccuracy"), GroupBox1, 314, 68);

    pgcTypes = new QTabWidget(this);
    pgcTypes->setObjectName(QStringLiteral("pgcTypes"));
    pgcTypes->setGeometry(10, 126, 440, 240);
    // The page is created without a parent; addTab reparents it to the tab widget, which then owns
    // it.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsTypes"));
    pgcTypes->addTab(page, QStringLiteral("题目类型"));
    MakeLabel(QStringLiteral("选择的类型"), page, QRect(10, 6, 160, 20));
    MakeLabel(QStringLiteral("备选的类型"), page, QRect(254, 6, 160, 20));
    lstTypeSelected = MakeList(QStringLiteral("lstTypeSelected"), page, QRect(10, 28, 170, 170));
    lstTypeCandidate = MakeList(QStringLiteral("lstTypeCandidate"), page, QRect(254, 28, 170, 170));
    btnDeleteType =
        MakeButton(QStringLiteral("btnDeleteType"), QStringLiteral("-->"), page, QRect(192, 40, 50, 26));
    btnDeleteAllType =
        MakeButton(QStringLiteral("btnDeleteAllType"), QStringLiteral("==>"), page, QRect(192, 76, 50, 26));
    btnSelectAllType =
        MakeButton(QStringLiteral("btnSelectAllType"), QStringLiteral("<=="), page, QRect(192, 112, 50, 26));
    btnSelectType =
        MakeButton(QStringLiteral("btnSelectType"), QStringLiteral("<--"), page, QRect(192, 148, 50, 26));
    connect(btnDeleteType, &QPushButton::clicked, this,
            [this] { MoveTypes(lstTypeSelected, lstTypeCandidate, false); });
    connect(btnDeleteAllType, &QPushButton::clicked, this,
            [this] { MoveTypes(lstTypeSelected, lstTypeCandidate, true); });
    connect(btnSelectAllType, &QPushButton::clicked, this,
            [this] { MoveTypes(lstTypeCandidate, lstTypeSelected, true); });
    connect(btnSelectType, &QPushButton::clicked, this,
            [this] { MoveTypes(lstTypeCandidate, lstTypeSelected, false); });
    // Double-clicking moves the selected entries of that list, just as the single-arrow buttons
    // do.
    connect(lstTypeSelected, &QListWidget::itemDoubleClicked, this,
            [this] { MoveTypes(lstTypeSelected, lstTypeCandidate, false); });
    connect(lstTypeCandidate, &QListWidget::itemDoubleClicked, this,
            [this] { MoveTypes(lstTypeCandidate, lstTypeSelected, false); });

    btnOK = MakeButton(QStringLiteral("btnOK"), QStringLiteral("确定"), this, QRect(270, 380, 85, 28));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel =
        MakeButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), this, QRect(365, 380, 85, 28));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Any AndOr other than 1 shows as "并且" at index 0. For example, AndOr 2 loads as index 0, and
// StoreTo later writes 0. UpdateOK runs last, so OK reflects the loaded selected list.
void TfrmQuestionFilter::LoadFrom(const TQuestionFilter &filter)
{
    chbUnsigned->setChecked(filter.Undetermined);
    chbEasy->setChecked(filter.Easy);
    chbHard->setChecked(filter.Hard);
    cbbAndOr->setCurrentIndex(filter.AndOr == 1 ? 1 : 0);
    udFloorAccuracy->SetPosition(filter.FloorAccuracy);
    udCeilingAccuracy->SetPosition(filter.CeilingAccuracy);
    FillList(lstTypeSelected, filter.SelectedTypes);
    FillList(lstTypeCandidate, filter.CandidateTypes);
    UpdateOK();
}

// AndOr is decided from the combo's text: 1 for "或者" and 0 otherwise. Both lists are written back,
// so the candidate list is kept too.
void TfrmQuestionFilter::StoreTo(TQuestionFilter &filter) const
{
    filter.Undetermined = chbUnsigned->isChecked();
    filter.Easy = chbEasy->isChecked();
    filter.Hard = chbHard->isChecked();
    filter.AndOr = cbbAndOr->currentText() == QStringLiteral("或者") ? 1 : 0;
    filter.FloorAccuracy = udFloorAccuracy->Position();
    filter.CeilingAccuracy = udCeilingAccuracy->Position();
    filter.SelectedTypes = ListTypes(lstTypeSelected);
    filter.CandidateTypes = ListTypes(lstTypeCandidate);
}

// Items are gathered first and moved afterwards, because takeItem shifts the later rows and would
// upset an index loop; row(item) finds each item's current row. With all set, the selection is
// ignored. Moved items join the end of to in their old order and are deselected, so they do not go
// straight back on the next move from to.
void TfrmQuestionFilter::MoveTypes(QListWidget *from, QListWidget *to, bool all)
{
    QList<QListWidgetItem *> moving;
    for (int i = 0; i < from->count(); ++i) {
        if (all || from->item(i)->isSelected())
            moving << from->item(i);
    }
    for (QListWidgetItem *item : moving) {
        to->addItem(from->takeItem(from->row(item)));
        item->setSelected(false);
    }
    UpdateOK();
}

// Called after every change to the selected list, so OK is enabled exactly while that list is
// non-empty.
void TfrmQuestionFilter::UpdateOK()
{
    btnOK->setEnabled(lstTypeSelected->count() > 0);
}
