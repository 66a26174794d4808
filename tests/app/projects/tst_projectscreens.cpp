// The project, survey, manhole, settings, setup and migration screens in the whole application on
// a virtual X display: rendered at 1280 x 800 and 2560 x 1600 into <build>/screenshots without a
// QML warning, the map with tiles of a loopback tile server and the manholes by distance from a
// replayed GPS position; and the projects folder changed in the settings, with its projects moved
// and a collision settled on the migration screen.

#include "appscreens.h"
#include "changesets.h"
#include "inspection/inspectiontesting.h"
#include "projectfixtures.h"

#include <QSignalSpy>

#include "httpserver.h"
#include "manholescreencontrollers.h"
#include "messages/errorcode.h"
#include "position/geopositionsourcemanager.h"
#include "projectlistscreencontroller.h"
#include "projectservice.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "smallvolumes.h"
#include "surveylistscreencontroller.h"
#include "translator.h"

#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using namespace AppScreens;
using InspectionTesting::QmlWarnings;

namespace {

// In milliseconds, for whatever waits on a service, a file or the network. The plain QTRY macros
// keep Qt's own default of 5000, which is meant for what the screens do by themselves.
constexpr int Wait = 20000;
// Empty when the suite runs in a mount namespace of its own, else why not.
QString g_privateMountsMissing;
// projectScreens compares a grabbed pixel with this colour for exact equality, so it must stay
// opaque and differ from the line and text colour used in tileImage.
const QColor TileColor(0xe8, 0xe0, 0xc8);

// Draws a tile in memory and encodes it as PNG. The request path is written across the middle, so
// a screenshot of the map shows which zoom, column and row landed where.
QByteArray tileImage(const QString &path)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(TileColor);
    QPainter painter(&image);
    painter.setPen(QColor(0xb0, 0xa0, 0x80));
    // A one-pixel outline reaches one pixel beyond the given width and height, so 255 puts its
    // right and bottom lines on the last pixels of the 256-pixel tile.
    painter.drawRect(0, 0, 255, 255);
    painter.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter, path);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Gives 1280x800 for QSize(1280, 800). It goes into the screenshot names, so that the pictures of
// the two sizes do not overwrite each other.
QString sizeName(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

// All tests drive one running application, in the order of their declaration, and what one leaves
// behind the next one finds. The early tests count on the four projects that prepareSuite writes.
// projectsFolderChangeMovesProjects then leaves five projects under another root with the custom
// folder in use, and the tests after it build on that. Each test starts from the start screen and
// returns there, and cleanup checks the QML warnings after each data row.
class tst_ProjectScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void projectScreens_data();
    void projectScreens();
    void settingsAndSetupScreens_data();
    void settingsAndSetupScreens();
    void settingsTabShownIsTheCurrentTab_data();
    void settingsTabShownIsTheCurrentTab();
    void languageListShowsWholeRows_data();
    void languageListShowsWholeRows();
    void projectsFolderChangeMovesProjects();
    void projectsFolderMoveFailureSaysWhy_data();
    void projectsFolderMoveFailureSaysWhy();
    void projectNameStopsWhereItsFolderNameWould();
    void badInputIsRefusedWhereItIsTyped_data();
    void badInputIsRefusedWhereItIsTyped();

private:

    // Lives as long as the test object, because the map may ask for tiles whenever it is shown.
    std::unique_ptr<Gv::Simulators::HttpServer> m_tiles;
    // The paths asked for, in order of arrival, those answered with 404 included. projectScreens
    // empties the list before it opens the map.
    QStringList m_tileRequests;
};

