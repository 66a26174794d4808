// The root window "main.qml" with stand-ins for the C++ services, and every screen of the screen
// table whose file is built in, loaded under the offscreen platform. Any warning fails the test.

#include "applicationtesting.h"
#include "helpers/qmlhelpertypes.h"
#include "inputqml.h"
#include "testsupport.h"
#include "translator.h"
#include "uiqmlresources.h"

#include <QFile>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QScopedPointer>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Each Shell owns one of these. A test emits the signal by hand, and the QML reaches the object
// through the singleton Context, whose uiEngine property returns it.
class StubUiEngine : public QObject
{
    Q_OBJECT

signals:
    // The tests emit this and read the top of the stack in the next statement, without running the
    // event loop, so the QML handler has to run directly inside the emit.
    void applicationErrorOccurred(QString errorMessage);
};

// Stands in for the QML singleton "Context" until the UI engine provides it.
class StubContext : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *uiEngine READ uiEngine CONSTANT)

public:
    // The object is borrowed: the Shell that owns the UI engine stub also owns the QML engine that
    // holds this context.
    explicit StubContext(QObject *uiEngine)
        : m_uiEngine(uiEngine)
    {
    }
    QObject *uiEngine() const { return m_uiEngine; }

private:
    // A QPointer turns null by itself when the stub is destroyed, so the property then gives QML
    // null and not a dangling address.
    QPointer<QObject> m_uiEngine;
};

// Bridges two lifetimes: the singleton Context is registered once for the whole program, but each
// Shell brings its own UI engine stub. The Shell constructor sets this before it loads any QML,
// and it falls back to null when that Shell is gone.
QPointer<StubUiEngine> s_uiEngine;

// The enumerations of the systems library that the start screen compares with, same values.
class StubCommunicationTypes
{
    // A gadget has a static meta-object without being a QObject. That is what initTestCase()
    // registers, so QML can read the enumerators although no instance is ever made.
    Q_GADGET

public:
    enum ConnectionState {
        ConnectionOffline = 0,
        ConnectionShuttingDown = 1,
        ConnectionOnline = 2,
        ConnectionEstablishing = 3,
        ConnectionReestablishing = 4
    };
    // Without Q_ENUM the enumerators would be missing from the meta-object, and the names would be
    // undefined in QML.
    Q_ENUM(ConnectionState)
    enum SystemType {
        SystemTypeUnknown = 0,
        SystemTypeYQA = 1,
        SystemTypeYQB = 2,
        SystemTypeYQB2 = 3,
        SystemTypeRillcam = 4,
        SystemTypeBurrowhelm = 5,
        SystemTypeKestro = 6
    };
    Q_ENUM(SystemType)
};

// Stands in for the start screen's controller: one system in range whose name holds markup.
class StubStartScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *inspectionSystemModel READ inspectionSystemModel CONSTANT)
    Q_PROPERTY(ConnectionMode connectionMode READ connectionMode CONSTANT)
    Q_PROPERTY(bool networkScanEnabled MEMBER m_networkScanEnabled)
    Q_PROPERTY(bool wifiAccessRestricted READ falseValue CONSTANT)
    Q_PROPERTY(bool processing READ falseValue CONSTANT)
    Q_PROPERTY(QString vendorName READ vendorName CONSTANT)
    Q_PROPERTY(QString vendorIcon READ vendorIcon CONSTANT)

