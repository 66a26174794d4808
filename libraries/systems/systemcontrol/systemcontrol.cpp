/*
 * Connects users of the controls with two separate paths. Reading goes straight to the data
 * storage. Writing goes through runCommand(), which asks the logic provider for a factory, lets
 * the setter's lambda pick the create operation, and executes the result before the setter
 * returns. No setter writes to the storage or emits a signal itself, so a getter called right
 * after a setter may still give the old value. The storage's signals, passed on by the
 * constructor, tell when to read again.
 */
#include "systemcontrol/systemcontrol.h"

#include "frame/ilogicprovider.h"
#include "systemcontrol/abstractcommandfactory.h"
#include "systemcontrol/systemdatastorage.h"

namespace Ryn {
namespace SystemControl {

namespace {

// The command is deleted also when execute() throws.
template <typename Create>
void runCommand(const ILogicProvider *logics, Create create)
{
    // Used at once and not kept. A factory cached in a member would go on receiving requests after
    // another one had taken charge.
    CAbstractCommandFactory *factory = logics->commandFactory();
    // Without a factory the request is dropped without a message. Setters return nothing, so their
    // callers cannot tell.
    if (!factory)
        return;
    // The command lives only until the end of this function. Work that goes on after execute()
    // returns must not refer back to the command object.
    const CAbstractCommandFactory::CommandPtr command = create(*factory);
    // The factory interface rules out null, but the check keeps a factory that breaks the rule
    // from crashing the caller.
    if (command)
        command->execute();
}

} // namespace

// Both pointers are borrowed and must not be null: the getters dereference the storage and the
// setters the provider, without a check. Both objects have to outlive the last such call.
CSystemControl::CSystemControl(ILogicProvider *logics, CSystemDataStorage *dataStorage)
    : m_logics(logics)
    , m_storage(dataStorage)
{
    // The initializer list has already run, so storage() returns the pointer passed in.
    CSystemDataStorage *data = storage();
    // Each storage signal sets off a signal of this class directly. Listeners therefore hear about
    // changes whatever caused them, not only those that follow a setter call.
    connect(data, &CSystemDataStorage::autoFocusEnabledChanged, this, &CSystemControl::autoFocusEnabledChanged);
    connect(data, &CSystemDataStorage::zoomSpeedChanged, this, &CSystemControl::zoomSpeedChanged);
    connect(data, &CSystemDataStorage::zoomPositionChanged, this, &CSystemControl::zoomPositionChanged);
    connect(data, &CSystemDataStorage::focusSpeedChanged, this, &CSystemControl::focusSpeedChanged);
    connect(data, &CSystemDataStorage::cameraTiltSpeedChanged, this, &CSystemControl::cameraTiltSpeedChanged);
    connect(data, &CSystemDataStorage::cameraPanSpeedChanged, this, &CSystemControl::cameraPanSpeedChanged);
    connect(data, &CSystemDataStorage::cameraTiltPositionChanged, this, &CSystemControl::cameraTiltPositionChanged);
    connect(data, &CSystemDataStorage::cameraPanPositionChanged, this, &CSystemControl::cameraPanPositionChanged);
    connect(data, &CSystemDataStorage::lightIntensityChanged, this, &CSystemControl::lightIntensityChanged);
    connect(data, &CSystemDataStorage::activeCameraChanged, this, &CSystemControl::activeCameraChanged);
    // The one pair here whose names differ, because the storage keeps a state with several values
    // and this class offers a bool. If the storage reports a step from powering on to on,
    // listeners are notified although distanceLaserEnabled() is true both before and after.
    connect(data, &CSystemDataStorage::distanceLaserStateChanged, this, &CSystemControl::distanceLaserEnabledChanged);
    connect(data, &CSystemDataStorage::cameraDistanceMeasurementEnabledChanged, this, &CSystemControl::cameraDistanceMeasurementEnabledChanged);
    connect(data, &CSystemDataStorage::cameraPowerOnlineChanged, this, &CSystemControl::cameraPowerOnlineChanged);
    connect(data, &CSystemDataStorage::digitalZoomEnabledChanged, this, &CSystemControl::digitalZoomEnabledChanged);
    connect(data, &CSystemDataStorage::aeAutoModeEnabledChanged, this, &CSystemControl::aeAutoModeEnabledChanged);
    connect(data, &CSystemDataStorage::defogModeEnabledChanged, this, &CSystemControl::defogModeEnabledChanged);
    connect(data, &CSystemDataStorage::pictureFlipEnabledChanged, this, &CSystemControl::pictureFlipEnabledChanged);
    connect(data, &CSystemDataStorage::pictureStabilizerEnabledChanged, this, &CSystemControl::pictureStabilizerEnabledChanged);
    connect(data, &CSystemDataStorage::pictureEnhancementEnabledChanged, this, &CSystemControl::pictureEnhancementEnabledChanged);
    connect(data, &CSystemDataStorage::lightBoosterEnabledChanged, this, &CSystemControl::lightBoosterEnabledChanged);
    connect(data, &CSystemDataStorage::shutterPositionChanged, this, &CSystemControl::shutterPositionChanged);
    connect(data, &CSystemDataStorage::distanceCounterChanged, this, &CSystemControl::distanceCounterChanged);
    // A control added to the storage needs its own connection here, otherwise its getter works but
    // its changes go unannounced.
    connect(data, &CSystemDataStorage::locatorStateChanged, this, &CSystemControl::locatorStateChanged);
}

CSystemControl::~CSystemControl() = default;

// This and the getters below report what the storage holds, not what was last requested. A request
// that had no effect is therefore not visible in them.
bool CSystemControl::autoFocusEnabled() const
{
    return storage()->autoFocusEnabled();
}

qint8 CSystemControl::zoomSpeed() const
{
    return storage()->zoomSpeed();
}

quint8 CSystemControl::zoomPosition() const
{
    return storage()->zoomPosition();
}

qint8 CSystemControl::focusSpeed() const
{
    return storage()->focusSpeed();
}

// Speed and position are separate values in the storage. Neither is computed from the other here.
qint8 CSystemControl::cameraTiltSpeed() const
{
    return storage()->cameraTiltSpeed();
}

qint8 CSystemControl::cameraPanSpeed() const
{
    return storage()->cameraPanSpeed();
}

qint16 CSystemControl::cameraTiltPosition() const
{
    return storage()->cameraTiltPosition();
}

qint16 CSystemControl::cameraPanPosition() const
{
    return storage()->cameraPanPosition();
}

quint8 CSystemControl::lightIntensity() const
{
    return storage()->lightIntensity();
}

Ryn::SystemTypes::Camera CSystemControl::activeCamera() const
{
    return storage()->activeCamera();
}

bool CSystemControl::distanceLaserEnabled() const
{
    // Read once into a local so that both comparisons below judge the same state.
    const SystemTypes::DistanceLaserState state = storage()->distanceLaserState();
    // Powering on already counts as enabled, so a switch bound to this value does not have to wait
    // for the laser to be ready. Any other state than these two gives false. Code that must know
    // whether the laser is fully on has to read CSystemReadouts::distanceLaserState().
    return state == SystemTypes::DistanceLaserStateOn || state == SystemTypes::DistanceLaserStatePoweringOn;
}

bool CSystemControl::cameraDistanceMeasurementEnabled() const
{
    return storage()->cameraDistanceMeasurementEnabled();
}

bool CSystemControl::cameraPowerOnline() const
{
    return storage()->cameraPowerOnline();
}

bool CSystemControl::digitalZoomEnabled() const
{
    return storage()->digitalZoomEnabled();
}

bool CSystemControl::aeAutoModeEnabled() const
{
    return storage()->aeAutoModeEnabled();
}

bool CSystemControl::defogModeEnabled() const
{
    return storage()->defogModeEnabled();
}

bool CSystemControl::pictureFlipEnabled() const
{
    return storage()->pictureFlipEnabled();
}

bool CSystemControl::pictureStabilizerEnabled() const
{
    return storage()->pictureStabilizerEnabled();
}

bool CSystemControl::pictureEnhancementEnabled() const
{
    return storage()->pictureEnhancementEnabled();
}

bool CSystemControl::lightBoosterEnabled() const
{
    return storage()->lightBoosterEnabled();
}

int CSystemControl::shutterPosition() const
{
    return storage()->shutterPosition();
}

double CSystemControl::distanceCounter() const
{
    return storage()->distanceCounter();
}

Ryn::SystemTypes::LocatorState CSystemControl::locatorState() const
{
    return storage()->locatorState();
}

// The lambda copies the value and is run before runCommand() returns, so nothing outlives the
// call. The setters below work the same way and differ only in the create operation and the type.
void CSystemControl::setAutoFocusEnabled(bool value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createAutoFocusEnabledCommand(value); });
}

