// The statistics layer: its figures from the embedded reference server after marks, from
// a server that cannot be reached and from one without the day history, the chart of the
// last days, the key 6 and the way back to the list.

#include "support/ModesFixture.h"

#include "controls/ActivityChart.h"
#include "controls/Symbols.h"
#include "modes/BookStatisticsStrategy.h"
#include "modes/ModeFactory.h"
#include "platform/DateTime.h"
#include "platform/gui/KeyCodes.h"
#include "server/ReferenceServer.h"
#include "store/Environment.h"
#include "sync/Requests.h"
#include "sync/ServerLink.h"

#include <httplib.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPixmap>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace {

// Key press -> command, as the main window passes it on.
void Press(TQueueWorld &world, int qtKey)
{
    // The event is never posted: it only feeds the two translation helpers, so no widget needs
    // focus and the command goes straight to the world's Perform.
    QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier);
    world.Perform(vocamo::VirtualKeyFromEvent(&event), vocamo::CommandFlagsFromKey(&event));
}

// A server on 127.0.0.1 that answers statistics (24) with fixed figures (refuses them when
// there are none) and the day history either with two days or, like a server without it,
// with "unknown operation".
class TFiguresServer
{
public:
    // An empty figures array makes the server refuse the statistics request. With figures and
    // withHistory true, a statistics layer asks twice (figures, then history); with withHistory
    // false the second request gets the "unknown operation" answer.
    TFiguresServer(QJsonArray figures, bool withHistory)
        : m_figures(std::move(figures)), m_history(withHistory)
    {
        // Every POST under /linkkk/ goes to this handler, which runs on the server thread. It
        // reads OperateType from the JSON body, so the path after the prefix makes no difference
        // to the answer.
        m_server.Post(
            R"(/linkkk/(.*))", [this](const httplib::Request &request, httplib::Response &response) {
                const QJsonObject sent =
                    QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
                // Every request is counted, refused ones included, before the answer is built. The
                // counter is atomic because the test thread reads it through requests().
                ++m_requests;
                response.set_content(answer(sent.value(QLatin1String("OperateType")).toInt()).toStdString(),
                                     "application/json");
            });
        // The port is free and picked at bind time, and it goes into baseUrl(). Binding before the
        // thread starts means the port is known as soon as the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits until the listener runs, so a client made right after construction does not race
        // the listener's start.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() has to come before join(): listen_after_bind only returns once the server is stopped,
    // so joining first would block forever.
    ~TFiguresServer()
    {
        m_server.stop();
        m_thread.join();
    }
    TFiguresServer(const TFiguresServer &) = delete;
    TFiguresServer &operator=(const TFiguresServer &) = delete;

    // Only scheme, loopback host and the bound port; the client adds its own path, which the
    // /linkkk/ route must match.
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int requests() const { return m_requests; }
    // A fixed day number serves both as the history's Today and as its last day. The chart test
    // compares against fromDayNumber(Today) rather than the real date.
    static constexpr int Today = 46000;

private:
    // Branch order matters. Statistics with no figures is refused with code 4 before the success
    // branch is reached. The history is answered only when enabled. Anything else, including the
    // history when disabled, gets code 3.
    QByteArray answer(int operation) const
    {
        QJsonObject data;
        if (operation == Protocol::Op::Statistics && m_figures.isEmpty()) {
            return R"({"code":4,"message":"the account secret does not match","data":{}})";
        } else if (operation == Protocol::Op::Statistics) {
            data.insert(QLatin1String("StatArray"), m_figures);
        } else if (operation == Protocol::Op::DailyActivity && m_history) {
            QJsonArray days;
            // Two days: the day before Today with 12 reviews and 3 new, and Today with 4 reviews
            // and 9 new. Every other chart day must come out as zero.
            days.append(QJsonObject{{"Day", Today - 1}, {"Reviews", 12}, {"New", 3}});
            days.append(QJsonObject{{"Day", Today}, {"Reviews", 4}, {"New", 9}});
            data.insert(QLatin1String("Today"), Today);
            data.insert(QLatin1String("Days"), days);
        } else {
            return R"({"code":3,"message":"unknown operation code","data":{}})";
        }
        // Successful answers wrap the payload as {"code":0,"data":...} in compact JSON.
        return QJsonDocument(QJsonObject{{"code", 0}, {"data", data}}).toJson(QJsonDocument::Compact);
    }

    QJsonArray m_figures;
    bool m_history;
    // Written on the server thread, read on the test thread.
    std::atomic<int> m_requests{0};
    httplib::Server m_server;
    int m_port = 0;
    // Declared after m_server, which the thread's lambda uses. Both are stopped and joined in the
    // destructor body before any member is destroyed.
    std::thread m_thread;
};

} // namespace

