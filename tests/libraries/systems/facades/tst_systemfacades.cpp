/*
 * Checks that the control, readout and caps facades stay thin: a request becomes one command that
 * is created, executed and deleted before the call returns, while getters and change signals
 * mirror the data and caps storages. A recording factory, installed with setSessionLogics, hands
 * out commands that write to its log; a test makes a request and then compares that log. Without a
 * factory the same requests must leave signals and values untouched. The library is started and
 * stopped around each test, because the facades share its storages. A factory must outlive the
 * commands it made, as they keep a pointer to its log.
 */
#include "librarytestcase.h"
#include "systemcontrol/abstractcommandfactory.h"
#include "systemcontrol/systemcaps.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemcontrol.h"
#include "systemcontrol/systemdatastorage.h"
#include "systemcontrol/systemreadouts.h"

#include <functional>
#include <stdexcept>
#include <type_traits>

using namespace Ryn;
using namespace Ryn::SystemControl;

namespace {

// What the fake factory saw: one line per created command, one per execution, a count of deletions.
struct CommandLog
{
    // Creation and execution are kept apart so that a command which is built but never run, or run
    // twice, shows up as a difference between the two lists.
    QStringList created;
    QStringList executed;
    int deleted = 0;
    // Makes execute() throw after it has logged itself, so a failed run still counts as executed.
    bool throwOnExecute = false;
    // Runs inside execute(), as a real command that changes the storage would.
    std::function<void(const QString &)> onExecute;
};

class RecordingCommand : public CControlCommand
{
public:
    // The text serves as the command's identity in both lists. The log is not owned and has to
    // outlive the command, because the destructor writes to it too.
    RecordingCommand(CommandLog *log, QString text)
        : m_log(log)
        , m_text(std::move(text))
    {
        m_log->created.append(m_text);
    }
    // Counting here rather than in the factory shows that the receiver of the command really gave
    // up its ownership.
    ~RecordingCommand() override { ++m_log->deleted; }

