/*
 * Works out the folders the program reads from and writes to. These are its own executable folder,
 * an override from the VOCAMO_HOME variable, and a <prefix>/share/<name> folder when the program
 * is installed. It then searches those folders for shipped files and seeds a user folder with the
 * sample store. Each folder lookup comes from executablePath(): ExecutableOwnFolder and
 * ExecutableBaseName feed InstalledDataFolder(), and ExecutableFolder and ShippedFile both build
 * on InstalledDataFolder(). PrepareUserStore does no lookups of its own; the caller passes both
 * folders to it.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The running executable's path; also works before a QCoreApplication exists.
QString executablePath()
{
    // With no application object, the /proc/self/exe link is resolved instead; canonicalFilePath
    // returns an empty string when that link cannot be resolved, and ExecutableBaseName then falls
    // back to its default name.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The single name used both to check for an existing store and as the source and target of the
// sample copy.
const QString kSampleStore = QStringLiteral("Vocamo.mdb");

} // namespace

QString ExecutableOwnFolder()
{
    return QFileInfo(executablePath()).absolutePath();
}

QString ExecutableFolder()
{
    const QString home = qEnvironmentVariable("VOCAMO_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    // The installed layout is recognised only by its share folder existing; for example
    // /usr/bin/vocamo with /usr/share/vocamo present gives <GenericDataLocation>/vocamo.
    if (!InstalledDataFolder().isEmpty()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        return QDir::cleanPath(data + QLatin1Char('/') + ExecutableBaseName());
    }
    return ExecutableOwnFolder();
}

QString ExecutableBaseName()
{
    const QString name = QFileInfo(executablePath()).completeBaseName();
    // completeBaseName drops only the last suffix, so "vocamo.bin" gives "vocamo"; an empty result
    // falls back to the fixed name.
    return name.isEmpty() ? QStringLiteral("vocamo") : name;
}

QString InstalledDataFolder(const QString &executableFolder, const QString &name)
{
    const QDir bin(executableFolder);
    // Only a folder named exactly "bin" qualifies, compared case-sensitively; /opt/x/bin with name
    // vocamo gives /opt/x/share/vocamo once cleanPath resolves the "..".
    if (executableFolder.isEmpty() || name.isEmpty() || bin.dirName() != QLatin1String("bin"))
        return {};
    const QString shared =
        QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/")) + QLatin1Char('/') + name);
    // Returns empty when the folder is missing, so callers test the result with isEmpty rather
    // than checking existence again.
    return QFileInfo(shared).isDir() ? shared : QString();
}

QString InstalledDataFolder()
{
    return InstalledDataFolder(ExecutableOwnFolder(), ExecutableBaseName());
}

QString ShippedFile(const QString &name)
{
    // The order sets precedence: the override or user folder first, then the executable's own
    // folder, then the share folder. Empty folders are skipped, and only regular files match, not
    // directories.
    for (const QString &folder : {ExecutableFolder(), ExecutableOwnFolder(), InstalledDataFolder()}) {
        if (folder.isEmpty())
            continue;
        QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool PrepareUserStore(const QString &sharedFolder, const QString &userFolder, QString *error)
{
    // Stores the reason only when the caller passed an error pointer, and always yields false, so
    // each failure path is a single return.
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QDir user(userFolder);
    // mkpath also succeeds when the folder already exists, so a second start passes this step.
    if (!QDir().mkpath(userFolder))
        return fail(QStringLiteral("cannot create the folder %1").arg(userFolder));
    // Either store name counts as existing, so a user's store is never overwritten. The check
    // comes before the sample is opened, so an existing store succeeds even when no sample ships.
    if (QFileInfo::exists(user.filePath(kSampleStore))
        || QFileInfo::exists(user.filePath(QStringLiteral("Vocamo.dat"))))
        return true;

    QFile sample(QDir(sharedFolder).filePath(kSampleStore));
    if (!sample.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(sample.fileName(), sample.errorString()));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an
    // interrupted copy leaves no partial store under the real name.
    QSaveFile copy(user.filePath(kSampleStore));
    if (!copy.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(copy.fileName(), copy.errorString()));
    while (!sample.atEnd()) {
        // Copies in 1 MiB blocks. A short write ends the loop, and QSaveFile remembers the write
        // error, so commit below then fails.
        const QByteArray block = sample.read(1 << 20);
        if (block.isEmpty() && sample.error() != QFileDevice::NoError)
            break;
        if (copy.write(block) != block.size())
            break;
    }
    // Read errors are checked after the loop because an error during reading also ends it;
    // cancelWriting discards the temporary file.
    if (sample.error() != QFileDevice::NoError) {
        copy.cancelWriting();
        return fail(QStringLiteral("cannot read %1: %2").arg(sample.fileName(), sample.errorString()));
    }
    // Commit performs the rename; when it fails, no file appears under the target name.
    if (!copy.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(copy.fileName(), copy.errorString()));
    return true;
}