// The value is not compared with the current one, so setting the same speed twice creates and
// executes two commands.
void CSystemControl::setZoomSpeed(qint8 value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createZoomSpeedCommand(value); });
}

// An argument outside 0 to 255 is already narrowed when it gets here; 256 would arrive as 0. The
// check has to be made before the call.
void CSystemControl::setZoomPosition(quint8 value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createZoomPositionCommand(value); });
}

void CSystemControl::setFocusSpeed(qint8 value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createFocusSpeedCommand(value); });
}

void CSystemControl::setCameraTiltSpeed(qint8 value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createCameraTiltSpeedCommand(value); });
}

void CSystemControl::setCameraPanSpeed(qint8 value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createCameraPanSpeedCommand(value); });
}

// Passes the full qint16 range on without a limit. Whatever bounds the position has must be
// applied by the caller or by the command.
void CSystemControl::setCameraTiltPosition(qint16 value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createCameraTiltPositionCommand(value); });
}

void CSystemControl::setCameraPanPosition(qint16 value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createCameraPanPositionCommand(value); });
}

void CSystemControl::setLightIntensity(quint8 value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createLightIntensityCommand(value); });
}

// Changes no other control here. Values such as zoom or focus stay as the storage reports them
// until it signals something else.
void CSystemControl::setActiveCamera(Ryn::SystemTypes::Camera value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createActiveCameraCommand(value); });
}

