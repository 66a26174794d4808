/*
 * Takes a photo or video from the wish to capture it to its entry in the project. mediaFolder()
 * picks the folder or tells the user why there is none, and reserveMediaFile() turns it into a
 * free file name. The finished file is registered through the project service when a project and
 * survey are set, and otherwise announced at once. The service answers by signals, which are
 * matched to the last request through m_pendingTaskId. A video also keeps a registration of its
 * own, so that it can be withdrawn before or after that answer.
 */
#include "baseinspectionscreencontroller.h"

#include "changesets.h"
#include "files/filesystemhelpers.h"
#include "files/mediafiles.h"
#include "logger.h"
#include "media/mediadirectories.h"
#include "messages/errorcode.h"
#include "messages/messagetables.h"
#include "multimedia/multimediatypes.h"
#include "position/geopositionsourcemanager.h"
#include "projecterrormessages.h"
#include "projectservice.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>

using Quelto::Logging::CLogger;

namespace {

// How often a project that is away is looked for.
constexpr int ProjectAvailablePollMs = 1000;

// Only "/" separates: "/media/a.jpg" gives "a.jpg", and a name without a slash comes back whole.
QString fileNameOf(const QString &filePath)
{
    const int slash = filePath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? filePath : filePath.mid(slash + 1);
}

bool isExistingFolder(const QString &path)
{
    // A path of nothing but blanks counts as no folder, and so does the path of a file.
    return !path.trimmed().isEmpty() && QFileInfo(path).isDir();
}

// The folder or one below it.
bool isInsideFolder(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // The added slashes keep "/p/Bridge2" from counting as inside "/p/Bridge", while the folder
    // itself still matches. Only text is compared, so it also works while the folder is away.
    const QString inner = QDir::cleanPath(path) + QLatin1Char('/');
    return inner.startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

} // namespace

CBaseInspectionScreenController::CBaseInspectionScreenController(QObject *parent)
    : QObject(parent)
    , m_services(CServiceRegistry::current())
{
    // The services must be in the registry before this object is made: later code uses them
    // without checking for null, and Q_ASSERT does nothing in release builds.
    Q_ASSERT(m_services.settings && m_services.appRuntimeData && m_services.mediaDirectories
             && m_services.geoPositionSourceManager && m_services.projectService);
    connect(m_services.appRuntimeData, &CAppRuntimeData::currentProjectChanged, this,
            &CBaseInspectionScreenController::onCurrentProjectChanged);
    connect(m_services.appRuntimeData, &CAppRuntimeData::currentSurveyChanged, this,
            &CBaseInspectionScreenController::onCurrentSurveyChanged);
    connect(m_services.appRuntimeData, &CAppRuntimeData::currentProjectChanged, this,
            &CBaseInspectionScreenController::currentProjectNameChanged);
    connect(m_services.appRuntimeData, &CAppRuntimeData::currentSurveyChanged, this,
            &CBaseInspectionScreenController::currentSurveyNameChanged);
    connect(m_services.projectService, &CProjectService::projectLoaded, this,
            &CBaseInspectionScreenController::onProjectLoaded);
    connect(m_services.projectService, &CProjectService::projectLoadedFromBackup, this,
            &CBaseInspectionScreenController::onProjectLoadedFromBackup);
    connect(m_services.projectService, &CProjectService::surveyPhotoCreated, this,
            &CBaseInspectionScreenController::onSurveyPhotoCreated);
    connect(m_services.projectService, &CProjectService::surveyVideoCreated, this,
            &CBaseInspectionScreenController::onSurveyVideoCreated);
    // A card pulled or put back: the project service looks at the projects folder regularly.
    connect(m_services.projectService, &CProjectService::projectRootAvailableChanged, this,
            &CBaseInspectionScreenController::updateProjectAvailable);
    // Connected after the other slots of this signal, so projectOpened or projectClosed and the
    // name change go out before the availability is worked out.
    connect(m_services.appRuntimeData, &CAppRuntimeData::currentProjectChanged, this,
            &CBaseInspectionScreenController::updateProjectAvailable);
    m_projectAvailablePoll.setInterval(ProjectAvailablePollMs);
    connect(&m_projectAvailablePoll, &QTimer::timeout, this, &CBaseInspectionScreenController::updateProjectAvailable);
    // A project may be open already, and then no signal would come to set the first value.
    updateProjectAvailable();
    // An unnamed survey is named in the language of the moment.
    followLanguage(this, [this] { emit currentSurveyNameChanged(); });
}

CBaseInspectionScreenController::~CBaseInspectionScreenController()
{
    // Leaving the inspection leaves no media folder set; the next opened project sets them.
    m_services.mediaDirectories->reset();
}

QString CBaseInspectionScreenController::msg(const QString &context, const QString &id, const QString &defaultText,
                                             const QVariantList &parameters)
{
    // Without a translator the default text is used. The parameters are filled in last, so "{0}"
    // is replaced in a translated text and in the default one alike.
    QString text = defaultText;
    if (const Quelto::Translation::CTranslator *translator = messageTranslator())
        text = translator->msg(context, id, defaultText);
    Quelto::Translation::CTranslator::processParameters(text, parameters);
    return text;
}

QString CBaseInspectionScreenController::currentProjectName() const
{
    const SurveyProjectPtr project = m_services.appRuntimeData->currentProject();
    return project ? project->name() : QString();
}

QString CBaseInspectionScreenController::currentSurveyName() const
{
    return surveyDisplayName(m_services.appRuntimeData->currentSurvey());
}

void CBaseInspectionScreenController::updateProjectAvailable()
{
    const CAppRuntimeData *runtimeData = m_services.appRuntimeData;
    // Without a selected project there is nothing to miss, so that counts as available.
    const bool available = !runtimeData->projectSelected() || isExistingFolder(runtimeData->currentProjectPath());
    if (available)
        m_projectAvailablePoll.stop();
    else if (!m_projectAvailablePoll.isActive())
        m_projectAvailablePoll.start();
    if (available == m_projectAvailable)
        return;
    m_projectAvailable = available;
    emit currentProjectAvailableChanged();
}

// Chooses among three texts: the project's own folder is gone, the projects folder above it is
// gone, or the folder has nothing to do with the open project.
QString CBaseInspectionScreenController::folderUnavailableMessage(const QString &folder) const
{
    const QString projectFolder = m_services.appRuntimeData->currentProjectPath();
    if (m_services.appRuntimeData->projectSelected() && isInsideFolder(folder, projectFolder)) {
        // cleanPath() drops a closing slash first; with it, absolutePath() would give the project
        // folder itself instead of its parent. "/sd/Projects/Bridge/" thus leads to
        // "/sd/Projects".
        const QString root = QFileInfo(QDir::cleanPath(projectFolder)).absolutePath();
        // The projects folder is there, the project's own folder went: it cannot take the file.
        if (isExistingFolder(root))
            return projectErrorMessage(ProjectTypes::ProjectErrorWriteFileAccess);
        return projectsFolderUnavailableMessage(withTrailingSlash(root));
    }
    return msg(QStringLiteral("Halvorstead.Peerscope.App.InspectionScreen"), QStringLiteral("MsgMediaFolderUnavailable"),
               QStringLiteral("The folder for photos and videos is not available:\n{0}\n\nInsert the card or "
                              "connect the drive that holds it, and try again. Other folders can be chosen in the "
                              "settings."),
               {QDir::toNativeSeparators(folder)});
}

void CBaseInspectionScreenController::setProcessing(bool processing)
{
    if (m_processing == processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

// Collects what goes into the image file: the last known position and, if the settings ask for it,
// the headlines as a comment.
Ryn::Multimedia::CImageMetaData CBaseInspectionScreenController::makePhotoMetaData() const
{
    Ryn::Multimedia::CImageMetaData metaData;
    const QGeoPositionInfo position = m_services.geoPositionSourceManager->lastKnownPosition();
    // Without a valid position the time stamp stays unset as well.
    if (position.isValid()) {
        // This is the time of the position fix, which can be older than the photo.
        metaData.setTimeStamp(position.timestamp());
        const QGeoCoordinate coordinate = position.coordinate();
        // Altitude is NaN when the position has only latitude and longitude.
        metaData.setAltitude(coordinate.altitude());
        metaData.setLatitude(coordinate.latitude());
        metaData.setLongitude(coordinate.longitude());
    }
    const CSettings *settings = m_services.settings;
    if (settings->commentPhotos()) {
        const QString headline1 = settings->headline1Text();
        const QString headline2 = settings->headline2Text();
        // The space is added only between two texts: "Pier 3" and "North" give "Pier 3 North",
        // while a single headline stands without a stray blank.
        if (!headline1.isEmpty() && !headline2.isEmpty())
            metaData.setComment(headline1 + QLatin1Char(' ') + headline2);
        else
            metaData.setComment(headline1 + headline2);
    }
    return metaData;
}

void CBaseInspectionScreenController::registerCapturedPhoto(const QString &filePath,
                                                            const Ryn::Multimedia::CImageMetaData &metaData)
{
    const QString fileName = fileNameOf(filePath);
    const SurveyProjectPtr project = m_services.appRuntimeData->currentProject();
    const SurveyPtr survey = m_services.appRuntimeData->currentSurvey();
    // Both are needed for an entry in the project. In that case photoCaptured waits for
    // onSurveyPhotoCreated(), so the user is not told of a saved photo that the project refused.
    if (project && survey) {
        // The headlines go only into the image file, the project record gets no comment.
        m_pendingTaskId = m_services.projectService->createSurveyPhoto(project, survey, fileName, QString(),
                                                                       metaData.longitude(), metaData.latitude(),
                                                                       metaData.altitude());
        return;
    }
    emit photoCaptured(fileName);
}

void CBaseInspectionScreenController::handleVideoRecordingStarted(QString fileName)
{
    const QString filePath = fileName;
    fileName = fileNameOf(fileName);
    const SurveyProjectPtr project = m_services.appRuntimeData->currentProject();
    const SurveyPtr survey = m_services.appRuntimeData->currentSurvey();
    // Only the latest video has a registration. Without a project or survey it holds just the
    // path, and withdrawVideo() then simply deletes the file.
    m_videoRegistration = VideoRegistration();
    m_videoRegistration.filePath = filePath;
    if (project && survey) {
        m_pendingTaskId = m_services.projectService->createSurveyVideo(project, survey, fileName, QString());
        // Kept apart from m_pendingTaskId, which the next photo or project load overwrites; the
        // answer for this video must still be recognised then. Project and survey are kept for the
        // same reason, as others may be current by the time the video is withdrawn.
        m_videoRegistration.taskId = m_pendingTaskId;
        m_videoRegistration.project = project;
        m_videoRegistration.survey = survey;
        return;
    }
    emit videoRecordingStarted(fileName);
}

// Takes back a recording in one of three ways: the file is deleted at once if the project knows
// nothing of it, the project entry is removed if the service has answered, or the withdrawal is
// noted until the answer comes.
void CBaseInspectionScreenController::withdrawVideo(const QString &filePath)
{
    // A task id means the answer is still to come, a record means the project lists the video.
    // With neither, the service refused it and only the file is left.
    const bool registered = m_videoRegistration.filePath == filePath
                            && (m_videoRegistration.taskId != 0 || m_videoRegistration.record);
    if (!registered) {
        QFile::remove(filePath);
        return;
    }
    // The project worker deletes the file once project.xml no longer lists it.
    m_videoRegistration.withdrawn = true;
    // With the answer outstanding there is no record to remove yet; onSurveyVideoCreated() sees
    // the mark and does it then.
    if (m_videoRegistration.taskId == 0)
        removeRegisteredVideo();
}

void CBaseInspectionScreenController::removeRegisteredVideo()
{
    // Copied and cleared before the service is called, so the same registration cannot be removed
    // twice.
    const VideoRegistration registration = m_videoRegistration;
    m_videoRegistration = VideoRegistration();
    // A registration that was refused left no record: only the file goes.
    if (!registration.record || !registration.project || !registration.survey) {
        QFile::remove(registration.filePath);
        return;
    }
    // The change goes to the project and survey the video was registered with, not to the current
    // ones.
    auto changeSet = std::make_shared<CSurveyMediaChangeSet>(registration.project);
    changeSet->removeVideo(registration.survey, registration.record);
    m_services.projectService->applyChangeSet(changeSet);
}

// Checks that a capture can be filed and, when it cannot, tells the user why. The last argument of
// captureNotPossible is true only for the question that continueLastProject() answers.
bool CBaseInspectionScreenController::projectAndSurveySelected(MediaKind kind)
{
    CAppRuntimeData *runtimeData = m_services.appRuntimeData;
    if (!runtimeData->projectSelected()) {
        const QString lastPath = runtimeData->lastProjectPath();
        // The offer is made only if the last project has a name and its folder is there now;
        // otherwise the user is sent to open one.
        if (!runtimeData->lastProjectName().isEmpty() && isExistingFolder(lastPath)) {
            // Remembers whether a photo or a video was wanted, so that continueLastProject() can
            // have it made after loading.
            m_captureAskedFor = kind;
            emit captureNotPossible(msg(QStringLiteral("Halvorstead.Peerscope.App.InspectionScreen"),
                                        QStringLiteral("MsgContinueLastProject"),
                                        QStringLiteral("No project is open.\nContinue with the last project "
                                                       "\"{0}\"?"),
                                        {runtimeData->lastProjectName()}),
                                    true);
        } else {
            emit captureNotPossible(msg(QStringLiteral("Halvorstead.Peerscope.App.InspectionScreen"),
                                        QStringLiteral("MsgOpenProjectFirst"),
                                        QStringLiteral("No project is open.\nPlease open a project and select a "
                                                       "survey under Manage Projects first.")),
                                    false);
        }
        return false;
    }
    if (!runtimeData->surveySelected()) {
        emit captureNotPossible(msg(QStringLiteral("Halvorstead.Peerscope.App.InspectionScreen"),
                                    QStringLiteral("MsgSelectSurveyFirst"),
                                    QStringLiteral("No survey is selected.\nPlease select a survey of the project "
                                                   "first.")),
                                false);
        return false;
    }
    return true;
}

// Finds the folder for a new photo or video from the work type. Each return of an empty string
// here follows a signal that told the user the reason, so a caller need not report it again.
QString CBaseInspectionScreenController::mediaFolder(MediaKind kind)
{
    const bool video = kind == MediaKind::Video;
    const CSettings *settings = m_services.settings;
    CAppRuntimeData *runtimeData = m_services.appRuntimeData;
    switch (settings->workType()) {
    case CSettings::WorkWithCustomDirectories: {
        const QString custom = video ? settings->customVideoFolder() : settings->customPhotoFolder();
        if (!custom.trimmed().isEmpty()) {
            // The chosen folder, and only while it is there: on a card that was pulled it is not made anew.
            if (isExistingFolder(custom))
                return withTrailingSlash(custom);
            CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("GullyvaneApplication"),
                                QStringLiteral("The media folder %1 is not available"), {custom});
            emit errorOccurred(folderUnavailableMessage(withTrailingSlash(custom)));
            return QString();
        }
        // Without its folders this work type files into the open project, like the project modes.
        if (!runtimeData->projectSelected()) {
            // Neither a folder of its own nor a project to fall back on: the user is sent to the
            // settings rather than to the projects.
            emit captureNotPossible(msg(QStringLiteral("Halvorstead.Peerscope.App.InspectionScreen"),
                                        QStringLiteral("MsgChooseMediaFoldersFirst"),
                                        QStringLiteral("No folder is set for photos and videos.\nPlease choose the "
                                                       "photo and video folders in the settings first.")),
                                    false);
            return QString();
        }
        // Goes on below like the project modes, so a survey must be selected too.
        break;
    }
    case CSettings::WorkWithDefaultDirectories: {
        const QString last = video ? runtimeData->lastVideoFolder() : runtimeData->lastPhotoFolder();
        // The last used folder if it still exists, otherwise the projects root. This work type
        // needs no open project.
        return isExistingFolder(last) ? withTrailingSlash(last) : projectRootPath();
    }
    default:
        break;
    }

    // Reached by the project modes, and by custom directories with an empty folder setting while a
    // project is open.
    if (!projectAndSurveySelected(kind))
        return QString();
    const QString projectFolder = runtimeData->currentProjectPath();
    if (!isExistingFolder(projectFolder)) {
        CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("GullyvaneApplication"),
                            QStringLiteral("The project folder %1 is not available"), {projectFolder});
        // Brings the availability up to date at once and starts the poll, instead of waiting for
        // the service to notice.
        updateProjectAvailable();
        emit errorOccurred(folderUnavailableMessage(projectFolder));
        return QString();
    }
    QString folder = video ? runtimeData->videoDirectory() : runtimeData->photoDirectory();
    if (folder.isEmpty()) {
        // The folders may not have been set yet: they are updated and read a second time, and if
        // still empty, derived from the project folder below.
        m_services.mediaDirectories->update();
        folder = video ? runtimeData->videoDirectory() : runtimeData->photoDirectory();
    }
    if (folder.isEmpty())
        folder = video ? videoDirectoryPath(projectFolder) : photoDirectoryPath(projectFolder);
    return folder;
}

// Gives the full path for the next capture, or an empty string when there is no folder or no free
// name; the capture must not start then.
QString CBaseInspectionScreenController::reserveMediaFile(MediaKind kind)
{
    const QString folder = mediaFolder(kind);
    // mediaFolder() has already told the user, so nothing more is sent.
    if (folder.isEmpty())
        return QString();
    // A folder that cannot be made shows as the write error of the capture itself. Only the
    // program's own folder is made with the folders above it; any other folder is made only where
    // its parent is there (the Photos or Videos folder of a project that is there).
    if (m_services.settings->workType() == CSettings::WorkWithDefaultDirectories)
        QDir().mkpath(folder);
    else
        QDir().mkdir(folder);
    // Videos are MP4; a photo is JPEG if the settings say so and PNG for any other value.
    const QString suffix = kind == MediaKind::Video
                               ? fileSuffixForMediaType(MediaFileTypeMp4)
                               : fileSuffixForMediaType(m_services.settings->photoFileFormat()
                                                                == CSettings::PhotoFileFormatJPEG
                                                            ? MediaFileTypeJpeg
                                                            : MediaFileTypePng);
    const QString path = createUniqueFileName(folder, suffix, true);
    if (path.isEmpty()) {
        CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("GullyvaneApplication"),
                            QStringLiteral("No free media file name in %1"), {folder});
        // Running out of names is shown as the file access error of the kind that was asked for.
        emit errorOccurred(kind == MediaKind::Video
                               ? recordingErrorMessage(Ryn::MultimediaTypes::RecordingErrorFileAccess)
                               : streamingErrorMessage(Ryn::MultimediaTypes::StreamingErrorImageCaptureFileAccess));
    }
    return path;
}

