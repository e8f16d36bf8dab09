/*
 * Turns each question's script into speech, joins the lines into one PCM stream, and pipes it
 * through an external lame process to get MP3 bytes. AddRecordings calls SpeakScript and then
 * EncodeMp3, passing the sample rate found by the first to the second.
 */
#include "Recordings.h"

#include "server/ServerContent.h"
#include "server/Voice.h"

#include <QProcess>
#include <QRegularExpression>

#include <vector>

namespace {

// Size of the standard PCM WAV header at the start of WaveFile's output; dropping it leaves the
// raw samples.
constexpr int WaveHeaderBytes = 44;
// Silence after every line: at 16000 Hz, 400 ms is 6400 zero samples.
constexpr int PauseMs = 400;
constexpr int EncoderTimeoutMs = 60000;

} // namespace

QByteArray SpeakScript(const QString &script, int *sampleRate)
{
    // Accepts an ASCII or a full-width colon, with optional spaces around it.
    static const QRegularExpression speaker(QStringLiteral("^([MW])\\s*[:：]\\s*"));
    std::vector<qint16> samples;
    int rate = 0;
    TVoice voice = TVoice::Male;
    // The voice carries over to later lines; a line holding only a marker switches the voice and
    // speaks nothing.
    for (QString line : script.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        const auto match = speaker.match(line);
        if (match.hasMatch()) {
            voice = match.captured(1) == QLatin1String("M") ? TVoice::Male : TVoice::Female;
            line = line.mid(match.capturedLength());
        }
        if (line.isEmpty())
            continue;
        const TSpeech speech = Speak(line, voice);
        // One failed line, or a line at a different sample rate, empties the whole recording.
        if (speech.samples.empty() || (rate != 0 && speech.sampleRate != rate))
            return {};
        rate = speech.sampleRate;
        samples.insert(samples.end(), speech.samples.begin(), speech.samples.end());
        samples.insert(samples.end(), std::size_t(rate) * PauseMs / 1000, 0);
    }
    // The early return above leaves *sampleRate untouched.
    if (sampleRate)
        *sampleRate = rate;
    // A script with no speakable line leaves rate at 0 and gives an empty result.
    if (rate <= 0)
        return {};
    // Every recording at the same loudness, whichever voices speak in it.
    NormaliseLoudness(samples);
    const QByteArray wave = WaveFile({samples, rate});
    return wave.mid(WaveHeaderBytes);
}

QByteArray EncodeMp3(const QByteArray &pcm, int sampleRate, QString *error)
{
    QProcess lame;
    // -r reads raw input, and -s takes kHz, so 22050 is passed as "22.050". The format flags must
    // match SpeakScript's 16-bit little-endian mono PCM, and "-" "-" pipe stdin to stdout.
    lame.start(QStringLiteral("lame"),
               {QStringLiteral("--quiet"), QStringLiteral("-r"), QStringLiteral("-s"),
                QString::number(sampleRate / 1000.0, 'f', 3), QStringLiteral("--bitwidth"),
                QStringLiteral("16"), QStringLiteral("--signed"), QStringLiteral("--little-endian"),
                QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("-b"), QStringLiteral("32"),
                QStringLiteral("-"), QStringLiteral("-")});
    if (!lame.waitForStarted()) {
        if (error)
            *error = QStringLiteral("cannot run the MP3 encoder lame (install the Debian package lame)");
        return {};
    }
    lame.write(pcm);
    // lame finishes only after its input ends, so the write side is closed before waiting.
    lame.closeWriteChannel();
    if (!lame.waitForFinished(EncoderTimeoutMs) || lame.exitStatus() != QProcess::NormalExit
        || lame.exitCode() != 0) {
        if (error)
            *error =
                QStringLiteral("lame failed: %1").arg(QString::fromLocal8Bit(lame.readAllStandardError()));
        return {};
    }
    QByteArray mp3 = lame.readAllStandardOutput();
    if (mp3.isEmpty() && error)
        *error = QStringLiteral("lame wrote nothing");
    return mp3;
}

bool AddRecordings(TServerContent &bank, QStringList &errors)
{
    const auto before = errors.size();
    for (TContentQuestion &q : bank.questions) {
        if (q.script.isEmpty())
            continue;
        int rate = 0;
        const QByteArray pcm = SpeakScript(q.script, &rate);
        if (pcm.isEmpty()) {
            errors << QStringLiteral(
                          "question %1: the synthesiser cannot speak its script (install flite1-dev)")
                          .arg(q.id);
            continue;
        }
        QString problem;
        // The recording is assigned even when empty; each failing question is reported and the
        // rest continue.
        q.recording = EncodeMp3(pcm, rate, &problem);
        if (q.recording.isEmpty())
            errors << QStringLiteral("question %1: %2").arg(q.id).arg(problem);
    }
    return errors.size() == before;
}
