#pragma once

#include "applicationtypes.h"
#include "core/communicationtypes.h"
#include "drawingtemplate.h"
#include "drawingtemplatetypes.h"
#include "services/serviceregistry.h"

#include "projectservice.h"
#include "settings/settings.h"
#include "updateservice.h"

#include <QObject>

class QQmlApplicationEngine;
class QQmlEngine;
class QJSEngine;
class CSoundManager;
class CQmlFileSystemHelper;
class CQmlFormatHelper;
class CInspectionQmlObjects;
class CThumbnailManager;
class CPeerMappedNetworkAccessManagerFactory;

namespace Quelto {
namespace Translation {
class CTranslator;
}
} // namespace Quelto

// Holder of the QML engine: loads the translation table, registers the QML types, publishes the
// services of the registry it is given as context properties and through the Context singleton,
// and loads the root window from the event loop.
class CUiEngine : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *MainWindowUrl = "qrc:///ui/qml/main.qml";

    // Creates the engine on these services unless one exists.
    static void createInstance(const CServiceRegistry &services);
    static void destroyInstance();
    static CUiEngine *instance();

    const CServiceRegistry &services() const { return m_services; }
    Quelto::Translation::CTranslator *translator() const { return m_translator; }
    QQmlApplicationEngine *qmlEngine() const { return m_engine; }
    // The thumbnails behind "image://Thumbnail/".
    CThumbnailManager *thumbnailManager() const { return m_thumbnailManager; }

    // The translation folder beside the program, ending with "/", or empty when the program's
    // folder cannot be read.
    static QString translationFolder();

signals:
    // A finished, translated message; the root window shows it in an information box.
    void applicationErrorOccurred(QString errorMessage);

public slots:
    void onApplicationSettingsLocaleNameChanged();
    void onApplicationSettingsUseImperialUnitsChanged();
    void onApplicationErrorOccurred(ApplicationTypes::ApplicationError error);
    void onCommunicationErrorOccurred(Ryn::CommunicationTypes::CommunicationError error);
    // Offline, the camera's thumbnails are stale.
    void onCommunicationStateChanged();
    // Photos a template changed are shown afresh: those of a failed application too, as far as
    // they were written.
    void onTemplateApplied(uint taskId, DrawingTemplatePtr drawingTemplate, QStringList inputFileNames,
                           QStringList outputFileNames, DrawingTemplateTypes::DrawingTemplateError error);
    void onPhotosWritten(uint taskId, QStringList outputFileNames);

private:
    explicit CUiEngine(const CServiceRegistry &services);
    ~CUiEngine() override;

    void applyLocale();
    void registerQmlTypes();
    void setUpRootContext();
    void connectSignals();
    void loadMainWindow();

    static CUiEngine *s_instance;

    const CServiceRegistry m_services;
    QQmlApplicationEngine *m_engine = nullptr;
    // Outlives the engine, which does not own it.
    CPeerMappedNetworkAccessManagerFactory *m_networkFactory = nullptr;
    Quelto::Translation::CTranslator *m_translator = nullptr;
    CSoundManager *m_soundManager = nullptr;
    CQmlFileSystemHelper *m_fileSystemHelper = nullptr;
    // The "system" and "liveVideo" namespace objects and the math helper.
    CInspectionQmlObjects *m_inspectionObjects = nullptr;
    CQmlFormatHelper *m_formatHelper = nullptr;
    CThumbnailManager *m_thumbnailManager = nullptr;
};

// The QML singleton "Context": the services of the registry QML reads by name, and the UI engine.
// Holds pointers only.
class Context : public QObject
{
    Q_OBJECT
    Q_PROPERTY(UpdateService *updateService READ updateService CONSTANT)
    Q_PROPERTY(CUiEngine *uiEngine READ uiEngine CONSTANT)
    Q_PROPERTY(CSettings *settings READ settings CONSTANT)
    Q_PROPERTY(QObject *webLoginService READ webLoginService CONSTANT)
    Q_PROPERTY(QObject *webProjectService READ webProjectService CONSTANT)
    Q_PROPERTY(CProjectService *projectService READ projectService CONSTANT)

public:
    explicit Context(const CServiceRegistry &services);

    UpdateService *updateService() const { return m_services.updateService; }
    // The engine alive now (the object outlives engines).
    CUiEngine *uiEngine() const { return CUiEngine::instance(); }
    CSettings *settings() const { return m_services.settings; }
    QObject *webLoginService() const { return m_services.webLoginService; }
    QObject *webProjectService() const { return m_services.webProjectService; }
    CProjectService *projectService() const { return m_services.projectService; }

private:
    const CServiceRegistry m_services;
};

QObject *contextSingletonProvider(QQmlEngine *engine, QJSEngine *scriptEngine);

// Enumerations of the styled controls.
class CCustomControls
{
    Q_GADGET

public:
    enum CornerType {
        CornerTypeBottomLeft = 0,
        CornerTypeBottomRight = 1,
        CornerTypeBottomCenter = 2
    };
    Q_ENUM(CornerType)

    CCustomControls() = delete;
};
