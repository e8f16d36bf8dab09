#pragma once

#include <QString>

// The texts the exercise model shows (through its hooks) or writes.
namespace ExamTexts {

// Resource 64859, with its 30 trailing blanks: the unanswered questions ("%1") and their
// count ("%2").
inline QString Unanswered()
{
    return QStringLiteral("您还有%1等共%2道题没有完成,是否继续？                              ");
}

// The title of every paper built from the chooser.
inline QString PaperTitle()
{
    return QStringLiteral("Zelvo试卷");
}

} // namespace ExamTexts
