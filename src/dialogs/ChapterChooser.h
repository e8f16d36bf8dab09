#pragma once

#include "store/Catalogue.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

// What a chapter chooser offers: the form's name and height, the catalogue kind of its
// tree (operation 29), the root's title, the settings key of the chapter last shown and
// whether several rows may be chosen.
struct TChooserKind
{
    QString FormName;
    int ClientHeight = 530;
    int Catalogue = 1;
    QString RootTitle;
    QString ChapterKey;
    bool Multiple = false;
};

// The two panes of the article and topic choosers ("文章"): a chapter tree on the left
// (tvZj), the chapter's items on the right (lvArticle: number, title, score, last day,
// sorted by their order in the chapter; a column click sorts by that column, ascending).
// The chapter last shown is remembered in the settings file, in the account's section.
class TChapterChooser : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 751;
    static constexpr int FirstDay = 40544; // 2011-01-01

    ~TChapterChooser() override;

    // Fills the tree and selects the remembered chapter (done when the dialog is shown).
    void Start();
    // The items in list order.
    const std::vector<TArticle> &Articles() const { return m_articles; }
    // Sorts ascending by a column: 0 the number, 2 the score, 5 the order in the chapter,
    // any other the column's text.
    void SortBy(int column);

    // The text of a column of an item's row: 0 "%05d" id, 1 title, 2 score name,
    // 3 last day "yyyy-MM-dd", 4 id, 5 sequence; and the rule of the column sort.
    static QString ColumnText(const TArticle &article, int column);
    static bool ColumnLess(const TArticle &a, const TArticle &b, int column);

    QLabel *palUpTreeTitle = nullptr;
    QTreeWidget *tvZj = nullptr;
    QTreeWidget *lvArticle = nullptr;
    QLabel *lblCount = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    // OK and a double click on the list.
    virtual void btnOKClick() = 0;
    void tvZjChange();

protected:
    // backgroundBgr: the tree's and the list's colour (0x00BBGGRR).
    TChapterChooser(QWidget *parent, quint32 backgroundBgr, TChooserKind kind);
    void showEvent(QShowEvent *event) override;
    // The items of a chapter, as the server lists them.
    virtual std::vector<TArticle> ListChapter(const QString &chapterId) = 0;
    // The items of the selected rows, in list order.
    std::vector<TArticle> SelectedArticles() const;

private:
    void fillList();

    TChooserKind m_kind;
    std::unique_ptr<TBookInfo> m_root;
    std::vector<TArticle> m_articles; // in list order
    bool m_started = false;
};
