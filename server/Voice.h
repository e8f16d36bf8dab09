#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// The voices the sound store and the exercise bank's listening recordings speak with:
// Flite's US English voices, linked as libraries. Words missing from Flite's lexicon are
// said by its letter-to-sound rules; a heteronym said alone gets the lexicon's first
// (most common) pronunciation.
enum class TVoice {
    Male,   // Flite's cmu_us_rms: the sound store's default, the one a recogniser hears best
    Female, // Flite's cmu_us_slt
};

// 16-bit mono samples with their rate; empty when nothing was said.
struct TSpeech
{
    std::vector<qint16> samples;
    int sampleRate = 0;
};

// The voice's name as the server's option and the sound cache's folder write it
// ("male", "female").
QString VoiceName(TVoice voice);
// The voice of such a name; none for any other text.
std::optional<TVoice> VoiceFromName(QStringView name);

// Speech for text at a pace a learner can follow, at the common loudness. Thread-safe:
// every use of the synthesiser runs under one lock.
TSpeech Speak(const QString &text, TVoice voice);

// Scales the samples so their loudness (the root mean square of the spoken part) is the
// common one of every sound, with the peaks kept below full scale.
void NormaliseLoudness(std::vector<qint16> &samples);

// A complete RIFF/WAVE file of 16-bit mono PCM: a 44-byte header, then the samples.
QByteArray WaveFile(const TSpeech &speech);
