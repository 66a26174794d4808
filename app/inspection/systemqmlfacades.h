#pragma once

#include "core/communicationtypes.h"
#include "core/systemtypes.h"

#include <QObject>
#include <QString>

namespace Ryn {
namespace Communication {
class CSessionManager;
}
namespace SystemControl {
class CSystemCaps;
class CSystemControl;
class CSystemReadouts;
} // namespace SystemControl
} // namespace Ryn

// QML views of the systems library's connection and system facades. Each forwards every call
// and change signal to the facade it wraps (not owned) and keeps nothing of its own.

// The session manager's connection, for QML.
class CQmlSystemConnection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Ryn::CommunicationTypes::ConnectionState state READ state NOTIFY stateChanged)
    Q_PROPERTY(Ryn::CommunicationTypes::SystemType connectedSystemType READ connectedSystemType
                   NOTIFY connectedSystemTypeChanged)
    Q_PROPERTY(bool controlOnline READ controlOnline NOTIFY controlOnlineChanged)
    Q_PROPERTY(int wifiSignalStrength READ wifiSignalStrength NOTIFY wifiSignalStrengthChanged)
    Q_PROPERTY(bool wifiSignalStrengthAvailable READ wifiSignalStrengthAvailable CONSTANT)

public:
    explicit CQmlSystemConnection(Ryn::Communication::CSessionManager *facade);

    Ryn::CommunicationTypes::ConnectionState state() const;
    Ryn::CommunicationTypes::SystemType connectedSystemType() const;
    bool controlOnline() const;
    int wifiSignalStrength() const;
    bool wifiSignalStrengthAvailable() const;

    Q_INVOKABLE void close(bool shutdownSystem);

signals:
    void stateChanged();
    void errorOccurred(Ryn::CommunicationTypes::CommunicationError error);
    void connectedSystemTypeChanged();
    void controlOnlineChanged();
    void wifiSignalStrengthChanged();
    void permissionAccessLocationChanged();
    void permissionWriteExternalStorageChanged();

private:
    Ryn::Communication::CSessionManager *m_facade;
};

// The connected system's readouts, for QML.
class CQmlSystemReadouts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString softwareVersion READ softwareVersion NOTIFY softwareVersionChanged)
    Q_PROPERTY(QString hardwareId READ hardwareId NOTIFY hardwareIdChanged)
    Q_PROPERTY(bool cameraDistanceRangesValid READ cameraDistanceRangesValid NOTIFY cameraDistanceRangesValidChanged)
    Q_PROPERTY(double cameraLowerDistanceRange READ cameraLowerDistanceRange NOTIFY cameraLowerDistanceRangeChanged)
    Q_PROPERTY(double cameraUpperDistanceRange READ cameraUpperDistanceRange NOTIFY cameraUpperDistanceRangeChanged)
    Q_PROPERTY(double laserDistance READ laserDistance NOTIFY laserDistanceChanged)
    Q_PROPERTY(Ryn::SystemTypes::DistanceLaserState distanceLaserState READ distanceLaserState NOTIFY distanceLaserStateChanged)
    Q_PROPERTY(int cameraHumidity READ cameraHumidity NOTIFY cameraHumidityChanged)
    Q_PROPERTY(double hourCounter READ hourCounter NOTIFY hourCounterChanged)
    Q_PROPERTY(int cameraTiltMotorCurrent READ cameraTiltMotorCurrent NOTIFY cameraTiltMotorCurrentChanged)
    Q_PROPERTY(int cameraPanMotorCurrent READ cameraPanMotorCurrent NOTIFY cameraPanMotorCurrentChanged)
    Q_PROPERTY(bool lightBoosterAvailable READ lightBoosterAvailable NOTIFY lightBoosterAvailableChanged)
    Q_PROPERTY(Ryn::SystemTypes::PowerSupplyType powerSupplyType READ powerSupplyType NOTIFY powerSupplyTypeChanged)
    Q_PROPERTY(bool zoomControlAvailable READ zoomControlAvailable NOTIFY zoomControlAvailableChanged)
    Q_PROPERTY(float zoomFactor READ zoomFactor NOTIFY zoomFactorChanged)
    Q_PROPERTY(int batteryPower READ batteryPower NOTIFY batteryPowerChanged)
    Q_PROPERTY(Ryn::SystemTypes::PressureState cameraPressureState READ cameraPressureState NOTIFY cameraPressureStateChanged)
    Q_PROPERTY(int cameraPressure READ cameraPressure NOTIFY cameraPressureChanged)
    Q_PROPERTY(Ryn::SystemTypes::TemperatureState cameraTemperatureState READ cameraTemperatureState NOTIFY cameraTemperatureStateChanged)
    Q_PROPERTY(int cameraTemperature READ cameraTemperature NOTIFY cameraTemperatureChanged)
    Q_PROPERTY(Ryn::SystemTypes::PressureState systemPressureState READ systemPressureState NOTIFY systemPressureStateChanged)
    Q_PROPERTY(Ryn::SystemTypes::TemperatureState systemTemperatureState READ systemTemperatureState NOTIFY systemTemperatureStateChanged)
    Q_PROPERTY(float inclination READ inclination NOTIFY inclinationChanged)
    Q_PROPERTY(Ryn::SystemTypes::ErrorRecordList errorLogData READ errorLogData NOTIFY errorLogDataChanged)

