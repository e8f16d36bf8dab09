/*
 * A frameless main window drawn as a book: it paints the page and its edges itself, shapes itself
 * with a mask and hosts a TQueueWorld that does the study work. The constructor builds the
 * foundation, the binding picture, a hidden tool bar, timers, the hot key, the menu, the tray icon
 * and the covering desktop window. The world is created later by RebuildWorld, first from
 * ApplySettings on show and again after a user switch, and gets its callbacks and host hooks
 * before Arrange and Activate. Keys reach the world's Perform, tool buttons its ToolbarCommand by
 * tag, and clicks its grid. A left drag anywhere, the grid included, moves the window.
 */
#include "shell/BookVocamofrm.h"

#include "controls/Constant.h"
#include "controls/SimpleGrid.h"
#include "media/MarovekMedia.h"
#include "media/SoundThread.h"
#include "modes/QueueWorld.h"
#include "platform/AppPaths.h"
#include "platform/gui/Colors.h"
#include "platform/gui/KeyCodes.h"
#include "platform/gui/PhoneticFont.h"
#include "shell/Aboutfrm.h"
#include "shell/Desktopfrm.h"
#include "shell/GlobalHotKey.h"
#include "shell/Loginfrm.h"
#include "shell/Messages.h"
#include "shell/ShellIcons.h"
#include "shell/WordCardAdapter.h"
#include "store/Channels.h"
#include "store/DataCenter.h"
#include "store/Environment.h"
#include "store/Word.h"
#include "sync/Operations.h"
#include "sync/Requests.h"

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>

using vocamo::colorFromWin;

namespace {

// Window size and tool-bar geometry in pixels. The page is drawn 10 pixels inside the right and
// bottom edges. LeftStrip is the left band the mask removes, except where the binding picture has
// drawn pixels.
constexpr int ClientWidth = 884;
constexpr int ClientHeight = 553;
constexpr int ToolBarLeft = 30;
constexpr int ToolBarTop = 1;
constexpr int ToolBarWidth = 635;
constexpr int ToolBarHeight = 27;
constexpr int ButtonWidth = 22;
constexpr int ButtonHeight = 23;
constexpr int SeparatorWidth = 8;
constexpr int LeftStrip = 10;
// The colour of the page before a host exists and of the paper around it.
constexpr quint32 FaceColor = 0xF0F0F0;

QFont windowFont()
{
    // Pixel-sized, so the window font is the same size in pixels on any screen.
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    return font;
}

// The binding of the book drawn down the left edge: rings over a dark spine, on white
// (white is see-through in this picture).
QPixmap decoratePicture(int height)
{
    QImage image(36, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(10, 0, 4, height), QColor(0x50, 0x6E, 0x50));
    // Rings are drawn every 26 pixels from y=18 while a 12-pixel ring still fits. For a height of
    // 542 that gives 20 rings, the last starting at y=512.
    for (int y = 18; y + 12 < height; y += 26) {
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
        painter.setBrush(Qt::NoBrush);
        // The span is in sixteenths of a degree, so this draws the upper half of a 26×10 ellipse.
        painter.drawArc(QRect(2, y, 26, 10), 0, 180 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x30, 0x30, 0x30));
        painter.drawEllipse(QRect(22, y + 3, 6, 6));
    }
    painter.end();
    // White becomes transparent.
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
    // Only pure white becomes fully transparent; anti-aliased near-white edge pixels stay opaque.
    for (int y = 0; y < keyed.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                line[x] = 0;
        }
    }
    return QPixmap::fromImage(keyed);
}

} // namespace