public:
    enum ConnectionMode { ConnectionModeNone = 0, ConnectionModeControl = 1, ConnectionModeSpectator = 2 };
    // Makes the values readable in QML as members of the registered type, and lets the
    // connectionMode property carry the enumeration.
    Q_ENUM(ConnectionMode)

    explicit StubStartScreenController(QObject *parent = nullptr)
        : QObject(parent)
    {
        // The names replace the model's default roles, so a delegate finds just these five. The
        // numbers have to match the setData() calls below pair by pair: a value stored under
        // Qt::UserRole + 3 is what QML reads as modelData_SerialNumber.
        m_model.setItemRoleNames({{Qt::UserRole, "modelData_Display"},
                                  {Qt::UserRole + 1, "modelData_NetworkName"},
                                  {Qt::UserRole + 2, "modelData_FamilyName"},
                                  {Qt::UserRole + 3, "modelData_SerialNumber"},
                                  {Qt::UserRole + 4, "modelData_SpectatorModeSupported"}});
        auto *item = new QStandardItem;
        // The name holds a tag and an ampersand, so a label that interpreted markup would show
        // something else than this text. screensLoadWithoutWarnings() compares the label with the
        // same string.
        item->setData(QStringLiteral("<b>Peerscope</b> & 1"), Qt::UserRole);
        item->setData(QStringLiteral("PS-0001"), Qt::UserRole + 1);
        item->setData(QStringLiteral("Peerscope"), Qt::UserRole + 2);
        item->setData(QStringLiteral("0001"), Qt::UserRole + 3);
        item->setData(true, Qt::UserRole + 4);
        // The model takes ownership of the item here, so it needs no delete.
        m_model.appendRow(item);
    }
    // The model is a member and stays owned by the controller: QML does not take over an object
    // that it reads from a property.
    QAbstractItemModel *inspectionSystemModel() { return &m_model; }
    ConnectionMode connectionMode() const { return ConnectionModeNone; }
    // One getter serves both constant flags, wifiAccessRestricted and processing.
    bool falseValue() const { return false; }
    QString vendorName() const { return QStringLiteral("Halvorstead"); }
    QString vendorIcon() const { return QString(); }

    // The empty methods have to exist: a call from QML to a missing method is a TypeError, which
    // is logged as a warning and would fail the running test.
    Q_INVOKABLE void connectToSystem(const QString &, bool) {}
    Q_INVOKABLE void disconnectFromSystem() {}
    Q_INVOKABLE void closeProject() {}
    Q_INVOKABLE void terminateApp() {}
    Q_INVOKABLE QString inspectionScreenKey(int) const { return QString(); }

private:
    QStandardItemModel m_model;
    // Bound through MEMBER, so QML can write it as well as read it, unlike the other properties,
    // which have no setter.
    bool m_networkScanEnabled = true;
};

// Filled by recordingHandler() from init() to cleanup(). It lives at file level because a message
// handler is a plain function and can carry no state of its own.
QStringList s_warnings;
// The handler that was active before init(). It is needed twice: to pass messages on while
// recording, and to put it back in cleanup().
QtMessageHandler s_previousHandler = nullptr;

// Records and forwards: the messages still reach the handler that was installed before, so the
// test log stays complete.
void recordingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Debug and info messages are passed on but not recorded, so they do not fail a test.
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        s_warnings.append(message);
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

using ApplicationTesting::findItem;

QString resourcePathOf(const QString &url)
{
    return QLatin1Char(':') + QUrl(url).path();
}

// One root window with its engine, translator and the context objects main.qml reads.
class Shell
{
public:
    Shell(bool freshStart, const QString &startUpProjectName, const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        // A failed load is only noted here. Tests that compare translated texts check the flag
        // first, so a missing table is not mistaken for a wrong text.
        translationLoaded = translator.loadTranslationsFromFile(GvTest::binaryDir() +
                                                                QStringLiteral("/bin/translation/translation.lng"));
        translator.setCurrentLocale(locale);
        settings.insert(QStringLiteral("freshStart"), freshStart);
        runtimeData.insert(QStringLiteral("startUpProjectName"), startUpProjectName);
        // Derived from the name, so the two values cannot contradict each other: an empty name
        // gives false, "North" gives true.
        runtimeData.insert(QStringLiteral("startUpProjectParamsAvailable"), !startUpProjectName.isEmpty());

        engine.addImportPath(QString::fromLatin1(gvUiQmlImportPath()));
        engine.addImportPath(QStringLiteral(":/"));
        // The three context properties have to be set before the load: a binding that finds no
        // such name logs a ReferenceError, and that would fail the test. The context keeps plain
        // pointers and owns none of the objects.
        engine.rootContext()->setContextProperty(QStringLiteral("translationEngine"), &translator);
        engine.rootContext()->setContextProperty(QStringLiteral("settings"), &settings);
        engine.rootContext()->setContextProperty(QStringLiteral("appRuntimeData"), &runtimeData);
        // Set before the first QML is created, since the factory of the Context singleton reads it
        // whenever QML first asks for that singleton.
        s_uiEngine = &uiEngine;

        // Created in the same engine that loads main.qml afterwards. A qrc address is loaded at
        // once, so create() can follow directly.
        QQmlComponent tableComponent(&engine, QUrl(QStringLiteral("qrc:/test/ScreenTable.qml")));
        table.reset(tableComponent.create());
        // Screens of features that are not built into this test are replaced by a stand-in, and so
        // are those the root window shows that are not built yet.
        for (const QString &key : keys() + QStringList{QStringLiteral("InitialSetupScreen")}) {
            const QString url = screenUrl(key);
            if (url.isEmpty() || !QFile::exists(resourcePathOf(url)))
                QMetaObject::invokeMethod(table.data(), "register", Q_ARG(QVariant, key),
                                          Q_ARG(QVariant, QStringLiteral("qrc:/test/StubScreen.qml")));
        }

        engine.load(QUrl(QStringLiteral("qrc:///ui/qml/main.qml")));
        // value(0) gives null for an empty list, so a failed load ends in a null window and not in
        // an access out of range.
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        if (window) {
            pageStack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
            screenManager = window->findChild<QObject *>(QStringLiteral("screenManager"));
        }
    }

