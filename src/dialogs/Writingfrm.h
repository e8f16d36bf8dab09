#pragma once

#include "dialogs/ChapterChooser.h"

#include <QString>

// The topic chooser ("文章"): the composition library's chapter tree (operation 29, kind 3)
// on the left, the chapter's writing topics (operation 38: written ones first, then the
// others) on the right, one chosen. OK fetches the topic's texts into the local table
// Composition (operation 39) and closes with Result. The chapter last shown is
// remembered in the settings file under "WritingChapterID" of the account's section.
class TfrmWriting : public TChapterChooser
{
    Q_OBJECT
public:
    static constexpr int kClientHeight = 520;

    // backgroundBgr: the tree's and the list's colour (0x00BBGGRR).
    explicit TfrmWriting(QWidget *parent = nullptr, quint32 backgroundBgr = 0xFFFFFF);

    // After OK: the chosen topic's id and its score as a comma text ("12,2").
    QString Result;

public slots:
    // With a row selected: the topic's texts downloaded, Result set, closed with OK; without
    // one nothing happens.
    void btnOKClick() override;

protected:
    std::vector<TArticle> ListChapter(const QString &chapterId) override;
};
