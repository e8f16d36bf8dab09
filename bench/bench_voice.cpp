// The voice a learner imitates, judged by an independent recogniser: a fixed sample of 300
// words of the shipped content (seed 37) is fetched from a running reference server, once
// with its default voice and once with the other, and decoded by PocketSphinx's US English
// model against a grammar of exactly those words; espeak-ng's "en" voice, the synthesiser
// the sound store used before, is decoded beside them in the same run. Prints the share heard
// right per voice, and the time to serve a word's first sound (synthesised) and a cached one.
// Needs the Debian packages pocketsphinx, pocketsphinx-en-us, espeak-ng and sox (the last
// two only for the espeak-ng row); says what it skips when one is missing.

#include "server/ReferenceServer.h"
#include "server/ServerContent.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// PrintShare turns a share back into a count using this figure. That matches the sample size
// because main stops unless SampleWords returns exactly this many words.
constexpr int kSampleWords = 300;
constexpr unsigned kSeed = 37;
// Both the acoustic model and the pronunciation dictionary are read from this directory.
const QString kModel = QStringLiteral("/usr/share/pocketsphinx/model/en-us");

// The lower-case words of the content that the recogniser's dictionary can name.
QStringList SampleWords(const TServerContent &content)
{
    QSet<QString> dictionary;
    QFile file(kModel + QStringLiteral("/cmudict-en-us.dict"));
    // Without the dictionary the list is empty, and main then skips the bench as having too few
    // words.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const QByteArray word = line.left(line.indexOf(' '));
        // Dictionary entries with "(" are alternate pronunciations such as "word(2)"; only the
        // plain headword is kept.
        if (!word.contains('('))
            dictionary.insert(QString::fromLatin1(word));
    }
    // Only words of lower-case letters are kept, so each one can stand unchanged in the JSGF
    // grammar, in a file name and in a URL path.
    static const QRegularExpression plain(QStringLiteral("^[a-z]+$"));
    QStringList words;
    for (const TContentWord &word : content.words) {
        if (plain.match(word.name).hasMatch() && dictionary.contains(word.name))
            words << word.name;
    }
    // Sorting before the seeded shuffle makes the sample depend on the set of words and the seed,
    // not on the order of the content.
    words.sort();
    words.removeDuplicates();
    std::mt19937 random(kSeed);
    std::shuffle(words.begin(), words.end(), random);
    return words.mid(0, kSampleWords);
}

// Milliseconds for each sound request: the first fetch of a word and the second fetch of the same
// word.
struct TLatency
{
    std::vector<double> firstMs, cachedMs;
};

// Sorts its own copy. For 600 values the median is at index 300 and p90 at index min(599, 540) =
// 540; a single value serves as all three figures.
void PrintLatency(const char *label, std::vector<double> ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    std::printf("  %-34s median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", label, ms[ms.size() / 2],
                ms[std::min(ms.size() - 1, ms.size() * 9 / 10)], ms.back());
}

// Fetches every word's sound twice from a server with this voice into folder; false when
// the server does not start or a sound is missing.
bool FetchSounds(const QString &root, const QString &contentPath, TVoice voice, const QStringList &words,
                 const QString &folder, TLatency &latency)
{
    TServerOptions options;
    options.dataDir = root + QStringLiteral("/data-") + VoiceName(voice);
    options.contentPath = contentPath;
    options.voice = voice;
    TReferenceServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::printf("bench_voice: the server does not start: %s\n", qPrintable(error));
        return false;
    }
    // Keep-alive reuses one connection, so the timings mostly leave out connection setup.
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    QDir().mkpath(folder);
    for (const QString &word : words) {
        // The folder is the upper-cased first letter: "apple" is requested as
        // /KX5/English/Sound/A/apple.wav.
        const std::string path =
            "/KX5/English/Sound/" + word.left(1).toUpper().toStdString() + '/' + word.toStdString() + ".wav";
        // Pass 0 counts as the first request and pass 1 as the cached one; only pass 0's body is
        // written to disk.
        for (int pass = 0; pass < 2; ++pass) {
            QElapsedTimer clock;
            clock.start();
            auto answer = client.Get(path);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            // A failed request or a non-200 answer aborts the whole fetch, and main then exits
            // with status 1.
            if (!answer || answer->status != 200) {
                std::printf("bench_voice: no sound for \"%s\"\n", qPrintable(word));
                return false;
            }
            (pass == 0 ? latency.firstMs : latency.cachedMs).push_back(ms);
            if (pass == 0) {
                // Each file is named after its word, because HeardRight's control file lists the
                // words and the decoder appends .wav to each one inside this folder.
                QFile out(folder + u'/' + word + QStringLiteral(".wav"));
                if (!out.open(QIODevice::WriteOnly)
                    || out.write(answer->body.data(), qint64(answer->body.size()))
                           != qint64(answer->body.size()))
                    return false;
            }
        }
    }
    return true;
}

