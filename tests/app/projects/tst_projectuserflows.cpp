// The project workflow as a user meets it, in the whole application on a virtual X display with
// simulated systems in WLAN range behind the peer map (the controller-board simulator and the RTSP
// test server in this process): a project created and given a survey whose manholes are picked from
// the list, a system connected, a photo taken and a video recorded into that survey and shown in its
// properties; the last project remembered for the next start; a project renamed and one deleted
// while the list changes under the question.

#include "appscreens.h"
#include "inspection/inspectiontesting.h"
#include "projectfixtures.h"

#include "communication/sessionmanager.h"
#include "manholescreencontrollers.h"
#include "frame/rynsystemslibrary.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamer.h"
#include "projectlistscreencontroller.h"
#include "peerscoperig.h"
#include "projectservice.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "startscreencontroller.h"
#include "surveylistscreencontroller.h"

#include <QSettings>
#include <QtTest>

#include <memory>

using namespace AppScreens;
using Ryn::CRynSystemsLibrary;
using Ryn::MultimediaTypes;
using CT = Ryn::CommunicationTypes;
using InspectionTesting::QmlWarnings;

namespace {

constexpr int Wait = 30000;
const QString Peerscope = QStringLiteral("Peerscope_SN12345");
// Longer than the inspection screen's survey bar has room for.
const QString ProjectName = QStringLiteral("Culvert 7 – storm drain beneath the Harbour Road railway bridge east bank");

} // namespace

class tst_ProjectUserFlows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void surveyWithManholesReceivesPhotoAndVideo();
    void lastProjectIsContinued();
    void renameAndDeleteWhileTheListChanges();

private:
    Ryn::Communication::CSessionManager *sessions() const { return CRynSystemsLibrary::sessionManager(); }
    CStartScreenController *startController() const { return GvTest::controllerOf<CStartScreenController>(screenAt(0)); }

    bool connectToPeerscope();
    bool disconnect();
    bool chooseProject(const QString &name);
    // Picks a manhole for the property of that caption through the manhole list.
    bool pickManhole(const QString &caption, const QString &manhole);
    QString projectFolder(const QString &name) const { return projectRootPath() + name + QLatin1Char('/'); }

    GvTest::PeerscopeRig m_peers;
};

