// vocamo-server: the reference application server, standalone.
//
//   vocamo-server [--port N] [--data DIR] [--database URL] [--open-registration] [--host NAME]...
//                 [--tls-cert FILE --tls-key FILE] [--listen ADDRESS] [--bucket-port N] [--help]
//                 [--version]
//   vocamo-server add-account ZONE PHONE --data DIR [--database URL]   (the password: first line of stdin)

#include "ReferenceServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QThread>

#include <csignal>

namespace {

const char *const kUsage =
    "usage: vocamo-server [--port N] [--data DIR] [--database URL] [--open-registration] [--host NAME]...\n"
    "                     [--tls-cert FILE --tls-key FILE] [--listen ADDRESS] [--bucket-port N]\n"
    "                     [--voice male|female] [--help] [--version]\n"
    "       vocamo-server add-account ZONE PHONE --data DIR [--database URL]   (password: first line of "
    "stdin)\n"
    "\n"
    "  --port N             port to listen on (default: any free port, printed at start)\n"
    "  --data DIR           folder of the server's database, sounds and bucket (default: the\n"
    "                       current folder)\n"
    "  --database URL       a PostgreSQL database (postgresql://...) instead of the SQLite file\n"
    "                       in DIR; several servers on one database share accounts, sessions,\n"
    "                       request ids and sign-in limits (a password: PGPASSFILE, never URL)\n"
    "  --open-registration  create an unknown account at its first sign-in\n"
    "  --tls-cert FILE      serve HTTPS with this certificate (PEM) ...\n"
    "  --tls-key FILE       ... and this private key (PEM)\n"
    "  --listen ADDRESS     address to listen on (default 127.0.0.1)\n"
    "  --host NAME          a host name the server answers to (repeatable; default: the\n"
    "                       loopback names on a loopback address, else any)\n"
    "  --bucket-port N      port of the object-storage bucket (default: any free port); its\n"
    "                       key pair is DIR/bucket-keys.ini, issued at the first start\n"
    "  --voice male|female  the voice that says the words' sounds (default: male)\n";

// Set only by the signal handler and polled by main's loop; a volatile sig_atomic_t is the type a
// handler may write.
volatile std::sig_atomic_t g_stopRequested = 0;

// Only raises the flag: the server itself is stopped later from main's loop, not inside the
// handler.
void RequestStop(int)
{
    g_stopRequested = 1;
}

// Everything the command line gives: the server's options, the words without leading dashes (a
// command and its operands) and the two flags that print and exit.
struct Arguments
{
    TServerOptions options;
    QStringList positional;
    bool help = false;
    bool version = false;
};

// Starts at index 1 because index 0 is the program. It returns false with problem set at the first
// bad argument, leaving out partly filled. Options may come in any order and repeat; a later value
// replaces an earlier one, except --host, which accumulates.
bool Parse(const QStringList &args, Arguments &out, QString &problem)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &name = args.at(i);
        // Takes the following argument as the option's value and moves i past it, so "--port 8080"
        // sets target to "8080" and the loop resumes after it. A following word is taken even when
        // it starts with dashes.
        const auto value = [&](QString &target) {
            if (i + 1 >= args.size()) {
                problem = QStringLiteral("%1 needs a value").arg(name);
                return false;
            }
            target = args.at(++i);
            return true;
        };
        if (name == QLatin1String("--help")) {
            out.help = true;
        } else if (name == QLatin1String("--version")) {
            out.version = true;
        } else if (name == QLatin1String("--open-registration")) {
            out.options.openRegistration = true;
        } else if (name == QLatin1String("--port") || name == QLatin1String("--bucket-port")) {
            QString text;
            if (!value(text))
                return false;
            bool ok = false;
            // toUInt refuses signs and non-digits; 0 passes the range check.
            const uint port = text.toUInt(&ok);
            if (!ok || port > 65535) {
                problem = QStringLiteral("%1 takes a number from 0 to 65535").arg(name);
                return false;
            }
            (name == QLatin1String("--port") ? out.options.port : out.options.bucketPort) = quint16(port);
        } else if (name == QLatin1String("--data")) {
            if (!value(out.options.dataDir))
                return false;
        } else if (name == QLatin1String("--database")) {
            if (!value(out.options.database))
                return false;
        } else if (name == QLatin1String("--tls-cert")) {
            if (!value(out.options.tlsCert))
                return false;
        } else if (name == QLatin1String("--tls-key")) {
            if (!value(out.options.tlsKey))
                return false;
        } else if (name == QLatin1String("--listen")) {
            if (!value(out.options.listen))
                return false;
        } else if (name == QLatin1String("--host")) {
            QString host;
            if (!value(host))
                return false;
            // Host names are lower-cased, so "LocalHost" and "localhost" are one name.
            out.options.hostNames << host.toLower();
        } else if (name == QLatin1String("--voice")) {
            QString voiceName;
            if (!value(voiceName))
                return false;
            const std::optional<TVoice> voice = VoiceFromName(voiceName);
            if (!voice) {
                problem = QStringLiteral("--voice is male or female, not %1").arg(voiceName);
                return false;
            }
            out.options.voice = *voice;
        } else if (name.startsWith(QLatin1String("--"))) {
            problem = QStringLiteral("unknown option %1").arg(name);
            return false;
        } else {
            out.positional << name;
        }
    }
    // Checked after the loop, so the two may come in either order; either one alone fails.
    if (out.options.tlsCert.isEmpty() != out.options.tlsKey.isEmpty()) {
        problem = QStringLiteral("--tls-cert and --tls-key go together");
        return false;
    }
    return true;
}

