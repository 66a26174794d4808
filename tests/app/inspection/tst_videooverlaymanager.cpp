// The video overlay manager with a recording overlay logic in the systems library: which rows are
// shown, where they stand, what they say, and when the logo goes out.

#include "inspectionfixture.h"
#include "videooverlaymanager.h"

#include "communication/sessionmanager.h"
#include "frame/rynsystemslibraryprivate.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemdatastorage.h"
#include "videooverlay/abstractvideooverlaylogic.h"
#include "videooverlay/videooverlaycaps.h"
#include "videooverlay/videooverlaycapsstorage.h"
#include "videooverlay/videooverlaycontrol.h"

#include <QImageWriter>
#include <QRegularExpression>

#include <memory>

using Ryn::CRynSystemsLibrary;
using Ryn::CRynSystemsLibraryPrivate;
using Ryn::VideoOverlay::CVideoOverlayImage;
using Ryn::VideoOverlay::CVideoOverlayText;
using Row = CVideoOverlayManager::Row;

// addColumn and QFETCH move values by meta-type, and QList<Row> becomes one by itself only once
// Row is declared. The macro specialises a template of Qt's, so it has to stand at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(CVideoOverlayManager::Row)

namespace {

// Records what is drawn, by batch.
class RecordingOverlayLogic : public Ryn::VideoOverlay::CAbstractVideoOverlayLogic
{
public:
    // The empty overrides leave no trace, so a test cannot tell from this recorder whether the
    // overlay was initialized, reset, enabled or cleared.
    void initialize() override {}
    void reset() override {}
    // A batch is counted when it opens. rowsArePlaced relies on this to show that a whole layout
    // goes out in a single update.
    void beginUpdate() override { ++batches; }
    void endUpdate() override {}
    // The image is kept as an object of its own, so its alignment, visibility and pixel data can
    // be checked after later drawings.
    void drawImage(const CVideoOverlayImage &image) override { images.append(image); }
    // Only the string is kept. Where a row stands and whether it is visible is read from the
    // manager's row() instead.
    void drawText(const CVideoOverlayText &text) override { texts.append(text.text()); }
    void setVideoOverlayEnabled(bool) override {}
    void clearVideoOverlay() override {}
    void setScript(Ryn::VideoOverlayTypes::Script script) override { scripts.append(script); }

    // Nothing here resets itself between drawings: a test that needs an exact number sets it back
    // first, and one that only needs growth compares with an earlier value.
    int batches = 0;
    QStringList texts;
    QList<CVideoOverlayImage> images;
    QList<int> scripts;
};

} // namespace

// State goes in by three ways: the fixture's settings, the library's capability and data storages,
// and the runtime data with the current project and survey. The tests then check which changes the
// manager follows by itself and which wait for applySettings or refreshReadouts. Results are read
// from the manager's rows and logo, or from the recorder that stands at the library's drawing end.
class TestVideoOverlayManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsArePlaced_data();
    void rowsArePlaced();
    void rightAlignedColumns_data();
    void rightAlignedColumns();
    void capabilitiesDecideTheReadoutRows();
    void surveyText_data();
    void surveyText();
    void projectTextFollowsTheCurrentProject();
    void distanceTexts_data();
    void distanceTexts();
    void counterAndDateFollowTheSettings();
    void geoTextsWithoutAFix();
    void logoIsDrawnOnlyWhenItChanged();
    void logoFilesAreCheckedAndScaled_data();
    void logoFilesAreCheckedAndScaled();
    void unavailableWithoutAnOnlineSession();