const std::vector<TfrmBookVocamo::TToolEntry> &TfrmBookVocamo::ToolEntries()
{
    // Each entry holds an object name, a tag, a tooltip and whether it is visible. The order is
    // the left-to-right order on the bar and in m_buttons. An empty name is a separator, which
    // takes space only when visible. The tag is what ToolbarCommand receives.
    static const std::vector<TToolEntry> entries = {
        {"btnUser", 0, "选择用户", true},
        {"", 0, "", true},
        {"SpeedButton3", 13, "增加记忆内容", true},
        {"frSpeedButton2", 1, "背单词", true},
        {"frSpeedButton3", 2, "学句子", false},
        {"", 0, "", true},
        {"frSpeedButton5", 5, "练口语", false},
        {"frSpeedButton6", 6, "读文章", true},
        {"frSpeedButton7", 7, "写作文", true},
        {"", 0, "", true},
        {"frSpeedButton8", 8, "做习题学语法", true},
        {"", 0, "", true},
        {"btnFirst", 31, "第一页(Home键)", true},
        {"btnPrior", 32, "前一页(左方向键)", true},
        {"btnNext", 33, "后一页(右方向键)", true},
        {"btnLast", 35, "最后页(End键)", true},
        {"", 0, "", true},
        {"frSpeedButton13", 9, "使用时间统计", false},
        {"btnBookSetup", 10, "设置当前书本", false},
        {"frSpeedButton16", 11, "管理快捷键", false},
        {"btnReturn", 16, "调整界面大小", false},
        {"", 0, "", false},
        {"frSpeedButton17", 12, "设置当前用户", true},
        {"", 0, "", true},
        {"", 0, "", false},
        {"frSpeedButton18", 17, "查看使用手册", false},
        {"", 0, "", true},
        {"SpeedButton2", 0, "退出程序", true},
    };
    return entries;
}

TfrmBookVocamo::TfrmBookVocamo(TDataCenter &centre, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_centre(centre)
{
    setObjectName(QStringLiteral("frmBookVocamo"));
    setWindowTitle(Messages::TrayHint());
    setFont(windowFont());
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground, false);
    resize(ClientWidth, ClientHeight);
    // The window is centred in the primary screen's available area.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }

    // FormCreate, in its order. The system beep has no counterpart here.
    m_foundation = std::make_unique<TFoundation>(this);

    imgBook = new QLabel(this);
    imgBook->setObjectName(QStringLiteral("imgBook"));
    imgBook->setGeometry(8, 1, 866, 542);
    // Clicks pass through the picture to the window, and lowering it keeps the other children
    // drawn above it.
    imgBook->setAttribute(Qt::WA_TransparentForMouseEvents);
    imgBook->setAttribute(Qt::WA_TranslucentBackground);
    imgBook->lower();

    // The binding is drawn once at 542 pixels and scaled into Image1, whose height follows the
    // window. VisibleRegion scales the same picture to build the mask.
    m_decorate = decoratePicture(542);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 1, 36, height() - 11);
    Image1->setScaledContents(true);
    Image1->setPixmap(m_decorate);
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    // The data centre read the cloud folder (CloudDir) from the store when it opened.
    vocamo::EnsurePhoneticFont(ExecutableFolder());

    createToolBar();

    TimerToolBar = new QTimer(this);
    TimerToolBar->setObjectName(QStringLiteral("TimerToolBar"));
    // While the bar is shown by hovering, each 600 ms tick rechecks the pointer, and the bar hides
    // once the pointer has left the top band.
    TimerToolBar->setInterval(600);
    connect(TimerToolBar, &QTimer::timeout, this, [this] { ToolBarHoverCheck(QCursor::pos()); });
    TimerProgress = new QTimer(this);
    TimerProgress->setObjectName(QStringLiteral("TimerProgress"));
    // RebuildWorld starts this timer. One second later it stops itself and clears the desktop's
    // JustOpened flag.
    TimerProgress->setInterval(1000);
    connect(TimerProgress, &QTimer::timeout, this, [this] {
        TimerProgress->stop();
        if (m_desktop)
            m_desktop->JustOpened = false;
    });

    m_hotKey = std::make_unique<TGlobalHotKey>([this] { HotKeyPressed(); });
    m_hotKey->Register(); // a key taken elsewhere, or no X11: no hot key

    createTrayIcon();

    m_desktop = std::make_unique<TfrmDesktop>();
    connect(m_desktop.get(), &TfrmDesktop::OnCoverPressed, this, &TfrmBookVocamo::hideToCover);

    // The mask is set last because VisibleRegion reads Image1 and m_decorate.
    setMask(VisibleRegion());
}

TfrmBookVocamo::~TfrmBookVocamo()
{
    // The world is stopped and its Load is called before it is released, the same steps
    // RebuildWorld takes. The foundation the world was built on goes last.
    if (m_world) {
        m_world->StopAll();
        m_world->Load();
        m_world.reset();
    }
    m_media.reset();
    m_desktop.reset();
    m_tray.reset();
    m_hotKey.reset();
    m_foundation.reset();
}

