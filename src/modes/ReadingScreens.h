#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class QTextDocument;

// The pure rules of the reading layer: how many lines make a screen, how an article is cut
// into screens of whole lines, and the names of the reading scores.

// Lines per screen of a reading view: (viewHeight - 10) div lineHeight, at least 1.
int LinesPerScreen(int viewHeight, int lineHeight);

// One screen of an article: the characters [Start, End) of the article's document and that
// part as an RTF document of its own.
struct TScreenCut
{
    int Start = 0;
    int End = 0;
    QByteArray Rtf;
};

// The laid-out document cut into screens of linesPerScreen lines each; screens without
// visible text are left out, and a document without any gives one empty screen (no RTF).
std::vector<TScreenCut> CutIntoLineScreens(QTextDocument &document, int linesPerScreen);

// The score names: 0 "未定", 1 "容易", 2 to 5 "困难"; other values "未定".
QString HardnessName(int hardness);
