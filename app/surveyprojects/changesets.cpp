/*
 * Records survey edits against an open project in two different ways. CSurveyChangeSet lets the
 * project's own surveys be edited in place and keeps a copy from before the edit to restore from.
 * CSurveyMediaChangeSet leaves the project's surveys alone, puts photos and videos into copies,
 * and merges them back in commitEditedSurveys. Call beginSurveyEdit before a survey's first
 * property change, and commitEditedSurveys before clearMediaChanges, because the merge needs the
 * removed lists.
 */
#include "changesets.h"

CAbstractChangeSet::CAbstractChangeSet(const SurveyProjectPtr &project)
    : m_project(project)
{
}

CAbstractChangeSet::~CAbstractChangeSet() = default;

CSurveyChangeSet::CSurveyChangeSet(const SurveyProjectPtr &project)
    : CAbstractChangeSet(project)
{
    // The set keeps its own list, so creating or deleting here leaves the project's list as it
    // was; without a project it starts empty.
    if (project)
        m_surveys = project->surveys();
}

SurveyPtr CSurveyChangeSet::createSurvey()
{
    auto survey = std::make_shared<CSurvey>();
    m_createdSurveys.append(survey);
    m_surveys.append(survey);
    return survey;
}

void CSurveyChangeSet::deleteSurvey(const SurveyPtr &survey)
{
    // A survey created in this set is only withdrawn from the created list, so it is not reported
    // as a deletion.
    const int created = m_createdSurveys.indexOf(survey);
    if (created >= 0)
        m_createdSurveys.remove(created);
    else
        m_deletedSurveys.append(survey);
    const int index = m_surveys.indexOf(survey);
    if (index >= 0)
        m_surveys.remove(index);
}

void CSurveyChangeSet::beginSurveyEdit(const SurveyPtr &survey)
{
    // A second copy would capture values already edited, and discardChanges would then restore
    // those. Created surveys have no earlier state to return to.
    if (!survey || m_createdSurveys.contains(survey) || m_uneditedCopies.count(survey) > 0)
        return;
    m_uneditedCopies.emplace(survey, std::make_shared<CSurvey>(*survey));
}

void CSurveyChangeSet::discardChanges()
{
    // Values are written back into the same objects, since the project holds these pointers. The
    // created and deleted lists are not reverted.
    for (const auto &entry : m_uneditedCopies) {
        CSurvey &survey = *entry.first;
        const CSurvey &copy = *entry.second;
        survey.setType(copy.type());
        survey.setManholeName(copy.manholeName());
        survey.setUpstreamManhole(copy.upstreamManhole());
        survey.setDownstreamManhole(copy.downstreamManhole());
        survey.setDirection(copy.direction());
        survey.setOperatorName(copy.operatorName());
        survey.setInspectedLength(copy.inspectedLength());
        survey.setComment(copy.comment());
        survey.setLegName(copy.legName());
        survey.setDate(copy.date());
    }
}

void CSurveyChangeSet::dropUnchangedEdits()
{
    // erase returns the next entry, so the iterator is advanced by hand only when an entry stays.
    // editedSurveyCount then covers just the surveys that differ from their copy.
    for (auto it = m_uneditedCopies.begin(); it != m_uneditedCopies.end();) {
        if (it->first->isEqual(*it->second))
            it = m_uneditedCopies.erase(it);
        else
            ++it;
    }
}

SurveyPtr CSurveyChangeSet::uneditedCopy(const SurveyPtr &survey) const
{
    const auto it = m_uneditedCopies.find(survey);
    return it == m_uneditedCopies.end() ? SurveyPtr() : it->second;
}

CSurveyMediaChangeSet::CSurveyMediaChangeSet(const SurveyProjectPtr &project)
    : CAbstractChangeSet(project)
{
}

SurveyPtr CSurveyMediaChangeSet::editableSurvey(const SurveyPtr &survey)
{
    if (!survey)
        return SurveyPtr();
    auto it = m_editedCopies.find(survey);
    if (it == m_editedCopies.end())
        it = m_editedCopies.emplace(survey, std::make_shared<CSurvey>(*survey)).first;
    return it->second;
}