void TfrmBookVocamo::createToolBar()
{
    MarovekToolBar = new QWidget(this);
    MarovekToolBar->setObjectName(QStringLiteral("MarovekToolBar"));
    MarovekToolBar->setGeometry(ToolBarLeft, ToolBarTop, ToolBarWidth, ToolBarHeight);
    MarovekToolBar->setAutoFillBackground(true);
    setToolBarColour(MoneyGreen);
    // The visible buttons from the left, with gaps for the separators; the hidden ones
    // exist too (hidden), so every named button can be found.
    int x = 0;
    // The visible entries are 12 buttons and 7 separators, taking 12×22 + 7×8 = 320 of the bar's
    // 635 pixels.
    for (const TToolEntry &entry : ToolEntries()) {
        const QString name = QString::fromLatin1(entry.name);
        if (name.isEmpty()) {
            if (entry.visible)
                x += SeparatorWidth;
            continue;
        }
        auto *button = new QToolButton(MarovekToolBar);
        button->setObjectName(name);
        // btnWordBookClick reads this property back and passes it to the world.
        button->setProperty("tag", entry.tag);
        button->setToolTip(QString::fromUtf8(entry.hint));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(ToolIcon(name));
        // Hidden buttons are listed too, so ToolButton finds btnBookSetup, which the
        // EnableBookSetup callback enables and disables.
        m_buttons.push_back(button);
        if (entry.visible) {
            button->setGeometry(x, (ToolBarHeight - ButtonHeight) / 2, ButtonWidth, ButtonHeight);
            x += ButtonWidth;
        } else {
            button->resize(ButtonWidth, ButtonHeight);
            button->hide();
        }
        // The three developer-only tools stay without an action.
        const bool developerTool = name == QLatin1String("frSpeedButton3")
                                   || name == QLatin1String("frSpeedButton5")
                                   || name == QLatin1String("frSpeedButton18");
        // btnUser opens the account switch, and SpeedButton2 asks before closing. Every other
        // visible button, and each hidden one not among the developer tools, sends its tag to the
        // world.
        if (entry.visible && name == QLatin1String("btnUser"))
            connect(button, &QToolButton::clicked, this, &TfrmBookVocamo::tbtnUserClick);
        else if (entry.visible && name == QLatin1String("SpeedButton2"))
            connect(button, &QToolButton::clicked, this, &TfrmBookVocamo::btnReturnClick);
        else if (entry.visible || !developerTool)
            connect(button, &QToolButton::clicked, this, &TfrmBookVocamo::btnWordBookClick);
    }
    // The window's menu (the notification icon's, with the about box) on the tool bar too:
    // desktops without a notification area still reach it.
    MarovekToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    // pmuWord is created by createTrayIcon, which the constructor calls right after this function
    // and before any event can arrive.
    connect(MarovekToolBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmuWord->popup(MarovekToolBar->mapToGlobal(at)); });
    // The bar starts hidden; ToolBarHoverCheck decides when it shows.
    MarovekToolBar->setVisible(false);
}

QToolButton *TfrmBookVocamo::ToolButton(const QString &name) const
{
    // A linear search that returns nullptr for unknown names. The callbacks in RebuildWorld use
    // the result directly, so the names they pass must be listed in ToolEntries.
    for (QToolButton *button : m_buttons) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

void TfrmBookVocamo::setToolBarColour(quint32 bgr)
{
    // Configuration colours pass through colorFromWin. The bar's auto-filled background paints the
    // Window role.
    QPalette palette = MarovekToolBar->palette();
    palette.setColor(QPalette::Window, colorFromWin(bgr));
    MarovekToolBar->setPalette(palette);
}

void TfrmBookVocamo::createTrayIcon()
{
    // The menu is built even without a notification area, because the tool bar's context menu uses
    // it. Its help and cloud items exist but are hidden.
    pmuWord = new QMenu(this);
    pmuWord->setObjectName(QStringLiteral("pmuWord"));
    mmiHelp = pmuWord->addAction(QStringLiteral("显示帮助"));
    mmiHelp->setObjectName(QStringLiteral("mmiHelp"));
    mmiHelp->setVisible(false);
    pmuWord->addSeparator();
    mmiBook = pmuWord->addAction(QStringLiteral("显示主界面"));
    mmiBook->setObjectName(QStringLiteral("mmiBook"));
    pmuWord->addSeparator();
    mmiCloud = pmuWord->addAction(QStringLiteral("设置云文件夹"));
    mmiCloud->setObjectName(QStringLiteral("mmiCloud"));
    mmiCloud->setVisible(false);
    mmiAbout = pmuWord->addAction(Messages::AboutCaption());
    mmiAbout->setObjectName(QStringLiteral("mmiAbout"));
    pmuWord->addSeparator();
    mmiClose = pmuWord->addAction(QStringLiteral("退出系统"));
    mmiClose->setObjectName(QStringLiteral("mmiClose"));
    connect(mmiHelp, &QAction::triggered, this, &TfrmBookVocamo::mmiHelpClick);
    connect(mmiBook, &QAction::triggered, this, &TfrmBookVocamo::mmiBookClick);
    // Closing goes through closeEvent, which closes the cover and emits Closed.
    connect(mmiClose, &QAction::triggered, this, &QWidget::close);
    connect(mmiAbout, &QAction::triggered, this, &TfrmBookVocamo::mmiAboutClick);

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = std::make_unique<QSystemTrayIcon>();
    m_tray->setIcon(ProgramIcon());
    m_tray->setToolTip(Messages::TrayHint().left(64));
    m_tray->setContextMenu(pmuWord);
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A plain click shows the window; the context menu is opened by the tray icon
                // itself.
                if (reason == QSystemTrayIcon::Trigger)
                    mmiBookClick();
            });
    m_tray->show();
}