public:
    explicit CQmlSystemReadouts(Ryn::SystemControl::CSystemReadouts *facade);

    QString softwareVersion() const;
    QString hardwareId() const;
    bool cameraDistanceRangesValid() const;
    double cameraLowerDistanceRange() const;
    double cameraUpperDistanceRange() const;
    double laserDistance() const;
    Ryn::SystemTypes::DistanceLaserState distanceLaserState() const;
    int cameraHumidity() const;
    double hourCounter() const;
    int cameraTiltMotorCurrent() const;
    int cameraPanMotorCurrent() const;
    bool lightBoosterAvailable() const;
    Ryn::SystemTypes::PowerSupplyType powerSupplyType() const;
    bool zoomControlAvailable() const;
    float zoomFactor() const;
    int batteryPower() const;
    Ryn::SystemTypes::PressureState cameraPressureState() const;
    int cameraPressure() const;
    Ryn::SystemTypes::TemperatureState cameraTemperatureState() const;
    int cameraTemperature() const;
    Ryn::SystemTypes::PressureState systemPressureState() const;
    Ryn::SystemTypes::TemperatureState systemTemperatureState() const;
    float inclination() const;
    Ryn::SystemTypes::ErrorRecordList errorLogData() const;

signals:
    void softwareVersionChanged();
    void hardwareIdChanged();
    void cameraDistanceRangesValidChanged();
    void cameraLowerDistanceRangeChanged();
    void cameraUpperDistanceRangeChanged();
    void laserDistanceChanged();
    void distanceLaserStateChanged();
    void cameraHumidityChanged();
    void hourCounterChanged();
    void cameraTiltMotorCurrentChanged();
    void cameraPanMotorCurrentChanged();
    void lightBoosterAvailableChanged();
    void zoomFactorChanged();
    void cameraTemperatureChanged();
    void cameraPressureChanged();
    void batteryPowerChanged();
    void inclinationChanged();
    void cameraPressureStateChanged();
    void cameraTemperatureStateChanged();
    void zoomControlAvailableChanged();
    void powerSupplyTypeChanged();
    void systemPressureStateChanged();
    void systemTemperatureStateChanged();
    void errorLogDataChanged();

private:
    Ryn::SystemControl::CSystemReadouts *m_facade;
};

