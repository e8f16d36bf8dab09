#pragma once

#include <QByteArray>

// What a RIFF/WAVE file of 16-bit PCM says about itself and its sound: the server's sound
// tests and the voice benchmark judge a word's sound by it.
struct TWaveFacts
{
    bool valid = false; // a RIFF/WAVE file of 16-bit PCM whose data fits in it
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
    double spokenSeconds = 0;  // the time above the pause level (about -46 dBFS)
    double spokenRmsDb = -200; // loudness of the spoken part, dB below full scale
    double peakDb = -200;      // the loudest sample, dB below full scale
    // The median fundamental frequency of the voiced frames (autocorrelation over 40 ms
    // frames, 60 to 400 Hz); 0 when nothing is voiced. A man's voice lies near 70-140 Hz,
    // a woman's near 150-250 Hz.
    double pitchHz = 0;
};

TWaveFacts ReadWaveFacts(const QByteArray &wave);
