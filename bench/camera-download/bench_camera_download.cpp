// Times the Rillcam download (CXWMediaDownload: HTTP GETs one file after the other, each written to
// a temporary file and renamed, videos with their track rotation reset) of about 1 GB of files from
// the camera simulator (gv-camera-sim, a child process on loopback), beside curl fetching the same
// files over one kept-alive connection into the same folder in the same run. Each round times both,
// in alternating order, each after a sync so that neither writes back the other's files; prints the
// median MB/s of each and the median [min-max] of the per-round ratios download / curl (the machine
// may be busy with other work: the rounds even that out). The client reports a file only once it is
// on the disk, so curl's time ends when its files are synced too; the ratio against curl leaving
// them in the page cache is printed beside it.
//
// Usage: bench_camera_download [total MB] [files] [rounds]
//        defaults 1024, 48 and 5: four fifths photos, the rest videos, all of one size
#include "benchpairs.h"
#include "camerasimulatorprocess.h"
#include "communication/peeraddress.h"
#include "families/rillcam/vexatables.h"
#include "families/rillcam/xwmediadownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using Gv::Simulators::CameraSimulator;
using Gv::Simulators::CameraSimulatorProcess;
using Ryn::Multimedia::CRemoteFileInfo;
using Ryn::Multimedia::CXWMediaDownload;

namespace {

struct CameraFile
{
    QString path; // on the camera
    QString name;
    qint64 size = 0;
    bool video = false;
};

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        total += info.size();
    return total;
}

// Seconds, or a negative value when the download failed or left other bytes than expected.
double runDownload(const QVector<CameraFile> &files, const QString &folder, qint64 expected)
{
    QVector<CRemoteFileInfo> infos;
    QVector<QString> targets;
    for (const CameraFile &file : files) {
        infos << CRemoteFileInfo(file.name, Ryn::Communication::vexaFileUrl(file.path), QDateTime::currentDateTime(),
                                 file.size,
                                 file.video ? Ryn::RemoteMediaTypes::FileTypeVideo : Ryn::RemoteMediaTypes::FileTypePhoto);
        targets << folder + QLatin1Char('/') + file.name;
    }
    CXWMediaDownload download(infos, targets);
    QEventLoop loop;
    QObject::connect(&download, &CXWMediaDownload::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    download.start();
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (download.result() != CXWMediaDownload::ResultSuccess || folderBytes(folder) != expected) {
        std::fprintf(stderr, "download failed: result %d, %lld bytes\n", download.result(),
                     static_cast<long long>(folderBytes(folder)));
        return -1;
    }
    return seconds;
}

double runCurl(const QString &curl, const QVector<CameraFile> &files, const QString &baseUrl, const QString &folder,
               qint64 expected, double *unsyncedSeconds)
{
    QStringList arguments{QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--fail")};
    for (const CameraFile &file : files) {
        arguments << QStringLiteral("-o") << folder + QLatin1Char('/') + file.name
                  << baseUrl + QString::fromUtf8(QUrl::toPercentEncoding(file.path, "/"));
    }
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(curl, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (folderBytes(folder) != expected) {
        std::fprintf(stderr, "curl left %lld bytes\n", static_cast<long long>(folderBytes(folder)));
        return -1;
    }
    // The client reports a file only once it is on the disk: curl's files get there too.
    const double synced = GvBench::syncSeconds(folder);
    if (synced < 0)
        return -1;
    if (unsyncedSeconds)
        *unsyncedSeconds = seconds;
    return seconds + synced;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 totalMb = args.size() > 1 ? args.at(1).toLongLong() : 1024;
    const int fileCount = args.size() > 2 ? args.at(2).toInt() : 48;
    const int rounds = args.size() > 3 ? args.at(3).toInt() : 5;
    if (totalMb <= 0 || fileCount <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_camera_download [total MB] [files] [rounds]\n");
        return 2;
    }
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        std::fprintf(stderr, "curl is not installed\n");
        return 2;
    }

    CameraSimulator::Options options;
    options.loginMode = CameraSimulator::LoginMode::Optional;
    options.videos = qMax(1, fileCount / 5);
    options.photos = fileCount - options.videos;
    options.media.minimumFileBytes = totalMb * 1048576 / fileCount;
    options.media.videoRotation = 90;
    CameraSimulatorProcess camera;
    QString error;
    if (!camera.start(options, 300000, &error)) {
        std::fprintf(stderr, "camera simulator: %s\n", qPrintable(error));
        return 1;
    }
    Ryn::Communication::CPeerAddress::setPeerMap(camera.peerMap());

    QVector<CameraFile> files;
    qint64 totalBytes = 0;
    for (const QJsonValue &value : camera.admin(QStringLiteral("state")).value(QStringLiteral("files")).toArray()) {
        const QJsonObject object = value.toObject();
        CameraFile file;
        file.path = object.value(QStringLiteral("path")).toString();
        file.name = object.value(QStringLiteral("name")).toString();
        file.size = qint64(object.value(QStringLiteral("size")).toDouble());
        file.video = object.value(QStringLiteral("format")).toString() == QLatin1String("MP4");
        totalBytes += file.size;
        files << file;
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "the camera lists no files\n");
        return 1;
    }
    const double megabytes = totalBytes / 1e6;
    std::printf("camera download: %d files, %.0f MB, %d rounds\n", int(files.size()), megabytes, rounds);

    GvBench::PairedFigure rate;
    GvBench::PairedFigure unsyncedRate;
    for (int round = 0; round < rounds; ++round) {
        double clientRate = -1;
        double curlRate = -1;
        double curlUnsyncedRate = -1;
        for (int turn = 0; turn < 2; ++turn) {
            const bool curlTurn = (turn == 0) != GvBench::measuredFirst(round);
            QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/gv-bench-camera-XXXXXX"));
            // Nothing the other side wrote is left to write back while this one runs.
            ::sync();
            double unsynced = -1;
            const double seconds = curlTurn ? runCurl(curl, files, camera.baseUrl(), folder.path(), totalBytes, &unsynced)
                                            : runDownload(files, folder.path(), totalBytes);
            if (seconds <= 0)
                return 1;
            (curlTurn ? curlRate : clientRate) = megabytes / seconds;
            if (curlTurn) {
                curlUnsyncedRate = megabytes / unsynced;
                std::printf("pair %d curl     %8.1f MB/s with its files synced, %.1f MB/s left in the page cache\n",
                            round + 1, megabytes / seconds, curlUnsyncedRate);
            } else {
                std::printf("pair %d download %8.1f MB/s\n", round + 1, megabytes / seconds);
            }
            std::fflush(stdout);
        }
        rate.add(clientRate, curlRate);
        unsyncedRate.add(clientRate, curlUnsyncedRate);
    }
    std::printf("medians of %d alternating pairs: download %.1f MB/s, curl %.1f MB/s; ratio download / curl %s "
                "(median [min-max] of the per-pair ratios)\n",
                rate.pairs(), rate.medianMeasured(), rate.medianBare(), qPrintable(rate.ratioText()));
    std::printf("against curl leaving its files in the page cache: curl %.1f MB/s, ratio %s\n%s\n",
                unsyncedRate.medianBare(), qPrintable(unsyncedRate.ratioText()), qPrintable(GvBench::loadAverageText()));
    return 0;
}
