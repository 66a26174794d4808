#include "systemqmlfacades.h"

#include "communication/sessionmanager.h"
#include "frame/rynsystemslibrary.h"
#include "systemcontrol/systemcaps.h"
#include "systemcontrol/systemcontrol.h"
#include "systemcontrol/systemreadouts.h"

using Ryn::Communication::CSessionManager;

CQmlSystemConnection::CQmlSystemConnection(CSessionManager *facade)
    : m_facade(facade)
{
    connect(facade, &CSessionManager::stateChanged, this, &CQmlSystemConnection::stateChanged);
    connect(facade, &CSessionManager::communicationErrorOccurred, this, &CQmlSystemConnection::errorOccurred);
    connect(facade, &CSessionManager::connectedSystemTypeChanged, this,
            &CQmlSystemConnection::connectedSystemTypeChanged);
    connect(facade, &CSessionManager::controlOnlineChanged, this, &CQmlSystemConnection::controlOnlineChanged);
    connect(facade, &CSessionManager::wifiSignalStrengthChanged, this, &CQmlSystemConnection::wifiSignalStrengthChanged);
    connect(facade, &CSessionManager::permissionAccessLocationChanged, this,
            &CQmlSystemConnection::permissionAccessLocationChanged);
    connect(facade, &CSessionManager::permissionWriteExternalStorageChanged, this,
            &CQmlSystemConnection::permissionWriteExternalStorageChanged);
}

Ryn::CommunicationTypes::ConnectionState CQmlSystemConnection::state() const
{
    return m_facade->state();
}

Ryn::CommunicationTypes::SystemType CQmlSystemConnection::connectedSystemType() const
{
    return m_facade->connectedSystemType();
}

bool CQmlSystemConnection::controlOnline() const
{
    return m_facade->controlOnline();
}

int CQmlSystemConnection::wifiSignalStrength() const
{
    return m_facade->wifiSignalStrength();
}

bool CQmlSystemConnection::wifiSignalStrengthAvailable() const
{
    return m_facade->isWifiSignalStrengthAvailable();
}

void CQmlSystemConnection::close(bool shutdownSystem)
{
    m_facade->disconnectFromSystem(shutdownSystem);
}

CQmlSystemReadouts::CQmlSystemReadouts(Ryn::SystemControl::CSystemReadouts *facade)
    : m_facade(facade)
{
    connect(facade, &Ryn::SystemControl::CSystemReadouts::softwareVersionChanged, this, &CQmlSystemReadouts::softwareVersionChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::hardwareIdChanged, this, &CQmlSystemReadouts::hardwareIdChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::cameraDistanceRangesValidChanged, this, &CQmlSystemReadouts::cameraDistanceRangesValidChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::cameraLowerDistanceRangeChanged, this, &CQmlSystemReadouts::cameraLowerDistanceRangeChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::cameraUpperDistanceRangeChanged, this, &CQmlSystemReadouts::cameraUpperDistanceRangeChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::laserDistanceChanged, this, &CQmlSystemReadouts::laserDistanceChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::distanceLaserStateChanged, this, &CQmlSystemReadouts::distanceLaserStateChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::cameraHumidityChanged, this, &CQmlSystemReadouts::cameraHumidityChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::hourCounterChanged, this, &CQmlSystemReadouts::hourCounterChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::cameraTiltMotorCurrentChanged, this, &CQmlSystemReadouts::cameraTiltMotorCurrentChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::cameraPanMotorCurrentChanged, this, &CQmlSystemReadouts::cameraPanMotorCurrentChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::lightBoosterAvailableChanged, this, &CQmlSystemReadouts::lightBoosterAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::zoomFactorChanged, this, &CQmlSystemReadouts::zoomFactorChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::cameraTemperatureChanged, this, &CQmlSystemReadouts::cameraTemperatureChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::cameraPressureChanged, this, &CQmlSystemReadouts::cameraPressureChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::batteryPowerChanged, this, &CQmlSystemReadouts::batteryPowerChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::inclinationChanged, this, &CQmlSystemReadouts::inclinationChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::cameraPressureStateChanged, this, &CQmlSystemReadouts::cameraPressureStateChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::cameraTemperatureStateChanged, this, &CQmlSystemReadouts::cameraTemperatureStateChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::zoomControlAvailableChanged, this, &CQmlSystemReadouts::zoomControlAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::powerSupplyTypeChanged, this, &CQmlSystemReadouts::powerSupplyTypeChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::systemPressureStateChanged, this, &CQmlSystemReadouts::systemPressureStateChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::systemTemperatureStateChanged, this, &CQmlSystemReadouts::systemTemperatureStateChanged);
    connect(facade, &Ryn::SystemControl::CSystemReadouts::errorLogDataChanged, this, &CQmlSystemReadouts::errorLogDataChanged);
}

