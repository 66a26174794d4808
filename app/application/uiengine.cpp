#include "uiengine.h"

#include "application.h"
#include "startscreencontroller.h"

#include "communication/sessionmanager.h"
#include "core/rynsystemslibrary.h"
#include "inspectionqml.h"
#include "photoeditorqml.h"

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
#include "qml/coreqmltypes.h"
#include "remotemedia/remotemediatypes.h"
#include "runtime/appruntimedata.h"
#include "translator.h"
#include "uiqmlresources.h"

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

void CUiEngine::createInstance()
{
    if (!s_instance)
        new CUiEngine;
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
    const QFileInfo programFolder(QCoreApplication::applicationDirPath());
    if (!programFolder.isDir() || !programFolder.isReadable())
        return QString();
    QString folder = programFolder.absoluteFilePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("translation/");
}

CUiEngine::CUiEngine()
{
    // Compiled QML must never come from a stale disk cache of another build.
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    s_instance = this;

    m_engine = new QQmlApplicationEngine;
    m_translator = new Quelto::Translation::CTranslator;

    const QString folder = translationFolder();
    const QString tableFile = folder + QStringLiteral("translation.lng");
    // Without a table every text falls back to its English default; say so once.
    if (folder.isEmpty() || !m_translator->loadTranslationsFromFile(tableFile)) {
        Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelWarning,
                                             QStringLiteral("GullyvaneApplication"),
                                             QStringLiteral("Translation table not loaded, using default texts: %1"),
                                             {tableFile});
    }

    setMessageTranslator(m_translator);
    setErrorCodeTranslator(m_translator);
    applyLocale();

    CApplication *application = CApplication::instance();
    CSettings *settings = application ? application->settings() : nullptr;
    m_soundManager = new CSoundManager;
    m_fileSystemHelper = new CQmlFileSystemHelper;
    // Here the remote-media namespace object will be created with these two.
    m_inspectionObjects = new CInspectionQmlObjects;
    m_formatHelper = new CQmlFormatHelper(settings);
    // Here the thumbnail manager (with its placeholder images) will be created.

    gvInitUiQmlResources();
    gvInitInspectionQmlResources();
    gvInitPhotoEditorQmlResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Regular.ttf"));
    // The photo editor draws texts off the GUI thread and needs the bold face registered as well.
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Bold.ttf"));

    registerQmlTypes();
    setUpRootContext();
    connectSignals();

    m_engine->addImportPath(QString::fromLatin1(gvUiQmlImportPath()));
    m_engine->addImportPath(QStringLiteral(":/"));

    QTimer::singleShot(0, this, &CUiEngine::loadMainWindow);
}

CUiEngine::~CUiEngine()
{
    setErrorCodeTranslator(nullptr);
    setMessageTranslator(nullptr);
    delete m_engine;
    m_engine = nullptr;
    delete m_formatHelper;
    delete m_inspectionObjects;
    delete m_fileSystemHelper;
    delete m_soundManager;
    delete m_translator;
    if (s_instance == this)
        s_instance = nullptr;
}

void CUiEngine::applyLocale()
{
    CApplication *application = CApplication::instance();
    if (!application || !application->settings())
        return;
    const QLocale locale(application->settings()->localeName());
    QLocale::setDefault(locale);
    m_translator->setCurrentLocale(locale);
}

void CUiEngine::registerQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    const QString noReason;
    qmlRegisterAnonymousType<CUiEngine>("", 1);
    registerCoreQmlTypes(); // "Application", "Gullyvane.Utils", "CustomControls" items, the validator
    qmlRegisterUncreatableMetaObject(Ryn::CommunicationTypes::staticMetaObject, "Communication", 1, 0,
                                     "CommunicationTypes", noReason);
    qmlRegisterUncreatableMetaObject(Ryn::SystemTypes::staticMetaObject, "SystemControl", 1, 0, "SystemTypes",
                                     noReason);
    qmlRegisterUncreatableMetaObject(Ryn::MultimediaTypes::staticMetaObject, "Multimedia", 1, 0, "MultimediaTypes",
                                     noReason);
    qmlRegisterUncreatableMetaObject(Ryn::RemoteMediaTypes::staticMetaObject, "Multimedia", 1, 0,
                                     "RemoteMediaTypes", noReason);
    // Here the gallery models and types, the survey property input type and the drawing types
    // will be registered.
    qmlRegisterUncreatableMetaObject(CCustomControls::staticMetaObject, "CustomControls", 1, 0, "CustomControls",
                                     noReason);
    // The screen controllers; each later feature adds its own in this module.
    qmlRegisterType<CStartScreenController>("ScreenControllers", 1, 0, "StartScreenController");
    registerInspectionQmlTypes(); // "YQInspectionScreenController", "VROInspectionScreenController"
    registerPhotoEditorQmlTypes(); // "PhotoEditorScreenController" and the drawing types
}

