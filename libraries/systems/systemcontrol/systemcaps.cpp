/*
 * Answers questions about the connected system's capabilities by forwarding them to the capability
 * storage. Nothing is cached, so a getter and the storage cannot disagree. The constructor ties
 * the storage's change signals to the signals of the same name here, which lets users connect to
 * this object and never see the storage. A listener reacts to a signal by calling the matching
 * getter.
 */
#include "systemcontrol/systemcaps.h"

#include "systemcontrol/systemcapsstorage.h"

namespace Ryn {
namespace SystemControl {

// The storage is borrowed and must not be null, since the getters dereference it without a check.
// It has to stay alive for as long as they can be called. No QObject parent is set, so the creator
// has to arrange for deletion.
CSystemCaps::CSystemCaps(CSystemCapsStorage *capsStorage)
    : m_storage(capsStorage)
{
    // Usable at this point because the initializer list has already set m_storage.
    CSystemCapsStorage *caps = storage();
    // Signal is connected to signal, with no slot in between. Qt removes these connections by
    // itself when either object is destroyed.
    connect(caps, &CSystemCapsStorage::cameraTiltAvailableChanged, this, &CSystemCaps::cameraTiltAvailableChanged);
    connect(caps, &CSystemCapsStorage::cameraPanAvailableChanged, this, &CSystemCaps::cameraPanAvailableChanged);
    connect(caps, &CSystemCapsStorage::cameraLightControlTypeChanged, this, &CSystemCaps::cameraLightControlTypeChanged);
    connect(caps, &CSystemCapsStorage::inclinationSensorAvailableChanged, this, &CSystemCaps::inclinationSensorAvailableChanged);
    connect(caps, &CSystemCapsStorage::camera1AvailableChanged, this, &CSystemCaps::camera1AvailableChanged);
    connect(caps, &CSystemCapsStorage::camera2AvailableChanged, this, &CSystemCaps::camera2AvailableChanged);
    connect(caps, &CSystemCapsStorage::distanceLaserAvailableChanged, this, &CSystemCaps::distanceLaserAvailableChanged);
    connect(caps, &CSystemCapsStorage::cameraDistanceMeasurementAvailableChanged, this, &CSystemCaps::cameraDistanceMeasurementAvailableChanged);
    // The range has its own signal, apart from the one for availability, so a listener that uses
    // both values has to connect to both.
    connect(caps, &CSystemCapsStorage::cameraDistanceMeasurementRangeChanged, this, &CSystemCaps::cameraDistanceMeasurementRangeChanged);
    connect(caps, &CSystemCapsStorage::laserDistanceMeasurementRangeChanged, this, &CSystemCaps::laserDistanceMeasurementRangeChanged);
    connect(caps, &CSystemCapsStorage::cameraLightBoostAvailableChanged, this, &CSystemCaps::cameraLightBoostAvailableChanged);
    connect(caps, &CSystemCapsStorage::errorLoggingAvailableChanged, this, &CSystemCaps::errorLoggingAvailableChanged);
    connect(caps, &CSystemCapsStorage::pictureEnhancementAvailableChanged, this, &CSystemCaps::pictureEnhancementAvailableChanged);
    connect(caps, &CSystemCapsStorage::pictureDefogModeAvailableChanged, this, &CSystemCaps::pictureDefogModeAvailableChanged);
    connect(caps, &CSystemCapsStorage::distanceCounterAvailableChanged, this, &CSystemCaps::distanceCounterAvailableChanged);
    connect(caps, &CSystemCapsStorage::locator512HzAvailableChanged, this, &CSystemCaps::locator512HzAvailableChanged);
    connect(caps, &CSystemCapsStorage::locator640HzAvailableChanged, this, &CSystemCaps::locator640HzAvailableChanged);
    connect(caps, &CSystemCapsStorage::locator33kHzAvailableChanged, this, &CSystemCaps::locator33kHzAvailableChanged);
    connect(caps, &CSystemCapsStorage::pictureFlipAvailableChanged, this, &CSystemCaps::pictureFlipAvailableChanged);
    connect(caps, &CSystemCapsStorage::shutterAvailableChanged, this, &CSystemCaps::shutterAvailableChanged);
    connect(caps, &CSystemCapsStorage::cameraZoomAvailableChanged, this, &CSystemCaps::cameraZoomAvailableChanged);
    connect(caps, &CSystemCapsStorage::cameraAutoFocusAvailableChanged, this, &CSystemCaps::cameraAutoFocusAvailableChanged);
    connect(caps, &CSystemCapsStorage::cameraManualFocusAvailableChanged, this, &CSystemCaps::cameraManualFocusAvailableChanged);
    // A new capability needs a getter, a signal and a connection in this list. Without the
    // connection the getter would still be right, but listeners would not hear of changes.
    connect(caps, &CSystemCapsStorage::remoteShutdownAvailableChanged, this, &CSystemCaps::remoteShutdownAvailableChanged);
}

// Does not touch the storage, which belongs to someone else.
CSystemCaps::~CSystemCaps() = default;

bool CSystemCaps::cameraTiltAvailable() const
{
    return storage()->cameraTiltAvailable();
}

bool CSystemCaps::cameraPanAvailable() const
{
    return storage()->cameraPanAvailable();
}

// Gives a kind of light control instead of yes or no, so callers have to compare it with the
// enum's values and not test it as a flag.
Ryn::SystemTypes::LightControlType CSystemCaps::cameraLightControlType() const
{
    return storage()->cameraLightControlType();
}

bool CSystemCaps::inclinationSensorAvailable() const
{
    return storage()->inclinationSensorAvailable();
}

bool CSystemCaps::camera1Available() const
{
    return storage()->camera1Available();
}

bool CSystemCaps::camera2Available() const
{
    return storage()->camera2Available();
}

bool CSystemCaps::distanceLaserAvailable() const
{
    return storage()->distanceLaserAvailable();
}

bool CSystemCaps::cameraDistanceMeasurementAvailable() const
{
    return storage()->cameraDistanceMeasurementAvailable();
}

// Returned as stored, whatever cameraDistanceMeasurementAvailable() says. A caller that depends on
// the measurement being available has to ask for that too.
double CSystemCaps::cameraDistanceMeasurementRange() const
{
    return storage()->cameraDistanceMeasurementRange();
}

// Likewise independent of distanceLaserAvailable(); the two are read and signalled separately.
double CSystemCaps::laserDistanceMeasurementRange() const
{
    return storage()->laserDistanceMeasurementRange();
}

// Not the same as CSystemReadouts::lightBoosterAvailable(), which comes from the data storage and
// has its own change signal.
bool CSystemCaps::cameraLightBoostAvailable() const
{
    return storage()->cameraLightBoostAvailable();
}

// CSystemReadouts::requestErrorLog() does not look at this flag; it leaves the outcome to the
// command factory.
bool CSystemCaps::errorLoggingAvailable() const
{
    return storage()->errorLoggingAvailable();
}

bool CSystemCaps::pictureEnhancementAvailable() const
{
    return storage()->pictureEnhancementAvailable();
}

bool CSystemCaps::pictureDefogModeAvailable() const
{
    return storage()->pictureDefogModeAvailable();
}

bool CSystemCaps::distanceCounterAvailable() const
{
    return storage()->distanceCounterAvailable();
}

// The three locator frequencies are separate flags with separate signals. Nothing here makes them
// exclude each other.
bool CSystemCaps::locator512HzAvailable() const
{
    return storage()->locator512HzAvailable();
}

bool CSystemCaps::locator640HzAvailable() const
{
    return storage()->locator640HzAvailable();
}

bool CSystemCaps::locator33kHzAvailable() const
{
    return storage()->locator33kHzAvailable();
}

bool CSystemCaps::pictureFlipAvailable() const
{
    return storage()->pictureFlipAvailable();
}

bool CSystemCaps::shutterAvailable() const
{
    return storage()->shutterAvailable();
}

// Read from the capabilities, whereas CSystemReadouts::zoomControlAvailable() reads the data
// storage. One can change without the other being signalled.
bool CSystemCaps::cameraZoomAvailable() const
{
    return storage()->cameraZoomAvailable();
}

// Automatic and manual focus are reported separately, so neither answer may be derived from the
// other.
bool CSystemCaps::cameraAutoFocusAvailable() const
{
    return storage()->cameraAutoFocusAvailable();
}

bool CSystemCaps::cameraManualFocusAvailable() const
{
    return storage()->cameraManualFocusAvailable();
}

bool CSystemCaps::remoteShutdownAvailable() const
{
    return storage()->remoteShutdownAvailable();
}

} // namespace SystemControl
} // namespace Ryn