private:
    // This is the writable side of the capabilities; the manager is given
    // CRynSystemsLibrary::videoOverlayCaps() and lays its rows out by what is set here.
    Ryn::VideoOverlay::CVideoOverlayCapsStorage *overlayCaps() const
    {
        return CRynSystemsLibraryPrivate::instance()->videoOverlayCapsStorage();
    }
    Ryn::SystemControl::CSystemCapsStorage *systemCaps() const
    {
        return CRynSystemsLibraryPrivate::instance()->systemCapsStorage();
    }
    // Measured values are written here as if the system had reported them. The tests below call
    // refreshReadouts before they expect them in a row.
    Ryn::SystemControl::CSystemDataStorage *systemData() const
    {
        return CRynSystemsLibraryPrivate::instance()->systemDataStorage();
    }
    void setGrid(int columns, int rows, int textLength);
    void showOnly(const QList<Row> &rows);

    // The manager is given pointers into the fixture, and the library holds one to the recorder.
    // Declared after both, the manager is also destroyed before them, the same order that cleanup
    // follows.
    std::unique_ptr<InspectionFixture> m_fixture;
    std::unique_ptr<RecordingOverlayLogic> m_logic;
    std::unique_ptr<CVideoOverlayManager> m_manager;
    // One directory serves all the tests for the life of the test object, so files that must not
    // meet need different names, such as logo.png and the logo-<tag>.png of each data row.
    QTemporaryDir m_files;
};

// QtTest runs this before every test function and every data row, so each starts with a new
// fixture, recorder and manager.
void TestVideoOverlayManager::init()
{
    m_fixture = std::make_unique<InspectionFixture>();
    CSettings &settings = m_fixture->settings;
    // The baseline that the expected values build on: rows counted from the top, columns from the
    // left, metric units and no logo file. A test that needs something else changes it after this
    // point.
    settings.setTextPlacement(CSettings::TextPlacementTop);
    settings.setTextAlignment(CSettings::TextAlignmentLeft);
    settings.setOverlayLogoFileName(QString());
    settings.setUseImperialUnits(false);
    settings.setLocaleName(QStringLiteral("en_US"));
    m_logic = std::make_unique<RecordingOverlayLogic>();
    // Only the fifth place, the overlay's, is filled. It is set before the manager is made, so
    // whatever the manager draws from its first moment on lands in the recorder.
    CRynSystemsLibraryPrivate::instance()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, m_logic.get());
    // The wide default grid leaves room for the texts used here. Tests about placement set a
    // narrower one and lay out again.
    setGrid(58, 15, 58);
    m_manager = std::make_unique<CVideoOverlayManager>(
        CRynSystemsLibrary::sessionManager(), CRynSystemsLibrary::videoOverlayControl(),
        CRynSystemsLibrary::videoOverlayCaps(), &settings, &m_fixture->runtimeData, &m_fixture->positionManager);
}

void TestVideoOverlayManager::cleanup()
{
    // The order matters: the manager goes first because it was given pointers to the settings,
    // runtime data and position manager, which belong to the fixture that goes last.
    m_manager.reset();
    // The library must let go of the recorder before the next line deletes it; otherwise its
    // pointer would dangle until the next init.
    CRynSystemsLibraryPrivate::instance()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
    m_logic.reset();
    m_fixture.reset();
}

// Column count and text length are separate limits. With 24 columns and a length of 20, a
// full-length text that is aligned right starts at column 4, not 0.
void TestVideoOverlayManager::setGrid(int columns, int rows, int textLength)
{
    overlayCaps()->setMaximumColumnCount(columns);
    overlayCaps()->setMaximumRowCount(rows);
    overlayCaps()->setMaximumTextLength(textLength);
}

