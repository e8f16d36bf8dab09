// The lookup layers' main-thread work on a generated store of 20,000 words:
// (a) a free search opened as a layer: the search, the first page read, split into screens
//     and painted (target < 30 ms);
// (b) a dictionary note of about five screens opened as a layer: read, cut into screens of
//     whole lines and the first one painted (target < 50 ms), and the cut alone.

#include "controls/SimpleGrid.h"
#include "modes/DictionarysStrategy.h"
#include "modes/ModeFactory.h"
#include "modes/NoteScreens.h"
#include "modes/QueueWorld.h"
#include "platform/rtf/RtfReader.h"
#include "store/DataCenter.h"
#include "store/User.h"
#include "support/BenchHarness.h"
#include "support/GeneratedStore.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int kStoreWords = 20000;

QByteArray LongNote(int paragraphs)
{
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 Tahoma;}{\\f1\\fcharset134 SimSun;}}\\f0\\fs24 ";
    for (int i = 1; i <= paragraphs; ++i) {
        rtf +=
            "\\b Usage " + QByteArray::number(i)
            + "\\b0  The word is used before a noun or an -ing form; "
              "compare it with its near synonyms. "
            + "\\f1 "
              "\\u36825?\\u20010?\\u35789?\\u24120?\\u29992?\\u20110?\\u21517?\\u35789?\\u21069?\\f0\\par ";
    }
    return rtf + "}";
}

// Returns the fixed bytes from NoteStream, so the layer shows this note whatever word it is given.
class TBenchNote : public TDictionarysStrategy
{
public:
    TBenchNote(TQueueWorld &world, std::unique_ptr<TWord> word, const QByteArray &note)
        : TDictionarysStrategy(world.Foundation, &world, std::move(word)), m_note(note)
    {}
    QByteArray NoteStream() override { return m_note; }

private:
    QByteArray m_note;
};

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!PrepareBenchHome(dir.isValid() ? dir.path() : QString(), kStoreWords, 100, "bench_lookup"))
        return 1;
    TDataCenter centre(QStringLiteral("Vocamo.mdb"), QString());
    if (!centre.CurrentUser) {
        std::printf("bench_lookup: the store has no user\n");
        return 1;
    }
    QWidget window;
    window.resize(900, 700);
    window.show();
    TFoundation foundation(&window);
    TQueueWorld world(&foundation);
    world.Attach();
    world.Arrange();

    std::printf("lookup layers on %d words, main-thread work including the paint\n", kStoreWords);
    // Each query runs as its own layer, and the layer is freed on every run, so no run starts from
    // a previous result.
    for (const char *query : {"ab*", "*ab*", "a*e", "ab* & *c"}) {
        char label[96];
        std::snprintf(label, sizeof label, "(a) search layer '%s' (target < 30000 us)", query);
        int rows = 0;
        runBench(
            label, 30,
            [&] {
                TLayerRequest request;
                request.Kind = TLayerKind::Search;
                request.Query = QString::fromLatin1(query);
                request.StartSearch = true;
                world.Push(CreateLayer(world, std::move(request)));
                // Lets the queued search, screen split and paint finish inside the timed run.
                QCoreApplication::processEvents();
                // Read before FreeLayers, while the layer's search result still exists.
                rows = centre.CurrentUser->RowCount(QStringLiteral("Search0"));
                world.FreeLayers();
            },
            3);
        std::printf("    %d words found\n", rows);
    }

    const QByteArray note = LongNote(50); // about five screens
    // Any word of the store stands for the one looked up.
    centre.CurrentUser->OpenSearch(QStringLiteral("pick"), QStringLiteral("*"), true);
    std::vector<std::unique_ptr<TWord>> picked =
        centre.CurrentUser->ReadPage(QStringLiteral("pick"), 1, nullptr, false, 0);
    // An empty page gives null, and the benchmark exits with 1.
    std::unique_ptr<TWord> word = picked.empty() ? nullptr : std::move(picked.front());
    if (!word) {
        std::printf("bench_lookup: no word to look up\n");
        return 1;
    }
    int screens = 0;
    runBench(
        "(b) dictionary layer, long note (target < 50000 us)", 30,
        [&] {
            // Each run clones the word, because the layer takes ownership and is freed at the end
            // of the run.
            world.Push(std::make_unique<TBenchNote>(world, word->Clone(), note));
            QCoreApplication::processEvents();
            // Read before FreeLayers destroys the top layer.
            screens = world.TopLayer()->PageCount();
            world.FreeLayers();
        },
        3);
    std::printf("    %d screens\n", screens);
    runBench(
        "(b) the cut alone", 30,
        [&] {
            // A fresh document on every run, built with the same font and the grid's width and
            // height. This times the read and the cut without any layer or paint.
            QTextDocument document;
            QFont font(QStringLiteral("Tahoma"));
            font.setPointSize(12);
            document.setDefaultFont(font);
            vocamo::RtfReader::read(PrepareNote(note, 0xFFFFFF), &document);
            document.setTextWidth(world.Grid()->width());
            screens = int(CutIntoScreens(document, world.Grid()->height()).size());
        },
        3);
    std::printf("    %d screens\n", screens);
    return 0;
}
