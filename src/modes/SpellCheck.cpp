/*
 * Compares a typed word with its answer, ignoring case, and marks what the answer view shows in
 * red. Shared letters are counted from the start and then from the end, and what lies between them
 * decides whether the typed text has wrong letters or is missing some.
 */
#include "modes/SpellCheck.h"

#include <algorithm>

namespace {

bool SameLetter(QChar a, QChar b)
{
    // Letters match when equal or when their case-folded forms are equal.
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

TSpellCheck CheckSpelling(const QString &typed, const QString &answer)
{
    TSpellCheck check;
    check.Shown = typed;
    if (typed.compare(answer, Qt::CaseInsensitive) == 0) {
        check.Correct = true;
        return check;
    }
    const qsizetype t = typed.size();
    const qsizetype a = answer.size();
    const qsizetype shorter = std::min(t, a);
    qsizetype head = 0;
    // Both counts are bounded by the shorter text, so the start part and the end part never
    // overlap.
    while (head < shorter && SameLetter(typed.at(head), answer.at(head)))
        ++head;
    qsizetype tail = 0;
    // Example: "aple" for "apple" gives head 2 ("ap") and tail 2 ("le"), so wrong is 4 - 2 - 2 =
    // 0.
    while (head + tail < shorter && SameLetter(typed.at(t - 1 - tail), answer.at(a - 1 - tail)))
        ++tail;
    // Example: "appple" for "apple" gives head 3 and tail 2, so wrong is 1 and index 3, the third
    // p, is red.
    const qsizetype wrong = t - head - tail;
    if (wrong > 0) {
        check.RedStart = head;
        check.RedLength = wrong;
    } else {
        // Only letters are missing: as many as the answer is longer.
        const qsizetype missing = a - t;
        // Continuing "aple": missing is 5 - 4 = 1, so one "_" goes in at index 2, giving "ap_le"
        // with that "_" red.
        check.Shown.insert(head, QString(missing, QLatin1Char('_')));
        check.RedStart = head;
        check.RedLength = missing;
    }
    return check;
}
