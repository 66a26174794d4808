/*
 * Runs CDrawingTemplateService against a scratch folder and checks what it lists, loads, saves,
 * deletes and stamps onto photos. A request returns a task id at once; the work is done in the
 * worker's thread and the outcome comes back as a signal carrying that id, delivered by the event
 * loop. So a test places its template files, calls createService() to have them scanned, sets a
 * QSignalSpy on the signal, makes the request and passes spy and id to resultOf(). Tests that
 * depend on an order of events hold the worker with a semaphore instead of relying on timing.
 */
#include "drawingtemplateerrormessages.h"
#include "drawingtemplateservice.h"
#include "drawingtemplateserviceworker.h"
#include "files/filesystemhelpers.h"
#include "photoeditorresources.h"
#include "photoeditorsetup.h"
#include "settings/settings.h"
#include "photoeditortestsupport.h"
#include "testsupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <sys/stat.h>

using namespace PhotoEditorTest;
using DrawingTemplateTypes::DrawingTemplateError;

namespace {

// Sorted because the tests compare it directly with templateList(), which is expected in the same
// order. A test that appends a name of its own has to sort again before comparing.
QStringList builtInNames()
{
    QStringList names;
    for (const auto &builtIn : CDrawingTemplateService::builtInTemplates())
        names.append(builtIn.first);
    names.sort();
    return names;
}

// The name and the objects go in as they are, without XML escaping, so callers must pass text that
// is valid XML content. A null name gives an empty name element, and the version can be raised to
// imitate a file of a later format.
QByteArray templateFile(const QString &name, const QByteArray &objects = QByteArray(),
                        const QByteArray &version = "1")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template version=\"" + version + "\"><name>"
           + name.toUtf8() + "</name><objects>" + objects + "</objects></template>\n";
}

// The colours are written alpha first, so #00000000 is fully transparent for both background and
// stroke. On a white photo the 40 x 40 box therefore shows nothing but the image itself, which
// lets a test read pixel (20, 20) to tell whether the source was drawn.
QByteArray imageObject(const QString &source)
{
    return "<object><type>image</type><id>0</id><x>0</x><y>0</y><width>40</width><height>40</height>"
           "<background-color>#00000000</background-color><stroke-color>#00000000</stroke-color>"
           "<source>" + source.toUtf8() + "</source></object>";
}

// The stroke is transparent and the default rectangle covers (0, 0) to (19, 19), so pixel (5, 5)
// of a stamped photo has exactly the colour given here.
DrawingObjectPtr rectangle(const QColor &colour, int id = 1, const QRect &rect = QRect(0, 0, 20, 20))
{
    return makeDrawingObject(CDrawingObject::Rectangle, id, rect.x(), rect.y(), rect.width(), rect.height(), 0, colour,
                             QColor(0, 0, 0, 0), 0);
}

DrawingTemplatePtr templateOf(const QString &name, const QVector<DrawingObjectPtr> &objects)
{
    return std::make_shared<CDrawingTemplate>(name, objects);
}

// The arguments of the result with this task id, once it has arrived.
QList<QVariant> resultOf(QSignalSpy &spy, uint taskId)
{
    QList<QVariant> found;
    // The spy may hold results of several requests, so the whole list is searched for the id in
    // argument 0 at each check. The return value of the wait is not needed: after 15 seconds
    // without a match the list stays empty, and errorOf() turns that into a mismatch.
    GvTest::waitUntil(
        [&] {
            for (const QList<QVariant> &arguments : spy) {
                if (arguments.at(0).toUInt() == taskId) {
                    found = arguments;
                    return true;
                }
            }
            return false;
        },
        15000);
    return found;
}

// The error is the last argument of the loaded, saved, deleted and applied signals, although they
// differ in length. A result that never arrived gives -1, which is not DrawingTemplateErrorNone,
// so a time-out can't pass as success. Tests compare the error before they use at() on the
// arguments, because a failed QCOMPARE leaves the test before an empty list is indexed.
DrawingTemplateError errorOf(const QList<QVariant> &arguments)
{
    return arguments.isEmpty() ? DrawingTemplateError(-1) : arguments.last().value<DrawingTemplateError>();
}

} // namespace

// Qt Test calls the private slots by name: initTestCase() once, init() and cleanup() around each
// test and each row of its table, and a slot ending in _data to fill the table for the test of the
// same name. Each row thus starts with an empty templates folder and no service.
class TestDrawingTemplateService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nextTaskId_data();
    void nextTaskId();
    void defaultFolderIsTheDrawingTemplatesPath();
    void listBeforeAndAfterTheScan();
    void scanListsOnlyTemplates();
    void userFileReplacesBuiltIn();
    void loadedObjectsBelongToTheCallersThread();
    void loadFailures_data();
    void loadFailures();
    void deleteTemplates();
    void saveNewNameThenOverwrite();
    void saveRefusals_data();
    void saveRefusals();
    void quickSavesOfOneNewNameShareOneFile();
    void failedOverwriteKeepsTheTemplate();
    void applyGivesTheWorkerACopy();
    void applyByName();
    void applyFailures();
    void partialApplyReportsWrittenPhotos();
    void imageSourcesOfTemplateFiles_data();
    void imageSourcesOfTemplateFiles();
    void imageSourcePolicy_data();
    void imageSourcePolicy();
    void errorMessages_data();
    void errorMessages();
    void publishedToQmlAndFollowingTheOverlayLogo();

private:
    void createService();
    // Ends with a slash, so tests append file names to it directly.
    QString folder() const { return m_dir->path() + QStringLiteral("/DrawingTemplates/"); }
    QString photo(const QString &name, const QColor &colour = Qt::white);

    // Both are owned by the fixture and released in cleanup(). m_service stays null in tests that
    // never call createService() or create the service themselves.
    QTemporaryDir *m_dir = nullptr;
    CDrawingTemplateService *m_service = nullptr;
};

