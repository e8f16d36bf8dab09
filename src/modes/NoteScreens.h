#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class QTextDocument;

// A dictionary note as the layer shows it: the stored bytes (an RTF document) prepared
// for the view, then cut into screens of whole lines.

// The note's RTF with its stored background colour number replaced by the view's
// (backgroundBgr as a decimal number) and a paragraph break before the maker's line.
QByteArray PrepareNote(const QByteArray &rtf, quint32 backgroundBgr);

// The document cut into screens that each fit pageHeight pixels when laid out at its
// current text width: every screen holds whole lines and at least one line; together
// they hold every line in order. Each screen is returned as its own RTF document;
// screens without visible text are left out.
std::vector<QByteArray> CutIntoScreens(QTextDocument &document, int pageHeight);
