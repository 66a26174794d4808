/*
 * Keeps text rows and a logo on the device's video picture in step with the settings, project,
 * survey, position and sensor values. layOut sets fixed texts, colours, places and visibility,
 * refreshReadouts fills in the live values, and draw sends the result to the overlay control.
 * While the session is online and overlays are supported, a timer repeats the last two steps;
 * updateAvailability starts and stops it. Project, survey and position changes draw nothing
 * themselves and wait for the next tick. layOut has to run before refreshReadouts, which skips
 * hidden rows.
 */
#include "videooverlaymanager.h"

#include "distanceunits.h"
#include "format/valueformatting.h"
#include "position/geopositionsourcemanager.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "surveyproject.h"
#include "projecttypes.h"

#include "communication/sessionmanager.h"
#include "frame/rynsystemslibrary.h"
#include "systemcontrol/systemcaps.h"
#include "systemcontrol/systemcontrol.h"
#include "systemcontrol/systemreadouts.h"
#include "videooverlay/videooverlaycaps.h"
#include "videooverlay/videooverlaycontrol.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QTimerEvent>

#include <cmath>

using Ryn::CRynSystemsLibrary;
using Ryn::VideoOverlay::CVideoOverlayImage;
using Ryn::VideoOverlay::CVideoOverlayText;
using Ryn::VideoOverlayTypes::ImageAlignment;