// A check that fails here makes Qt Test skip all the tests, so missing fonts are reported once and
// not as odd results in the tests that draw text.
void TestDrawingTemplateService::initTestCase()
{
    QVERIFY(registerRobotoFonts());
    initPhotoEditorResources();
}

// Only the folder is made here. The service is left to the test, because files the scan should
// find have to be written before the service exists.
void TestDrawingTemplateService::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(folder()));
}

// The service goes before the folder, so nothing works in the directory while QTemporaryDir
// removes it. The pointers are reset because the next test may not create a service, and its
// cleanup would otherwise delete the old one again.
void TestDrawingTemplateService::cleanup()
{
    delete m_service;
    m_service = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

// Returns once the first scan's results have arrived, so the list is complete and spies set up
// afterwards count only later changes. Files written after this call are not picked up by that
// scan.
void TestDrawingTemplateService::createService()
{
    m_service = new CDrawingTemplateService(folder());
    QVERIFY(GvTest::waitUntil([this] { return m_service->templateListReady(); }, 15000));
}

// The format follows from the suffix of the name. At 64 x 48 the photo is larger than the default
// rectangle and the 40 x 40 image object, and the white default makes any stamped colour stand
// out.
QString TestDrawingTemplateService::photo(const QString &name, const QColor &colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_dir->filePath(name);
    image.save(path);
    return path;
}

void TestDrawingTemplateService::nextTaskId_data()
{
    QTest::addColumn<uint>("last");
    QTest::addColumn<uint>("next");
    QTest::newRow("first") << 0u << 1u;
    QTest::newRow("count") << 4u << 5u;
    // 0xFFFFFFFF + 1 wraps to 0 in a 32-bit unsigned integer, and 0 is not handed out as an id, so
    // the count restarts at 1.
    QTest::newRow("wrap skips 0") << 0xFFFFFFFFu << 1u;
}

void TestDrawingTemplateService::nextTaskId()
{
    QFETCH(uint, last);
    QFETCH(uint, next);
    QCOMPARE(CDrawingTemplateService::nextTaskId(last), next);
}

// Uses a service of its own with the default folder, so nothing is written there and no result is
// awaited. Only the ids returned by loadTemplate() matter, and the service is destroyed while
// requests may still be pending.
void TestDrawingTemplateService::defaultFolderIsTheDrawingTemplatesPath()
{
    CDrawingTemplateService service;
    QCOMPARE(service.templatesFolder(), drawingTemplatesPath());
    QVERIFY(service.templatesFolder().endsWith(QStringLiteral("/DrawingTemplates/")));
    QCOMPARE(service.loadTemplate(QStringLiteral("Burrow Helm")), 1u);
    // With the last id at its maximum, the next two requests must get 1 and 2. This shows that the
    // service itself counts by the rule of nextTaskId().
    service.setLastTaskId(0xFFFFFFFFu);
    QCOMPARE(service.loadTemplate(QStringLiteral("Burrow Helm")), 1u);
    QCOMPARE(service.loadTemplate(QStringLiteral("Burrow Helm")), 2u);
}

// Built-in names have to be known from the start, while user templates appear only when the scan's
// results are delivered. Both states are checked on one service, which is why this test doesn't
// use createService().
void TestDrawingTemplateService::listBeforeAndAfterTheScan()
{
    QVERIFY(writeFile(folder() + QStringLiteral("a.xml"), templateFile(QStringLiteral("Crew A"))));

    // Hold the worker so that the list is seen before the scan.
    m_service = new CDrawingTemplateService(folder());
    QSemaphore release;
    // The worker lives in another thread, so the call is queued there and blocks that thread, not
    // this one, until the semaphore is released.
    QMetaObject::invokeMethod(m_service->worker(), [&release] { release.acquire(); });
    // Setting up the spies after construction misses nothing: the scan's results reach the service
    // through this thread's event loop, which has not run yet.
    QSignalSpy listChanged(m_service, &CDrawingTemplateService::templateListChanged);
    QSignalSpy readyChanged(m_service, &CDrawingTemplateService::templateListReadyChanged);
    // The scan was queued first and may be running; only the state before the scan's results arrive matters.
    QVERIFY(!m_service->templateListReady());
    QVERIFY(m_service->checkTemplateExists(QStringLiteral("Peerscope (720p)")));
    release.release();

    QVERIFY(GvTest::waitUntil([&readyChanged] { return readyChanged.count() == 1; }, 15000));
    // The list change must have been signalled by the time the list is reported ready, and just
    // once, not once per file.
    QCOMPARE(listChanged.count(), 1);
    QVERIFY(m_service->templateListReady());
    QStringList expected = builtInNames() << QStringLiteral("Crew A");
    expected.sort();
    QCOMPARE(m_service->templateList(), expected);
    // Reads the list through the meta-object as well, the way QML bindings see it.
    QCOMPARE(m_service->property("templateList").toStringList(), expected);
}

// Fills the folder with one plain template, one of a newer version and several entries that must
// be passed over: no name, another root element, XML that breaks off inside the name, another
// suffix, and a directory and a pipe that merely end in .xml.
void TestDrawingTemplateService::scanListsOnlyTemplates()
{
    QVERIFY(writeFile(folder() + QStringLiteral("good.xml"), templateFile(QStringLiteral("Good"))));
    QVERIFY(writeFile(folder() + QStringLiteral("v2.xml"), templateFile(QStringLiteral("Next version"), {}, "2")));
    QVERIFY(writeFile(folder() + QStringLiteral("unnamed.xml"), templateFile(QString())));
    QVERIFY(writeFile(folder() + QStringLiteral("other.xml"), "<?xml version=\"1.0\"?><project><name>P</name></project>"));
    QVERIFY(writeFile(folder() + QStringLiteral("broken.xml"), "<template version=\"1\"><name>Broken"));
    QVERIFY(writeFile(folder() + QStringLiteral("notes.txt"), templateFile(QStringLiteral("Text file"))));
    QVERIFY(QDir(folder()).mkdir(QStringLiteral("folder.xml")));
    // A pipe with a template's name: the scan must neither list it nor wait for a writer.
    QCOMPARE(mkfifo(QFile::encodeName(folder() + QStringLiteral("pipe.xml")).constData(), 0600), 0);
    // If the scan got stuck on the pipe, this would fail with the 15 second time-out.
    createService();

    // The names come from inside the files, not from the file names: v2.xml is listed as "Next
    // version".
    QStringList expected = builtInNames() << QStringLiteral("Good") << QStringLiteral("Next version");
    expected.sort();
    QCOMPARE(m_service->templateList(), expected);

    // A newer version is listed, but cannot be loaded.
    QSignalSpy loaded(m_service, &CDrawingTemplateService::templateLoaded);
    const QList<QVariant> result = resultOf(loaded, m_service->loadTemplate(QStringLiteral("Next version")));
    QCOMPARE(errorOf(result), DrawingTemplateTypes::DrawingTemplateErrorLoadFile);
    QVERIFY(!result.at(2).value<DrawingTemplatePtr>());
}

// A user's file with the name of a built-in takes its place. The list stays the same, without a
// second entry, and loading the name gives the content of the file.
void TestDrawingTemplateService::userFileReplacesBuiltIn()
{
    // The single ellipse with id 4 is the mark by which the loaded template is recognised as the
    // user's. The object leaves out position, height and colours, and has to load all the same.
    const QByteArray ellipse = "<object><type>ellipse</type><id>4</id><width>5</width></object>";
    QVERIFY(writeFile(folder() + QStringLiteral("mine.xml"), templateFile(QStringLiteral("Peerscope (720p)"), ellipse)));
    createService();
    QCOMPARE(m_service->templateList(), builtInNames());

    QSignalSpy loaded(m_service, &CDrawingTemplateService::templateLoaded);
    const uint taskId = m_service->loadTemplate(QStringLiteral("Peerscope (720p)"));
    const QList<QVariant> result = resultOf(loaded, taskId);
    QCOMPARE(errorOf(result), DrawingTemplateTypes::DrawingTemplateErrorNone);
    QCOMPARE(result.at(1).toString(), QStringLiteral("Peerscope (720p)"));
    const DrawingTemplatePtr drawingTemplate = result.at(2).value<DrawingTemplatePtr>();
    QVERIFY(drawingTemplate);
    QCOMPARE(drawingTemplate->objects().size(), 1);
    QCOMPARE(drawingTemplate->objects().first()->type(), CDrawingObject::Ellipse);
    QCOMPARE(drawingTemplate->objects().first()->id(), 4);
}

// Drawing objects are QObjects and so belong to a thread. The file work is done in the worker's
// thread, but the caller goes on to edit and delete the objects, so they must belong to the thread
// that asked for them.
void TestDrawingTemplateService::loadedObjectsBelongToTheCallersThread()
{
    createService();
    QSignalSpy loaded(m_service, &CDrawingTemplateService::templateLoaded);
    const QList<QVariant> result = resultOf(loaded, m_service->loadTemplate(QStringLiteral("Rillcam Photo (2016x1512)")));
    // value() is used here because no error check comes before it: a result that timed out gives a
    // null template and fails the next check, where at() would index an empty list.
    const DrawingTemplatePtr drawingTemplate = result.value(2).value<DrawingTemplatePtr>();
    QVERIFY(drawingTemplate);
    QCOMPARE(drawingTemplate->name(), QStringLiteral("Rillcam Photo (2016x1512)"));
    QCOMPARE(drawingTemplate->objects().size(), 5);
    for (const DrawingObjectPtr &object : drawingTemplate->objects())
        QCOMPARE(object->thread(), QThread::currentThread());
}

// The last two names are in the list when they are requested, and only their files have changed
// since the scan. The first two are not in the list at all.
void TestDrawingTemplateService::loadFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("not listed") << "Nobody's";
    QTest::newRow("empty name") << "";
    QTest::newRow("file gone") << "Gone";
    QTest::newRow("file broken since") << "Broken";
}