QString CQmlSystemReadouts::softwareVersion() const
{
    return m_facade->softwareVersion();
}

QString CQmlSystemReadouts::hardwareId() const
{
    return m_facade->hardwareId();
}

bool CQmlSystemReadouts::cameraDistanceRangesValid() const
{
    return m_facade->cameraDistanceRangesValid();
}

double CQmlSystemReadouts::cameraLowerDistanceRange() const
{
    return m_facade->cameraLowerDistanceRange();
}

double CQmlSystemReadouts::cameraUpperDistanceRange() const
{
    return m_facade->cameraUpperDistanceRange();
}

double CQmlSystemReadouts::laserDistance() const
{
    return m_facade->laserDistance();
}

Ryn::SystemTypes::DistanceLaserState CQmlSystemReadouts::distanceLaserState() const
{
    return m_facade->distanceLaserState();
}

int CQmlSystemReadouts::cameraHumidity() const
{
    return m_facade->cameraHumidity();
}

double CQmlSystemReadouts::hourCounter() const
{
    return m_facade->hourCounter();
}

int CQmlSystemReadouts::cameraTiltMotorCurrent() const
{
    return m_facade->cameraTiltMotorCurrent();
}

int CQmlSystemReadouts::cameraPanMotorCurrent() const
{
    return m_facade->cameraPanMotorCurrent();
}

bool CQmlSystemReadouts::lightBoosterAvailable() const
{
    return m_facade->lightBoosterAvailable();
}

Ryn::SystemTypes::PowerSupplyType CQmlSystemReadouts::powerSupplyType() const
{
    return m_facade->powerSupplyType();
}

bool CQmlSystemReadouts::zoomControlAvailable() const
{
    return m_facade->zoomControlAvailable();
}

float CQmlSystemReadouts::zoomFactor() const
{
    return m_facade->zoomFactor();
}

int CQmlSystemReadouts::batteryPower() const
{
    return m_facade->batteryPower();
}

Ryn::SystemTypes::PressureState CQmlSystemReadouts::cameraPressureState() const
{
    return m_facade->cameraPressureState();
}

int CQmlSystemReadouts::cameraPressure() const
{
    return m_facade->cameraPressure();
}

Ryn::SystemTypes::TemperatureState CQmlSystemReadouts::cameraTemperatureState() const
{
    return m_facade->cameraTemperatureState();
}

int CQmlSystemReadouts::cameraTemperature() const
{
    return m_facade->cameraTemperature();
}

Ryn::SystemTypes::PressureState CQmlSystemReadouts::systemPressureState() const
{
    return m_facade->systemPressureState();
}

Ryn::SystemTypes::TemperatureState CQmlSystemReadouts::systemTemperatureState() const
{
    return m_facade->systemTemperatureState();
}

float CQmlSystemReadouts::inclination() const
{
    return m_facade->inclination();
}

Ryn::SystemTypes::ErrorRecordList CQmlSystemReadouts::errorLogData() const
{
    return m_facade->errorLogData();
}

CQmlSystemControl::CQmlSystemControl(Ryn::SystemControl::CSystemControl *facade)
    : m_facade(facade)
{
    connect(facade, &Ryn::SystemControl::CSystemControl::autoFocusEnabledChanged, this, &CQmlSystemControl::autoFocusEnabledChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::zoomSpeedChanged, this, &CQmlSystemControl::zoomSpeedChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::zoomPositionChanged, this, &CQmlSystemControl::zoomPositionChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::focusSpeedChanged, this, &CQmlSystemControl::focusSpeedChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::cameraTiltSpeedChanged, this, &CQmlSystemControl::cameraTiltSpeedChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::cameraPanSpeedChanged, this, &CQmlSystemControl::cameraPanSpeedChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::lightIntensityChanged, this, &CQmlSystemControl::lightIntensityChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::activeCameraChanged, this, &CQmlSystemControl::activeCameraChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::distanceLaserEnabledChanged, this, &CQmlSystemControl::distanceLaserEnabledChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::cameraDistanceMeasurementEnabledChanged, this, &CQmlSystemControl::cameraDistanceMeasurementEnabledChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::cameraPowerOnlineChanged, this, &CQmlSystemControl::cameraPowerOnlineChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::digitalZoomEnabledChanged, this, &CQmlSystemControl::digitalZoomEnabledChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::aeAutoModeEnabledChanged, this, &CQmlSystemControl::aeAutoModeEnabledChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::defogModeEnabledChanged, this, &CQmlSystemControl::defogModeEnabledChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::pictureFlipEnabledChanged, this, &CQmlSystemControl::pictureFlipEnabledChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::pictureStabilizerEnabledChanged, this, &CQmlSystemControl::pictureStabilizerEnabledChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::pictureEnhancementEnabledChanged, this, &CQmlSystemControl::pictureEnhancementEnabledChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::lightBoosterEnabledChanged, this, &CQmlSystemControl::lightBoosterEnabledChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::shutterPositionChanged, this, &CQmlSystemControl::shutterPositionChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::cameraTiltPositionChanged, this, &CQmlSystemControl::cameraTiltPositionChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::cameraPanPositionChanged, this, &CQmlSystemControl::cameraPanPositionChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::distanceCounterChanged, this, &CQmlSystemControl::distanceCounterChanged);
    connect(facade, &Ryn::SystemControl::CSystemControl::locatorStateChanged, this, &CQmlSystemControl::locatorStateChanged);
}

