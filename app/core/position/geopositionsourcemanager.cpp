/*
 * Starts and stops the position source as the settings ask, and passes its positions and timeouts
 * on as signals of its own. Both constructors end in setUp, which connects the source first, then
 * the settings, and then decides for the first time whether to run. After that, each of three
 * settings signals leads to the same decision. Without a source the manager stays inactive.
 */
#include "position/geopositionsourcemanager.h"

#include "positionsource.h"
#include "settings/settings.h"

#include <QGeoPositionInfoSource>

CGeoPositionSourceManager::CGeoPositionSourceManager(CSettings *settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_source(Gv::Position::createPositionSource(this))
{
    setUp();
}

CGeoPositionSourceManager::CGeoPositionSourceManager(CSettings *settings, QGeoPositionInfoSource *source,
                                                     QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_source(source)
{
    // Becoming a child ties the source's life to this manager, which deletes it on destruction.
    if (m_source)
        m_source->setParent(this);
    setUp();
}

void CGeoPositionSourceManager::setUp()
{
    if (m_source) {
        m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
                &CGeoPositionSourceManager::geoPositionUpdated);
        connect(m_source, &QGeoPositionInfoSource::updateTimeout, this,
                &CGeoPositionSourceManager::geoPositionUpdateTimeout);
    }
    if (m_settings) {
        connect(m_settings, &CSettings::workTypeChanged, this,
                &CGeoPositionSourceManager::updatePositionSourceActiveStatus);
        connect(m_settings, &CSettings::showGeoCoordinatesChanged, this,
                &CGeoPositionSourceManager::updatePositionSourceActiveStatus);
        connect(m_settings, &CSettings::geoTagPhotosChanged, this,
                &CGeoPositionSourceManager::updatePositionSourceActiveStatus);
    }
    // The settings may ask for positions already, and no change signal would tell. This comes
    // after the connections so that a position sent during the start is not missed.
    if (m_source)
        updatePositionSourceActiveStatus();
}

void CGeoPositionSourceManager::updatePositionSourceActiveStatus()
{
    if (!m_source)
        return;
    // One reason is enough to run; without settings there is none.
    const bool needed = m_settings && (m_settings->showGeoCoordinates() || m_settings->geoTagPhotos() ||
                                       m_settings->workType() == CSettings::WorkWithProjects);
    // m_active remembers what was last asked of the source, so turning on geo-tagging while
    // coordinates are shown does not start it twice, and turning one off leaves it running for the
    // other.
    if (needed && !m_active) {
        m_active = true;
        m_source->startUpdates();
    } else if (!needed && m_active) {
        m_source->stopUpdates();
        m_active = false;
    }
}

QGeoPositionInfo CGeoPositionSourceManager::lastKnownPosition() const
{
    if (!m_source || !m_active)
        return QGeoPositionInfo();
    // True asks for satellite positions alone, although setUp lets the source send positions from
    // other methods through geoPositionUpdated.
    return m_source->lastKnownPosition(true);
}