    // Functions written in QML take and return QVariant when they are called through the
    // meta-object, hence the variant that is converted afterwards.
    QStringList keys() const
    {
        QVariant result;
        QMetaObject::invokeMethod(table.data(), "keys", Q_RETURN_ARG(QVariant, result));
        return result.toStringList();
    }

    QString screenUrl(const QString &key) const
    {
        QVariant result;
        QMetaObject::invokeMethod(table.data(), "get", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, key));
        return result.toString();
    }

    int depth() const { return GvTest::stackDepth(pageStack); }
    // Needs a loaded window, as pageStack is null without one. The result changes with each screen
    // shown or closed, so the tests ask again after such a step.
    QObject *top() const { return pageStack->property("currentItem").value<QObject *>(); }
    QObject *screenAt(int index) const { return GvTest::screenAt(pageStack, index); }
    QStringList stackKeys() const { return GvTest::stackKeys(pageStack); }

    // Returns the screen that the manager reports for the key, or null if the reply holds no
    // object. The map reaches the QML function as a single argument.
    QObject *show(const QString &key, const QVariantMap &args = QVariantMap())
    {
        QVariant result;
        QMetaObject::invokeMethod(screenManager, "show", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, key),
                                  Q_ARG(QVariant, args));
        return result.value<QObject *>();
    }

    void close() { QMetaObject::invokeMethod(screenManager, "close"); }

    // The member order is part of the design: members are destroyed from the bottom up, so the
    // table and the engine go first and the objects that QML refers to go after them. With the
    // engine declared above them, live bindings would see their context objects vanish and could
    // log warnings.
    Quelto::Translation::CTranslator translator;
    QQmlPropertyMap settings;
    QQmlPropertyMap runtimeData;
    StubUiEngine uiEngine;
    QQmlApplicationEngine engine;
    QScopedPointer<QObject> table;
    bool translationLoaded = false;
    // Borrowed, like the two pointers below: the engine owns the root window and what is inside
    // it.
    QQuickWindow *window = nullptr;
    QQuickItem *pageStack = nullptr;
    QObject *screenManager = nullptr;
};

} // namespace

// Each test builds its own Shell as a local variable, so no screen or setting carries over to the
// next. cleanup() runs after that Shell is destroyed, so warnings logged while it is torn down
// count as well.
class tst_QmlShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startOrder_data();
    void startOrder();
    void applicationErrorsShowErrorBox();
    void backKeyClosesTopScreen_data();
    void backKeyClosesTopScreen();
    void windowRefusesToClose();
    void textsComeFromTranslationTable();
    void everyBoxHasATitle_data();
    void everyBoxHasATitle();
    void screensLoadWithoutWarnings_data();
    void screensLoadWithoutWarnings();
    void screenshots_data();
    void screenshots();
};

