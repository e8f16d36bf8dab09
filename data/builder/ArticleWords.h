#pragma once

#include <QList>
#include <QString>

struct Content;

// The words of an article a reader of its level may not know yet: the words of the word
// list it uses (in any form: "studies" is study, "went" is go) whose syllabus level is
// above the reader's. An article of level 1 (初级) is read by a learner of the 初中 words,
// level 2 (中级) of the 高考 words, level 3 (高级) of the 四级 words. In order of first use,
// each once, with the first line of its meaning; at most kMaxListedWords of them.
struct ArticleWord
{
    QString name;
    QString meaning;
};

inline constexpr int kMaxListedWords = 30;

QList<ArticleWord> WordsAboveLevel(const QString &text, int articleLevel, const Content &content);
