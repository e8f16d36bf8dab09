#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The arithmetic of a marked paper: the score menu of a written question and the paper
// score shown in the status label.

// The number of half points a question is worth: round(points × 10) div 5, halves to even.
int HalfPoints(double points);

// One group of the score menu: its caption and its score captions.
struct TScoreGroup
{
    QString Caption;
    QStringList Scores;

    friend bool operator==(const TScoreGroup &, const TScoreGroup &) = default;
};

// The score menu for a question of halfPoints half points: up to 16 half points every
// score from 0.0 directly; above, 0.0 directly and the others in groups of sixteen.
struct TScoreMenuPlan
{
    QStringList Scores; // the direct score items
    std::vector<TScoreGroup> Groups;
};
TScoreMenuPlan ScoreMenuPlan(int halfPoints);

// "percent (score/points)": the percentage cut toward zero, points at least 0.5.
QString PaperScoreText(double score, double points);

// A score is a pass from 60 % of the points (at least 0.5) up.
bool IsPassingScore(double score, double points);
