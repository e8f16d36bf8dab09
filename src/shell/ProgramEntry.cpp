/*
 * Parses the command line, then starts the program in a fixed order: a single-instance lock, an
 * optional copy of the sample store into the user's folder, the data centre and its version check,
 * and the sync client with its embedded server started in the background. After those come object
 * storage, the busy-cursor hook and the hidden main window. RunProgram builds the QApplication
 * only when a plain run is asked for, then calls Prepare, the sign-in dialog and the message loop
 * in that order. ShowMessage and RunLoginDialog are replaceable hooks, which RunProgram uses for
 * startup timing and automatic sign-in.
 */
#include "shell/ProgramEntry.h"

#include "controls/Constant.h"
#include "controls/Translations.h"
#include "oss/ObjectStorage.h"
#include "platform/AppPaths.h"
#include "shell/BookVocamofrm.h"
#include "shell/Loginfrm.h"
#include "shell/Messages.h"
#include "shell/ShellIcons.h"
#include "store/Channels.h"
#include "store/DataCenter.h"
#include "sync/Requests.h"
#include "sync/ServerLink.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

QString ProgramVersion()
{
    return QStringLiteral(VOCAMO_VERSION);
}

// Scans every argument after the program name. A help flag returns at once, while --version only
// sets the action and keeps scanning, so "--version -h" prints the help. Unknown arguments are
// ignored and leave the action at Run.
TCommandLine ParseCommandLine(const QStringList &arguments)
{
    TCommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.Action = TCommandLine::TAction::Help;
            line.Text = QStringLiteral(
                "用法：vocamo [--help] [--version]\n"
                "\n"
                "背词：帮助以中文为母语的学习者记忆英语单词。\n"
                "\n"
                "  -h, --help   显示本说明后退出\n"
                "  --version    显示版本后退出\n"
                "\n"
                "数据库 Vocamo.mdb 和设置文件 vocamo.ini 在程序文件夹中：设置了 VOCAMO_HOME 时\n"
                "是该文件夹；安装的程序用用户数据文件夹 ~/.local/share/vocamo（首次启动时\n"
                "从安装的样本复制数据库）；否则是程序所在的文件夹。详见 vocamo(1)。\n");
            return line;
        }
        if (argument == QLatin1String("--version")) {
            line.Action = TCommandLine::TAction::Version;
            line.Text = QStringLiteral("vocamo %1\n").arg(ProgramVersion());
        }
    }
    return line;
}

// Returns a bare name, not a path; Prepare hands it to the data centre as is and joins it with the
// program folder only for the error message.
QString ChooseDatabaseFile(const QString &folder)
{
    QString mdb = QStringLiteral("Vocamo.mdb");
    if (QFileInfo::exists(QDir(folder).filePath(mdb)))
        return mdb;
    return QStringLiteral("Vocamo.dat");
}

// Falls back to the temporary folder when the platform reports no runtime folder, so a lock path
// is always produced.
QString DefaultLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("Vocamo.lock"));
}

// The default hooks show an information box and run the dialog modally; a caller may replace
// either one before Prepare or SignInDialog runs.
TProgramEntry::TProgramEntry(QString lockPath) : m_lockPath(std::move(lockPath))
{
    ShowMessage = [](const QString &text) { ShowInfo(text); };
    RunLoginDialog = [](TfrmLogin &form) { form.exec(); };
}

// Resets in the reverse order of Prepare. The window and the sync client are built from the data
// centre, so it must outlive them, and the lock is released last.
TProgramEntry::~TProgramEntry()
{
    m_window.reset();
    m_sync.reset();
    m_centre.reset();
    m_lock.reset();
}

