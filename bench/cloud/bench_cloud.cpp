// Times the cloud client's project upload and download of about 1 GB of media through the cloud
// simulator (gv-cloud-sim, a child process on loopback), beside curl sending the same requests to the
// same simulator in the same run: the same whole-file and multipart bodies, signed the same way (the
// signed headers are computed here beforehand), one request at a time over one kept-alive connection,
// and the same webdav downloads. Each round times all four, the side that goes first in each phase
// alternating from round to round; prints the median MB/s of each and the median [min-max] of the
// per-round ratios client / curl (the machine may be busy with other work: the rounds even that out).
// The client reports a downloaded file only once it is on the disk, so curl's download time ends
// when its files are synced too; the ratio against curl leaving them in the page cache is printed
// beside it. Last in each round, one new photo goes into the project that is now on the cloud: the
// client's time from the start of that upload until the simulator receives the photo's request (all
// it does before: the upload road, the listing, the walk of the project and its upload record) is
// set against curl sending that photo alone.
//
// Usage: bench_cloud [total MB] [photo MB] [rounds]
//        defaults 1000, 4 and 5: photos of 4 MB, sent whole, make up four fifths, two videos sent in
//        4 MiB parts the rest
#include "benchpairs.h"
#include "cloudsimulatorprocess.h"
#include "networkrequestbodybuilder.h"
#include "networkrequestbuilder.h"
#include "queltowebapi.h"
#include "queltoweblibrary.h"
#include "webconstants.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <unistd.h>
#include <cstdio>

using namespace Quelto::Web;
namespace Xml = Quelto::Web::Constants::Xml;
namespace Route = Quelto::Web::Constants::Route;

namespace {

const qint64 PartSize = 4194304;
const QString ClientId = QStringLiteral("bench-client");
const QString SecretKey = QStringLiteral("bench-secret-key");

QString projectId(int round)
{
    return QStringLiteral("3f6c2a10-5b7e-4d21-9c8f-1a2b3c4d5e%1").arg(round, 2, 10, QLatin1Char('0'));
}

QString clientBucket(int round)
{
    return QStringLiteral("bench-client-%1").arg(round);
}

struct MediaFile
{
    QString path;  // local
    QString key;   // in the bucket
    qint64 size = 0;
};

// The simulator and the work folder of the run, taken down also when the run gives up.
Gv::Simulators::CloudSimulatorProcess *s_simulator = nullptr;
QTemporaryDir *s_work = nullptr;

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_cloud: %s\n", qPrintable(message));
    if (s_simulator)
        s_simulator->stop();
    if (s_work)
        s_work->remove();
    std::exit(1);
}

void writeRandomFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        die(QStringLiteral("cannot write ") + path);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        file.write(block.constData(), qMin<qint64>(block.size(), size - written));
    }
}

// The signed headers of one storage request, as curl config lines.
QString curlHeaders(NetworkRequestBuilder &builder, const QString &route, RequestMethod method, bool download)
{
    builder.initializeServiceRequest(route).usingMethod(method).withAuthHeader();
    if (download)
        builder.withParam(QStringLiteral("download"), QStringLiteral("true"));
    const QNetworkRequest request = builder;
    QString lines = QStringLiteral("url = \"%1\"\n").arg(request.url().toString(QUrl::FullyEncoded));
    for (const QByteArray &name : request.rawHeaderList())
        lines += QStringLiteral("header = \"%1: %2\"\n").arg(QString::fromLatin1(name), QString::fromLatin1(request.rawHeader(name)));
    return lines;
}

QByteArray putFileBody(const QString &bucket, const QString &key, const QByteArray &content)
{
    return NetworkRequestBodyBuilder()
        .startElement(Xml::UPLOAD_FILE_REQUEST, Xml::NAMESPACE_SERVICE)
        .addElement(Xml::BUCKET_NAME, bucket.toUtf8())
        .addElement(Xml::INPUT_FILE_ARRAY, content.toBase64())
        .addElement(Xml::OUTPUT_FILE_PATH, key.toUtf8())
        .addElement(Xml::PROJECT_FOLDER_NAME, QByteArray())
        .generate();
}