void tst_ProjectUserFlows::initTestCase()
{
    QVERIFY(startScreenOnly());

    QString error;
    QVERIFY2(m_peers.start(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(startController() && startController()->inspectionSystemModel()->rowCount() >= 1, Wait);
    QVERIFY(settings()->projectMode());
    settings()->setAutoPauseDelay(0);
    settings()->setPhotoFileFormat(CSettings::PhotoFileFormatJPEG);
    QTRY_VERIFY_WITH_TIMEOUT(projectService()->isProjectListReady(), Wait);
}

void tst_ProjectUserFlows::cleanup()
{
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void tst_ProjectUserFlows::cleanupTestCase()
{
    disconnect();
    Ryn::Communication::CPeerAddress::clearPeerMap();
    m_peers.stop();
}

bool tst_ProjectUserFlows::connectToPeerscope()
{
    if (!backToStart())
        return false;
    startController()->connectToSystem(Peerscope, false);
    if (!GvTest::waitUntil(
            [&] {
                return topKey() == QLatin1String("YQInspectionScreen") && sessions()->controlOnline()
                       && CRynSystemsLibrary::videoStreamer()->state() == MultimediaTypes::StreamingRunning;
            },
            Wait))
        return false;
    QQuickItem *video = item(QStringLiteral("videoArea"));
    return video && GvTest::waitUntil(
                        [&] {
                            const QRect area = video->mapRectToScene(QRectF(0, 0, video->width(), video->height()))
                                                   .toAlignedRect()
                                                   .adjusted(10, 10, -10, -10);
                            return InspectionTesting::distinctColours(window()->grabWindow(), area) >= 6;
                        },
                        Wait);
}

bool tst_ProjectUserFlows::disconnect()
{
    if (sessions()->state() != CT::ConnectionOffline)
        sessions()->disconnectFromSystem(false);
    return GvTest::waitUntil([&] { return sessions()->state() == CT::ConnectionOffline; }, Wait)
           && GvTest::waitUntil([&] { return backToStart(); }, Wait);
}

bool tst_ProjectUserFlows::chooseProject(const QString &name)
{
    QQuickItem *row = nullptr;
    if (!GvTest::waitUntil([&] { return (row = item(QStringLiteral("project_") + name)) != nullptr; }, Wait))
        return false;
    click(row);
    auto *controller = topController<CProjectListScreenController>();
    return controller && controller->queryCurrentProjectName() == name;
}

bool tst_ProjectUserFlows::pickManhole(const QString &caption, const QString &manhole)
{
    QQuickItem *row = item(QStringLiteral("property_") + caption);
    if (!row)
        return false;
    click(findItem(row, QStringLiteral("listButton")));
    if (topKey() != QLatin1String("ManholeListScreen"))
        return false;
    // The rows take their order from the position first; a tap goes to a row once the list shows
    // that order (the rows of an earlier order may linger for a frame).
    auto *controller = topController<CManholeListScreenController>();
    const auto *model = static_cast<const CManholeDistanceModel *>(controller->manholeDistanceModel());
    QQuickItem *entry = nullptr;
    const bool placed = GvTest::waitUntil(
        [&] {
            if (model->index(0, 0).data(Qt::UserRole + 1).toString().isEmpty())
                return false;
            entry = item(QStringLiteral("manhole_") + manhole);
            return entry && entry->isVisible() && qFuzzyCompare(entry->y() + 1, model->rowOfManhole(manhole) * entry->height() + 1);
        },
        Wait);
    if (!placed)
        return false;
    click(entry);
    if (item(QStringLiteral("currentManholeName"))->property("text").toString() != manhole) {
        qWarning() << "chosen:" << item(QStringLiteral("currentManholeName"))->property("text").toString();
        return false;
    }
    if (!tap(QStringLiteral("okButton")) || topKey() != QLatin1String("SurveyListScreen"))
        return false;
    const QString shown = findItem(item(QStringLiteral("property_") + caption), QStringLiteral("valueButton"))
                              ->property("contentItem")
                              .value<QQuickItem *>()
                              ->property("text")
                              .toString();
    if (shown != manhole)
        qWarning() << "shown:" << shown;
    return shown == manhole;
}

void tst_ProjectUserFlows::surveyWithManholesReceivesPhotoAndVideo()
{
    // A new project, offline, from the start screen.
    QVERIFY(backToStart());
    QVERIFY(GvTest::waitUntil([&] { return tap(QStringLiteral("manageProjectsButton")); }, Wait));
    QCOMPARE(topKey(), QStringLiteral("ProjectListScreen"));
    QVERIFY(tap(QStringLiteral("createProjectButton")));
    QVERIFY(enterValue(ProjectName));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("SurveyListScreen"), Wait);
    const QString folder = projectFolder(ProjectName);
    QCOMPARE(runtimeData()->currentProjectPath(), folder);
    // Its manholes arrive as a downloaded manhole list does.
    QVERIFY(writeManholeFile(ProjectFixtures::manholesAround(trackPosition()), folder));

    QVERIFY(tap(QStringLiteral("createSurveyButton")));
    auto *surveys = topController<CSurveyListScreenController>();
    QVERIFY(surveys);
    QCOMPARE(surveys->currentSurveyIndex(), 0);
    QTRY_VERIFY(item(QStringLiteral("property_Upstream Manhole")));
    QVERIFY(pickManhole(QStringLiteral("Upstream Manhole"), QStringLiteral("MH-101")));
    QVERIFY(pickManhole(QStringLiteral("Downstream Manhole"), QStringLiteral("MH-102")));

    // Apply without a system saves and closes the project; it is the last project now.
    QVERIFY(tap(QStringLiteral("applyButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("ProjectListScreen"), Wait);
    QVERIFY(!runtimeData()->projectSelected());
    QCOMPARE(runtimeData()->lastProjectName(), ProjectName);
    QCOMPARE(runtimeData()->lastProjectPath(), folder);
    {
        CProjectXmlReader reader;
        const SurveyProjectPtr saved = reader.read(folder + ProjectFileName, false);
        QVERIFY(saved && saved->surveys().size() == 1);
        QCOMPARE(saved->surveys().first()->upstreamManhole(), QStringLiteral("MH-101"));
        QCOMPARE(saved->surveys().first()->downstreamManhole(), QStringLiteral("MH-102"));
    }
    QVERIFY(backToStart());

    // Connected, the survey bar leads to the project and its survey.
    QVERIFY(connectToPeerscope());
    QCOMPARE(item(QStringLiteral("projectLabel"))->property("text").toString(), QStringLiteral("No project"));
    QVERIFY(tap(QStringLiteral("surveyBar")));
    QCOMPARE(topKey(), QStringLiteral("ProjectListScreen"));
    QVERIFY(chooseProject(ProjectName));
    QVERIFY(tap(QStringLiteral("openProjectButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("SurveyListScreen"), Wait);
    QVERIFY(tap(QStringLiteral("survey_0")));
    QVERIFY(tap(QStringLiteral("applyButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("YQInspectionScreen"), Wait);
    QVERIFY(runtimeData()->currentSurvey());
    QCOMPARE(item(QStringLiteral("projectLabel"))->property("text").toString(), QStringLiteral("Project: ") + ProjectName);
    QCOMPARE(item(QStringLiteral("surveyLabel"))->property("text").toString(), QStringLiteral("Survey: MH-101 -> MH-102"));
    // The long project name gives way: the survey stays whole and nothing runs under the readouts.
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        QVERIFY(resize(size));
        QQuickItem *bar = item(QStringLiteral("surveyBar"));
        QQuickItem *readouts = item(QStringLiteral("readoutRow"));
        QTRY_VERIFY(bar->mapToScene(QPointF(bar->width(), 0)).x() < readouts->mapToScene(QPointF(0, 0)).x());
        QVERIFY(item(QStringLiteral("projectLabel"))->property("truncated").toBool());
        QVERIFY(!item(QStringLiteral("surveyLabel"))->property("truncated").toBool());
        QVERIFY(!saveScreenshotAs(QStringLiteral("inspection-SurveyBar-%1x%2").arg(size.width()).arg(size.height())).isEmpty());
    }

    // A photo and a video, filed into that survey.
    QQuickItem *toast = item(QStringLiteral("announcement"));
    QVERIFY(tap(QStringLiteral("photoButton")));
    QTRY_VERIFY_WITH_TIMEOUT(toast->property("text").toString().startsWith(QStringLiteral("Saved photo to: ")), Wait);
    QVERIFY(tap(QStringLiteral("recordButton")));
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingRunning, Wait);
    QTRY_VERIFY_WITH_TIMEOUT(toast->property("text").toString().startsWith(QStringLiteral("Started video recording to: ")),
                             Wait);
    QTRY_VERIFY_WITH_TIMEOUT(CRynSystemsLibrary::videoRecorder()->duration() > 1500, Wait);
    QVERIFY(tap(QStringLiteral("recordButton")));
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingStopped, Wait);

    // Both are in the survey's properties, on disk and in the project file.
    QVERIFY(tap(QStringLiteral("surveyBar")));
    QCOMPARE(topKey(), QStringLiteral("SurveyListScreen"));
    surveys = topController<CSurveyListScreenController>();
    QCOMPARE(surveys->currentSurveyIndex(), 0);
    QCOMPARE(surveys->currentSurveyPhotos().size(), 1);
    QCOMPARE(surveys->currentSurveyVideos().size(), 1);
    QCOMPARE(item(QStringLiteral("mediaSummary"))->property("text").toString(), QStringLiteral("Photos: 1   Videos: 1"));
    const QString photo = surveys->currentSurveyPhotos().first();
    const QString video = surveys->currentSurveyVideos().first();
    QVERIFY(item(QStringLiteral("mediaNames"))->property("text").toString().contains(photo));
    QVERIFY(QFileInfo(folder + QStringLiteral("Photos/") + photo).size() > 1000);
    QVERIFY(QFileInfo(folder + QStringLiteral("Videos/") + video).size() > 1000);
    VERIFY_SCREENSHOT(QStringLiteral("SurveyProperties-WithMedia-2560x1600"));
    {
        CProjectXmlReader reader;
        const SurveyProjectPtr saved = reader.read(folder + ProjectFileName, false);
        QVERIFY(saved && saved->surveys().size() == 1);
        QCOMPARE(saved->surveys().first()->photos().size(), 1);
        QCOMPARE(saved->surveys().first()->photos().first()->path(), QStringLiteral("Photos/") + photo);
        QCOMPARE(saved->surveys().first()->videos().first()->path(), QStringLiteral("Videos/") + video);
    }
    // Nothing changed: the screen just goes.
    QMetaObject::invokeMethod(topScreen(), "closeButtonClicked");
    QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));
    QVERIFY(disconnect());
    // Going offline closes the project.
    QTRY_VERIFY_WITH_TIMEOUT(!runtimeData()->projectSelected(), Wait);
}

// The last project is stored for the next start, and the inspection continues with it.
void tst_ProjectUserFlows::lastProjectIsContinued()
{
    const QString folder = projectFolder(ProjectName);
    QCOMPARE(runtimeData()->lastProjectPath(), folder);
    runtimeData()->save();
    CAppRuntimeData nextStart;
    nextStart.load();
    QCOMPARE(nextStart.lastProjectName(), ProjectName);
    QCOMPARE(nextStart.lastProjectPath(), folder);

    QVERIFY(connectToPeerscope());
    QVERIFY(tap(QStringLiteral("photoButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    QVERIFY(topScreen()->property("text").toString().contains(ProjectName));
    QVERIFY(tap(QStringLiteral("leftButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("YQInspectionScreen"), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(runtimeData()->projectSelected() && runtimeData()->currentSurvey(), Wait);
    QCOMPARE(runtimeData()->currentProjectPath(), folder);
    QVERIFY(tap(QStringLiteral("photoButton")));
    QQuickItem *toast = item(QStringLiteral("announcement"));
    QTRY_VERIFY_WITH_TIMEOUT(toast->property("text").toString().startsWith(QStringLiteral("Saved photo to: ")), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(runtimeData()->currentSurvey()->photos().size(), 2, Wait);
    QVERIFY(disconnect());
}

// Renaming moves the folder; a deletion asked about acts on the project chosen, even when the
// list gains a project above it while the question is open.
void tst_ProjectUserFlows::renameAndDeleteWhileTheListChanges()
{
    QVERIFY(backToStart());
    // Once the start screen has closed the project of the last connection.
    QVERIFY(GvTest::waitUntil([&] { return tap(QStringLiteral("manageProjectsButton")); }, Wait));
    QVERIFY(chooseProject(ProjectName));
    QVERIFY(tap(QStringLiteral("renameProjectButton")));
    QCOMPARE(topKey(), QStringLiteral("ValueInputScreen"));
    QCOMPARE(item(QStringLiteral("valueInput"))->property("text").toString(), ProjectName);
    const QString renamed = ProjectName + QStringLiteral(" North");
    QVERIFY(enterValue(renamed));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("project_") + renamed), Wait);
    QVERIFY(QFileInfo::exists(projectFolder(renamed) + ProjectFileName));
    QVERIFY(!QFileInfo::exists(projectFolder(ProjectName)));
    QVERIFY(runtimeData()->lastProjectPath().isEmpty());

    QVERIFY(tap(QStringLiteral("createProjectButton")));
    QVERIFY(enterValue(QStringLiteral("Scratch")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("SurveyListScreen"), Wait);
    QMetaObject::invokeMethod(topScreen(), "closeButtonClicked");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("ProjectListScreen"), Wait);
    QVERIFY(!runtimeData()->projectSelected());

    QVERIFY(chooseProject(QStringLiteral("Scratch")));
    QVERIFY(tap(QStringLiteral("deleteProjectButton")));
    QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    // Meanwhile a project arrives (a copy finished) that sorts before it.
    const QString staging = QDir::homePath() + QStringLiteral("/staging");
    QVERIFY(ProjectFixtures::writeProject(staging + QLatin1Char('/'), QStringLiteral("Aardvark"), {}, {}, 0));
    QVERIFY(QDir().rename(staging + QStringLiteral("/Aardvark"), projectRootPath() + QStringLiteral("Aardvark")));
    QTRY_COMPARE_WITH_TIMEOUT(projectService()->projectList().size(), 3, Wait);
    // The list under the question shows it, and the project chosen is still the one asked about.
    auto *projects = screenAt(depth() - 2)->findChild<CProjectListScreenController *>();
    QVERIFY(projects);
    QTRY_COMPARE_WITH_TIMEOUT(projects->projectListProxyModel()->rowCount(), 3, Wait);
    QCOMPARE(projects->queryCurrentProjectName(), QStringLiteral("Scratch"));
    QVERIFY(tap(QStringLiteral("leftButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(projectFolder(QStringLiteral("Scratch"))), Wait);
    QVERIFY(QFileInfo::exists(projectRootPath() + QStringLiteral("Aardvark/") + ProjectFileName));
    QVERIFY(QFileInfo::exists(projectFolder(renamed) + ProjectFileName));
    QTRY_COMPARE_WITH_TIMEOUT(topController<CProjectListScreenController>()->projectListProxyModel()->rowCount(), 2,
                              Wait);
    QVERIFY(backToStart());
}

// What the suite needs before the application starts, in its temporary home.
static bool prepareSuite(const QString &home)
{
    if (!GvTest::provideFile("GV_WLAN_SIM", home + QStringLiteral("/wlan.json"), InspectionTesting::wlanScript())
        || !GvTest::provideFile("GV_NMEA_REPLAY_FILE", home + QStringLiteral("/track.nmea"), standingStillTrack()))
        return false;
    InspectionTesting::useQuickSessionTiming(20000);
    QmlWarnings::install(QStringLiteral("qrc:/"));
    return true;
}

GV_APPLICATION_TEST_MAIN_PREPARED(tst_ProjectUserFlows, prepareSuite)

#include "tst_projectuserflows.moc"