    void execute() override
    {
        // The order matters: log first, then the storage change, then the failure. A throwing
        // command is therefore recorded and may already have changed the storage.
        m_log->executed.append(m_text);
        if (m_log->onExecute)
            m_log->onExecute(m_text);
        if (m_log->throwOnExecute)
            throw std::runtime_error("command failed");
    }

private:
    CommandLog *m_log;
    QString m_text;
};

// Turns a command's argument into the text used in the expected names. Integers go through
// qlonglong, so a qint8 of -3 gives "-3". A bool is left to QVariant and gives "true" or "false",
// and a registered enum gives its key, such as "Camera2".
template <typename T>
QString text(T value)
{
    // Eight-bit values would print as characters.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
        return QString::number(qlonglong(value));
    else
        return QVariant::fromValue(value).toString();
}

// Defines one factory override that returns a command named after itself and its argument:
// RECORD(createZoomSpeedCommand, qint8) called with -3 yields "createZoomSpeedCommand(-3)". The
// type must match the base class exactly, otherwise override fails to compile.
#define RECORD(op, type)                                                                                               \
    CommandPtr op(type value) override                                                                                 \
    {                                                                                                                  \
        return std::make_unique<RecordingCommand>(&log, QStringLiteral(#op "(") + text(value) + QLatin1Char(')'));      \
    }

// Each override returns a new command that points at this object's log, so the factory has to stay
// alive until the commands are deleted.
class RecordingFactory : public CAbstractCommandFactory
{
public:
    RECORD(createDistanceLaserEnabledCommand, bool)
    RECORD(createCameraDistanceMeasurementEnabledCommand, bool)
    RECORD(createAutoFocusEnabledCommand, bool)
    RECORD(createPictureStabilizerEnabledCommand, bool)
    RECORD(createPictureEnhancementEnabledCommand, bool)
    RECORD(createDefogModeEnabledCommand, bool)
    RECORD(createPictureFlipEnabledCommand, bool)
    RECORD(createLightBoosterEnabledCommand, bool)
    RECORD(createDigitalZoomEnabledCommand, bool)
    RECORD(createAEAutoModeEnabledCommand, bool)
    RECORD(createCameraPowerOnlineCommand, bool)
    RECORD(createFocusSpeedCommand, qint8)
    RECORD(createZoomSpeedCommand, qint8)
    RECORD(createZoomPositionCommand, quint8)
    RECORD(createLightIntensityCommand, quint8)
    RECORD(createCameraTiltSpeedCommand, qint8)
    RECORD(createCameraPanSpeedCommand, qint8)
    RECORD(createCameraTiltPositionCommand, qint16)
    RECORD(createCameraPanPositionCommand, qint16)
    RECORD(createActiveCameraCommand, SystemTypes::Camera)
    RECORD(createShutterPositionCommand, int)
    RECORD(createDistanceCounterCommand, double)
    RECORD(createLocatorStateCommand, SystemTypes::LocatorState)
    CommandPtr createStopMovementCommand() override
    {
        // The two commands without an argument are written out, because RECORD needs a value to
        // print.
        return std::make_unique<RecordingCommand>(&log, QStringLiteral("createStopMovementCommand()"));
    }
    CommandPtr createRequestErrorLogCommand() override
    {
        return std::make_unique<RecordingCommand>(&log, QStringLiteral("createRequestErrorLogCommand()"));
    }

    // Public so that tests can set the failure flag and the callback before a request and read the
    // lists after it.
    CommandLog log;
};

using Request = std::function<void()>;

// Looked up on each call instead of being stored, so the requests below reach the facade of the
// library that is running at that moment.
CSystemControl *control()
{
    return CRynSystemsLibrary::systemControl();
}

// Every request of the control and readout facades with the command it must create.
QList<QPair<QString, Request>> allRequests()
{
    // Several values sit at the edge of their type to reveal a wrong conversion on the way to the
    // factory. Zoom position 200 would arrive as -56 if it passed through a qint8, and light
    // intensity 255 as -1; -128 and 127 are the limits of qint8. The lambdas capture nothing, so
    // building the list triggers no request.
    return {
        {"createAutoFocusEnabledCommand(true)", [] { control()->setAutoFocusEnabled(true); }},
        {"createZoomSpeedCommand(-3)", [] { control()->setZoomSpeed(-3); }},
        {"createZoomPositionCommand(200)", [] { control()->setZoomPosition(200); }},
        {"createFocusSpeedCommand(-128)", [] { control()->setFocusSpeed(-128); }},
        {"createCameraTiltSpeedCommand(127)", [] { control()->setCameraTiltSpeed(127); }},
        {"createCameraPanSpeedCommand(-1)", [] { control()->setCameraPanSpeed(-1); }},
        {"createCameraTiltPositionCommand(-900)", [] { control()->setCameraTiltPosition(-900); }},
        {"createCameraPanPositionCommand(1800)", [] { control()->setCameraPanPosition(1800); }},
        {"createLightIntensityCommand(255)", [] { control()->setLightIntensity(255); }},
        {"createActiveCameraCommand(Camera2)", [] { control()->setActiveCamera(SystemTypes::Camera2); }},
        {"createDistanceLaserEnabledCommand(true)", [] { control()->setDistanceLaserEnabled(true); }},
        {"createCameraDistanceMeasurementEnabledCommand(false)",
         [] { control()->setCameraDistanceMeasurementEnabled(false); }},
        {"createCameraPowerOnlineCommand(true)", [] { control()->setCameraPowerOnline(true); }},
        {"createDigitalZoomEnabledCommand(true)", [] { control()->setDigitalZoomEnabled(true); }},
        {"createAEAutoModeEnabledCommand(false)", [] { control()->setAEAutoModeEnabled(false); }},
        {"createDefogModeEnabledCommand(true)", [] { control()->setDefogModeEnabled(true); }},
        {"createPictureFlipEnabledCommand(true)", [] { control()->setPictureFlipEnabled(true); }},
        {"createPictureStabilizerEnabledCommand(true)", [] { control()->setPictureStabilizerEnabled(true); }},
        {"createPictureEnhancementEnabledCommand(true)", [] { control()->setPictureEnhancementEnabled(true); }},
        {"createLightBoosterEnabledCommand(true)", [] { control()->setLightBoosterEnabled(true); }},
        {"createShutterPositionCommand(42)", [] { control()->setShutterPosition(42); }},
        {"createDistanceCounterCommand(12.5)", [] { control()->setDistanceCounter(12.5); }},
        {"createLocatorStateCommand(LocatorState33kHz)",
         [] { control()->setLocatorState(SystemTypes::LocatorState33kHz); }},
        {"createStopMovementCommand()", [] { control()->stopMovement(); }},
        {"createRequestErrorLogCommand()", [] { CRynSystemsLibrary::systemReadouts()->requestErrorLog(); }},
    };
}

} // namespace

// Lets a std::function travel through the test data table, which stores its cells by meta type.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Request)

class TestSystemFacades : public LibraryTestCase
{
    Q_OBJECT

private slots:
    // Runs before each test function and also before each data row, so a value written to a
    // storage in one row cannot influence the next.
    void init() { startLibrary(); }
    void cleanup() { stopLibrary(); }

    void requestRunsOneCommand_data();
    void requestRunsOneCommand();
    void failingCommandIsDeleted();
    void withoutSessionNothingChanges();
    void storageChangeArrivesBeforeSetterReturns();
    void forwardsStorageSignals_data();
    void forwardsStorageSignals();
    void distanceLaserEnabled_data();
    void distanceLaserEnabled();
    void gettersReadTheStorage();
};

// The expected command text doubles as the row name, so a failing row names the factory call that
// went wrong.
void TestSystemFacades::requestRunsOneCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Request>("request");
    for (const auto &entry : allRequests())
        QTest::newRow(qPrintable(entry.first)) << entry.first << entry.second;
}

void TestSystemFacades::requestRunsOneCommand()
{
    QFETCH(QString, command);
    QFETCH(Request, request);

    RecordingFactory factory;
    // Only the command factory is supplied; the other session logics stay null because these
    // requests do not need them.
    library()->setSessionLogics(nullptr, nullptr, nullptr, &factory, nullptr);
    request();

    // Compared straight after the request, with no event loop in between: the command must have
    // been created, run and deleted synchronously. Comparing whole lists also catches an
    // additional command.
    QCOMPARE(factory.log.created, QStringList{command});
    QCOMPARE(factory.log.executed, QStringList{command});
    QCOMPARE(factory.log.deleted, 1);
}

// The exception has to pass through the facade to its caller, and the command must be deleted
// while the stack unwinds. Both facades that create commands are tried.
void TestSystemFacades::failingCommandIsDeleted()
{
    RecordingFactory factory;
    factory.log.throwOnExecute = true;
    library()->setSessionLogics(nullptr, nullptr, nullptr, &factory, nullptr);

    QVERIFY_EXCEPTION_THROWN(control()->setLightIntensity(10), std::runtime_error);
    QVERIFY_EXCEPTION_THROWN(CRynSystemsLibrary::systemReadouts()->requestErrorLog(), std::runtime_error);
    // Two requests, two runs and two deletions: the first failure neither blocks the second
    // request nor leaks its command.
    QCOMPARE(factory.log.executed.size(), 2);
    QCOMPARE(factory.log.deleted, 2);
}

void TestSystemFacades::withoutSessionNothingChanges()
{
    // The spies are attached before the requests, otherwise a signal sent during a request would
    // be missed.
    AllSignalsSpy controlSignals(control());
    AllSignalsSpy readoutSignals(CRynSystemsLibrary::systemReadouts());
    AllSignalsSpy capsSignals(CRynSystemsLibrary::systemCaps());

    for (const auto &entry : allRequests())
        entry.second();
    // Delivers signals that might have been queued, so that the zero counts below cover them too.
    QCoreApplication::processEvents();

    QCOMPARE(controlSignals.total(), 0);
    QCOMPARE(readoutSignals.total(), 0);
    QCOMPARE(capsSignals.total(), 0);
    // The requests asked for pan position 1800, light intensity 255 and the second camera. Finding
    // the initial values shows that the facade does not store a requested value by itself.
    QCOMPARE(control()->cameraPanPosition(), qint16(0));
    QCOMPARE(control()->lightIntensity(), quint8(0));
    QCOMPARE(control()->activeCamera(), SystemTypes::Camera1);
}

void TestSystemFacades::storageChangeArrivesBeforeSetterReturns()
{
    // A system that accepts pan positions: its command writes the storage.
    RecordingFactory factory;
    CSystemDataStorage *storage = library()->systemDataStorage();
    // Set before the spies exist, so this change is not counted. Its survival at the end shows
    // that the pan request leaves the tilt value alone.
    storage->setCameraTiltPosition(-45);
    // Stands in for a system's reply. The callback ignores which command ran, which is enough here
    // because a single request is made.
    factory.log.onExecute = [storage](const QString &) { storage->setCameraPanPosition(300); };
    library()->setSessionLogics(nullptr, nullptr, nullptr, &factory, nullptr);

    QSignalSpy pan(control(), &CSystemControl::cameraPanPositionChanged);
    QSignalSpy tilt(control(), &CSystemControl::cameraTiltPositionChanged);
    control()->setCameraPanPosition(300);

    // No events are processed before this check, so a queued connection between storage and facade
    // would leave the count at 0 and fail the test.
    QCOMPARE(pan.count(), 1);
    QCOMPARE(tilt.count(), 0);
    QCOMPARE(control()->cameraPanPosition(), qint16(300));
    QCOMPARE(control()->cameraTiltPosition(), qint16(-45));
}

// The number is how many signals the facade must pass on. It has to be adjusted when a forwarded
// signal is added or removed, which keeps a new signal from going untested.
void TestSystemFacades::forwardsStorageSignals_data()
{
    QTest::addColumn<QString>("facade");
    QTest::addColumn<int>("connections");
    QTest::newRow("caps") << "caps" << 24;
    QTest::newRow("control") << "control" << 23;
    QTest::newRow("readouts") << "readouts" << 22;
}

// Goes through the facade's signals and, for each, fires the matching storage signal and expects
// exactly one more emission from the facade. Signals are invoked by name, without changing a
// value, so only the connection is tested.
void TestSystemFacades::forwardsStorageSignals()
{
    QFETCH(QString, facade);
    QFETCH(int, connections);

    QObject *object = nullptr;
    QObject *storage = nullptr;
    if (facade == QLatin1String("caps")) {
        object = CRynSystemsLibrary::systemCaps();
        storage = library()->systemCapsStorage();
    } else {
        // The cast gives both branches a common pointer type; two unrelated facade pointers would
        // not compile in one conditional expression.
        object = facade == QLatin1String("control") ? static_cast<QObject *>(control())
                                                    : CRynSystemsLibrary::systemReadouts();
        storage = library()->systemDataStorage();
    }
    // Facade signals that pass on a storage signal of another name.
    const QHash<QString, QString> renamed = {
        {QStringLiteral("distanceLaserEnabledChanged"), QStringLiteral("distanceLaserStateChanged")},
        {QStringLiteral("laserDistanceChanged"), QStringLiteral("distanceLaserReadoutChanged")},
        {QStringLiteral("errorLogDataChanged"), QStringLiteral("errorRecordListChanged")},
    };
    // Constant values whose signals are never emitted.
    const QStringList constant = {QStringLiteral("systemPressureStateChanged"),
                                  QStringLiteral("systemTemperatureStateChanged")};

    AllSignalsSpy spy(object);
    int forwarded = 0;
    for (const QString &name : spy.names()) {
        if (constant.contains(name))
            continue;
        // The same name is assumed unless the table lists another, so laserDistanceChanged is
        // tested by firing distanceLaserReadoutChanged.
        const QString source = renamed.value(name, name);
        const int before = spy.count(name);
        // invokeMethod returns false when the storage has no such signal. The message then names
        // the source signal that was looked for.
        QVERIFY2(QMetaObject::invokeMethod(storage, source.toLatin1().constData(), Qt::DirectConnection),
                 qPrintable(source));
        // Counted relative to the earlier value, so emissions already caused by previous rounds do
        // not matter.
        QCOMPARE(spy.count(name), before + 1);
        ++forwarded;
    }
    QCOMPARE(forwarded, connections);

    // Every storage signal at once: the constant ones stay silent.
    const QMetaObject *meta = storage->metaObject();
    // Starting at QObject's own method count skips inherited members such as destroyed and
    // deleteLater, which must not be invoked here.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            QMetaObject::invokeMethod(storage, meta->method(i).name().constData(), Qt::DirectConnection);
    }
    for (const QString &name : constant) {
        // Only a facade that has these signals is checked; for the others the loop does nothing.
        if (spy.names().contains(name))
            QCOMPARE(spy.count(name), 0);
    }
}