// Starts a multipart upload for curl's run with a request of its own; returns its id.
QString initMultipart(NetworkRequestBuilder &builder, const QString &bucket, const QString &key)
{
    builder.initializeServiceRequest(Route::MULTIPART_UPLOAD_INIT).usingMethod(RequestMethodPut).withAuthHeader();
    const QByteArray body = NetworkRequestBodyBuilder()
                                .startElement(Xml::UPLOAD_MULIT_INIT_REQUEST, Xml::NAMESPACE_SERVICE)
                                .addElement(Xml::BUCKET_NAME, bucket.toUtf8())
                                .addElement(Xml::OUTPUT_FILE_PATH, key.toUtf8())
                                .generate();
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.put(builder, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("<(?:\\w+:)?MultipartUploadId>([^<]+)<")).match(QString::fromUtf8(reply->readAll()));
    reply->deleteLater();
    if (!match.hasMatch())
        die(QStringLiteral("the simulator started no multipart upload for curl"));
    return match.captured(1);
}

// Runs one curl for every request of the configuration, each after the one before.
double runCurl(const QString &configPath, QString config)
{
    // "next" separates requests; one after the last would start an empty one.
    if (config.endsWith(QLatin1String("next\n")))
        config.chop(5);
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        die(QStringLiteral("cannot write the curl configuration"));
    file.close();
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("--silent"), QStringLiteral("--show-error"),
                                        QStringLiteral("--config"), configPath});
    if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        die(QStringLiteral("curl failed (exit %1)").arg(curl.exitCode()));
    return timer.elapsed() / 1000.0;
}

QString curlEntry(const QString &caPath)
{
    return QStringLiteral("cacert = \"%1\"\nhttp1.1\nfail\nheader = \"Expect:\"\n").arg(caPath);
}

template<typename Signal>
double waitFor(QueltoWebApi &api, Signal finished, uint id, const QElapsedTimer &timer)
{
    bool done = false;
    Error error = ErrorNone;
    QEventLoop loop;
    QObject::connect(&api, finished, &loop, [&](uint finishedId) {
        if (finishedId == id) {
            done = true;
            loop.quit();
        }
    });
    QObject::connect(&api, &QueltoWebApi::errorOccurred, &loop, [&](Error e) {
        error = e;
        loop.quit();
    });
    loop.exec();
    if (!done)
        die(QStringLiteral("the client's transfer failed with error %1").arg(int(error)));
    return timer.elapsed() / 1000.0;
}

struct Phases
{
    double clientUpload = 0;
    double curlUpload = 0;
    double clientDownload = 0;
    double curlDownload = 0;
    double curlDownloadUnsynced = 0;
    double clientNewPhotoFirstByte = 0;
    double curlNewPhoto = 0;
};

// When the simulator began to receive the putFile of this key (seconds since the epoch), or -1.
double putFileReceivedAt(Gv::Simulators::CloudSimulatorProcess &sim, const QString &key)
{
    const QJsonArray log = sim.requestLog(0, QStringLiteral("putFile"));
    for (const QJsonValue &entry : log) {
        const QJsonObject record = entry.toObject();
        bool named = false;
        for (const QJsonValue &element : record.value(QStringLiteral("xmlElements")).toArray()) {
            const QJsonArray pair = element.toArray();
            named = named || (pair.at(0).toString() == QLatin1String("OutputFilePath") && pair.at(1).toString() == key);
        }
        if (!named)
            continue;
        const QDateTime at = QDateTime::fromString(record.value(QStringLiteral("receivedAt")).toString(), Qt::ISODateWithMs);
        return at.isValid() ? at.toMSecsSinceEpoch() / 1000.0 : -1;
    }
    return -1;
}