// Type registrations hold for the whole process, so they are made once here and used by the
// engines of all tests.
void tst_QmlShell::initTestCase()
{
    gvInitUiQmlResources();
    registerQmlHelperTypes();
    registerInputQmlTypes(); // the file pickers are screens of the shell's resources
    // Registered as uncreatable, since only the enumerators are of use to QML.
    qmlRegisterUncreatableMetaObject(StubCommunicationTypes::staticMetaObject, "Communication", 1, 0,
                                     "CommunicationTypes", QString());
    qmlRegisterType<StubStartScreenController>("ScreenControllers", 1, 0, "StartScreenController");
    // The factory runs once for each engine that uses the singleton. It reads s_uiEngine at that
    // moment and not at registration, so each Shell gets a context for its own stub. The engine
    // takes ownership of the returned object.
    qmlRegisterSingletonType<StubContext>("Gullyvane.Application", 1, 0, "Context",
                                          [](QQmlEngine *, QJSEngine *) -> QObject * {
                                              return new StubContext(s_uiEngine.data());
                                          });
}

// Runs before each data row. The _data functions run earlier, so what they log is not recorded.
void tst_QmlShell::init()
{
    s_warnings.clear();
    s_previousHandler = qInstallMessageHandler(recordingHandler);
}

// The handler is put back before the check, because a failing QVERIFY2 leaves the function at once
// and would otherwise leave the recorder installed. A failure here counts against the row that has
// just run.
void tst_QmlShell::cleanup()
{
    qInstallMessageHandler(s_previousHandler);
    s_previousHandler = nullptr;
    QVERIFY2(s_warnings.isEmpty(), qPrintable(s_warnings.join(QLatin1Char('\n'))));
}

void tst_QmlShell::startOrder_data()
{
    QTest::addColumn<bool>("freshStart");
    QTest::addColumn<QString>("projectName");
    QTest::addColumn<QStringList>("expected");

    // The expected lists run from the bottom of the stack to the top, so the last name is the
    // screen the user sees first.
    QTest::newRow("usual start") << false << QString()
                                 << QStringList{"StartScreen", "InitialWarningScreen"};
    QTest::newRow("fresh start") << true << QString()
                                 << QStringList{"StartScreen", "InitialWarningScreen", "InitialSetupScreen"};
    // The name holds a tag and an ampersand, for the check in startOrder() that it is shown as
    // plain text.
    QTest::newRow("start-up project") << false << QStringLiteral("<i>Site & 7</i>")
                                      << QStringList{"StartScreen", "StartUpProjectSetupScreen", "InitialWarningScreen"};
    QTest::newRow("fresh start with project")
        << true << QStringLiteral("North")
        << QStringList{"StartScreen", "StartUpProjectSetupScreen", "InitialWarningScreen", "InitialSetupScreen"};
}

void tst_QmlShell::startOrder()
{
    QFETCH(bool, freshStart);
    QFETCH(QString, projectName);
    QFETCH(QStringList, expected);

    Shell shell(freshStart, projectName);
    QVERIFY(shell.window);
    QVERIFY(shell.window->isVisible());
    QVERIFY(shell.window->flags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(shell.window->color(), QColor(Qt::black));
    QCOMPARE(shell.stackKeys(), expected);
    // Only the top screen may be visible: with two screens, index 0 has to be hidden and index 1
    // shown.
    for (int i = 0; i < shell.depth(); ++i)
        QCOMPARE(shell.screenAt(i)->property("visible").toBool(), i == shell.depth() - 1);

    if (!projectName.isEmpty()) {
        // The stack was just found equal to the expected list, so a position in the list is also
        // the position in the stack, here 1.
        QObject *setup = shell.screenAt(expected.indexOf(QStringLiteral("StartUpProjectSetupScreen")));
        auto *name = setup->findChild<QObject *>(QStringLiteral("projectName"));
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), projectName);
        QCOMPARE(name->property("textFormat").toInt(), 0); // Text.PlainText
    }

    // The start screen is the bottom of the stack and cannot be closed.
    for (int i = 0; i < expected.size() + 1; ++i)
        shell.close();
    // One more close than there were screens: of two screens the first call removes the upper one,
    // and the other two calls have to leave the start screen in place.
    QCOMPARE(shell.stackKeys(), QStringList{"StartScreen"});
    QVERIFY(shell.top()->property("visible").toBool());
}