void tst_ProjectScreens::initTestCase()
{
    QVERIFY(startScreenOnly());

    // The map's tiles come from here, and from nowhere else.
    m_tiles = std::make_unique<Gv::Simulators::HttpServer>([this](Gv::Simulators::HttpRequest &request) {
        const QString path = request.path();
        // Recorded before it is checked, so a malformed request also ends up in the list and fails
        // the zoom check in projectScreens.
        m_tileRequests.append(path);
        // Zoom, column and row must all be plain numbers: /tiles/18/5/7.png gets a picture, while
        // /tiles/18/5.png gets a 404.
        if (!QRegularExpression(QStringLiteral("^/tiles/\\d+/\\d+/\\d+\\.png$")).match(path).hasMatch())
            return Gv::Simulators::HttpResponse::text(404, "text/plain", "no such tile");
        return Gv::Simulators::HttpResponse::text(200, "image/png", tileImage(path));
    });
    QString error;
    // Port 0 lets the system pick a free port, so runs side by side do not collide. The port is
    // known only after this call, which is why the setting is written afterwards.
    QVERIFY2(m_tiles->listenPlain(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    settings()->setMapTileServer(QStringLiteral("http://127.0.0.1:%1/tiles/").arg(m_tiles->plainPort()));
    QVERIFY(settings()->projectMode());
    // The list is read in the background. Four is the number of projects prepareSuite wrote, and
    // the tests that follow count rows against it.
    QTRY_VERIFY_WITH_TIMEOUT(projectService()->isProjectListReady() && projectService()->projectList().size() == 4, Wait);
    // The manhole list is sorted by distance from this position, so no test may begin before the
    // replayed track has delivered one.
    QTRY_VERIFY_WITH_TIMEOUT(CApplication::instance()->geoPositionSourceManager()->lastKnownPosition().isValid(), Wait);
}

// Runs after every data row, a failed one too. A QML warning raised during the row fails it here.
// The large size is restored because projectsFolderChangeMovesProjects takes its first screenshots
// under a 2560x1600 name without resizing beforehand.
void tst_ProjectScreens::cleanup()
{
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY(resize(QSize(2560, 1600)));
}

// One row for each window size; settingsAndSetupScreens_data uses the same rows.
void tst_ProjectScreens::projectScreens_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("2560x1600") << QSize(2560, 1600);
}

// Manage Projects, a project opened, a survey chosen, its upstream manhole picked from the list
// and looked at on the map.
void tst_ProjectScreens::projectScreens()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(backToStart());
    QVERIFY(tap(QStringLiteral("manageProjectsButton")));
    QCOMPARE(topKey(), QStringLiteral("ProjectListScreen"));
    auto *projects = topController<CProjectListScreenController>();
    QVERIFY(projects);
    QTRY_COMPARE(projects->projectListProxyModel()->rowCount(), 4);
    QQuickItem *row = nullptr;
    // The lookup is repeated on every try, since the row's item may appear later than the model's
    // row count. The inner parentheses hold the assignment, so the item found is kept for the
    // click.
    QTRY_VERIFY((row = item(QStringLiteral("project_Main Street"))));
    click(row);
    QCOMPARE(projects->queryCurrentProjectName(), QStringLiteral("Main Street"));
    VERIFY_SCREENSHOT(QStringLiteral("ProjectListScreen-") + sizeName(size));

    QVERIFY(tap(QStringLiteral("openProjectButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("SurveyListScreen"), Wait);
    auto *surveys = topController<CSurveyListScreenController>();
    QVERIFY(surveys);
    // These are the two sections and the one manhole survey that prepareSuite gives Main Street.
    QCOMPARE(surveys->surveyListModel()->rowCount(), 3);
    // No survey is chosen yet, so there are no properties to show.
    QVERIFY(!item(QStringLiteral("propertyList"))->isVisible());
    VERIFY_SCREENSHOT(QStringLiteral("SurveyListScreen-") + sizeName(size));

    QVERIFY(tap(QStringLiteral("survey_0")));
    QCOMPARE(surveys->currentSurveyIndex(), 0);
    QTRY_VERIFY(item(QStringLiteral("property_Upstream Manhole")));
    QCOMPARE(item(QStringLiteral("mediaSummary"))->property("text").toString(), QStringLiteral("Photos: 0   Videos: 0"));
    VERIFY_SCREENSHOT(QStringLiteral("SurveyProperties-") + sizeName(size));

    // Another language shows in the editor's captions and values at once, on the rows shown.
    const auto term = [](const char *key, const char *english) {
        return CUiEngine::instance()->translator()->txt(TranslationHelperContext, QString::fromLatin1(key),
                                                        QString::fromLatin1(english));
    };
    // Survey types count from 1 and the keys from 0: type 1 takes typeKeys[0], SurveyTypeSection.
    // The range check below keeps the index inside the three keys.
    const int surveyType = surveys->changeSet()->surveys().first()->type();
    const char *typeKeys[] = {"SurveyTypeSection", "SurveyTypeLateral", "SurveyTypeManhole"};
    QVERIFY(surveyType >= 1 && surveyType <= 3);
    QVERIFY(setLanguage(QStringLiteral("pl_PL")));
    const QString polishUpstream = term("PropertyUpstreamManhole", "Upstream Manhole");
    // If the Polish text equalled the English one, finding the row below would prove nothing about
    // the change of language.
    QVERIFY(polishUpstream != QLatin1String("Upstream Manhole"));
    QQuickItem *polishRow = item(QStringLiteral("property_") + polishUpstream);
    QVERIFY2(polishRow, qPrintable(polishUpstream));
    QCOMPARE(findItem(polishRow, QStringLiteral("caption"))->property("text").toString(), polishUpstream);
    QQuickItem *typeRow = item(QStringLiteral("property_") + term("PropertySurveyType", "Survey type"));
    QVERIFY(typeRow);
    // The value is checked besides the caption, as it is a translated text of its own and could
    // stay behind in the former language.
    QCOMPARE(typeRow->property("value").toString(), term(typeKeys[surveyType - 1], ""));
    // The remaining steps find their rows by the English captions.
    QVERIFY(setLanguage(QStringLiteral("en_US")));
    QVERIFY(item(QStringLiteral("property_Upstream Manhole")));

    QQuickItem *upstream = item(QStringLiteral("property_Upstream Manhole"));
    click(findItem(upstream, QStringLiteral("listButton")));
    QCOMPARE(topKey(), QStringLiteral("ManholeListScreen"));
    auto *manholes = topController<CManholeListScreenController>();
    QVERIFY(manholes);
    // The row count alone could be right while the list is still loading, so both conditions are
    // awaited together.
    QTRY_VERIFY_WITH_TIMEOUT(!manholes->loadingManholeList() && manholes->manholeDistanceModel()->rowCount() == 4, Wait);
    // Nearest first from the replayed position; the one without a position last.
    QStringList order;
    // The user role of each row holds the manhole's name; read from top to bottom, the names give
    // the sorted order.
    for (int i = 0; i < 4; ++i)
        order << manholes->manholeDistanceModel()->index(i).data(Qt::UserRole).toString();
    QCOMPARE(order, (QStringList{"MH-101", "MH-102", "MH-103", "MH-104"}));
    // The survey's manhole is chosen to begin with.
    QCOMPARE(manholes->currentManholeName(), QStringLiteral("MH-101"));
    QTRY_VERIFY(item(QStringLiteral("manhole_MH-102")));
    click(item(QStringLiteral("manhole_MH-102")));
    QCOMPARE(manholes->currentManholeName(), QStringLiteral("MH-102"));
    VERIFY_SCREENSHOT(QStringLiteral("ManholeListScreen-") + sizeName(size));

    // From here on the list holds the requests of this map only, which the count and the zoom
    // check below rely on.
    m_tileRequests.clear();
    QVERIFY(tap(QStringLiteral("mapButton")));
    QCOMPARE(topKey(), QStringLiteral("ManholeMapScreen"));
    QQuickItem *map = item(QStringLiteral("map"));
    QVERIFY(map);
    QTRY_VERIFY_WITH_TIMEOUT(m_tileRequests.size() >= 4, Wait);
    // A request says nothing yet about what is drawn, so the window is grabbed again on each try
    // until a tile's colour really shows. The point lies a quarter of the way in from the map's
    // left and top edges, and it must fall on a plain part of a tile, not on a line or a label.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage image = window()->grabWindow();
            const QPoint centre = map->mapToScene(QPointF(map->width() / 4, map->height() / 4)).toPoint();
            return QColor(image.pixel(centre)) == TileColor;
        }(),
        Wait);
    // Every tile asked for has come: the map is drawn whole. The map fetches a few tiles at a time,
    // and the dense raster wants some seventy of them: on a loaded machine that takes a while.
    QVERIFY(GvTest::waitUntil(
        [&] {
            // Two counts are taken 700 ms apart. With 40 and then 46 the map is still fetching and
            // the check is repeated; with 70 and 70 it has gone quiet. The whole wait ends after
            // 60 seconds at the latest.
            const int asked = m_tileRequests.size();
            QTest::qWait(700);
            return asked == m_tileRequests.size();
        },
        3 * Wait));
    // A level deeper on the dense raster, so the manholes lie as far apart as on the plain one.
    const int zoom = size.width() >= 2560 ? 19 : 18;
    // Checked before the markers and the requests, because both depend on the level. One level
    // more doubles the scale, matching a window twice as wide: 18 at 1280 and 19 at 2560.
    QCOMPARE(map->property("zoomLevel").toDouble(), double(zoom));
    QTRY_VERIFY(item(QStringLiteral("manholeMarker_MH-102")));
    QCOMPARE(item(QStringLiteral("currentManholeName"))->property("text").toString(), QStringLiteral("MH-102"));
    VERIFY_SCREENSHOT(QStringLiteral("ManholeMapScreen-") + sizeName(size));
    // At 2560 every path must begin with /tiles/19/. A single request at another level means that
    // the map passed through a wrong zoom on opening.
    for (const QString &request : qAsConst(m_tileRequests))
        QVERIFY2(request.startsWith(QStringLiteral("/tiles/%1/").arg(zoom)), qPrintable(request));

    // OK on the map and on the list: the manhole becomes the survey's.
    QVERIFY(tap(QStringLiteral("okButton")));
    QCOMPARE(topKey(), QStringLiteral("ManholeListScreen"));
    // The choice is handed on in two steps: OK on the map returns to the list with MH-102, and
    // only OK on the list writes it into the survey of the open change set.
    QVERIFY(tap(QStringLiteral("okButton")));
    QCOMPARE(topKey(), QStringLiteral("SurveyListScreen"));
    QCOMPARE(surveys->changeSet()->surveys().first()->upstreamManhole(), QStringLiteral("MH-102"));
    QVERIFY(surveys->projectModified());

    // Leaving asks about the change; discarding closes the project without saving it.
    QMetaObject::invokeMethod(topScreen(), "closeButtonClicked");
    QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    QVERIFY(tap(QStringLiteral("leftButton")));
    // The discard matters to the next data row as well, which opens the same project and again
    // expects MH-101 as the survey's manhole.
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("ProjectListScreen"), Wait);
    QVERIFY(!runtimeData()->projectSelected());
    QVERIFY(backToStart());
}

