/*
 * Keeps the current project, survey and manhole list, and the folders last used, in one QObject
 * that both C++ and QML can read. Inline getters return the stored members, while changes go
 * through setters, with signals declared for QML bindings and C++ listeners. A selection is a
 * shared pointer, and null means that nothing is selected. Survey lists come through an installed
 * function, so this header needs only forward declarations of the project types.
 */
#pragma once

#include "runtime/projectpointers.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// Names a survey to open at start-up.
struct StartUpSurveyParameters
{
    QString projectName;
    QString surveyName;
    QString manholeName;

    // One name is enough: with only manholeName filled in this is true, so a caller must not take
    // it as proof that projectName has text.
    bool isSet() const { return !projectName.isEmpty() || !surveyName.isEmpty() || !manholeName.isEmpty(); }
    // Compares all three names case-sensitively, so "Main" and "main" differ. A null and an empty
    // QString count as equal, which agrees with isSet().
    bool operator==(const StartUpSurveyParameters &other) const
    {
        return projectName == other.projectName && surveyName == other.surveyName && manholeName == other.manholeName;
    }
    // Derived from operator==, so a new field has to be added there and in isSet(), but not here.
    bool operator!=(const StartUpSurveyParameters &other) const { return !(*this == other); }
};
// Lets the struct travel in a QVariant, which the startUpSurveyParams property relies on. The
// macro has to stay outside any namespace and after the complete struct.
Q_DECLARE_METATYPE(StartUpSurveyParameters)

// The state the screens share while the program runs. The last project and the folders last
// used are kept under organisation "Halvorstead", application "Gullyvane", group "RuntimeData".
class CAppRuntimeData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lastProjectName READ lastProjectName NOTIFY lastProjectNameChanged)
    Q_PROPERTY(QString photoDirectory READ photoDirectory WRITE setPhotoDirectory NOTIFY photoDirectoryChanged)
    Q_PROPERTY(QString videoDirectory READ videoDirectory WRITE setVideoDirectory NOTIFY videoDirectoryChanged)
    Q_PROPERTY(QString lastPhotoFolder READ lastPhotoFolder WRITE setLastPhotoFolder NOTIFY lastPhotoFolderChanged)
    Q_PROPERTY(QString lastVideoFolder READ lastVideoFolder WRITE setLastVideoFolder NOTIFY lastVideoFolderChanged)
    Q_PROPERTY(QString lastDownloadFolder READ lastDownloadFolder WRITE setLastDownloadFolder
                   NOTIFY lastDownloadFolderChanged)
    Q_PROPERTY(QString startUpProjectName READ startUpProjectName WRITE setStartUpProjectName
                   NOTIFY startUpProjectNameChanged)
    Q_PROPERTY(StartUpSurveyParameters startUpSurveyParams READ startUpSurveyParams WRITE setStartUpSurveyParams
                   NOTIFY startUpSurveyParamsChanged)
    Q_PROPERTY(bool projectSelected READ projectSelected NOTIFY projectSelectedChanged)
    Q_PROPERTY(bool surveySelected READ surveySelected NOTIFY surveySelectedChanged)
    Q_PROPERTY(bool startUpProjectParamsAvailable READ startUpProjectParamsAvailable
                   NOTIFY startUpProjectParamsAvailabilityChanged)

