/*
 * Gives read access to measured values, states and identification of the connected system. Almost
 * all of it comes straight from the data storage, whose change signals are passed on, some under
 * another name. Two states are constants and have no signal connected. The single request, for the
 * error log, goes through the command factory, and its caller gets no result back; the log is read
 * separately with errorLogData().
 */
#include "systemcontrol/systemreadouts.h"

#include "frame/ilogicprovider.h"
#include "systemcontrol/abstractcommandfactory.h"
#include "systemcontrol/systemdatastorage.h"

namespace Ryn {
namespace SystemControl {

// Neither pointer is owned or checked. The storage is needed by almost every getter, the provider
// only by requestErrorLog(), and both must remain valid for as long as those can be called.
CSystemReadouts::CSystemReadouts(ILogicProvider *logics, CSystemDataStorage *dataStorage)
    : m_logics(logics)
    , m_storage(dataStorage)
{
    // Safe to call here since members are initialized before the body runs.
    CSystemDataStorage *data = storage();
    connect(data, &CSystemDataStorage::softwareVersionChanged, this, &CSystemReadouts::softwareVersionChanged);
    connect(data, &CSystemDataStorage::hardwareIdChanged, this, &CSystemReadouts::hardwareIdChanged);
    connect(data, &CSystemDataStorage::cameraDistanceRangesValidChanged, this, &CSystemReadouts::cameraDistanceRangesValidChanged);
    connect(data, &CSystemDataStorage::cameraLowerDistanceRangeChanged, this, &CSystemReadouts::cameraLowerDistanceRangeChanged);
    connect(data, &CSystemDataStorage::cameraUpperDistanceRangeChanged, this, &CSystemReadouts::cameraUpperDistanceRangeChanged);
    // Named differently on the two sides: the storage's laser readout is offered here as
    // laserDistance(). A search for one name alone misses the other half.
    connect(data, &CSystemDataStorage::distanceLaserReadoutChanged, this, &CSystemReadouts::laserDistanceChanged);
    // CSystemControl passes on the same storage signal as distanceLaserEnabledChanged, so one
    // change of state notifies the listeners of both classes. Qt does not promise which of the two
    // objects was connected first.
    connect(data, &CSystemDataStorage::distanceLaserStateChanged, this, &CSystemReadouts::distanceLaserStateChanged);
    connect(data, &CSystemDataStorage::cameraHumidityChanged, this, &CSystemReadouts::cameraHumidityChanged);
    connect(data, &CSystemDataStorage::hourCounterChanged, this, &CSystemReadouts::hourCounterChanged);
    connect(data, &CSystemDataStorage::cameraTiltMotorCurrentChanged, this, &CSystemReadouts::cameraTiltMotorCurrentChanged);
    connect(data, &CSystemDataStorage::cameraPanMotorCurrentChanged, this, &CSystemReadouts::cameraPanMotorCurrentChanged);
    connect(data, &CSystemDataStorage::lightBoosterAvailableChanged, this, &CSystemReadouts::lightBoosterAvailableChanged);
    connect(data, &CSystemDataStorage::zoomFactorChanged, this, &CSystemReadouts::zoomFactorChanged);
    connect(data, &CSystemDataStorage::cameraTemperatureChanged, this, &CSystemReadouts::cameraTemperatureChanged);
    connect(data, &CSystemDataStorage::cameraPressureChanged, this, &CSystemReadouts::cameraPressureChanged);
    connect(data, &CSystemDataStorage::batteryPowerChanged, this, &CSystemReadouts::batteryPowerChanged);
    connect(data, &CSystemDataStorage::inclinationChanged, this, &CSystemReadouts::inclinationChanged);
    connect(data, &CSystemDataStorage::cameraPressureStateChanged, this, &CSystemReadouts::cameraPressureStateChanged);
    connect(data, &CSystemDataStorage::cameraTemperatureStateChanged, this, &CSystemReadouts::cameraTemperatureStateChanged);
    connect(data, &CSystemDataStorage::zoomControlAvailableChanged, this, &CSystemReadouts::zoomControlAvailableChanged);
    connect(data, &CSystemDataStorage::powerSupplyTypeChanged, this, &CSystemReadouts::powerSupplyTypeChanged);
    // The storage's error record list appears here as the error log data. This is the signal to
    // wait for after requestErrorLog(), as that method returns nothing.
    connect(data, &CSystemDataStorage::errorRecordListChanged, this, &CSystemReadouts::errorLogDataChanged);
}

CSystemReadouts::~CSystemReadouts() = default;

QString CSystemReadouts::softwareVersion() const
{
    return storage()->softwareVersion();
}

QString CSystemReadouts::hardwareId() const
{
    return storage()->hardwareId();
}

// Tells whether the two range values below can be used. They do not check it themselves, so a
// caller has to ask here first.
bool CSystemReadouts::cameraDistanceRangesValid() const
{
    return storage()->cameraDistanceRangesValid();
}

// The lower and upper range are read and signalled one by one. A listener to one signal may see a
// new lower value beside an old upper one.
double CSystemReadouts::cameraLowerDistanceRange() const
{
    return storage()->cameraLowerDistanceRange();
}

double CSystemReadouts::cameraUpperDistanceRange() const
{
    return storage()->cameraUpperDistanceRange();
}

// Returns the last readout in the storage without looking at the laser's state. A caller that
// needs a current distance should read distanceLaserState() as well.
double CSystemReadouts::laserDistance() const
{
    return storage()->distanceLaserReadout();
}

// Gives the full state, which CSystemControl::distanceLaserEnabled() reduces to a bool.
Ryn::SystemTypes::DistanceLaserState CSystemReadouts::distanceLaserState() const
{
    return storage()->distanceLaserState();
}

int CSystemReadouts::cameraHumidity() const
{
    return storage()->cameraHumidity();
}

double CSystemReadouts::hourCounter() const
{
    return storage()->hourCounter();
}

int CSystemReadouts::cameraTiltMotorCurrent() const
{
    return storage()->cameraTiltMotorCurrent();
}

int CSystemReadouts::cameraPanMotorCurrent() const
{
    return storage()->cameraPanMotorCurrent();
}

// Comes from the changing data and not from CSystemCaps, so it can differ from
// cameraLightBoostAvailable() there.
bool CSystemReadouts::lightBoosterAvailable() const
{
    return storage()->lightBoosterAvailable();
}

float CSystemReadouts::zoomFactor() const
{
    return storage()->zoomFactor();
}

// Signed, so values below zero can be represented. The number is passed on as stored, without
// conversion or rounding.
qint16 CSystemReadouts::cameraTemperature() const
{
    return storage()->cameraTemperature();
}

// Unsigned 16 bits, 0 to 65535. Cast it to a signed type before working out a difference that is
// to be stored, or a negative result may wrap.
quint16 CSystemReadouts::cameraPressure() const
{
    return storage()->cameraPressure();
}

// The type allows up to 255 and nothing here limits the value to 100.
quint8 CSystemReadouts::batteryPower() const
{
    return storage()->batteryPower();
}

float CSystemReadouts::inclination() const
{
    return storage()->inclination();
}

Ryn::SystemTypes::PressureState CSystemReadouts::cameraPressureState() const
{
    return storage()->cameraPressureState();
}

Ryn::SystemTypes::TemperatureState CSystemReadouts::cameraTemperatureState() const
{
    return storage()->cameraTemperatureState();
}

bool CSystemReadouts::zoomControlAvailable() const
{
    return storage()->zoomControlAvailable();
}

Ryn::SystemTypes::PowerSupplyType CSystemReadouts::powerSupplyType() const
{
    return storage()->powerSupplyType();
}

// A fixed answer that does not consult the storage. No change signal is connected for it, so
// callers must handle the not-available state as the normal case. The camera's pressure has its
// own getter above.
SystemTypes::PressureState CSystemReadouts::systemPressureState() const
{
    return SystemTypes::PressureStateNotAvailable;
}

// Fixed in the same way as the pressure state; only the camera's temperature state comes from the
// storage.
SystemTypes::TemperatureState CSystemReadouts::systemTemperatureState() const
{
    return SystemTypes::TemperatureStateNotAvailable;
}

// Returned by value, as the storage holds it at this moment. Calling it does not request the log
// from the system.
Ryn::SystemTypes::ErrorRecordList CSystemReadouts::errorLogData() const
{
    return storage()->errorRecordList();
}

// Does not wait for a log or clear the present list, so errorLogData() may still return earlier
// records afterwards.
void CSystemReadouts::requestErrorLog()
{
    // Follows the same steps as runCommand() in systemcontrol.cpp, which sits in an unnamed
    // namespace and cannot be called from here. A change to how commands are run has to be made in
    // both places.
    CAbstractCommandFactory *factory = m_logics->commandFactory();
    // With no factory the request ends here and the caller is not told.
    if (!factory)
        return;
    // Deleted also when execute() throws.
    const CAbstractCommandFactory::CommandPtr command = factory->createRequestErrorLogCommand();
    // Covers a factory that returns null against the rule of its interface.
    if (command)
        command->execute();
}

} // namespace SystemControl
} // namespace Ryn