// Both files are valid during the scan and are removed or cut off afterwards. That loading fails
// then shows that it reads the file anew and doesn't serve something kept from the scan. The
// failure still reports the requested name, together with a null template.
void TestDrawingTemplateService::loadFailures()
{
    QFETCH(QString, name);
    QVERIFY(writeFile(folder() + QStringLiteral("gone.xml"), templateFile(QStringLiteral("Gone"))));
    QVERIFY(writeFile(folder() + QStringLiteral("broken.xml"), templateFile(QStringLiteral("Broken"))));
    createService();
    QVERIFY(QFile::remove(folder() + QStringLiteral("gone.xml")));
    QVERIFY(writeFile(folder() + QStringLiteral("broken.xml"), "<template version=\"1\"><name>Broken</name><obj"));

    QSignalSpy loaded(m_service, &CDrawingTemplateService::templateLoaded);
    const QList<QVariant> result = resultOf(loaded, m_service->loadTemplate(name));
    QCOMPARE(errorOf(result), DrawingTemplateTypes::DrawingTemplateErrorLoadFile);
    QCOMPARE(result.at(1).toString(), name);
    QVERIFY(!result.at(2).value<DrawingTemplatePtr>());
}

// Deletion works by template name, so the files here have names of their own: shadow.xml holds
// "Burrow Helm". Refused deletions come first, so that the count of list changes can be checked at
// 0 before the first real one.
void TestDrawingTemplateService::deleteTemplates()
{
    QVERIFY(writeFile(folder() + QStringLiteral("mine.xml"), templateFile(QStringLiteral("Mine"))));
    QVERIFY(writeFile(folder() + QStringLiteral("shadow.xml"), templateFile(QStringLiteral("Burrow Helm"))));
    createService();
    QSignalSpy deleted(m_service, &CDrawingTemplateService::templateDeleted);
    QSignalSpy listChanged(m_service, &CDrawingTemplateService::templateListChanged);

    // A built-in cannot be deleted and stays listed; no name, no file.
    const QString builtIn = QStringLiteral("Peerscope (1080p)");
    QCOMPARE(errorOf(resultOf(deleted, m_service->deleteTemplate(builtIn))),
             DrawingTemplateTypes::DrawingTemplateErrorDeleteFile);
    QVERIFY(m_service->checkTemplateExists(builtIn));
    QCOMPARE(errorOf(resultOf(deleted, m_service->deleteTemplate(QStringLiteral("Unknown")))),
             DrawingTemplateTypes::DrawingTemplateErrorDeleteFile);
    QCOMPARE(listChanged.count(), 0);

    const QList<QVariant> mine = resultOf(deleted, m_service->deleteTemplate(QStringLiteral("Mine")));
    QCOMPARE(errorOf(mine), DrawingTemplateTypes::DrawingTemplateErrorNone);
    QCOMPARE(mine.at(1).toString(), QStringLiteral("Mine"));
    // The list change is a separate signal and may come after templateDeleted, so it is waited for
    // before the list is checked.
    QVERIFY(GvTest::waitUntil([&listChanged] { return listChanged.count() == 1; }, 15000));
    QVERIFY(!m_service->checkTemplateExists(QStringLiteral("Mine")));
    QVERIFY(!QFile::exists(folder() + QStringLiteral("mine.xml")));

    // Deleting the user's file that replaced a built-in removes the name until the next start.
    QCOMPARE(errorOf(resultOf(deleted, m_service->deleteTemplate(QStringLiteral("Burrow Helm")))),
             DrawingTemplateTypes::DrawingTemplateErrorNone);
    QVERIFY(GvTest::waitUntil([this] { return !m_service->checkTemplateExists(QStringLiteral("Burrow Helm")); }));
    // Both user files are gone from disk, so the deletions did more than drop the names from the
    // list.
    QCOMPARE(folderEntries(folder()), QStringList());
}