void CBaseInspectionScreenController::onSurveyPhotoCreated(uint taskId, QString fileName, SurveyPhotoPtr surveyPhoto,
                                                           ProjectTypes::ProjectError error)
{
    // The service's signal is not meant for this object alone: answers to requests other than the
    // pending one are ignored.
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    // The image file exists, but a photo the survey does not list is not "saved" for the user.
    if (error != ProjectTypes::ProjectErrorNone) {
        // The folder may have gone away and caused the error, so this is looked at right away.
        updateProjectAvailable();
        emit errorOccurred(projectErrorMessage(error));
        return;
    }
    // Told by the name the survey lists: a camera's name it lists already is filed beside it.
    emit photoCaptured(surveyPhoto ? fileNameOf(surveyPhoto->path()) : fileName);
}

void CBaseInspectionScreenController::onSurveyVideoCreated(uint taskId, QString fileName, SurveyVideoPtr surveyVideo,
                                                           ProjectTypes::ProjectError error)
{
    bool withdrawn = false;
    // Checked before the pending id, because a photo or a project load may have replaced that one
    // in the meantime. An id of 0 means no request is waiting and must not match.
    if (taskId != 0 && taskId == m_videoRegistration.taskId) {
        // Zero marks the request as answered: from here on withdrawVideo() removes the entry
        // itself.
        m_videoRegistration.taskId = 0;
        m_videoRegistration.record = surveyVideo;
        // Read before removeRegisteredVideo() empties the registration, as it is needed once more
        // below.
        withdrawn = m_videoRegistration.withdrawn;
        if (withdrawn)
            removeRegisteredVideo();
    }
    // The match stands first so that the pending id is used up for a withdrawn video too; a
    // withdrawn video is then not announced.
    if (!matchPendingTaskId(m_pendingTaskId, taskId) || withdrawn)
        return;
    if (error != ProjectTypes::ProjectErrorNone) {
        updateProjectAvailable();
        emit errorOccurred(projectErrorMessage(error));
        return;
    }
    emit videoRecordingStarted(surveyVideo ? fileNameOf(surveyVideo->path()) : fileName);
}

