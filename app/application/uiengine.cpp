/*
 * Builds what the QML interface runs on and keeps it up to date while it is shown. The constructor
 * makes the engine, the translator and the helper objects, registers resources and types, fills
 * the root context and leaves the loading of the root window to the event loop. From then on the
 * slots do the work: a settings change publishes context properties again, an error code becomes a
 * translated message, and changed photos or a lost connection drop thumbnails. One instance exists
 * at a time, held in s_instance, through which the Context singleton finds the engine.
 */
#include "uiengine.h"

#include "peermappednetwork.h"

#include "startscreencontroller.h"

#include "communication/sessionmanager.h"
#include "frame/rynsystemslibrary.h"
#include "drawingtemplateservice.h"
#include "galleryqml.h"
#include "inputqml.h"
#include "inspectionqml.h"
#include "mediaimportqml.h"
#include "photoeditorqml.h"
#include "thumbnailmanager.h"
#include "videoplayer.h"
#include "projectsqml.h"
#include "settingsqml.h"
#include "webqml.h"
#include "videooverlaymanager.h"

#include "core/communicationtypes.h"
#include "core/systemtypes.h"
#include "files/qmlfilesystemhelper.h"
#include "format/qmlformathelper.h"
#include "logger.h"
#include "media/soundmanager.h"
#include "power/powermanager.h"
#include "messages/errorcode.h"
#include "messages/messagetables.h"
#include "multimedia/multimediatypes.h"
#include "helpers/qmlhelpertypes.h"
#include "remotemedia/remotemediatypes.h"
#include "runtime/appruntimedata.h"
#include "translator.h"
#include "uiqmlresources.h"
#include "updateqml.h"
#include "errorlogqml.h"
#include "licenseqml.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTimer>
#include <QtQml>

using Quelto::Logging::CLogger;

CUiEngine *CUiEngine::s_instance = nullptr;

void CUiEngine::createInstance(const CServiceRegistry &services)
{
    // The result of new is not stored here because the constructor puts itself into s_instance.
    // While an engine exists a further call does nothing, and the services passed with it are
    // ignored.
    if (!s_instance)
        new CUiEngine(services);
}

void CUiEngine::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

CUiEngine *CUiEngine::instance()
{
    return s_instance;
}

QString CUiEngine::translationFolder()
{
    // The program's folder is known only once the application object exists, so this must not be
    // called earlier.
    const QFileInfo programFolder(QCoreApplication::applicationDirPath());
    if (!programFolder.isDir() || !programFolder.isReadable())
        return QString();
    QString folder = programFolder.absoluteFilePath();
    // A folder that already ends with a slash, such as the root "/", gets no second one;
    // "/opt/app" becomes "/opt/app/" and the result "/opt/app/translation/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("translation/");
}

CUiEngine::CUiEngine(const CServiceRegistry &services)
    : m_services(services)
{
    // Compiled QML must never come from a stale disk cache of another build.
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    // Set before the members are built: code called from here on can find the instance, but its
    // getters return null until the member in question has been created.
    s_instance = this;

    m_engine = new QQmlApplicationEngine;
    m_networkFactory = new CPeerMappedNetworkAccessManagerFactory;
    // Set before any QML is loaded, so that no network manager of the engine is made without the
    // factory.
    m_engine->setNetworkAccessManagerFactory(m_networkFactory);
    m_translator = new Quelto::Translation::CTranslator;

    const QString folder = translationFolder();
    // With an empty folder this is just "translation.lng". That name is then only logged, since
    // the test below stops before it tries to load the file.
    const QString tableFile = folder + QStringLiteral("translation.lng");
    // Without a table every text falls back to its English default; say so once.
    if (folder.isEmpty() || !m_translator->loadTranslationsFromFile(tableFile)) {
        Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelWarning,
                                             QStringLiteral("GullyvaneApplication"),
                                             QStringLiteral("Translation table not loaded, using default texts: %1"),
                                             {tableFile});
    }

    // Both message tables work with this translator from now on, so they have to be detached again
    // before it is deleted; the destructor does that first.
    setMessageTranslator(m_translator);
    setErrorCodeTranslator(m_translator);
    // Called directly and not through the locale slot, because that slot also publishes the format
    // helper, which does not exist yet. The table is loaded by now, so the first QML texts already
    // come out in the chosen language.
    applyLocale();

    m_soundManager = new CSoundManager;
    m_fileSystemHelper = new CQmlFileSystemHelper;
    m_inspectionObjects = new CInspectionQmlObjects;
    m_formatHelper = new CQmlFormatHelper(m_services.settings);
    m_thumbnailManager = new CThumbnailManager;

    // Resource paths resolve only after their resource is registered, so these calls come before
    // the fonts, the import paths and the root window that are read from ":/" and "qrc:" paths.
    gvInitUiQmlResources();
    gvInitInspectionQmlResources();
    gvInitPhotoEditorQmlResources();
    gvInitGalleryQmlResources();
    gvInitMediaImportQmlResources();
    m_thumbnailManager->setMissingPhotoImageFile(QStringLiteral(":/graphics/missing_photo.png"));
    m_thumbnailManager->setMissingVideoImageFile(QStringLiteral(":/graphics/missing_video.png"));
    gvInitUpdateQmlResources();
    gvInitErrorLogQmlResources();
    gvInitLicenseQmlResources();
    gvInitProjectsQmlResources();
    gvInitSettingsQmlResources();
    gvInitWebQmlResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Regular.ttf"));
    // The photo editor draws texts off the GUI thread and needs the bold face registered as well.
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Bold.ttf"));

    // Types and context properties have to be in place before the root window loads, since its QML
    // looks them up by name. The signals come last because their slots use the engine, the
    // translator, the thumbnail manager and the format helper without testing them for null.
    registerQmlTypes();
    setUpRootContext();
    connectSignals();

    m_engine->addImportPath(QString::fromLatin1(gvUiQmlImportPath()));
    m_engine->addImportPath(QStringLiteral(":/"));

    // Runs once the event loop turns, so whoever creates the engine can still connect to its
    // signals first. As this object is the timer's context, destroying the engine before that
    // cancels the load.
    QTimer::singleShot(0, this, &CUiEngine::loadMainWindow);
}