// The password comes from standard input, never from the command line (which other users
// of the machine can read): its first line, without the line end.
int AddAccount(const Arguments &arguments, QTextStream &out, QTextStream &err)
{
    // positional holds the command word itself, then ZONE and PHONE, hence exactly three entries.
    if (arguments.positional.size() != 3 || arguments.options.dataDir.isEmpty()) {
        err << "vocamo-server: add-account needs ZONE PHONE and --data DIR, and reads the password from "
               "standard input\n"
            << kUsage;
        return 2;
    }
    QTextStream in(stdin);
    // readLine drops the line end; an empty first line, or no input at all, is refused.
    const QString password = in.readLine();
    if (password.isEmpty()) {
        err << "vocamo-server: add-account reads the password from the first line of standard input; it was "
               "empty\n"
            << kUsage;
        return 2;
    }
    // The server is constructed but never started: only its account store is used.
    TReferenceServer server(arguments.options);
    const QString &zone = arguments.positional.at(1);
    const QString &phone = arguments.positional.at(2);
    // A false result covers both an existing account and an unwritable store, so the message names
    // both.
    if (!server.addAccount(zone, phone, password)) {
        err << "vocamo-server: the account " << zone << phone << " exists already or the store in "
            << (arguments.options.database.isEmpty() ? arguments.options.dataDir : arguments.options.database)
            << " cannot be written\n";
        return 1;
    }
    out << "account " << zone << phone << " added\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    Arguments arguments;
    QString problem;
    // Exit code 2 marks usage errors, 1 a failure while running, and 0 success.
    if (!Parse(app.arguments(), arguments, problem)) {
        err << "vocamo-server: " << problem << "\n" << kUsage;
        return 2;
    }
    // A parse error wins over --help, and --help wins over --version, in whatever order they were
    // given.
    if (arguments.help) {
        out << kUsage;
        return 0;
    }
    if (arguments.version) {
        out << "vocamo-server " << VOCAMO_VERSION << "\n";
        return 0;
    }
    // Any positional word makes this a command run, and no server is started; only add-account is
    // known.
    if (!arguments.positional.isEmpty()) {
        if (arguments.positional.first() == QLatin1String("add-account"))
            return AddAccount(arguments, out, err);
        err << "vocamo-server: unknown command " << arguments.positional.first() << "\n" << kUsage;
        return 2;
    }

    // Installed before the address is printed: whoever reads it may ask for a stop at once.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    TReferenceServer server(arguments.options);
    QString error;
    // On failure the signal handlers stay installed, but the process returns at once.
    if (!server.start(&error)) {
        err << "vocamo-server: " << error << "\n";
        return 1;
    }
    // The URLs are printed only after start succeeds, as ports may be chosen by it when none were
    // given.
    out << "vocamo-server: serving " << server.baseUrl() << "/linkkk/\n";
    out << "vocamo-server: bucket " << server.bucketUrl() << " (key pair in "
        << QDir(arguments.options.dataDir.isEmpty() ? QDir::currentPath() : arguments.options.dataDir)
               .filePath(QStringLiteral("bucket-keys.ini"))
        << ")\n";
    // Flushed so that a reader waiting on the pipe sees both lines before the loop starts.
    out.flush();

    // No Qt event loop runs here. The flag is checked every 100 ms, so a stop is noticed within
    // about a tenth of a second.
    while (!g_stopRequested)
        QThread::msleep(100);
    server.stop();
    out << "vocamo-server: stopped\n";
    return 0;
}