// Takes a bool although the storage keeps a state with several values. The states in between are
// not requested; they can only be observed.
void CSystemControl::setDistanceLaserEnabled(bool value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createDistanceLaserEnabledCommand(value); });
}

void CSystemControl::setCameraDistanceMeasurementEnabled(bool value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createCameraDistanceMeasurementEnabledCommand(value); });
}

void CSystemControl::setCameraPowerOnline(bool value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createCameraPowerOnlineCommand(value); });
}

void CSystemControl::setDigitalZoomEnabled(bool value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createDigitalZoomEnabledCommand(value); });
}

void CSystemControl::setAEAutoModeEnabled(bool value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createAEAutoModeEnabledCommand(value); });
}

void CSystemControl::setDefogModeEnabled(bool value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createDefogModeEnabledCommand(value); });
}

void CSystemControl::setPictureFlipEnabled(bool value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createPictureFlipEnabledCommand(value); });
}

void CSystemControl::setPictureStabilizerEnabled(bool value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createPictureStabilizerEnabledCommand(value); });
}

void CSystemControl::setPictureEnhancementEnabled(bool value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createPictureEnhancementEnabledCommand(value); });
}

// Does not ask CSystemReadouts::lightBoosterAvailable() first. The request goes to the factory
// either way.
void CSystemControl::setLightBoosterEnabled(bool value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createLightBoosterEnabledCommand(value); });
}

// Unlike most numeric controls this one is a plain int, so negative and very large values reach
// the factory unchanged.
void CSystemControl::setShutterPosition(int value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createShutterPositionCommand(value); });
}

// Handed on unchecked, so a negative number or NaN would reach the factory as it is.
void CSystemControl::setDistanceCounter(double value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createDistanceCounterCommand(value); });
}

void CSystemControl::setLocatorState(Ryn::SystemTypes::LocatorState value)
{
    runCommand(m_logics, [value](CAbstractCommandFactory &factory) { return factory.createLocatorStateCommand(value); });
}

// The lambda captures nothing because the request has no value. It is a request of its own and not
// a tilt and a pan speed of 0, so the factory in charge decides what stopping involves.
void CSystemControl::stopMovement()
{
    runCommand(m_logics, [](CAbstractCommandFactory &factory) { return factory.createStopMovementCommand(); });
}

} // namespace SystemControl
} // namespace Ryn