// Saving under a new name creates a file and announces a list change, after the result of the
// save. Saving under the same name again replaces the file's content and announces nothing more.
void TestDrawingTemplateService::saveNewNameThenOverwrite()
{
    createService();
    // Collects both signals in one list, because two separate spies would show how often each came
    // but not in which order. The connections are made after createService(), so the list change
    // of the scan is not among the events.
    QStringList events;
    connect(m_service, &CDrawingTemplateService::templateSaved, this,
            [&events](uint, DrawingTemplatePtr, DrawingTemplateError error) {
                events << QStringLiteral("saved %1").arg(int(error));
            });
    connect(m_service, &CDrawingTemplateService::templateListChanged, this,
            [&events] { events << QStringLiteral("list"); });
    QSignalSpy saved(m_service, &CDrawingTemplateService::templateSaved);

    const DrawingTemplatePtr first = templateOf(QStringLiteral("Site A"), {rectangle(Qt::red)});
    const uint taskId = m_service->saveTemplate(first);
    const QList<QVariant> result = resultOf(saved, taskId);
    QCOMPARE(errorOf(result), DrawingTemplateTypes::DrawingTemplateErrorNone);
    // The result hands back the very template that was passed in, not a copy, so a caller can
    // match it by pointer.
    QCOMPARE(result.at(1).value<DrawingTemplatePtr>(), first);
    QVERIFY(GvTest::waitUntil([&events] { return events.size() == 2; }));
    QCOMPARE(events, QStringList({QStringLiteral("saved 0"), QStringLiteral("list")}));
    QVERIFY(m_service->checkTemplateExists(QStringLiteral("Site A")));

    // The file is named after a fresh UUID.
    const QStringList files = folderEntries(folder());
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().endsWith(QStringLiteral(".xml")));
    // chopped(4) removes ".xml". QUuid gives a null id for text it can't parse, so this fails for
    // any other kind of file name.
    QVERIFY(!QUuid(files.first().chopped(4)).isNull());

    // Saving the same name again overwrites that file and leaves the list alone.
    const DrawingTemplatePtr second = templateOf(QStringLiteral("Site A"), {rectangle(Qt::green), rectangle(Qt::blue, 2)});
    QCOMPARE(errorOf(resultOf(saved, m_service->saveTemplate(second))), DrawingTemplateTypes::DrawingTemplateErrorNone);
    QCOMPARE(folderEntries(folder()), files);
    // Reads the file directly instead of through the service, so the check rests on what is on
    // disk.
    CDrawingTemplateReader reader;
    const DrawingTemplateDataPtr overwritten = reader.readData(folder() + files.first(), false);
    QVERIFY(overwritten);
    QCOMPARE(overwritten->objects.size(), 2);
    // Delivers anything still queued. Without it, a wrong second list change could be waiting
    // unseen while the count is still 1.
    QCoreApplication::processEvents();
    QCOMPARE(events.count(QStringLiteral("list")), 1);
}

// A name must have something left besides white space. A built-in name is refused too, although a
// file with such a name that already lies in the folder does replace the built-in, as
// userFileReplacesBuiltIn() shows.
void TestDrawingTemplateService::saveRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("null");
    QTest::newRow("null template") << QString() << true;
    QTest::newRow("empty name") << QString() << false;
    QTest::newRow("blank name") << "   " << false;
    QTest::newRow("line breaks only") << "\t\n" << false;
    QTest::newRow("built-in name") << "Rillcam Video > Photo (720p)" << false;
}

