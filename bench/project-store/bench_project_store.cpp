// Times the project store on generated projects of 1,000 to 100,000 photos and videos, most of them
// filed from a camera (their records carry the camera file they came from): registering one more
// photo (what a photo tap costs the project worker, saving included) beside one plain write of the
// same project.xml (open, write, close) and one durable write (the same, flushed to disk), measured
// in alternating pairs; and loading the project and saving it whole, each beside a bare
// QXmlStreamReader pass over its file. The size of the file without the camera records is given
// beside its own.
//
//   bench_project_store [--rounds N] [--sizes 1000,10000,50000,100000]
#include "benchpairs.h"
#include "generatedproject.h"
#include "projectserviceworker.h"
#include "projectxml.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>

namespace {

using GvBench::generatedProject;

struct Sample
{
    QVector<double> wall;
    QVector<double> cpu;
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

void time(Sample &sample, const std::function<void()> &work)
{
    QElapsedTimer timer;
    const double cpuStart = threadCpuMs();
    timer.start();
    work();
    sample.wall << timer.nsecsElapsed() / 1e6;
    sample.cpu << threadCpuMs() - cpuStart;
}

// The measured side and the bare one of a round; which goes first alternates from round to round.
void inTurn(int round, const std::function<void()> &measured, const std::function<void()> &bare)
{
    if (GvBench::measuredFirst(round)) {
        measured();
        bare();
    } else {
        bare();
        measured();
    }
}

// The file's bytes written once, the plain way; durable adds the flush to disk.
bool plainWrite(const QString &path, const QByteArray &data, bool durable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush())
        return false;
    if (durable && ::fdatasync(file.handle()) != 0)
        return false;
    file.close();
    return true;
}

QString ratioText(const QVector<double> &numerator, const QVector<double> &denominator)
{
    QVector<double> ratios;
    for (int i = 0; i < qMin(numerator.size(), denominator.size()); ++i)
        ratios << numerator.at(i) / denominator.at(i);
    if (ratios.isEmpty())
        return QString();
    const auto minmax = std::minmax_element(ratios.begin(), ratios.end());
    return QStringLiteral("%1 [%2-%3]").arg(median(ratios), 0, 'f', 2).arg(*minmax.first, 0, 'f', 2).arg(*minmax.second, 0, 'f', 2);
}

int measure(int media, int rounds)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/root/");
    const QString folder = root + QStringLiteral("Bench/");
    QDir().mkpath(folder + QStringLiteral("Photos"));
    QDir().mkpath(folder + QStringLiteral("Videos"));
    CProjectXmlWriter writer;
    const QString bareRecordsPath = dir.path() + QStringLiteral("/without-camera-records.xml");
    if (!writer.write(generatedProject(media), folder + ProjectFileName)
        || !writer.write(generatedProject(media, false), bareRecordsPath)) {
        std::fprintf(stderr, "could not write the generated project\n");
        return 1;
    }
    const qint64 fileSize = QFileInfo(folder + ProjectFileName).size();
    const qint64 bareRecordsSize = QFileInfo(bareRecordsPath).size();

    Sample bareParse;
    Sample load;
    CProjectServiceWorker worker;
    worker.init(root);
    QSignalSpy loaded(&worker, &CProjectServiceWorker::projectLoaded);
    QSignalSpy photoCreated(&worker, &CProjectServiceWorker::surveyPhotoCreated);
    // The bare pass over the file, and the work beside it, the side going first alternating.
    auto besideBareParse = [&](Sample &parse, const std::function<void()> &work) {
        for (int i = 0; i < rounds; ++i) {
            auto bare = [&] {
                time(parse, [&] {
                    QFile file(folder + ProjectFileName);
                    file.open(QIODevice::ReadOnly);
                    QXmlStreamReader reader(&file);
                    while (!reader.atEnd())
                        reader.readNext();
                });
            };
            inTurn(i, work, bare);
        }
    };
    // The project of the previous round is freed outside the timing, as a closed project would be.
    besideBareParse(bareParse, [&] {
        loaded.clear();
        time(load, [&] { worker.loadProject(1, folder); });
    });
    const SurveyProjectPtr project = loaded.last().at(2).value<SurveyProjectPtr>();
    if (!project || project->surveys().isEmpty()) {
        std::fprintf(stderr, "loading failed\n");
        return 1;
    }
    // Like a user who opened the project and looks around before the first photo.
    QCoreApplication::processEvents();

