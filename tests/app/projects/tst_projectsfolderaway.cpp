// A projects folder of the user's own on a card that is not in the tablet when the program starts,
// in the whole application on a virtual X display: the setting is kept (and saved again), Manage
// Projects says the folder is not there instead of "No projects available", no project can be made
// in its place, and the card's projects are listed as soon as it is back.

#include "appscreens.h"
#include "inspection/inspectiontesting.h"
#include "projectfixtures.h"

#include "projectlistscreencontroller.h"
#include "projectservice.h"
#include "settings/settings.h"

#include "mp4recordingrepair.h"
#include "multimedia/unfinishedrecordings.h"
#include "smallvolumes.h"

#include <QSettings>
#include <QtTest>

using namespace AppScreens;
using InspectionTesting::QmlWarnings;

namespace {

constexpr int Wait = 20000;

// Why the card cannot be a volume of its own, if it cannot.
QString g_privateMountsMissing;

// The card's mount point while it is in the tablet, and where its files wait while it is not: a
// link to the card's own volume, so that they keep the card's device.
QString cardPath()
{
    return QDir::homePath() + QStringLiteral("/Card");
}

QString pulledCardPath()
{
    return QDir::homePath() + QStringLiteral("/Card (pulled)");
}

QString cardProjectsFolder()
{
    return cardPath() + QStringLiteral("/Projects/");
}

// A recording cut off when the program was killed while it wrote to the card.
QString cutRecordingOnCard(const QString &card)
{
    return card + QStringLiteral("/Projects/Harbour Road/Videos/cut.mp4");
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList unfinishedRecordingMarks()
{
    return QDir(Ryn::Multimedia::CUnfinishedRecordings::defaultMarkDirectory())
        .entryList({QStringLiteral("*.mark")}, QDir::Files);
}

QString sizeName(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

class tst_ProjectsFolderAway : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void settingIsKeptAndSavedAgain();
    void projectsScreenSaysTheFolderIsAway_data();
    void projectsScreenSaysTheFolderIsAway();
    void recordingCutWhileAwayIsRepairedOnceBack();
    void projectsShowOnceTheCardIsBack();
};

void tst_ProjectsFolderAway::initTestCase()
{
    // The mark the killed program left while it recorded to the card, in the folder that the
    // application's name gives.
    QVERIFY(QDir().rename(pulledCardPath(), cardPath()));
    QVERIFY(!Ryn::Multimedia::CUnfinishedRecordings::writeMark(
                 Ryn::Multimedia::CUnfinishedRecordings::defaultMarkDirectory(), cutRecordingOnCard(cardPath()))
                 .isEmpty());
    QVERIFY(QDir().rename(cardPath(), pulledCardPath()));
    QVERIFY(startScreenOnly());
    QVERIFY(settings()->projectMode());
    QTRY_VERIFY_WITH_TIMEOUT(projectService()->isProjectListReady(), Wait);
}

void tst_ProjectsFolderAway::cleanup()
{
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY(resize(QSize(2560, 1600)));
}

void tst_ProjectsFolderAway::settingIsKeptAndSavedAgain()
{
    QCOMPARE(settings()->workType(), int(CSettings::WorkWithProjectsCustomRoot));
    QCOMPARE(settings()->customProjectFolder(), cardProjectsFolder());
    QCOMPARE(projectService()->currentProjectRootPath(), cardProjectsFolder());
    QVERIFY(!projectService()->projectRootAvailable());
    // What the exit saves.
    settings()->save();
    QSettings store(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
    QCOMPARE(store.value(QStringLiteral("Settings/CustomProjectFolder")).toString(), cardProjectsFolder());
    QVERIFY(!QFileInfo::exists(cardPath()));
}

void tst_ProjectsFolderAway::projectsScreenSaysTheFolderIsAway_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("saying");
    QTest::newRow("2560x1600") << QSize(2560, 1600) << "en_US" << "is not available";
    QTest::newRow("1280x800") << QSize(1280, 800) << "en_US" << "is not available";
    QTest::newRow("1280x800 German") << QSize(1280, 800) << "de_DE" << "ist nicht verfügbar";
}

void tst_ProjectsFolderAway::projectsScreenSaysTheFolderIsAway()
{
    QFETCH(QSize, size);
    QFETCH(QString, locale);
    QFETCH(QString, saying);
    QVERIFY(resize(size));
    QVERIFY(backToStart());
    settings()->setLocaleName(locale);
    QVERIFY(tap(QStringLiteral("manageProjectsButton")));
    QCOMPARE(topKey(), QStringLiteral("ProjectListScreen"));
    QQuickItem *message = item(QStringLiteral("projectsFolderUnavailableText"));
    QVERIFY(message);
    QTRY_VERIFY(message->isVisible());
    const QString text = message->property("text").toString();
    QVERIFY2(text.contains(saying), qPrintable(text));
    QVERIFY(text.contains(QDir::toNativeSeparators(cardProjectsFolder())));
    QVERIFY(!item(QStringLiteral("noProjectsText"))->isVisible());
    QVERIFY(!item(QStringLiteral("createProjectButton"))->isEnabled());
    VERIFY_SCREENSHOT(QStringLiteral("ProjectListScreen-FolderAway-") + sizeName(size)
                      + (locale == QLatin1String("en_US") ? QString() : QLatin1Char('-') + locale));
    settings()->setLocaleName(QStringLiteral("en_US"));
    QVERIFY(!QFileInfo::exists(cardPath()));
    QVERIFY(backToStart());
}

// The program was killed while it recorded to the card, and started without it: the start-up keeps
// the recording's mark. Put back while the program runs, the recording is repaired before anything
// learns that the card's projects are there, so none of them is opened, uploaded or moved with it
// cut; nothing was made in its place while the card was away.
void tst_ProjectsFolderAway::recordingCutWhileAwayIsRepairedOnceBack()
{
    if (!g_privateMountsMissing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the card cannot be a volume of its own: ") + g_privateMountsMissing));
    QCOMPARE(unfinishedRecordingMarks().size(), 1);
    const QString recording = cutRecordingOnCard(cardPath());
    QVERIFY(!QFileInfo::exists(cardPath()));
    const QByteArray cut = contentOf(cutRecordingOnCard(pulledCardPath()));
    QVERIFY(!cut.isEmpty());

    QByteArray whenSeen;
    const QMetaObject::Connection seen =
        connect(projectService(), &CProjectService::projectRootAvailableChanged, this, [&] {
            if (projectService()->projectRootAvailable() && whenSeen.isEmpty())
                whenSeen = contentOf(recording);
        });
    QVERIFY(QDir().rename(pulledCardPath(), cardPath()));
    QTRY_VERIFY_WITH_TIMEOUT(projectService()->projectRootAvailable(), Wait);
    disconnect(seen);
    QVERIFY(!whenSeen.isEmpty());
    QVERIFY(whenSeen != cut);
    QVERIFY(unfinishedRecordingMarks().isEmpty());
    QFile file(recording);
    QVERIFY(file.open(QIODevice::ReadWrite));
    Ryn::Multimedia::CMP4RecordingRepair check(file);
    QCOMPARE(check.run(), Ryn::Multimedia::CMP4RecordingRepair::NothingToRepair);
    QCOMPARE(check.durationMs(), qint64(1500));
    file.close();

    QVERIFY(QDir().rename(cardPath(), pulledCardPath()));
    QTRY_VERIFY_WITH_TIMEOUT(!projectService()->projectRootAvailable(), Wait);
}

// The card is put back while the screen is open, then pulled and put back while it is closed.
void tst_ProjectsFolderAway::projectsShowOnceTheCardIsBack()
{
    QVERIFY(backToStart());
    QVERIFY(tap(QStringLiteral("manageProjectsButton")));
    auto *controller = topController<CProjectListScreenController>();
    QVERIFY(controller);
    QTRY_VERIFY(item(QStringLiteral("projectsFolderUnavailableText"))->isVisible());

    QVERIFY(QDir().rename(pulledCardPath(), cardPath()));
    QTRY_COMPARE_WITH_TIMEOUT(controller->projectListProxyModel()->rowCount(), 2, Wait);
    QVERIFY(controller->projectsFolderAvailable());
    QTRY_VERIFY(!item(QStringLiteral("projectsFolderUnavailableText"))->isVisible());
    QVERIFY(item(QStringLiteral("createProjectButton"))->isEnabled());
    QTRY_VERIFY(item(QStringLiteral("project_Harbour Road")));
    VERIFY_SCREENSHOT(QStringLiteral("ProjectListScreen-FolderBack-2560x1600"));
    QVERIFY(backToStart());

    QVERIFY(QDir().rename(cardPath(), pulledCardPath()));
    QTRY_VERIFY_WITH_TIMEOUT(!projectService()->projectRootAvailable(), Wait);
    QVERIFY(projectService()->projectList().isEmpty());
    QVERIFY(QDir().rename(pulledCardPath(), cardPath()));
    QVERIFY(tap(QStringLiteral("manageProjectsButton")));
    controller = topController<CProjectListScreenController>();
    QVERIFY(controller);
    QTRY_COMPARE_WITH_TIMEOUT(controller->projectListProxyModel()->rowCount(), 2, Wait);
    QCOMPARE(settings()->customProjectFolder(), cardProjectsFolder());
    QVERIFY(backToStart());
}

// The card's projects are made, with a recording the last run could not finish, and the card
// pulled, before the application starts; the settings name its projects folder.
static bool prepareSuite(const QString &home)
{
    // Before any thread exists: the card is a small volume of the suite's own.
    const QString medium = home + QStringLiteral("/Card medium");
    if (GvTest::enterPrivateMountNamespace(&g_privateMountsMissing))
        GvTest::mountSmallVolume(medium, 16 * 1024 * 1024, &g_privateMountsMissing);
    using namespace ProjectFixtures;
    const QString onMedium = medium + QStringLiteral("/Projects/");
    if (!writeProject(onMedium, QStringLiteral("Harbour Road"), {section(QStringLiteral("H1"), QStringLiteral("H2"), 12)},
                      {}, 2)
        || !writeProject(onMedium, QStringLiteral("Station Square"), {}, {}, 0))
        return false;
    const QString projects = home + QStringLiteral("/Card/Projects/");
    const QString recording = cutRecordingOnCard(medium);
    if (!QFile::copy(QStringLiteral(GV_CUT_RECORDING), recording)
        || !QFile::setPermissions(recording, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || !QFile::link(medium, home + QStringLiteral("/Card (pulled)")))
        return false;
    QSettings store(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
    store.setValue(QStringLiteral("Settings/WorkType"), int(CSettings::WorkWithProjectsCustomRoot));
    store.setValue(QStringLiteral("Settings/CustomProjectFolder"), projects);
    store.setValue(QStringLiteral("Settings/StorageMigrationDone"), true);
    store.setValue(QStringLiteral("Settings/StorageMigrationReminderActive"), false);
    store.sync();
    QmlWarnings::install(QStringLiteral("qrc:/"));
    return store.status() == QSettings::NoError;
}

GV_APPLICATION_TEST_MAIN_PREPARED(tst_ProjectsFolderAway, prepareSuite)

#include "tst_projectsfolderaway.moc"
