/*
 * Lets the user browse an exercise bank by chapter and build a paper from the chosen questions. On
 * first show, the chapter tree is filled from the catalogue and the chapter remembered under the
 * account's settings section is made current. Each later change of the current chapter stores it
 * again and lists its questions sorted by order. The filter button re-lists the current chapter
 * through the question filter. OK ("做题") calls ResetPapers, creates a paper through AskPaper and
 * hands the selected question and material ids to DownloadExercises before closing as accepted.
 */
#include "Grammarfrm.h"

#include "DialogFonts.h"
#include "Paperfrm.h"
#include "QuestionFilterfrm.h"

#include "controls/Constant.h"
#include "exam/ExamTexts.h"
#include "exam/Paper.h"
#include "exam/Question.h"
#include "exam/QuestionFilter.h"
#include "platform/DateTime.h"
#include "store/Catalogue.h"
#include "store/Environment.h"
#include "sync/ContentOperations.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Resource 64873 without its trailing blanks: the root of the chapter tree.
const QString RootTitle = QStringLiteral("习题库");
// Chapter id of the root node; SelectedChapter also returns it when no node is current.
const QString RootChapter = QStringLiteral("0000");
// Settings key, under the account's section, that remembers the last current chapter.
const QString ChapterKey = QStringLiteral("ExerciseChapterID");
// Item data role that holds each tree node's chapter id.
constexpr int ChapterRole = Qt::UserRole + 1;

// A row of lvQuestion: owns its wrapper (and through it the question summary) and compares
// by the rules of the sorted column.
class TQuestionItem : public QTreeWidgetItem
{
public:
    explicit TQuestionItem(std::unique_ptr<TWrapper> wrapper) : Wrapper(std::move(wrapper)) {}

    bool operator<(const QTreeWidgetItem &other) const override
    {
        // A row not in a tree compares by column 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const auto &that = static_cast<const TQuestionItem &>(other);
        switch (column) {
        // Hardness compares by its stored value, not by the label text shown in the column.
        case TfrmGrammar::ColHardness: return Wrapper->Item->Hardness < that.Wrapper->Item->Hardness;
        case TfrmGrammar::ColAccuracy:
        // Accuracy and count compare as numbers, so "9" sorts before "10".
        case TfrmGrammar::ColCount: return Number(text(column)) < Number(that.text(column));
        // Every other column compares as case-insensitive text. The zero padding from FillList
        // keeps ids (up to 7 digits) and orders (up to 5 digits) in numeric order, and yyyy-MM-dd
        // dates sort by date, with empty dates first.
        default: return text(column).compare(that.text(column), Qt::CaseInsensitive) < 0;
        }
    }

    std::unique_ptr<TWrapper> Wrapper;

private:
    // A text that is not a number counts as 1.
    static int Number(const QString &text)
    {
        bool ok = false;
        // Blanks around the text are trimmed before parsing.
        const int value = text.trimmed().toInt(&ok);
        return ok ? value : 1;
    }
};

// Copies the entry's list fields into a question bound to channel. TotalScore becomes
// AttemptCount, and ScoreRatio becomes Accuracy.
std::unique_ptr<TQuestion> SummaryOf(const TQuestionEntry &entry, TAdoChannel *channel)
{
    auto q = std::make_unique<TQuestion>(channel);
    q->QuestionID = entry.QuestionId;
    q->QuestionTitle = entry.Title;
    q->Hardness = entry.Hardness;
    q->QuestionType = entry.QuestionType;
    q->AttemptCount = entry.TotalScore;
    q->QuestionOrder = entry.QuestionOrder;
    q->Accuracy = entry.ScoreRatio;
    q->LastDate = entry.LastDay;
    q->QuestionSuiteFlag = entry.SuiteFlag;
    q->MaterialID = entry.MaterialId;
    q->QNum1 = entry.QNum1;
    q->QuestionSubject = entry.Subject;
    return q;
}