// --- settings and host ---------------------------------------------------------------

void TfrmBookVocamo::ApplySettings()
{
    // With UseDeskTop the cover window is shown and this window is raised above it; otherwise the
    // cover is closed. The first call, from showEvent, builds the world. RebuildWorld calls back
    // here with the world already in place, so only one rebuild happens.
    const TConfig &config = m_centre.Config;
    m_desktop->SetColor(config.DeskTopColor);
    if (config.UseDeskTop) {
        m_desktop->ShowCovering(this);
        m_desktop->SetColor(config.DeskTopColor);
        raise();
        activateWindow();
    } else {
        m_desktop->close();
    }
    update();
    if (!m_world)
        RebuildWorld();
    setToolBarColour(config.BookColor);
}

void TfrmBookVocamo::ApplyColours()
{
    // Colours and layout only: the cover is not shown or closed, and no world is built. Arrange
    // runs only when a world exists.
    const TConfig &config = m_centre.Config;
    m_desktop->SetColor(config.DeskTopColor);
    update();
    setToolBarColour(config.BookColor);
    if (m_world)
        m_world->Arrange();
}

void TfrmBookVocamo::RebuildWorld()
{
    // The old world is stopped and loaded before it is replaced, with the same steps as the
    // destructor.
    if (m_world) {
        m_world->StopAll();
        m_world->Load();
        m_world.reset();
    }
    m_world = std::make_unique<TQueueWorld>(m_foundation.get());
    // Callbacks and host hooks are in place before Arrange and Activate run on the new world.
    m_world->Callbacks.EnablePaging = [this](bool back, bool forward) {
        ToolButton(QStringLiteral("btnFirst"))->setEnabled(back);
        ToolButton(QStringLiteral("btnPrior"))->setEnabled(back);
        ToolButton(QStringLiteral("btnNext"))->setEnabled(forward);
        ToolButton(QStringLiteral("btnLast"))->setEnabled(forward);
    };
    m_world->Callbacks.EnableBookSetup = [this](bool possible) {
        ToolButton(QStringLiteral("btnBookSetup"))->setEnabled(possible);
    };
    m_world->Callbacks.ApplySettings = [this] { ApplySettings(); };
    m_world->Callbacks.ApplyToolbarColour = [this] { setToolBarColour(m_centre.Config.BookColor); };
    m_world->Callbacks.ApplyColours = [this] { ApplyColours(); };
    m_world->Callbacks.WindowRegion = [this] { return VisibleRegion(); };
    installHostHooks();
    m_world->Arrange();
    m_world->Activate();
    // The timer restarts, so a second later the desktop's JustOpened flag is cleared.
    TimerProgress->start();
    QCoreApplication::processEvents();
    ApplySettings();
}

