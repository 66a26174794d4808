// The start screen's controller over the real session manager on the simulated WLAN service, and
// its project close over the real project service.

#include "inspectionsystemmodel.h"
#include "startscreencontroller.h"

#include "communication/sessionmanager.h"
#include "frame/rynsystemslibrary.h"
#include "projectservice.h"
#include "runtime/appruntimedata.h"
#include "services/serviceregistry.h"
#include "settings/settings.h"
#include "surveyproject.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QtTest>

using Ryn::CommunicationTypes;
using Ryn::Communication::CSessionManager;

namespace {
// Milliseconds, and an upper limit only: a wait ends as soon as its condition holds or its signal
// arrives.
constexpr int Wait = 20000;
}

// The session manager, settings, runtime data and project service live for the whole suite, while
// each test builds its own controller on the stack. A controller's connection mode and processing
// flag therefore start afresh, but the manager's connection state, its scan switch and the current
// project carry over. A test that changes those has to put them back, or later tests start from
// the wrong state.
class tst_StartScreenController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsTheSystemsInRange();
    void rolesOfARow_data();
    void rolesOfARow();
    void connectAndCancelFollowTheMode_data();
    void connectAndCancelFollowTheMode();
    // Qt Test runs the slots in the order declared here, so this one runs before any test has put
    // a project into the shared runtime data.
    void closeWithoutProjectDoesNothing();
    void closeWaitsForItsOwnResult();
    void leavingSavesAndQuits();
    void inspectionScreenOfEachType_data();
    void inspectionScreenOfEachType();

private:
    // Asked for at each call and not kept, since the manager is usable only between the library's
    // initialize() and finalize().
    CSessionManager *manager() const { return Ryn::CRynSystemsLibrary::sessionManager(); }
    // Fills in just the three services the suite creates and leaves the registry's other members
    // at their defaults. The result is a copy, so a test can add to it without affecting others,
    // as leavingSavesAndQuits() does with terminate.
    CServiceRegistry services() const
    {
        CServiceRegistry services;
        services.settings = m_settings;
        services.appRuntimeData = m_runtimeData;
        services.projectService = m_projects;
        return services;
    }
    // Returns the first row with this network name, or -1. Row numbers do not survive a model
    // reset, so look the row up again after every wait.
    int rowOf(const QAbstractItemModel *model, const QString &networkName) const
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(CInspectionSystemModel::NetworkNameRole).toString() == networkName)
                return row;
        }
        return -1;
    }

    // Owned by the suite: created in initTestCase() and deleted in cleanupTestCase(). They stay
    // null if the set-up fails early, and deleting null does nothing.
    CSettings *m_settings = nullptr;
    CAppRuntimeData *m_runtimeData = nullptr;
    CProjectService *m_projects = nullptr;
};

void tst_StartScreenController::initTestCase()
{
    // Checked before the library starts: if the variable is unset or empty, the set-up fails and
    // no test runs.
    QVERIFY(!qEnvironmentVariableIsEmpty("GV_WLAN_SIM"));
    Ryn::CRynSystemsLibrary::initialize();
    QVERIFY(manager());
    manager()->setNetworkScanEnabled(true);
    m_settings = new CSettings;
    m_runtimeData = new CAppRuntimeData;
    // The project service is given the settings, so they are created before it and deleted after
    // it.
    m_projects = new CProjectService(m_settings);
}

void tst_StartScreenController::cleanupTestCase()
{
    delete m_projects;
    delete m_runtimeData;
    delete m_settings;
    Ryn::CRynSystemsLibrary::finalize();
}

void tst_StartScreenController::listsTheSystemsInRange()
{
    CStartScreenController controller(services(), manager());
    QAbstractItemModel *model = controller.inspectionSystemModel();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    // Exactly four: a list that settles on more or fewer systems runs into the time limit.
    QVERIFY(GvTest::waitUntil([&] { return model->rowCount() == 4; }, Wait));
    // Every change of the manager's list resets the whole model, which then matches it.
    QVERIFY(resets.count() >= 1);
    QCOMPARE(model->rowCount(), manager()->availableSystems().size());
    QCOMPARE(rowOf(model, QStringLiteral("Neighbours WiFi")), -1);
    QVERIFY(controller.networkScanEnabled());
    // The switch must reach the manager itself. It is turned on again below because the manager is
    // shared with the later tests.
    controller.setNetworkScanEnabled(false);
    QVERIFY(!manager()->networkScanEnabled());
    controller.setNetworkScanEnabled(true);
    QVERIFY(controller.mediaImportSupported());
}

