#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TServerContent;

// The recordings of the listening items: every question or material of the bank with a
// script is spoken by the voices of server/Voice.h and encoded to MP3 with the `lame` encoder (Debian
// package lame), the format the program's player plays from the store's Material table.

// The speech of a script as raw 16-bit mono PCM at *sampleRate. A line starting with "M:"
// or "W:" is said by the male or the female voice (the marker is not spoken), other lines by
// the voice of the line before (the male voice at first); a short pause follows every line,
// and the whole recording is brought to the common loudness. Empty when the synthesiser
// cannot speak.
QByteArray SpeakScript(const QString &script, int *sampleRate);

// Raw 16-bit mono PCM to MP3 (mono, 32 kbit/s) through `lame`; empty with *error set when
// the encoder is missing or fails.
QByteArray EncodeMp3(const QByteArray &pcm, int sampleRate, QString *error);

// Makes the recording of every item with a script; each failure is added to errors as
// "question N: reason". False when there was any.
bool AddRecordings(TServerContent &bank, QStringList &errors);
