#pragma once

#include "basegalleryscreencontroller.h"
#include "camerafilematcher.h"
#include "surveygallerymodeldataprovider.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

class CGalleryModel;

namespace Ryn {
namespace Multimedia {
class CAbstractMediaDownload;
}
} // namespace Ryn

// The surveys beside the gallery: name and date per row.
class CGallerySurveyListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        SurveyNameRole = Qt::UserRole, // 256
        SurveyDateRole                 // 257
    };

    // The rows are shown afresh in a new language: the name of an unnamed survey and the dates.
    explicit CGallerySurveyListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVector<SurveyPtr> surveyList() const { return m_surveys; }
    void setSurveyList(const QVector<SurveyPtr> &surveys);

private:
    QVector<SurveyPtr> m_surveys;
};

// The survey gallery: the photos and videos of one survey of the open project as thumbnails next
// to the project's surveys. Deletions and additions go into the base's media change set and reach
// the project when the screen saves on close. An item whose file is only on the connected camera
// is fetched into the project's folders; its state follows once the download has ended.
class CSurveyGalleryScreenController : public CBaseGalleryScreenController
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *surveyListModel READ surveyListModel CONSTANT)
    Q_PROPERTY(QAbstractListModel *surveyMediaListModel READ surveyMediaListModel CONSTANT)
    Q_PROPERTY(int currentSurveyIndex READ currentSurveyIndex WRITE setCurrentSurveyIndex NOTIFY currentSurveyIndexChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionCountChanged)
    Q_PROPERTY(QVariant surveyList READ surveyList WRITE setSurveyList NOTIFY surveyListChanged)

public:
    explicit CSurveyGalleryScreenController(QObject *parent = nullptr);
    explicit CSurveyGalleryScreenController(const CServiceRegistry &services, QObject *parent = nullptr);
    ~CSurveyGalleryScreenController() override;

    QAbstractListModel *surveyListModel() const;
    QAbstractListModel *surveyMediaListModel() const;
    CGalleryModel *galleryModel() const { return m_galleryModel; }
    std::shared_ptr<CSurveyGalleryModelDataProvider> provider() const { return m_provider; }

    int currentSurveyIndex() const { return m_currentSurveyIndex; }
    void setCurrentSurveyIndex(int index);
    int selectionCount() const;

    // The survey list as "QVector<SurveyPtr>". Written from QML as a JavaScript array or as that
    // type; an element that is no survey becomes an empty entry.
    QVariant surveyList() const;
    void setSurveyList(const QVariant &list);
    void setSurveyList(const QVector<SurveyPtr> &surveys);

    // The survey at the current index; empty outside the list.
    SurveyPtr selectedSurvey() const;

    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void updateGalleryModel();
    Q_INVOKABLE void applyDrawingTemplateToSelectedPhotos(const QString &templateName);
    // How many photos applyDrawingTemplateToSelectedPhotos would change now: the selected photos
    // whose files are on the tablet.
    Q_INVOKABLE int querySelectedPhotoCount() const;
    Q_INVOKABLE void deleteSelectedFiles();
    // Fetches the camera file of the shown item of that name into the project's photo or video
    // folder, under the name the survey lists it by.
    Q_INVOKABLE void downloadFile(const QString &fileName);
    Q_INVOKABLE void updateLocalThumbnails() override;

    QVariant modelDataProvider() const override;

    // Per photo, then per video: on the tablet, else on the camera when one of the camera's files
    // is that medium (CCameraFileMatcher over the project's records), else unavailable.
    static void computeFileStates(const QVector<SurveyPhotoPtr> &photos, const QVector<SurveyVideoPtr> &videos,
                                  const QString &projectPath,
                                  const QVector<CCameraFileMatcher::Record> &projectRecords,
                                  const QVector<Ryn::Multimedia::CRemoteFileInfo> &cameraFiles,
                                  QVector<int> &photoStates, QVector<int> &videoStates);

    // The states of the shown survey's photos and videos as the grid shows them, with these files
    // on the camera (none when no camera is connected).
    void fileStatesWith(const QVector<Ryn::Multimedia::CRemoteFileInfo> &cameraFiles, QVector<int> &photoStates,
                        QVector<int> &videoStates);

signals:
    void currentSurveyIndexChanged();
    void selectionCountChanged();
    void surveyListChanged();

public slots:
    void onDownloadFinished();
    void onRemoteFileListChanged();

private:
    QString projectPath() const;
    // The project's records with full paths, the shown survey as the change set sees it.
    QVector<CCameraFileMatcher::Record> projectRecords() const;
    // Of those, the ones that may be one of these camera files (CCameraFileMatcher::mayBeCameraFile).
    QVector<CCameraFileMatcher::Record> recordsOfCameraFiles(const QVector<Ryn::Multimedia::CRemoteFileInfo> &files);
    // The shown survey's records not among them yet; with camera names, only those that may be one.
    void appendShownRecords(QVector<CCameraFileMatcher::Record> &records, const QSet<QString> *cameraNames) const;
    static QVector<Ryn::Multimedia::CRemoteFileInfo> cameraFiles();
    bool isShownRecord(const QString &fullPath) const;
    QStringList selectedPhotoPaths() const;
    // Items whose files exist now are on the tablet; the others keep their states.
    void refreshFileStates();

    QVector<SurveyPtr> m_surveyList;
    std::shared_ptr<Ryn::Multimedia::CAbstractMediaDownload> m_download;
    std::shared_ptr<CSurveyGalleryModelDataProvider> m_provider;
    CGallerySurveyListModel *m_surveyListModel = nullptr;
    CGalleryModel *m_galleryModel = nullptr;
    int m_currentSurveyIndex = -1;

    // The records of each survey not shown that may be one of the camera's files, with the media
    // lists they were read from: kept while a survey's lists are the very ones held here (a list
    // held cannot change in place), for the camera names and project folder they were read for.
    struct KeptRecords
    {
        QVector<SurveyPhotoPtr> photos;
        QVector<SurveyVideoPtr> videos;
        QVector<CCameraFileMatcher::Record> records;
        quint64 pass = 0;
    };
    QHash<const CSurvey *, KeptRecords> m_keptRecords;
    QSet<QString> m_keptCameraNames;
    QString m_keptPath;
    quint64 m_keptPass = 0;
};