void tst_StartScreenController::rolesOfARow_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    // The roles are written as plain numbers, so renumbering them in the model fails here. Those
    // tested lie between 256 and 260; the neighbours 255 and 261 must give an invalid value.
    QTest::newRow("display") << 256 << QVariant(QStringLiteral("Peerscope SN12345"));
    QTest::newRow("network") << 257 << QVariant(QStringLiteral("Peerscope_SN12345"));
    QTest::newRow("serial") << 259 << QVariant(QStringLiteral("12345"));
    QTest::newRow("spectator is a bool") << 260 << QVariant(true);
    QTest::newRow("below the roles") << 255 << QVariant();
    QTest::newRow("above the roles") << 261 << QVariant();
}

void tst_StartScreenController::rolesOfARow()
{
    QFETCH(int, role);
    QFETCH(QVariant, expected);

    CStartScreenController controller(services(), manager());
    QAbstractItemModel *model = controller.inspectionSystemModel();
    QVERIFY(GvTest::waitUntil([&] { return rowOf(model, QStringLiteral("Peerscope_SN12345")) >= 0; }, Wait));
    const QModelIndex index = model->index(rowOf(model, QStringLiteral("Peerscope_SN12345")), 0);
    const QVariant value = index.data(role);
    QCOMPARE(value.isValid(), expected.isValid());
    if (expected.isValid()) {
        // The type is compared on its own because QVariant may convert when comparing: an int 1
        // could pass for true.
        QCOMPARE(value.userType(), expected.userType());
        // For role 256 the text only has to be non-empty; the expected text in its data row serves
        // for its type alone.
        if (role != 256)
            QCOMPARE(value, expected);
        else
            QVERIFY(!value.toString().isEmpty());
    }
    QCOMPARE(int(model->flags(index)), 161);
    // The row count is one past the last row, so there must be no data.
    QVERIFY(!model->index(model->rowCount(), 0).data(257).isValid());
    // QML delegates reach the role by this name, and a change to it would not show at compile
    // time.
    QCOMPARE(model->roleNames().value(260), QByteArray("modelData_SpectatorModeSupported"));
}

void tst_StartScreenController::connectAndCancelFollowTheMode_data()
{
    QTest::addColumn<bool>("spectator");
    QTest::addColumn<int>("mode");

    QTest::newRow("control") << false << int(CStartScreenController::ConnectionModeControl);
    QTest::newRow("view only") << true << int(CStartScreenController::ConnectionModeSpectator);
}

void tst_StartScreenController::connectAndCancelFollowTheMode()
{
    QFETCH(bool, spectator);
    QFETCH(int, mode);

    CStartScreenController controller(services(), manager());
    QVERIFY(GvTest::waitUntil([&] { return rowOf(controller.inspectionSystemModel(), QStringLiteral("Kestro-0815")) >= 0; }, Wait));
    QSignalSpy modes(&controller, &CStartScreenController::connectionModeChanged);

    controller.connectToSystem(QStringLiteral("Kestro-0815"), spectator);
    // Compared without waiting: the mode is set within connectToSystem(), before the manager
    // reports any progress.
    QCOMPARE(int(controller.connectionMode()), mode);
    QCOMPARE(modes.count(), 1);
    // The manager must have left offline before the cancel, otherwise the wait for offline below
    // would be met at once by the starting state. Ending offline also gives the next data row a
    // clean start.
    QVERIFY(GvTest::waitUntil([&] { return manager()->state() != CommunicationTypes::ConnectionOffline; }, Wait));

    // Cancelled: the mode stays until the manager reports offline, then falls back once.
    controller.disconnectFromSystem();
    QVERIFY(GvTest::waitUntil([&] { return manager()->state() == CommunicationTypes::ConnectionOffline; }, Wait));
    QTRY_COMPARE(int(controller.connectionMode()), int(CStartScreenController::ConnectionModeNone));
    QCOMPARE(modes.count(), 2);

    // Offline again while already none: nothing.
    controller.onSessionManagerStateChanged();
    QCOMPARE(modes.count(), 2);
}