CUiEngine::~CUiEngine()
{
    // The message functions must let go of the translator before it is deleted below.
    setErrorCodeTranslator(nullptr);
    setMessageTranslator(nullptr);
    // Qt Quick's loader ends with the engine; it must not be left waiting for a thumbnail.
    m_thumbnailManager->shutDown();
    // The QML objects and the image provider were given plain pointers to the helpers deleted
    // below, so the engine has to go before them.
    delete m_engine;
    m_engine = nullptr;
    delete m_networkFactory;
    delete m_thumbnailManager;
    delete m_formatHelper;
    delete m_inspectionObjects;
    delete m_fileSystemHelper;
    delete m_soundManager;
    delete m_translator;
    // Cleared last: code run by the deletions above still gets this object from instance(), with
    // qmlEngine() already null.
    if (s_instance == this)
        s_instance = nullptr;
}

void CUiEngine::applyLocale()
{
    // Without settings the default locale of the process and the translator's own locale stay as
    // they are.
    if (!m_services.settings)
        return;
    const QLocale locale(m_services.settings->localeName());
    // The default applies to QLocale objects made from now on, so it is set before the change is
    // announced and listeners already format with the new language.
    QLocale::setDefault(locale);
    m_translator->setCurrentLocale(locale);
    announceLanguageChange();
}

void CUiEngine::registerQmlTypes()
{
    // QML types are registered for the whole process, not for one engine, so an engine created
    // after destroyInstance() skips all of this. Whether the update screen's type exists is
    // therefore settled by the services of the first engine.
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    const QString noReason;
    // Makes the type known so that QML can use the object behind Context.uiEngine, without a name
    // by which QML could create one.
    qmlRegisterAnonymousType<CUiEngine>("", 1);
    registerQmlHelperTypes(); // "Application", "Gullyvane.Utils", "CustomControls" items, the validator
    // These registrations give QML the enumeration values under a type name, as in
    // CommunicationTypes.ConnectionOffline. Creating such a type from QML is refused, and the text
    // for that refusal is left empty.
    qmlRegisterUncreatableMetaObject(Ryn::CommunicationTypes::staticMetaObject, "Communication", 1, 0,
                                     "CommunicationTypes", noReason);
    qmlRegisterUncreatableMetaObject(Ryn::SystemTypes::staticMetaObject, "SystemControl", 1, 0, "SystemTypes",
                                     noReason);
    qmlRegisterUncreatableMetaObject(Ryn::MultimediaTypes::staticMetaObject, "Multimedia", 1, 0, "MultimediaTypes",
                                     noReason);
    qmlRegisterUncreatableMetaObject(Ryn::RemoteMediaTypes::staticMetaObject, "Multimedia", 1, 0,
                                     "RemoteMediaTypes", noReason);
    qmlRegisterUncreatableMetaObject(CCustomControls::staticMetaObject, "CustomControls", 1, 0, "CustomControls",
                                     noReason);
    // The screen controllers; each feature registers its own in this module.
    qmlRegisterType<CStartScreenController>("ScreenControllers", 1, 0, "StartScreenController");
    registerErrorLogQmlTypes(); // "ErrorLogScreenController"
    registerLicenseQmlTypes(); // "LicenseScreenController"
    registerInspectionQmlTypes(); // "YQInspectionScreenController", "VROInspectionScreenController", ...
    registerPhotoEditorQmlTypes(); // "PhotoEditorScreenController" and the drawing types
    registerGalleryQmlTypes(); // "GalleryTypes" and the gallery screens' controllers
    // "UpdateScreenController" only where updates are configured.
    registerUpdateQmlTypes(m_services.updateService && m_services.updateService->serviceAvailable());
    registerProjectsQmlTypes(); // the project, survey and manhole screens' controllers and types
    registerSettingsQmlTypes(); // "InitialSetupScreenController", "SettingsScreenController", "OverlayConfigScreenController"
    registerInputQmlTypes(); // "FileSystemModel" and "FileListSelectionScreenController"
    registerMediaImportQmlTypes(); // "MediaScanScreenController", "MediaImportScreenController"
    registerWebQmlTypes(); // the login, main, upload and download screens' controllers
}