void TfrmBookVocamo::installHostHooks()
{
    TQueueWorld &world = *m_world;
    world.HasAudioOutput = [] { return HasDefaultAudioOutput(); };
    world.SoundPlayer = [this](const TWord &word) {
        // The player is created on first use and shared by word pronunciation and recordings.
        if (!m_media)
            m_media = std::make_unique<TAVIMedia>(this, QString());
        // A word's SourceName, when set, is pronounced in place of its Name.
        PronounceWord(m_media.get(), word.SourceName.isEmpty() ? word.Name : word.SourceName);
    };
    world.RecordingPlayer = [this](const QByteArray &mp3) {
        if (!m_media)
            m_media = std::make_unique<TAVIMedia>(this, QString());
        // The player lets go of the last recording before its file goes.
        m_media->Close();
        // Each recording goes to a new temporary file. Assigning it to m_recording deletes the
        // previous file only after Close has released it, and keeps the new file alive while it
        // plays. If opening, writing all bytes or flushing fails, the new file is dropped and
        // nothing plays.
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath()
                                                     + QStringLiteral("/vocamo-recording-XXXXXX.mp3"));
        if (!file->open() || file->write(mp3) != mp3.size() || !file->flush())
            return;
        m_recording = std::move(file);
        m_media->OpenAndPlay(m_recording->fileName());
    };
    world.SetWordCard(std::make_unique<TWordCardAdapter>());
    // The filter lets eventFilter see drags and the first paint on the grid. The flag is reset so
    // that each new world's first page is reported.
    if (world.Grid()) {
        world.Grid()->installEventFilter(this);
        m_firstPageReported = false;
    }
}

// --- painting ------------------------------------------------------------------------

QRegion TfrmBookVocamo::VisibleRegion() const
{
    // Starts from the world's window shape and removes the left strip above the bottom 10 pixels.
    // Within that strip, only the drawn pixels of the binding, scaled to Image1 and placed at its
    // position, are added back.
    const int w = width();
    const int h = height();
    QRegion region = TQueueWorld::WindowShape(w, h);
    region -= QRegion(0, 0, LeftStrip, h - 10);
    if (Image1 && Image1->isVisible() != false) {
        const QPixmap scaled = m_decorate.scaled(Image1->size());
        QRegion binding(QBitmap::fromImage(scaled.toImage().createAlphaMask()));
        binding.translate(Image1->pos());
        region += binding & QRegion(0, 0, LeftStrip, h - 10);
    }
    return region;
}

void TfrmBookVocamo::paintEvent(QPaintEvent *)
{
    // The page fills from (1,1) to (w-10,h-10) with the book colour once a world exists, and with
    // the face colour before that. For w=884 the page's right border is at x=874.
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.fillRect(rect(), colorFromWin(FaceColor));
    painter.setPen(QPen(Qt::black, 1));
    // The page: its outline, filled with the book colour once a host exists.
    const QColor page = m_world ? colorFromWin(m_centre.Config.BookColor) : colorFromWin(FaceColor);
    painter.fillRect(QRect(1, 1, w - 11, h - 11), page);
    painter.drawLine(0, 0, w - 10, 0);
    painter.drawLine(0, 0, 0, h - 10);
    painter.drawLine(0, h - 10, w - 10, h - 10);
    painter.drawLine(w - 10, 0, w - 10, h - 10);
    painter.drawPoint(w - 8, 4);
    // Three page edges below and right of the page.
    const int edges[3][3] = {{5, 7, 4}, {8, 4, 7}, {9, 1, 10}};
    for (const auto &edge : edges) {
        // Each triple {a, b, c} draws an L shape: a bottom line at y=h-b from x=a to w-b, then a
        // right line at x=w-b up to y=c. For h=553 the bottom lines lie at 546, 549 and 552.
        const int a = edge[0], b = edge[1], c = edge[2];
        painter.drawLine(a, h - b, w - b, h - b);
        painter.drawLine(w - b, h - b, w - b, c);
    }
    painter.drawLine(7, h - 10, 14, h - 1);
    painter.drawLine(w - 10, 4, w - 6, 4);
    painter.drawLine(w - 6, 7, w - 3, 7);
    painter.drawLine(w - 3, 10, w, 10);
    // The left strip is see-through (the window mask leaves it out).
    painter.fillRect(QRect(0, 0, LeftStrip, h - 10), colorFromWin(MaskColor));
}

void TfrmBookVocamo::resizeEvent(QResizeEvent *event)
{
    // The children follow the new size, and the mask is rebuilt because VisibleRegion depends on
    // the window's size and on Image1.
    QWidget::resizeEvent(event);
    if (Image1)
        Image1->setGeometry(0, 1, 36, height() - 11);
    if (imgBook)
        imgBook->setGeometry(8, 1, width() - 18, height() - 11);
    setMask(VisibleRegion());
}