public:
    static const QString OrganizationName; // "Halvorstead"
    static const QString ApplicationName;  // "Gullyvane"
    static const QString GroupName;        // "RuntimeData"
    static const int StoreVersion = 1;

    // The survey list of a project. The project store installs it when the program starts (it
    // owns CSurveyProject); without it a project counts as having no surveys.
    using SurveyListAccessor = std::function<QVector<SurveyPtr>(const CSurveyProject &project)>;
    // Static, so it can be called before any CAppRuntimeData exists.
    static void setSurveyListAccessor(SurveyListAccessor accessor);

    // Takes no QObject parent; the application that creates the services also deletes them, after
    // installing an empty registry.
    CAppRuntimeData();
    ~CAppRuntimeData() override;

    void load();
    void save();

    QString lastProjectName() const { return m_lastProjectName; }
    QString lastProjectPath() const { return m_lastProjectPath; }
    // Takes name and path together because they describe one project. Only the name is a property
    // with a change signal.
    void setLastProject(const QString &name, const QString &path);

    QString photoDirectory() const { return m_photoDirectory; }
    void setPhotoDirectory(const QString &directory);
    QString videoDirectory() const { return m_videoDirectory; }
    void setVideoDirectory(const QString &directory);
    QString lastPhotoFolder() const { return m_lastPhotoFolder; }
    void setLastPhotoFolder(const QString &folder);
    QString lastVideoFolder() const { return m_lastVideoFolder; }
    void setLastVideoFolder(const QString &folder);
    QString lastDownloadFolder() const { return m_lastDownloadFolder; }
    void setLastDownloadFolder(const QString &folder);

    QString startUpProjectName() const { return m_startUpProjectName; }
    void setStartUpProjectName(const QString &name);
    // Returns a copy: editing it leaves the stored parameters alone until it is passed to
    // setStartUpSurveyParams().
    StartUpSurveyParameters startUpSurveyParams() const { return m_startUpSurveyParams; }
    void setStartUpSurveyParams(const StartUpSurveyParameters &parameters);
    bool startUpProjectParamsAvailable() const;

    // The returned pointer shares ownership, so the project stays alive for as long as the caller
    // holds it, even after another one is selected.
    SurveyProjectPtr currentProject() const { return m_currentProject; }
    QString currentProjectPath() const { return m_currentProjectPath; }
    void setCurrentProject(const SurveyProjectPtr &project, const QString &projectPath);
    // Looks at the pointer alone; currentProjectPath() plays no part in the answer.
    bool projectSelected() const { return m_currentProject != nullptr; }

    SurveyPtr currentSurvey() const { return m_currentSurvey; }
    void setCurrentSurvey(const SurveyPtr &survey, bool forceNotify = false);
    bool surveySelected() const { return m_currentSurvey != nullptr; }

    // Hands out the shared list itself, not a copy. Changing its elements through this pointer is
    // seen by every other holder, and no signal follows from that.
    ManholeListPtr manholeList() const { return m_manholeList; }
    void setManholeList(const ManholeListPtr &manholeList);

    // An invokable, not a property, so it has no NOTIFY signal of its own to refresh a QML
    // binding.
    Q_INVOKABLE int queryCurrentSurveyIndex() const;
    Q_INVOKABLE QVariant querySurveyList() const;

signals:
    void lastProjectNameChanged();
    void photoDirectoryChanged();
    void videoDirectoryChanged();
    void lastPhotoFolderChanged();
    void lastVideoFolderChanged();
    void lastDownloadFolderChanged();
    void startUpProjectNameChanged();
    void startUpSurveyParamsChanged();
    void projectSelectedChanged();
    void surveySelectedChanged();
    // Spelt "Availability" although the property is startUpProjectParamsAvailable; a C++ connect
    // has to use this spelling.
    void startUpProjectParamsAvailabilityChanged();
    // This signal and the two after it belong to no property; listeners connect to them and then
    // call the getters.
    void currentProjectChanged();
    void currentSurveyChanged();
    void manholeListChanged();

private:
    QVector<SurveyPtr> currentSurveyList() const;

    QString m_lastProjectName;
    QString m_lastProjectPath;
    QString m_lastPhotoFolder;
    QString m_lastVideoFolder;
    QString m_lastDownloadFolder;
    QString m_photoDirectory;
    QString m_videoDirectory;
    QString m_currentProjectPath;
    QString m_startUpProjectName;
    StartUpSurveyParameters m_startUpSurveyParams;
    // The null pointer is the sole mark of "none selected", so there is no separate flag to keep
    // in step.
    SurveyProjectPtr m_currentProject;
    SurveyPtr m_currentSurvey;
    ManholeListPtr m_manholeList;
};
