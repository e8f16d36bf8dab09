/*
 * Turns text into loudness-normalised 16-bit speech with the linked Flite voices, and packs such
 * speech into a WAVE file. Speak trims the text and encodes it, then takes one process-wide mutex.
 * Under it, LoadedVoice initialises Flite once and registers each voice once; Speak then
 * synthesises, copies the samples out and frees Flite's wave. NormaliseLoudness scales the copy
 * after the lock is released. VoiceName and VoiceFromName map the enum to and from its option
 * text, and WaveFile writes a fixed 44-byte header followed by the little-endian samples.
 */
#include "server/Voice.h"

#include <QLoggingCategory>
#include <QtEndian>

#include <flite/flite.h>

#include <algorithm>
#include <cmath>
#include <mutex>

extern "C" {
// C linkage makes these names match the voice libraries' C symbols; both are called with a null
// voice directory below.
cst_voice *register_cmu_us_rms(const char *voxdir);
cst_voice *register_cmu_us_slt(const char *voxdir);
}

namespace {

Q_LOGGING_CATEGORY(lcVoice, "vocamo.voice")

// A tenth slower than Flite's own pace: each sound stays clear for a learner to copy.
constexpr float DurationStretch = 1.1F;
// The common loudness: -20 dBFS over the spoken part, peaks at most -1 dBFS.
constexpr double TargetRms = 0.1 * 32767.0;
constexpr double PeakLimit = 0.89 * 32767.0;
// A sample quieter than this (about -46 dBFS) is pause, not speech, for the loudness.
constexpr int SpeechFloor = 160;

// Flite keeps global state: one initialisation per process, every use under this lock.
std::mutex &SynthLock()
{
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe, so the mutex exists before any caller can lock it.
    static std::mutex lock;
    return lock;
}

// Called under SynthLock().
cst_voice *LoadedVoice(TVoice voice)
{
    // The lambda runs on the first call only, so flite_init precedes both registrations below; the
    // flag exists only to trigger it.
    static const bool initialised = [] {
        flite_init();
        return true;
    }();
    Q_UNUSED(initialised);
    // Each voice is registered once and kept for the life of the process. A null result leaves
    // that voice unusable for good, and Speak reports it on every call.
    static cst_voice *const male = register_cmu_us_rms(nullptr);
    static cst_voice *const female = register_cmu_us_slt(nullptr);
    // Any value other than Female gives the male voice.
    cst_voice *chosen = voice == TVoice::Female ? female : male;
    if (chosen)
        feat_set_float(chosen->features, "duration_stretch", DurationStretch);
    return chosen;
}

void PutLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void PutLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

QString VoiceName(TVoice voice)
{
    return voice == TVoice::Female ? QStringLiteral("female") : QStringLiteral("male");
}

std::optional<TVoice> VoiceFromName(QStringView name)
{
    // Tries each enum value against its own name, so only the exact texts VoiceName produces are
    // accepted; the comparison is case-sensitive, so "Male" gives none.
    for (TVoice voice : {TVoice::Male, TVoice::Female}) {
        if (name == VoiceName(voice))
            return voice;
    }
    return std::nullopt;
}

TSpeech Speak(const QString &text, TVoice voice)
{
    // Blank or whitespace-only text returns an empty TSpeech without taking the lock or touching
    // Flite.
    const QByteArray utf8 = text.trimmed().toUtf8();
    if (utf8.isEmpty())
        return {};
    TSpeech speech;
    {
        std::lock_guard lock(SynthLock());
        cst_voice *speaker = LoadedVoice(voice);
        if (!speaker) {
            qCWarning(lcVoice) << "the voice" << VoiceName(voice) << "cannot be loaded";
            return {};
        }
        cst_wave *wave = flite_text_to_wave(utf8.constData(), speaker);
        if (!wave) {
            qCWarning(lcVoice) << "the synthesiser said nothing for" << text.size() << "characters";
            return {};
        }
        // The interleaved buffer holds samples times channels values, with at least one channel
        // counted; for example, 16000 samples in 1 channel copy 16000 values.
        const int count = cst_wave_num_samples(wave) * std::max(1, cst_wave_num_channels(wave));
        speech.samples.assign(wave->samples, wave->samples + count);
        speech.sampleRate = cst_wave_sample_rate(wave);
        delete_wave(wave);
    }
    if (speech.samples.empty())
        return {};
    // Runs outside the lock, so other threads can synthesise while this one scales.
    NormaliseLoudness(speech.samples);
    return speech;
}

void NormaliseLoudness(std::vector<qint16> &samples)
{
    double sum = 0;
    qsizetype spoken = 0;
    int peak = 0;
    // Peak is taken over every sample, while the mean square counts only samples at or above
    // SpeechFloor, so pauses do not pull the measured loudness down.
    for (qint16 sample : samples) {
        const int level = std::abs(int(sample));
        peak = std::max(peak, level);
        if (level >= SpeechFloor) {
            sum += double(sample) * sample;
            ++spoken;
        }
    }
    // Silence, or input where every sample is under the floor, is left unchanged; this also avoids
    // dividing by zero below.
    if (spoken == 0 || peak == 0)
        return;
    const double rms = std::sqrt(sum / double(spoken));
    // The smaller gain wins. With rms 1000 and peak 20000, the target gives 3276.7 / 1000 = 3.28
    // and the limit gives 29162.6 / 20000 = 1.46, so the gain is 1.46. The gain can also be below
    // 1.
    const double gain = std::min(TargetRms / rms, PeakLimit / peak);
    // Each sample is scaled, clamped to the 16-bit range and rounded to the nearest integer.
    for (qint16 &sample : samples)
        sample = qint16(std::lround(std::clamp(sample * gain, -32768.0, 32767.0)));
}

QByteArray WaveFile(const TSpeech &speech)
{
    // For 1000 samples this gives 2000 data bytes; the RIFF size below adds the 36 header bytes
    // that follow the size field, giving 2036.
    const quint32 dataBytes = quint32(speech.samples.size() * sizeof(qint16));
    QByteArray out;
    out.reserve(qsizetype(dataBytes) + 44);
    out.append("RIFF");
    PutLe32(out, 36 + dataBytes);
    out.append("WAVE");
    out.append("fmt ");
    PutLe32(out, 16);
    PutLe16(out, 1); // PCM
    PutLe16(out, 1); // mono
    PutLe32(out, quint32(speech.sampleRate));
    PutLe32(out, quint32(speech.sampleRate) * 2); // bytes per second
    PutLe16(out, 2);                              // block align
    PutLe16(out, 16);                             // bits per sample
    out.append("data");
    PutLe32(out, dataBytes);
    for (qint16 sample : speech.samples)
        PutLe16(out, quint16(sample));
    return out;
}