void tst_QmlShell::applicationErrorsShowErrorBox()
{
    Shell shell(false, QString());
    QVERIFY(shell.window);
    // The tags and the blank line have to arrive in the box unchanged.
    const QString text = QStringLiteral("Could not <b>connect</b>.\n\nError Code: 0x20003");
    emit shell.uiEngine.applicationErrorOccurred(text);
    QObject *box = shell.top();
    QCOMPARE(box->property("_key").toString(), QStringLiteral("MessageBoxScreen"));
    QCOMPARE(box->property("text").toString(), text);
    // Titled as an error, as every error box is.
    QCOMPARE(box->property("captionText").toString(), QStringLiteral("Error"));
    // The flag is checked besides the caption, because the caption text depends on the language
    // and the flag does not.
    QVERIFY(box->property("captionError").toBool());
    QCOMPARE(box->property("buttonLayout").toString(), QStringLiteral("single"));
    // An error box stays below a screen shown over it.
    QVERIFY(shell.show(QStringLiteral("ItemSelectionScreen")));
    QCOMPARE(shell.stackKeys(), (QStringList{"StartScreen", "InitialWarningScreen", "MessageBoxScreen", "ItemSelectionScreen"}));
}

void tst_QmlShell::backKeyClosesTopScreen_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");

    QTest::newRow("back") << int(Qt::Key_Back) << int(Qt::NoModifier) << true;
    QTest::newRow("alt+left") << int(Qt::Key_Left) << int(Qt::AltModifier) << true;
    // The arrow key without Alt and the Escape key must not close anything.
    QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::NoModifier) << false;
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
}

void tst_QmlShell::backKeyClosesTopScreen()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);

    Shell shell(false, QString());
    QVERIFY(shell.window);
    // The window has to be active before keys are sent, since key handling in Qt Quick depends on
    // the item with active focus.
    shell.window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(shell.window));
    emit shell.uiEngine.applicationErrorOccurred(QStringLiteral("Failure"));
    // Three screens: the start screen, the initial warning and the error box. Closing the box
    // leaves two.
    QCOMPARE(shell.depth(), 3);

    QTest::keyClick(shell.window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shell.depth(), closes ? 2 : 3);
    QCOMPARE(shell.top()->property("visible").toBool(), true);
}

void tst_QmlShell::windowRefusesToClose()
{
    Shell shell(false, QString());
    QVERIFY(shell.window);
    // close() returns whether the window was closed, so false means that the QML refused.
    QVERIFY(!shell.window->close());
    QVERIFY(shell.window->isVisible());
    // The refused request must not close a screen either, so both start screens are still there.
    QCOMPARE(shell.depth(), 2);
}

void tst_QmlShell::textsComeFromTranslationTable()
{
    // The locale is set before the QML is loaded, so this covers the texts of a first start.
    // everyBoxHasATitle() covers the change while running.
    Shell shell(false, QString(), QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(shell.window);
    QVERIFY(shell.translationLoaded);
    QCOMPARE(shell.translator.currentLocaleId(), QStringLiteral("DEU_D"));
    auto *button = shell.top()->findChild<QObject *>(QStringLiteral("acknowledgeButton"));
    QVERIFY(button);
    QCOMPARE(button->property("text").toString(), QStringLiteral("Verstanden"));
    QCOMPARE(shell.top()->property("captionText").toString(), QStringLiteral("Warnung"));

    emit shell.uiEngine.applicationErrorOccurred(QStringLiteral("Failure"));
    // top() is asked again because the box now lies over the warning screen.
    auto *ok = shell.top()->findChild<QObject *>(QStringLiteral("rightButton"));
    QVERIFY(ok);
    QCOMPARE(ok->property("text").toString(), QStringLiteral("OK"));
}

void tst_QmlShell::everyBoxHasATitle_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");

    // The kind is also the name of the function called on MessageBox. This row has the same word
    // in both languages.
    QTest::newRow("information") << QStringLiteral("info") << QStringLiteral("Information") << QStringLiteral("Information");
    QTest::newRow("error") << QStringLiteral("error") << QStringLiteral("Error") << QStringLiteral("Fehler");
    QTest::newRow("question") << QStringLiteral("question") << QStringLiteral("Confirmation required")
                              << QStringLiteral("Bestätigung erforderlich");
    QTest::newRow("confirmation") << QStringLiteral("confirmation") << QStringLiteral("Confirmation required")
                                  << QStringLiteral("Bestätigung erforderlich");
}