// Every show switch off except those of the rows given; the headlines get texts.
void TestVideoOverlayManager::showOnly(const QList<Row> &rows)
{
    CSettings &settings = m_fixture->settings;
    // The headlines get a text even when they are not asked for, so that a hidden headline is
    // hidden by its switch and not for want of words.
    settings.setHeadline1Text(QStringLiteral("Headline one"));
    settings.setHeadline2Text(QStringLiteral("Headline two"));
    settings.setHeadline3Text(QStringLiteral("Headline three"));
    settings.setShowHeadline1Text(rows.contains(CVideoOverlayManager::RowHeadline1));
    settings.setShowHeadline2Text(rows.contains(CVideoOverlayManager::RowHeadline2));
    settings.setShowHeadline3Text(rows.contains(CVideoOverlayManager::RowHeadline3));
    settings.setShowProjectName(rows.contains(CVideoOverlayManager::RowProject));
    settings.setShowSurveyName(rows.contains(CVideoOverlayManager::RowSurvey));
    settings.setShowDateTime(rows.contains(CVideoOverlayManager::RowDateTime));
    settings.setShowInclination(rows.contains(CVideoOverlayManager::RowInclination));
    settings.setShowLightIntensity(rows.contains(CVideoOverlayManager::RowLightIntensity));
    settings.setShowZoomFactor(rows.contains(CVideoOverlayManager::RowZoom));
    // The three geo rows share one switch, and only RowLongitude is looked at here. A list with
    // RowLatitude or RowAltitude alone would leave all of them off, so the data rows name the
    // three together.
    settings.setShowGeoCoordinates(rows.contains(CVideoOverlayManager::RowLongitude));
    settings.setShowDistanceMeasurement(rows.contains(CVideoOverlayManager::RowDistance));
    settings.setShowDistanceCounter(rows.contains(CVideoOverlayManager::RowDistanceCounter));
}

void TestVideoOverlayManager::rowsArePlaced_data()
{
    QTest::addColumn<int>("placement");
    QTest::addColumn<int>("rowCount");
    // shown and rows run in parallel: the n-th number is the place of the n-th row listed. Rows
    // that are not listed must be hidden, and no place is checked for them.
    QTest::addColumn<QList<Row>>("shown");
    QTest::addColumn<QList<int>>("rows"); // of the shown rows, in their order

    // Hidden rows take no space: with headline 1 off, headline 2 moves up to row 0 and the date
    // follows at 1.
    QTest::newRow("top: headline 2 and date") << int(CSettings::TextPlacementTop) << 15
                                              << QList<Row>{CVideoOverlayManager::RowHeadline2,
                                                            CVideoOverlayManager::RowDateTime}
                                              << QList<int>{0, 1};
    // With 11 rows the last one is 10. Headline 3 stands there and headline 1 above it at 9, so
    // headlines keep their reading order at the bottom edge too.
    QTest::newRow("bottom, 11 rows: headlines 1 and 3") << int(CSettings::TextPlacementBottom) << 11
                                                        << QList<Row>{CVideoOverlayManager::RowHeadline1,
                                                                      CVideoOverlayManager::RowHeadline3}
                                                        << QList<int>{9, 10};
    // Geo rows come after every other and stand farthest from the edge, in this order.
    QTest::newRow("top: project, geo, counter")
        << int(CSettings::TextPlacementTop) << 15
        << QList<Row>{CVideoOverlayManager::RowProject, CVideoOverlayManager::RowLongitude,
                      CVideoOverlayManager::RowLatitude, CVideoOverlayManager::RowAltitude,
                      CVideoOverlayManager::RowDistanceCounter}
        << QList<int>{0, 2, 3, 4, 1};
    // From the bottom edge the order runs upwards: headline 1 in the last row, 14, the date at 13,
    // then longitude, latitude and altitude at 12, 11 and 10.
    QTest::newRow("bottom: headline 1, date, geo")
        << int(CSettings::TextPlacementBottom) << 15
        << QList<Row>{CVideoOverlayManager::RowHeadline1, CVideoOverlayManager::RowDateTime,
                      CVideoOverlayManager::RowLongitude, CVideoOverlayManager::RowLatitude,
                      CVideoOverlayManager::RowAltitude}
        << QList<int>{14, 13, 12, 11, 10};
    // The shown list names inclination first, yet it is placed last: the manager's own order
    // decides, not the order in which the test asks.
    QTest::newRow("top: zoom before light before inclination")
        << int(CSettings::TextPlacementTop) << 15
        << QList<Row>{CVideoOverlayManager::RowInclination, CVideoOverlayManager::RowLightIntensity,
                      CVideoOverlayManager::RowZoom}
        << QList<int>{2, 1, 0};
}

