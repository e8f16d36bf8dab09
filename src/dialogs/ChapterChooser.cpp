/*
 * Shared two-pane chooser: a catalogue tree of chapters on the left and the selected chapter's
 * items on the right. The first show calls Start, which builds the tree through an adapter,
 * restores the chapter remembered in the account's settings section and then calls tvZjChange.
 * Each tree selection change saves the chapter id, fetches its items through the subclass's
 * ListChapter into m_articles and re-sorts by sequence. SortBy reorders m_articles and rebuilds
 * the list, whose rows store their index into m_articles for SelectedArticles.
 */
#include "dialogs/ChapterChooser.h"

#include "dialogs/DialogFonts.h"
#include "platform/DateTime.h"
#include "platform/gui/Colors.h"
#include "store/DataCenter.h"
#include "store/Environment.h"
#include "sync/ContentOperations.h"
#include "sync/protocol/ReadingKeys.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace {

constexpr int kTreeWidth = 236;

// The catalogue's nodes as tree items; the item's data holds its node.
class TTreeAdapter : public TCatalogueTree
{
public:
    // The root item is registered up front so that first-level nodes find their parent.
    TTreeAdapter(QTreeWidgetItem *rootItem, TBookInfo *root) { m_items.emplace(root, rootItem); }
    // Parents must arrive before their children: a node whose parent has no item yet is dropped,
    // and its children then find no parent either.
    void AddNode(TBookInfo *parent, TBookInfo *child, const QString &text, int, int) override
    {
        const auto found = m_items.find(parent);
        if (found == m_items.end())
            return;
        auto *item = new QTreeWidgetItem(found->second, {text}); // owned by its parent item
        // The item keeps only a raw pointer to its node, which NodeOf reads back.
        item->setData(0, Qt::UserRole, QVariant::fromValue<void *>(child));
        m_items.emplace(child, item);
    }

private:
    std::unordered_map<TBookInfo *, QTreeWidgetItem *> m_items;
};

TBookInfo *NodeOf(const QTreeWidgetItem *item)
{
    return item ? static_cast<TBookInfo *>(item->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

// Settings are kept per account; with no data centre the section name is empty.
QString AccountSection()
{
    return DataCenter() ? DataCenter()->AccountName() : QString();
}

} // namespace

TChapterChooser::TChapterChooser(QWidget *parent, quint32 backgroundBgr, TChooserKind kind)
    : QDialog(parent), m_kind(std::move(kind))
{
    setObjectName(m_kind.FormName);
    setWindowTitle(QStringLiteral("文章"));
    setFont(SongFont(15));
    resize(kClientWidth, m_kind.ClientHeight);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    palUpTreeTitle = new QLabel(QStringLiteral("分类信息"), left);
    palUpTreeTitle->setObjectName(QStringLiteral("palUpTreeTitle"));
    tvZj = new QTreeWidget(left);
    tvZj->setObjectName(QStringLiteral("tvZj"));
    tvZj->setHeaderHidden(true);
    leftLayout->addWidget(palUpTreeTitle);
    leftLayout->addWidget(tvZj);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    lvArticle = new QTreeWidget(right);
    lvArticle->setObjectName(QStringLiteral("lvArticle"));
    lvArticle->setRootIsDecorated(false);
    lvArticle->setSelectionMode(m_kind.Multiple ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
    lvArticle->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvArticle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvArticle->setHeaderLabels({QStringLiteral("编号"), QStringLiteral("标题"), QStringLiteral("难度"),
                                QStringLiteral("最后学习日"), QString(), QString()});
    lvArticle->setColumnWidth(1, 270);
    lvArticle->setColumnWidth(3, 100);
    // Columns 4 and 5 hold the plain id and the sequence. They stay hidden and are sorted on from
    // code, as tvZjChange does with 5.
    lvArticle->setColumnHidden(4, true);
    lvArticle->setColumnHidden(5, true);
    lvArticle->header()->setSectionsClickable(true);
    rightLayout->addWidget(lvArticle);

    auto *splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({kTreeWidth, kClientWidth - kTreeWidth});

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCount);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addLayout(buttons);

    // The background arrives as a Windows 0x00BBGGRR value and is converted before it becomes the
    // Base role of both views.
    for (QTreeWidget *widget : {tvZj, lvArticle}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, vocamo::colorFromWin(backgroundBgr));
        widget->setPalette(palette);
    }

    connect(btnOK, &QPushButton::clicked, this, &TChapterChooser::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click goes through the same OK handler, so a subclass enforces its limits in one
    // place.
    connect(lvArticle, &QTreeWidget::itemDoubleClicked, this, &TChapterChooser::btnOKClick);
    connect(tvZj, &QTreeWidget::itemSelectionChanged, this, &TChapterChooser::tvZjChange);
    connect(lvArticle->header(), &QHeaderView::sectionClicked, this, &TChapterChooser::SortBy);
}

TChapterChooser::~TChapterChooser() = default;

void TChapterChooser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The tree is built only on the first show; later shows keep the tree and the list as they
    // were.
    if (!m_started)
        Start();
}