// A box opened without a caption is titled by its kind, in every language, and follows a change
// of language while it is shown.
void tst_QmlShell::everyBoxHasATitle()
{
    QFETCH(QString, kind);
    QFETCH(QString, english);
    QFETCH(QString, german);

    Shell shell(false, QString());
    QVERIFY(shell.window);
    QVERIFY(shell.translationLoaded);
    QQmlComponent component(&shell.engine);
    // MessageBox is reached through its QML module, so a small object is compiled from text to
    // call it. The function is picked by name: for the kind "info" it calls
    // MessageBox.info("Text", ""), with an empty caption. No base address is needed, as nothing is
    // imported by relative path.
    component.setData("import QtQml 2.15\nimport screens 1.0\n"
                      "QtObject { function open(kind) { return MessageBox[kind](\"Text\", \"\") } }\n",
                      QUrl());
    QScopedPointer<QObject> opener(component.create());
    QVERIFY2(opener, qPrintable(component.errorString()));
    QVariant shown;
    QMetaObject::invokeMethod(opener.data(), "open", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, kind));
    QObject *box = shown.value<QObject *>();
    QVERIFY(box);
    QCOMPARE(shell.top(), box);
    auto *caption = box->findChild<QObject *>(QStringLiteral("captionLabel"));
    QVERIFY(caption);
    // English first, because a Shell starts in that language unless told otherwise.
    QCOMPARE(caption->property("text").toString(), english);

    // German comes first and English last, so both exact comparisons follow a real change of
    // language, the last one back to the language of the start.
    const QList<QLocale::Language> languages{
        QLocale::German, QLocale::Czech, QLocale::Danish, QLocale::Spanish, QLocale::French,
        QLocale::Croatian, QLocale::Italian, QLocale::Hungarian, QLocale::Dutch, QLocale::Polish,
        QLocale::Russian, QLocale::Slovak, QLocale::Slovenian, QLocale::Turkish, QLocale::English};
    for (QLocale::Language language : languages) {
        shell.translator.setCurrentLocale(QLocale(language));
        // As the UI engine does on a change of language.
        shell.engine.rootContext()->setContextProperty(QStringLiteral("translationEngine"), &shell.translator);
        // Read only after the context property was set again, because that makes the bindings that
        // use translationEngine run once more.
        const QString title = caption->property("text").toString();
        // For the languages without an expected text it is enough that the title is not blank. A
        // failure names the language.
        QVERIFY2(!title.trimmed().isEmpty(), qPrintable(QLocale::languageToString(language)));
        if (language == QLocale::German)
            QCOMPARE(title, german);
        if (language == QLocale::English)
            QCOMPARE(title, english);
    }
}

void tst_QmlShell::screensLoadWithoutWarnings_data()
{
    QTest::addColumn<QString>("key");

    // The rows are the screens of the table whose QML file is built into this program.
    QQmlEngine engine;
    engine.addImportPath(QString::fromLatin1(gvUiQmlImportPath()));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/test/ScreenTable.qml")));
    QScopedPointer<QObject> table(component.create());
    QVERIFY(table);
    QVariant keys;
    QMetaObject::invokeMethod(table.data(), "keys", Q_RETURN_ARG(QVariant, keys));
    int rows = 0;
    for (const QString &key : keys.toStringList()) {
        QVariant url;
        QMetaObject::invokeMethod(table.data(), "get", Q_RETURN_ARG(QVariant, url), Q_ARG(QVariant, key));
        if (QFile::exists(resourcePathOf(url.toString()))) {
            QTest::newRow(qPrintable(key)) << key;
            ++rows;
        }
    }
    // Guards against a table that comes back nearly empty: without rows, the test would have no
    // screen to load.
    QVERIFY(rows >= 5);
}

