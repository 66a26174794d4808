// Times the survey gallery's controller on one survey of 40 photos and 10 videos (half of them on
// the tablet, the rest on the camera or in the cloud only) in a project of 2,000 such surveys
// (100,000 media, filed from the camera but for every tenth photo) beside the same survey in a project
// of its own, in alternating pairs:
//  - opening: the controller made, the project's survey list given, the survey chosen;
//  - updating: the grid's states computed again (what a camera file list or a cloud download
//    asks for), with no camera connected;
//  - the same with a camera connected whose card holds 300 files (those of the shown survey and
//    the five after it; the camera's counter runs up to 9999 and starts again, so in the large
//    project other surveys list the same camera names): once when the camera's list comes, and
//    again with the same list (another update, the survey chosen again).
// Each figure is thread CPU and wall time, the median [min-max] of the per-pair ratios large /
// one survey.
//
// Usage: bench_survey_gallery [--pairs N] [--surveys N]   (defaults 11 and 2,000)

#include "benchpairs.h"
#include "generatedproject.h"

#include "surveygalleryscreencontroller.h"

#include "gallerymodel.h"
#include "runtime/appruntimedata.h"
#include "services/serviceregistry.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>

using GvBench::PairedFigure;
using Ryn::Multimedia::CRemoteFileInfo;

