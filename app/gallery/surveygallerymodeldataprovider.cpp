/*
 * Answers a gallery model's questions about rows by laying the videos and then the photos of a
 * survey end to end, so a photo's row is its index plus the video count. The media themselves are
 * asked from the change set on each call, while the two counts and the two state lists are kept
 * here and must change together with the set. Changes to the rows are therefore wrapped in the
 * begin and end calls of the base class. The model id is ignored throughout.
 */
#include "surveygallerymodeldataprovider.h"

#include "files/filesystemhelpers.h"
#include "files/mediafiles.h"

namespace {

// One state per item, whatever the caller handed over; an item without one is not available.
QVector<int> fittedStates(QVector<int> states, int count)
{
    // For 3 items, 5 states are cut to 3, and a single state is followed by 2 that say not
    // available.
    if (states.size() > count)
        states.resize(count);
    while (states.size() < count)
        states.append(GalleryTypes::FileStateNotAvailable);
    return states;
}

} // namespace

CSurveyGalleryModelDataProvider::CSurveyGalleryModelDataProvider() = default;

QVector<SurveyPhotoPtr> CSurveyGalleryModelDataProvider::photos() const
{
    return m_changeSet && m_survey ? m_changeSet->surveyPhotos(m_survey) : QVector<SurveyPhotoPtr>();
}

QVector<SurveyVideoPtr> CSurveyGalleryModelDataProvider::videos() const
{
    return m_changeSet && m_survey ? m_changeSet->surveyVideos(m_survey) : QVector<SurveyVideoPtr>();
}

int CSurveyGalleryModelDataProvider::count(int) const
{
    return m_photoCount + m_videoCount;
}

QString CSurveyGalleryModelDataProvider::mediaPath(int row) const
{
    if (row < 0)
        return QString();
    // With 2 videos, row 1 is video 1 and row 3 is photo 1. A row past the end gets a null pointer
    // from value() and so an empty path.
    if (row < m_videoCount) {
        const SurveyVideoPtr video = videos().value(row);
        return video ? video->path() : QString();
    }
    const SurveyPhotoPtr photo = photos().value(row - m_videoCount);
    return photo ? photo->path() : QString();
}

QUrl CSurveyGalleryModelDataProvider::fileUrl(int, int row) const
{
    const QString path = mediaPath(row);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_basePath + path);
}

QString CSurveyGalleryModelDataProvider::fileName(int, int row) const
{
    return fileNameFromPath(mediaPath(row));
}

GalleryTypes::FileType CSurveyGalleryModelDataProvider::fileType(int, int row) const
{
    if (row < 0 || row >= count(-1))
        return GalleryTypes::FileTypeInvalid;
    return row < m_videoCount ? GalleryTypes::FileTypeVideo : GalleryTypes::FileTypePhoto;
}

GalleryTypes::FileState CSurveyGalleryModelDataProvider::fileState(int, int row) const
{
    // A negative row counts as a video row and falls back to not available, as does a row past the
    // end.
    const int state = row < m_videoCount ? m_videoStates.value(row, GalleryTypes::FileStateNotAvailable)
                                         : m_photoStates.value(row - m_videoCount, GalleryTypes::FileStateNotAvailable);
    return GalleryTypes::FileState(state);
}

void CSurveyGalleryModelDataProvider::setBasePath(const QString &path)
{
    if (path == m_basePath)
        return;
    // The base path is part of each file URL, so the models are reset though the rows stay the
    // same.
    beginResetModels();
    m_basePath = path;
    endResetModels();
}

void CSurveyGalleryModelDataProvider::setMediaSource(const std::shared_ptr<CSurveyMediaChangeSet> &changeSet,
                                                     const SurveyPtr &survey, const QVector<int> &photoStates,
                                                     const QVector<int> &videoStates)
{
    beginResetModels();
    // Set before the counts are taken, because photos() and videos() read both members.
    m_changeSet = changeSet;
    m_survey = survey;
    if (m_changeSet && m_survey) {
        m_photoCount = photos().size();
        m_videoCount = videos().size();
        m_photoStates = fittedStates(photoStates, m_photoCount);
        m_videoStates = fittedStates(videoStates, m_videoCount);
    } else {
        m_photoCount = 0;
        m_videoCount = 0;
        m_photoStates.clear();
        m_videoStates.clear();
    }
    endResetModels();
}