void tst_ProjectScreens::settingsAndSetupScreens_data()
{
    // Both window sizes, as for the project screens.
    projectScreens_data();
}

void tst_ProjectScreens::settingsAndSetupScreens()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(backToStart());
    QVERIFY(tap(QStringLiteral("settingsButton")));
    QCOMPARE(topKey(), QStringLiteral("SettingsScreen"));
    VERIFY_SCREENSHOT(QStringLiteral("SettingsScreen-") + sizeName(size));
    QVERIFY(tap(QStringLiteral("tab_1")));
    VERIFY_SCREENSHOT(QStringLiteral("SettingsScreen-PhotoVideo-") + sizeName(size));
    QVERIFY(tap(QStringLiteral("tab_3")));
    VERIFY_SCREENSHOT(QStringLiteral("SettingsScreen-Surveys-") + sizeName(size));
    // Visited last, out of order, because the ways of working tried out next are shown on this
    // tab.
    QVERIFY(tap(QStringLiteral("tab_2")));
    VERIFY_SCREENSHOT(QStringLiteral("SettingsScreen-Projects-") + sizeName(size));
    // Every way of working is shown whole: the end of the text tells whether the cloud goes with it.
    const int workType = topScreen()->property("workType").toInt();
    for (int type = 0; type < 4; ++type) {
        // For a property that the QML screen does not declare, setProperty returns false, so a
        // renamed one fails here and does not pass unnoticed.
        QVERIFY(topScreen()->setProperty("workType", type));
        VERIFY_SCREENSHOT(QStringLiteral("SettingsScreen-Projects-WorkType%1-").arg(type) + sizeName(size));
    }
    // Puts back the value the screen opened with, so none of the four tried values stays on it.
    QVERIFY(topScreen()->setProperty("workType", workType));
    // The way of working is chosen from the list of its four texts.
    QVERIFY(tap(QStringLiteral("workTypeSetting")) || (click(findItem(item(QStringLiteral("workTypeSetting")),
                                                                      QStringLiteral("valueButton"))), true));
    QCOMPARE(topKey(), QStringLiteral("ItemSelectionScreen"));
    VERIFY_SCREENSHOT(QStringLiteral("SettingsScreen-WorkType-") + sizeName(size));
    close();
    // A choice longer than its row, as translations are, takes a second line instead of losing its end.
    const QString longChoice = QStringLiteral("Projektbasiert arbeiten, Fotos und Videos automatisch ordnen, mit eigenem "
                                              "Basisverzeichnis (keine Unterst\u00fctzung f\u00fcr Quelto Web)");
    // The list is opened by itself, with no setting behind it, so the long text can be used
    // without being a real choice. The short second entry shows an ordinary row next to it.
    QVERIFY(show(QStringLiteral("ItemSelectionScreen"), {{QStringLiteral("items"), QStringList{longChoice, "Kurz"}}}));
    QTRY_VERIFY(item(QStringLiteral("itemList")));
    VERIFY_SCREENSHOT(QStringLiteral("ItemSelection-LongChoice-") + sizeName(size));
    // The first close takes away the list opened above, the second the settings screen beneath it.
    close();
    close();
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));

    QVERIFY(show(QStringLiteral("InitialSetupScreen")));
    VERIFY_SCREENSHOT(QStringLiteral("InitialSetupScreen-") + sizeName(size));
    // The state is set directly, so the second page is reached without passing through the first
    // one's controls.
    topScreen()->setProperty("state", QStringLiteral("StateSelectWorkMode"));
    VERIFY_SCREENSHOT(QStringLiteral("InitialSetupScreen-WorkMode-") + sizeName(size));
    // Only a choice ends the setup; here the test ends it.
    close();
    // The close just before had no effect: the screen stays until its finished property is true.
    QCOMPARE(topKey(), QStringLiteral("InitialSetupScreen"));
    topScreen()->setProperty("finished", true);
    close();
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
}