SurveyPtr CSurveyMediaChangeSet::effectiveSurvey(const SurveyPtr &survey) const
{
    // Reading must not create a copy, so an untouched survey is returned itself, and null stays
    // null.
    const auto it = m_editedCopies.find(survey);
    return it == m_editedCopies.end() ? survey : it->second;
}

QVector<SurveyPhotoPtr> CSurveyMediaChangeSet::surveyPhotos(const SurveyPtr &survey) const
{
    const SurveyPtr effective = effectiveSurvey(survey);
    return effective ? effective->photos() : QVector<SurveyPhotoPtr>();
}

QVector<SurveyVideoPtr> CSurveyMediaChangeSet::surveyVideos(const SurveyPtr &survey) const
{
    const SurveyPtr effective = effectiveSurvey(survey);
    return effective ? effective->videos() : QVector<SurveyVideoPtr>();
}

SurveyPhotoPtr CSurveyMediaChangeSet::addPhoto(const SurveyPtr &survey)
{
    const SurveyPtr copy = editableSurvey(survey);
    if (!copy)
        return SurveyPhotoPtr();
    auto photo = std::make_shared<CSurveyPhoto>();
    copy->addPhoto(photo);
    m_addedPhotos.append(photo);
    return photo;
}

SurveyVideoPtr CSurveyMediaChangeSet::addVideo(const SurveyPtr &survey)
{
    const SurveyPtr copy = editableSurvey(survey);
    if (!copy)
        return SurveyVideoPtr();
    auto video = std::make_shared<CSurveyVideo>();
    copy->addVideo(video);
    m_addedVideos.append(video);
    return video;
}

void CSurveyMediaChangeSet::removePhoto(const SurveyPtr &survey, const SurveyPhotoPtr &photo)
{
    const SurveyPtr copy = editableSurvey(survey);
    if (!copy)
        return;
    copy->removePhoto(photo);
    // The project's survey may still list this photo; without this record mergedList would bring
    // it back.
    m_removedPhotos.append(photo);
}

void CSurveyMediaChangeSet::removeVideo(const SurveyPtr &survey, const SurveyVideoPtr &video)
{
    const SurveyPtr copy = editableSurvey(survey);
    if (!copy)
        return;
    copy->removeVideo(video);
    m_removedVideos.append(video);
}

void CSurveyMediaChangeSet::clearMediaChanges()
{
    m_addedPhotos.clear();
    m_addedVideos.clear();
    m_removedPhotos.clear();
    m_removedVideos.clear();
}

namespace {

// The copy's list, followed by the media that were filed into the project's survey after the copy
// was taken (a capture while the gallery was open): replacing the list outright would drop them.
template<typename T>
QVector<std::shared_ptr<T>> mergedList(const QVector<std::shared_ptr<T>> &copyList,
                                       const QVector<std::shared_ptr<T>> &projectList,
                                       const QVector<std::shared_ptr<T>> &removed)
{
    // With copy [a, c], project [a, b, c, d] and removed [b], the result is [a, c, d]: b stays out
    // and the later d is kept.
    QVector<std::shared_ptr<T>> result = copyList;
    for (const auto &item : projectList) {
        if (!copyList.contains(item) && !removed.contains(item))
            result.append(item);
    }
    return result;
}

} // namespace

void CSurveyMediaChangeSet::commitEditedSurveys()
{
    // Only the photo and video lists are carried over; other properties changed on a copy do not
    // reach the project's survey.
    for (const auto &entry : m_editedCopies) {
        CSurvey &survey = *entry.first;
        const CSurvey &copy = *entry.second;
        survey.setPhotos(mergedList(copy.photos(), survey.photos(), m_removedPhotos));
        survey.setVideos(mergedList(copy.videos(), survey.videos(), m_removedVideos));
    }
}