// A refusal is reported like any other failed save, through the signal and with the template that
// was passed in, which for the first row is null.
void TestDrawingTemplateService::saveRefusals()
{
    QFETCH(QString, name);
    QFETCH(bool, null);
    createService();
    QSignalSpy saved(m_service, &CDrawingTemplateService::templateSaved);
    QSignalSpy listChanged(m_service, &CDrawingTemplateService::templateListChanged);

    const DrawingTemplatePtr drawingTemplate = null ? nullptr : templateOf(name, {rectangle(Qt::red)});
    const QList<QVariant> result = resultOf(saved, m_service->saveTemplate(drawingTemplate));
    QCOMPARE(errorOf(result), DrawingTemplateTypes::DrawingTemplateErrorSaveFile);
    QCOMPARE(result.at(1).value<DrawingTemplatePtr>(), drawingTemplate);
    // Nothing listed, and no file left behind that a later start could stumble over.
    QCoreApplication::processEvents();
    QCOMPARE(listChanged.count(), 0);
    QCOMPARE(m_service->templateList(), builtInNames());
    QCOMPARE(folderEntries(folder()), QStringList());
}

// The second request is made before the event loop can deliver the first one's result. The name
// must still lead both saves to one file, or the folder would hold two templates called "Twice".
// Finding two objects in the file shows that the later save is the one that remains.
void TestDrawingTemplateService::quickSavesOfOneNewNameShareOneFile()
{
    createService();
    QSignalSpy saved(m_service, &CDrawingTemplateService::templateSaved);
    m_service->saveTemplate(templateOf(QStringLiteral("Twice"), {rectangle(Qt::red)}));
    const uint second = m_service->saveTemplate(templateOf(QStringLiteral("Twice"), {rectangle(Qt::green),
                                                                                     rectangle(Qt::blue, 2)}));
    QCOMPARE(errorOf(resultOf(saved, second)), DrawingTemplateTypes::DrawingTemplateErrorNone);
    const QStringList files = folderEntries(folder());
    QCOMPARE(files.size(), 1);
    CDrawingTemplateReader reader;
    const DrawingTemplateDataPtr written = reader.readData(folder() + files.first(), false);
    QVERIFY(written);
    QCOMPARE(written->objects.size(), 2);
}

// A save that breaks off halfway must leave the earlier file as it was, byte for byte, and no
// partial file beside it. Overwriting the file in place would fail this test, because the old
// content would be lost before the error shows.
void TestDrawingTemplateService::failedOverwriteKeepsTheTemplate()
{
    createService();
    QSignalSpy saved(m_service, &CDrawingTemplateService::templateSaved);
    QCOMPARE(errorOf(resultOf(saved, m_service->saveTemplate(templateOf(QStringLiteral("Kept"), {rectangle(Qt::red)})))),
             DrawingTemplateTypes::DrawingTemplateErrorNone);
    const QStringList files = folderEntries(folder());
    QCOMPARE(files.size(), 1);
    const QByteArray before = readFile(folder() + files.first());

    auto text = makeDrawingObject(CDrawingObject::Text, 2, 0, 0, 10, 10, 0, Qt::white, Qt::white, 0);
    // 50000 characters take at least 50000 bytes in the file, far above the limit of 8192 set
    // below, so the write is certain to fail partway.
    std::static_pointer_cast<CDrawingText>(text)->setText(QString(50000, QLatin1Char('y')));
    {
        // The limit is confined to this block so that it doesn't affect the file checks after it.
        GvTest::FileSizeLimit limit(8192);
        QVERIFY(limit.isActive());
        QCOMPARE(errorOf(resultOf(saved, m_service->saveTemplate(templateOf(QStringLiteral("Kept"), {text})))),
                 DrawingTemplateTypes::DrawingTemplateErrorSaveFile);
    }
    QCOMPARE(folderEntries(folder()), files);
    QCOMPARE(readFile(folder() + files.first()), before);
    QVERIFY(m_service->checkTemplateExists(QStringLiteral("Kept")));
}

// The service has to take its copy of the objects inside applyTemplate(), before it returns.
// Otherwise the worker would read objects that the caller is free to change at the same time from
// another thread.
void TestDrawingTemplateService::applyGivesTheWorkerACopy()
{
    createService();
    const QString path = photo(QStringLiteral("p.png"));
    const DrawingObjectPtr object = rectangle(Qt::red);
    const DrawingTemplatePtr drawingTemplate = templateOf(QString(), {object});
    QSignalSpy applied(m_service, &CDrawingTemplateService::templateApplied);

    // While the worker is held, the caller changes its object right after the request.
    QSemaphore release;
    QMetaObject::invokeMethod(m_service->worker(), [&release] { release.acquire(); });
    // Input and output are the same path, so the photo is stamped in place. The last list has one
    // entry of field data for each photo.
    const uint taskId = m_service->applyTemplate(drawingTemplate, {path}, {path}, {DynamicFieldData()});
    object->setBackgroundColor(Qt::green);
    release.release();

    const QList<QVariant> result = resultOf(applied, taskId);
    QCOMPARE(errorOf(result), DrawingTemplateTypes::DrawingTemplateErrorNone);
    // The caller gets its own template back, not the copy that the worker used.
    QCOMPARE(result.at(1).value<DrawingTemplatePtr>(), drawingTemplate);
    QCOMPARE(result.at(2).toStringList(), QStringList{path});
    QCOMPARE(result.at(3).toStringList(), QStringList{path});
    // Red is the colour at the time of the request. Green would mean that the worker had seen the
    // later change.
    QCOMPARE(QImage(path).pixel(5, 5), qRgb(255, 0, 0));
}