// The camera and accessory controls, for QML. Integer settings are narrowed to the
// facade's parameter types; values outside them are the caller's fault.
class CQmlSystemControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Ryn::SystemTypes::Camera activeCamera READ activeCamera WRITE setActiveCamera NOTIFY activeCameraChanged)
    Q_PROPERTY(double distanceCounter READ distanceCounter WRITE setDistanceCounter NOTIFY distanceCounterChanged)
    Q_PROPERTY(int zoomSpeed READ zoomSpeed WRITE setZoomSpeed NOTIFY zoomSpeedChanged)
    Q_PROPERTY(int focusSpeed READ focusSpeed WRITE setFocusSpeed NOTIFY focusSpeedChanged)
    Q_PROPERTY(int cameraTiltSpeed READ cameraTiltSpeed WRITE setCameraTiltSpeed NOTIFY cameraTiltSpeedChanged)
    Q_PROPERTY(int cameraPanSpeed READ cameraPanSpeed WRITE setCameraPanSpeed NOTIFY cameraPanSpeedChanged)
    Q_PROPERTY(int lightIntensity READ lightIntensity WRITE setLightIntensity NOTIFY lightIntensityChanged)
    Q_PROPERTY(int zoomPosition READ zoomPosition WRITE setZoomPosition NOTIFY zoomPositionChanged)
    Q_PROPERTY(int shutterPosition READ shutterPosition WRITE setShutterPosition NOTIFY shutterPositionChanged)
    Q_PROPERTY(int cameraTiltPosition READ cameraTiltPosition WRITE setCameraTiltPosition NOTIFY cameraTiltPositionChanged)
    Q_PROPERTY(int cameraPanPosition READ cameraPanPosition WRITE setCameraPanPosition NOTIFY cameraPanPositionChanged)
    Q_PROPERTY(bool distanceLaserEnabled READ distanceLaserEnabled WRITE setDistanceLaserEnabled NOTIFY distanceLaserEnabledChanged)
    Q_PROPERTY(bool cameraDistanceMeasurementEnabled READ cameraDistanceMeasurementEnabled WRITE setCameraDistanceMeasurementEnabled NOTIFY cameraDistanceMeasurementEnabledChanged)
    Q_PROPERTY(bool autoFocusEnabled READ autoFocusEnabled WRITE setAutoFocusEnabled NOTIFY autoFocusEnabledChanged)
    Q_PROPERTY(bool cameraPowerOnline READ cameraPowerOnline WRITE setCameraPowerOnline NOTIFY cameraPowerOnlineChanged)
    Q_PROPERTY(bool pictureFlipEnabled READ pictureFlipEnabled WRITE setPictureFlipEnabled NOTIFY pictureFlipEnabledChanged)
    Q_PROPERTY(bool lightBoosterEnabled READ lightBoosterEnabled WRITE setLightBoosterEnabled NOTIFY lightBoosterEnabledChanged)
    Q_PROPERTY(bool pictureStabilizerEnabled READ pictureStabilizerEnabled WRITE setPictureStabilizerEnabled NOTIFY pictureStabilizerEnabledChanged)
    Q_PROPERTY(bool pictureEnhancementEnabled READ pictureEnhancementEnabled WRITE setPictureEnhancementEnabled NOTIFY pictureEnhancementEnabledChanged)
    Q_PROPERTY(bool defogModeEnabled READ defogModeEnabled WRITE setDefogModeEnabled NOTIFY defogModeEnabledChanged)
    Q_PROPERTY(bool digitalZoomEnabled READ digitalZoomEnabled WRITE setDigitalZoomEnabled NOTIFY digitalZoomEnabledChanged)
    Q_PROPERTY(bool aeAutoModeEnabled READ aeAutoModeEnabled WRITE setAEAutoModeEnabled NOTIFY aeAutoModeEnabledChanged)
    Q_PROPERTY(Ryn::SystemTypes::LocatorState locatorState READ locatorState WRITE setLocatorState NOTIFY locatorStateChanged)