// Collects the catalogue's nodes for the tree widget.
class TChapterTree : public TCatalogueTree
{
public:
    void AddNode(TBookInfo *parent, TBookInfo *child, const QString &text, int, int) override
    {
        // The last two arguments are not kept; nodes are stored in the order the catalogue reports
        // them.
        nodes.push_back({parent, child, text});
    }
    struct Node
    {
        TBookInfo *parent;
        TBookInfo *child;
        QString text;
    };
    std::vector<Node> nodes;
};

} // namespace

TfrmGrammar::TfrmGrammar(TAdoChannel *channel, int userId, const QString &account, QWidget *parent)
    : QDialog(parent), Channel(channel), Settings(std::make_unique<TIni>()),
      Filter(std::make_unique<TQuestionFilter>()), m_userId(userId)
{
    setObjectName(QStringLiteral("frmGrammar"));
    setWindowTitle(QStringLiteral("Zelvo习题"));
    setFont(SongFont(15));
    resize(kClientWidth, kClientHeight);
    // Settings are read and written under the account's section.
    Settings->Section = account;
    // The filter starts with every hardness class on and the full 0 to 100 accuracy range.
    Filter->Undetermined = true;
    Filter->Easy = true;
    Filter->Hard = true;
    Filter->FloorAccuracy = 0;
    Filter->CeilingAccuracy = 100;

    auto *layout = new QVBoxLayout(this);
    // Only the bottom has a margin, so the toolbar and splitter reach the dialog's edges.
    layout->setContentsMargins(0, 0, 0, 6);
    tbTools = new QToolBar(this);
    tbTools->setObjectName(QStringLiteral("tbTools"));
    tbtnFilter = new QToolButton(tbTools);
    tbtnFilter->setObjectName(QStringLiteral("tbtnFilter"));
    tbtnFilter->setText(QStringLiteral("过滤"));
    tbtnFilter->setToolTip(QStringLiteral("过滤"));
    tbtnFilter->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    tbTools->addWidget(tbtnFilter);
    connect(tbtnFilter, &QToolButton::clicked, this, &TfrmGrammar::tbtnFilterClick);
    layout->addWidget(tbTools);

    splMain = new QSplitter(Qt::Horizontal, this);
    splMain->setObjectName(QStringLiteral("splMain"));
    splMain->setHandleWidth(7);
    auto *left = new QWidget(splMain);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    lblTree = new QLabel(QStringLiteral("分类信息"), left);
    lblTree->setObjectName(QStringLiteral("lblTree"));
    lblTree->setFrameShape(QFrame::Panel);
    leftLayout->addWidget(lblTree);
    tvZj = new QTreeWidget(left);
    tvZj->setObjectName(QStringLiteral("tvZj"));
    tvZj->setHeaderHidden(true);
    leftLayout->addWidget(tvZj);
    left->setMinimumWidth(120);

    lvQuestion = new QTreeWidget(splMain);
    lvQuestion->setObjectName(QStringLiteral("lvQuestion"));
    lvQuestion->setRootIsDecorated(false);
    lvQuestion->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvQuestion->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvQuestion->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Header clicks sort only through lvQuestionColumnClick, which always sorts ascending by the
    // clicked column.
    lvQuestion->setSortingEnabled(false);
    const QStringList captions{QStringLiteral("试题编号"), QStringLiteral("题目类型"),
                               QStringLiteral("难度"),     QStringLiteral("正确率(%)"),
                               QStringLiteral("次数"),     QStringLiteral("最后做题时间"),
                               QStringLiteral("材料编号"), QStringLiteral("试题次序")};
    lvQuestion->setHeaderLabels(captions);
    const int widths[] = {80, 90, 60, 90, 60, 110, 80, 80};
    // One width per caption, so both lists must keep the same eight entries.
    for (int column = 0; column < captions.size(); ++column)
        lvQuestion->setColumnWidth(column, widths[column]);
    lvQuestion->header()->setSectionsClickable(true);
    connect(lvQuestion->header(), &QHeaderView::sectionClicked, this, &TfrmGrammar::lvQuestionColumnClick);
    // A double click builds the paper from the current selection, just as OK does.
    connect(lvQuestion, &QTreeWidget::itemDoubleClicked, this, [this] { btnOKClick(); });
    splMain->addWidget(left);
    splMain->addWidget(lvQuestion);
    // The tree starts 236 pixels wide and the list takes the rest, less the 7-pixel handle.
    splMain->setSizes({236, kClientWidth - 236 - 7});
    layout->addWidget(splMain, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    bottom->addWidget(lblCount);
    bottom->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("做题"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmGrammar::btnOKClick);
    bottom->addWidget(btnOK);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    // Each change of the current chapter stores and lists it; FormShow blocks this signal while it
    // fills the tree.
    connect(tvZj, &QTreeWidget::currentItemChanged, this, [this] { LoadChapter(); });

    // Default used by CreatePaper: runs TfrmPaper and reports its exam mode, or returns false when
    // it is cancelled.
    AskPaper = [this](bool &examining) {
        TfrmPaper dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        examining = dialog.Examining();
        return true;
    };
    // Default used by the filter button: loads the filter into TfrmQuestionFilter and stores the
    // dialog's values back only when it is accepted.
    AskFilter = [this](TQuestionFilter &filter) {
        TfrmQuestionFilter dialog(this);
        dialog.LoadFrom(filter);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        dialog.StoreTo(filter);
        return true;
    };
    // Default message output through ShowInfo; FormShow uses it to report a failed catalogue load.
    Notify = [this](const QString &text) { ShowInfo(text, this); };
}

TfrmGrammar::~TfrmGrammar()
{
    // The tree goes with the base class, after this object's members: its last changes of
    // the current node must not list anything any more.
    disconnect(tvZj, nullptr, this, nullptr);
}

// Sets the background (Base) colour of both the chapter tree and the question list.
void TfrmGrammar::SetListColour(const QColor &colour)
{
    for (QWidget *widget : {static_cast<QWidget *>(tvZj), static_cast<QWidget *>(lvQuestion)}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, colour);
        widget->setPalette(palette);
    }
}

