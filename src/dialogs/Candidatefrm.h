#pragma once

#include "store/Catalogue.h"

#include <QDialog>

#include <vector>

class QListWidget;
class QPushButton;

// The books that can be added to a study track: a multi-select list of the books the
// server offers; after OK the caller reads SelectedBooks.
class TfrmCandidate : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 372;
    static constexpr int kClientHeight = 512;

    explicit TfrmCandidate(QWidget *parent = nullptr);

    // Lists the books by their BookDesc, in order.
    void SetBooks(std::vector<TKX5Book> books);
    // The selected books in list order.
    std::vector<TKX5Book> SelectedBooks() const;

    QListWidget *lstBook1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::vector<TKX5Book> m_books;
};