TProgramEntry::TStage TProgramEntry::Prepare()
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    m_lock->setStaleLockTime(0); // a lock left by a crashed copy is taken over
    // A timeout of 0 does not wait. When another running copy holds the lock, this one returns
    // SecondInstance without showing any message.
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return TStage::SecondInstance;
    }

    // An installed program keeps its store in the user's folder, copied at the first start.
    const QString installed = InstalledDataFolder();
    QString reason;
    // PrepareUserStore runs only when InstalledDataFolder is non-empty; on failure its reason is
    // shown, and no data centre is built.
    if (!installed.isEmpty() && !PrepareUserStore(installed, ExecutableFolder(), &reason)) {
        ShowMessage(Messages::CannotPrepareStore(reason));
        return TStage::CannotOpen;
    }

    DatabaseFile = ChooseDatabaseFile(ExecutableFolder());
    m_centre = std::make_unique<TDataCenter>(DatabaseFile, QString());
    // A missing channel and one that failed to connect are both treated as an unopenable file, and
    // the message names the full path in the program folder.
    if (!m_centre->Channel || !m_centre->Channel->Connected()) {
        m_centre.reset();
        ShowMessage(Messages::CannotOpenDatabase(QDir(ExecutableFolder()).filePath(DatabaseFile)));
        return TStage::CannotOpen;
    }
    // Only version 2.0 of the database is accepted; any other pair ends the start after the
    // message.
    if (m_centre->MajorVersion != 2 || m_centre->MinorVersion != 0) {
        ShowMessage(Messages::VersionMismatch());
        m_centre.reset();
        return TStage::WrongVersion;
    }
    m_centre->SetNotifier([](const QString &text) { ShowInfo(text, QApplication::activeWindow()); });
    m_sync = std::make_unique<TSyncClient>(*m_centre);
    // The embedded server loads its content while the sign-in dialog is on the screen.
    m_sync->Link().StartInBackground();
    InstallObjectStorage(*m_centre, m_sync->Link());
    SetBusyCursorHook([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    // The window is built hidden; Run shows it only after the sign-in has succeeded.
    m_window = std::make_unique<TfrmBookVocamo>(*m_centre);
    return TStage::Ready;
}

bool TProgramEntry::SignInDialog()
{
    // The form is destroyed on return, and only its Cancelled flag is read, so the result is true
    // exactly when the dialog ended without Cancelled set.
    auto form = std::make_unique<TfrmLogin>();
    RunLoginDialog(*form);
    return !form->Cancelled;
}

int TProgramEntry::Run()
{
    // Because RunProgram turns off quitting on the last closed window, this connection is how
    // closing the main window ends the loop. Queuing the connection lets the Closed handlers
    // finish before quit runs.
    QObject::connect(m_window.get(), &TfrmBookVocamo::Closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    m_window->show();
    return QApplication::exec();
}

namespace {

// Flushes after every line so each phase time reaches standard error even when the process ends
// right after.
void reportPhase(const char *phase, qint64 ms)
{
    std::fprintf(stderr, "vocamo-timing %s %lld ms\n", phase, static_cast<long long>(ms));
    std::fflush(stderr);
}

} // namespace

// The arguments are parsed before any QApplication exists, so help and version print without a
// display. Every refused start returns 0.
int RunProgram(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine line = ParseCommandLine(arguments);
    if (line.Action != TCommandLine::TAction::Run) {
        std::fputs(line.Text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(ProgramVersion());
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vocamo.Vocamo"));
    QApplication::setWindowIcon(ProgramIcon());
    InstallChineseTranslations();
    // Timing is on only when the variable is exactly "1". The sign-in text must split into exactly
    // three parts: "z:p:w" gives 3, but a password holding a colon gives 4 and turns off automatic
    // sign-in.
    const bool timing = qEnvironmentVariable("VOCAMO_STARTUP_TIMING") == QLatin1String("1");
    const QStringList autoLogin = qEnvironmentVariable("VOCAMO_AUTOLOGIN").split(u':');
    const bool automatic = timing && autoLogin.size() == 3;

    TProgramEntry entry;
    if (entry.Prepare() != TProgramEntry::TStage::Ready)
        return 0;
    if (timing)
        reportPhase("prepared", clock.elapsed());

    QElapsedTimer signInClock;
    // Captures locals by reference. This is possible because the hook is called only inside
    // SignInDialog, while RunProgram's frame is still alive.
    entry.RunLoginDialog = [&](TfrmLogin &form) {
        if (timing) {
            // A zero-delay timer fires only once exec has started the dialog's event loop, that
            // is, when the dialog is on screen.
            QTimer::singleShot(0, &form, [&] {
                reportPhase("sign-in-dialog-shown", clock.elapsed());
                if (!automatic)
                    return;
                form.edtZoneCode->setText(autoLogin[0]);
                form.edtUserName->setText(autoLogin[1]);
                form.edtPassword->setText(autoLogin[2]);
                signInClock.start();
                form.btnLogin->click();
                // The click is handled synchronously. If Cancelled is set straight after it, the
                // failure is reported and the dialog is rejected, so exec returns and the program
                // ends with 0.
                if (form.Cancelled) {
                    reportPhase("sign-in-failed", signInClock.elapsed());
                    form.reject();
                }
            });
        }
        form.exec();
    };
    if (!entry.SignInDialog())
        return 0;
    if (timing) {
        // signInClock is valid only when the automatic sign-in started it; otherwise the time
        // since start is reported, and the after-login phase reports -1.
        reportPhase("signed-in", signInClock.isValid() ? signInClock.elapsed() : clock.elapsed());
        entry.MainWindow()->FirstPagePainted = [&] {
            reportPhase("first-page-painted-after-login", signInClock.isValid() ? signInClock.elapsed() : -1);
            reportPhase("first-page-painted-after-start", clock.elapsed());
            // Closing the window emits Closed, which Run connected to quit, so an automatic run
            // ends after the first page.
            if (automatic)
                entry.MainWindow()->close();
        };
    }
    return entry.Run();
}
