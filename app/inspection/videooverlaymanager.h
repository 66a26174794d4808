#pragma once

#include "videooverlay/videooverlayitems.h"

#include <QBasicTimer>
#include <QGeoPositionInfo>
#include <QObject>
#include <QString>

#include <array>

class CSettings;
class CAppRuntimeData;
class CGeoPositionSourceManager;

namespace Ryn {
namespace Communication {
class CSessionManager;
}
namespace VideoOverlay {
class CVideoOverlayControl;
class CVideoOverlayCaps;
}
} // namespace Ryn

// Composes the text overlay the connected system burns into its video: three headlines, project,
// survey, date and time, camera readouts, geo position, distance measurement and distance counter
// (each a row shown by its setting), and a logo. It places the rows on the device's character
// grid and redraws once a second while an overlay-capable system is online. Settings other than
// the geo ones take effect when applySettings is called.
class CVideoOverlayManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool videoOverlayAvailable READ videoOverlayAvailable NOTIFY videoOverlayAvailableChanged)
    Q_PROPERTY(bool videoOverlayEnabled READ videoOverlayEnabled WRITE setVideoOverlayEnabled
                   NOTIFY videoOverlayEnabledChanged)
    Q_PROPERTY(bool textBackgroundColorSupported READ textBackgroundColorSupported
                   NOTIFY textBackgroundColorSupportedChanged)
    Q_PROPERTY(bool graphicsSupported READ graphicsSupported NOTIFY graphicsSupportedChanged)

public:
    // The rows, in the order of the members they stand for.
    enum Row {
        RowHeadline1,
        RowHeadline2,
        RowHeadline3,
        RowProject,
        RowSurvey,
        RowDateTime,
        RowInclination,
        RowLightIntensity,
        RowZoom,
        RowLongitude,
        RowLatitude,
        RowAltitude,
        RowDistance,
        RowDistanceCounter,
        RowCount
    };

    // A logo file larger than this is not loaded; a logo larger than the box is scaled into it.
    static constexpr qint64 MaximumLogoFileSize = 4 * 1024 * 1024;
    static constexpr int MaximumLogoWidth = 960;
    static constexpr int MaximumLogoHeight = 540;
    static constexpr int RefreshIntervalMs = 1000;

    CVideoOverlayManager(Ryn::Communication::CSessionManager *sessionManager,
                         Ryn::VideoOverlay::CVideoOverlayControl *overlayControl,
                         Ryn::VideoOverlay::CVideoOverlayCaps *overlayCaps, CSettings *settings,
                         CAppRuntimeData *runtimeData, CGeoPositionSourceManager *positionManager,
                         QObject *parent = nullptr);
    ~CVideoOverlayManager() override;

    bool videoOverlayAvailable() const;
    bool videoOverlayEnabled() const;
    void setVideoOverlayEnabled(bool enabled);
    bool textBackgroundColorSupported() const;
    bool graphicsSupported() const;

    // Stores the overlay settings' effect: lays out and redraws, with the logo when it changed.
    Q_INVOKABLE void applySettings();
    // Computes the readout rows anew (date and time, camera readouts, geo position, distances), as
    // every refresh does before it draws.
    void refreshReadouts();

    // What is drawn, for tests.
    const Ryn::VideoOverlay::CVideoOverlayText &row(Row row) const { return *m_rows[size_t(row)]; }
    const Ryn::VideoOverlay::CVideoOverlayImage &logo() const { return *m_logo; }
    bool refreshing() const { return m_refreshTimer.isActive(); }

signals:
    void videoOverlayAvailableChanged();
    void videoOverlayEnabledChanged();
    void textBackgroundColorSupportedChanged();
    void graphicsSupportedChanged();

public slots:
    void onSystemCapsChanged();
    void onOverlaySupportedChanged();
    void onGeoPositionUpdated(QGeoPositionInfo info);
    void onGeoPositionUpdateTimeout();
    void onSessionManagerStateChanged();
    void onCurrentProjectChanged();
    void onCurrentSurveyChanged();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void updateAvailability();
    void applyScript();
    void refreshGeoTexts();
    void updateSurveyText();
    void layOut();
    void draw(bool withLogo);
    bool loadLogo();
    bool rowShown(Row row) const;
    void placeRows(const bool shown[RowCount]);
    int rightAlignedColumn(const QString &text) const;
    void setRowText(Row row, const QString &text);
    QString distanceText() const;

    Ryn::Communication::CSessionManager *m_sessionManager;
    Ryn::VideoOverlay::CVideoOverlayControl *m_overlayControl;
    Ryn::VideoOverlay::CVideoOverlayCaps *m_overlayCaps;
    CSettings *m_settings;
    CAppRuntimeData *m_runtimeData;
    CGeoPositionSourceManager *m_positionManager;
    // Fixed addresses for as long as the manager lives: the overlay logics know items by them.
    std::array<Ryn::VideoOverlay::CVideoOverlayText *, RowCount> m_rows{};
    Ryn::VideoOverlay::CVideoOverlayImage *m_logo = nullptr;
    QString m_logoFileName;
    // The logo file gave a picture.
    bool m_logoReadable = false;
    // The logo went to the device since the overlay became available.
    bool m_logoDrawn = false;
    QString m_projectText;
    QString m_surveyText;
    QString m_longitudeText;
    QString m_latitudeText;
    QString m_altitudeText;
    QString m_distanceText;
    QBasicTimer m_refreshTimer;
};