    // Saved whole, as after an edit of the survey list, beside the same bare pass.
    Sample saveParse;
    Sample save;
    QSignalSpy saved(&worker, &CProjectServiceWorker::projectSaved);
    besideBareParse(saveParse, [&] { time(save, [&] { worker.saveProject(3, project); }); });
    for (const QList<QVariant> &result : qAsConst(saved)) {
        if (result.last().value<ProjectTypes::ProjectError>() != ProjectTypes::ProjectErrorNone) {
            std::fprintf(stderr, "a save failed\n");
            return 1;
        }
    }

    Sample plain;
    Sample durable;
    Sample addPhoto;
    const QString plainPath = folder + QStringLiteral("plain-write.xml");
    int photoNumber = 0;
    for (int i = 0; i < rounds; ++i) {
        const QByteArray current = [&] {
            QFile file(folder + ProjectFileName);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        const SurveyPtr survey = project->surveys().at((i * 7) % project->surveys().size());
        auto add = [&] {
            time(addPhoto, [&] {
                worker.createSurveyPhoto(2, project, survey, QStringLiteral("added-%1.jpg").arg(++photoNumber), QString(),
                                         16.0, 48.0, 170.0);
            });
        };
        auto writes = [&] {
            time(plain, [&] { plainWrite(plainPath, current, false); });
            time(durable, [&] { plainWrite(plainPath, current, true); });
        };
        inTurn(i, add, writes);
        QFile::remove(plainPath);
    }
    for (const QList<QVariant> &result : qAsConst(photoCreated)) {
        if (result.last().value<ProjectTypes::ProjectError>() != ProjectTypes::ProjectErrorNone) {
            std::fprintf(stderr, "a save failed\n");
            return 1;
        }
    }

    std::printf("\n%d photos and videos in %d surveys, project.xml of %lld bytes (%lld without the camera records, "
                "+%.0f %%); medians of %d alternating rounds (wall ms, thread CPU ms):\n",
                media, project->surveys().size(), fileSize, bareRecordsSize,
                bareRecordsSize > 0 ? 100.0 * (fileSize - bareRecordsSize) / bareRecordsSize : 0.0, rounds);
    auto line = [](const char *what, const Sample &sample) {
        std::printf("  %-34s %9.2f ms wall %9.2f ms CPU\n", what, median(sample.wall), median(sample.cpu));
    };
    line("plain write of project.xml:", plain);
    line("durable write of project.xml:", durable);
    line("add one photo (saved):", addPhoto);
    line("bare QXmlStreamReader pass:", bareParse);
    line("load project:", load);
    line("save project whole:", save);
    std::printf("  add one photo / plain write:   %s (wall; goal at most 2 at 50,000)\n",
                qPrintable(ratioText(addPhoto.wall, plain.wall)));
    std::printf("  add one photo / durable write: %s (wall; goal at most 2 up to 100,000)\n",
                qPrintable(ratioText(addPhoto.wall, durable.wall)));
    std::printf("  load / bare parse:             %s (CPU)\n", qPrintable(ratioText(load.cpu, bareParse.cpu)));
    std::printf("  save whole / bare parse:       %s (CPU)\n", qPrintable(ratioText(save.cpu, saveParse.cpu)));
    std::printf("  %s\n", qPrintable(GvBench::loadAverageText()));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<ProjectTypes::ProjectError>("ProjectTypes::ProjectError");
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds per size (11)."),
                                          QStringLiteral("n"), QStringLiteral("11"));
    const QCommandLineOption sizesOption(QStringLiteral("sizes"),
                                         QStringLiteral("Photos and videos per project (1000,10000,50000,100000)."),
                                         QStringLiteral("list"), QStringLiteral("1000,10000,50000,100000"));
    parser.addOptions({roundsOption, sizesOption});
    parser.process(app);
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    for (const QString &size : parser.value(sizesOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const int rc = measure(qMax(1, size.toInt()), rounds))
            return rc;
    }
    return 0;
}