void CUiEngine::setUpRootContext()
{
    CApplication *application = CApplication::instance();
    QQmlContext *context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("translationEngine"), m_translator);
    context->setContextProperty(QStringLiteral("fileSystemHelper"), m_fileSystemHelper);
    context->setContextProperty(QStringLiteral("soundManager"), m_soundManager);
    m_inspectionObjects->publish(context); // "system", "liveVideo" and "mathHelper"
    // Here "remoteMedia" will be published.
    context->setContextProperty(QStringLiteral("formatHelper"), m_formatHelper);
    context->setContextProperty(QStringLiteral("appRuntimeData"), application ? application->appRuntimeData() : static_cast<CAppRuntimeData *>(nullptr));
    context->setContextProperty(QStringLiteral("settings"), application ? application->settings() : static_cast<CSettings *>(nullptr));
    // Here "videoOverlayManager" and "videoPlayer" will be published.
    context->setContextProperty(QStringLiteral("powerManager"), application ? application->powerManager() : static_cast<CAbstractPowerManager *>(nullptr));
    // Here the "Thumbnail" image provider will be added.

    static bool contextRegistered = false;
    if (!contextRegistered) {
        contextRegistered = true;
        qmlRegisterSingletonType<Context>("Gullyvane.Application", 1, 0, "Context", contextSingletonProvider);
        qRegisterMetaType<CProjectService *>("CProjectService*");
        qRegisterMetaType<CUiEngine *>("CUiEngine*");
    }
}

void CUiEngine::connectSignals()
{
    if (CApplication *application = CApplication::instance()) {
        if (CSettings *settings = application->settings()) {
            connect(settings, &CSettings::localeNameChanged, this, &CUiEngine::onApplicationSettingsLocaleNameChanged);
            connect(settings, &CSettings::useImperialUnitsChanged, this,
                    &CUiEngine::onApplicationSettingsUseImperialUnitsChanged);
        }
        connect(application, &CApplication::applicationErrorOccured, this, &CUiEngine::onApplicationErrorOccurred);
    }
    if (Ryn::Communication::CSessionManager *sessionManager = Ryn::CRynSystemsLibrary::sessionManager()) {
        // Here the session manager's state will drop the camera's thumbnails when it goes offline.
        connect(sessionManager, &Ryn::Communication::CSessionManager::communicationErrorOccurred, this,
                &CUiEngine::onCommunicationErrorOccurred);
    }
    // Here the applied drawing templates will drop the thumbnails of the changed photos.
}

void CUiEngine::onApplicationSettingsLocaleNameChanged()
{
    applyLocale();
    // Publishing the same objects again makes every binding that reads them evaluate anew.
    m_engine->rootContext()->setContextProperty(QStringLiteral("translationEngine"), m_translator);
    m_engine->rootContext()->setContextProperty(QStringLiteral("formatHelper"), m_formatHelper);
}

void CUiEngine::onApplicationSettingsUseImperialUnitsChanged()
{
    m_engine->rootContext()->setContextProperty(QStringLiteral("formatHelper"), m_formatHelper);
}

void CUiEngine::onApplicationErrorOccurred(ApplicationTypes::ApplicationError error)
{
    emit applicationErrorOccurred(applicationErrorMessage(error));
}

void CUiEngine::onCommunicationErrorOccurred(Ryn::CommunicationTypes::CommunicationError error)
{
    emit applicationErrorOccurred(communicationErrorMessage(error));
}

void CUiEngine::loadMainWindow()
{
    if (qgetenv("GV_DEBUG_QRC").toLower() == "true") {
        QDirIterator it(QStringLiteral(":"), QDirIterator::Subdirectories);
        while (it.hasNext())
            CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("GullyvaneApplication"), it.next(), {});
    }

    const QUrl mainWindowUrl(QString::fromLatin1(MainWindowUrl));
    connect(m_engine, &QQmlApplicationEngine::objectCreated, this, [mainWindowUrl](QObject *object, const QUrl &url) {
        if (!object && url.path(QUrl::FullyDecoded) == mainWindowUrl.path(QUrl::FullyDecoded))
            QCoreApplication::quit();
    });
    m_engine->load(mainWindowUrl);
}

Context::Context(CSettings *settings, CProjectService *projectService)
    : m_settings(settings)
    , m_projectService(projectService)
{
}

QObject *contextSingletonProvider(QQmlEngine *engine, QJSEngine *scriptEngine)
{
    Q_UNUSED(engine)
    Q_UNUSED(scriptEngine)
    // Here the software updater, update service and the web login and project services will be
    // created once, and their close and logout connections made.
    static Context *context = nullptr;
    if (!context) {
        CApplication *application = CApplication::instance();
        context = new Context(application ? application->settings() : nullptr,
                              application ? application->projectService() : nullptr);
        // Lives for the process: the QML engine must not delete it with itself.
        QQmlEngine::setObjectOwnership(context, QQmlEngine::CppOwnership);
    }
    return context;
}
