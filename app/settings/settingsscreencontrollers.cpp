/*
 * Backs the initial setup, settings and overlay screens. The first two controllers copy the
 * service registry and work on the settings object it points to: a chosen language is set there at
 * once, while save() is a separate step. Languages are passed between QML and CSettings by index,
 * which relies on display names and locale codes having the same order. The overlay controller
 * needs no services; it turns the available date formats and a fixed position into examples to
 * choose from.
 */
#include "settingsscreencontrollers.h"

#include "communication/sessionmanager.h"
#include "format/valueformatting.h"
#include "frame/rynsystemslibrary.h"
#include "media/mediadirectories.h"
#include "projectservice.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"

#include <QDate>
#include <QLocale>
#include <QQmlEngine>

namespace {

// The date every format shows as its example.
const QDate ExampleDate(2015, 12, 31);

// The position every coordinate style shows as its example.
constexpr double ExampleLatitude = -41.893318;
constexpr double ExampleLongitude = 12.482937;
// Styles 0 to 5 are passed to formatLatitude and formatLongitude, so the count must match the
// styles these know.
constexpr int CoordinateStyleCount = 6;

} // namespace

CDateFormatModel::CDateFormatModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// The whole list is exchanged, so views are told to drop their rows and read everything again.
void CDateFormatModel::setDateFormats(const QStringList &formats)
{
    beginResetModel();
    m_formats = formats;
    endResetModel();
}

int CDateFormatModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : m_formats.size();
}

QVariant CDateFormatModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_formats.size())
        return QVariant();
    switch (role) {
    case RoleRawDateFormat:
        return m_formats.at(index.row());
    case RoleDateFormatExample:
        // The format "dd.MM.yyyy" gives "31.12.2015". A day above 12 makes the order of day and
        // month plain.
        return ExampleDate.toString(m_formats.at(index.row()));
    default:
        return QVariant();
    }
}

Qt::ItemFlags CDateFormatModel::flags(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CDateFormatModel::roleNames() const
{
    return {{RoleRawDateFormat, "modelData_RawDateFormat"}, {RoleDateFormatExample, "modelData_DateFormatExample"}};
}

CInitialSetupScreenController::CInitialSetupScreenController(QObject *parent)
    : CInitialSetupScreenController(CServiceRegistry::current(), parent)
{
}

CInitialSetupScreenController::CInitialSetupScreenController(const CServiceRegistry &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    // The methods below use settings without checking it, so a registry without settings must not
    // get here; the assertion only acts in debug builds.
    Q_ASSERT(m_services.settings);
}

QStringList CInitialSetupScreenController::availableTranslations() const
{
    return CSettings::languageDisplayNames();
}

int CInitialSetupScreenController::initialLanguageIndex() const
{
    // Gives -1 when the current locale is not among the offered codes.
    return CSettings::localeCodes().indexOf(m_services.settings->localeName());
}

void CInitialSetupScreenController::changeLanguage(int languageIndex)
{
    const QStringList codes = CSettings::localeCodes();
    // An index outside the list, such as -1 for no selection, leaves the language as it is.
    if (languageIndex >= 0 && languageIndex < codes.size())
        m_services.settings->setLocaleName(codes.at(languageIndex));
}

void CInitialSetupScreenController::saveSettings(bool simpleMode)
{
    // The work type goes in before save(), so that the choice is part of what is saved.
    m_services.settings->setWorkType(simpleMode ? CSettings::WorkWithDefaultDirectories : CSettings::WorkWithProjects);
    m_services.settings->save();
}

void CInitialSetupScreenController::terminateApp()
{
    // The callback is optional; without one the request has no effect.
    if (m_services.terminate)
        m_services.terminate(false);
}

CSettingsScreenController::CSettingsScreenController(QObject *parent)
    : CSettingsScreenController(CServiceRegistry::current(), parent)
{
}

CSettingsScreenController::CSettingsScreenController(const CServiceRegistry &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    Q_ASSERT(m_services.settings && m_services.appRuntimeData);
}

QStringList CSettingsScreenController::availableTranslations() const
{
    return CSettings::languageDisplayNames();
}

QString CSettingsScreenController::localeCodeFromIndex(int index) const
{
    // An index out of range gives an empty string, the counterpart of the -1 that
    // indexFromLocaleCode returns for an unknown code.
    return CSettings::localeCodes().value(index);
}

int CSettingsScreenController::indexFromLocaleCode(const QString &localeCode) const
{
    return CSettings::localeCodes().indexOf(localeCode);
}

QStringList CSettingsScreenController::queryWifiInterfaces() const
{
    const Ryn::Communication::CSessionManager *sessionManager = Ryn::CRynSystemsLibrary::sessionManager();
    // Without a session manager the screen gets an empty list, just as if no interface had been
    // found.
    return sessionManager ? sessionManager->queryWifiInterfaces() : QStringList();
}

void CSettingsScreenController::resetProjectsInfo()
{
    // Only the runtime data is taken for granted, as the constructor asserts it; the project
    // service and the media directories are optional and checked before use.
    CAppRuntimeData *runtimeData = m_services.appRuntimeData;
    runtimeData->setLastProject(QString(), QString());
    runtimeData->setCurrentSurvey(SurveyPtr());
    // The project store lets go of the open project as well, so that it can be moved or deleted.
    if (const SurveyProjectPtr project = runtimeData->currentProject()) {
        // Has to come before setCurrentProject clears the runtime data, since the project to close
        // is obtained from there.
        if (m_services.projectService)
            m_services.projectService->closeProject(project);
    }
    runtimeData->setCurrentProject(SurveyProjectPtr(), QString());
    runtimeData->setManholeList(ManholeListPtr());
    if (m_services.mediaDirectories)
        m_services.mediaDirectories->reset();
}

void CSettingsScreenController::saveSettings()
{
    m_services.settings->save();
}

COverlayConfigScreenController::COverlayConfigScreenController(QObject *parent)
    : QObject(parent)
    , m_dateFormatModel(std::make_unique<CDateFormatModel>())
{
    // QML reads the model through a property and must never delete it.
    QQmlEngine::setObjectOwnership(m_dateFormatModel.get(), QQmlEngine::CppOwnership);
    // The formats are read once, at construction; both index lookups below work on this list.
    m_dateFormatModel->setDateFormats(CSettings::availableDateFormats());
}

COverlayConfigScreenController::~COverlayConfigScreenController() = default;

QAbstractListModel *COverlayConfigScreenController::dateFormatModel() const
{
    return m_dateFormatModel.get();
}

QStringList COverlayConfigScreenController::coordinateFormatModel() const
{
    QStringList examples;
    // The position in the result is the style number, so the index of a chosen example can be used
    // as the style.
    for (int style = 0; style < CoordinateStyleCount; ++style)
        examples << formatLatitude(ExampleLatitude, true, style) + QLatin1String(", ")
                        + formatLongitude(ExampleLongitude, true, style);
    return examples;
}

int COverlayConfigScreenController::queryDateFormatIndex(const QString &dateFormat) const
{
    // Gives -1 for a format that is not offered; queryDateFormat answers such an index with an
    // empty string.
    return m_dateFormatModel->dateFormats().indexOf(dateFormat);
}

QString COverlayConfigScreenController::queryDateFormat(int index) const
{
    return m_dateFormatModel->dateFormats().value(index);
}