void TestVideoOverlayManager::rowsArePlaced()
{
    QFETCH(int, placement);
    QFETCH(int, rowCount);
    QFETCH(QList<Row>, shown);
    QFETCH(QList<int>, rows);
    setGrid(24, rowCount, 20);
    // The capabilities behind the readouts used in the data are all switched on, so a readout that
    // is hidden here is hidden by its show switch alone.
    systemCaps()->setInclinationSensorAvailable(true);
    systemCaps()->setCameraLightControlType(Ryn::SystemTypes::LightControlTypeRange);
    systemCaps()->setCameraZoomAvailable(true);
    systemCaps()->setDistanceCounterAvailable(true);
    m_fixture->settings.setTextPlacement(placement);
    // The project and survey rows need something to show; without a current survey, for example,
    // the survey row is hidden whatever its switch says.
    QVERIFY(m_fixture->openProjectWithSurvey());
    showOnly(shown);
    // The changes above may have caused drawings of their own. They are let through first and the
    // counters cleared after, so that the checks at the end see only what applySettings draws.
    QCoreApplication::processEvents();
    m_logic->batches = 0;
    m_logic->texts.clear();
    m_manager->applySettings();
    for (int i = 0; i < CVideoOverlayManager::RowCount; ++i) {
        const Row row = Row(i);
        // indexOf gives -1 for a row that was not asked for, and the next check turns that into
        // "must be hidden".
        const int index = shown.indexOf(row);
        QCOMPARE(m_manager->row(row).visible(), index >= 0);
        if (index >= 0)
            QCOMPARE(m_manager->row(row).row(), rows.at(index));
    }
    // Every row goes out in every drawing, shown or not, in one batch.
    QCOMPARE(m_logic->batches, 1);
    QCOMPARE(m_logic->texts.size(), int(CVideoOverlayManager::RowCount));
}

void TestVideoOverlayManager::rightAlignedColumns_data()
{
    QTest::addColumn<QString>("headline");
    QTest::addColumn<int>("column");
    // The 30 characters are cut to the text length of 20 before the column is worked out: 24 - 20
    // = 4. Without the cut the column would be negative.
    QTest::newRow("longer than the text length") << QString(30, QLatin1Char('x')) << 4;
    // Five characters end in the last column, 23, when they start at 24 - 5 = 19.
    QTest::newRow("five characters") << QStringLiteral("Gully") << 19;
    // An empty text has no width, so its column is 24, one past the last.
    QTest::newRow("empty") << QString() << 24;
}

void TestVideoOverlayManager::rightAlignedColumns()
{
    QFETCH(QString, headline);
    QFETCH(int, column);
    setGrid(24, 11, 20);
    QCoreApplication::processEvents();
    m_fixture->settings.setTextAlignment(CSettings::TextAlignmentRight);
    m_fixture->settings.setHeadline1Text(headline);
    m_manager->applySettings();
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowHeadline1).column(), column);
    // Going back to the left puts the row at column 0 whatever its length, so nothing of the
    // right-aligned column may stay behind.
    m_fixture->settings.setTextAlignment(CSettings::TextAlignmentLeft);
    m_manager->applySettings();
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowHeadline1).column(), 0);
}