void verifyDownload(const QString &folder, const QList<MediaFile> &media, const char *who)
{
    for (const MediaFile &file : media) {
        if (QFileInfo(folder + QLatin1Char('/') + file.key).size() != file.size)
            die(QStringLiteral("%1's download of %2 is incomplete").arg(QLatin1String(who), file.key));
    }
    QDir(folder).removeRecursively();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench_cloud"));
    // The figures only: no debug lines of the libraries in between.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QStringList args = app.arguments();
    const qint64 totalBytes = qint64(args.value(1, QStringLiteral("1000")).toDouble() * 1e6);
    const qint64 photoBytes = qint64(args.value(2, QStringLiteral("4")).toDouble() * 1e6);
    const int rounds = args.value(3, QString::number(GvBench::DefaultPairs)).toInt();
    if (totalBytes <= 0 || photoBytes <= 0 || photoBytes > PartSize || rounds < 1)
        die(QStringLiteral("usage: bench_cloud [total MB] [photo MB, at most 4.19] [rounds]"));

    QTemporaryDir work;
    if (!work.isValid())
        die(QStringLiteral("no temporary folder"));
    s_work = &work;
    Gv::Simulators::CloudSimulatorProcess sim;
    s_simulator = &sim;
    QString error;
    if (!sim.start({QStringLiteral("--data-dir"), work.filePath(QStringLiteral("simulator"))}, 15000, &error))
        die(error);
    sim.trustCertificateAuthority();
    const QProcessEnvironment overrides = sim.hostOverrideEnvironment();
    for (const QString &name : overrides.keys())
        qputenv(name.toLatin1().constData(), overrides.value(name).toUtf8());
    // One project, and so one bucket, for each round of the client.
    QJsonArray projects;
    for (int round = 0; round < rounds; ++round)
        projects.append(QJsonObject{{QStringLiteral("projectId"), projectId(round)},
                                    {QStringLiteral("projectName"), QStringLiteral("Bench %1").arg(round)},
                                    {QStringLiteral("projectDate"), QStringLiteral("2024-03-05T14:03:09")},
                                    {QStringLiteral("projectFolderName"), clientBucket(round)}});
    if (!sim.setConfig({{QStringLiteral("clientId"), ClientId},
                        {QStringLiteral("secretKey"), SecretKey},
                        {QStringLiteral("projects"), projects}},
                       &error))
        die(QStringLiteral("simulator set-up refused: ") + error);

    // The media: photos sent whole, the rest as two videos sent in parts.
    const QString projectFolder = work.filePath(QStringLiteral("project"));
    QList<MediaFile> media;
    const int photos = int(qMax<qint64>(1, (totalBytes * 8 / 10) / photoBytes));
    for (int i = 0; i < photos; ++i) {
        const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        media.append({projectFolder + QStringLiteral("/Photos/") + name, QStringLiteral("Picture/Sec/") + name, photoBytes});
    }
    const qint64 videoBytes = qMax<qint64>(PartSize + 1, (totalBytes - photos * photoBytes) / 2);
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("VID_%1.mp4").arg(i);
        media.append({projectFolder + QStringLiteral("/Videos/") + name, QStringLiteral("Video/Sec/") + name, videoBytes});
    }
    qint64 bytes = 0;
    for (const MediaFile &file : qAsConst(media)) {
        writeRandomFile(file.path, file.size);
        bytes += file.size;
    }
    const double megabytes = bytes / 1e6;
    std::printf("cloud transfers of %.0f MB (%d photos of %.1f MB sent whole, 2 videos of %.1f MB in 4 MiB parts)\n"
                "through gv-cloud-sim on loopback, one request at a time; curl sends the same requests; %d rounds\n",
                megabytes, photos, photoBytes / 1e6, videoBytes / 1e6, rounds);
    std::fflush(stdout);

    QueltoWebLibrary::initialize();
    QueltoWebApi api;
    {
        QEventLoop loop;
        QueltoWebApi::LoginResult result = QueltoWebApi::LoginResult::LoginResultCancelled;
        QObject::connect(&api, &QueltoWebApi::loginResult, &loop, [&](const QString &, QueltoWebApi::LoginResult r) {
            result = r;
            loop.quit();
        });
        api.login(QStringLiteral("inspector@example.com"), QStringLiteral("inspector"));
        loop.exec();
        if (result != QueltoWebApi::LoginResult::LoginResultSuccess)
            die(QStringLiteral("login failed"));
    }
    NetworkRequestBuilder builder(ClientId.toUtf8(), SecretKey.toUtf8());
    builder.setClientData(ClientId, SecretKey);
    builder.setQueltoServiceUrl(sim.storageBaseUrl());
    const QString bodies = work.filePath(QStringLiteral("curl-bodies"));

    QList<Phases> results;
    for (int round = 0; round < rounds; ++round) {
        Phases phases;
        // curl: the same PUTs into a bucket of its own, then the same GETs from the client's bucket.
        const QString curlBucket = QStringLiteral("bench-curl-%1").arg(round);
        if (!sim.putObject(curlBucket, QStringLiteral("seed.txt"), "seed"))
            die(QStringLiteral("cannot make the bucket for curl"));
        QDir(bodies).removeRecursively();
        QDir().mkpath(bodies);
        QString uploadConfig;
        int bodyNumber = 0;
        auto addPut = [&](const QString &route, const QByteArray &body) {
            const QString path = bodies + QStringLiteral("/%1.xml").arg(bodyNumber++);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
                die(QStringLiteral("cannot write ") + path);
            uploadConfig += curlEntry(sim.caCertificatePath()) + curlHeaders(builder, route, RequestMethodPut, false)
                            + QStringLiteral("upload-file = \"%1\"\noutput = \"/dev/null\"\nnext\n").arg(path);
        };
        for (const MediaFile &file : qAsConst(media)) {
            QFile source(file.path);
            if (!source.open(QIODevice::ReadOnly))
                die(QStringLiteral("cannot read ") + file.path);
            if (file.size <= PartSize) {
                addPut(Route::BUCKET_PUTFILE, putFileBody(curlBucket, file.key, source.readAll()));
                continue;
            }
            const QString multipartId = initMultipart(builder, curlBucket, file.key);
            for (int part = 1; !source.atEnd(); ++part) {
                addPut(Route::MULTIPART_UPLOAD_UPLOAD,
                       NetworkRequestBodyBuilder()
                           .startElement(Xml::UPLOAD_MULIT_PART_REQUEST, Xml::NAMESPACE_SERVICE)
                           .addElement(Xml::INPUT_FILE_PART_ARRAY, source.read(PartSize).toBase64())
                           .addElement(Xml::MULTIPART_UPLOAD_ID, multipartId.toUtf8())
                           .addElement(Xml::PART_NUMBER, QByteArray::number(part))
                           .generate());
            }
            addPut(Route::MULTIPART_UPLOAD_COMPLETE,
                   NetworkRequestBodyBuilder()
                       .startElement(Xml::UPLOAD_MULIT_COMPLETE_REQUEST, Xml::NAMESPACE_SERVICE)
                       .addElement(Xml::MULTIPART_UPLOAD_ID, multipartId.toUtf8())
                       .addElement(Xml::PROJECT_FOLDER_NAME, QByteArray())
                       .generate());
        }
        // Each phase alternates which side goes first; both downloads fetch the client's bucket.
        const bool clientFirst = GvBench::measuredFirst(round);
        QElapsedTimer timer;
        for (int turn = 0; turn < 2; ++turn) {
            // Nothing of the other side is left to write back while this one runs.
            ::sync();
            if ((turn == 0) == clientFirst) {
                // The client: the whole upload road; later the project's bucket into a fresh folder.
                timer.start();
                const uint uploadId = api.uploadProject(projectId(round), QStringLiteral("Bench %1").arg(round), projectFolder,
                                                        QDateTime::currentDateTime());
                phases.clientUpload = waitFor(api, &QueltoWebApi::uploadFinished, uploadId, timer);
            } else {
                phases.curlUpload = runCurl(work.filePath(QStringLiteral("curl-upload.conf")), uploadConfig);
                for (const MediaFile &file : qAsConst(media)) {
                    bool found = false;
                    if (sim.object(curlBucket, file.key, &found).size() != file.size || !found)
                        die(QStringLiteral("curl's upload of %1 is incomplete").arg(file.key));
                }
            }
        }
        const QString curlTarget = work.filePath(QStringLiteral("curl-download"));
        QString downloadConfig;
        for (const MediaFile &file : qAsConst(media)) {
            const QString path = curlTarget + QLatin1Char('/') + file.key;
            QDir().mkpath(QFileInfo(path).absolutePath());
            downloadConfig += curlEntry(sim.caCertificatePath())
                              + curlHeaders(builder, QStringLiteral("webdav/") + clientBucket(round) + QLatin1Char('/') + file.key,
                                            RequestMethodGet, true)
                              + QStringLiteral("output = \"%1\"\nnext\n").arg(path);
        }
        for (int turn = 0; turn < 2; ++turn) {
            ::sync();
            if ((turn == 0) == clientFirst) {
                const QString clientTarget = work.filePath(QStringLiteral("client-download"));
                timer.start();
                const uint downloadId = api.downloadProject(projectId(round), clientBucket(round), clientTarget, 1);
                phases.clientDownload = waitFor(api, &QueltoWebApi::downloadFinished, downloadId, timer);
                verifyDownload(clientTarget, media, "the client");
            } else {
                phases.curlDownloadUnsynced =
                    runCurl(work.filePath(QStringLiteral("curl-download.conf")), downloadConfig);
                const double synced = GvBench::syncSeconds(curlTarget);
                if (synced < 0)
                    die(QStringLiteral("cannot sync curl's download in %1").arg(curlTarget));
                phases.curlDownload = phases.curlDownloadUnsynced + synced;
                verifyDownload(curlTarget, media, "curl");
            }
        }
        // One new photo into the project the client has just put on the cloud.
        const QString newName = QStringLiteral("NEW_%1.jpg").arg(round, 4, 10, QLatin1Char('0'));
        const QString newPath = projectFolder + QStringLiteral("/Photos/") + newName;
        const QString newKey = QStringLiteral("Picture/Sec/") + newName;
        writeRandomFile(newPath, photoBytes);
        QString newPhotoConfig;
        {
            QFile source(newPath);
            if (!source.open(QIODevice::ReadOnly))
                die(QStringLiteral("cannot read ") + newPath);
            const QString path = bodies + QStringLiteral("/new-photo.xml");
            const QByteArray body = putFileBody(curlBucket, newKey, source.readAll());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
                die(QStringLiteral("cannot write ") + path);
            newPhotoConfig = curlEntry(sim.caCertificatePath())
                             + curlHeaders(builder, Route::BUCKET_PUTFILE, RequestMethodPut, false)
                             + QStringLiteral("upload-file = \"%1\"\noutput = \"/dev/null\"\n").arg(path);
        }
        for (int turn = 0; turn < 2; ++turn) {
            ::sync();
            if ((turn == 0) == clientFirst) {
                sim.clearRequests();
                const double started = QDateTime::currentMSecsSinceEpoch() / 1000.0;
                timer.start();
                const uint uploadId = api.uploadProject(projectId(round), QStringLiteral("Bench %1").arg(round),
                                                        projectFolder, QDateTime::currentDateTime());
                waitFor(api, &QueltoWebApi::uploadFinished, uploadId, timer);
                const double received = putFileReceivedAt(sim, newKey);
                if (received < 0)
                    die(QStringLiteral("the client's upload did not send the new photo"));
                phases.clientNewPhotoFirstByte = received - started;
                if (sim.requestLog(0, QStringLiteral("putFile")).size() != 1
                    || !sim.requestLog(0, QStringLiteral("multipartInit")).isEmpty())
                    die(QStringLiteral("the client sent more than the new photo"));
            } else {
                phases.curlNewPhoto = runCurl(work.filePath(QStringLiteral("curl-new-photo.conf")), newPhotoConfig);
            }
        }
        // The project is as before for the next round's full upload.
        QFile::remove(newPath);
        results.append(phases);
        std::printf("round %d: upload client %.2f s, curl %.2f s; download client %.2f s, curl %.2f s (%.2f s "
                    "before its sync); new photo: client's first byte after %.3f s, curl sends it in %.3f s\n",
                    round + 1, phases.clientUpload, phases.curlUpload, phases.clientDownload, phases.curlDownload,
                    phases.curlDownloadUnsynced, phases.clientNewPhotoFirstByte, phases.curlNewPhoto);
        std::fflush(stdout);
    }

    // Ratios of rates: client MB/s over curl MB/s, which is curl's seconds over the client's.
    GvBench::PairedFigure upload, download, unsyncedDownload, newPhoto;
    for (const Phases &phases : qAsConst(results)) {
        newPhoto.add(phases.clientNewPhotoFirstByte, phases.curlNewPhoto > 0 ? phases.curlNewPhoto : -1);
        upload.add(phases.curlUpload > 0 ? phases.curlUpload : -1, phases.clientUpload);
        download.add(phases.curlDownload > 0 ? phases.curlDownload : -1, phases.clientDownload);
        unsyncedDownload.add(phases.curlDownloadUnsynced > 0 ? phases.curlDownloadUnsynced : -1, phases.clientDownload);
    }
    const double up = upload.medianBare(), curlUp = upload.medianMeasured();
    const double down = download.medianBare(), curlDown = download.medianMeasured();
    std::printf("medians of %d pairs, each phase alternating which side goes first; ratio client / curl = median "
                "[min-max] of the per-pair ratios; %s\n",
                upload.pairs(), qPrintable(GvBench::loadAverageText()));
    std::printf("%-9s %11s %8s %11s %8s   %s\n", "", "client MB/s", "s", "curl MB/s", "s", "ratio");
    std::printf("%-9s %11.1f %8.2f %11.1f %8.2f   %s\n", "upload", megabytes / up, up, megabytes / curlUp, curlUp,
                qPrintable(upload.ratioText()));
    std::printf("%-9s %11.1f %8.2f %11.1f %8.2f   %s\n", "download", megabytes / down, down, megabytes / curlDown,
                curlDown, qPrintable(download.ratioText()));
    const double curlUnsynced = unsyncedDownload.medianMeasured();
    std::printf("%-9s %11s %8s %11.1f %8.2f   %s   (curl's files left in the page cache)\n", "download", "", "",
                megabytes / curlUnsynced, curlUnsynced, qPrintable(unsyncedDownload.ratioText()));
    std::printf("one new photo into a project of %.0f MB already on the cloud: the client's first byte after "
                "%.3f s, curl sends the photo alone in %.3f s; ratio client / curl %s (goal at most 1.5)\n",
                megabytes, newPhoto.medianMeasured(), newPhoto.medianBare(), qPrintable(newPhoto.ratioText()));
    sim.stop();
    return 0;
}