// Loads the last project after the user agreed to it. The processing state lasts until
// onProjectLoaded() gets the answer to this request.
void CBaseInspectionScreenController::continueLastProject()
{
    setProcessing(true);
    m_loadWarning.clear();
    // "Yes" to the question of Photo or Record: that photo or recording is made once the project is open.
    m_captureAfterLoad = m_captureAskedFor;
    // The wish is handed over once, so a later call without a new question captures nothing.
    m_captureAskedFor.reset();
    m_pendingTaskId = m_services.projectService->loadProject(m_services.appRuntimeData->lastProjectPath());
}

void CBaseInspectionScreenController::onProjectLoaded(uint taskId, QString projectPath, SurveyProjectPtr project,
                                                      ProjectTypes::ProjectError error)
{
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    setProcessing(false);
    // The warning and the wished capture are taken out and cleared before anything can return, so
    // a failed load leaves neither behind for the next one.
    const QString fromBackup = m_loadWarning;
    m_loadWarning.clear();
    const std::optional<MediaKind> capture = m_captureAfterLoad;
    m_captureAfterLoad.reset();
    // No project means the load failed. A project together with an error is open and usable, and
    // the error is only shown as a warning further down.
    if (!project) {
        emit errorOccurred(projectErrorMessage(error));
        return;
    }
    // Project, media folders and survey are set before the capture at the end, which looks for its
    // folder through them.
    m_services.appRuntimeData->setCurrentProject(project, projectPath);
    m_services.mediaDirectories->update();
    const SurveyPtr survey = latestSurvey(project);
    if (survey)
        m_services.appRuntimeData->setCurrentSurvey(survey);
    // The project is open all the same; the warnings say what may be missing.
    if (!fromBackup.isEmpty())
        emit warningOccurred(fromBackup);
    if (error != ProjectTypes::ProjectErrorNone)
        emit warningOccurred(projectErrorMessage(error));
    // Made now, or refused with the message that says why (no survey in the project, no live video...).
    if (capture == MediaKind::Photo)
        capturePhoto();
    else if (capture == MediaKind::Video)
        startRecording();
}

// Only stores the message; onProjectLoaded() sends it as a warning if the project opens and drops
// it if the load fails.
void CBaseInspectionScreenController::onProjectLoadedFromBackup(uint taskId, QString projectPath,
                                                                QString projectName)
{
    Q_UNUSED(projectPath)
    // The load result of the same task follows and clears the pending id.
    if (taskId != 0 && taskId == m_pendingTaskId)
        m_loadWarning = projectLoadedFromBackupMessage(projectName);
}

void CBaseInspectionScreenController::onCurrentProjectChanged()
{
    const SurveyProjectPtr project = m_services.appRuntimeData->currentProject();
    // The same signal reports opening and closing; no current project means it was closed.
    if (project)
        emit projectOpened(project->name());
    else
        emit projectClosed();
}

void CBaseInspectionScreenController::onCurrentSurveyChanged()
{
    const QString text = surveyDisplayName(m_services.appRuntimeData->currentSurvey());
    // An empty name sends nothing, so surveySelected always carries a text.
    if (!text.isEmpty())
        emit surveySelected(text);
}