Ryn::SystemTypes::Camera CQmlSystemControl::activeCamera() const
{
    return m_facade->activeCamera();
}

void CQmlSystemControl::setActiveCamera(Ryn::SystemTypes::Camera value)
{
    m_facade->setActiveCamera(value);
}

double CQmlSystemControl::distanceCounter() const
{
    return m_facade->distanceCounter();
}

void CQmlSystemControl::setDistanceCounter(double value)
{
    m_facade->setDistanceCounter(value);
}

int CQmlSystemControl::zoomSpeed() const
{
    return m_facade->zoomSpeed();
}

void CQmlSystemControl::setZoomSpeed(int value)
{
    m_facade->setZoomSpeed(static_cast<qint8>(value));
}

int CQmlSystemControl::focusSpeed() const
{
    return m_facade->focusSpeed();
}

void CQmlSystemControl::setFocusSpeed(int value)
{
    m_facade->setFocusSpeed(static_cast<qint8>(value));
}

int CQmlSystemControl::cameraTiltSpeed() const
{
    return m_facade->cameraTiltSpeed();
}

void CQmlSystemControl::setCameraTiltSpeed(int value)
{
    m_facade->setCameraTiltSpeed(static_cast<qint8>(value));
}

int CQmlSystemControl::cameraPanSpeed() const
{
    return m_facade->cameraPanSpeed();
}

void CQmlSystemControl::setCameraPanSpeed(int value)
{
    m_facade->setCameraPanSpeed(static_cast<qint8>(value));
}

int CQmlSystemControl::lightIntensity() const
{
    return m_facade->lightIntensity();
}

void CQmlSystemControl::setLightIntensity(int value)
{
    m_facade->setLightIntensity(static_cast<quint8>(value));
}

int CQmlSystemControl::zoomPosition() const
{
    return m_facade->zoomPosition();
}

void CQmlSystemControl::setZoomPosition(int value)
{
    m_facade->setZoomPosition(static_cast<quint8>(value));
}

int CQmlSystemControl::shutterPosition() const
{
    return m_facade->shutterPosition();
}

void CQmlSystemControl::setShutterPosition(int value)
{
    m_facade->setShutterPosition(value);
}

int CQmlSystemControl::cameraTiltPosition() const
{
    return m_facade->cameraTiltPosition();
}

void CQmlSystemControl::setCameraTiltPosition(int value)
{
    m_facade->setCameraTiltPosition(static_cast<qint16>(value));
}

int CQmlSystemControl::cameraPanPosition() const
{
    return m_facade->cameraPanPosition();
}

void CQmlSystemControl::setCameraPanPosition(int value)
{
    m_facade->setCameraPanPosition(static_cast<qint16>(value));
}

bool CQmlSystemControl::distanceLaserEnabled() const
{
    return m_facade->distanceLaserEnabled();
}

void CQmlSystemControl::setDistanceLaserEnabled(bool value)
{
    m_facade->setDistanceLaserEnabled(value);
}

bool CQmlSystemControl::cameraDistanceMeasurementEnabled() const
{
    return m_facade->cameraDistanceMeasurementEnabled();
}

void CQmlSystemControl::setCameraDistanceMeasurementEnabled(bool value)
{
    m_facade->setCameraDistanceMeasurementEnabled(value);
}

