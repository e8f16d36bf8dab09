/*
 * Fixed-size dialog that shows books in a multi-select list and hands back the chosen ones.
 * SetBooks keeps the books and adds one row per book in order, so a row index is also the index
 * into the kept vector. SelectedBooks maps the selected rows back through that index after OK.
 */
#include "dialogs/Candidatefrm.h"

#include "dialogs/DialogParts.h"

#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

TfrmCandidate::TfrmCandidate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCandidate"));
    setWindowTitle(QStringLiteral("可添加的书本"));
    setFont(TahomaFont(15));
    setFixedSize(kClientWidth, kClientHeight);

    lstBook1 = new QListWidget(this);
    lstBook1->setObjectName(QStringLiteral("lstBook1"));
    lstBook1->setGeometry(25, 16, 321, 433);
    lstBook1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(166, 466, 85, 28);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(261, 466, 85, 28);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(lstBook1, btnOK);
    setTabOrder(btnOK, btnCancel);
}

void TfrmCandidate::SetBooks(std::vector<TKX5Book> books)
{
    m_books = std::move(books);
    lstBook1->clear();
    for (const TKX5Book &book : m_books)
        lstBook1->addItem(book.BookDesc);
}

std::vector<TKX5Book> TfrmCandidate::SelectedBooks() const
{
    std::vector<TKX5Book> selected;
    for (int row = 0; row < lstBook1->count(); ++row) {
        // The size check skips any row that has no kept book behind it, such as a row added to the
        // list directly rather than through SetBooks.
        if (lstBook1->item(row)->isSelected() && size_t(row) < m_books.size())
            selected.push_back(m_books[size_t(row)]);
    }
    return selected;
}

void TfrmCandidate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    lstBook1->setFocus();
    // NoUpdate makes row 0 current for keyboard navigation without selecting it, so nothing counts
    // as chosen until the user picks.
    if (lstBook1->count() > 0 && !lstBook1->currentItem())
        lstBook1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}
