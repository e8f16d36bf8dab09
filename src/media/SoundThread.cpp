/*
 * Fetches word pronunciations for a player. PlaySound hands a TSoundThread to the media, which
 * starts it. The thread holds a shared sound lock, so fetches that share one run one at a time. It
 * then either downloads an https sound into a size-capped cache file or probes a plain URL with a
 * one-byte GET, and on success asks the media to OpenAndPlay the result. Each transfer polls the
 * thread's cancel flag through libcurl's progress callback, and the answer's status is stored
 * under its own mutex for Status().
 */
#include "media/SoundThread.h"

#include "media/MarovekMedia.h"
#include "store/DataCenter.h"
#include "sync/Requests.h"
#include "sync/ServerLink.h"
#include "sync/Transport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace {

QChar AsciiUpper(QChar c)
{
    // Only ASCII a to z is raised; any other character stays as it is.
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - u'a' + u'A') : c;
}

// What one probe transfer shares with its callbacks.
struct TProbeTransfer
{
    bool BodyStarted = false;
};

// The first byte of the answer's body tells enough: the transfer stops there (a store that
// ignores the range would otherwise send the whole sound).
size_t StopAtBody(char *, size_t, size_t, void *transfer)
{
    static_cast<TProbeTransfer *>(transfer)->BodyStarted = true;
    // Returning 0 makes libcurl abort with CURLE_WRITE_ERROR; BodyStarted tells ProbeSound that
    // this stop was intended.
    return 0;
}

// Ends a transfer early once the flag (when there is one) is set.
int CancelWhenAsked(void *flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancelled = static_cast<const std::atomic<bool> *>(flag);
    // A non-zero return aborts the transfer; a null flag never cancels.
    return (cancelled && cancelled->load()) ? 1 : 0;
}

// Asks every cache on the way for a fresh answer.
TCurlList NoCacheHeaders()
{
    curl_slist *list = curl_slist_append(nullptr, "Cache-Control: no-cache");
    return TCurlList(curl_slist_append(list, "Pragma: no-cache"));
}

// What every sound request shares: a GET of address without caches that follows up to 10
// redirects over redirectProtocols, verified like the application's requests, and ends
// early once cancelled is set.
void SetSoundRequest(CURL *handle, const QByteArray &address, curl_slist *headers,
                     const char *redirectProtocols, const QByteArray &authorities, int timeoutMs,
                     const std::atomic<bool> *cancelled)
{
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "InetURL:/1.0");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols);
    SetVerifiedTransfer(handle, timeoutMs, authorities);
    // libcurl skips progress callbacks by default; turning them on is what lets CancelWhenAsked
    // run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, CancelWhenAsked);
    // The const_cast only fits the void* option; CancelWhenAsked reads the flag and never writes
    // it.
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(cancelled));
}

// What one download shares with its callbacks.
struct TDownloadTransfer
{
    QByteArray Body;
    bool TooLong = false;
};

size_t CollectSound(char *data, size_t size, size_t count, void *target)
{
    auto *transfer = static_cast<TDownloadTransfer *>(target);
    const size_t bytes = size * count;
    // The cap is checked before appending, so Body never exceeds MaxSoundBytes; returning 0 aborts
    // the transfer with a write error.
    if (transfer->Body.size() + qint64(bytes) > MaxSoundBytes) {
        transfer->TooLong = true;
        return 0;
    }
    transfer->Body.append(data, qsizetype(bytes));
    return bytes;
}

bool IsHttps(const QString &url)
{
    return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Keeps the newest SoundCacheFiles files of the cache folder.
void PruneSoundCache(const QDir &folder)
{
    // Files are sorted newest first by modification time, so entries from index SoundCacheFiles on
    // are the oldest: with a limit of N and N + 3 files, the three oldest are removed.
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Time);
    for (qsizetype i = SoundCacheFiles; i < files.size(); ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}

std::mutex &FallbackSoundLock()
{
    // This lock serialises sounds when no data centre exists; it is a function-local static, built
    // on first use.
    static std::mutex lock;
    return lock;
}

} // namespace

QString SoundUrl(const QString &word, const QString &baseUrl)
{
    // An empty word yields an empty URL, which both ProbeSound and DownloadSound reject.
    if (word.isEmpty())
        return {};
    QString result = baseUrl;
    // A slash is added only when missing; an empty base leaves a relative path.
    if (!result.isEmpty() && !result.endsWith(u'/'))
        result += u'/';
    // For "apple" under base B this builds B/KX5/English/Sound/A/apple.wav: the folder is the
    // upper-cased first character and the file is the lower-cased word, both percent-encoded.
    const QString letter(AsciiUpper(word.at(0)));
    result += QStringLiteral("KX5/English/Sound/");
    result += QString::fromLatin1(QUrl::toPercentEncoding(letter));
    result += u'/';
    result += QString::fromLatin1(QUrl::toPercentEncoding(word.toLower()));
    result += QStringLiteral(".wav");
    return result;
}

QString SoundUrl(const QString &word)
{
    TSyncClient *client = SyncClient();
    // Without a sync client the base is empty and the URL is relative.
    return SoundUrl(word, client ? client->Link().SoundUrl() : QString());
}