// espeak-ng's "en" voice, resampled to the recogniser's 16 kHz.
bool SpeakWithEspeak(const QStringList &words, const QString &folder)
{
    // Returns false when either tool is missing, and main reports the espeak-ng row as skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
        return false;
    QDir().mkpath(folder);
    // One scratch file is reused for every word. sox resamples it to 16000 Hz into word.wav, and
    // the scratch file is removed at the end.
    const QString raw = folder + QStringLiteral("/raw.wav");
    for (const QString &word : words) {
        // The first failing command stops the loop, so a partial set of files is never decoded.
        if (QProcess::execute(QStringLiteral("espeak-ng"),
                              {QStringLiteral("-v"), QStringLiteral("en"), QStringLiteral("-w"), raw, word})
                != 0
            || QProcess::execute(QStringLiteral("sox"),
                                 {QStringLiteral("-V1"), raw, QStringLiteral("-r"), QStringLiteral("16000"),
                                  folder + u'/' + word + ".wav"})
                   != 0)
            return false;
    }
    QFile::remove(raw);
    return true;
}

// The share of the words in folder that PocketSphinx hears as themselves; -1 when it fails.
double HeardRight(const QString &root, const QStringList &words, const QString &folder, QStringList *misheard)
{
    // The grammar and control files sit in root and are rewritten on each call. The hypotheses go
    // to a file beside the folder, named after it with .hyp added.
    const QString grammar = root + QStringLiteral("/words.gram");
    const QString control = root + QStringLiteral("/words.ctl");
    const QString hypotheses = folder + QStringLiteral(".hyp");
    QFile g(grammar), c(control);
    if (!g.open(QIODevice::WriteOnly) || !c.open(QIODevice::WriteOnly))
        return -1;
    // A single public rule lists the words as alternatives, for example "public <word> = cat | dog
    // ;", so the decoder can only answer with one of the sampled words or with nothing.
    g.write(("#JSGF V1.0;\ngrammar words;\npublic <word> = " + words.join(QStringLiteral(" | ")) + " ;\n")
                .toUtf8());
    // Each control line is an utterance id that is also the word itself. The decoder echoes that
    // id in its hypothesis, which is what the heard text is compared against.
    c.write((words.join(u'\n') + u'\n').toUtf8());
    g.close();
    c.close();
    QProcess decoder;
    // -adcin yes with -adchdr 44 reads each file as raw samples after skipping 44 bytes, the size
    // of a canonical WAV header.
    decoder.start(QStringLiteral("pocketsphinx_batch"),
                  {QStringLiteral("-hmm"),    kModel + QStringLiteral("/en-us"),
                   QStringLiteral("-dict"),   kModel + QStringLiteral("/cmudict-en-us.dict"),
                   QStringLiteral("-jsgf"),   grammar,
                   QStringLiteral("-ctl"),    control,
                   QStringLiteral("-cepdir"), folder,
                   QStringLiteral("-cepext"), QStringLiteral(".wav"),
                   QStringLiteral("-adcin"),  QStringLiteral("yes"),
                   QStringLiteral("-adchdr"), QStringLiteral("44"),
                   QStringLiteral("-hyp"),    hypotheses,
                   QStringLiteral("-logfn"),  QStringLiteral("/dev/null")});
    // The decoder gets ten minutes; a timeout or a non-zero exit yields -1.
    if (!decoder.waitForFinished(600000) || decoder.exitCode() != 0)
        return -1;
    QFile result(hypotheses);
    if (!result.open(QIODevice::ReadOnly))
        return -1;
    // Each line: "heard words (utterance score)".
    static const QRegularExpression line(QStringLiteral("^(.*)\\((\\S+) (-?\\d+)\\)\\s*$"));
    int right = 0;
    QTextStream in(&result);
    while (!in.atEnd()) {
        const auto match = line.match(in.readLine());
        if (!match.hasMatch())
            continue;
        const QString heard = match.captured(1).trimmed();
        // A miss is recorded as "id→heard", with ∅ when nothing was heard.
        if (heard == match.captured(2))
            ++right;
        else if (misheard)
            *misheard << match.captured(2) + QStringLiteral("→")
                             + (heard.isEmpty() ? QStringLiteral("∅") : heard);
    }
    // Divides by the number of words rather than by the matched lines, so an utterance with no
    // parsable line counts as wrong.
    return double(right) / double(words.size());
}