void TestVideoOverlayManager::capabilitiesDecideTheReadoutRows()
{
    // All five switches are on, but no capability is reported yet. A readout row needs both, so
    // all of them have to stay hidden.
    showOnly({CVideoOverlayManager::RowInclination, CVideoOverlayManager::RowLightIntensity,
              CVideoOverlayManager::RowZoom, CVideoOverlayManager::RowDistance,
              CVideoOverlayManager::RowDistanceCounter});
    m_manager->applySettings();
    for (Row row : {CVideoOverlayManager::RowInclination, CVideoOverlayManager::RowLightIntensity,
                    CVideoOverlayManager::RowZoom, CVideoOverlayManager::RowDistance,
                    CVideoOverlayManager::RowDistanceCounter})
        QVERIFY(!m_manager->row(row).visible());

    // A capability that arrives lays out and draws the texts without the logo.
    const int batches = m_logic->batches;
    // A light that can only be switched has no intensity to show; the row waits for the range
    // control set two lines on.
    systemCaps()->setCameraLightControlType(Ryn::SystemTypes::LightControlTypeOnOff);
    QVERIFY(!m_manager->row(CVideoOverlayManager::RowLightIntensity).visible());
    systemCaps()->setCameraLightControlType(Ryn::SystemTypes::LightControlTypeRange);
    systemCaps()->setInclinationSensorAvailable(true);
    systemCaps()->setCameraDistanceMeasurementAvailable(true);
    systemCaps()->setDistanceCounterAvailable(true);
    // There is no applySettings and no turn of the event loop since the capabilities were set, so
    // the manager has to lay out within those calls.
    QVERIFY(m_manager->row(CVideoOverlayManager::RowLightIntensity).visible());
    QVERIFY(m_manager->row(CVideoOverlayManager::RowInclination).visible());
    QVERIFY(m_manager->row(CVideoOverlayManager::RowDistance).visible());
    QVERIFY(m_manager->row(CVideoOverlayManager::RowDistanceCounter).visible());
    // The zoom was never reported as available. Its row stays hidden though its switch is on,
    // which shows that each readout follows its own capability.
    QVERIFY(!m_manager->row(CVideoOverlayManager::RowZoom).visible());
    QVERIFY(m_logic->batches > batches);
    // The list has been growing since init, so this also covers the applySettings above: with no
    // logo file set, that call must not send an image either.
    QVERIFY(m_logic->images.isEmpty());
}

void TestVideoOverlayManager::surveyText_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("unicode");
    QTest::addColumn<QString>("text");
    QTest::newRow("in flow") << int(ProjectTypes::SurveyDirectionInFlow) << true << QStringLiteral("MH1 -> MH2");
    QTest::newRow("against flow") << int(ProjectTypes::SurveyDirectionAgainstFlow) << true
                                  << QStringLiteral("MH1 <- MH2");
    QTest::newRow("unknown") << int(ProjectTypes::SurveyDirectionUnknown) << true << QStringLiteral("MH1 <?> MH2");
    // Without Unicode both known directions shrink to the same "-", and the text no longer tells
    // them apart. The upstream manhole stays on the left in every case.
    QTest::newRow("in flow, no unicode") << int(ProjectTypes::SurveyDirectionInFlow) << false
                                         << QStringLiteral("MH1 - MH2");
    QTest::newRow("against flow, no unicode") << int(ProjectTypes::SurveyDirectionAgainstFlow) << false
                                              << QStringLiteral("MH1 - MH2");
    // A bare 7 is passed instead of a named direction and has to end in the question mark, like an
    // unknown one.
    QTest::newRow("unknown, no unicode") << 7 << false << QStringLiteral("MH1 ? MH2");
}

void TestVideoOverlayManager::surveyText()
{
    QFETCH(int, direction);
    QFETCH(bool, unicode);
    QFETCH(QString, text);
    // The capability is set before the survey, so the text is already built with the right
    // separator when the survey arrives.
    overlayCaps()->setUnicodeTextSupported(unicode);
    showOnly({CVideoOverlayManager::RowSurvey});
    auto survey = std::make_shared<CSurvey>();
    survey->setUpstreamManhole(QStringLiteral("MH1"));
    survey->setDownstreamManhole(QStringLiteral("MH2"));
    survey->setDirection(direction);
    // The row has to follow the survey at once. The switches set by showOnly have not been applied
    // by hand either, so this change must take them into account.
    m_fixture->runtimeData.setCurrentSurvey(survey);
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowSurvey).text(), text);
    QVERIFY(m_manager->row(CVideoOverlayManager::RowSurvey).visible());

    // Without manhole names the separator stands alone; without a survey the row is hidden.
    auto unnamed = std::make_shared<CSurvey>();
    unnamed->setDirection(direction);
    m_fixture->runtimeData.setCurrentSurvey(unnamed);
    // Both names are three characters long, so cutting three from each end leaves the separator
    // with its blanks: "MH1 -> MH2" has 10 characters and gives the 4 of " -> ".
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowSurvey).text(), text.mid(3, text.size() - 6));
    m_fixture->runtimeData.setCurrentSurvey(nullptr);
    QVERIFY(!m_manager->row(CVideoOverlayManager::RowSurvey).visible());
}