// A chosenAfter of -1 means that no tab is chosen after the taps. The last row taps tab 3 and then
// sets tab 0 again, the one the screen started with.
void tst_ProjectScreens::settingsTabShownIsTheCurrentTab_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("tapped");
    QTest::addColumn<int>("chosenAfter");
    QTest::newRow("the current tab tapped") << 0 << 0 << -1;
    QTest::newRow("another tab tapped") << 0 << 2 << -1;
    QTest::newRow("the current tab tapped, then another chosen") << 1 << 1 << 3;
    QTest::newRow("another tab tapped, then the first chosen again") << 0 << 3 << 0;
}

// Exactly the current tab is down: a tap on the tab already shown leaves it down, and a tab chosen
// other than by a tap still shows after taps.
void tst_ProjectScreens::settingsTabShownIsTheCurrentTab()
{
    QFETCH(int, start);
    QFETCH(int, tapped);
    QFETCH(int, chosenAfter);
    QVERIFY(backToStart());
    QVERIFY(tap(QStringLiteral("settingsButton")));
    QCOMPARE(topKey(), QStringLiteral("SettingsScreen"));
    // Collects every tab that is down, not just the first one. Comparing the whole list catches
    // two tabs down, such as 0 and 2, as well as none at all.
    const auto tabsDown = [] {
        QList<int> down;
        for (int tab = 0; tab < 4; ++tab) {
            QQuickItem *button = item(QStringLiteral("tab_%1").arg(tab));
            if (button && button->property("checked").toBool())
                down.append(tab);
        }
        return down;
    };
    // Sets the tab without a tap, so the buttons have to follow the screen's property and not a
    // click of their own.
    QVERIFY(topScreen()->setProperty("currentTab", start));
    QCOMPARE(tabsDown(), QList<int>{start});
    // The second round always taps the tab that is already current, which is where a button that
    // toggles would come up again.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(tap(QStringLiteral("tab_%1").arg(tapped)));
        QCOMPARE(topScreen()->property("currentTab").toInt(), tapped);
        QCOMPARE(tabsDown(), QList<int>{tapped});
    }
    if (chosenAfter >= 0) {
        // A button that had taken its state from the taps would no longer follow the property;
        // setting it after the taps shows that it still does.
        QVERIFY(topScreen()->setProperty("currentTab", chosenAfter));
        QCOMPARE(tabsDown(), QList<int>{chosenAfter});
    }
    close();
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
}

// Two sizes with three languages each give six rows, named like "1280x800 pl_PL".
void tst_ProjectScreens::languageListShowsWholeRows_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        for (const char *language : {"en_US", "pl_PL", "tr_TR"})
            QTest::addRow("%dx%d %s", size.width(), size.height(), language) << size << QString::fromLatin1(language);
    }
}

// The language list of the settings opens on the language in use, the first of the languages, one
// far down, or the last: every row it shows is whole, none cut off at its top or bottom.
void tst_ProjectScreens::languageListShowsWholeRows()
{
    QFETCH(QSize, size);
    QFETCH(QString, language);
    QVERIFY(resize(size));
    QVERIFY(backToStart());
    // Set before the settings open, so that the list finds it as the language in use. The items
    // are looked up by object names, which do not change with the language.
    settings()->setLocaleName(language);
    QVERIFY(tap(QStringLiteral("settingsButton")));
    QCOMPARE(topKey(), QStringLiteral("SettingsScreen"));
    click(findItem(item(QStringLiteral("languageSetting")), QStringLiteral("valueButton")));
    QCOMPARE(topKey(), QStringLiteral("ItemSelectionScreen"));
    QQuickItem *list = item(QStringLiteral("itemList"));
    QVERIFY(list);
    // The rows the list shows, once it has laid them out.
    const auto shownRows = [list] {
        // The list and its rows have different parents, so both rectangles are mapped to the scene
        // before they are compared.
        const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        // A list view's rows are children of its content item, not of the view itself. The content
        // may also hold rows outside the visible part.
        QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
        QList<QQuickItem *> rows;
        for (QQuickItem *row : content->childItems()) {
            const QRectF shown = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
            // A row counts as shown when at least one unit of its height lies within the view. One
            // that merely touches the edge is left out and cannot fail the check as cut off.
            if (row->isVisible() && row->height() > 0 && (shown & view).height() >= 1)
                rows.append(row);
        }
        return rows;
    };
    QTRY_VERIFY(shownRows().size() >= 5);
    // The rows may still move after they are created, so a frame is awaited before their places
    // are measured.
    QVERIFY(waitForFrame());
    const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    bool currentShown = false;
    for (QQuickItem *row : shownRows()) {
        const QRectF shown = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        // Half a unit is allowed at the top and bottom for rounding. With a view starting at 100,
        // a row starting at 99.6 passes and one starting at 99.4 is cut off.
        QVERIFY2(view.adjusted(0, -0.5, 0, 0.5).contains(shown),
                 qPrintable(row->property("text").toString() + QStringLiteral(" is cut off")));
        currentShown = currentShown || row->property("current").toBool();
    }
    // Whole rows alone are not enough: a list left at its top would show them too, but without a
    // language far down such as tr_TR.
    QVERIFY(currentShown);
    VERIFY_SCREENSHOT(QStringLiteral("SettingsScreen-Language-%1-%2").arg(language, sizeName(size)));
    close();
    close();
    // Later tests compare English texts, so the language must not stay changed.
    settings()->setLocaleName(QStringLiteral("en_US"));
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
}

