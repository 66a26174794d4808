/*
 * Makes the inspection screens usable from QML: it loads their resources, registers the controller
 * and wrapper types, and publishes four long-lived objects as context properties. Registration
 * belongs before the loading of any QML that imports the module. The published objects are created
 * and deleted by CInspectionQmlObjects, so that object has to outlive the QML that uses them.
 */
#include "inspectionqml.h"

#include "livevideoqmlfacades.h"
#include "qmlmathhelper.h"
#include "remotemediaqmlfacades.h"
#include "systemqmlfacades.h"
#include "vroinspectionscreencontroller.h"
#include "xwinspectionscreencontroller.h"
#include "yqinspectionscreencontroller.h"

#include <QQmlContext>
#include <QtQml>

void gvInitInspectionQmlResources()
{
    // Q_INIT_RESOURCE must be called outside any namespace.
    Q_INIT_RESOURCE(inspection_screens);
}

void registerInspectionQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Makes the metadata known to Qt's meta-object system, so that it can be carried in a QVariant
    // and passed through queued signals and invokable calls.
    qRegisterMetaType<Ryn::Multimedia::CImageMetaData>();
    qmlRegisterType<CVROInspectionScreenController>("ScreenControllers", 1, 0, "VROInspectionScreenController");
    qmlRegisterType<CYQInspectionScreenController>("ScreenControllers", 1, 0, "YQInspectionScreenController");
    qmlRegisterType<CXWInspectionScreenController>("ScreenControllers", 1, 0, "XWInspectionScreenController");
    // Anonymous types cannot be created in QML; the engine only learns their properties and
    // methods, for instances that C++ hands out.
    qmlRegisterAnonymousType<CQmlSystemConnection>("ScreenControllers", 1);
    qmlRegisterAnonymousType<CQmlSystemReadouts>("ScreenControllers", 1);
    qmlRegisterAnonymousType<CQmlSystemControl>("ScreenControllers", 1);
    qmlRegisterAnonymousType<CQmlSystemCaps>("ScreenControllers", 1);
    qmlRegisterAnonymousType<CQmlVideoStreamer>("ScreenControllers", 1);
    qmlRegisterAnonymousType<CQmlVideoRecorder>("ScreenControllers", 1);
    qmlRegisterAnonymousType<CQmlVideoStreamConfigurator>("ScreenControllers", 1);
    qmlRegisterAnonymousType<CQmlRemoteMediaCapture>("ScreenControllers", 1);
    qmlRegisterAnonymousType<CQmlRemoteMediaStorage>("ScreenControllers", 1);
}

CInspectionQmlObjects::CInspectionQmlObjects()
    : m_remoteMedia(new CRemoteMediaQmlNamespaceObject)
    , m_system(new CSystemQmlNamespaceObject)
    , m_liveVideo(new CLiveVideoQmlNamespaceObject)
    , m_mathHelper(new CQmlMathHelper)
{
}

CInspectionQmlObjects::~CInspectionQmlObjects()
{
    // Reverse order of creation. The context never took ownership, so these deletes are the only
    // ones.
    delete m_mathHelper;
    delete m_liveVideo;
    delete m_system;
    delete m_remoteMedia;
}

void CInspectionQmlObjects::publish(QQmlContext *context) const
{
    // These names are what QML code refers to; renaming one here breaks the bindings that use it,
    // which shows only at run time.
    context->setContextProperty(QStringLiteral("remoteMedia"), m_remoteMedia);
    context->setContextProperty(QStringLiteral("system"), m_system);
    context->setContextProperty(QStringLiteral("liveVideo"), m_liveVideo);
    context->setContextProperty(QStringLiteral("mathHelper"), m_mathHelper);
}