void TfrmBookVocamo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, and builds the world the first time.
    ApplySettings();
}

void TfrmBookVocamo::closeEvent(QCloseEvent *event)
{
    // The event stays accepted, so the window closes, and the cover closes with it.
    QWidget::closeEvent(event);
    if (m_desktop)
        m_desktop->close();
    emit Closed();
}

// --- keys, mouse, tool bar --------------------------------------------------------

void TfrmBookVocamo::keyPressEvent(QKeyEvent *event)
{
    // Keys that VirtualKeyFromEvent maps to 0 get QWidget's handling. All others are accepted and
    // routed with only the Ctrl state.
    const int key = vocamo::VirtualKeyFromEvent(event);
    if (key == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    RouteKey(key, event->modifiers() & Qt::ControlModifier);
    event->accept();
}

void TfrmBookVocamo::RouteKey(int virtualKey, bool ctrlDown)
{
    // With no world, only key code 27 acts, and it closes the window.
    if (!m_world) {
        if (virtualKey == 27)
            close();
        return;
    }
    m_world->Perform(virtualKey, ctrlDown ? vocamo::kCtrlFlag : 0);
}

void TfrmBookVocamo::startDrag(const QPoint &globalPos)
{
    // Only arms the drag. dragTo moves the window once the pointer has travelled
    // startDragDistance, so a slightly shaky click stays a click.
    m_dragArmed = true;
    m_dragging = false;
    m_dragStart = globalPos;
    m_windowStart = pos();
}

bool TfrmBookVocamo::dragTo(const QPoint &globalPos)
{
    if (!m_dragArmed)
        return false;
    const QPoint offset = globalPos - m_dragStart;
    // With a start distance of 10, an offset of (6,5) has a Manhattan length of 11 and starts the
    // drag. After that every offset moves the window.
    if (!m_dragging && offset.manhattanLength() < QApplication::startDragDistance())
        return false;
    m_dragging = true;
    move(m_windowStart + offset);
    return true;
}

void TfrmBookVocamo::mousePressEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (event->button() == Qt::LeftButton)
        startDrag(global);
    // Left and right presses go to the grid as 0 and 1 with the global position. Other buttons are
    // only accepted.
    if (m_world && m_world->Grid()) {
        if (event->button() == Qt::LeftButton)
            m_world->Grid()->HostMouseDown(0, global);
        else if (event->button() == Qt::RightButton)
            m_world->Grid()->HostMouseDown(1, global);
    }
    event->accept();
}

void TfrmBookVocamo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_world && m_world->Grid())
        m_world->Grid()->HostDblClick();
    event->accept();
}

void TfrmBookVocamo::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    ToolBarHoverCheck(global);
    if (event->buttons() & Qt::LeftButton)
        dragTo(global);
    event->accept();
}

void TfrmBookVocamo::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing any button ends both the armed and the active drag.
    m_dragArmed = false;
    m_dragging = false;
    event->accept();
}

