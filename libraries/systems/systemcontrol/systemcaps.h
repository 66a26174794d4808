/*
 * Declares a read-only view of the system's capabilities for code that must adapt to them. It has
 * getters and change signals but no setters, so users can watch the capabilities without being
 * able to alter them here. Each getter has a signal of matching name that tells when to read it
 * again.
 */
#pragma once

#include "core/systemtypes.h"
#include "rynsystems_global.h"

#include <QObject>
#include <QString>

namespace Ryn {
namespace SystemControl {

// The forward declaration is enough because only a pointer is used here. Users of this class need
// not include the storage's header.
class CSystemCapsStorage;

// What the connected system can do. Reads the capability storage on every call and passes
// on its change signals; the same object for the whole run, whichever system is connected.
class RYNSYSTEMS_EXPORT CSystemCaps : public QObject
{
    Q_OBJECT

public:
    // Explicit, so a storage pointer is never converted to a capabilities object by accident.
    explicit CSystemCaps(CSystemCapsStorage *capsStorage);
    ~CSystemCaps() override;

    bool cameraTiltAvailable() const;
    bool cameraPanAvailable() const;
    Ryn::SystemTypes::LightControlType cameraLightControlType() const;
    bool inclinationSensorAvailable() const;
    bool camera1Available() const;
    bool camera2Available() const;
    bool distanceLaserAvailable() const;
    bool cameraDistanceMeasurementAvailable() const;
    double cameraDistanceMeasurementRange() const;
    double laserDistanceMeasurementRange() const;
    bool cameraLightBoostAvailable() const;
    bool errorLoggingAvailable() const;
    bool pictureEnhancementAvailable() const;
    bool pictureDefogModeAvailable() const;
    bool distanceCounterAvailable() const;
    bool locator512HzAvailable() const;
    bool locator640HzAvailable() const;
    bool locator33kHzAvailable() const;
    bool pictureFlipAvailable() const;
    bool shutterAvailable() const;
    bool cameraZoomAvailable() const;
    bool cameraAutoFocusAvailable() const;
    bool cameraManualFocusAvailable() const;
    bool remoteShutdownAvailable() const;

signals:
    // The signals carry no value; a listener fetches it from the getter. Their bodies are
    // generated by Qt's moc, which needs the Q_OBJECT macro above.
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
    void distanceCounterAvailableChanged();
    void locator512HzAvailableChanged();
    void locator640HzAvailableChanged();
    void locator33kHzAvailableChanged();
    void pictureFlipAvailableChanged();
    void shutterAvailableChanged();
    void cameraZoomAvailableChanged();
    void cameraAutoFocusAvailableChanged();
    void cameraManualFocusAvailableChanged();
    void remoteShutdownAvailableChanged();

private:
    // Const applies to the pointer member only, so even the const getters receive a storage that
    // can be modified.
    CSystemCapsStorage *storage() const { return m_storage; }

    // Not owned, and not changed after construction.
    CSystemCapsStorage *m_storage;
};

} // namespace SystemControl
} // namespace Ryn
