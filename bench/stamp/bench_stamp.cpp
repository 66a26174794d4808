// Times stamping a built-in drawing template onto 200 photos of 4000 x 3000 through the template
// service (its worker thread, the template read from the resources, the logo loaded and scaled for
// every photo, a temporary file renamed over each photo), beside a bare loop over the same photos
// that loads each one, draws the same four texts with QPainter and saves it in place at the same
// JPEG quality. Prints photos per second (wall clock and CPU time) and the peak resident memory of
// each loop. Pairs alternate which loop goes first; each figure is the median [min-max] of the
// per-pair ratios.
//
// Usage: bench_stamp [photo count] [pairs]    (defaults 200 and 5)
#include "benchpairs.h"
#include "drawingtemplateservice.h"
#include "uiqmlresources.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

const QSize PhotoSize(4000, 3000);
const QString TemplateName = QStringLiteral("Peerscope (1080p)");

const DynamicFieldData Fields = {
    {1, QStringLiteral("Riverside Sewer Renewal")},
    {2, QStringLiteral("MH 12 - MH 13")},
    {4, QStringLiteral("05/06/2024 10:15")},
};

struct Run
{
    double wallSeconds = 0;
    double cpuSeconds = 0;
    qint64 peakKiB = -1;
};

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Linux keeps the peak resident size per process; writing 5 to clear_refs starts it afresh.
bool resetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

qint64 peakMemoryKiB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QImage generatedPhoto()
{
    QImage image(PhotoSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 255) / image.width(), (y * 255) / image.height(), 128 + ((x / 7 + y / 11) % 32) * 3);
    }
    return image;
}

QStringList preparePhotos(const QString &folder, const QString &source, int count)
{
    QDir().mkpath(folder);
    QStringList photos;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile::remove(path);
        QFile::copy(source, path);
        photos.append(path);
    }
    return photos;
}

void removePhotos(const QStringList &photos)
{
    for (const QString &photo : photos)
        QFile::remove(photo);
}

// The bare work: load, draw the title and the three data texts, save in place at quality 100.
Run bareLoop(const QStringList &photos)
{
    Run run;
    resetPeakMemory();
    const double cpu = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(48);
    for (const QString &path : photos) {
        QImage image(path);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(10, 10, 572, 57), Qt::AlignCenter, QStringLiteral("Peerscope by Halvorstead"));
        painter.drawText(QRect(10, 1013, 453, 57), Qt::AlignCenter, Fields.value(1));
        painter.drawText(QRect(730, 1013, 460, 57), Qt::AlignCenter, Fields.value(2));
        painter.drawText(QRect(1634, 1013, 276, 57), Qt::AlignCenter, Fields.value(4));
        painter.end();
        image.save(path, "JPG", 100);
    }
    run.wallSeconds = timer.elapsed() / 1000.0;
    run.cpuSeconds = processCpuSeconds() - cpu;
    run.peakKiB = peakMemoryKiB();
    return run;
}

// The real work: one request to the template service, as a gallery makes it.
Run serviceLoop(CDrawingTemplateService &service, const QStringList &photos, bool *ok)
{
    Run run;
    QSignalSpy applied(&service, &CDrawingTemplateService::templateApplied);
    resetPeakMemory();
    const double cpu = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    DynamicFieldDataList fields;
    for (int i = 0; i < photos.size(); ++i)
        fields.append(Fields);
    service.applyTemplate(TemplateName, photos, photos, fields);
    while (applied.isEmpty())
        applied.wait(600000);
    run.wallSeconds = timer.elapsed() / 1000.0;
    run.cpuSeconds = processCpuSeconds() - cpu;
    run.peakKiB = peakMemoryKiB();
    *ok = applied.first().at(4).toInt() == DrawingTemplateTypes::DrawingTemplateErrorNone;
    return run;
}

void print(const char *name, int count, const Run &run)
{
    std::printf("%-28s %6.2f photos/s wall  %6.2f photos/s CPU  peak %7.1f MiB  (%.1f s wall, %.1f s CPU)\n", name,
                count / run.wallSeconds, count / run.cpuSeconds, run.peakKiB / 1024.0, run.wallSeconds,
                run.cpuSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : GvBench::DefaultPairs;

    gvInitUiQmlResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Regular.ttf"));

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.jpg"));
    {
        QImageWriter writer(source);
        writer.setQuality(100);
        writer.setText(QStringLiteral("Description"), QStringLiteral("Gullyvane by Quelto"));
        if (!writer.write(generatedPhoto())) {
            std::fprintf(stderr, "cannot write the source photo\n");
            return 1;
        }
    }
    std::printf("stamping %d photos of %dx%d (%.1f MiB JPEG each) with \"%s\", %d pair(s)\n", count,
                PhotoSize.width(), PhotoSize.height(), QFileInfo(source).size() / 1048576.0,
                qPrintable(TemplateName), rounds);

    if (!resetPeakMemory())
        std::printf("note: the peak memory cannot be reset here; each figure covers the run so far\n");

    CDrawingTemplateService service(dir.filePath(QStringLiteral("templates")));
    QSignalSpy ready(&service, &CDrawingTemplateService::templateListReadyChanged);
    ready.wait(10000);

    GvBench::PairedFigure wall;
    GvBench::PairedFigure cpu;
    GvBench::PairedFigure peak;
    for (int round = 0; round < rounds; ++round) {
        Run bare;
        Run stamped;
        bool ok = true;
        const bool stampFirst = GvBench::measuredFirst(round);
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == stampFirst) {
                const QStringList photos = preparePhotos(dir.filePath(QStringLiteral("stamp")), source, count);
                stamped = serviceLoop(service, photos, &ok);
                removePhotos(photos);
            } else {
                const QStringList photos = preparePhotos(dir.filePath(QStringLiteral("bare")), source, count);
                bare = bareLoop(photos);
                removePhotos(photos);
            }
        }
        if (!ok) {
            std::fprintf(stderr, "the template service reported an error\n");
            return 1;
        }
        std::printf("pair %d (%s first):\n", round + 1, stampFirst ? "stamp" : "bare");
        print("bare load + text + save", count, bare);
        print("template service stamp", count, stamped);
        std::fflush(stdout);
        wall.add(stamped.wallSeconds, bare.wallSeconds);
        cpu.add(stamped.cpuSeconds, bare.cpuSeconds);
        peak.add(double(stamped.peakKiB), double(bare.peakKiB));
    }
    std::printf("ratio stamp / bare, median [min-max] of %d alternating pairs (goal <= 1.30): CPU time %s, wall clock "
                "%s\n",
                cpu.pairs(), qPrintable(cpu.ratioText()), qPrintable(wall.ratioText()));
    std::printf("peak memory stamp / bare: %s\n%s\n", qPrintable(peak.ratioText()),
                qPrintable(GvBench::loadAverageText()));
    return 0;
}
