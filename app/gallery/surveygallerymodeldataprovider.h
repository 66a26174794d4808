#pragma once

#include "gallerymodel.h"

#include "changesets.h"
#include "surveyproject.h"

#include <QSet>

// The photos and videos of one survey as the gallery's media change set sees them: the videos
// first, then the photos, each with its file state. Additions and removals go through the change
// set, so the rows, the states and the set always agree.
class CSurveyGalleryModelDataProvider : public CAbstractGalleryModelDataProvider
{
public:
    CSurveyGalleryModelDataProvider();

    int count(int modelId) const override;
    QUrl fileUrl(int modelId, int row) const override;
    QString fileName(int modelId, int row) const override;
    GalleryTypes::FileType fileType(int modelId, int row) const override;
    GalleryTypes::FileState fileState(int modelId, int row) const override;

    // The project folder, ending with "/"; every relative media path is joined to it.
    QString basePath() const { return m_basePath; }
    void setBasePath(const QString &path);

    SurveyPtr survey() const { return m_survey; }
    std::shared_ptr<CSurveyMediaChangeSet> changeSet() const { return m_changeSet; }

    // Shows the survey through the change set with one state per photo and per video. Without
    // either, nothing is shown. Every attached model is reset and its selection emptied.
    void setMediaSource(const std::shared_ptr<CSurveyMediaChangeSet> &changeSet, const SurveyPtr &survey,
                        const QVector<int> &photoStates, const QVector<int> &videoStates);
    // Taken only when both lists have the current lengths; then every row reports changed data.
    void setFileStates(const QVector<int> &photoStates, const QVector<int> &videoStates);
    QVector<int> photoStates() const { return m_photoStates; }
    QVector<int> videoStates() const { return m_videoStates; }

    // The relative path ("Photos/<name>" or "Videos/<name>") of a row; empty outside the rows.
    QString mediaPath(int row) const;
    int photoIndexOfRow(int row) const;
    int rowOfPhotoIndex(int index) const;

    QVector<SurveyPhotoPtr> selectedPhotos(const QSet<int> &rows) const;
    QVector<SurveyVideoPtr> selectedVideos(const QSet<int> &rows) const;

    // Files a new photo at that relative path into the survey (stored locally).
    void addPhoto(const QString &relativePath);
    void removePhoto(const SurveyPhotoPtr &photo);
    void removeVideo(const SurveyVideoPtr &video);
    // Removes the photo or video with that relative path, also one added since the screen opened;
    // false when the survey lists none.
    bool removeMediaFile(const QString &relativePath);

private:
    QVector<SurveyPhotoPtr> photos() const;
    QVector<SurveyVideoPtr> videos() const;

    QString m_basePath;
    std::shared_ptr<CSurveyMediaChangeSet> m_changeSet;
    SurveyPtr m_survey;
    int m_photoCount = 0;
    int m_videoCount = 0;
    QVector<int> m_photoStates;
    QVector<int> m_videoStates;
};