// A new projects folder chosen in the settings: the start screen offers to move the projects of the
// former one, the migration screen moves them and asks about the one whose name is taken there.
void tst_ProjectScreens::projectsFolderChangeMovesProjects()
{
    QVERIFY(backToStart());
    // The question on the start screen is expected further down, so the reminder is switched on
    // here and does not depend on what was set before.
    settings()->setStorageMigrationReminderActive(true);
    const QString formerRoot = projectRootPath();
    // Ends with a slash because this exact text is compared with the stored setting and the target
    // path on the screen, and file names are appended to it directly.
    const QString newRoot = QDir::homePath() + QStringLiteral("/Field Data/");
    // The former folder has a Harbour Road as well. This second one, already in the new folder, is
    // what causes the collision.
    QVERIFY(ProjectFixtures::writeProject(newRoot, QStringLiteral("Harbour Road"), {}, {}, 0));
    const QStringList formerFolders = QDir(formerRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(formerFolders.size(), 4);

    QVERIFY(tap(QStringLiteral("settingsButton")));
    QVERIFY(tap(QStringLiteral("tab_2")));
    click(findItem(item(QStringLiteral("workTypeSetting")), QStringLiteral("valueButton")));
    QCOMPARE(topKey(), QStringLiteral("ItemSelectionScreen"));
    // Chooses the second entry through the screen's own function; the work type checked below
    // confirms that it is the custom root. A QML function takes its arguments as QVariant, hence
    // the type of the argument.
    QMetaObject::invokeMethod(topScreen(), "select", Q_ARG(QVariant, 1));
    QCOMPARE(topKey(), QStringLiteral("SettingsScreen"));
    click(findItem(item(QStringLiteral("projectFolderSetting")), QStringLiteral("valueButton")));
    QVERIFY(chooseFolder(newRoot));
    QVERIFY(tap(QStringLiteral("applyButton")));
    // The folder and the way of working are read from the settings after Apply, so the test sees
    // what was stored and not only what the screen shows.
    QCOMPARE(settings()->workType(), int(CSettings::WorkWithProjectsCustomRoot));
    QCOMPARE(settings()->customProjectFolder(), newRoot);

    // Back on the start screen the move is offered.
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    // The question must lie directly on the start screen, with the settings gone from the stack.
    QCOMPARE(stackKeys(), (QStringList{"StartScreen", "MessageBoxScreen"}));
    VERIFY_SCREENSHOT(QStringLiteral("MigrationQuestion-2560x1600"));
    QVERIFY(tap(QStringLiteral("leftButton")));
    QCOMPARE(topKey(), QStringLiteral("ProjectMigrationScreen"));
    QCOMPARE(item(QStringLiteral("sourcePath"))->property("text").toString(), formerRoot);
    QCOMPARE(item(QStringLiteral("targetPath"))->property("text").toString(), newRoot);
    VERIFY_SCREENSHOT(QStringLiteral("ProjectMigrationScreen-2560x1600"));
    // The same page is also taken at the small size, then the large one is restored for the steps
    // that follow.
    QVERIFY(resize(QSize(1280, 800)));
    VERIFY_SCREENSHOT(QStringLiteral("ProjectMigrationScreen-1280x800"));
    QVERIFY(resize(QSize(2560, 1600)));

    QVERIFY(tap(QStringLiteral("startButton")));
    QQuickItem *panel = item(QStringLiteral("collisionPanel"));
    // The move stops at the taken name and waits for an answer, so the panel can be photographed
    // at both sizes before it is given.
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), Wait);
    QVERIFY(item(QStringLiteral("collisionText"))->property("text").toString().contains(QStringLiteral("Harbour Road")));
    VERIFY_SCREENSHOT(QStringLiteral("ProjectMigrationScreen-Collision-2560x1600"));
    QVERIFY(resize(QSize(1280, 800)));
    VERIFY_SCREENSHOT(QStringLiteral("ProjectMigrationScreen-Collision-1280x800"));
    QVERIFY(resize(QSize(2560, 1600)));
    QVERIFY(tap(QStringLiteral("renameButton")));
    // The project being moved gets the new name; the Harbour Road already in the new folder keeps
    // its own.
    QVERIFY(enterValue(QStringLiteral("Harbour Road (old)")));
    // The status text and the folders are final only once the service has finished, so nothing is
    // checked before that.
    QTRY_VERIFY_WITH_TIMEOUT(!projectService()->migrationInProgress(), Wait);
    QTRY_VERIFY(item(QStringLiteral("statusText"))->property("text").toString().startsWith(QStringLiteral("All projects")));
    QVERIFY(!projectService()->migrationRequired());
    VERIFY_SCREENSHOT(QStringLiteral("ProjectMigrationScreen-Done-2560x1600"));

    // Every project is under the new folder, whole; the former folder holds none.
    QStringList moved = QDir(newRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Four projects moved plus the one that was there make five, with Harbour Road and Harbour
    // Road (old) side by side.
    QCOMPARE(moved.size(), 5);
    QVERIFY(moved.contains(QStringLiteral("Harbour Road (old)")));
    QVERIFY(QDir(formerRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(QFile::exists(newRoot + QStringLiteral("Main Street/manholes.xml")));
    // The service reads its list again in the background, so the count may follow the folders with
    // a delay.
    QTRY_COMPARE_WITH_TIMEOUT(projectService()->projectList().size(), 5, Wait);
    close();
    QVERIFY(tap(QStringLiteral("manageProjectsButton")));
    QCOMPARE(topKey(), QStringLiteral("ProjectListScreen"));
    QTRY_COMPARE(topController<CProjectListScreenController>()->projectListProxyModel()->rowCount(), 5);
    QVERIFY(backToStart());
}

// The column says holds only a fragment of the message in the row's language. The folder name
// within the message is checked separately, because it differs from row to row.
void tst_ProjectScreens::projectsFolderMoveFailureSaysWhy_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("says");
    QTest::newRow("full, English") << false << "en_US" << "there is not enough free space in";
    QTest::newRow("full, German") << false << "de_DE" << "nicht genug Speicherplatz frei";
    QTest::newRow("read-only, English") << true << "en_US" << "cannot be written to";
    QTest::newRow("read-only, German") << true << "de_DE" << "kann nicht geschrieben werden";
}

// A projects folder on a drive that is too small, or read-only: the migration screen says why the
// move failed and names the folder, and the project stays whole where it was.
void tst_ProjectScreens::projectsFolderMoveFailureSaysWhy()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, locale);
    QFETCH(QString, says);
    // Without mounts of its own the suite cannot make a full or read-only drive, so the test is
    // skipped with the reason and does not fail.
    if (!g_privateMountsMissing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no small volume can be made: ") + g_privateMountsMissing));
    QVERIFY(backToStart());
    // Changing the folder below makes a move necessary. With the reminder off, the start screen
    // does not put its question over the migration screen that the test opens itself.
    settings()->setStorageMigrationReminderActive(false);
    // Gives each data row folders of its own: "full, English" loses its comma and becomes part of
    // both paths.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(','), QLatin1Char(' '));
    const QString former = QDir::homePath() + QStringLiteral("/Former ") + tag + QLatin1Char('/');
    const QString drive = QDir::homePath() + QStringLiteral("/Drive ") + tag + QLatin1Char('/');
    QVERIFY(ProjectFixtures::writeProject(former, QStringLiteral("Culvert Lane"), {}, {}, 0));
    // 512 KiB cannot fit on the 128 KiB volume made below. In the read-only rows the drive is just
    // as small, yet the message must name the write protection and not the space.
    const QByteArray video(512 * 1024, 'v');
    QVERIFY(GvTest::writeFile(former + QStringLiteral("Culvert Lane/Videos/v.mp4"), video));
    settings()->setCustomProjectFolder(former);
    // The service has to take up this folder before the next one is set, or it would not become
    // the source of the move.
    QTRY_COMPARE_WITH_TIMEOUT(projectService()->migrationTargetPath(), former, Wait);

    QString error;
    QVERIFY2(GvTest::mountSmallVolume(drive, 128 * 1024, &error), qPrintable(error));
    // Runs on every way out, a failed check included. The order counts: the screen is closed, the
    // folder set back, and the service awaited until it has left the drive, because a volume still
    // in use may refuse to be unmounted.
    const auto restore = qScopeGuard([&] {
        close();
        settings()->setLocaleName(QStringLiteral("en_US"));
        settings()->setCustomProjectFolder(former);
        GvTest::waitUntil([&] { return projectService()->migrationTargetPath() == former; }, Wait);
        GvTest::unmountVolume(drive, nullptr);
    });
    if (readOnly)
        QVERIFY2(GvTest::setVolumeReadOnly(drive, true, &error), qPrintable(error));
    settings()->setLocaleName(locale);
    settings()->setCustomProjectFolder(drive);
    // All three must hold before the screen opens: a move is due, it leads to the small drive, and
    // it starts from the folder with the video.
    QTRY_VERIFY_WITH_TIMEOUT(projectService()->migrationRequired() && projectService()->migrationTargetPath() == drive
                                 && projectService()->migrationSourcePath() == former,
                             Wait);

    QVERIFY(show(QStringLiteral("ProjectMigrationScreen")));
    QVERIFY(tap(QStringLiteral("startButton")));
    // That nothing is in progress would fit a success too; a move that is still required
    // afterwards is what marks the failure.
    QTRY_VERIFY_WITH_TIMEOUT(!projectService()->migrationInProgress() && projectService()->migrationRequired(), Wait);
    QQuickItem *status = item(QStringLiteral("statusText"));
    QTRY_VERIFY_WITH_TIMEOUT(status->property("text").toString().contains(says), Wait);
    QVERIFY2(status->property("text").toString().contains(drive), qPrintable(status->property("text").toString()));
    // The QML text reports itself as truncated when its end is cut off, and the end may hold the
    // reason or the folder.
    QVERIFY(!status->property("truncated").toBool());
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        QVERIFY(resize(size));
        VERIFY_SCREENSHOT(QStringLiteral("ProjectMigrationScreen-Failed-%1-%2-%3")
                              .arg(readOnly ? QStringLiteral("readonly") : QStringLiteral("full"), locale, sizeName(size)));
    }

    // Nothing moved, nothing lost.
    QFile kept(former + QStringLiteral("Culvert Lane/Videos/v.mp4"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), video);
    // Hidden entries are listed too, so a half-written copy or a temporary file left on the drive
    // would show.
    QCOMPARE(QDir(drive).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// Create Project typed key by key in two-byte letters: the field stops at the longest name a
// folder can hold (counted in bytes, not letters) and says why; that name makes its project.
void tst_ProjectScreens::projectNameStopsWhereItsFolderNameWould()
{
    QVERIFY(backToStart());
    QVERIFY(tap(QStringLiteral("manageProjectsButton")));
    QCOMPARE(topKey(), QStringLiteral("ProjectListScreen"));
    QVERIFY(tap(QStringLiteral("createProjectButton")));
    QCOMPARE(topKey(), QStringLiteral("ValueInputScreen"));
    QQuickItem *input = item(QStringLiteral("valueInput"));
    // The key events go to the window, which passes them to the item with the focus; sent earlier,
    // they would be lost.
    QTRY_VERIFY(input->hasActiveFocus());
    const QChar umlaut(0x00E4);
    for (int i = 0; i < 130; ++i) {
        // The events are built by hand because they must carry the letter as text, which
        // QTest::keyClick offers for plain ASCII characters only. sendEvent delivers them at once,
        // so the text can be compared right after the loop.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QString(umlaut));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Adiaeresis, Qt::NoModifier, QString(umlaut));
        QCoreApplication::sendEvent(window(), &press);
        QCoreApplication::sendEvent(window(), &release);
    }
    // Each letter takes two bytes in UTF-8, so 122 of them make 244 bytes. Of the 130 presses the
    // last eight must leave the text unchanged.
    const QString longest(122, umlaut);
    QCOMPARE(input->property("text").toString(), longest);
    QQuickItem *warning = item(QStringLiteral("inputWarning"));
    QVERIFY(warning->isVisible());
    QCOMPARE(warning->property("text").toString(),
             QStringLiteral("The project name cannot be any longer: it is also the name of the project's folder."));
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        QVERIFY(resize(size));
        VERIFY_SCREENSHOT(QStringLiteral("ValueInputScreen-ProjectNameTooLong-") + sizeName(size));
    }
    // Shortened, the name may grow again: the warning goes with its cause.
    QTest::keyClick(window(), Qt::Key_Backspace);
    QCOMPARE(input->property("text").toString(), QString(121, umlaut));
    QVERIFY(!warning->isVisible());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QString(umlaut));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Adiaeresis, Qt::NoModifier, QString(umlaut));
    QCoreApplication::sendEvent(window(), &press);
    QCoreApplication::sendEvent(window(), &release);
    QCOMPARE(input->property("text").toString(), longest);
    // The name is back at its full 122 letters, yet the warning stays away: it answers a letter
    // that was refused, not the length itself.
    QVERIFY(!warning->isVisible());

    QVERIFY(tap(QStringLiteral("okButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("SurveyListScreen"), Wait);
    const QString folder = runtimeData()->currentProjectPath();
    // The folder carries the complete name, so nothing was shortened between the field and the
    // disk.
    QCOMPARE(QDir(folder).dirName(), longest);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("project.xml")));
    QMetaObject::invokeMethod(topScreen(), "closeButtonClicked");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("ProjectListScreen"), Wait);
    // The project has to be closed before its folder is deleted.
    QTRY_VERIFY_WITH_TIMEOUT(!runtimeData()->projectSelected(), Wait);
    // Removed so that the project does not stay behind in the shared projects folder. The deletion
    // runs in the background, hence the wait for the folder to vanish.
    projectService()->deleteProject(folder);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder), Wait);
    QVERIFY(backToStart());
}