bool CQmlSystemControl::autoFocusEnabled() const
{
    return m_facade->autoFocusEnabled();
}

void CQmlSystemControl::setAutoFocusEnabled(bool value)
{
    m_facade->setAutoFocusEnabled(value);
}

bool CQmlSystemControl::cameraPowerOnline() const
{
    return m_facade->cameraPowerOnline();
}

void CQmlSystemControl::setCameraPowerOnline(bool value)
{
    m_facade->setCameraPowerOnline(value);
}

bool CQmlSystemControl::pictureFlipEnabled() const
{
    return m_facade->pictureFlipEnabled();
}

void CQmlSystemControl::setPictureFlipEnabled(bool value)
{
    m_facade->setPictureFlipEnabled(value);
}

bool CQmlSystemControl::lightBoosterEnabled() const
{
    return m_facade->lightBoosterEnabled();
}

void CQmlSystemControl::setLightBoosterEnabled(bool value)
{
    m_facade->setLightBoosterEnabled(value);
}

bool CQmlSystemControl::pictureStabilizerEnabled() const
{
    return m_facade->pictureStabilizerEnabled();
}

void CQmlSystemControl::setPictureStabilizerEnabled(bool value)
{
    m_facade->setPictureStabilizerEnabled(value);
}

bool CQmlSystemControl::pictureEnhancementEnabled() const
{
    return m_facade->pictureEnhancementEnabled();
}

void CQmlSystemControl::setPictureEnhancementEnabled(bool value)
{
    m_facade->setPictureEnhancementEnabled(value);
}

bool CQmlSystemControl::defogModeEnabled() const
{
    return m_facade->defogModeEnabled();
}

void CQmlSystemControl::setDefogModeEnabled(bool value)
{
    m_facade->setDefogModeEnabled(value);
}

bool CQmlSystemControl::digitalZoomEnabled() const
{
    return m_facade->digitalZoomEnabled();
}

void CQmlSystemControl::setDigitalZoomEnabled(bool value)
{
    m_facade->setDigitalZoomEnabled(value);
}

bool CQmlSystemControl::aeAutoModeEnabled() const
{
    return m_facade->aeAutoModeEnabled();
}

void CQmlSystemControl::setAEAutoModeEnabled(bool value)
{
    m_facade->setAEAutoModeEnabled(value);
}

Ryn::SystemTypes::LocatorState CQmlSystemControl::locatorState() const
{
    return m_facade->locatorState();
}

void CQmlSystemControl::setLocatorState(Ryn::SystemTypes::LocatorState value)
{
    m_facade->setLocatorState(value);
}

void CQmlSystemControl::stopMovement()
{
    m_facade->stopMovement();
}

CQmlSystemCaps::CQmlSystemCaps(Ryn::SystemControl::CSystemCaps *facade)
    : m_facade(facade)
{
    connect(facade, &Ryn::SystemControl::CSystemCaps::cameraTiltAvailableChanged, this, &CQmlSystemCaps::cameraTiltAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::cameraPanAvailableChanged, this, &CQmlSystemCaps::cameraPanAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::cameraLightControlTypeChanged, this, &CQmlSystemCaps::cameraLightControlTypeChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::inclinationSensorAvailableChanged, this, &CQmlSystemCaps::inclinationSensorAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::camera1AvailableChanged, this, &CQmlSystemCaps::camera1AvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::camera2AvailableChanged, this, &CQmlSystemCaps::camera2AvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::distanceLaserAvailableChanged, this, &CQmlSystemCaps::distanceLaserAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::cameraDistanceMeasurementAvailableChanged, this, &CQmlSystemCaps::cameraDistanceMeasurementAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::cameraDistanceMeasurementRangeChanged, this, &CQmlSystemCaps::cameraDistanceMeasurementRangeChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::laserDistanceMeasurementRangeChanged, this, &CQmlSystemCaps::laserDistanceMeasurementRangeChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::cameraLightBoostAvailableChanged, this, &CQmlSystemCaps::cameraLightBoostAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::errorLoggingAvailableChanged, this, &CQmlSystemCaps::errorLoggingAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::pictureEnhancementAvailableChanged, this, &CQmlSystemCaps::pictureEnhancementAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::pictureDefogModeAvailableChanged, this, &CQmlSystemCaps::pictureDefogModeAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::pictureFlipAvailableChanged, this, &CQmlSystemCaps::pictureFlipAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::shutterAvailableChanged, this, &CQmlSystemCaps::shutterAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::cameraZoomAvailableChanged, this, &CQmlSystemCaps::cameraZoomAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::cameraAutoFocusAvailableChanged, this, &CQmlSystemCaps::cameraAutoFocusAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::cameraManualFocusAvailableChanged, this, &CQmlSystemCaps::cameraManualFocusAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::distanceCounterAvailableChanged, this, &CQmlSystemCaps::distanceCounterAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::locator512HzAvailableChanged, this, &CQmlSystemCaps::locator512HzAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::locator640HzAvailableChanged, this, &CQmlSystemCaps::locator640HzAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::locator33kHzAvailableChanged, this, &CQmlSystemCaps::locator33kHzAvailableChanged);
    connect(facade, &Ryn::SystemControl::CSystemCaps::remoteShutdownAvailableChanged, this, &CQmlSystemCaps::remoteShutdownAvailableChanged);
}