// Applies a listed template by its name, with a separate output file, and checks the reported
// template, the list of written photos and the stamped image.
void TestDrawingTemplateService::applyByName()
{
    // The background #ff000080 is opaque with blue at 128, and the field is as wide as the photo
    // and 24 pixels high, so pixel (3, 12) lies inside it.
    const QByteArray field = "<object><type>dynamic-text</type><id>2</id><x>0</x><y>0</y><width>64</width>"
                             "<height>24</height><background-color>#ff000080</background-color>"
                             "<stroke-color>#00000000</stroke-color>"
                             "<text-color>#ffffffff</text-color><font-size>12</font-size>"
                             "<field>project-name</field></object>";
    QVERIFY(writeFile(folder() + QStringLiteral("field.xml"), templateFile(QStringLiteral("Field"), field)));
    createService();
    const QString input = photo(QStringLiteral("in.png"));
    const QString output = m_dir->filePath(QStringLiteral("out.jpg"));
    QSignalSpy applied(m_service, &CDrawingTemplateService::templateApplied);
    QSignalSpy written(m_service, &CDrawingTemplateService::photosWritten);

    const uint taskId = m_service->applyTemplate(QStringLiteral("Field"), {input}, {output},
                                                 {{{CDrawingDynamicText::ProjectName, QStringLiteral("North")}}});
    const QList<QVariant> result = resultOf(applied, taskId);
    QCOMPARE(errorOf(result), DrawingTemplateTypes::DrawingTemplateErrorNone);
    // The template read for the request is reported, as objects of this thread.
    const DrawingTemplatePtr read = result.at(1).value<DrawingTemplatePtr>();
    QVERIFY(read);
    QCOMPARE(read->name(), QStringLiteral("Field"));
    QCOMPARE(read->objects().first()->thread(), QThread::currentThread());
    // Checked without a further wait: photosWritten must have been signalled by the time
    // templateApplied arrives.
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.first().at(0).toUInt(), taskId);
    QCOMPARE(written.first().at(1).toStringList(), QStringList{output});
    const QImage stamped(output);
    // JPEG is lossy, so the colour may be off by a few steps and is not compared exactly.
    QVERIFY(channelDifference(stamped.pixel(3, 12), qRgb(0, 0, 128)) < 8);
    // A JPEG quantization table has 64 entries. 128 entries of 1 are two full tables with the
    // finest step, so the output is saved with as little loss as the format's quantization allows.
    QCOMPARE(jpegQuantizationValues(readFile(output)).count(1), 128);

    // An unknown name stamps nothing.
    const QList<QVariant> unknown = resultOf(applied, m_service->applyTemplate(QStringLiteral("Nobody's"), {input},
                                                                               {input}, {DynamicFieldData()}));
    QCOMPARE(errorOf(unknown), DrawingTemplateTypes::DrawingTemplateErrorApplication);
    // White here also shows that the first request, which wrote to out.jpg, left its input alone.
    QCOMPARE(QImage(input).pixel(3, 12), qRgb(255, 255, 255));
}

// Inputs, outputs and field data must be lists of the same length. Two inputs with one output, one
// photo without field data and a null template are each refused before any photo is written.
void TestDrawingTemplateService::applyFailures()
{
    createService();
    const QString first = photo(QStringLiteral("a.png"));
    const QString second = photo(QStringLiteral("b.png"));
    const QByteArray untouched = readFile(first);
    QSignalSpy applied(m_service, &CDrawingTemplateService::templateApplied);
    QSignalSpy written(m_service, &CDrawingTemplateService::photosWritten);
    const DrawingTemplatePtr drawingTemplate = templateOf(QString(), {rectangle(Qt::red)});

    QCOMPARE(errorOf(resultOf(applied, m_service->applyTemplate(drawingTemplate, {first, second}, {first},
                                                               {DynamicFieldData(), DynamicFieldData()}))),
             DrawingTemplateTypes::DrawingTemplateErrorApplication);
    QCOMPARE(errorOf(resultOf(applied, m_service->applyTemplate(drawingTemplate, {first}, {first},
                                                               DynamicFieldDataList()))),
             DrawingTemplateTypes::DrawingTemplateErrorApplication);
    // The null template is spelled out as DrawingTemplatePtr() because applyTemplate() also takes
    // a name, and a bare nullptr could be turned into a QString just as well.
    QCOMPARE(errorOf(resultOf(applied, m_service->applyTemplate(DrawingTemplatePtr(), {first}, {first},
                                                               {DynamicFieldData()}))),
             DrawingTemplateTypes::DrawingTemplateErrorApplication);
    QCOMPARE(readFile(first), untouched);
    QCOMPARE(written.count(), 0);

    // Empty lists match in length, so this is a success with nothing to do, and no photosWritten
    // signal is sent for an empty set.
    QCOMPARE(errorOf(resultOf(applied, m_service->applyTemplate(drawingTemplate, {}, {}, {}))),
             DrawingTemplateTypes::DrawingTemplateErrorNone);
    QCOMPARE(written.count(), 0);
}

// Photos are handled in order and the work ends at the first failure. The second file is not an
// image, so the third, though valid, is never reached. The task as a whole fails, yet the first
// photo has changed on disk and must be reported.
void TestDrawingTemplateService::partialApplyReportsWrittenPhotos()
{
    createService();
    const QString first = photo(QStringLiteral("1.png"));
    const QString second = m_dir->filePath(QStringLiteral("2.png"));
    QVERIFY(writeFile(second, "not a photo"));
    const QString third = photo(QStringLiteral("3.png"));
    const QByteArray thirdBefore = readFile(third);
    QSignalSpy applied(m_service, &CDrawingTemplateService::templateApplied);
    QSignalSpy written(m_service, &CDrawingTemplateService::photosWritten);

    const QStringList photos{first, second, third};
    const uint taskId = m_service->applyTemplate(templateOf(QString(), {rectangle(Qt::red)}), photos, photos,
                                                 {DynamicFieldData(), DynamicFieldData(), DynamicFieldData()});
    QCOMPARE(errorOf(resultOf(applied, taskId)), DrawingTemplateTypes::DrawingTemplateErrorApplication);
    // The first photo is stamped and reported, so its thumbnail can be dropped; the rest are untouched.
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.first().at(0).toUInt(), taskId);
    QCOMPARE(written.first().at(1).toStringList(), QStringList{first});
    QCOMPARE(QImage(first).pixel(5, 5), qRgb(255, 0, 0));
    QCOMPARE(readFile(second), QByteArray("not a photo"));
    QCOMPARE(readFile(third), thirdBefore);
}

