/*
 * Holds what the running program currently works with (project, survey, media folders, start-up
 * parameters) and announces changes to it by signals. Only the last project and the last used
 * folders outlive a run, through load and save, which share one settings group. The survey list is
 * not stored here: it is fetched when asked for, through an accessor that another part of the
 * program installs and that all instances share. The setters store first and emit afterwards, so
 * handlers read the new state.
 */
#include "runtime/appruntimedata.h"

#include "files/filesystemhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>

const QString CAppRuntimeData::OrganizationName = QStringLiteral("Halvorstead");
const QString CAppRuntimeData::ApplicationName = QStringLiteral("Gullyvane");
const QString CAppRuntimeData::GroupName = QStringLiteral("RuntimeData");

namespace {

// Constructed on first use: the project store installs its accessor while static objects are
// still being constructed, in an order between files that nothing guarantees.
struct SurveyListAccess
{
    QMutex mutex;
    CAppRuntimeData::SurveyListAccessor accessor;
};

SurveyListAccess &surveyListAccess()
{
    static SurveyListAccess access;
    return access;
}

// True for an existing folder only; a file of that name, a blank path or a folder that has gone
// gives false.
bool namesExistingFolder(const QString &path)
{
    const QString trimmed = path.trimmed();
    return !trimmed.isEmpty() && QFileInfo(trimmed).isDir();
}

void registerSurveyListType()
{
    // QVector of a registered type gets its sequential-iterable converter with the registration.
    static const int id = qRegisterMetaType<QVector<SurveyPtr>>("QVector<SurveyPtr>");
    Q_UNUSED(id)
}

} // namespace

void CAppRuntimeData::setSurveyListAccessor(SurveyListAccessor accessor)
{
    SurveyListAccess &access = surveyListAccess();
    // The mutex covers the accessor alone, which one thread may replace while another copies it in
    // currentSurveyList.
    QMutexLocker locker(&access.mutex);
    access.accessor = std::move(accessor);
}

// Starts with empty values; stored ones come in through load alone.
CAppRuntimeData::CAppRuntimeData()
    : QObject(nullptr)
{
}

CAppRuntimeData::~CAppRuntimeData() = default;

void CAppRuntimeData::load()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, OrganizationName, ApplicationName);
    store.beginGroup(GroupName);
    // A store written with another version number is not read at all, and the members keep what
    // they had.
    if (store.value(QStringLiteral("Version")).toInt() != StoreVersion) {
        store.endGroup();
        return;
    }
    const QString name = store.value(QStringLiteral("LastProjectName")).toString();
    const QString path = store.value(QStringLiteral("LastProjectPath")).toString();
    // Name and path are taken together or not at all, so a project whose folder has gone is not
    // offered by name.
    if (!name.isEmpty() && namesExistingFolder(path)) {
        m_lastProjectName = name;
        m_lastProjectPath = path;
        emit lastProjectNameChanged();
    }
    const QString photoFolder = store.value(QStringLiteral("LastPhotoFolder")).toString();
    // Each folder is checked by itself, so one that is missing does not hold back the others. The
    // setter emits only if the value differs.
    if (namesExistingFolder(photoFolder))
        setLastPhotoFolder(photoFolder);
    const QString videoFolder = store.value(QStringLiteral("LastVideoFolder")).toString();
    if (namesExistingFolder(videoFolder))
        setLastVideoFolder(videoFolder);
    const QString downloadFolder = store.value(QStringLiteral("LastDownloadFolder")).toString();
    if (namesExistingFolder(downloadFolder))
        setLastDownloadFolder(downloadFolder);
    store.endGroup();
}

void CAppRuntimeData::save()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, OrganizationName, ApplicationName);
    store.beginGroup(GroupName);
    // With a group open, an empty key removes that group's whole content, so keys no longer
    // written do not linger. Other groups in the same store stay.
    store.remove(QString());
    store.setValue(QStringLiteral("Version"), StoreVersion);
    store.setValue(QStringLiteral("LastProjectName"), m_lastProjectName);
    store.setValue(QStringLiteral("LastProjectPath"), m_lastProjectPath);
    store.setValue(QStringLiteral("LastPhotoFolder"), m_lastPhotoFolder);
    store.setValue(QStringLiteral("LastVideoFolder"), m_lastVideoFolder);
    store.setValue(QStringLiteral("LastDownloadFolder"), m_lastDownloadFolder);
    store.endGroup();
    store.sync();
}

// Emits without comparing, so setting the same project again still notifies. The one signal stands
// for the path as well as the name.
void CAppRuntimeData::setLastProject(const QString &name, const QString &path)
{
    m_lastProjectName = name;
    m_lastProjectPath = path;
    emit lastProjectNameChanged();
}

// The return leaves the whole setter, not just the macro, so a statement placed after it would be
// skipped when the value is equal.
#define GV_COMPARE_STORE_EMIT(member, value, signal) \
    do {                                             \
        if (member == value)                         \
            return;                                  \
        member = value;                              \
        emit signal();                               \
    } while (false)