public:
    explicit CQmlSystemControl(Ryn::SystemControl::CSystemControl *facade);

    Ryn::SystemTypes::Camera activeCamera() const;
    void setActiveCamera(Ryn::SystemTypes::Camera value);
    double distanceCounter() const;
    void setDistanceCounter(double value);
    int zoomSpeed() const;
    void setZoomSpeed(int value);
    int focusSpeed() const;
    void setFocusSpeed(int value);
    int cameraTiltSpeed() const;
    void setCameraTiltSpeed(int value);
    int cameraPanSpeed() const;
    void setCameraPanSpeed(int value);
    int lightIntensity() const;
    void setLightIntensity(int value);
    int zoomPosition() const;
    void setZoomPosition(int value);
    int shutterPosition() const;
    void setShutterPosition(int value);
    int cameraTiltPosition() const;
    void setCameraTiltPosition(int value);
    int cameraPanPosition() const;
    void setCameraPanPosition(int value);
    bool distanceLaserEnabled() const;
    void setDistanceLaserEnabled(bool value);
    bool cameraDistanceMeasurementEnabled() const;
    void setCameraDistanceMeasurementEnabled(bool value);
    bool autoFocusEnabled() const;
    void setAutoFocusEnabled(bool value);
    bool cameraPowerOnline() const;
    void setCameraPowerOnline(bool value);
    bool pictureFlipEnabled() const;
    void setPictureFlipEnabled(bool value);
    bool lightBoosterEnabled() const;
    void setLightBoosterEnabled(bool value);
    bool pictureStabilizerEnabled() const;
    void setPictureStabilizerEnabled(bool value);
    bool pictureEnhancementEnabled() const;
    void setPictureEnhancementEnabled(bool value);
    bool defogModeEnabled() const;
    void setDefogModeEnabled(bool value);
    bool digitalZoomEnabled() const;
    void setDigitalZoomEnabled(bool value);
    bool aeAutoModeEnabled() const;
    void setAEAutoModeEnabled(bool value);
    Ryn::SystemTypes::LocatorState locatorState() const;
    void setLocatorState(Ryn::SystemTypes::LocatorState value);

    Q_INVOKABLE void stopMovement();

signals:
    void autoFocusEnabledChanged();
    void zoomSpeedChanged();
    void zoomPositionChanged();
    void focusSpeedChanged();
    void cameraTiltSpeedChanged();
    void cameraPanSpeedChanged();
    void lightIntensityChanged();
    void activeCameraChanged();
    void distanceLaserEnabledChanged();
    void cameraDistanceMeasurementEnabledChanged();
    void cameraPowerOnlineChanged();
    void digitalZoomEnabledChanged();
    void aeAutoModeEnabledChanged();
    void defogModeEnabledChanged();
    void pictureFlipEnabledChanged();
    void pictureStabilizerEnabledChanged();
    void pictureEnhancementEnabledChanged();
    void lightBoosterEnabledChanged();
    void shutterPositionChanged();
    void cameraTiltPositionChanged();
    void cameraPanPositionChanged();
    void distanceCounterChanged();
    void locatorStateChanged();

private:
    Ryn::SystemControl::CSystemControl *m_facade;
};

// What the connected system can do, for QML; all false or 0 without a system.
class CQmlSystemCaps : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Ryn::SystemTypes::LightControlType cameraLightControlType READ cameraLightControlType NOTIFY cameraLightControlTypeChanged)
    Q_PROPERTY(double cameraDistanceMeasurementRange READ cameraDistanceMeasurementRange NOTIFY cameraDistanceMeasurementRangeChanged)
    Q_PROPERTY(double laserDistanceMeasurementRange READ laserDistanceMeasurementRange NOTIFY laserDistanceMeasurementRangeChanged)
    Q_PROPERTY(bool cameraTiltAvailable READ cameraTiltAvailable NOTIFY cameraTiltAvailableChanged)
    Q_PROPERTY(bool cameraPanAvailable READ cameraPanAvailable NOTIFY cameraPanAvailableChanged)
    Q_PROPERTY(bool inclinationSensorAvailable READ inclinationSensorAvailable NOTIFY inclinationSensorAvailableChanged)
    Q_PROPERTY(bool camera1Available READ camera1Available NOTIFY camera1AvailableChanged)
    Q_PROPERTY(bool camera2Available READ camera2Available NOTIFY camera2AvailableChanged)
    Q_PROPERTY(bool distanceLaserAvailable READ distanceLaserAvailable NOTIFY distanceLaserAvailableChanged)
    Q_PROPERTY(bool cameraDistanceMeasurementAvailable READ cameraDistanceMeasurementAvailable NOTIFY cameraDistanceMeasurementAvailableChanged)
    Q_PROPERTY(bool cameraLightBoostAvailable READ cameraLightBoostAvailable NOTIFY cameraLightBoostAvailableChanged)
    Q_PROPERTY(bool errorLoggingAvailable READ errorLoggingAvailable NOTIFY errorLoggingAvailableChanged)
    Q_PROPERTY(bool pictureEnhancementAvailable READ pictureEnhancementAvailable NOTIFY pictureEnhancementAvailableChanged)
    Q_PROPERTY(bool pictureDefogModeAvailable READ pictureDefogModeAvailable NOTIFY pictureDefogModeAvailableChanged)
    Q_PROPERTY(bool pictureFlipAvailable READ pictureFlipAvailable NOTIFY pictureFlipAvailableChanged)
    Q_PROPERTY(bool shutterAvailable READ shutterAvailable NOTIFY shutterAvailableChanged)
    Q_PROPERTY(bool distanceCounterAvailable READ distanceCounterAvailable NOTIFY distanceCounterAvailableChanged)
    Q_PROPERTY(bool locator512HzAvailable READ locator512HzAvailable NOTIFY locator512HzAvailableChanged)
    Q_PROPERTY(bool locator640HzAvailable READ locator640HzAvailable NOTIFY locator640HzAvailableChanged)
    Q_PROPERTY(bool locator33kHzAvailable READ locator33kHzAvailable NOTIFY locator33kHzAvailableChanged)
    Q_PROPERTY(bool cameraZoomAvailable READ cameraZoomAvailable NOTIFY cameraZoomAvailableChanged)
    Q_PROPERTY(bool remoteShutdownAvailable READ remoteShutdownAvailable NOTIFY remoteShutdownAvailableChanged)

