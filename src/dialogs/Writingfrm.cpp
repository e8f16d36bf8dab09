/*
 * A chapter chooser set up for the composition library. The base class gets its name, height,
 * library key, title and settings key from the constructor, ListChapter supplies a chapter's
 * writing topics, and OK downloads the chosen topic's texts before closing with its id and
 * hardness.
 */
#include "dialogs/Writingfrm.h"

#include "sync/ContentOperations.h"
#include "sync/protocol/ReadingKeys.h"

TfrmWriting::TfrmWriting(QWidget *parent, quint32 backgroundBgr)
    : TChapterChooser(parent, backgroundBgr,
                      {QStringLiteral("frmWriting"), kClientHeight, ReadingKeys::WritingLibrary,
                       QStringLiteral("作文库"), QStringLiteral("WritingChapterID"), false})
{}

std::vector<TArticle> TfrmWriting::ListChapter(const QString &chapterId)
{
    return ListWritingTopics(chapterId);
}

void TfrmWriting::btnOKClick()
{
    const std::vector<TArticle> chosen = SelectedArticles();
    if (chosen.empty())
        return;
    // Only the first selected topic is used.
    const TArticle &topic = chosen.front();
    // A failed download leaves the table empty: the layer then shows the topic without texts.
    DownloadCompositions(topic.ArticleId);
    Result = QStringLiteral("%1,%2").arg(topic.ArticleId).arg(topic.Hardness);
    accept();
}