void TfrmGrammar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show centres the dialog on its parent and fills it; later shows leave the
    // tree and list as they are.
    if (!m_shown) {
        m_shown = true;
        if (parentWidget())
            move(parentWidget()->geometry().center() - rect().center());
        FormShow();
    }
}

void TfrmGrammar::FormShow()
{
    const QString remembered = Settings->ReadText(ChapterKey);
    // Filling the tree makes its first node current: nothing is listed until the choice below.
    const QSignalBlocker quiet(tvZj);
    // The root chapter object lives in m_root for the dialog's life, and the catalogue is loaded
    // from it.
    m_root = std::make_unique<TBookInfo>(Channel, 0);
    m_root->ListId = RootChapter;
    m_root->ListTitle = RootTitle;
    // Images 3 and 4: a closed folder, an open one while selected.
    QIcon chapterIcon;
    chapterIcon.addPixmap(style()->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16), QIcon::Normal);
    chapterIcon.addPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    auto *rootItem = new QTreeWidgetItem(tvZj, QStringList{RootTitle});
    rootItem->setData(0, ChapterRole, RootChapter);
    rootItem->setIcon(0, chapterIcon);
    TChapterTree chapters;
    // A failed load still leaves the root node, so the list is still filled; the user is told only
    // after that.
    const bool loaded = LoadCatalogue(chapters, *m_root, 2);
    // Maps catalogue nodes to their tree items so that each child finds its parent's item.
    QHash<TBookInfo *, QTreeWidgetItem *> items{{m_root.get(), rootItem}};
    for (const auto &node : chapters.nodes) {
        // A node whose parent was not recorded before it hangs under the root.
        QTreeWidgetItem *parent = items.value(node.parent, rootItem);
        auto *item = new QTreeWidgetItem(parent, QStringList{node.text});
        item->setData(0, ChapterRole, node.child->ListId);
        item->setIcon(0, chapterIcon);
        items.insert(node.child, item);
    }
    QTreeWidgetItem *chosen = nullptr;
    // Walks every node depth-first for the remembered id; an empty remembered id skips the search.
    for (QTreeWidgetItemIterator it(tvZj); *it && !remembered.isEmpty(); ++it) {
        if ((*it)->data(0, ChapterRole).toString() == remembered) {
            chosen = *it;
            break;
        }
    }
    // With no remembered chapter, or one that is no longer in the tree, the root is used and
    // expanded.
    if (!chosen) {
        chosen = rootItem;
        rootItem->setExpanded(true);
    }
    // Expands every ancestor so the chosen node is visible.
    for (QTreeWidgetItem *up = chosen->parent(); up; up = up->parent())
        up->setExpanded(true);
    tvZj->setCurrentItem(chosen);
    // Called directly because the signal blocker swallowed the change notice from setCurrentItem.
    LoadChapter();
    if (!loaded && Notify)
        Notify(QStringLiteral("无法连接服务器，习题库暂时不能显示章节和试题。"));
}