void TestVideoOverlayManager::projectTextFollowsTheCurrentProject()
{
    showOnly({CVideoOverlayManager::RowProject});
    // Opening the project is enough to fill and show the row: applySettings is first called
    // further down, for the switch.
    QVERIFY(m_fixture->openProjectWithSurvey());
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowProject).text(), QStringLiteral("Main Street"));
    QVERIFY(m_manager->row(CVideoOverlayManager::RowProject).visible());
    m_fixture->settings.setShowProjectName(false);
    // Other settings than the geo ones wait for applySettings.
    QVERIFY(m_manager->row(CVideoOverlayManager::RowProject).visible());
    m_manager->applySettings();
    QVERIFY(!m_manager->row(CVideoOverlayManager::RowProject).visible());
}

void TestVideoOverlayManager::distanceTexts_data()
{
    QTest::addColumn<int>("measurement");
    QTest::addColumn<bool>("imperial");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("text");
    // Both ends are cut to whole metres, not rounded: 3.7 gives 3 and 5.2 gives 5. Rounding would
    // have made the lower end 4.
    QTest::newRow("camera, metric") << int(CSettings::DistanceMeasurementCamera) << false << true
                                    << QStringLiteral("Dist 3..5m");
    // The values are converted before they are cut: 3.7 m is 12.14 ft and 5.2 m is 17.06 ft, hence
    // 12..17. Cutting first would give 9 for the lower end.
    QTest::newRow("camera, imperial") << int(CSettings::DistanceMeasurementCamera) << true << true
                                      << QStringLiteral("Dist 12..17ft");
    QTest::newRow("camera, ranges not valid") << int(CSettings::DistanceMeasurementCamera) << false << false
                                              << QStringLiteral("Dist N/A");
    QTest::newRow("laser, metric") << int(CSettings::DistanceMeasurementLaser) << false << true
                                   << QStringLiteral("Dist 2.50m");
    // The laser's reading keeps two decimals: 2.5 m is 8.202 ft, shown as 8.20.
    QTest::newRow("laser, imperial") << int(CSettings::DistanceMeasurementLaser) << true << true
                                     << QStringLiteral("Dist 8.20ft");
    QTest::newRow("laser off") << int(CSettings::DistanceMeasurementLaser) << false << false
                               << QStringLiteral("Dist N/A");
}

void TestVideoOverlayManager::distanceTexts()
{
    QFETCH(int, measurement);
    QFETCH(bool, imperial);
    QFETCH(bool, available);
    QFETCH(QString, text);
    // The expected texts have a decimal point, so the default locale is fixed here and the result
    // does not depend on the machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    systemCaps()->setCameraDistanceMeasurementAvailable(true);
    // Camera ranges and laser reading are both filled in for every data row, so a text taken from
    // the wrong source shows up as a wrong number.
    systemData()->setCameraLowerDistanceRange(3.7);
    systemData()->setCameraUpperDistanceRange(5.2);
    systemData()->setCameraDistanceRangesValid(available);
    systemData()->setDistanceLaserReadout(2.5);
    // The column "available" stands for valid ranges with the camera and for a laser that is on;
    // whichever source is chosen, false must give "N/A" although numbers are present.
    systemData()->setDistanceLaserState(available ? Ryn::SystemTypes::DistanceLaserStateOn
                                                  : Ryn::SystemTypes::DistanceLaserStateOff);
    m_fixture->settings.setDistanceMeasurement(measurement);
    m_fixture->settings.setUseImperialUnits(imperial);
    showOnly({CVideoOverlayManager::RowDistance});
    m_manager->applySettings();
    m_manager->refreshReadouts();
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowDistance).text(), text);
}