// Each test gets a fresh fixture in init, so every test starts on its own copy of the store and
// its own home.
class TestBookStatistics : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModesFixture> fx;
    // Replaced by every call to host(). cleanup frees it after the world's layers are stopped and
    // loaded, but before the fixture that owns the data centre the client was built on.
    std::unique_ptr<TSyncClient> client;

    // The host on the fixture's window, with a client for the given server (the embedded
    // reference server when none).
    TQueueWorld &host(const std::optional<QString> &baseUrl = std::nullopt)
    {
        // With a URL the client talks to that server; without one, the default constructor is
        // used. Replacing client frees the client of an earlier call.
        if (baseUrl) {
            TServerSettings settings;
            settings.BaseUrl = *baseUrl;
            client = std::make_unique<TSyncClient>(*fx->centre, settings);
        } else {
            client = std::make_unique<TSyncClient>(*fx->centre);
        }
        // Shown before the host is built, because QWidget::isVisible is false under a hidden
        // parent and the grid and chart checks depend on it.
        fx->window->show();
        return fx->makeWorld();
    }

    // The statistics layer pushed straight onto the host.
    TBookStatisticsStrategy *pushStatistics(TQueueWorld &world)
    {
        TLayerRequest request;
        request.Kind = TLayerKind::Statistics;
        // dynamic_cast yields null if the factory made some other layer, and each caller checks
        // for that with QVERIFY.
        world.Push(CreateLayer(world, std::move(request)));
        return dynamic_cast<TBookStatisticsStrategy *>(world.TopLayer());
    }

    // Signs in to the embedded server and opens the first book's word list.
    bool openList()
    {
        TQueueWorld &world = host();
        if (!SignIn(QStringLiteral("8613900000001"), QStringLiteral("123456")))
            return false;
        // Set before Arrange and Activate. The function reports success only if the word list ends
        // up on top.
        fx->centre->Config.InitialState = 11;
        world.Arrange();
        world.Activate();
        return world.TopIs(TLayerKind::WordList);
    }

    // Cell texts of one column from the first row to the last; CellText takes the column first.
    static QStringList Column(const TSimpleGrid &grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < grid.RowCount(); ++row)
            texts << grid.CellText(column, row);
        return texts;
    }

    // Formats the expected figures the way the grid does, so a comparison with Column checks both
    // values and padding.
    static QStringList Figures(const std::array<int, 5> &figures)
    {
        QStringList texts;
        for (const int figure : figures)
            texts << StatisticsFigureText(figure);
        return texts;
    }

