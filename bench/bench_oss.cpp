// The bucket client against the reference server's bucket in this process on 127.0.0.1:
// single-part (PutObject / GetObject) and part-wise (StartUpload / StartDownload on the
// pools, 8 MiB parts) transfers of a 1 MiB and a 50 MiB object, with the throughput of each.
// Targets: the part-wise path at least as fast as the single-part path for 50 MiB, and no
// worker holding more than one part in memory (bodies stream from and to files): the
// process's peak resident size is reported before and after the transfers.

#include "oss/CloudOss.h"
#include "server/BucketStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

long PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

bool WriteRandomFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (qint64 written = 0; written < size; written += block.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const qint64 chunk = qMin<qint64>(block.size(), size - written);
        if (file.write(block.constData(), chunk) != chunk)
            return false;
    }
    return true;
}

// Runs body `runs` times; the median time in seconds, or -1 when a run failed.
double MedianSeconds(int runs, const std::function<bool()> &body)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!body())
            return -1;
        times.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Waits for a part-wise transfer to end; true when it ended well.
bool AwaitTransfer(std::atomic<int> &done, std::atomic<int> &failed, int doneBefore, int failedBefore)
{
    QElapsedTimer clock;
    clock.start();
    while (done.load() == doneBefore && failed.load() == failedBefore && clock.elapsed() < 300000)
        QThread::msleep(1);
    return done.load() > doneBefore;
}

void Report(const char *label, qint64 size, double seconds)
{
    if (seconds < 0) {
        std::printf("%-34s FAILED\n", label);
        return;
    }
    std::printf("%-34s %8.1f ms %8.1f MiB/s\n", label, seconds * 1000, double(size) / (1 << 20) / seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString error;
    const TBucketKeys keys = LoadOrIssueBucketKeys(dir.filePath(QStringLiteral("server")), &error);
    TBucketOptions options;
    options.folder = dir.filePath(QStringLiteral("server/bucket"));
    options.keys = keys;
    TBucketServer bucket(options);
    if (!dir.isValid() || !keys.isValid() || !bucket.start(QStringLiteral("127.0.0.1"), 0, {}, {}, &error)) {
        std::fprintf(stderr, "bucket: %s\n", qPrintable(error));
        return 1;
    }
    TCloudOssConfig config;
    config.BaseUrl = bucket.baseUrl();
    config.AccessKeyId = keys.KeyId;
    config.AccessKeySecret = keys.Secret;
    TCloudOss oss(config);
    std::atomic<int> uploads{0}, downloads{0}, failures{0};
    QObject::connect(&oss, &TCloudOss::UploadDone, [&] { ++uploads; });
    QObject::connect(&oss, &TCloudOss::DownloadDone, [&] { ++downloads; });
    QObject::connect(&oss, &TCloudOss::TransferFailed, [&](const QString &reason) {
        std::fprintf(stderr, "transfer failed: %s\n", qPrintable(reason));
        ++failures;
    });

    const long peakBefore = PeakResidentKiB();
    struct TCase
    {
        const char *name;
        qint64 size;
        int runs;
    };
    for (const TCase &item : {TCase{"1 MiB", qint64(1) << 20, 9}, TCase{"50 MiB", qint64(50) << 20, 3}}) {
        const QString source = dir.filePath(QStringLiteral("source.bin"));
        const QString target = dir.filePath(QStringLiteral("target.bin"));
        if (!WriteRandomFile(source, item.size)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
            return 1;
        }
        const QString key = QStringLiteral("bench/%1.bin").arg(item.size);
        char label[64];
        std::snprintf(label, sizeof(label), "%s single-part upload", item.name);
        Report(label, item.size, MedianSeconds(item.runs, [&] { return oss.PutObject(source, key); }));
        std::snprintf(label, sizeof(label), "%s part-wise upload", item.name);
        Report(label, item.size, MedianSeconds(item.runs, [&] {
                   const int done = uploads, failed = failures;
                   return oss.StartUpload(source, key) && AwaitTransfer(uploads, failures, done, failed);
               }));
        std::snprintf(label, sizeof(label), "%s single-part download", item.name);
        Report(label, item.size, MedianSeconds(item.runs, [&] { return oss.GetObject(key, target); }));
        std::snprintf(label, sizeof(label), "%s part-wise download", item.name);
        Report(label, item.size, MedianSeconds(item.runs, [&] {
                   const int done = downloads, failed = failures;
                   return oss.StartDownload(key, target) && AwaitTransfer(downloads, failures, done, failed);
               }));
    }
    const long peakAfter = PeakResidentKiB();
    std::printf("peak resident size: %ld KiB before, %ld KiB after (%+ld KiB; one part is %lld KiB)\n",
                peakBefore, peakAfter, peakAfter - peakBefore,
                static_cast<long long>(TCloudOss::kDefaultPartSize / 1024));
    return 0;
}