namespace {

constexpr int MediaPerSurvey = GvBench::PhotosPerSurvey + GvBench::VideosPerSurvey;

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Cost
{
    double cpu = 0;
    double wall = 0;
};

Cost measure(const std::function<void()> &work)
{
    QElapsedTimer timer;
    const double cpu = threadCpuMs();
    timer.start();
    work();
    return Cost{threadCpuMs() - cpu, timer.nsecsElapsed() / 1e6};
}

// One project on the disk: the shown survey's even items are on the tablet.
struct Setup
{
    QString path;
    SurveyProjectPtr project;
    int shown = 0;
    CAppRuntimeData runtime;
    QVector<CRemoteFileInfo> camera;
};

bool prepare(Setup &setup, const QString &path, int surveys, int shown)
{
    setup.path = path;
    setup.shown = shown;
    setup.project = GvBench::generatedProject(surveys * MediaPerSurvey);
    if (!QDir().mkpath(path + QStringLiteral("Photos")) || !QDir().mkpath(path + QStringLiteral("Videos")))
        return false;
    const SurveyPtr survey = setup.project->surveys().at(shown);
    QStringList paths;
    for (const SurveyPhotoPtr &photo : survey->photos())
        paths << photo->path();
    for (const SurveyVideoPtr &video : survey->videos())
        paths << video->path();
    for (int i = 0; i < paths.size(); i += 2) {
        QFile file(path + paths.at(i));
        if (!file.open(QIODevice::WriteOnly) || file.write("media") != 5)
            return false;
    }
    // The camera holds the shown survey's files and those of the next five, as they came from it.
    for (int s = shown; s < shown + 6; ++s) {
        for (int item = 0; item < MediaPerSurvey; ++item) {
            const bool video = item >= GvBench::PhotosPerSurvey;
            const CCameraOrigin origin = GvBench::generatedOrigin(s, item, video);
            setup.camera << CRemoteFileInfo(origin.name, QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/") + origin.name,
                                            QDateTime::fromString(origin.time, QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                            origin.size,
                                            video ? Ryn::RemoteMediaTypes::FileTypeVideo
                                                  : Ryn::RemoteMediaTypes::FileTypePhoto);
        }
    }
    setup.runtime.setCurrentProject(setup.project, path);
    return true;
}

CServiceRegistry servicesOf(Setup &setup)
{
    CServiceRegistry services;
    services.appRuntimeData = &setup.runtime;
    return services;
}

Cost openGallery(Setup &setup, int *rows)
{
    std::unique_ptr<CSurveyGalleryScreenController> controller;
    const Cost cost = measure([&] {
        controller = std::make_unique<CSurveyGalleryScreenController>(servicesOf(setup));
        controller->setSurveyList(setup.project->surveys());
        controller->setCurrentSurveyIndex(setup.shown);
    });
    *rows = controller->surveyMediaListModel()->rowCount();
    return cost;
}

Cost updateGallery(CSurveyGalleryScreenController &controller)
{
    return measure([&] { controller.updateGalleryModel(); });
}

Cost statesWithCamera(CSurveyGalleryScreenController &controller, Setup &setup, int *onCamera)
{
    QVector<int> photoStates;
    QVector<int> videoStates;
    const Cost cost = measure([&] { controller.fileStatesWith(setup.camera, photoStates, videoStates); });
    *onCamera = int(photoStates.count(GalleryTypes::FileStateStoredRemotely)
                    + videoStates.count(GalleryTypes::FileStateStoredRemotely));
    return cost;
}

void report(const char *what, const PairedFigure &cpu, const PairedFigure &wall)
{
    std::printf("  %-38s %8.3f ms CPU (one survey %7.3f): %s; wall %8.3f ms (%7.3f): %s\n", what,
                cpu.medianMeasured(), cpu.medianBare(), qPrintable(cpu.ratioText()), wall.medianMeasured(),
                wall.medianBare(), qPrintable(wall.ratioText()));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pairsOption(QStringLiteral("pairs"), QStringLiteral("Pairs (11)."), QStringLiteral("n"),
                                         QStringLiteral("11"));
    const QCommandLineOption surveysOption(QStringLiteral("surveys"), QStringLiteral("Surveys of the large project (2000)."),
                                           QStringLiteral("n"), QStringLiteral("2000"));
    parser.addOptions({pairsOption, surveysOption});
    parser.process(app);
    const int pairs = qMax(1, parser.value(pairsOption).toInt());
    const int surveys = qMax(2, parser.value(surveysOption).toInt());

    QTemporaryDir dir;
    Setup small;
    Setup large;
    // The large project's survey in the middle.
    if (!dir.isValid() || !prepare(small, dir.path() + QStringLiteral("/one/"), 1, 0)
        || !prepare(large, dir.path() + QStringLiteral("/many/"), surveys, surveys / 2)) {
        std::fprintf(stderr, "could not make the projects\n");
        return 1;
    }

    PairedFigure openCpu, openWall, updateCpu, updateWall, cameraCpu, cameraWall, againCpu, againWall;
    int rows[2] = {0, 0};
    int onCamera[2] = {0, 0};
    for (int pair = 0; pair < pairs; ++pair) {
        Cost cost[2][4];
        for (int side = 0; side < 2; ++side) {
            // The side that goes first alternates.
            const int which = GvBench::measuredFirst(pair) ? 1 - side : side;
            Setup &setup = which ? large : small;
            cost[which][0] = openGallery(setup, &rows[which]);
            CSurveyGalleryScreenController controller(servicesOf(setup));
            controller.setSurveyList(setup.project->surveys());
            controller.setCurrentSurveyIndex(setup.shown);
            cost[which][1] = updateGallery(controller);
            cost[which][2] = statesWithCamera(controller, setup, &onCamera[which]);
            cost[which][3] = statesWithCamera(controller, setup, &onCamera[which]);
        }
        openCpu.add(cost[1][0].cpu, cost[0][0].cpu);
        openWall.add(cost[1][0].wall, cost[0][0].wall);
        updateCpu.add(cost[1][1].cpu, cost[0][1].cpu);
        updateWall.add(cost[1][1].wall, cost[0][1].wall);
        cameraCpu.add(cost[1][2].cpu, cost[0][2].cpu);
        cameraWall.add(cost[1][2].wall, cost[0][2].wall);
        againCpu.add(cost[1][3].cpu, cost[0][3].cpu);
        againWall.add(cost[1][3].wall, cost[0][3].wall);
    }
    if (rows[0] != MediaPerSurvey || rows[1] != MediaPerSurvey || onCamera[0] != onCamera[1]) {
        std::fprintf(stderr, "the two galleries differ: %d and %d items, %d and %d on the camera\n", rows[0],
                     rows[1], onCamera[0], onCamera[1]);
        return 1;
    }
    std::printf("One survey of %d items (%d on the camera) in a project of %d surveys (%d media) beside a project "
                "of that survey alone; medians of %d alternating pairs, ratio large / one survey:\n",
                MediaPerSurvey, onCamera[1], surveys, surveys * MediaPerSurvey, pairs);
    report("open the gallery on the survey:", openCpu, openWall);
    report("update, no camera:", updateCpu, updateWall);
    report("camera of 300 files: its list comes:", cameraCpu, cameraWall);
    report("camera of 300 files: update again:", againCpu, againWall);
    std::printf("  %s\n", qPrintable(GvBench::loadAverageText()));
    return 0;
}