// The @ markers stand for folders under the temporary directory. Qt Test fills this table before
// it calls init(), so the real paths are not known yet and are put in by the test.
void TestDrawingTemplateService::imageSourcesOfTemplateFiles_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("kept");
    QTest::newRow("resource") << ":/graphics/logos/PeerscopeLogo.png" << true;
    QTest::newRow("templates folder") << "@templates/logos/logo.png" << true;
    QTest::newRow("logo folder") << "@logos/logo.png" << true;
    QTest::newRow("elsewhere") << "@elsewhere/logo.png" << false;
    // The path starts with the templates folder as text but leads to an image that does exist in
    // elsewhere, so it must be refused for its location and not because the file is missing. The
    // link in the next row does the same through the file system.
    QTest::newRow("out by dots") << "@templates/../elsewhere/logo.png" << false;
    QTest::newRow("link out of the folder") << "@templates/link.png" << false;
    QTest::newRow("relative") << "logo.png" << false;
    QTest::newRow("device") << "/dev/zero" << false;
}

// Checks the rule on where images may come from at both places where it matters: in the template
// handed to the editor and in the stamped photo.
void TestDrawingTemplateService::imageSourcesOfTemplateFiles()
{
    QFETCH(QString, source);
    QFETCH(bool, kept);
    QImage logo(20, 20, QImage::Format_RGB32);
    logo.fill(Qt::green);
    QVERIFY(QDir().mkpath(folder() + QStringLiteral("logos")));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("logos"))));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("elsewhere"))));
    QVERIFY(logo.save(folder() + QStringLiteral("logos/logo.png")));
    QVERIFY(logo.save(m_dir->filePath(QStringLiteral("logos/logo.png"))));
    QVERIFY(logo.save(m_dir->filePath(QStringLiteral("elsewhere/logo.png"))));
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere/logo.png")), folder() + QStringLiteral("link.png")));

    QString path = source;
    path.replace(QStringLiteral("@templates/"), folder());
    path.replace(QStringLiteral("@logos/"), m_dir->filePath(QStringLiteral("logos/")));
    path.replace(QStringLiteral("@elsewhere/"), m_dir->filePath(QStringLiteral("elsewhere/")));
    QVERIFY(writeFile(folder() + QStringLiteral("logo.xml"), templateFile(QStringLiteral("Logo"), imageObject(path))));
    createService();
    // The folders are set after the scan and before loading, which is enough because the source is
    // checked when the template is read for a request.
    m_service->setLogoFolders({m_dir->filePath(QStringLiteral("logos"))});

    // Loading: a source from elsewhere is dropped, so neither the editor nor a stamp opens it.
    QSignalSpy loaded(m_service, &CDrawingTemplateService::templateLoaded);
    const DrawingTemplatePtr read =
        resultOf(loaded, m_service->loadTemplate(QStringLiteral("Logo"))).value(2).value<DrawingTemplatePtr>();
    QVERIFY(read);
    const auto image = std::dynamic_pointer_cast<CDrawingImage>(read->objects().value(0));
    QVERIFY(image);
    // Only the source is cleared. The image object itself stays in the template, so its place and
    // size are not lost.
    QCOMPARE(image->source(), kept ? path : QString());

    // Stamping by name: the logo is drawn only from an allowed place.
    const QString target = photo(QStringLiteral("target.png"));
    QSignalSpy applied(m_service, &CDrawingTemplateService::templateApplied);
    QCOMPARE(errorOf(resultOf(applied, m_service->applyTemplate(QStringLiteral("Logo"), {target}, {target},
                                                               {DynamicFieldData()}))),
             DrawingTemplateTypes::DrawingTemplateErrorNone);
    // This is the centre of the 40 x 40 image. For the kept rows it is only compared with white,
    // because the resource logo is another picture than the green square and its colour here is
    // not fixed.
    const QRgb pixel = QImage(target).pixel(20, 20);
    if (kept)
        QVERIFY(pixel != qRgb(255, 255, 255));
    else
        QCOMPARE(pixel, qRgb(255, 255, 255));
}

// The @ stands for the temporary directory, put in by the test. An empty source is allowed, as
// there is nothing to open.
void TestDrawingTemplateService::imageSourcePolicy_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("resource") << ":/graphics/broken_image.svg" << true;
    QTest::newRow("resource double slash") << "://graphics/broken_image.svg" << true;
    QTest::newRow("inside") << "@/allowed/a.png" << true;
    QTest::newRow("inside, deeper") << "@/allowed/sub/b.png" << true;
    // A missing file passes while a broken link is refused: a plain path inside the folder can
    // only lead there, but a link leads to wherever it points.
    QTest::newRow("inside, missing for now") << "@/allowed/later.png" << true;
    QTest::newRow("the folder itself") << "@/allowed" << false;
    // "/allowed-not/a.png" begins with "/allowed" as text, so comparing bare prefixes would let it
    // through. The match has to end at a folder boundary.
    QTest::newRow("folder with a longer name") << "@/allowed-not/a.png" << false;
    QTest::newRow("dots out of it") << "@/allowed/../outside/a.png" << false;
    QTest::newRow("outside") << "@/outside/a.png" << false;
    QTest::newRow("a folder inside") << "@/allowed/sub" << false;
    QTest::newRow("a pipe inside") << "@/allowed/pipe.png" << false;
    QTest::newRow("a link pointing out") << "@/allowed/out.png" << false;
    QTest::newRow("a broken link") << "@/allowed/dangling.png" << false;
    QTest::newRow("relative") << "allowed/a.png" << false;
    QTest::newRow("url") << "file:///tmp/a.png" << false;
    // On Unix this has no leading slash and is therefore a relative path, like the two rows before
    // it.
    QTest::newRow("windows path") << "C:/Logos/a.png" << false;
}