// Key presses that carry the text, one character at a time.
static void typeText(const QString &text)
{
    for (const QChar c : text) {
        // Qt's key codes for ASCII and Latin-1 letters equal the code of the capital: an e gives
        // 0x45, Qt::Key_E. A character such as a dash beyond ASCII has no such key and goes as
        // unknown; the field takes its input from the text of the event.
        const int key = c.isLetterOrNumber() || c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(window(), &press);
        QCoreApplication::sendEvent(window(), &release);
    }
}

// Bad input is refused in the input where it is typed, with a line that says why; mended, the line
// goes and OK takes it.
void tst_ProjectScreens::badInputIsRefusedWhereItIsTyped_data()
{
    // The field decides the way to the input screen, and warningItem names the line that must
    // carry the message, as the number input uses another one than the text inputs.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("warningItem");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("mended");
    // The mended name still begins with a space: only a name made of nothing but spaces is
    // refused.
    QTest::newRow("project name of spaces") << "project name" << "   " << "inputWarning"
                                            << "A project name cannot consist of spaces only." << " Site 4";
    QTest::newRow("negative survey length")
        << "survey length" << "-5.00" << "rangeText"
        << "This value is not allowed: it must lie between 0.00 and 99,999.99." << "5.00";
    QTest::newRow("tile server that is no web address")
        << "tile server" << "tiles local" << "inputWarning"
        << "This is not a web address: it must begin with http:// or https:// followed by the name of a server."
        << "https://tiles.example.org/";
}

