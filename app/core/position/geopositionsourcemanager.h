#pragma once

#include <QGeoPositionInfo>
#include <QObject>

class CSettings;
class QGeoPositionInfoSource;

// Owns the tablet's position source and runs it only while a feature needs positions:
// overlay coordinates, geo-tagged photos, or the project map (work type "with projects").
class CGeoPositionSourceManager : public QObject
{
    Q_OBJECT

public:
    // The platform's source (or the NMEA replay the environment names).
    CGeoPositionSourceManager(CSettings *settings, QObject *parent = nullptr);
    // A given source, taken over as a child; null stands for a platform without one.
    CGeoPositionSourceManager(CSettings *settings, QGeoPositionInfoSource *source, QObject *parent = nullptr);

    // The source's last satellite position while it runs; otherwise an invalid position.
    QGeoPositionInfo lastKnownPosition() const;

    QGeoPositionInfoSource *source() const { return m_source; }
    bool isActive() const { return m_active; }

public slots:
    void updatePositionSourceActiveStatus();

signals:
    void geoPositionUpdated(QGeoPositionInfo info);
    void geoPositionUpdateTimeout();

private:
    void setUp();

    CSettings *m_settings;
    QGeoPositionInfoSource *m_source;
    bool m_active = false;
};