QString TfrmGrammar::SelectedChapter() const
{
    const QTreeWidgetItem *item = tvZj->currentItem();
    return item ? item->data(0, ChapterRole).toString() : RootChapter;
}

template <typename Entries> void TfrmGrammar::FillList(const Entries &entries)
{
    lvQuestion->clear();
    // The count label shows the number of entries.
    lblCount->setText(QString::number(entries.size()));
    QList<QTreeWidgetItem *> rows;
    for (const TQuestionEntry &entry : entries) {
        auto *row =
            new TQuestionItem(std::make_unique<TWrapper>(entry.QuestionId, SummaryOf(entry, Channel)));
        const TQuestion &q = *row->Wrapper->Item;
        // The id is zero-padded to 7 digits, for example 42 as 0000042, so text order follows the
        // number.
        row->setText(ColId, QStringLiteral("%1").arg(q.QuestionID, 7, 10, QLatin1Char('0')));
        row->setText(ColType, q.TypeName());
        row->setText(ColHardness, HardnessLabel(q.Hardness));
        // The ratio is shown as a rounded percentage, for example 0.456 as 46.
        row->setText(ColAccuracy, QString::number(qRound(q.Accuracy * 100)));
        row->setText(ColCount, QString::number(q.AttemptCount));
        // A question never done has no date to show (its stored one is the bank's first day).
        row->setText(ColLastDate, q.AttemptCount > 0
                                      ? fromDayNumber(q.LastDate).toString(QStringLiteral("yyyy-MM-dd"))
                                      : QString());
        row->setText(ColMaterial, QString::number(q.MaterialID));
        // The order is zero-padded to 5 digits, for example 12 as 00012.
        row->setText(ColOrder, QStringLiteral("%1").arg(q.QuestionOrder, 5, 10, QLatin1Char('0')));
        for (const int column : {int(ColId), int(ColType), int(ColHardness), int(ColCount)})
            row->setTextAlignment(column, Qt::AlignCenter);
        row->setTextAlignment(ColAccuracy, Qt::AlignRight | Qt::AlignVCenter);
        row->setToolTip(ColId, q.QuestionTitle);
        rows << row;
    }
    // Rows are added in one call after all of them are built.
    lvQuestion->addTopLevelItems(rows);
}

void TfrmGrammar::LoadChapter()
{
    const QString chapter = SelectedChapter();
    // The chapter is stored before it is listed, so the next FormShow returns to it.
    Settings->WriteText(ChapterKey, chapter);
    FillList(ListChapterQuestions(chapter));
    // Every chapter listing starts sorted ascending by question order.
    lvQuestionColumnClick(ColOrder);
}