bool TfrmBookVocamo::eventFilter(QObject *watched, QEvent *event)
{
    // The grid takes its clicks itself; dragging it moves the window, as anywhere else.
    if (m_world && watched == m_world->Grid()) {
        // Every event still reaches the grid, except a move that dragged the window, which the
        // filter consumes.
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                startDrag(mouse->globalPosition().toPoint());
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            ToolBarHoverCheck(mouse->globalPosition().toPoint());
            if ((mouse->buttons() & Qt::LeftButton) && dragTo(mouse->globalPosition().toPoint()))
                return true;
            break;
        }
        case QEvent::MouseButtonRelease:
            m_dragArmed = false;
            m_dragging = false;
            break;
        case QEvent::Paint:
            // Only the grid's first paint after installHostHooks counts. FirstPagePainted is
            // posted to the event loop so that it runs after the paint, and it is checked again
            // when it runs.
            if (!m_firstPageReported) {
                m_firstPageReported = true;
                if (FirstPagePainted)
                    QTimer::singleShot(0, this, [this] {
                        if (FirstPagePainted)
                            FirstPagePainted();
                    });
            }
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmBookVocamo::ToolBarHoverCheck(const QPoint &p)
{
    // The pointer counts as on the bar when it is strictly inside the window's width and within
    // ToolBarHeight of its top; for a top of 100 that is y from 101 to 126. There the timer
    // restarts, so the bar keeps showing while the pointer stays. Elsewhere the bar shows only
    // with ShowToolBar, and the timer runs only while the bar is shown by hovering.
    const bool showToolBar = m_centre.Config.ShowToolBar;
    const QRect frame = geometry();
    bool visible;
    if (frame.left() < p.x() && p.x() < frame.left() + frame.width() && frame.top() < p.y()
        && p.y() < frame.top() + ToolBarHeight) {
        TimerToolBar->start();
        visible = Image1->isVisibleTo(this);
    } else {
        visible = showToolBar && Image1->isVisibleTo(this);
    }
    MarovekToolBar->setVisible(visible);
    if (visible && !showToolBar) {
        if (!TimerToolBar->isActive())
            TimerToolBar->start();
    } else {
        TimerToolBar->stop();
    }
}

void TfrmBookVocamo::ToolbarCommand(int tag)
{
    // Tags are ignored until a world exists.
    if (m_world)
        m_world->ToolbarCommand(tag);
}

void TfrmBookVocamo::btnWordBookClick()
{
    // The tag was stored on the button by createToolBar.
    if (auto *button = qobject_cast<QToolButton *>(sender()))
        ToolbarCommand(button->property("tag").toInt());
}

void TfrmBookVocamo::btnReturnClick()
{
    // The window closes only if the user confirms.
    if (Confirm(Messages::ConfirmExit(), this))
        close();
}

void TfrmBookVocamo::LinkedWordClicked()
{
    if (m_world)
        m_world->OpenLinkedDictionary();
}

// --- visibility: hot key, tray, cover ------------------------------------------------

void TfrmBookVocamo::hideToCover()
{
    // A press on the cover hides both the window and the cover.
    hide();
    m_desktop->close();
}

void TfrmBookVocamo::HotKeyPressed()
{
    // Works as a toggle. A visible, active window hides along with its cover, and a visible but
    // inactive one is left alone. A hidden window is shown, centred on the whole primary screen
    // when ShowCenter is set, then raised and activated.
    if (isVisible()) {
        if (isActiveWindow()) {
            m_desktop->close();
            hide();
        }
        return;
    }
    show();
    if (m_centre.Config.ShowCenter) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QSize size = screen->size();
            move((size.width() - width()) / 2, (size.height() - height()) / 2);
        }
    }
    raise();
    activateWindow();
}

void TfrmBookVocamo::mmiBookClick()
{
    // The window is only shown, not raised or activated.
    if (!isVisible())
        show();
}

void TfrmBookVocamo::mmiAboutClick()
{
    // The about box has a parent only while the window is visible. It runs modally and is
    // destroyed when exec returns.
    TfrmAbout about(isVisible() ? this : nullptr);
    about.exec();
}

void TfrmBookVocamo::mmiHelpClick()
{
    // Hides the window and the cover only when the window is active.
    if (isActiveWindow()) {
        m_desktop->close();
        hide();
    }
}

// --- account switch ------------------------------------------------------------------

void TfrmBookVocamo::tbtnUserClick()
{
    // While m_loginForm is set, further clicks do nothing.
    if (m_loginForm)
        return;
    auto form = std::make_unique<TfrmLogin>(this);
    m_loginForm = form.get();
    form->setWindowTitle(Messages::SwitchUser());
    form->LoginHandler = [this](TfrmLogin &dialog) { LoginFormSignIn(dialog); };
    form->move(geometry().center() - QPoint(form->width() / 2, form->height() / 2));
    form->exec();
    form.reset();
}

void TfrmBookVocamo::LoginFormSignIn(TfrmLogin &form)
{
    // This runs as the dialog's LoginHandler. A failed SignIn returns without accepting the
    // dialog. On success the settings are reloaded, the zone code and user name are written to the
    // Config section, and StudyTrack is set to 0. The world is then rebuilt for the new user, and
    // accepting ends exec in tbtnUserClick.
    if (!SignIn(form.Account(), form.Password()))
        return;
    LoadSettings();
    TIni ini;
    ini.Section = QStringLiteral("Config");
    ini.WriteText(QStringLiteral("ZoneCode"), form.edtZoneCode->text());
    ini.WriteText(QStringLiteral("UserName"), form.edtUserName->text());
    m_centre.StudyTrack = 0;
    RebuildWorld();
    form.accept();
}