void TChapterChooser::Start()
{
    m_started = true;
    // The blocker lasts to the end of Start, so clearing, filling and setting the current item
    // fire no tvZjChange; the explicit call at the end loads the list once.
    const QSignalBlocker block(tvZj);
    tvZj->clear();
    // Replacing m_root destroys the previous root; tvZj is cleared just before, so no item still
    // points into it.
    m_root = std::make_unique<TBookInfo>(nullptr, m_kind.Catalogue);
    m_root->ListId = QString::fromLatin1(ReadingKeys::RootChapter);
    m_root->ListTitle = m_kind.RootTitle;
    auto *rootItem = new QTreeWidgetItem(tvZj, {m_root->ListTitle});
    rootItem->setData(0, Qt::UserRole, QVariant::fromValue<void *>(m_root.get()));
    TTreeAdapter adapter(rootItem, m_root.get());
    LoadCatalogue(adapter, *m_root, m_kind.Catalogue);

    TIni ini;
    ini.Section = AccountSection();
    const QString remembered = ini.ReadText(m_kind.ChapterKey);
    QTreeWidgetItem *chosen = nullptr;
    // Walks every item depth-first until a node's id equals the remembered chapter; an empty
    // remembered value matches nothing.
    for (QTreeWidgetItemIterator it(tvZj); *it && !chosen; ++it) {
        if (!remembered.isEmpty() && NodeOf(*it) && NodeOf(*it)->ListId == remembered)
            chosen = *it;
    }
    if (!chosen) {
        chosen = rootItem;
        rootItem->setExpanded(true);
    }
    // Expanding every ancestor makes a remembered deep chapter visible.
    for (QTreeWidgetItem *parent = chosen->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    tvZj->setCurrentItem(chosen);
    tvZjChange();
}

void TChapterChooser::tvZjChange()
{
    const QList<QTreeWidgetItem *> selected = tvZj->selectedItems();
    const TBookInfo *node = selected.isEmpty() ? nullptr : NodeOf(selected.first());
    // With nothing selected the root chapter id is used, so a chapter is always listed.
    const QString chapter = node ? node->ListId : QString::fromLatin1(ReadingKeys::RootChapter);
    TIni ini;
    ini.Section = AccountSection();
    // The chapter is saved on every change, so the next Start reopens the last one viewed.
    ini.WriteText(m_kind.ChapterKey, chapter);
    m_articles = ListChapter(chapter);
    lblCount->setText(QString::number(m_articles.size()));
    // New items always start in chapter order (column 5), whatever column was sorted before.
    SortBy(5);
}

QString TChapterChooser::ColumnText(const TArticle &article, int column)
{
    switch (column) {
    // Zero-padded to five digits, e.g. id 42 gives "00042"; the padding is what lets the text
    // compare in ColumnLess order ids numerically, up to 99999.
    case 0: return QStringLiteral("%1").arg(article.ArticleId, 5, 10, QLatin1Char('0'));
    case 1: return article.Title;
    case 2: {
        static const QStringList names{QStringLiteral("未定"), QStringLiteral("容易"),
                                       QStringLiteral("困难"), QStringLiteral("困难"),
                                       QStringLiteral("困难"), QStringLiteral("困难")};
        // Hardness indexes the name table; a value below 0 or past its end shows as an empty cell.
        return article.Hardness >= 0 && article.Hardness < names.size() ? names.at(article.Hardness)
                                                                        : QString();
    }
    case 3: return fromDayNumber(article.LastDay).date().toString(QStringLiteral("yyyy-MM-dd"));
    case 4: return QString::number(article.ArticleId);
    case 5: return QString::number(article.Sequence);
    default: return {};
    }
}

bool TChapterChooser::ColumnLess(const TArticle &a, const TArticle &b, int column)
{
    switch (column) {
    case 2: return a.Hardness < b.Hardness;
    case 5: return a.Sequence < b.Sequence;
    // Every other column compares its displayed text case-insensitively; dates shown as yyyy-MM-dd
    // therefore sort chronologically.
    default: return ColumnText(a, column).compare(ColumnText(b, column), Qt::CaseInsensitive) < 0;
    }
}

void TChapterChooser::SortBy(int column)
{
    // stable_sort keeps the previous order among equal keys, so sorting by score after the default
    // order leaves each score group in chapter order.
    std::stable_sort(m_articles.begin(), m_articles.end(),
                     [column](const TArticle &a, const TArticle &b) { return ColumnLess(a, b, column); });
    fillList();
}

void TChapterChooser::fillList()
{
    lvArticle->clear();
    for (size_t i = 0; i < m_articles.size(); ++i) {
        QStringList texts;
        for (int column = 0; column < 6; ++column)
            texts << ColumnText(m_articles[i], column);
        auto *item = new QTreeWidgetItem(lvArticle, texts); // owned by the list
        // The row remembers its index in m_articles, which stays valid until the next sort or
        // chapter change rebuilds the list.
        item->setData(0, Qt::UserRole, int(i));
        item->setTextAlignment(2, Qt::AlignCenter);
        item->setTextAlignment(3, Qt::AlignCenter);
    }
}

std::vector<TArticle> TChapterChooser::SelectedArticles() const
{
    std::vector<TArticle> chosen;
    // Rows are walked top to bottom, so the result follows the displayed order, not the order in
    // which rows were clicked.
    for (int i = 0; i < lvArticle->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvArticle->topLevelItem(i);
        if (item->isSelected())
            chosen.push_back(m_articles.at(size_t(item->data(0, Qt::UserRole).toInt())));
    }
    return chosen;
}
