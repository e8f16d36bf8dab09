#pragma once

#include <QString>

// What the answer view shows after a typed answer was checked against a word.
struct TSpellCheck
{
    bool Correct = false;
    // The typed text, with "_" put in where letters are missing.
    QString Shown;
    // The part of Shown drawn in red (the wrong letters or the "_" put in); empty when
    // RedLength is 0.
    qsizetype RedStart = 0;
    qsizetype RedLength = 0;

    friend bool operator==(const TSpellCheck &, const TSpellCheck &) = default;
};

// Compares a typed answer (already trimmed) with the word's spelling; letter case never
// counts. Correct when both are equal. Otherwise the equal letters at the start and at
// the end are set aside (never overlapping in either text): the typed letters left in
// the middle are the wrong part; when none are left, the typed text lacks letters there
// and as many "_" as are missing are put in at that place instead.
//
//   aple  for apple: ap_le, "_" red      applx for apple: x red
//   appple for apple: the third p red    APPLE for apple: correct
TSpellCheck CheckSpelling(const QString &typed, const QString &answer);