void tst_StartScreenController::closeWithoutProjectDoesNothing()
{
    CStartScreenController controller(services(), manager());
    QSignalSpy processing(&controller, &CStartScreenController::processingChanged);
    controller.closeProject();
    QVERIFY(!controller.processing());
    // The count also catches a flag that went on and off again within the call.
    QCOMPARE(processing.count(), 0);
}

void tst_StartScreenController::closeWaitsForItsOwnResult()
{
    CStartScreenController controller(services(), manager());
    auto project = std::make_shared<CSurveyProject>(QStringLiteral("North"), QStringLiteral("en_US"), 0);
    m_runtimeData->setCurrentProject(project, QStringLiteral("/nowhere/North/"));
    // Created before the close is asked for, so the result cannot be missed.
    QSignalSpy closed(m_projects, &CProjectService::projectClosed);

    controller.closeProject();
    QVERIFY(controller.processing());
    // Not held open by the store: the close fails, and the project counts as closed all the same.
    QVERIFY(closed.wait(Wait));
    // The first argument of projectClosed is the task's id; it is kept to play the stale result
    // further down.
    const uint taskId = closed.at(0).at(0).toUInt();
    QVERIFY(!controller.processing());
    QVERIFY(!m_runtimeData->currentProject());
    QVERIFY(m_runtimeData->currentProjectPath().isEmpty());

    // Another task's result leaves a blocked screen blocked.
    m_runtimeData->setCurrentProject(project, QStringLiteral("/nowhere/North/"));
    controller.closeProject();
    QVERIFY(controller.processing());
    // The slot is called directly with the first close's id while the second is pending. Even a
    // result without error must not unblock the screen, as the id is not the one awaited.
    controller.onProjectClosed(taskId, project, ProjectTypes::ProjectErrorNone);
    QVERIFY(controller.processing());
    // wait() needs a further signal, so the one recorded from the first close does not satisfy it.
    QVERIFY(closed.wait(Wait));
    QVERIFY(!controller.processing());
}

// The start screen's way out is the application's, with settings and runtime data saved.
void tst_StartScreenController::leavingSavesAndQuits()
{
    QList<bool> calls;
    CServiceRegistry registry = services();
    // Replaces the real exit, so the test process keeps running and the argument is recorded. The
    // list is captured by reference and has to outlive the controller.
    registry.terminate = [&calls](bool saveData) { calls.append(saveData); };
    CStartScreenController controller(registry, manager());
    controller.terminateApp();
    // Comparing the whole list checks both that there was one call and that it asked for saving.
    QCOMPARE(calls, QList<bool>{true});
}

void tst_StartScreenController::inspectionScreenOfEachType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("screen");
    QTest::newRow("YQA") << int(CommunicationTypes::SystemTypeYQA) << QStringLiteral("YQInspectionScreen");
    QTest::newRow("YQB") << int(CommunicationTypes::SystemTypeYQB) << QStringLiteral("YQInspectionScreen");
    QTest::newRow("YQB2") << int(CommunicationTypes::SystemTypeYQB2) << QStringLiteral("YQInspectionScreen");
    QTest::newRow("Burrowhelm") << int(CommunicationTypes::SystemTypeBurrowhelm) << QStringLiteral("BHInspectionScreen");
    QTest::newRow("Kestro") << int(CommunicationTypes::SystemTypeKestro) << QStringLiteral("KestroInspectionScreen");
    QTest::newRow("Rillcam") << int(CommunicationTypes::SystemTypeRillcam) << QStringLiteral("XWInspectionScreen");
    QTest::newRow("unknown") << int(CommunicationTypes::SystemTypeUnknown) << QString();
    // The type is passed as int, so a number outside the known types can arrive; like the unknown
    // type it gives an empty key.
    QTest::newRow("out of range") << 99 << QString();
}

void tst_StartScreenController::inspectionScreenOfEachType()
{
    QFETCH(int, type);
    QFETCH(QString, screen);
    CStartScreenController controller(services(), manager());
    QCOMPARE(controller.inspectionScreenKey(type), screen);
}

QTEST_MAIN(tst_StartScreenController)
#include "tst_startscreencontroller.moc"
