/*
 * Serves word pronunciations from a disk cache and synthesises a sound on a miss. Sound() checks
 * the letter and name against the word rules and the known-word filter before any path is built.
 * Then, under m_cacheMutex, it loads the cache index once and either reads the cached file or
 * synthesises it and writes it whole. The index maps each path to its size and a use stamp from a
 * counter; use() updates it and evict() deletes the least recently used files until the total is
 * within the cap. RegisterSoundStore puts one shared store behind an HTTP route.
 */
#include "server/SoundStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>

#include <httplib.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int MaxWordLength = 64;

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

TSoundStore::TSoundStore(QString cacheDir, TKnownWord known, qint64 capBytes, TVoice voice)
    : m_cacheDir(std::move(cacheDir)), m_known(std::move(known)), m_capBytes(std::max<qint64>(capBytes, 1)),
      m_voice(voice)
{}

// The sounds cached by an earlier run count too, oldest (by modification time) first.
void TSoundStore::loadCache()
{
    if (m_cacheLoaded)
        return;
    // The flag is set before the scan, so the folder is scanned at most once per store, even when
    // the scan finds nothing.
    m_cacheLoaded = true;
    QList<QFileInfo> files;
    QDirIterator it(m_cacheDir, {QStringLiteral("*.wav")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.append(it.fileInfo());
    }
    // The files are stamped in order of age, so earlier files get smaller stamps and are evicted
    // first. The evict() after the loop trims a leftover cache that exceeds the current cap.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    for (const QFileInfo &file : std::as_const(files))
        use(file.filePath(), file.size());
    evict();
}

void TSoundStore::use(const QString &path, qint64 size)
{
    Cached &entry = m_cached[path];
    // A new path starts at size 0 and adds its full size. A path seen before adds only the
    // difference, so rewriting a file never counts it twice.
    m_cachedBytes += size - entry.size;
    entry.size = size;
    entry.lastUse = ++m_clock;
}

void TSoundStore::evict()
{
    // Each removal scans every entry for the smallest stamp.
    while (m_cachedBytes > m_capBytes && !m_cached.isEmpty()) {
        auto oldest = m_cached.begin();
        for (auto it = m_cached.begin(); it != m_cached.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        QFile::remove(oldest.key());
        // The bytes are subtracted even if the file could not be removed.
        m_cachedBytes -= oldest->size;
        m_cached.erase(oldest);
    }
}

qint64 TSoundStore::CachedBytes()
{
    std::lock_guard lock(m_cacheMutex);
    loadCache();
    return m_cachedBytes;
}

bool TSoundStore::IsPlainWord(const QString &name)
{
    // Example: "ice cream" passes. " ice" fails on its first character, "ice " on its last, and
    // "ice  cream" on the second blank, which follows a blank.
    if (name.isEmpty() || name.size() > MaxWordLength || !IsAsciiLetter(name.front()) || name.back() == u' ')
        return false;
    QChar previous;
    for (QChar c : name) {
        const bool allowed = IsAsciiLetter(c) || c == u'\'' || c == u'-' || (c == u' ' && previous != u' ');
        if (!allowed)
            return false;
        previous = c;
    }
    return true;
}

QString TSoundStore::CachePath(const QString &name) const
{
    const QString word = name.toLower();
    // Example: "Apple" maps to <cacheDir>/A/apple.wav. The name must not be empty, since front()
    // is read.
    return m_cacheDir + u'/' + word.front().toUpper() + u'/' + word + QStringLiteral(".wav");
}

QByteArray TSoundStore::Synthesise(const QString &text, TVoice voice)
{
    QString spoken = text;
    // Every occurrence of the marker is removed before speaking.
    spoken.remove(QStringLiteral("kkkk"));
    const TSpeech speech = Speak(spoken, voice);
    if (speech.samples.empty())
        return {};
    return WaveFile(speech);
}

QByteArray TSoundStore::Sound(const QString &letter, const QString &name)
{
    // The folder must be the name's first letter in upper case: "A" with "apple" or "Apple"
    // passes, and "a" with "apple" fails.
    if (!IsPlainWord(name) || letter.size() != 1 || !IsAsciiLetter(letter.front())
        || letter.front() != name.front().toUpper())
        return {};
    // With no filter set, every plain word may be said.
    if (m_known && !m_known(name.toLower()))
        return {};
    const QString path = CachePath(name);
    std::lock_guard lock(m_cacheMutex);
    loadCache();
    QFile cached(path);
    if (cached.open(QIODevice::ReadOnly)) {
        QByteArray wave = cached.readAll();
        // A hit refreshes the file's stamp, so it moves to the back of the eviction order.
        use(path, wave.size());
        return wave;
    }
    // Synthesis runs while the cache lock is held, so concurrent misses wait on one another.
    QByteArray wave = Synthesise(name, m_voice);
    if (wave.isEmpty())
        return {};
    // Written whole or not at all, so a half-written file is never served.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // If the write fails, the sound is still returned but is not indexed, and it is synthesised
    // again on the next request.
    if (file.open(QIODevice::WriteOnly) && file.write(wave) == wave.size() && file.commit()) {
        use(path, wave.size());
        evict();
    }
    return wave;
}

void RegisterSoundStore(httplib::Server &server, const QString &cacheDir, TSoundStore::TKnownWord known,
                        qint64 capBytes, TVoice voice)
{
    auto store = std::make_shared<TSoundStore>(cacheDir, std::move(known), capBytes, voice);
    // Capture 1 takes any prefix, 2 the folder letter and 3 the name. Neither of the last two can
    // contain a slash, and Sound() applies the word rules after that.
    server.Get(R"((.*)/KX5/English/Sound/([^/]+)/([^/]+)\.wav)",
               [store](const httplib::Request &request, httplib::Response &response) {
                   const QString letter = QString::fromStdString(request.matches[2].str());
                   const QString name = QString::fromStdString(request.matches[3].str());
                   const QByteArray wave = store->Sound(letter, name);
                   if (wave.isEmpty()) {
                       response.status = 404;
                       return;
                   }
                   response.status = 200;
                   response.set_header("Cache-Control", "no-cache");
                   response.set_content(wave.constData(), size_t(wave.size()), "audio/wav");
               });
}