void TestVideoOverlayManager::counterAndDateFollowTheSettings()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    systemCaps()->setDistanceCounterAvailable(true);
    // Three decimals go in to see the rounding to two: 12.345 becomes 12.35 in metres, and 40.502
    // ft becomes 40.50.
    systemData()->setDistanceCounter(12.345);
    showOnly({CVideoOverlayManager::RowDistanceCounter, CVideoOverlayManager::RowDateTime});
    m_fixture->settings.setDateFormat(QStringLiteral("yyyy-MM-dd"));
    m_fixture->settings.setUse24hTime(true);
    m_manager->applySettings();
    m_manager->refreshReadouts();
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowDistanceCounter).text(), QStringLiteral("12.35m"));
    const QString date = m_manager->row(CVideoOverlayManager::RowDateTime).text();
    // The clock moves on while the test runs, so only the shape is checked: the date in the format
    // set above, then hours and minutes without an AM or PM.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$")).match(date).hasMatch(),
             qPrintable(date));
    m_fixture->settings.setUseImperialUnits(true);
    // The unit is read anew with each refresh; unlike the show switches it does not wait for
    // applySettings.
    m_manager->refreshReadouts();
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowDistanceCounter).text(), QStringLiteral("40.50ft"));
}

void TestVideoOverlayManager::geoTextsWithoutAFix()
{
    showOnly({CVideoOverlayManager::RowLongitude});
    m_manager->applySettings();
    // The slot is called directly, so the test needs no position source and does not wait for a
    // real timeout.
    m_manager->onGeoPositionUpdateTimeout();
    m_manager->refreshReadouts();
    // The message appears once, in the longitude row, and the latitude row stays empty instead of
    // repeating it.
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowLongitude).text(), QStringLiteral("Geo-Pos N/A"));
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowLatitude).text(), QString());

    // QGeoCoordinate takes latitude first, then longitude and altitude. The negative latitude lies
    // south of the equator, which gives the " S" checked below.
    QGeoPositionInfo fix(QGeoCoordinate(-41.893318, 12.482937, 20.0), QDateTime::currentDateTimeUtc());
    m_manager->onGeoPositionUpdated(fix);
    m_manager->refreshReadouts();
    QVERIFY(m_manager->row(CVideoOverlayManager::RowLatitude).text().endsWith(QLatin1String(" S")));
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowAltitude).text(), QStringLiteral("20.0m"));
    // Switched off, the texts go at once.
    m_fixture->settings.setShowGeoCoordinates(false);
    // Switching on again must not bring the old position back: the fix was dropped when the switch
    // went off, so the next refresh has nothing to show.
    m_fixture->settings.setShowGeoCoordinates(true);
    m_manager->refreshReadouts();
    QCOMPARE(m_manager->row(CVideoOverlayManager::RowLongitude).text(), QStringLiteral("Geo-Pos N/A"));
}

void TestVideoOverlayManager::logoIsDrawnOnlyWhenItChanged()
{
    const QString logo = m_files.filePath(QStringLiteral("logo.png"));
    QImage picture(64, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(logo));
    // The name was empty since init, so this counts as a change and the first applySettings sends
    // exactly one image, unscaled at 64 x 32.
    m_fixture->settings.setOverlayLogoFileName(logo);
    m_fixture->settings.setShowOverlayLogo(true);
    m_manager->applySettings();
    QCOMPARE(m_logic->images.size(), 1);
    QCOMPARE(m_logic->images.last().data().size(), QSize(64, 32));
    QVERIFY(m_logic->images.last().visible());

    // Nothing about the logo changed: texts only.
    m_manager->applySettings();
    QCOMPARE(m_logic->images.size(), 1);

    m_fixture->settings.setLogoPlacement(CSettings::LogoPlacementBottom);
    m_fixture->settings.setLogoAlignment(CSettings::LogoAlignmentLeft);
    // Placement and alignment changed together, but one applySettings sends one image, with the
    // two settings joined into a single alignment value.
    m_manager->applySettings();
    QCOMPARE(m_logic->images.size(), 2);
    QCOMPARE(m_logic->images.last().alignment(), Ryn::VideoOverlayTypes::ImageAlignmentBottomLeft);
    m_fixture->settings.setShowOverlayLogo(false);
    m_manager->applySettings();
    // Hiding is a change too: an image marked as not visible has to go out, since without it the
    // overlay would not learn that the logo is gone.
    QCOMPARE(m_logic->images.size(), 3);
    QVERIFY(!m_logic->images.last().visible());
}

