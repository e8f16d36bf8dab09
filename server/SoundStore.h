#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "server/Voice.h"

#include <functional>
#include <mutex>

namespace httplib {
class Server;
}

// The sound store: word pronunciations as WAV files, said by one voice (server/Voice.h) on
// first request and kept in a cache folder. Only the words `known` accepts (the server's content;
// given the word in lower case) are said. The cache holds at most `capBytes`; past that the
// sounds used least recently are removed. Thread-safe (the synthesiser is one per process
// and runs under its own lock).
class TSoundStore
{
public:
    using TKnownWord = std::function<bool(const QString &word)>;
    static constexpr qint64 kDefaultCapBytes = 256LL * 1024 * 1024;

    explicit TSoundStore(QString cacheDir, TKnownWord known = {}, qint64 capBytes = kDefaultCapBytes,
                         TVoice voice = TVoice::Male);

    // The WAV file of the sound addressed by letter (the folder: the word's first letter in
    // upper case) and name (the word as it appears in the file name, without ".wav"); empty
    // when the name is not a plain word, does not belong in that folder, or cannot be said.
    QByteArray Sound(const QString &letter, const QString &name);
    // Where the sound of a plain word is cached.
    QString CachePath(const QString &name) const;

    // A plain word: 1 to 64 ASCII letters, apostrophes, hyphens and single inner blanks,
    // starting with a letter. Nothing else ever reaches the file system.
    static bool IsPlainWord(const QString &name);
    // Speech for text (the marker "kkkk" is not spoken) as a complete RIFF/WAVE file of
    // 16-bit mono PCM (a 44-byte header, then the samples); empty when the synthesiser is
    // missing or says nothing.
    static QByteArray Synthesise(const QString &text, TVoice voice = TVoice::Male);

    // The bytes the cache holds now.
    qint64 CachedBytes();

private:
    struct Cached
    {
        qint64 size = 0;
        quint64 lastUse = 0;
    };
    void loadCache();
    void use(const QString &path, qint64 size);
    void evict();

    QString m_cacheDir;
    TKnownWord m_known;
    qint64 m_capBytes;
    std::mutex m_cacheMutex;
    bool m_cacheLoaded = false;
    QHash<QString, Cached> m_cached; // path -> size and last use
    qint64 m_cachedBytes = 0;
    quint64 m_clock = 0;
    TVoice m_voice;
};

// Serves GET (and HEAD) <any prefix>/KX5/English/Sound/<L>/<word>.wav from a sound store
// on cacheDir: 200 with "audio/wav", 404 for anything it cannot say or does not know. The
// store lives as long as the server's handlers.
void RegisterSoundStore(httplib::Server &server, const QString &cacheDir, TSoundStore::TKnownWord known = {},
                        qint64 capBytes = TSoundStore::kDefaultCapBytes, TVoice voice = TVoice::Male);
