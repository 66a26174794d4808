#pragma once

#include "core/systemtypes.h"
#include "rynsystems_global.h"

#include <QObject>
#include <QString>

namespace Ryn {

class ILogicProvider;

namespace SystemControl {

class CSystemDataStorage;

// Read-only values and the error log of the connected system, read from the data storage on
// every call, with the storage's change signals passed on.
class RYNSYSTEMS_EXPORT CSystemReadouts : public QObject
{
    Q_OBJECT

public:
    // Error log requests go to the command factory the provider hands out at that moment.
    CSystemReadouts(ILogicProvider *logics, CSystemDataStorage *dataStorage);
    ~CSystemReadouts() override;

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
    float zoomFactor() const;
    qint16 cameraTemperature() const;
    quint16 cameraPressure() const;
    quint8 batteryPower() const;
    float inclination() const;
    Ryn::SystemTypes::PressureState cameraPressureState() const;
    Ryn::SystemTypes::TemperatureState cameraTemperatureState() const;
    bool zoomControlAvailable() const;
    Ryn::SystemTypes::PowerSupplyType powerSupplyType() const;
    Ryn::SystemTypes::PressureState systemPressureState() const;
    Ryn::SystemTypes::TemperatureState systemTemperatureState() const;
    Ryn::SystemTypes::ErrorRecordList errorLogData() const;

    // The answer arrives later as a new error record list, through errorLogDataChanged.
    void requestErrorLog();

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
    // Never emitted: the value is constant.
    void systemPressureStateChanged();
    // Never emitted: the value is constant.
    void systemTemperatureStateChanged();
    void errorLogDataChanged();

private:
    CSystemDataStorage *storage() const { return m_storage; }

    ILogicProvider *m_logics;
    CSystemDataStorage *m_storage;
};

} // namespace SystemControl
} // namespace Ryn