void tst_QmlShell::screensLoadWithoutWarnings()
{
    QFETCH(QString, key);

    Shell shell(false, QStringLiteral("Project"));
    QVERIFY(shell.window);
    // The project name puts three screens on the stack, so two calls lead down to the start
    // screen.
    while (shell.depth() > 1)
        shell.close();
    QCOMPARE(shell.depth(), 1);

    // The start screen already lies at the bottom and cannot be closed, so it is examined in
    // place.
    if (key == QLatin1String("StartScreen")) {
        QCOMPARE(shell.top()->property("_key").toString(), key);
        // A network's name comes from outside: shown as it is, never as markup.
        QQuickItem *name = nullptr;
        // Retried, because the list may create its entries later than the screen itself. The
        // assignment is part of the condition, so each try searches anew.
        QTRY_VERIFY((name = findItem(qobject_cast<QQuickItem *>(shell.top()), QStringLiteral("displayName"))));
        QCOMPARE(name->property("text").toString(), QStringLiteral("<b>Peerscope</b> & 1"));
        QCOMPARE(name->property("textFormat").toInt(), 0); // Text.PlainText
    } else {
        QObject *screen = shell.show(key);
        QVERIFY(screen);
        QCOMPARE(shell.top(), screen);
        QVERIFY(screen->property("visible").toBool());
        // Lets the event loop run while the screen is shown, so that delayed bindings and timers
        // can still log their warnings. The wait at the end does the same after the screen was
        // closed.
        QTest::qWait(20);
        shell.close();
        QCOMPARE(shell.depth(), 1);
    }
    QTest::qWait(20);
}

void tst_QmlShell::screenshots_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("size");

    const QList<QSize> sizes{QSize(2560, 1600), QSize(1280, 800)};
    // Three screens in two sizes give six rows, named like "StartScreen 1280x800".
    for (const char *key : {"InitialWarningScreen", "MessageBoxScreen", "StartScreen"}) {
        for (const QSize &size : sizes)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(QLatin1String(key)).arg(size.width()).arg(size.height())))
                << QString::fromLatin1(key) << size;
    }
}

// Renders screens at the reference size and at half of it into <build>/screenshots, for people to
// look at; checks only that the picture has the window's size and is not one colour.
void tst_QmlShell::screenshots()
{
    QFETCH(QString, key);
    QFETCH(QSize, size);

    Shell shell(false, QString());
    QVERIFY(shell.window);
    // Leaves a full-screen or maximised state first, since a window in such a state need not take
    // the geometry set next.
    shell.window->showNormal();
    shell.window->setGeometry(QRect(QPoint(0, 0), size));
    QTRY_COMPARE(shell.window->size(), size);
    // All rows begin with the start screen alone. The message box is then opened by the error
    // signal, other screens by show(), and for the start screen nothing more is to be done.
    while (shell.depth() > 1)
        shell.close();
    if (key == QLatin1String("MessageBoxScreen"))
        emit shell.uiEngine.applicationErrorOccurred(
            QStringLiteral("Could not connect to the camera system.\nPlease check if there is any possible interference "
                           "with the Wi-Fi.\n\nError Code: 0x20003"));
    else if (key != QLatin1String("StartScreen"))
        QVERIFY(shell.show(key));

    QImage image;
    // A grab may come before the first frame is drawn, so it is repeated for up to five seconds.
    // The size is compared first, so no pixel is read from an empty image. Then the centre, at
    // 1280x800 the pixel (640, 400), has to differ from the top left corner.
    QTRY_VERIFY_WITH_TIMEOUT((image = shell.window->screen()->grabWindow(shell.window->winId()).toImage(),
                              image.size() == size && image.pixel(size.width() / 2, size.height() / 2) != image.pixel(0, 0)),
                             5000);
    const QString folder = GvTest::binaryDir() + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    // Gives names like "StartScreen-1280x800.png", so the rows do not overwrite each other's
    // pictures.
    const QString file = QStringLiteral("%1/%2-%3x%4.png").arg(folder, key).arg(size.width()).arg(size.height());
    QVERIFY(image.save(file));
}

// A main with a GUI application, as the tests open real windows.
QTEST_MAIN(tst_QmlShell)

#include "tst_qmlshell.moc"