void CAppRuntimeData::setPhotoDirectory(const QString &directory)
{
    GV_COMPARE_STORE_EMIT(m_photoDirectory, directory, photoDirectoryChanged);
}

void CAppRuntimeData::setVideoDirectory(const QString &directory)
{
    GV_COMPARE_STORE_EMIT(m_videoDirectory, directory, videoDirectoryChanged);
}

void CAppRuntimeData::setLastPhotoFolder(const QString &folder)
{
    GV_COMPARE_STORE_EMIT(m_lastPhotoFolder, folder, lastPhotoFolderChanged);
}

void CAppRuntimeData::setLastVideoFolder(const QString &folder)
{
    GV_COMPARE_STORE_EMIT(m_lastVideoFolder, folder, lastVideoFolderChanged);
}

void CAppRuntimeData::setLastDownloadFolder(const QString &folder)
{
    GV_COMPARE_STORE_EMIT(m_lastDownloadFolder, folder, lastDownloadFolderChanged);
}

#undef GV_COMPARE_STORE_EMIT

void CAppRuntimeData::setStartUpProjectName(const QString &name)
{
    if (m_startUpProjectName == name)
        return;
    m_startUpProjectName = name;
    emit startUpProjectNameChanged();
    // Sent at each change of name, even if the answer stays the same: going from one non-empty
    // name to another leaves it true.
    emit startUpProjectParamsAvailabilityChanged();
}

void CAppRuntimeData::setStartUpSurveyParams(const StartUpSurveyParameters &parameters)
{
    if (m_startUpSurveyParams == parameters)
        return;
    m_startUpSurveyParams = parameters;
    emit startUpSurveyParamsChanged();
    emit startUpProjectParamsAvailabilityChanged();
}

bool CAppRuntimeData::startUpProjectParamsAvailable() const
{
    // Either one is enough: a project name alone or survey parameters alone.
    return !m_startUpProjectName.isEmpty() || m_startUpSurveyParams.isSet();
}

// Changes the project and its path only. The current survey and the manhole list stay as they are
// and have to be set separately.
void CAppRuntimeData::setCurrentProject(const SurveyProjectPtr &project, const QString &projectPath)
{
    // Passing the project that is already current changes nothing, its path included, and emits
    // nothing.
    if (project == m_currentProject)
        return;
    m_currentProject = project;
    // Callers put relative media paths straight after it.
    m_currentProjectPath = withTrailingSlash(projectPath);
    // Project and path are both in place by now, so a handler never sees the new project with the
    // old path.
    emit currentProjectChanged();
    emit projectSelectedChanged();
}

void CAppRuntimeData::setCurrentSurvey(const SurveyPtr &survey, bool forceNotify)
{
    // forceNotify is for a survey whose content changed while the pointer stayed the same; the
    // comparison alone would keep that quiet.
    if (survey == m_currentSurvey && !forceNotify)
        return;
    m_currentSurvey = survey;
    emit currentSurveyChanged();
    emit surveySelectedChanged();
}

void CAppRuntimeData::setManholeList(const ManholeListPtr &manholeList)
{
    if (manholeList == m_manholeList)
        return;
    m_manholeList = manholeList;
    emit manholeListChanged();
}

QVector<SurveyPtr> CAppRuntimeData::currentSurveyList() const
{
    SurveyListAccessor accessor;
    {
        SurveyListAccess &access = surveyListAccess();
        QMutexLocker locker(&access.mutex);
        // Copied under the lock and called after it is released: the mutex is not recursive, so an
        // accessor that installed another one would otherwise block itself, and a slow one would
        // hold up other threads.
        accessor = access.accessor;
    }
    // Without a project, or before an accessor is installed, the list is empty.
    if (!m_currentProject || !accessor)
        return QVector<SurveyPtr>();
    return accessor(*m_currentProject);
}

// Finds the current survey's position by comparing pointers: in a list A, B, C with C current the
// result is 2. It is -1 without a project or a survey, and also when the survey is not in the
// project's list.
int CAppRuntimeData::queryCurrentSurveyIndex() const
{
    if (!m_currentProject || !m_currentSurvey)
        return -1;
    // Fetched once, so the loop runs over one unchanging list and the accessor is called a single
    // time.
    const QVector<SurveyPtr> surveys = currentSurveyList();
    for (int i = 0; i < surveys.size(); ++i) {
        if (surveys.at(i) == m_currentSurvey)
            return i;
    }
    return -1;
}

QVariant CAppRuntimeData::querySurveyList() const
{
    // No project gives an invalid variant, while a project without surveys gives a valid one
    // holding an empty list, so the two can be told apart.
    if (!m_currentProject)
        return QVariant();
    registerSurveyListType();
    return QVariant::fromValue(currentSurveyList());
}
