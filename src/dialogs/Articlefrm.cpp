/*
 * Article chooser built on the two-pane chapter chooser: it lists a chapter through the reading
 * library's article listing and limits how many rows OK will accept.
 */
#include "dialogs/Articlefrm.h"

#include "controls/Constant.h"
#include "sync/ContentOperations.h"
#include "sync/protocol/ReadingKeys.h"

#include <QTreeWidget>

TfrmArticle::TfrmArticle(QWidget *parent, quint32 backgroundBgr)
    : TChapterChooser(parent, backgroundBgr,
                      {QStringLiteral("frmArticle"), kClientHeight, ReadingKeys::ReadingLibrary,
                       QStringLiteral("阅读库"), QStringLiteral("ReadingChapterID"), true})
{
    Inform = [this](const QString &text) { ShowInfo(text, this); };
}

std::vector<TArticle> TfrmArticle::ListChapter(const QString &chapterId)
{
    return ListArticles(chapterId);
}

void TfrmArticle::btnOKClick()
{
    const auto count = lvArticle->selectedItems().size();
    // Over the limit the dialog stays open and only the notice shows; with no row selected, OK
    // does nothing.
    if (count > MaxChosen) {
        if (Inform)
            Inform(QStringLiteral("不能选择超过%1个项目。").arg(MaxChosen));
        return;
    }
    if (count > 0)
        accept();
}
