#pragma once

#include "dialogs/ChapterChooser.h"

#include <functional>
#include <vector>

// The article chooser ("文章"): the reading library's chapter tree (operation 29, kind 1) on
// the left, the chapter's articles (operation 30: read ones first, then unread) on the
// right, several chosen at once, at most MaxChosen. The chapter last shown is remembered in
// the settings file under "ReadingChapterID" of the account's section.
class TfrmArticle : public TChapterChooser
{
    Q_OBJECT
public:
    static constexpr int kClientHeight = 530;
    static constexpr int MaxChosen = 100;

    // backgroundBgr: the tree's and the list's colour (0x00BBGGRR).
    explicit TfrmArticle(QWidget *parent = nullptr, quint32 backgroundBgr = 0xFFFFFF);

    // The articles of the selected rows, in list order (valid after OK).
    std::vector<TArticle> Chosen() const { return SelectedArticles(); }

    // The notice when too many rows are chosen; by default the information box. Tests
    // replace it.
    std::function<void(const QString &)> Inform;

public slots:
    void btnOKClick() override;

protected:
    std::vector<TArticle> ListChapter(const QString &chapterId) override;
};