void TestVideoOverlayManager::logoFilesAreCheckedAndScaled_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("padding"); // bytes appended after the picture
    QTest::addColumn<QSize>("loaded");
    // A picture that already fits is left alone; it is not blown up to the limits.
    QTest::newRow("small") << QSize(120, 80) << 0 << QSize(120, 80);
    // The tighter side decides and the proportions stay: 960 / 1920 is 0.5 while the height would
    // fit as it is, so 1920 x 540 becomes 960 x 270. The tall picture is halved for its height.
    QTest::newRow("wide, scaled into 960 x 540") << QSize(1920, 540) << 0 << QSize(960, 270);
    QTest::newRow("tall, scaled into 960 x 540") << QSize(400, 1080) << 0 << QSize(200, 540);
    // The picture itself is tiny, so only the size of the file, 5 MiB of padding on top, can be
    // the reason to refuse it.
    QTest::newRow("a file over 4 MiB") << QSize(16, 16) << 5 * 1024 * 1024 << QSize();
}

void TestVideoOverlayManager::logoFilesAreCheckedAndScaled()
{
    QFETCH(QSize, size);
    QFETCH(int, padding);
    QFETCH(QSize, loaded);
    const QString logo = m_files.filePath(QStringLiteral("logo-%1.png").arg(QTest::currentDataTag()));
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(logo));
    // PNG data ends with its own closing chunk, so the zeros after it leave the picture readable.
    // The file closes at the end of this block, and all bytes are written before the manager looks
    // at it.
    if (padding > 0) {
        QFile file(logo);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write(QByteArray(padding, '\0')) == padding);
    }
    m_fixture->settings.setOverlayLogoFileName(logo);
    m_manager->applySettings();
    // A null QImage has the size 0 x 0, while the QSize() of the data row is -1 x -1, so the
    // refused case is translated before comparing.
    QCOMPARE(m_manager->logo().data().size(), loaded.isValid() ? loaded : QSize(0, 0));
    // Not an image at all: an empty logo too.
    const QString text = m_files.filePath(QStringLiteral("not-a-logo.png"));
    QVERIFY(GvTest::writeFile(text, "no picture here"));
    // The name ends in .png but the content is text, so the ending alone must not be enough to get
    // a logo. The one loaded before must not stay either.
    m_fixture->settings.setOverlayLogoFileName(text);
    m_manager->applySettings();
    QVERIFY(m_manager->logo().data().isNull());
}

void TestVideoOverlayManager::unavailableWithoutAnOnlineSession()
{
    QSignalSpy available(m_manager.get(), &CVideoOverlayManager::videoOverlayAvailableChanged);
    overlayCaps()->setOverlaySupported(true);
    // wait() counts only signals that arrive after it has started, so the notice has to come
    // through the event loop; sent from within the setter it would be missed here. It comes even
    // though the availability stays false, for want of an online session.
    QVERIFY(available.wait(5000));
    QVERIFY(!m_manager->videoOverlayAvailable());
    QVERIFY(!m_manager->refreshing());
    QSignalSpy background(m_manager.get(), &CVideoOverlayManager::textBackgroundColorSupportedChanged);
    // Unlike the overlay itself, the background colour capability is passed on without a session.
    overlayCaps()->setTextBackgroundColorSupported(true);
    QVERIFY(background.wait(5000));
    QVERIFY(m_manager->textBackgroundColorSupported());
}

QTEST_MAIN(TestVideoOverlayManager)
#include "tst_videooverlaymanager.moc"