// The control facade reduces four laser states to a flag. Powering on already counts as enabled,
// while a laser that is not available counts as disabled. States are stored as int and cast back
// in the test.
void TestSystemFacades::distanceLaserEnabled_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("off") << int(SystemTypes::DistanceLaserStateOff) << false;
    QTest::newRow("on") << int(SystemTypes::DistanceLaserStateOn) << true;
    QTest::newRow("powering on") << int(SystemTypes::DistanceLaserStatePoweringOn) << true;
    QTest::newRow("not available") << int(SystemTypes::DistanceLaserStateNotAvailable) << false;
}

void TestSystemFacades::distanceLaserEnabled()
{
    QFETCH(int, state);
    QFETCH(bool, enabled);

    library()->systemDataStorage()->setDistanceLaserState(static_cast<SystemTypes::DistanceLaserState>(state));
    QCOMPARE(control()->distanceLaserEnabled(), enabled);

    // Every change of the state is announced, also when the derived flag stays.
    library()->systemDataStorage()->setDistanceLaserState(SystemTypes::DistanceLaserStatePoweringOn);
    // The spy starts only after the state is set to powering on, which gives each row the same
    // starting point. In the "on" row this detour also makes the next call a real change. The flag
    // is true before and after, yet one signal is expected.
    QSignalSpy changed(control(), &CSystemControl::distanceLaserEnabledChanged);
    library()->systemDataStorage()->setDistanceLaserState(SystemTypes::DistanceLaserStateOn);
    QCOMPARE(changed.count(), 1);
    QVERIFY(control()->distanceLaserEnabled());
}

