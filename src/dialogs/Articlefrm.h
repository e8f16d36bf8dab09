#pragma once

#include "store/Catalogue.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The article chooser ("文章"): the reading library's chapter tree (operation 29, kind 1) on
// the left, the chapter's articles (operation 30: read ones first, then unread) on the
// right, several chosen at once, at most MaxChosen. The chapter last shown is remembered in
// the settings file under "ReadingChapterID" of the account's section.
class TfrmArticle : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 751;
    static constexpr int kClientHeight = 530;
    static constexpr int MaxChosen = 100;
    static constexpr int FirstDay = 40544; // 2011-01-01

    // backgroundBgr: the tree's and the list's colour (0x00BBGGRR).
    explicit TfrmArticle(QWidget *parent = nullptr, quint32 backgroundBgr = 0xFFFFFF);
    ~TfrmArticle() override;

    // Fills the tree and selects the remembered chapter (done when the dialog is shown).
    void Start();
    // The articles of the selected rows, in list order (valid after OK).
    std::vector<TArticle> Chosen() const;
    // The articles in list order.
    const std::vector<TArticle> &Articles() const { return m_articles; }
    // Sorts ascending by a column: 0 the number, 2 the score, 5 the order in the chapter,
    // any other the column's text.
    void SortBy(int column);

    // The text of a column of an article's row: 0 "%05d" id, 1 title, 2 score name,
    // 3 last day "yyyy-MM-dd", 4 id, 5 sequence; and the rule of the column sort.
    static QString ColumnText(const TArticle &article, int column);
    static bool ColumnLess(const TArticle &a, const TArticle &b, int column);

    QLabel *palUpTreeTitle = nullptr;
    QTreeWidget *tvZj = nullptr;
    QTreeWidget *lvArticle = nullptr;
    QLabel *lblCount = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The notice when too many rows are chosen; by default the information box. Tests
    // replace it.
    std::function<void(const QString &)> Inform;

public slots:
    void btnOKClick();
    void tvZjChange();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillList();

    std::unique_ptr<TBookInfo> m_root;
    std::vector<TArticle> m_articles; // in list order
    bool m_started = false;
};