namespace {

using Row = CVideoOverlayManager::Row;

// Stacked from the screen edge inward, before the geo rows.
const Row StackOrder[] = {CVideoOverlayManager::RowProject,     CVideoOverlayManager::RowSurvey,
                          CVideoOverlayManager::RowDateTime,    CVideoOverlayManager::RowZoom,
                          CVideoOverlayManager::RowLightIntensity, CVideoOverlayManager::RowInclination,
                          CVideoOverlayManager::RowDistance,    CVideoOverlayManager::RowDistanceCounter};

const Row GeoRows[] = {CVideoOverlayManager::RowLongitude, CVideoOverlayManager::RowLatitude,
                       CVideoOverlayManager::RowAltitude};

// draw sends just the rows named here, hidden ones included, so a new row has to be added. It also
// needs a place, through StackOrder or in placeRows, and an entry in ReadoutRows if its text is a
// live value.
const Row DrawOrder[] = {CVideoOverlayManager::RowHeadline1,  CVideoOverlayManager::RowHeadline2,
                         CVideoOverlayManager::RowHeadline3,  CVideoOverlayManager::RowProject,
                         CVideoOverlayManager::RowSurvey,     CVideoOverlayManager::RowDateTime,
                         CVideoOverlayManager::RowZoom,       CVideoOverlayManager::RowLightIntensity,
                         CVideoOverlayManager::RowInclination, CVideoOverlayManager::RowLongitude,
                         CVideoOverlayManager::RowLatitude,   CVideoOverlayManager::RowAltitude,
                         CVideoOverlayManager::RowDistance,   CVideoOverlayManager::RowDistanceCounter};

// The rows whose text the refresh computes, in member order.
const Row ReadoutRows[] = {CVideoOverlayManager::RowDateTime,  CVideoOverlayManager::RowInclination,
                           CVideoOverlayManager::RowLightIntensity, CVideoOverlayManager::RowZoom,
                           CVideoOverlayManager::RowLongitude, CVideoOverlayManager::RowLatitude,
                           CVideoOverlayManager::RowAltitude,  CVideoOverlayManager::RowDistance,
                           CVideoOverlayManager::RowDistanceCounter};

QString unitSuffix(bool imperial)
{
    return imperial ? QStringLiteral("ft") : QStringLiteral("m");
}

// Text between the two manhole names. In the plain form both known directions give " - ", so only
// the unicode form tells them apart; a direction that is neither gives a question mark.
QString surveySeparator(int direction, bool unicode)
{
    switch (direction) {
    case ProjectTypes::SurveyDirectionInFlow:
        return unicode ? QStringLiteral(" -> ") : QStringLiteral(" - ");
    case ProjectTypes::SurveyDirectionAgainstFlow:
        return unicode ? QStringLiteral(" <- ") : QStringLiteral(" - ");
    default:
        return unicode ? QStringLiteral(" <?> ") : QStringLiteral(" ? ");
    }
}

// Values other than Top count as bottom and values other than Left count as right, so an unknown
// pair of settings ends up at the bottom right.
ImageAlignment logoAlignment(int placement, int alignment)
{
    const bool top = placement == CSettings::LogoPlacementTop;
    const bool left = alignment == CSettings::LogoAlignmentLeft;
    if (top)
        return left ? Ryn::VideoOverlayTypes::ImageAlignmentTopLeft : Ryn::VideoOverlayTypes::ImageAlignmentTopRight;
    return left ? Ryn::VideoOverlayTypes::ImageAlignmentBottomLeft : Ryn::VideoOverlayTypes::ImageAlignmentBottomRight;
}

// Gives a null image for an empty name, a file that does not open or is too large, and data that
// is no readable picture. loadLogo treats all of these alike, as no logo.
QImage readLogo(const QString &fileName)
{
    if (fileName.isEmpty())
        return QImage();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > CVideoOverlayManager::MaximumLogoFileSize)
        return QImage();
    // The read has its own limit because the file may grow after the size check; at most one byte
    // more than the limit is loaded.
    QImage image = QImage::fromData(file.read(CVideoOverlayManager::MaximumLogoFileSize + 1));
    if (image.isNull())
        return QImage();
    // Larger pictures shrink to fit both limits and keep their proportions. One with twice the
    // allowed width and half the allowed height is halved, to the full width and a quarter of the
    // allowed height. Smaller pictures are not enlarged.
    if (image.width() > CVideoOverlayManager::MaximumLogoWidth
        || image.height() > CVideoOverlayManager::MaximumLogoHeight)
        image = image.scaled(CVideoOverlayManager::MaximumLogoWidth, CVideoOverlayManager::MaximumLogoHeight,
                             Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

// Only positionManager may be null; the other objects are used without a check. None of the
// objects passed in is deleted here, while the rows and the logo belong to the manager.
CVideoOverlayManager::CVideoOverlayManager(Ryn::Communication::CSessionManager *sessionManager,
                                           Ryn::VideoOverlay::CVideoOverlayControl *overlayControl,
                                           Ryn::VideoOverlay::CVideoOverlayCaps *overlayCaps, CSettings *settings,
                                           CAppRuntimeData *runtimeData, CGeoPositionSourceManager *positionManager,
                                           QObject *parent)
    : QObject(parent)
    , m_sessionManager(sessionManager)
    , m_overlayControl(overlayControl)
    , m_overlayCaps(overlayCaps)
    , m_settings(settings)
    , m_runtimeData(runtimeData)
    , m_positionManager(positionManager)
{
    // The loop variable is a reference to the pointer, so the assignment fills m_rows itself and
    // not a copy.
    for (CVideoOverlayText *&row : m_rows)
        row = new CVideoOverlayText;
    m_logo = new CVideoOverlayImage;

    using Ryn::VideoOverlay::CVideoOverlayCaps;
    connect(m_sessionManager, &Ryn::Communication::CSessionManager::stateChanged, this,
            &CVideoOverlayManager::onSessionManagerStateChanged);
    connect(m_overlayCaps, &CVideoOverlayCaps::overlaySupportedChanged, this,
            &CVideoOverlayManager::onOverlaySupportedChanged);
    connect(m_overlayCaps, &CVideoOverlayCaps::textBackgroundColorSupportedChanged, this,
            &CVideoOverlayManager::textBackgroundColorSupportedChanged);
    connect(m_overlayCaps, &CVideoOverlayCaps::graphicsSupportedChanged, this,
            &CVideoOverlayManager::graphicsSupportedChanged);
    connect(m_overlayControl, &Ryn::VideoOverlay::CVideoOverlayControl::videoOverlayEnabledChanged, this,
            &CVideoOverlayManager::videoOverlayEnabledChanged);
    if (m_positionManager) {
        connect(m_positionManager, &CGeoPositionSourceManager::geoPositionUpdated, this,
                &CVideoOverlayManager::onGeoPositionUpdated);
        connect(m_positionManager, &CGeoPositionSourceManager::geoPositionUpdateTimeout, this,
                &CVideoOverlayManager::onGeoPositionUpdateTimeout);
    }
    // Of the settings, only these two are followed by signal. After a change to others, such as
    // colours, placement or the logo, applySettings has to be called.
    connect(m_settings, &CSettings::showGeoCoordinatesChanged, this, &CVideoOverlayManager::refreshGeoTexts);
    connect(m_settings, &CSettings::coordinateFormatChanged, this, &CVideoOverlayManager::refreshGeoTexts);
    connect(m_runtimeData, &CAppRuntimeData::currentProjectChanged, this,
            &CVideoOverlayManager::onCurrentProjectChanged);
    connect(m_runtimeData, &CAppRuntimeData::currentSurveyChanged, this,
            &CVideoOverlayManager::onCurrentSurveyChanged);
    // rowShown decides by these capabilities, so a change has to lay the rows out again. Without a
    // capabilities object nothing is connected.
    if (Ryn::SystemControl::CSystemCaps *caps = CRynSystemsLibrary::systemCaps()) {
        using Ryn::SystemControl::CSystemCaps;
        connect(caps, &CSystemCaps::cameraLightControlTypeChanged, this, &CVideoOverlayManager::onSystemCapsChanged);
        connect(caps, &CSystemCaps::inclinationSensorAvailableChanged, this,
                &CVideoOverlayManager::onSystemCapsChanged);
        connect(caps, &CSystemCaps::distanceCounterAvailableChanged, this, &CVideoOverlayManager::onSystemCapsChanged);
        connect(caps, &CSystemCaps::distanceLaserAvailableChanged, this, &CVideoOverlayManager::onSystemCapsChanged);
        connect(caps, &CSystemCaps::cameraDistanceMeasurementAvailableChanged, this,
                &CVideoOverlayManager::onSystemCapsChanged);
    }

    // Nothing is drawn until the overlay becomes available.
    loadLogo();
}

CVideoOverlayManager::~CVideoOverlayManager()
{
    // Stopped first, so that no tick can reach the rows deleted below.
    m_refreshTimer.stop();
    for (CVideoOverlayText *row : m_rows)
        delete row;
    delete m_logo;
}

bool CVideoOverlayManager::videoOverlayAvailable() const
{
    return m_overlayCaps->overlaySupported()
           && m_sessionManager->state() == Ryn::CommunicationTypes::ConnectionOnline;
}

bool CVideoOverlayManager::videoOverlayEnabled() const
{
    return m_overlayControl->videoOverlayEnabled();
}

void CVideoOverlayManager::setVideoOverlayEnabled(bool enabled)
{
    // Nothing is kept here: the getter asks the control again, and its change signal is passed on
    // by the constructor.
    m_overlayControl->setVideoOverlayEnabled(enabled);
}

bool CVideoOverlayManager::textBackgroundColorSupported() const
{
    return m_overlayCaps->textBackgroundColorSupported();
}

bool CVideoOverlayManager::graphicsSupported() const
{
    return m_overlayCaps->graphicsSupported();
}

void CVideoOverlayManager::onSessionManagerStateChanged()
{
    updateAvailability();
}

void CVideoOverlayManager::onOverlaySupportedChanged()
{
    updateAvailability();
}

// Runs on each change of session state or overlay support, including changes that leave the
// overlay available. The whole picture is then sent again, and the signal at the end is emitted
// even if the availability is the same as before.
void CVideoOverlayManager::updateAvailability()
{
    if (videoOverlayAvailable()) {
        applyScript();
        // The stored texts come first: layOut copies the survey text into its row, and
        // refreshReadouts copies the geo texts.
        refreshGeoTexts();
        // The separator depends on the device, which may have changed since the survey did.
        updateSurveyText();
        layOut();
        // Needs the visibility that layOut has just set, since hidden rows are skipped. Drawing
        // before this step would send old readouts.
        refreshReadouts();
        draw(true);
        // A running timer is left alone; starting it again would push back the next tick at each
        // state change.
        if (!m_refreshTimer.isActive())
            m_refreshTimer.start(RefreshIntervalMs, this);
    } else {
        m_refreshTimer.stop();
        // The next device (or the same one powered up again) holds no picture of ours; a picture
        // kept only to hide the logo there is not wanted any more.
        m_logoDrawn = false;
        // Safeguards the empty state: with the old picture gone, draw finds no data and sends no
        // logo to the next device until a readable file is set.
        if (!m_logoReadable)
            m_logo->setData(QImage());
    }
    emit videoOverlayAvailableChanged();
}

void CVideoOverlayManager::applyScript()
{
    // The script follows the language of the locale setting: "ru" gives Cyrillic, "de" gives
    // Latin. Languages in other scripts also get Latin.
    const bool cyrillic = QLocale(m_settings->localeName()).script() == QLocale::CyrillicScript;
    m_overlayControl->setScript(cyrillic ? Ryn::VideoOverlayTypes::ScriptCyrillic
                                         : Ryn::VideoOverlayTypes::ScriptLatin);
}

// A capability that appears or goes away shows or hides its row, which also moves the rows stacked
// after it. The logo does not depend on capabilities and is left out.
void CVideoOverlayManager::onSystemCapsChanged()
{
    layOut();
    draw(false);
}

void CVideoOverlayManager::timerEvent(QTimerEvent *event)
{
    // Ticks of other timers belong to the base class.
    if (event->timerId() != m_refreshTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    refreshReadouts();
    draw(false);
}

// A row shows when its setting is on and there is something behind it: a text for the headlines,
// project and survey, or a matching device capability for sensor rows. Without a capabilities
// object the sensor rows stay hidden.
bool CVideoOverlayManager::rowShown(Row row) const
{
    const Ryn::SystemControl::CSystemCaps *caps = CRynSystemsLibrary::systemCaps();
    switch (row) {
    case RowHeadline1:
        return m_settings->showHeadline1Text() && !m_settings->headline1Text().isEmpty();
    case RowHeadline2:
        return m_settings->showHeadline2Text() && !m_settings->headline2Text().isEmpty();
    case RowHeadline3:
        return m_settings->showHeadline3Text() && !m_settings->headline3Text().isEmpty();
    case RowProject:
        return m_settings->showProjectName() && !m_projectText.isEmpty();
    case RowSurvey:
        return m_settings->showSurveyName() && !m_surveyText.isEmpty();
    case RowDateTime:
        return m_settings->showDateTime();
    case RowInclination:
        return m_settings->showInclination() && caps && caps->inclinationSensorAvailable();
    case RowLightIntensity:
        // The row needs a light that is controlled over a range; with another control type it
        // stays hidden even if the setting is on.
        return m_settings->showLightIntensity() && caps
               && caps->cameraLightControlType() == Ryn::SystemTypes::LightControlTypeRange;
    case RowZoom:
        return m_settings->showZoomFactor() && caps && caps->cameraZoomAvailable();
    case RowLongitude:
    case RowLatitude:
    case RowAltitude:
        // Shown even without a position, so that the "not available" text has a row to stand in.
        return m_settings->showGeoCoordinates();
    case RowDistance:
        // Either way of measuring is enough to show the row; distanceText then uses the one chosen
        // in the settings.
        return m_settings->showDistanceMeasurement() && caps
               && (caps->distanceLaserAvailable() || caps->cameraDistanceMeasurementAvailable());
    case RowDistanceCounter:
        return m_settings->showDistanceCounter() && caps && caps->distanceCounterAvailable();
    case RowCount:
        break;
    }
    return false;
}

// Brings the rows in line with the settings but sends nothing; the caller or the next timer tick
// draws. The live readouts keep their present text, which refreshReadouts replaces.
void CVideoOverlayManager::layOut()
{
    m_rows[RowHeadline1]->setText(m_settings->headline1Text());
    m_rows[RowHeadline2]->setText(m_settings->headline2Text());
    m_rows[RowHeadline3]->setText(m_settings->headline3Text());
    m_rows[RowProject]->setText(m_projectText);
    m_rows[RowSurvey]->setText(m_surveyText);

    // Worked out once for all rows, because a row's place depends on which of the rows before it
    // are shown.
    bool shown[RowCount];
    for (int i = 0; i < RowCount; ++i) {
        CVideoOverlayText *text = m_rows[size_t(i)];
        text->setTextColor(m_settings->overlayTextColor());
        text->setBackgroundColor(m_settings->overlayBackgroundColor());
        shown[i] = rowShown(Row(i));
    }
    placeRows(shown);

    const bool right = m_settings->textAlignment() == CSettings::TextAlignmentRight;
    for (int i = 0; i < RowCount; ++i) {
        CVideoOverlayText *text = m_rows[size_t(i)];
        // Has to come after the texts are set, as a right-aligned column depends on the length of
        // the text.
        text->setColumn(right ? rightAlignedColumn(text->text()) : 0);
        text->setVisible(shown[i]);
    }
}

void CVideoOverlayManager::placeRows(const bool shown[RowCount])
{
    // The headlines read 1, 2, 3 from the top in both placements; the geo rows stand farthest
    // from the screen edge. A row not shown keeps its place.
    const bool top = m_settings->textPlacement() != CSettings::TextPlacementBottom;
    const int step = top ? 1 : -1;
    // Counts down from the top row or up from the bottom one. With 16 rows, bottom placement and
    // only headline 1, project and date shown, they get rows 15, 14 and 13; with top placement, 0,
    // 1 and 2.
    int next = top ? 0 : m_overlayCaps->maximumRowCount() - 1;
    auto place = [&](Row row) {
        // A hidden row uses up no line, so the shown rows close up without gaps.
        if (!shown[row])
            return;
        m_rows[size_t(row)]->setRow(next);
        next += step;
    };
    if (top) {
        place(RowHeadline1);
        place(RowHeadline2);
        place(RowHeadline3);
    } else {
        // Filled from the bottom upward, so the last headline goes first: with headlines 1 and 2
        // shown in 16 rows, headline 2 gets row 15 and headline 1 row 14 above it.
        place(RowHeadline3);
        place(RowHeadline2);
        place(RowHeadline1);
    }
    for (Row row : StackOrder)
        place(row);
    if (m_settings->showGeoCoordinates()) {
        for (Row row : GeoRows)
            place(row);
    }
}

// Column at which the text ends at the right edge. With 40 columns and a text limit of 30, "Dist
// N/A" has 8 characters and starts at column 32. A text of 35 characters counts as 30 and starts
// at column 10.
int CVideoOverlayManager::rightAlignedColumn(const QString &text) const
{
    return m_overlayCaps->maximumColumnCount() - qMin(int(text.size()), m_overlayCaps->maximumTextLength());
}

// Sets the text of a live row between two layouts. A right-aligned row has to move whenever its
// length changes, or its end would leave the edge: going from 8 to 10 characters shifts the start
// two columns to the left.
void CVideoOverlayManager::setRowText(Row row, const QString &text)
{
    CVideoOverlayText *item = m_rows[size_t(row)];
    item->setText(text);
    if (m_settings->textAlignment() == CSettings::TextAlignmentRight)
        item->setColumn(rightAlignedColumn(text));
}

// Computes the live texts and puts them into the rows without drawing. Units, date format and text
// capability are read anew each time, so a change shows up at the next refresh.
void CVideoOverlayManager::refreshReadouts()
{
    const bool unicode = m_overlayCaps->unicodeTextSupported();
    const bool imperial = m_settings->useImperialUnits();
    const Ryn::SystemControl::CSystemReadouts *readouts = CRynSystemsLibrary::systemReadouts();
    const Ryn::SystemControl::CSystemControl *control = CRynSystemsLibrary::systemControl();
    for (Row row : ReadoutRows) {
        // Visibility comes from the last layOut; a hidden row keeps its old text and costs no
        // formatting.
        if (!m_rows[size_t(row)]->visible())
            continue;
        QString text;
        switch (row) {
        case RowDateTime: {
            const QDateTime now = QDateTime::currentDateTime();
            text = now.date().toString(m_settings->dateFormat()) + QLatin1Char(' ')
                   + formatTime(now.time(), m_settings->use24hTime());
            break;
        }
        case RowZoom:
            // Without a readouts object the row stays on screen with an empty text.
            text = readouts ? formatZoomFactor(readouts->zoomFactor()) : QString();
            break;
        case RowLightIntensity:
            text = control ? formatLightIntensity(control->lightIntensity(), control->lightBoosterEnabled(), unicode)
                           : QString();
            break;
        case RowInclination:
            text = readouts ? formatInclination(double(readouts->inclination()), unicode) : QString();
            break;
        case RowLongitude:
            // The geo texts were formatted when the position arrived or the settings changed; here
            // they are only copied into their rows.
            text = m_longitudeText;
            break;
        case RowLatitude:
            text = m_latitudeText;
            break;
        case RowAltitude:
            text = m_altitudeText;
            break;
        case RowDistance:
            // Kept in the member as well, because distanceText falls back on it for a measurement
            // setting it does not know.
            m_distanceText = distanceText();
            text = m_distanceText;
            break;
        case RowDistanceCounter: {
            // The counter is in metres and is converted only for display; without a control object
            // the row shows a distance of zero.
            const double meters = control ? control->distanceCounter() : 0.0;
            text = formatDistance(imperial ? convertMetersToFeet(meters) : meters, imperial);
            break;
        }
        default:
            continue;
        }
        setRowText(row, text);
    }
}

// Builds the text for the source chosen in the settings, laser or camera. A source with no valid
// value gives "Dist N/A", so the row does not go on showing an old measurement.
QString CVideoOverlayManager::distanceText() const
{
    if (!m_settings->showDistanceMeasurement())
        return QString();
    const bool imperial = m_settings->useImperialUnits();
    const Ryn::SystemControl::CSystemReadouts *readouts = CRynSystemsLibrary::systemReadouts();
    const QString notAvailable = QStringLiteral("Dist N/A");
    switch (m_settings->distanceMeasurement()) {
    case CSettings::DistanceMeasurementLaser: {
        // The distance is used only while the laser reports itself on.
        if (!readouts || readouts->distanceLaserState() != Ryn::SystemTypes::DistanceLaserStateOn)
            return notAvailable;
        const double meters = readouts->laserDistance();
        return QStringLiteral("Dist ") + formatDistance(imperial ? convertMetersToFeet(meters) : meters, imperial);
    }
    case CSettings::DistanceMeasurementCamera: {
        if (!readouts || !readouts->cameraDistanceRangesValid())
            return notAvailable;
        double lower = readouts->cameraLowerDistanceRange();
        double upper = readouts->cameraUpperDistanceRange();
        // Converted before the fraction is dropped, so the cut applies to the unit on screen. In
        // metric units, limits of 0.9 and 2.7 read "Dist 0..2m".
        if (imperial) {
            lower = convertCameraRangeToFeet(lower);
            upper = convertCameraRangeToFeet(upper);
        }
        // Whole numbers: the fraction is dropped.
        return QStringLiteral("Dist %1..%2%3")
            .arg(qint64(std::trunc(lower)))
            .arg(qint64(std::trunc(upper)))
            .arg(unitSuffix(imperial));
    }
    default:
        // An unknown setting leaves the last text standing.
        return m_distanceText;
    }
}

// Sends all rows, hidden ones too, so that the control also learns which rows to hide. Timer ticks
// pass false to leave the logo out; it is sent when the overlay becomes available and when
// applySettings finds it changed.
void CVideoOverlayManager::draw(bool withLogo)
{
    // The calls up to endUpdate form one update, so both ends have to stay paired; an early return
    // in between would leave it open.
    m_overlayControl->beginUpdate();
    for (Row row : DrawOrder)
        m_overlayControl->drawText(*m_rows[size_t(row)]);
    // Without a picture there is no logo to create: a board refuses an empty one. A logo the
    // device shows is drawn again when it changed, if only to hide it.
    if (withLogo && (m_logoDrawn || !m_logo->data().isNull())) {
        m_overlayControl->drawImage(*m_logo);
        // applySettings may also draw while no device is available. That must not count as drawn,
        // or loadLogo would keep an old picture for a device that never got one.
        if (videoOverlayAvailable())
            m_logoDrawn = true;
    }
    m_overlayControl->endUpdate();
}

void CVideoOverlayManager::onCurrentProjectChanged()
{
    // Without a current project the text becomes empty and rowShown hides the row.
    const SurveyProjectPtr project = m_runtimeData->currentProject();
    m_projectText = project ? project->name() : QString();
    // Only the layout is renewed; the next timer tick sends it.
    layOut();
}

void CVideoOverlayManager::onCurrentSurveyChanged()
{
    // The text has to be renewed before layOut, which copies it and hides the row if it is empty.
    updateSurveyText();
    layOut();
}

void CVideoOverlayManager::updateSurveyText()
{
    const SurveyPtr survey = m_runtimeData->currentSurvey();
    // With manholes "A1" and "A2" in flow direction this gives "A1 -> A2" on a device with unicode
    // text and "A1 - A2" on others. Without a survey the text is cleared, which hides the row.
    if (survey) {
        // Built alike for every survey type: one without manhole names shows the separator alone.
        m_surveyText = survey->upstreamManhole()
                       + surveySeparator(survey->direction(), m_overlayCaps->unicodeTextSupported())
                       + survey->downstreamManhole();
    } else {
        m_surveyText.clear();
    }
}

// Stores the formatted texts only; refreshReadouts puts them into the rows at the next tick. It
// also serves refreshGeoTexts, which passes the last known position to have it formatted anew.
void CVideoOverlayManager::onGeoPositionUpdated(QGeoPositionInfo info)
{
    const bool unicode = m_overlayCaps->unicodeTextSupported();
    const bool imperial = m_settings->useImperialUnits();
    const int style = m_settings->coordinateFormat();
    const QGeoCoordinate coordinate = info.coordinate();
    m_longitudeText = formatLongitude(coordinate.longitude(), unicode, style);
    m_latitudeText = formatLatitude(coordinate.latitude(), unicode, style);
    const double altitude = coordinate.altitude();
    // The altitude comes in metres, as Qt delivers it, and is converted before formatting.
    m_altitudeText = formatAltitude(imperial ? convertMetersToFeet(altitude) : altitude, imperial);
}

// The message takes the place of the longitude. The other two texts are emptied so that no old
// position stays on screen, but their rows keep their lines.
void CVideoOverlayManager::onGeoPositionUpdateTimeout()
{
    m_longitudeText = QStringLiteral("Geo-Pos N/A");
    m_latitudeText.clear();
    m_altitudeText.clear();
}

// Rebuilds the texts when the geo setting or the coordinate format changes, without waiting for a
// new position.
void CVideoOverlayManager::refreshGeoTexts()
{
    if (!m_settings->showGeoCoordinates()) {
        m_longitudeText.clear();
        m_latitudeText.clear();
        m_altitudeText.clear();
        return;
    }
    // Without a position manager the default position is invalid, so this case ends in the "not
    // available" text as well.
    const QGeoPositionInfo position = m_positionManager ? m_positionManager->lastKnownPosition() : QGeoPositionInfo();
    if (position.isValid())
        onGeoPositionUpdated(position);
    else
        onGeoPositionUpdateTimeout();
}

// Brings the logo in line with the settings and returns whether it has to be sent again. The
// constructor ignores the result, because updateAvailability sends the logo in full.
bool CVideoOverlayManager::loadLogo()
{
    const ImageAlignment alignment = logoAlignment(m_settings->logoPlacement(), m_settings->logoAlignment());
    const QString fileName = m_settings->overlayLogoFileName();
    // The file is read only when its name differs from the last one, so changes to other settings
    // do not load the picture again.
    const bool fileChanged = fileName != m_logoFileName;
    if (fileChanged) {
        m_logoFileName = fileName;
        const QImage picture = readLogo(fileName);
        m_logoReadable = !picture.isNull();
        // A logo the device shows keeps its picture when the new file gives none: it is hidden
        // rather than sent empty.
        if (m_logoReadable || !m_logoDrawn)
            m_logo->setData(picture);
    }
    // "Show logo" without a picture shows nothing.
    const bool visible = m_settings->showOverlayLogo() && m_logoReadable;
    // Compared before the setters below; after them the old and new values would be equal and a
    // change would go unnoticed.
    const bool placementChanged = alignment != m_logo->alignment() || visible != m_logo->visible();
    m_logo->setAlignment(alignment);
    m_logo->setVisible(visible);
    return fileChanged || placementChanged;
}

// To be called after settings have changed. loadLogo goes first because its result decides whether
// draw sends the picture again; the text rows are sent either way.
void CVideoOverlayManager::applySettings()
{
    const bool logoChanged = loadLogo();
    layOut();
    draw(logoChanged);
}
