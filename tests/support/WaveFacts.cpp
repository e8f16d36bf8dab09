/*
 * Reads a WAVE file laid out with the fixed 44-byte header, checks that it describes 16-bit PCM
 * whose data fits, then measures the samples: length, time and loudness above a pause level, peak,
 * and median pitch. Loudness and peak use the samples of all channels, while MedianPitch works on
 * the first channel only.
 */
#include "support/WaveFacts.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Only the layout where the "data" chunk directly follows a 16-byte fmt chunk is read.
constexpr int HeaderBytes = 44;
// Samples whose magnitude is below this count as pause: 20*log10(160/32768) is about -46 dB.
constexpr int PauseLevel = 160;
constexpr double FullScale = 32768.0;

double Decibels(double level)
{
    // -200 stands for silence and avoids the log of zero; level 16384 gives about -6 dB, 32768
    // gives 0.
    return level > 0 ? 20 * std::log10(level / FullScale) : -200;
}

// A frame counts as voiced when its loudness is at least this and its best normalised
// autocorrelation at least VoicedCorrelation.
constexpr double VoicedRms = 0.02 * FullScale;
constexpr double VoicedCorrelation = 0.6;

double MedianPitch(const std::vector<double> &samples, int rate)
{
    // At 16000 Hz: frames of 640 samples, a hop of 320, and lags from 40 to 266 samples, that is
    // 400 down to about 60 Hz.
    const auto frame = std::size_t(rate / 25); // 40 ms
    const auto hop = frame / 2;
    const auto shortest = std::size_t(rate / 400);
    const auto longest = std::size_t(rate / 60);
    std::vector<double> pitches;
    // Frames stop where the longest lag would read past the end, so samples[i + lag] stays in
    // range; input shorter than frame + longest yields pitch 0.
    for (std::size_t start = 0; start + frame + longest <= samples.size(); start += hop) {
        double energy = 0;
        for (std::size_t i = start; i < start + frame; ++i)
            energy += samples[i] * samples[i];
        if (std::sqrt(energy / double(frame)) < VoicedRms)
            continue;
        double best = 0;
        std::size_t bestLag = 0;
        for (std::size_t lag = shortest; lag <= longest; ++lag) {
            double product = 0, shifted = 0;
            for (std::size_t i = start; i < start + frame; ++i) {
                product += samples[i] * samples[i + lag];
                shifted += samples[i + lag] * samples[i + lag];
            }
            // The 1e-9 keeps the division finite when the shifted window is silent.
            const double correlation = product / std::sqrt(energy * shifted + 1e-9);
            if (correlation > best) {
                best = correlation;
                bestLag = lag;
            }
        }
        // The lag becomes a frequency: at 16000 Hz a best lag of 100 gives 160 Hz.
        if (best >= VoicedCorrelation && bestLag > 0)
            pitches.push_back(double(rate) / double(bestLag));
    }
    if (pitches.empty())
        return 0;
    // nth_element orders only far enough to place the middle value; with an even count this is the
    // upper of the two middle values.
    std::nth_element(pitches.begin(), pitches.begin() + qsizetype(pitches.size() / 2), pitches.end());
    return pitches[pitches.size() / 2];
}

} // namespace

TWaveFacts ReadWaveFacts(const QByteArray &wave)
{
    TWaveFacts facts;
    // "WAVEfmt " sits at bytes 8 to 15 and "data" at 36 to 39.
    if (wave.size() < HeaderBytes || !wave.startsWith("RIFF") || wave.mid(8, 8) != "WAVEfmt "
        || wave.mid(36, 4) != "data")
        return facts;
    const char *head = wave.constData();
    const auto format = qFromLittleEndian<quint16>(head + 20);
    const auto bits = qFromLittleEndian<quint16>(head + 34);
    const auto dataBytes = qFromLittleEndian<quint32>(head + 40);
    facts.channels = qFromLittleEndian<quint16>(head + 22);
    facts.sampleRate = int(qFromLittleEndian<quint32>(head + 24));
    // Format 1 is PCM. On any of these failures valid stays false, though channels and sampleRate
    // are already filled in.
    if (format != 1 || bits != 16 || facts.channels < 1 || facts.sampleRate <= 0
        || qsizetype(dataBytes) > wave.size() - HeaderBytes)
        return facts;
    facts.valid = true;
    // count covers the samples of every channel; a trailing odd byte is dropped by the division.
    const qsizetype count = qsizetype(dataBytes) / 2;
    double sum = 0;
    qsizetype spoken = 0;
    int peak = 0;
    std::vector<double> mono;
    mono.reserve(std::size_t(count / facts.channels));
    for (qsizetype i = 0; i < count; ++i) {
        const int sample = qFromLittleEndian<qint16>(head + HeaderBytes + 2 * i);
        // Only the first channel's sample of each frame goes to the pitch estimate.
        if (i % facts.channels == 0)
            mono.push_back(sample);
        const int level = std::abs(sample);
        peak = std::max(peak, level);
        if (level >= PauseLevel) {
            sum += double(sample) * sample;
            ++spoken;
        }
    }
    const double frames = double(count) / facts.channels;
    facts.seconds = frames / facts.sampleRate;
    // Spoken samples are counted over all channels, so dividing by channels gives frames: 88200
    // loud stereo samples at 44100 Hz make 1 s.
    facts.spokenSeconds = double(spoken) / facts.channels / facts.sampleRate;
    // The RMS covers only samples at or above the pause level.
    facts.spokenRmsDb = spoken ? Decibels(std::sqrt(sum / double(spoken))) : -200;
    facts.peakDb = Decibels(peak);
    facts.pitchHz = MedianPitch(mono, facts.sampleRate);
    return facts;
}
