#include "server/SoundStore.h"
#include "server/Voice.h"
#include "support/WaveFacts.h"

#include <QtTest>

#include <cmath>
#include <numbers>

namespace {

constexpr double CommonLoudnessDb = -20.0;

// One second of a tone at 16 kHz with the given amplitude, optionally with one spike.
std::vector<qint16> Tone(int amplitude, int spike = 0)
{
    std::vector<qint16> samples(16000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            qint16(std::lround(amplitude * std::sin(2 * std::numbers::pi * 220.0 * double(i) / 16000)));
    if (spike != 0)
        samples[100] = qint16(spike);
    return samples;
}

TWaveFacts Facts(const std::vector<qint16> &samples)
{
    return ReadWaveFacts(WaveFile({samples, 16000}));
}

} // namespace

class TestVoice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (Speak(QStringLiteral("go"), TVoice::Male).samples.empty())
            QFAIL("the synthesiser cannot speak: install flite1-dev");
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("voice"); // -1: no voice of that name
        QTest::newRow("male") << "male" << int(TVoice::Male);
        QTest::newRow("female") << "female" << int(TVoice::Female);
        QTest::newRow("capital") << "Male" << -1;
        QTest::newRow("engine's name") << "rms" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(int, voice);
        const std::optional<TVoice> found = VoiceFromName(name);
        QCOMPARE(found ? int(*found) : -1, voice);
        if (found)
            QCOMPARE(VoiceName(*found), name);
    }

    // Every sound at one loudness: a quiet one raised, a loud one lowered, peaks below full
    // scale, silence left silent.
    void loudness_data()
    {
        QTest::addColumn<int>("amplitude");
        QTest::addColumn<int>("spike");
        QTest::addColumn<double>("rmsDb");
        QTest::newRow("quiet") << 800 << 0 << CommonLoudnessDb;
        QTest::newRow("loud") << 30000 << 0 << CommonLoudnessDb;
        // A click twenty times the tone: the peak limit wins over the loudness.
        QTest::newRow("spike") << 1000 << 20000 << -29.5;
    }
    void loudness()
    {
        QFETCH(int, amplitude);
        QFETCH(int, spike);
        QFETCH(double, rmsDb);
        std::vector<qint16> samples = Tone(amplitude, spike);
        NormaliseLoudness(samples);
        const TWaveFacts facts = Facts(samples);
        QVERIFY2(std::abs(facts.spokenRmsDb - rmsDb) < 1.0, qPrintable(QString::number(facts.spokenRmsDb)));
        QVERIFY(facts.peakDb < -0.9);
    }
    void silenceStaysSilent()
    {
        std::vector<qint16> samples(1000, 0);
        NormaliseLoudness(samples);
        QCOMPARE(samples, std::vector<qint16>(1000, 0));
    }

    // A word's sound in either voice: a complete WAV, as long as a spoken word, at the common
    // loudness; a longer word lasts longer; a word outside the lexicon is still said.
    void wordIsSpeech_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("voice");
        QTest::addColumn<double>("atLeastSeconds");
        QTest::addColumn<double>("atMostSeconds");
        QTest::newRow("go, male") << "go" << int(TVoice::Male) << 0.2 << 1.5;
        QTest::newRow("go, female") << "go" << int(TVoice::Female) << 0.2 << 1.5;
        QTest::newRow("information") << "information" << int(TVoice::Male) << 0.6 << 2.5;
        QTest::newRow("phrase") << "look up" << int(TVoice::Female) << 0.3 << 2.0;
        QTest::newRow("not in the lexicon") << "blorptive" << int(TVoice::Male) << 0.4 << 2.0;
    }
    void wordIsSpeech()
    {
        QFETCH(QString, word);
        QFETCH(int, voice);
        QFETCH(double, atLeastSeconds);
        QFETCH(double, atMostSeconds);
        const TWaveFacts facts = ReadWaveFacts(TSoundStore::Synthesise(word, TVoice(voice)));
        QVERIFY(facts.valid);
        QCOMPARE(facts.channels, 1);
        QCOMPARE(facts.sampleRate, 16000);
        QVERIFY2(facts.spokenSeconds >= atLeastSeconds && facts.seconds <= atMostSeconds,
                 qPrintable(QStringLiteral("%1 s, %2 s spoken").arg(facts.seconds).arg(facts.spokenSeconds)));
        QVERIFY2(std::abs(facts.spokenRmsDb - CommonLoudnessDb) < 1.0,
                 qPrintable(QString::number(facts.spokenRmsDb)));
        QVERIFY(facts.peakDb < -0.9);
    }

    // The two voices are a man's and a woman's: their pitch lies in each one's range.
    void voicesArePitchedApart_data()
    {
        QTest::addColumn<int>("voice");
        QTest::addColumn<double>("lowestHz");
        QTest::addColumn<double>("highestHz");
        QTest::newRow("male") << int(TVoice::Male) << 60.0 << 140.0;
        QTest::newRow("female") << int(TVoice::Female) << 145.0 << 280.0;
    }
    void voicesArePitchedApart()
    {
        QFETCH(int, voice);
        QFETCH(double, lowestHz);
        QFETCH(double, highestHz);
        const double pitch =
            ReadWaveFacts(TSoundStore::Synthesise(QStringLiteral("good morning everyone"), TVoice(voice)))
                .pitchHz;
        QVERIFY2(pitch >= lowestHz && pitch <= highestHz, qPrintable(QString::number(pitch)));
    }
};

QTEST_GUILESS_MAIN(TestVoice)
#include "tst_voice.moc"
