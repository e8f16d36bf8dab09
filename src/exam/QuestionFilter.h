#pragma once

#include "exam/Question.h"

#include <QString>

#include <vector>

// The question chooser's filter: hardness labels and accuracy joined by "并且" (AndOr 0)
// or "或者" (1), and the question types to show (SelectedTypes) or leave out
// (CandidateTypes).
class TQuestionFilter
{
public:
    // Every type with a built-in name selected, in type order; no candidates.
    TQuestionFilter();

    quint8 AndOr = 0;
    bool Undetermined = false, Hard = false, Easy = false;
    int FloorAccuracy = 0, CeilingAccuracy = 0;
    std::vector<TSuiteTypeObject> SelectedTypes;
    std::vector<TSuiteTypeObject> CandidateTypes;

    // "-1" and "," + the type of every selected entry, in list order.
    QString TypeList() const;
};
