// Times the project store on a generated project of 200 surveys with 10,000 photos and videos:
// loading it, registering one more photo (which saves the project with its backup) and saving it,
// beside the time QXmlStreamReader alone needs to read the same file.
#include "projectserviceworker.h"
#include "projectxml.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>
#include <ctime>
#include <functional>

namespace {

constexpr int SurveyCount = 200;
constexpr int PhotosPerSurvey = 40;
constexpr int VideosPerSurvey = 10;
constexpr int Rounds = 11;

SurveyProjectPtr generatedProject()
{
    auto project = std::make_shared<CSurveyProject>(QStringLiteral("Bench"), QStringLiteral("en_US"), 1);
    for (int s = 0; s < SurveyCount; ++s) {
        auto survey = std::make_shared<CSurvey>();
        survey->setType(s % 10 == 0 ? ProjectTypes::SurveyTypeManhole : ProjectTypes::SurveyTypeSection);
        survey->setManholeName(QStringLiteral("MH%1").arg(s));
        survey->setUpstreamManhole(QStringLiteral("MH%1").arg(s));
        survey->setDownstreamManhole(QStringLiteral("MH%1").arg(s + 1));
        survey->setOperatorName(QStringLiteral("Operator"));
        survey->setInspectedLength(12.5 + s);
        survey->setComment(s % 3 == 0 ? QStringLiteral("Root intrusion at joint") : QString());
        for (int p = 0; p < PhotosPerSurvey; ++p)
            survey->addPhoto(std::make_shared<CSurveyPhoto>(
                QStringLiteral("Photos/2024-05-06_10-%1_%2.jpg").arg(s, 3, 10, QLatin1Char('0')).arg(p, 4, 10, QLatin1Char('0')),
                p % 2 ? QStringLiteral("Crack, 2 o'clock") : QString(), 16.3725 + p * 1e-5, 48.2082, 171.5));
        for (int v = 0; v < VideosPerSurvey; ++v)
            survey->addVideo(std::make_shared<CSurveyVideo>(
                QStringLiteral("Videos/2024-05-06_10-%1_%2.mp4").arg(s, 3, 10, QLatin1Char('0')).arg(v, 4, 10, QLatin1Char('0')),
                QString()));
        project->addSurvey(survey);
    }
    return project;
}

struct Timing
{
    double wallMs;
    double cpuMs;
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Median wall-clock and thread CPU times of work; prepare runs untimed before each round. The CPU
// time is what the comparison uses: other work on the machine inflates wall-clock times unevenly.
Timing measure(const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    QVector<double> wall;
    QVector<double> cpu;
    for (int i = 0; i < Rounds; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        work();
        wall.append(timer.nsecsElapsed() / 1e6);
        cpu.append(threadCpuMs() - cpuStart);
    }
    return {median(wall), median(cpu)};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<ProjectTypes::ProjectError>("ProjectTypes::ProjectError");
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/root/");
    const QString folder = root + QStringLiteral("Bench/");
    QDir().mkpath(folder + QStringLiteral("Photos"));
    QDir().mkpath(folder + QStringLiteral("Videos"));
    CProjectXmlWriter writer;
    if (!writer.write(generatedProject(), folder + ProjectFileName)) {
        out << "could not write the generated project\n";
        return 1;
    }
    const qint64 fileSize = QFileInfo(folder + ProjectFileName).size();

    const Timing bareParse = measure([&] {
        QFile file(folder + ProjectFileName);
        file.open(QIODevice::ReadOnly);
        QXmlStreamReader reader(&file);
        while (!reader.atEnd())
            reader.readNext();
    });

    CProjectServiceWorker worker;
    worker.init(root);
    QSignalSpy loaded(&worker, &CProjectServiceWorker::projectLoaded);
    QSignalSpy photoCreated(&worker, &CProjectServiceWorker::surveyPhotoCreated);
    QSignalSpy saved(&worker, &CProjectServiceWorker::projectSaved);

    // The project of the previous round is freed outside the timing, as a closed project would be.
    const Timing load = measure([&] { worker.loadProject(1, folder); }, [&] { loaded.clear(); });
    const SurveyProjectPtr project = loaded.last().at(2).value<SurveyProjectPtr>();
    if (!project || project->surveys().size() != SurveyCount) {
        out << "loading failed\n";
        return 1;
    }
    const SurveyPtr survey = project->surveys().last();
    int photoNumber = 0;
    const Timing addPhoto = measure([&] {
        worker.createSurveyPhoto(2, project, survey, QStringLiteral("added-%1.jpg").arg(++photoNumber), QString(),
                                 16.0, 48.0, 170.0);
    });
    const Timing save = measure([&] { worker.saveProject(3, project); });
    for (const QList<QVariant> &result : photoCreated + saved) {
        if (result.last().value<ProjectTypes::ProjectError>() != ProjectTypes::ProjectErrorNone) {
            out << "a save failed\n";
            return 1;
        }
    }

    out << QStringLiteral("project.xml: %1 surveys, %2 photos and videos, %3 bytes; median of %4 rounds\n")
               .arg(SurveyCount)
               .arg(SurveyCount * (PhotosPerSurvey + VideosPerSurvey))
               .arg(fileSize)
               .arg(Rounds);
    auto line = [&](const char *what, const Timing &timing) {
        out << QStringLiteral("%1 %2 ms wall, %3 ms CPU\n")
                   .arg(QLatin1String(what), -28)
                   .arg(timing.wallMs, 7, 'f', 1)
                   .arg(timing.cpuMs, 7, 'f', 1);
    };
    line("bare QXmlStreamReader pass:", bareParse);
    line("load project:", load);
    line("add one photo (with save):", addPhoto);
    line("save project:", save);
    out << QStringLiteral("load / bare parse: %1 (CPU), %2 (wall); goal at most 2\n")
               .arg(load.cpuMs / bareParse.cpuMs, 0, 'f', 2)
               .arg(load.wallMs / bareParse.wallMs, 0, 'f', 2);
    out << QStringLiteral("add one photo: %1 ms wall; goal well under 1000 ms\n").arg(addPhoto.wallMs, 0, 'f', 1);
    return 0;
}