void PrintShare(const char *label, double share, const QStringList &misheard)
{
    // The count is recovered by rounding: a share of 0.9 gives 0.9 × 300 + 0.5 = 270.5, printed as
    // 270.
    std::printf("%-46s heard right %5.3f (%d of %d)\n", label, share, int(share * kSampleWords + 0.5),
                kSampleWords);
    if (!misheard.isEmpty())
        std::printf("  misheard: %s\n", qPrintable(misheard.mid(0, 12).join(QStringLiteral(", "))));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The content is looked for in ../bin relative to this executable.
    const QString contentPath = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"))
                                    .absoluteFilePath(QStringLiteral("VocamoServer.content"));
    TServerContent content;
    QString error;
    // Missing content or a missing decoder is a skip with status 0; failures once the bench is
    // running exit with 1.
    if (!LoadServerContent(contentPath, content, &error)) {
        std::printf("bench_voice: skipped, no content: %s\n", qPrintable(error));
        return 0;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_batch")).isEmpty()) {
        std::printf("bench_voice: skipped, install pocketsphinx and pocketsphinx-en-us\n");
        return 0;
    }
    const QStringList words = SampleWords(content);
    if (words.size() < kSampleWords) {
        std::printf("bench_voice: skipped, %lld words in the recogniser's dictionary\n",
                    qlonglong(words.size()));
        return 0;
    }
    QTemporaryDir root;
    TLatency latency;
    // Pairs each voice with the label printed on its row.
    struct TRow
    {
        TVoice voice;
        const char *label;
    };
    for (const TRow &row : {TRow{TVoice::Male, "sound store, male voice (default, Flite rms)"},
                            TRow{TVoice::Female, "sound store, female voice (Flite slt)"}}) {
        const QString folder = root.filePath(VoiceName(row.voice));
        TLatency own;
        if (!FetchSounds(root.path(), contentPath, row.voice, words, folder, own))
            return 1;
        // Latencies of both voices are pooled, so each summary covers 600 requests.
        latency.firstMs.insert(latency.firstMs.end(), own.firstMs.begin(), own.firstMs.end());
        latency.cachedMs.insert(latency.cachedMs.end(), own.cachedMs.begin(), own.cachedMs.end());
        QStringList misheard;
        const double share = HeardRight(root.path(), words, folder, &misheard);
        if (share < 0) {
            std::printf("bench_voice: PocketSphinx failed\n");
            return 1;
        }
        PrintShare(row.label, share, misheard);
    }
    const QString espeak = root.filePath(QStringLiteral("espeak"));
    if (SpeakWithEspeak(words, espeak)) {
        QStringList misheard;
        PrintShare("espeak-ng \"en\" (the earlier synthesiser)",
                   HeardRight(root.path(), words, espeak, &misheard), misheard);
    } else {
        std::printf("espeak-ng \"en\": skipped, install espeak-ng and sox\n");
    }
    std::printf("serving a word's sound over HTTP (both voices, %d words each):\n", kSampleWords);
    PrintLatency("first request (synthesised)", latency.firstMs);
    PrintLatency("second request (cached)", latency.cachedMs);
    return 0;
}
