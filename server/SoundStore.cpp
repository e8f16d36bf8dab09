#include "server/SoundStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <espeak-ng/speak_lib.h>
#include <httplib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int MaxWordLength = 64;

// espeak-ng keeps global state: one initialisation per process, every use under this lock.
std::mutex &SynthLock()
{
    static std::mutex lock;
    return lock;
}

int InitialisedRate()
{
    // Called under SynthLock(); 0 when the synthesiser (or its voice data) is missing.
    static int rate = [] {
        const int sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (sampleRate <= 0)
            return 0;
        if (espeak_SetVoiceByName("en") != EE_OK)
            return 0;
        return sampleRate;
    }();
    return rate;
}

int Collect(short *samples, int count, espeak_EVENT *events)
{
    if (samples && count > 0 && events && events->user_data) {
        auto *target = static_cast<std::vector<short> *>(events->user_data);
        target->insert(target->end(), samples, samples + count);
    }
    return 0;
}

void PutLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void PutLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

QByteArray WaveFile(const std::vector<short> &samples, int sampleRate)
{
    const quint32 dataBytes = quint32(samples.size() * sizeof(short));
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF");
    PutLe32(out, 36 + dataBytes);
    out.append("WAVE");
    out.append("fmt ");
    PutLe32(out, 16);
    PutLe16(out, 1); // PCM
    PutLe16(out, 1); // mono
    PutLe32(out, quint32(sampleRate));
    PutLe32(out, quint32(sampleRate) * 2); // bytes per second
    PutLe16(out, 2);                       // block align
    PutLe16(out, 16);                      // bits per sample
    out.append("data");
    PutLe32(out, dataBytes);
    for (short sample : samples)
        PutLe16(out, quint16(sample));
    return out;
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

TSoundStore::TSoundStore(QString cacheDir, TKnownWord known, qint64 capBytes)
    : m_cacheDir(std::move(cacheDir)), m_known(std::move(known)), m_capBytes(std::max<qint64>(capBytes, 1))
{}

// The sounds cached by an earlier run count too, oldest (by modification time) first.
void TSoundStore::loadCache()
{
    if (m_cacheLoaded)
        return;
    m_cacheLoaded = true;
    QList<QFileInfo> files;
    QDirIterator it(m_cacheDir, {QStringLiteral("*.wav")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.append(it.fileInfo());
    }
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    for (const QFileInfo &file : std::as_const(files))
        use(file.filePath(), file.size());
    evict();
}

void TSoundStore::use(const QString &path, qint64 size)
{
    Cached &entry = m_cached[path];
    m_cachedBytes += size - entry.size;
    entry.size = size;
    entry.lastUse = ++m_clock;
}

void TSoundStore::evict()
{
    while (m_cachedBytes > m_capBytes && !m_cached.isEmpty()) {
        auto oldest = m_cached.begin();
        for (auto it = m_cached.begin(); it != m_cached.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        QFile::remove(oldest.key());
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
    return m_cacheDir + u'/' + word.front().toUpper() + u'/' + word + QStringLiteral(".wav");
}

QByteArray TSoundStore::Synthesise(const QString &text, const QString &voice)
{
    QString spoken = text;
    spoken.remove(QStringLiteral("kkkk"));
    spoken = spoken.trimmed();
    if (spoken.isEmpty())
        return {};
    const QByteArray utf8 = spoken.toUtf8();
    std::vector<short> samples;
    std::lock_guard lock(SynthLock());
    const int rate = InitialisedRate();
    if (rate <= 0)
        return {};
    if (!voice.isEmpty() && espeak_SetVoiceByName(voice.toLatin1().constData()) != EE_OK)
        return {};
    espeak_SetSynthCallback(Collect);
    const espeak_ERROR result = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, &samples);
    if (result == EE_OK)
        espeak_Synchronize();
    // The next caller gets the plain voice again.
    if (!voice.isEmpty())
        espeak_SetVoiceByName("en");
    if (result != EE_OK)
        return {};
    if (samples.empty())
        return {};
    return WaveFile(samples, rate);
}

QByteArray TSoundStore::Sound(const QString &letter, const QString &name)
{
    if (!IsPlainWord(name) || letter.size() != 1 || !IsAsciiLetter(letter.front())
        || letter.front() != name.front().toUpper())
        return {};
    if (m_known && !m_known(name.toLower()))
        return {};
    const QString path = CachePath(name);
    std::lock_guard lock(m_cacheMutex);
    loadCache();
    QFile cached(path);
    if (cached.open(QIODevice::ReadOnly)) {
        QByteArray wave = cached.readAll();
        use(path, wave.size());
        return wave;
    }
    QByteArray wave = Synthesise(name);
    if (wave.isEmpty())
        return {};
    // Written whole or not at all, so a half-written file is never served.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(wave) == wave.size() && file.commit()) {
        use(path, wave.size());
        evict();
    }
    return wave;
}

void RegisterSoundStore(httplib::Server &server, const QString &cacheDir, TSoundStore::TKnownWord known,
                        qint64 capBytes)
{
    auto store = std::make_shared<TSoundStore>(cacheDir, std::move(known), capBytes);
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
