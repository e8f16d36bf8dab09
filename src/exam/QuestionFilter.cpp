/*
 * Builds the default filter with every named question type from 1 to 23 selected, and writes the
 * selected types out as a comma list.
 */
#include "exam/QuestionFilter.h"

TQuestionFilter::TQuestionFilter()
{
    for (int type = 1; type <= 23; ++type) {
        const QString name = QuestionTypeName(type);
        if (!name.isEmpty())
            SelectedTypes.push_back(TSuiteTypeObject{type, name});
    }
}

QString TQuestionFilter::TypeList() const
{
    // The leading "-1" keeps the list from ever being empty: with types 1 and 3 selected the
    // result is "-1,1,3".
    QString list = QStringLiteral("-1");
    for (const TSuiteTypeObject &entry : SelectedTypes)
        list += QStringLiteral(",%1").arg(entry.QuestionType);
    return list;
}
