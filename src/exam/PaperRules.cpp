/*
 * Computes the score menu of a written question and the paper score text and pass test; each
 * function is pure arithmetic on its arguments.
 */
#include "exam/PaperRules.h"

#include <algorithm>
#include <cmath>

// round(points × 10) then div 5, e.g. 1.74 points gives 17 tenths and so 3 half points.
int HalfPoints(double points)
{
    return int(std::nearbyint(points * 10)) / 5;
}

namespace {

QString OneDecimal(int tenths)
{
    return QString::asprintf("%.1f", tenths / 10.0);
}

} // namespace

// Worked case for 20 half points: direct "0.0", then group "0.5 -- 8.0" with 16 scores and group
// "8.5 -- 10.0" with 8.5, 9.0, 9.5 and 10.0.
TScoreMenuPlan ScoreMenuPlan(int halfPoints)
{
    TScoreMenuPlan plan;
    const int e = std::max(0, halfPoints);
    if (e <= 16) {
        for (int k = 0; k <= e; ++k)
            plan.Scores << OneDecimal(5 * k);
        return plan;
    }
    plan.Scores << OneDecimal(0);
    for (int g = 0; 16 * g < e; ++g) {
        TScoreGroup group;
        group.Caption =
            OneDecimal(80 * g + 5) + QStringLiteral(" -- ") + OneDecimal(std::min(80 * g + 80, 5 * e));
        for (int k = 1; k <= 16 && 16 * g + k <= e; ++k)
            group.Scores << OneDecimal(80 * g + 5 * k);
        plan.Groups.push_back(group);
    }
    return plan;
}

QString PaperScoreText(double score, double points)
{
    const int percent = int(std::trunc(score * 100 / std::max(points, 0.5)));
    return QString::asprintf("%d (%.1f/%.1f)", percent, score, points);
}

bool IsPassingScore(double score, double points)
{
    return score / std::max(0.5, points) * 100 >= 60;
}