TSoundProbe ProbeSound(const QString &url, const QString &caFile, int timeoutMs,
                       const std::atomic<bool> *cancelled)
{
    TSoundProbe probe;
    if (url.isEmpty())
        return probe;
    TCurl curl = NewCurl();
    if (!curl)
        return probe;
    const TCurlList headers = NoCacheHeaders();
    const QByteArray address = url.toUtf8();
    TProbeTransfer transfer;
    CURL *handle = curl.get();
    // Probes may follow redirects over either http or https.
    SetSoundRequest(handle, address, headers.get(), "http,https", caFile.toLocal8Bit(), timeoutMs, cancelled);
    // The first byte is enough: stores that refuse HEAD still answer a GET of it.
    curl_easy_setopt(handle, CURLOPT_RANGE, "0-0");
    curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, StopAtBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    const CURLcode result = curl_easy_perform(handle);
    // A write error counts as success only when StopAtBody caused it after the body began; a
    // cancel, timeout or connection failure leaves Status empty.
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && transfer.BodyStarted))
        return probe;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // The first byte of a sound that is there comes as partial content.
    if (status == 206)
        status = 200;
    // A status of 0 means no answer arrived; Status keeps at most 10 characters.
    if (status > 0)
        probe.Status = QString::number(status).left(10);
    return probe;
}

TSoundDownload DownloadSound(const QString &url, const QString &caFile, int timeoutMs,
                             const std::atomic<bool> *cancelled)
{
    TSoundDownload download;
    // Only https sources are downloaded; any other URL returns an empty download.
    if (!IsHttps(url))
        return download;
    TCurl curl = NewCurl();
    if (!curl)
        return download;
    const TCurlList headers = NoCacheHeaders();
    const QByteArray address = url.toUtf8();
    TDownloadTransfer transfer;
    CURL *handle = curl.get();
    // A verified sound never comes back over plain http.
    SetSoundRequest(handle, address, headers.get(), "https", caFile.toLocal8Bit(), timeoutMs, cancelled);
    // libcurl refuses a body that is announced as larger than the cap; CollectSound catches one
    // that grows past it unannounced.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxSoundBytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CollectSound);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    // Any failure, including a cancel or the size cap, returns with both Status and FileName
    // empty.
    if (curl_easy_perform(handle) != CURLE_OK)
        return download;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status > 0)
        download.Status = QString::number(status).left(10);
    // Only a 200 with a body is cached; since redirects are followed, this is the final answer's
    // status.
    if (status != 200 || transfer.Body.isEmpty())
        return download;

    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                      + QStringLiteral("/sounds"));
    if (!folder.mkpath(QStringLiteral(".")))
        return download;
    // The name is the hex MD5 of the URL, so fetching the same URL again overwrites its own file
    // rather than adding one.
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(address, QCryptographicHash::Md5).toHex());
    const QString fileName = folder.filePath(name + QStringLiteral(".wav"));
    // QSaveFile replaces fileName only on commit, so a failed write leaves any earlier copy
    // intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(transfer.Body) != transfer.Body.size()
        || !file.commit())
        return download;
    // The new file is the newest one, so pruning keeps it.
    PruneSoundCache(folder);
    download.FileName = fileName;
    return download;
}

TSoundThread::TSoundThread(TBasicMedia *media, QString url, std::mutex &lock, QString caFile)
    : m_media(media), m_url(std::move(url)), m_lock(lock), m_caFile(std::move(caFile))
{}

TSoundThread::~TSoundThread()
{
    Cancel();
    wait();
}

QString TSoundThread::Status() const
{
    std::lock_guard lock(m_statusMutex);
    return m_status;
}

void TSoundThread::run()
{
    // The shared lock is held for the whole fetch, so threads given the same lock fetch one after
    // another; one cancelled while it waits here returns without fetching.
    std::lock_guard soundLock(m_lock);
    if (m_cancelled)
        return;
    if (IsHttps(m_url)) {
        // A download gets 15000 ms, against the probe's 5000.
        const TSoundDownload download = DownloadSound(m_url, m_caFile, 15000, &m_cancelled);
        {
            // Status() can read this from another thread while the fetch runs, hence
            // m_statusMutex.
            std::lock_guard lock(m_statusMutex);
            m_status = download.Status;
        }
        // m_cancelled is checked again after the transfer, so a cancel during the fetch skips
        // playback even when the fetch succeeded.
        if (!download.FileName.isEmpty() && !m_cancelled && m_media)
            m_media->OpenAndPlay(download.FileName);
        return;
    }
    const TSoundProbe probe = ProbeSound(m_url, m_caFile, 5000, &m_cancelled);
    {
        std::lock_guard lock(m_statusMutex);
        m_status = probe.Status;
    }
    if (probe.Playable() && !m_cancelled && m_media)
        m_media->OpenAndPlay(m_url);
}

void PlaySound(TBasicMedia *media, const QString &url, std::mutex &lock)
{
    if (!media)
        return;
    TSyncClient *client = SyncClient();
    // The CA file is read at call time; without a sync client it is empty.
    const QString caFile = client ? client->Link().CaFile() : QString();
    // The media starts the thread at once and keeps it until it is joined.
    media->AdoptSoundThread(std::make_unique<TSoundThread>(media, url, lock, caFile));
}

void PlaySound(TBasicMedia *media, const QString &url)
{
    TDataCenter *centre = DataCenter();
    // The data centre's SoundLock is shared by all its sounds; without a data centre, one
    // process-wide fallback lock serialises them.
    PlaySound(media, url, centre ? centre->SoundLock : FallbackSoundLock());
}

bool PronounceWord(TBasicMedia *media, const QString &sourceName)
{
    // Nothing is fetched without an audio device. true only means a fetch was started, not that
    // anything played.
    if (!media || sourceName.isEmpty() || !HasDefaultAudioOutput())
        return false;
    PlaySound(media, SoundUrl(sourceName));
    return true;
}
