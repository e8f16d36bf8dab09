#include "media/SoundThread.h"

#include "media/MarovekMedia.h"
#include "store/DataCenter.h"
#include "sync/Requests.h"
#include "sync/ServerLink.h"
#include "sync/Transport.h"

#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace {

QChar AsciiUpper(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - u'a' + u'A') : c;
}

// What one probe transfer shares with its callbacks.
struct TProbeTransfer
{
    const std::atomic<bool> *Cancelled = nullptr;
    bool BodyStarted = false;
};

// The first byte of the answer's body tells enough: the transfer stops there (a store that
// ignores the range would otherwise send the whole sound).
size_t StopAtBody(char *, size_t, size_t, void *transfer)
{
    static_cast<TProbeTransfer *>(transfer)->BodyStarted = true;
    return 0;
}

int Progress(void *transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const std::atomic<bool> *flag = static_cast<const TProbeTransfer *>(transfer)->Cancelled;
    return (flag && flag->load()) ? 1 : 0;
}

std::mutex &FallbackSoundLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

QString SoundUrl(const QString &word, const QString &baseUrl)
{
    if (word.isEmpty())
        return {};
    QString result = baseUrl;
    if (!result.isEmpty() && !result.endsWith(u'/'))
        result += u'/';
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
    curl_slist *list = curl_slist_append(nullptr, "Cache-Control: no-cache");
    list = curl_slist_append(list, "Pragma: no-cache");
    TCurlList headers(list);

    const QByteArray address = url.toUtf8();
    const QByteArray authorities = caFile.toLocal8Bit();
    TProbeTransfer transfer{cancelled};
    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "InetURL:/1.0");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // GET of the first byte: stores that refuse HEAD still answer it.
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_RANGE, "0-0");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    SetVerifiedTransfer(handle, timeoutMs, authorities);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, StopAtBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && transfer.BodyStarted))
        return probe;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // The first byte of a sound that is there comes as partial content.
    if (status == 206)
        status = 200;
    if (status > 0)
        probe.Status = QString::number(status).left(10);
    return probe;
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
    std::lock_guard soundLock(m_lock);
    if (m_cancelled)
        return;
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
    const QString caFile = client ? client->Link().CaFile() : QString();
    media->AdoptSoundThread(std::make_unique<TSoundThread>(media, url, lock, caFile));
}

void PlaySound(TBasicMedia *media, const QString &url)
{
    TDataCenter *centre = DataCenter();
    PlaySound(media, url, centre ? centre->SoundLock : FallbackSoundLock());
}

bool PronounceWord(TBasicMedia *media, const QString &sourceName)
{
    if (!media || sourceName.isEmpty() || !HasDefaultAudioOutput())
        return false;
    PlaySound(media, SoundUrl(sourceName));
    return true;
}