void CUiEngine::setUpRootContext()
{
    // Runs for each new engine, since a root context belongs to its engine. A service missing from
    // the registry is published as null, so its name still resolves in QML. The context does not
    // own these objects: the helpers are deleted by the destructor, the services are not.
    QQmlContext *context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("translationEngine"), m_translator);
    context->setContextProperty(QStringLiteral("fileSystemHelper"), m_fileSystemHelper);
    context->setContextProperty(QStringLiteral("soundManager"), m_soundManager);
    m_inspectionObjects->publish(context); // "remoteMedia", "system", "liveVideo" and "mathHelper"
    context->setContextProperty(QStringLiteral("formatHelper"), m_formatHelper);
    context->setContextProperty(QStringLiteral("appRuntimeData"), m_services.appRuntimeData);
    context->setContextProperty(QStringLiteral("settings"), m_services.settings);
    context->setContextProperty(QStringLiteral("powerManager"), m_services.powerManager);
    context->setContextProperty(QStringLiteral("videoPlayer"), m_services.videoPlayer);
    // The engine takes over the provider and deletes it; the thumbnail manager behind it stays
    // with this class and has to outlive the engine.
    m_engine->addImageProvider(QStringLiteral("Thumbnail"), new CThumbnailImageProvider(m_thumbnailManager));
    context->setContextProperty(QStringLiteral("thumbnailCache"), m_thumbnailManager);
    context->setContextProperty(QStringLiteral("videoOverlayManager"), m_services.videoOverlayManager);

    // Registered once per process, unlike the context properties above. No Context object is made
    // here: the provider function runs when QML first uses the singleton.
    static bool contextRegistered = false;
    if (!contextRegistered) {
        contextRegistered = true;
        qmlRegisterSingletonType<Context>("Gullyvane.Application", 1, 0, "Context", contextSingletonProvider);
        qRegisterMetaType<CProjectService *>("CProjectService*");
        qRegisterMetaType<CUiEngine *>("CUiEngine*");
    }
}

// The application connects its own error signal once the engine exists.
void CUiEngine::connectSignals()
{
    // Each source of signals may be absent, in which case its connections are left out and the
    // rest still work. The session manager comes from the systems library and not from the
    // registry.
    if (CSettings *settings = m_services.settings) {
        connect(settings, &CSettings::localeNameChanged, this, &CUiEngine::onApplicationSettingsLocaleNameChanged);
        connect(settings, &CSettings::useImperialUnitsChanged, this,
                &CUiEngine::onApplicationSettingsUseImperialUnitsChanged);
    }
    if (Ryn::Communication::CSessionManager *sessionManager = Ryn::CRynSystemsLibrary::sessionManager()) {
        connect(sessionManager, &Ryn::Communication::CSessionManager::communicationErrorOccurred, this,
                &CUiEngine::onCommunicationErrorOccurred);
        connect(sessionManager, &Ryn::Communication::CSessionManager::stateChanged, this,
                &CUiEngine::onCommunicationStateChanged);
    }
    if (CDrawingTemplateService *templates = m_services.drawingTemplateService) {
        connect(templates, &CDrawingTemplateService::templateApplied, this, &CUiEngine::onTemplateApplied);
        connect(templates, &CDrawingTemplateService::photosWritten, this, &CUiEngine::onPhotosWritten);
    }
}