void TfrmGrammar::LoadFiltered(const QString &types)
{
    // The hardness flags go to the query as the integers 1 or 0.
    const TFilterValues values{SelectedChapter(),      Filter->AndOr,        Filter->Undetermined ? 1 : 0,
                               Filter->Hard ? 1 : 0,   Filter->Easy ? 1 : 0, Filter->FloorAccuracy,
                               Filter->CeilingAccuracy};
    // Unlike LoadChapter, this neither re-sorts the list nor stores the chapter.
    FillList(FilterQuestions(values, types));
}

QString TfrmGrammar::TypeList() const
{
    return Filter->TypeList();
}

void TfrmGrammar::lvQuestionColumnClick(int column)
{
    // Sorting is always ascending, so a second click on the same column does not reverse it.
    SortColumn = column;
    lvQuestion->sortItems(column, Qt::AscendingOrder);
}

void TfrmGrammar::tbtnFilterClick()
{
    // Nothing changes when no AskFilter is set or the user cancels.
    if (AskFilter && AskFilter(*Filter))
        LoadFiltered(TypeList());
}

int TfrmGrammar::CreatePaper(int user, const QString &title)
{
    bool examining = false;
    // 0 means no paper was made: there is no channel, no AskPaper, or the user cancelled;
    // btnOKClick stops on 0.
    if (!Channel || !AskPaper || !AskPaper(examining))
        return 0;
    // The result becomes NewSuiteID in btnOKClick.
    return CreatePaperRow(*Channel, user, title, examining);
}

void TfrmGrammar::btnOKClick()
{
    const QList<QTreeWidgetItem *> selected = [this] {
        // In list order, not in the order of selection.
        QList<QTreeWidgetItem *> rows;
        for (int i = 0; i < lvQuestion->topLevelItemCount(); ++i) {
            if (lvQuestion->topLevelItem(i)->isSelected())
                rows << lvQuestion->topLevelItem(i);
        }
        return rows;
    }();
    // With nothing selected or no channel, the dialog stays open and nothing is called.
    if (selected.isEmpty() || !Channel)
        return;
    const QString title = ExamTexts::PaperTitle();
    // ResetPapers runs before the paper dialog is shown; if it fails, the dialog stays open and no
    // paper is asked for.
    if (!ResetPapers(*Channel, m_userId))
        return;
    NewSuiteID = CreatePaper(m_userId, title);
    if (NewSuiteID == 0)
        return;
    // Both id lists start with -1, so each id is appended after a comma and neither list is empty.
    // For example, questions 12 and 15 give "-1,12,15".
    QString questions = QStringLiteral("-1");
    QString materials = QStringLiteral("-1");
    for (QTreeWidgetItem *row : selected) {
        const TQuestion &q = *static_cast<TQuestionItem *>(row)->Wrapper->Item;
        // Questions without material are listed by their own id; the others by their material id,
        // which appears once for each selected question of that material.
        if (q.MaterialID <= 0) {
            questions += QStringLiteral(",%1").arg(q.QuestionID);
        } else {
            materials += QStringLiteral(",%1").arg(q.MaterialID);
            // Type 4 questions that have material are also added to the paper one by one, with the
            // suite flag passed as a bool.
            if (q.QuestionType == 4)
                AddToPaper(*Channel, m_userId, 4, q.QuestionSuiteFlag != 0, q.QuestionID, NewSuiteID);
        }
    }
    TStorePaperBuilder builder(*Channel);
    // Both lists are sent as one string joined by "@@@", for example "-1,12@@@-1,7", with a
    // builder bound to Channel.
    DownloadExercises(questions + QStringLiteral("@@@") + materials, m_userId, NewSuiteID, &builder);
    // Closes as accepted; NewSuiteID stays set after the dialog closes.
    accept();
}