private slots:
    // Set again here, before any fixture exists, so nothing in the run touches the user's real
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        fx = std::make_unique<ModesFixture>();
        QVERIFY(fx->ready());
    }

    void cleanup()
    {
        // StopAll and Load run before the client is freed, so the layers go while the client they
        // may use still exists.
        if (fx && fx->world) {
            fx->world->StopAll();
            fx->world->Load();
        }
        client.reset();
        fx.reset();
    }

    // Each figure is three spaces plus at least five zero-padded digits. 42 gives "   00042" and
    // 234567 keeps all six digits. A minus sign comes before the padding: -3 gives "   -00003".
    void figureText_data()
    {
        QTest::addColumn<int>("figure");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << QStringLiteral("   00000");
        QTest::newRow("small") << 42 << QStringLiteral("   00042");
        QTest::newRow("five digits") << 99999 << QStringLiteral("   99999");
        QTest::newRow("six digits") << 234567 << QStringLiteral("   234567");
        QTest::newRow("negative") << -3 << QStringLiteral("   -00003");
    }
    void figureText()
    {
        QFETCH(int, figure);
        QTEST(StatisticsFigureText(figure), "text");
    }

    void address_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("address");
        QTest::newRow("nothing") << QString() << QString();
        QTest::newRow("blanks") << QStringLiteral("   ") << QString();
        QTest::newRow("host and path") << QStringLiteral(" vocamo.example.org/progress ")
                                       << QStringLiteral("http://vocamo.example.org/progress");
        QTest::newRow("https") << QStringLiteral("https://vocamo.example.org/p?u=1")
                               << QStringLiteral("https://vocamo.example.org/p?u=1");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << QString();
        QTest::newRow("script") << QStringLiteral("javascript://x/alert(1)") << QString();
        QTest::newRow("no host") << QStringLiteral("http:///path") << QString();
        QTest::newRow("broken") << QStringLiteral("http://exa mple.org") << QString();
    }
    void address()
    {
        QFETCH(QString, configured);
        // An empty or invalid QUrl turns into an empty string, so the rejected rows compare
        // against QString().
        QTEST(StatisticsAddress(configured).toString(), "address");
    }

    // U over the list opens the layer; its figures follow the server's state after a word
    // is committed, and the chart shows today's new word.
    void figuresFollowTheServerAfterMarks()
    {
        QVERIFY(openList());
        TQueueWorld &world = *fx->world;
        Press(world, Qt::Key_U);
        auto *layer = dynamic_cast<TBookStatisticsStrategy *>(world.TopLayer());
        QVERIFY(layer);
        QCOMPARE(layer->LayerId, 33);
        QCOMPARE(layer->ModeName, QStringLiteral("统计"));
        QCOMPARE(world.StatusLabel(QStringLiteral("书本状态"))->Caption(), QStringLiteral("统计2"));
        // The due count depends on the sample account, so it is read here as a baseline. In a
        // fresh home every other figure must be zero.
        const int due = layer->Figures()[1];
        QVERIFY(due > 1);
        QCOMPARE(layer->Figures(), (std::array<int, 5>{0, due, 0, 0, 0}));

        // Back to the list: commit the selected word as firmly remembered.
        Press(world, Qt::Key_Escape);
        QVERIFY(world.TopIs(TLayerKind::WordList));
        const TWord *word = world.CurrentWord();
        QVERIFY(word);
        const int bookId = word->BookId;
        const int wordId = word->WordId;
        // Plus and then Return commit the selected word.
        Press(world, Qt::Key_Plus);
        Press(world, Qt::Key_Return);
        // Waits until the client's queue has been sent. Without this, the second U could read
        // figures before the server holds the mark.
        QVERIFY(client->WaitForQueue());

        Press(world, Qt::Key_U);
        // U builds a new layer each time, so the pointer from the first visit cannot be reused.
        layer = dynamic_cast<TBookStatisticsStrategy *>(world.TopLayer());
        QVERIFY(layer);
        // One word memorised, no longer due, marked and new today, firmly remembered.
        const std::array<int, 5> expected{1, due - 1, 1, 1, 1};
        QCOMPARE(layer->Figures(), expected);
        TSimpleGrid *grid = world.Grid();
        QVERIFY(grid->isVisible());
        QCOMPARE(grid->RowCount(), 5);
        QCOMPARE(Column(*grid, 0), TBookStatisticsStrategy::RowLabels());
        QCOMPARE(Column(*grid, 1), Figures(expected));
        QCOMPARE(grid->Cell(1, 0)->FontColor(), TBookStatisticsStrategy::FigureColor);
        // The figure column uses FigureColor in bold; the first row stands for the rest.
        QVERIFY(grid->Cell(1, 0)->FontStyle().testFlag(TCell::Bold));
        // The host's existing heading label carries the layer's heading, and the decoration next
        // to it is hidden.
        auto *heading = qobject_cast<TWordSymbol *>(world.Control(QStringLiteral("lblExampleWord")));
        QVERIFY(heading && heading->isVisible());
        QCOMPARE(heading->Caption(), QStringLiteral("统计情况"));
        QVERIFY(!world.Control(QStringLiteral("lblExampleDecorate1"))->isVisible());

        // The server's own state holds the word the figures count, firmly remembered.
        TReferenceServer *server = client->Link().EmbeddedServer();
        QVERIFY(server);
        // Reads the embedded server's own record of the word, so the check does not rely on the
        // figures alone.
        const TReferenceServer::WordState state =
            server->wordState(QStringLiteral("8613900000001"), 0, bookId, wordId);
        QVERIFY(state.exists);
        QCOMPARE(state.count, 1);
        QVERIFY(state.ability >= fx->centre->Config.Addition);

        // The chart's last day is today (floor of nowDayNumber), and it counts the one word
        // committed above as new.
        TActivityChart *chart = layer->Chart();
        QVERIFY(chart->isVisible());
        QCOMPARE(int(chart->Days().size()), TBookStatisticsStrategy::ChartDays);
        QCOMPARE(chart->Days().back().Date, fromDayNumber(std::floor(nowDayNumber())).date());
        QCOMPARE(chart->Days().back().New, 1);
        // The chart sits just under the grid's last row (within 40 pixels) and ends inside the
        // host window.
        const QRect lastRow = grid->CellRectOnHost(1, 4);
        QVERIFY(chart->geometry().top() > lastRow.bottom());
        QVERIFY(chart->geometry().top() < lastRow.bottom() + 40);
        QVERIFY(chart->geometry().bottom() < world.HostWindow()->height());

        // Same folder rule as SaveDialogScreenshot: next to VOCAMO_BIN_DIR under ../screenshots,
        // or ./screenshots when it is unset. Unlike the fixture's saveScreenshot, nothing is
        // painted under the window.
        const QPixmap shot = fx->window->grab();
        const QString bin = qEnvironmentVariable("VOCAMO_BIN_DIR");
        const QString folder = bin.isEmpty() ? QDir::currentPath() + QStringLiteral("/screenshots")
                                             : QDir(bin).absoluteFilePath(QStringLiteral("../screenshots"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(shot.save(folder + QStringLiteral("/statistics.png")));

        // Esc leaves the chart with the layer; the list is back with its own grid.
        Press(world, Qt::Key_Escape);
        QVERIFY(world.TopIs(TLayerKind::WordList));
        // Only the list is left, and the chart widget is gone from the window rather than just
        // hidden.
        QCOMPARE(world.LayerCount(), 1);
        QVERIFY(!world.Grid()->ShowBorders());
        QVERIFY(!world.Control(QStringLiteral("lblExampleWord"))->isVisible());
        QVERIFY(fx->window->findChildren<TActivityChart *>().isEmpty());
    }

    void unreachableServerShowsZeros()
    {
        // Loopback port 1, where the test expects no server to answer.
        TQueueWorld &world = host(QStringLiteral("http://127.0.0.1:1"));
        TBookStatisticsStrategy *layer = pushStatistics(world);
        QVERIFY(layer);
        const QStringList zeros(5, QStringLiteral("   00000"));
        QCOMPARE(Column(*world.Grid(), 1), zeros);
        QCOMPARE(Column(*world.Grid(), 0), TBookStatisticsStrategy::RowLabels());
        QVERIFY(!layer->Chart()->isVisible());
        // Asked again at every paint, still nothing.
        world.Repaint();
        QCOMPARE(Column(*world.Grid(), 1), zeros);
    }

    // A server that answers the figures shows them whole; the chart needs the day history.
    void figuresAndChartFromAnotherServer_data()
    {
        QTest::addColumn<bool>("withHistory");
        QTest::newRow("with the day history") << true;
        QTest::newRow("without it") << false;
    }
    void figuresAndChartFromAnotherServer()
    {
        QFETCH(bool, withHistory);
        // The fifth figure has six digits, so its cell shows that figures are not cut to five.
        TFiguresServer server(QJsonArray{1200, 31, 7, 2, 234567}, withHistory);
        TQueueWorld &world = host(server.baseUrl());
        TBookStatisticsStrategy *layer = pushStatistics(world);
        QVERIFY(layer);
        QCOMPARE(Column(*world.Grid(), 1), Figures({1200, 31, 7, 2, 234567}));
        QCOMPARE(world.Grid()->CellText(1, 4), QStringLiteral("   234567"));
        QCOMPARE(layer->Chart()->isVisible(), withHistory);
        // Two requests, figures then history, are made whether or not the history is answered.
        QCOMPARE(server.requests(), 2);
        if (withHistory) {
            const std::vector<TChartDay> &days = layer->Chart()->Days();
            QCOMPARE(int(days.size()), TBookStatisticsStrategy::ChartDays);
            // The back of the chart is the server's Today, not the local date.
            QCOMPARE(days.back().Date, fromDayNumber(TFiguresServer::Today).date());
            QCOMPARE(days.back().Reviews, 4);
            QCOMPARE(days.back().New, 9);
            // days[28] holds the day before Today, so with the last day at index 29 the chart
            // holds 30 days.
            QCOMPARE(days[28].Reviews, 12);
            // A day missing from the history shows zero reviews and zero new words.
            QCOMPARE(days[27].Reviews + days[27].New, 0);
        }
    }

    // A server that refuses the figures gives zeros and is not asked for the history.
    void refusedFiguresShowZerosWithoutAChart()
    {
        TFiguresServer server(QJsonArray(), true);
        TQueueWorld &world = host(server.baseUrl());
        TBookStatisticsStrategy *layer = pushStatistics(world);
        QVERIFY(layer);
        QCOMPARE(Column(*world.Grid(), 1), QStringList(5, QStringLiteral("   00000")));
        QVERIFY(!layer->Chart()->isVisible());
        // One request only: after the refusal the history is not asked for.
        QCOMPARE(server.requests(), 1);
    }

    // The third press of 6 opens the configured address, the sixth opens it again; other
    // keys in between do not reset the count.
    void keySixOpensTheConfiguredAddress()
    {
        TIni ini;
        ini.Section = QStringLiteral("Statistics");
        ini.WriteText(QStringLiteral("Address"), QStringLiteral("vocamo.example.org/progress"));
        TQueueWorld &world = host(QStringLiteral("http://127.0.0.1:1"));
        TBookStatisticsStrategy *layer = pushStatistics(world);
        QVERIFY(layer);
        QList<QUrl> opened;
        // Replaced with a recorder, so the test sees every address the layer would open.
        layer->OpenAddress = [&](const QUrl &address) { opened << address; };
        Press(world, Qt::Key_6);
        Press(world, Qt::Key_Home);
        Press(world, Qt::Key_6);
        QVERIFY(opened.isEmpty());
        // Home between the presses leaves the count alone: two presses are buffered and nothing is
        // opened.
        QCOMPARE(layer->KeyBuffer, QStringLiteral("66"));
        Press(world, Qt::Key_6);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://vocamo.example.org/progress"))});
        QVERIFY(layer->KeyBuffer.isEmpty());
        // The alias of the key counts the same.
        Press(world, Qt::Key_6);
        // Sent straight to the layer with flags 0. Together with the 6 before it, this makes two
        // in the buffer.
        layer->Perform(Commands::Digits[6].Alias, 0);
        QCOMPARE(opened.size(), 1);
        Press(world, Qt::Key_6);
        QCOMPARE(opened.size(), 2);
    }

    void keySixWithoutAnAddressOpensNothing()
    {
        TQueueWorld &world = host(QStringLiteral("http://127.0.0.1:1"));
        TBookStatisticsStrategy *layer = pushStatistics(world);
        QVERIFY(layer);
        int opened = 0;
        layer->OpenAddress = [&](const QUrl &) { ++opened; };
        for (int press = 0; press < 3; ++press)
            Press(world, Qt::Key_6);
        // No Address is written in this test. The third press still empties the buffer even though
        // nothing is opened.
        QCOMPARE(opened, 0);
        QVERIFY(layer->KeyBuffer.isEmpty());
    }
};

// Runs the private slots in declaration order, with init and cleanup around each test.
QTEST_MAIN(TestBookStatistics)
#include "tst_bookstatistics.moc"
