#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAdoChannel;
class TBookInfo;
class TIni;
class TQuestionFilter;

// The question chooser "Zelvo习题": the exercise chapters on the left (tvZj), the questions
// of the selected chapter on the right (lvQuestion). "做题" turns the selected questions into
// a new paper (NewSuiteID) and closes the dialog with OK.
class TfrmGrammar : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 935;
    static constexpr int kClientHeight = 630;
    // lvQuestion's columns.
    enum Column { ColId, ColType, ColHardness, ColAccuracy, ColCount, ColLastDate, ColMaterial, ColOrder };

    // userId and account: the signed-in user (the account names the settings section).
    TfrmGrammar(TAdoChannel *channel, int userId, const QString &account, QWidget *parent = nullptr);
    ~TfrmGrammar() override;

    // The host's background colour for the tree and the list.
    void SetListColour(const QColor &colour);

    // Fills the list for the selected chapter (and remembers the chapter).
    void LoadChapter();
    // Fills the list with the filter applied (types: TypeList).
    void LoadFiltered(const QString &types);
    // The filter's selected types as text.
    QString TypeList() const;
    // Creates the paper row, asking whether it is an exam paper; its id, 0 when cancelled.
    int CreatePaper(int user, const QString &title);
    // Sorts the list by column.
    void lvQuestionColumnClick(int column);
    void btnOKClick();
    void tbtnFilterClick();

    TAdoChannel *Channel = nullptr;
    std::unique_ptr<TIni> Settings;
    std::unique_ptr<TQuestionFilter> Filter;
    int SortColumn = ColOrder;
    int NewSuiteID = 0;
    quint8 SourceKind = 0;
    QStringList Selection;

    // How the dialog asks its questions: the paper kind (false = cancelled; examining is
    // the answer), the filter (true = OK), a message. By default the dialogs themselves.
    std::function<bool(bool &examining)> AskPaper;
    std::function<bool(TQuestionFilter &filter)> AskFilter;
    std::function<void(const QString &text)> Notify;

    QToolBar *tbTools = nullptr;
    QToolButton *tbtnFilter = nullptr;
    QLabel *lblTree = nullptr; // "分类信息"
    QSplitter *splMain = nullptr;
    QTreeWidget *tvZj = nullptr;
    QTreeWidget *lvQuestion = nullptr;
    QLabel *lblCount = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    QString SelectedChapter() const;
    template <typename Entries> void FillList(const Entries &entries);

    int m_userId = 0;
    std::unique_ptr<TBookInfo> m_root;
    bool m_shown = false;
};