public:
    explicit CQmlSystemCaps(Ryn::SystemControl::CSystemCaps *facade);

    Ryn::SystemTypes::LightControlType cameraLightControlType() const;
    double cameraDistanceMeasurementRange() const;
    double laserDistanceMeasurementRange() const;
    bool cameraTiltAvailable() const;
    bool cameraPanAvailable() const;
    bool inclinationSensorAvailable() const;
    bool camera1Available() const;
    bool camera2Available() const;
    bool distanceLaserAvailable() const;
    bool cameraDistanceMeasurementAvailable() const;
    bool cameraLightBoostAvailable() const;
    bool errorLoggingAvailable() const;
    bool pictureEnhancementAvailable() const;
    bool pictureDefogModeAvailable() const;
    bool pictureFlipAvailable() const;
    bool shutterAvailable() const;
    bool distanceCounterAvailable() const;
    bool locator512HzAvailable() const;
    bool locator640HzAvailable() const;
    bool locator33kHzAvailable() const;
    bool cameraZoomAvailable() const;
    bool remoteShutdownAvailable() const;

signals:
    void cameraTiltAvailableChanged();
    void cameraPanAvailableChanged();
    void cameraLightControlTypeChanged();
    void inclinationSensorAvailableChanged();
    void camera1AvailableChanged();
    void camera2AvailableChanged();
    void distanceLaserAvailableChanged();
    void cameraDistanceMeasurementAvailableChanged();
    void cameraDistanceMeasurementRangeChanged();
    void laserDistanceMeasurementRangeChanged();
    void cameraLightBoostAvailableChanged();
    void errorLoggingAvailableChanged();
    void pictureEnhancementAvailableChanged();
    void pictureDefogModeAvailableChanged();
    void pictureFlipAvailableChanged();
    void shutterAvailableChanged();
    void cameraZoomAvailableChanged();
    void cameraAutoFocusAvailableChanged();
    void cameraManualFocusAvailableChanged();
    void distanceCounterAvailableChanged();
    void locator512HzAvailableChanged();
    void locator640HzAvailableChanged();
    void locator33kHzAvailableChanged();
    void remoteShutdownAvailableChanged();

private:
    Ryn::SystemControl::CSystemCaps *m_facade;
};

// The "system" context property: connection, readouts, control and caps of the systems library.
class CSystemQmlNamespaceObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *connection READ connection CONSTANT)
    Q_PROPERTY(QObject *readouts READ readouts CONSTANT)
    Q_PROPERTY(QObject *control READ control CONSTANT)
    Q_PROPERTY(QObject *caps READ caps CONSTANT)

public:
    // Needs an initialized systems library.
    CSystemQmlNamespaceObject();
    ~CSystemQmlNamespaceObject() override;

    QObject *connection() const;
    QObject *readouts() const;
    QObject *control() const;
    QObject *caps() const;

private:
    CQmlSystemConnection *m_connection;
    CQmlSystemControl *m_control;
    CQmlSystemCaps *m_caps;
    CQmlSystemReadouts *m_readouts;
};