void TestSystemFacades::gettersReadTheStorage()
{
    // The values are chosen to survive only if types are kept: 65000 does not fit a signed 16-bit
    // number, -12 needs a sign, and the fractions are exact in binary.
    CSystemDataStorage *data = library()->systemDataStorage();
    CSystemReadouts *readouts = CRynSystemsLibrary::systemReadouts();
    data->setDistanceLaserReadout(3.25);
    data->setCameraTemperature(-12);
    data->setCameraPressure(65000);
    data->setZoomFactor(2.5f);
    data->setCameraPressureState(SystemTypes::PressureStateOK);
    SystemTypes::ErrorRecord record;
    record.errorTime = 77;
    record.errorCode = SystemTypes::LoggedErrorPressureHigh;
    data->setErrorRecordList({record});
    library()->systemCapsStorage()->setCameraDistanceMeasurementRange(4.5);
    library()->systemCapsStorage()->setCameraLightControlType(SystemTypes::LightControlTypeRange);

    QCOMPARE(readouts->laserDistance(), 3.25);
    QCOMPARE(readouts->cameraTemperature(), qint16(-12));
    QCOMPARE(readouts->cameraPressure(), quint16(65000));
    QCOMPARE(readouts->zoomFactor(), 2.5f);
    QCOMPARE(readouts->cameraPressureState(), SystemTypes::PressureStateOK);
    // The system-wide states stay "not available" although the camera's pressure state was just
    // set to OK, so the two must not be mixed up.
    QCOMPARE(readouts->systemPressureState(), SystemTypes::PressureStateNotAvailable);
    QCOMPARE(readouts->systemTemperatureState(), SystemTypes::TemperatureStateNotAvailable);
    QCOMPARE(readouts->errorLogData(), SystemTypes::ErrorRecordList{record});
    QCOMPARE(CRynSystemsLibrary::systemCaps()->cameraDistanceMeasurementRange(), 4.5);
    QCOMPARE(CRynSystemsLibrary::systemCaps()->cameraLightControlType(), SystemTypes::LightControlTypeRange);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the test class is declared in this source file.
QTEST_GUILESS_MAIN(TestSystemFacades)
#include "tst_systemfacades.moc"