void CSurveyGalleryModelDataProvider::setFileStates(const QVector<int> &photoStates, const QVector<int> &videoStates)
{
    // A list of another length was made for other rows, and taking it would give items the wrong
    // states.
    if (photoStates.size() != m_photoStates.size() || videoStates.size() != m_videoStates.size())
        return;
    m_photoStates = photoStates;
    m_videoStates = videoStates;
    notifyAllDataChanged();
}

int CSurveyGalleryModelDataProvider::photoIndexOfRow(int row) const
{
    return row >= m_videoCount ? row - m_videoCount : -1;
}

int CSurveyGalleryModelDataProvider::rowOfPhotoIndex(int index) const
{
    return index + m_videoCount;
}

QVector<SurveyPhotoPtr> CSurveyGalleryModelDataProvider::selectedPhotos(const QSet<int> &rows) const
{
    const QVector<SurveyPhotoPtr> list = photos();
    QVector<SurveyPhotoPtr> result;
    // A set has no fixed order, so neither has the result.
    for (int row : rows) {
        const int index = row - m_videoCount;
        if (row >= m_videoCount && index < list.size())
            result.append(list.at(index));
    }
    return result;
}

QVector<SurveyVideoPtr> CSurveyGalleryModelDataProvider::selectedVideos(const QSet<int> &rows) const
{
    const QVector<SurveyVideoPtr> list = videos();
    QVector<SurveyVideoPtr> result;
    for (int row : rows) {
        if (row >= 0 && row < m_videoCount && row < list.size())
            result.append(list.at(row));
    }
    return result;
}

void CSurveyGalleryModelDataProvider::addPhoto(const QString &relativePath)
{
    if (!m_survey || !m_changeSet)
        return;
    // The new row is the last one: row 5 with 2 videos and 3 photos. The state is appended to
    // match, which relies on the change set listing the new photo last.
    beginInsertRow(m_videoCount + m_photoCount);
    if (const SurveyPhotoPtr photo = m_changeSet->addPhoto(m_survey))
        photo->setPath(relativePath);
    m_photoStates.append(GalleryTypes::FileStateStoredLocally);
    ++m_photoCount;
    endInsertRows();
}

void CSurveyGalleryModelDataProvider::removePhoto(const SurveyPhotoPtr &photo)
{
    if (!m_survey || !m_changeSet)
        return;
    const int index = photos().indexOf(photo);
    if (index < 0)
        return;
    // The index is found before the set changes, and the state at the same index goes with the
    // photo, so later states stay with their items.
    beginRemoveRow(m_videoCount + index);
    m_changeSet->removePhoto(m_survey, photo);
    m_photoStates.remove(index);
    --m_photoCount;
    endRemoveRows();
}

void CSurveyGalleryModelDataProvider::removeVideo(const SurveyVideoPtr &video)
{
    if (!m_survey || !m_changeSet)
        return;
    const int index = videos().indexOf(video);
    if (index < 0)
        return;
    beginRemoveRow(index);
    m_changeSet->removeVideo(m_survey, video);
    m_videoStates.remove(index);
    // Photo rows start at this count, so each of them becomes one lower.
    --m_videoCount;
    endRemoveRows();
}

bool CSurveyGalleryModelDataProvider::removeMediaFile(const QString &relativePath)
{
    if (!m_survey || !m_changeSet || relativePath.isEmpty())
        return false;
    // Searched in what the gallery shows, so a photo taken from a video a moment ago is found too.
    if (isPhotoFile(relativePath)) {
        // The loop runs over the list photos() returned, and it ends right after the removal, so
        // no outdated entry is looked at.
        for (const SurveyPhotoPtr &photo : photos()) {
            if (photo->path() == relativePath) {
                removePhoto(photo);
                return true;
            }
        }
        return false;
    }
    for (const SurveyVideoPtr &video : videos()) {
        if (video->path() == relativePath) {
            removeVideo(video);
            return true;
        }
    }
    return false;
}
