#pragma once

#include "surveyproject.h"

#include <QMetaType>
#include <QVector>

#include <memory>
#include <unordered_map>

// The edits one screen makes to the open project, handed to the project worker in one request.
class CAbstractChangeSet
{
public:
    enum Type {
        TypeSurveys = 1,
        TypeSurveyMedia = 2,
    };

    explicit CAbstractChangeSet(const SurveyProjectPtr &project);
    virtual ~CAbstractChangeSet();
    virtual int type() const = 0;

    SurveyProjectPtr project() const { return m_project; }

private:
    const SurveyProjectPtr m_project;
};

using AbstractChangeSetPtr = std::shared_ptr<CAbstractChangeSet>;
Q_DECLARE_METATYPE(AbstractChangeSetPtr)

// Creation, deletion and property edits of surveys. Properties are edited in place on the project's
// surveys; an unedited copy taken before the first edit allows discarding them.
class CSurveyChangeSet : public CAbstractChangeSet
{
public:
    explicit CSurveyChangeSet(const SurveyProjectPtr &project);
    int type() const override { return TypeSurveys; }

    QVector<SurveyPtr> surveys() const { return m_surveys; }
    QVector<SurveyPtr> deletedSurveys() const { return m_deletedSurveys; }
    QVector<SurveyPtr> createdSurveys() const { return m_createdSurveys; }

    SurveyPtr createSurvey();
    void deleteSurvey(const SurveyPtr &survey);
    void beginSurveyEdit(const SurveyPtr &survey);
    void discardChanges();
    void dropUnchangedEdits();

    // The unedited copy kept for a survey; null when there is none.
    SurveyPtr uneditedCopy(const SurveyPtr &survey) const;
    int editedSurveyCount() const { return static_cast<int>(m_uneditedCopies.size()); }

private:
    QVector<SurveyPtr> m_surveys;
    QVector<SurveyPtr> m_deletedSurveys;
    QVector<SurveyPtr> m_createdSurveys;
    std::unordered_map<SurveyPtr, SurveyPtr> m_uneditedCopies;
};

// Photos and videos added to and removed from surveys. The edits are made on the set's own copies
// of the surveys and reach the project only when the worker applies the set.
class CSurveyMediaChangeSet : public CAbstractChangeSet
{
public:
    explicit CSurveyMediaChangeSet(const SurveyProjectPtr &project);
    int type() const override { return TypeSurveyMedia; }

    SurveyPtr editableSurvey(const SurveyPtr &survey);
    SurveyPtr effectiveSurvey(const SurveyPtr &survey) const;
    QVector<SurveyPhotoPtr> surveyPhotos(const SurveyPtr &survey) const;
    QVector<SurveyVideoPtr> surveyVideos(const SurveyPtr &survey) const;

    SurveyPhotoPtr addPhoto(const SurveyPtr &survey);
    SurveyVideoPtr addVideo(const SurveyPtr &survey);
    void removePhoto(const SurveyPtr &survey, const SurveyPhotoPtr &photo);
    void removeVideo(const SurveyPtr &survey, const SurveyVideoPtr &video);

    QVector<SurveyPhotoPtr> addedPhotos() const { return m_addedPhotos; }
    QVector<SurveyVideoPtr> addedVideos() const { return m_addedVideos; }
    QVector<SurveyPhotoPtr> removedPhotos() const { return m_removedPhotos; }
    QVector<SurveyVideoPtr> removedVideos() const { return m_removedVideos; }

    void clearMediaChanges();
    void commitEditedSurveys();

private:
    QVector<SurveyPhotoPtr> m_addedPhotos;
    QVector<SurveyVideoPtr> m_addedVideos;
    QVector<SurveyPhotoPtr> m_removedPhotos;
    QVector<SurveyVideoPtr> m_removedVideos;
    std::unordered_map<SurveyPtr, SurveyPtr> m_editedCopies;
};
