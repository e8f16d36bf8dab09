// The reading layer's main-thread work against the reference server's bucket on 127.0.0.1:
// (a) an article of 900 words opened as a layer: the learner's-copy probe, the download,
//     unzip, load, cut into screens and the first screen painted (target < 150 ms);
// (b) a mark: a click on a word turns it red and the whole article is written back as the
//     learner's copy (RTF, zip, upload) (target < 100 ms).

#include "controls/RichEdits.h"
#include "modes/QueueWorld.h"
#include "modes/TextStrategy.h"
#include "oss/CloudOss.h"
#include "server/BucketStore.h"
#include "server/ReferenceServer.h"
#include "server/ServerContent.h"
#include "store/DataCenter.h"
#include "store/Routine.h"
#include "support/BenchHarness.h"
#include "support/BenchServer.h"
#include "support/GeneratedStore.h"
#include "sync/Requests.h"
#include "sync/ServerSettings.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QWidget>

#include <cstdio>

namespace {

// Builds an RTF article with a bold title paragraph followed by `words` words named walker0,
// walker1 and so on. Each word whose index leaves 69 after division by 70 ends its paragraph
// instead of taking a space, so 900 words get 12 breaks (after walker69 up to walker839), and the
// last 60 words run on to the closing brace.
QByteArray Article(int words)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\b A Long Walk by the River\\b0\\par\n";
    for (int i = 0; i < words; ++i) {
        rtf += "walker" + QByteArray::number(i) + (i % 70 == 69 ? "\\par\n" : " ");
    }
    return rtf + "}";
}

} // namespace

int main(int argc, char *argv[])
{
    // A caller's own platform choice is kept; otherwise the offscreen one lets the widgets be
    // shown and painted without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // An invalid temporary directory passes an empty path, and the benchmark stops whenever the
    // home cannot be prepared.
    if (!PrepareBenchHome(dir.isValid() ? dir.path() : QString(), 1000, 10, "bench_reading"))
        return 1;
    const QString hash = QStringLiteral("BENCH900");
    QDir().mkpath(dir.filePath(QStringLiteral("server")));
    // The server holds one reading chapter, R01, and in it article 1, whose hash is the one the
    // layer is given below and whose body is the generated RTF zipped as a.rtf.
    auto server = StartBenchServer(
        dir.filePath(QStringLiteral("server")), 10, "bench_reading", [&](TServerContent &content) {
            content.readingChapters.append(
                {QStringLiteral("R01"), QStringLiteral("0000"), QStringLiteral("初级"), 1});
            content.articles.append({1, QStringLiteral("R01"), QStringLiteral("A Long Walk"), hash, 1,
                                     ZipBytes(Article(900), QStringLiteral("a.rtf"))});
        });
    if (!server)
        return 1;
    TDataCenter centre(QStringLiteral("Vocamo.mdb"), QString());
    TServerSettings settings;
    settings.BaseUrl = server->baseUrl();
    TSyncClient client(centre, settings);
    if (!SignIn(QStringLiteral("861"), QStringLiteral("1"))) {
        std::printf("bench_reading: cannot sign in\n");
        return 1;
    }
    const TBucketKeys keys = server->bucketKeys();
    // Each time the data centre asks for object storage it gets a new client on the server's
    // bucket, signed with the server's bucket keys.
    centre.SetObjectStorageFactory([&]() -> std::unique_ptr<TObjectStorage> {
        TCloudOssConfig config;
        config.BaseUrl = server->bucketUrl();
        config.Bucket = QStringLiteral("vocamo");
        config.AccessKeyId = keys.KeyId;
        config.AccessKeySecret = keys.Secret;
        return std::make_unique<TCloudOss>(config);
    });

    QWidget window;
    // The window's size decides how the article is cut into screens, so the screen count printed
    // below depends on it.
    window.resize(900, 700);
    window.show();
    TFoundation foundation(&window);
    TQueueWorld world(&foundation);
    world.Attach();
    world.Arrange();
    TArticle article;
    article.ArticleId = 1;
    article.HashCode = hash;
    article.Title = QStringLiteral("A Long Walk");

    std::printf("reading layer, an article of 900 words from the bucket on 127.0.0.1\n");
    int screens = 0;
    runBench(
        "(a) open the article as a layer (target < 150000 us)", 30,
        [&] {
            // The event loop's pass lets the layer finish its work before the screens are counted,
            // and freeing the layers means every iteration opens the article afresh.
            world.Push(std::make_unique<TTextStrategy>(&foundation, &world, std::vector<TArticle>{article}));
            QCoreApplication::processEvents();
            screens = world.TopLayer()->SubPageCount();
            world.FreeLayers();
        },
        3);
    std::printf("    %d screens\n", screens);

    auto owned = std::make_unique<TTextStrategy>(&foundation, &world, std::vector<TArticle>{article});
    // The raw pointer is taken before the move, because the move leaves `owned` empty.
    TTextStrategy *layer = owned.get();
    world.Push(std::move(owned));
    layer->Ask = [](const QString &) { return true; };
    TRichEdit3 *view = world.TextView();
    const int index = int(view->toPlainText().indexOf(QStringLiteral("walker10 ")));
    QTextCursor cursor(view->document());
    cursor.setPosition(index + 2);
    const QRect caret = view->cursorRect(cursor);
    // One pixel right of the caret's left edge, at its vertical middle, is a point inside
    // walker10.
    const QPoint point(caret.left() + 1, caret.center().y());
    int uploads = 0;
    runBench(
        "(b) mark a word, the learner's copy uploaded (target < 100000 us)", 50,
        [&] {
            layer->WordClick(0, point);
            // A mark counts as uploaded when a current copy exists and nothing in it is left
            // unsaved; the printout's 55 counts the 50 runs and the 5 after them.
            uploads += layer->Current && !layer->Current->Unsaved ? 1 : 0;
        },
        5);
    std::printf("    %d of 55 marks uploaded\n", uploads);
    world.FreeLayers();
    return 0;
}