void tst_ProjectScreens::badInputIsRefusedWhereItIsTyped()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, warningItem);
    QFETCH(QString, says);
    QFETCH(QString, mended);
    // Kept for comparison at the end, where leaving the input must not have changed it.
    const QString tileServer = settings()->mapTileServer();
    QVERIFY(backToStart());
    if (field == QLatin1String("survey length")
        && !QFileInfo::exists(projectService()->currentProjectRootPath() + QStringLiteral("Length Lane"))) {
        // A project of its own, wherever the projects folder is by now.
        QSignalSpy created(projectService(), &CProjectService::projectCreated);
        // The spy exists before the call, so the signal cannot be missed even if it comes at once.
        projectService()->createProject(QStringLiteral("Length Lane"), QStringLiteral("en_US"),
                                        ProjectTypes::DistanceUnitMetric, projectService()->currentProjectRootPath());
        QVERIFY(created.wait(Wait));
        // The third argument of the signal carries the new project.
        const SurveyProjectPtr project = created.first().at(2).value<SurveyProjectPtr>();
        QVERIFY(project);
        auto changeSet = std::make_shared<CSurveyChangeSet>(project);
        // One survey with a length of its own, so the test has a survey_0 to tap and a value to
        // type over.
        changeSet->createSurvey()->setInspectedLength(42.5);
        QSignalSpy applied(projectService(), &CProjectService::changeSetApplied);
        // The change must be applied before the project is closed, otherwise the list would open a
        // project without a survey. Each step waits for its signal for this reason.
        projectService()->applyChangeSet(changeSet);
        QVERIFY(applied.wait(Wait));
        QSignalSpy closed(projectService(), &CProjectService::projectClosed);
        projectService()->closeProject(project);
        QVERIFY(closed.wait(Wait));
    }
    // Three ways lead to the same input screen: from the settings, from creating a project, and
    // from a survey's property. From there on all the rows share their checks.
    if (field == QLatin1String("tile server")) {
        QVERIFY(tap(QStringLiteral("settingsButton")));
        QCOMPARE(topKey(), QStringLiteral("SettingsScreen"));
        QVERIFY(tap(QStringLiteral("mapTileServerSetting")));
    } else {
        QVERIFY(tap(QStringLiteral("manageProjectsButton")));
        QCOMPARE(topKey(), QStringLiteral("ProjectListScreen"));
        if (field == QLatin1String("project name")) {
            QVERIFY(tap(QStringLiteral("createProjectButton")));
        } else {
            QQuickItem *row = nullptr;
            // The new project reaches the list in the background, so its row gets the long wait.
            QTRY_VERIFY_WITH_TIMEOUT((row = item(QStringLiteral("project_Length Lane"))), Wait);
            click(row);
            QVERIFY(tap(QStringLiteral("openProjectButton")));
            QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("SurveyListScreen"), Wait);
            QVERIFY(tap(QStringLiteral("survey_0")));
            QQuickItem *length = nullptr;
            QTRY_VERIFY((length = item(QStringLiteral("property_Survey Length"))));
            click(findItem(length, QStringLiteral("valueButton")));
        }
    }
    QCOMPARE(topKey(), QStringLiteral("ValueInputScreen"));
    QQuickItem *input = item(QStringLiteral("valueInput"));
    QTRY_VERIFY(input->hasActiveFocus());
    QQuickItem *ok = item(QStringLiteral("okButton"));
    QQuickItem *warning = item(warningItem);
    QVERIFY(warning);

    // Typed key by key over whatever the field held.
    QMetaObject::invokeMethod(input, "selectAll");
    typeText(typed);
    // The bad text stays in the field exactly as typed; it is refused through the disabled OK and
    // the warning, not by swallowing keys.
    QCOMPARE(input->property("text").toString(), typed);
    QVERIFY(!ok->isEnabled());
    QVERIFY(warning->isVisible());
    QCOMPARE(warning->property("text").toString(), says);
    // Spaces become hyphens: "survey length" gives ValueInputScreen-Refused-survey-length,
    // followed by the size.
    const QString name = QStringLiteral("ValueInputScreen-Refused-") + QString(field).replace(QLatin1Char(' '), QLatin1Char('-'));
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        QVERIFY(resize(size));
        VERIFY_SCREENSHOT(name + QLatin1Char('-') + sizeName(size));
    }
    // Enter does not take it either.
    QTest::keyClick(window(), Qt::Key_Return);
    QCOMPARE(topKey(), QStringLiteral("ValueInputScreen"));

    QMetaObject::invokeMethod(input, "selectAll");
    typeText(mended);
    QCOMPARE(input->property("text").toString(), mended);
    QVERIFY(ok->isEnabled());
    // The range line of the number input stays in view with an allowed value too, but no longer
    // with the refusal; the line of the text inputs disappears.
    QVERIFY(warning->isVisible() == (warningItem == QLatin1String("rangeText")));
    QVERIFY(!warning->property("text").toString().contains(says));

    // Left without taking anything; nothing changed.
    QMetaObject::invokeMethod(topScreen(), "closeButtonClicked");
    QTRY_VERIFY(topKey() != QLatin1String("ValueInputScreen"));
    QCOMPARE(settings()->mapTileServer(), tileServer);
    // Only the survey length leads back to a survey screen. As nothing was modified, closing it
    // goes straight to the project list without a question.
    if (topKey() == QLatin1String("SurveyListScreen")) {
        QVERIFY(!topController<CSurveyListScreenController>()->projectModified());
        QMetaObject::invokeMethod(topScreen(), "closeButtonClicked");
        QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("ProjectListScreen"), Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!runtimeData()->projectSelected(), Wait);
    }
    QVERIFY(backToStart());
}