void CUiEngine::onCommunicationStateChanged()
{
    const Ryn::Communication::CSessionManager *sessionManager = Ryn::CRynSystemsLibrary::sessionManager();
    // Any other state leaves the cache alone.
    if (sessionManager && sessionManager->state() == Ryn::CommunicationTypes::ConnectionOffline)
        m_thumbnailManager->removeRemoteThumbnails();
}

void CUiEngine::onTemplateApplied(uint, DrawingTemplatePtr, QStringList, QStringList outputFileNames,
                                  DrawingTemplateTypes::DrawingTemplateError error)
{
    // After an error the list of outputs is not used; files written all the same are reported
    // through photosWritten. The task id passed on is 0 because onPhotosWritten ignores it.
    if (error == DrawingTemplateTypes::DrawingTemplateErrorNone)
        onPhotosWritten(0, outputFileNames);
}

void CUiEngine::onPhotosWritten(uint, QStringList outputFileNames)
{
    for (const QString &name : qAsConst(outputFileNames))
        m_thumbnailManager->removeThumbnail(QUrl::fromLocalFile(name).toString());
}

void CUiEngine::onApplicationSettingsLocaleNameChanged()
{
    // The locale has to change first, because publishing the objects below makes bindings read
    // their texts at once.
    applyLocale();
    // Publishing the same objects again makes every binding that reads them evaluate anew.
    m_engine->rootContext()->setContextProperty(QStringLiteral("translationEngine"), m_translator);
    m_engine->rootContext()->setContextProperty(QStringLiteral("formatHelper"), m_formatHelper);
}

void CUiEngine::onApplicationSettingsUseImperialUnitsChanged()
{
    // Units change only what the format helper returns, so the translator need not be published
    // again.
    m_engine->rootContext()->setContextProperty(QStringLiteral("formatHelper"), m_formatHelper);
}

void CUiEngine::onApplicationErrorOccurred(ApplicationTypes::ApplicationError error)
{
    // The text is made in the language set at this moment; a message already sent out does not
    // follow a later change of language.
    emit applicationErrorOccurred(applicationErrorMessage(error));
}

void CUiEngine::onCommunicationErrorOccurred(Ryn::CommunicationTypes::CommunicationError error)
{
    emit applicationErrorOccurred(communicationErrorMessage(error));
}

void CUiEngine::loadMainWindow()
{
    // Set to "true" in upper or lower case, this variable logs the path of each registered
    // resource before the window loads; other values such as "1" do nothing.
    if (qgetenv("GV_DEBUG_QRC").toLower() == "true") {
        QDirIterator it(QStringLiteral(":"), QDirIterator::Subdirectories);
        while (it.hasNext())
            CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("GullyvaneApplication"), it.next(), {});
    }

    const QUrl mainWindowUrl(QString::fromLatin1(MainWindowUrl));
    // Connected before load(), because a file from the resources is loaded at once and the signal
    // comes from within that call.
    connect(m_engine, &QQmlApplicationEngine::objectCreated, this, [mainWindowUrl](QObject *object, const QUrl &url) {
        if (url.path(QUrl::FullyDecoded) != mainWindowUrl.path(QUrl::FullyDecoded))
            return;
        // A null object means the root QML failed to load; without this the program would run on
        // with no window. quit() takes effect because the loading itself is started from the
        // running event loop.
        if (!object) {
            QCoreApplication::quit();
            return;
        }
        // Says that the program came up, and with which screen: a packaging check waits for this line.
        const QObject *pageStack = object->findChild<QObject *>(QStringLiteral("pageStack"));
        // A missing page stack or an empty one only leaves the screen name blank; the line is
        // logged in either case.
        const QObject *top = pageStack ? pageStack->property("currentItem").value<QObject *>() : nullptr;
        CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("GullyvaneApplication"),
                            QStringLiteral("Main window shown with the screen %1"),
                            {top ? top->property("_key").toString() : QString()});
    });
    m_engine->load(mainWindowUrl);
}

Context::Context(const CServiceRegistry &services)
    : m_services(services)
{
}

QObject *contextSingletonProvider(QQmlEngine *engine, QJSEngine *scriptEngine)
{
    Q_UNUSED(engine)
    Q_UNUSED(scriptEngine)
    static Context *context = nullptr;
    if (!context) {
        // The first use decides: the services are those of the engine alive then, or the current
        // registry if there is none. The object is kept, so a later engine with other services
        // does not change them here, while uiEngine follows the engine alive.
        context = new Context(CUiEngine::instance() ? CUiEngine::instance()->services() : CServiceRegistry::current());
        // Lives for the process: the QML engine must not delete it with itself.
        QQmlEngine::setObjectOwnership(context, QQmlEngine::CppOwnership);
    }
    return context;
}