// The files contain only "x" and still count as allowed, so the decision rests on where a path
// leads and what kind of entry it is, not on whether it holds an image.
void TestDrawingTemplateService::imageSourcePolicy()
{
    QFETCH(QString, source);
    QFETCH(bool, allowed);
    const QString root = m_dir->path();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/allowed/sub")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/allowed-not")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/outside")));
    for (const QString &file : {QStringLiteral("/allowed/a.png"), QStringLiteral("/allowed/sub/b.png"),
                                QStringLiteral("/allowed-not/a.png"), QStringLiteral("/outside/a.png")})
        QVERIFY(writeFile(root + file, "x"));
    QCOMPARE(mkfifo(QFile::encodeName(root + QStringLiteral("/allowed/pipe.png")).constData(), 0600), 0);
    QVERIFY(QFile::link(root + QStringLiteral("/outside/a.png"), root + QStringLiteral("/allowed/out.png")));
    // none.png is never created, which is what makes this link a broken one.
    QVERIFY(QFile::link(root + QStringLiteral("/outside/none.png"), root + QStringLiteral("/allowed/dangling.png")));

    // The folder is given with a trailing slash, while the row for the folder itself asks for the
    // path without one.
    const CDrawingImageSourcePolicy policy({root + QStringLiteral("/allowed/")});
    QString path = source;
    path.replace(QLatin1Char('@'), root);
    QCOMPARE(policy.isAllowed(path), allowed);
    // Without folders only resources pass.
    QCOMPARE(CDrawingImageSourcePolicy().isAllowed(path), path.isEmpty() || path.startsWith(QLatin1Char(':')));
}

// The code in each message is 0x80000 plus the error value, so error 3 gives 0x80003. No error and
// a value outside the known ones both give an empty text. The column is an int so that such a
// value can be listed.
void TestDrawingTemplateService::errorMessages_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("internal") << 1
                              << "An unknown internal error related to handling drawing templates occurred.\n\n"
                                 "Please notify your service station about this error.\n\nError Code: 0x80001";
    QTest::newRow("load") << 2 << "Failed to load the specified drawing template.\n\nError Code: 0x80002";
    QTest::newRow("save") << 3 << "Failed to save the specified drawing template.\n\nError Code: 0x80003";
    QTest::newRow("delete") << 4 << "Failed to delete the specified drawing template.\n\nError Code: 0x80004";
    QTest::newRow("apply") << 5
                           << "Failed to apply the specified drawing template to the photo.\n\nError Code: 0x80005";
    QTest::newRow("unknown") << 6 << QString();
}

void TestDrawingTemplateService::errorMessages()
{
    QFETCH(int, error);
    QFETCH(QString, message);
    QCOMPARE(drawingTemplateErrorMessage(DrawingTemplateError(error)), message);
    // The photo's name as second argument must not change any of these texts.
    QCOMPARE(drawingTemplateErrorMessage(DrawingTemplateError(error), QStringLiteral("photo.jpg")), message);
}

// Checks the wiring done by setUpDrawingTemplateService(): the service and the enumerations can be
// used from QML, and the folder of the overlay logo in the settings becomes an allowed place for
// template images.
void TestDrawingTemplateService::publishedToQmlAndFollowingTheOverlayLogo()
{
    QImage logo(20, 20, QImage::Format_RGB32);
    logo.fill(Qt::green);
    const QString logoFolder = m_dir->filePath(QStringLiteral("overlay"));
    QVERIFY(QDir().mkpath(logoFolder));
    QVERIFY(logo.save(logoFolder + QStringLiteral("/overlay.png")));
    QVERIFY(writeFile(folder() + QStringLiteral("logo.xml"),
                      templateFile(QStringLiteral("Logo"), imageObject(logoFolder + QStringLiteral("/overlay.png")))));
    createService();
    CSettings settings;
    // Has to come before the component is created, because the import of Gullyvane.Drawing is
    // resolved then.
    setUpDrawingTemplateService(m_service, &settings);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport Gullyvane.Drawing 1.0\n"
                      "QtObject { property var names: DrawingTemplateService.templateList;"
                      " property int text: Object.Text; property int project: DynamicText.ProjectName }",
                      QUrl());
    // Declared after the engine, so it is destroyed before it.
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("names").toStringList(), m_service->templateList());
    QCOMPARE(object->property("text").toInt(), int(CDrawingObject::Text));
    QCOMPARE(object->property("project").toInt(), int(CDrawingDynamicText::ProjectName));

    // The logo of a template is taken from the overlay logo's folder once the settings name it there.
    QSignalSpy loaded(m_service, &CDrawingTemplateService::templateLoaded);
    // Tells three cases apart: a path if the source was kept, an empty string if it was dropped,
    // and "(none)" if loading failed or gave no image. A time-out therefore can't pass for a
    // dropped source in the first check below.
    auto source = [&] {
        const DrawingTemplatePtr read =
            resultOf(loaded, m_service->loadTemplate(QStringLiteral("Logo"))).value(2).value<DrawingTemplatePtr>();
        const auto image = read ? std::dynamic_pointer_cast<CDrawingImage>(read->objects().value(0)) : nullptr;
        return image ? image->source() : QStringLiteral("(none)");
    };
    QCOMPARE(source(), QString());
    // The next request follows without the event loop running in between, so the changed setting
    // must reach the service at once. The template file is the same as before; only the allowed
    // folders differ.
    settings.setOverlayLogoFileName(logoFolder + QStringLiteral("/overlay.png"));
    QCOMPARE(source(), logoFolder + QStringLiteral("/overlay.png"));
}

// Supplies the application object whose event loop delivers the queued results. The test class is
// declared in a .cpp file, so the code moc generates for it has to be included after it.
QTEST_MAIN(TestDrawingTemplateService)
#include "tst_drawingtemplateservice.moc"