Ryn::SystemTypes::LightControlType CQmlSystemCaps::cameraLightControlType() const
{
    return m_facade->cameraLightControlType();
}

double CQmlSystemCaps::cameraDistanceMeasurementRange() const
{
    return m_facade->cameraDistanceMeasurementRange();
}

double CQmlSystemCaps::laserDistanceMeasurementRange() const
{
    return m_facade->laserDistanceMeasurementRange();
}

bool CQmlSystemCaps::cameraTiltAvailable() const
{
    return m_facade->cameraTiltAvailable();
}

bool CQmlSystemCaps::cameraPanAvailable() const
{
    return m_facade->cameraPanAvailable();
}

bool CQmlSystemCaps::inclinationSensorAvailable() const
{
    return m_facade->inclinationSensorAvailable();
}

bool CQmlSystemCaps::camera1Available() const
{
    return m_facade->camera1Available();
}

bool CQmlSystemCaps::camera2Available() const
{
    return m_facade->camera2Available();
}

bool CQmlSystemCaps::distanceLaserAvailable() const
{
    return m_facade->distanceLaserAvailable();
}

bool CQmlSystemCaps::cameraDistanceMeasurementAvailable() const
{
    return m_facade->cameraDistanceMeasurementAvailable();
}

bool CQmlSystemCaps::cameraLightBoostAvailable() const
{
    return m_facade->cameraLightBoostAvailable();
}

bool CQmlSystemCaps::errorLoggingAvailable() const
{
    return m_facade->errorLoggingAvailable();
}

bool CQmlSystemCaps::pictureEnhancementAvailable() const
{
    return m_facade->pictureEnhancementAvailable();
}

bool CQmlSystemCaps::pictureDefogModeAvailable() const
{
    return m_facade->pictureDefogModeAvailable();
}

bool CQmlSystemCaps::pictureFlipAvailable() const
{
    return m_facade->pictureFlipAvailable();
}

bool CQmlSystemCaps::shutterAvailable() const
{
    return m_facade->shutterAvailable();
}

bool CQmlSystemCaps::distanceCounterAvailable() const
{
    return m_facade->distanceCounterAvailable();
}

bool CQmlSystemCaps::locator512HzAvailable() const
{
    return m_facade->locator512HzAvailable();
}

bool CQmlSystemCaps::locator640HzAvailable() const
{
    return m_facade->locator640HzAvailable();
}

bool CQmlSystemCaps::locator33kHzAvailable() const
{
    return m_facade->locator33kHzAvailable();
}

bool CQmlSystemCaps::cameraZoomAvailable() const
{
    return m_facade->cameraZoomAvailable();
}

bool CQmlSystemCaps::remoteShutdownAvailable() const
{
    return m_facade->remoteShutdownAvailable();
}

CSystemQmlNamespaceObject::CSystemQmlNamespaceObject()
    : m_connection(new CQmlSystemConnection(Ryn::CRynSystemsLibrary::sessionManager()))
    , m_control(new CQmlSystemControl(Ryn::CRynSystemsLibrary::systemControl()))
    , m_caps(new CQmlSystemCaps(Ryn::CRynSystemsLibrary::systemCaps()))
    , m_readouts(new CQmlSystemReadouts(Ryn::CRynSystemsLibrary::systemReadouts()))
{
}

CSystemQmlNamespaceObject::~CSystemQmlNamespaceObject()
{
    delete m_readouts;
    delete m_caps;
    delete m_control;
    delete m_connection;
}

QObject *CSystemQmlNamespaceObject::connection() const
{
    return m_connection;
}

QObject *CSystemQmlNamespaceObject::readouts() const
{
    return m_readouts;
}

QObject *CSystemQmlNamespaceObject::control() const
{
    return m_control;
}

QObject *CSystemQmlNamespaceObject::caps() const
{
    return m_caps;
}