// What the suite needs before the application starts, in its temporary home.
static bool prepareSuite(const QString &home)
{
    // Before any thread exists: full and read-only drives are small volumes of the suite's own.
    GvTest::enterPrivateMountNamespace(&g_privateMountsMissing);
    using namespace ProjectFixtures;
    const QString root = projectRootPath();
    // The manholes are placed around the position that the replayed track reports, which makes the
    // order by distance in projectScreens predictable.
    const ManholeList manholes = manholesAround(AppScreens::trackPosition());
    // Writes the four projects the tests count on. Main Street's first survey runs from MH-101 to
    // MH-102, which is why MH-101 is chosen when its manhole list opens; its second survey has NaN
    // for a length. The last name is long and not plain ASCII, so the project list must cope with
    // both. If one write fails, the suite is not prepared.
    if (!writeProject(root, QStringLiteral("Main Street"),
                      {section(QStringLiteral("MH-101"), QStringLiteral("MH-102"), 42.5),
                       section(QStringLiteral("MH-102"), QStringLiteral("MH-103"), std::nan("")),
                       manholeSurvey(QStringLiteral("MH-103"))},
                      manholes, 3)
        || !writeProject(root, QStringLiteral("Harbour Road"), {section(QStringLiteral("H1"), QStringLiteral("H2"), 12)},
                         {}, 12)
        || !writeProject(root, QStringLiteral("Station Square"), {}, {}, 0)
        || !writeProject(root, QStringLiteral("Élan Avenue – night works on the storm drain beneath the railway bridge east"), {}, {}, 1))
        return false;
    // The track stands still, so the distances, and with them the order of the manholes, do not
    // change during the run.
    if (!GvTest::provideFile("GV_NMEA_REPLAY_FILE", home + QStringLiteral("/track.nmea"), standingStillTrack()))
        return false;
    // Installed before the application loads its QML, so that warnings from the first screen are
    // caught as well.
    QmlWarnings::install(QStringLiteral("qrc:/"));
    return true;
}

GV_APPLICATION_TEST_MAIN_PREPARED(tst_ProjectScreens, prepareSuite)

#include "tst_projectscreens.moc"
