/*
 * Declares the object through which the rest of the program operates the system. A control
 * consists of a getter, a setter and a change signal, while stopping movement is a plain action
 * with nothing to read back. Setters are requests: they return no result, and an effect shows only
 * through the signal and the getter. Users need neither the factory nor the storage.
 */
#pragma once

#include "core/systemtypes.h"
#include "rynsystems_global.h"

#include <QObject>
#include <QString>

namespace Ryn {

// Has to be declared in Ryn, outside SystemControl. Inside the inner namespace it would name a
// different type and no longer match the provider.
class ILogicProvider;

namespace SystemControl {

// Only a pointer is held, so the storage's header is needed in the .cpp file alone.
class CSystemDataStorage;

// The connected system's controls: each getter reads the data storage, each setter has the
// command factory in charge make a command and runs it once. Whether anything changes is the
// command's decision; changes come back as the storage's signals, passed on here.
class RYNSYSTEMS_EXPORT CSystemControl : public QObject
{
    Q_OBJECT

public:
    // Every setter asks the provider for the command factory in charge at that moment.
    CSystemControl(ILogicProvider *logics, CSystemDataStorage *dataStorage);
    // Deletes neither the provider nor the storage.
    ~CSystemControl() override;

    bool autoFocusEnabled() const;
    qint8 zoomSpeed() const;
    quint8 zoomPosition() const;
    qint8 focusSpeed() const;
    qint8 cameraTiltSpeed() const;
    qint8 cameraPanSpeed() const;
    qint16 cameraTiltPosition() const;
    qint16 cameraPanPosition() const;
    quint8 lightIntensity() const;
    Ryn::SystemTypes::Camera activeCamera() const;
    // The only getter that computes its result; it reduces the storage's laser state to on or off.
    bool distanceLaserEnabled() const;
    bool cameraDistanceMeasurementEnabled() const;
    bool cameraPowerOnline() const;
    bool digitalZoomEnabled() const;
    bool aeAutoModeEnabled() const;
    bool defogModeEnabled() const;
    bool pictureFlipEnabled() const;
    bool pictureStabilizerEnabled() const;
    bool pictureEnhancementEnabled() const;
    bool lightBoosterEnabled() const;
    int shutterPosition() const;
    double distanceCounter() const;
    Ryn::SystemTypes::LocatorState locatorState() const;

    // An exception thrown while a command is created or executed passes through the setter to its
    // caller, as nothing on the way catches it.
    void setAutoFocusEnabled(bool value);
    void setZoomSpeed(qint8 value);
    void setZoomPosition(quint8 value);
    void setFocusSpeed(qint8 value);
    void setCameraTiltSpeed(qint8 value);
    void setCameraPanSpeed(qint8 value);
    void setCameraTiltPosition(qint16 value);
    void setCameraPanPosition(qint16 value);
    void setLightIntensity(quint8 value);
    void setActiveCamera(Ryn::SystemTypes::Camera value);
    void setDistanceLaserEnabled(bool value);
    void setCameraDistanceMeasurementEnabled(bool value);
    void setCameraPowerOnline(bool value);
    void setDigitalZoomEnabled(bool value);
    void setAEAutoModeEnabled(bool value);
    void setDefogModeEnabled(bool value);
    void setPictureFlipEnabled(bool value);
    void setPictureStabilizerEnabled(bool value);
    void setPictureEnhancementEnabled(bool value);
    void setLightBoosterEnabled(bool value);
    void setShutterPosition(int value);
    void setDistanceCounter(double value);
    void setLocatorState(Ryn::SystemTypes::LocatorState value);
    void stopMovement();

signals:
    // Sent without a value, so a listener calls the getter and gets whatever the storage holds by
    // then.
    void autoFocusEnabledChanged();
    void zoomSpeedChanged();
    void zoomPositionChanged();
    void focusSpeedChanged();
    void cameraTiltSpeedChanged();
    void cameraPanSpeedChanged();
    void cameraTiltPositionChanged();
    void cameraPanPositionChanged();
    void lightIntensityChanged();
    void activeCameraChanged();
    // May be sent without a change of the bool, because it follows each change signal of the laser
    // state.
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
    void distanceCounterChanged();
    void locatorStateChanged();

private:
    // Const protects the pointer only; the storage behind it stays modifiable.
    CSystemDataStorage *storage() const { return m_storage; }

    // Borrowed and used by the setters only; the getters work without it.
    ILogicProvider *m_logics;
    CSystemDataStorage *m_storage;
};

} // namespace SystemControl
} // namespace Ryn
