#pragma once

#include "projecttypes.h"
#include "runtime/projectpointers.h"

#include <QDateTime>
#include <QGeoCoordinate>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVector>

#include <memory>

// SurveyProjectPtr, SurveyPtr, ManholeList and ManholeListPtr come with the shell's runtime data.
class CSurveyPhoto;
class CSurveyVideo;

using SurveyPhotoPtr = std::shared_ptr<CSurveyPhoto>;
using SurveyVideoPtr = std::shared_ptr<CSurveyVideo>;

// One photo filed into a survey. The path is relative to the project folder ("Photos/<name>").
class CSurveyPhoto
{
public:
    CSurveyPhoto();
    CSurveyPhoto(const QString &path, const QString &comment, double longitude, double latitude, double altitude);

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }
    double longitude() const { return m_longitude; }
    void setLongitude(double value) { m_longitude = value; }
    double latitude() const { return m_latitude; }
    void setLatitude(double value) { m_latitude = value; }
    double altitude() const { return m_altitude; }
    void setAltitude(double value) { m_altitude = value; }

private:
    QString m_path;
    QString m_comment;
    double m_longitude;
    double m_latitude;
    double m_altitude;
};

// One video filed into a survey. The path is relative to the project folder ("Videos/<name>").
class CSurveyVideo
{
public:
    CSurveyVideo() = default;
    CSurveyVideo(const QString &path, const QString &comment);

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }

private:
    QString m_path;
    QString m_comment;
};

// One survey: a pipe section, a lateral or a manhole, with the media filed into it.
// Copies share the photo and video records with the original.
class CSurvey
{
public:
    CSurvey();
    CSurvey(const QUuid &id, const QVector<SurveyPhotoPtr> &photos, const QVector<SurveyVideoPtr> &videos,
            const QString &manholeName, const QString &upstreamManhole, const QString &downstreamManhole,
            const QString &legName, const QString &operatorName, const QString &comment, const QDateTime &date,
            double inspectedLength, int type, int direction);

    QUuid id() const { return m_id; }
    QVector<SurveyPhotoPtr> photos() const { return m_photos; }
    void setPhotos(const QVector<SurveyPhotoPtr> &photos) { m_photos = photos; }
    QVector<SurveyVideoPtr> videos() const { return m_videos; }
    void setVideos(const QVector<SurveyVideoPtr> &videos) { m_videos = videos; }
    QString manholeName() const { return m_manholeName; }
    void setManholeName(const QString &name) { m_manholeName = name; }
    QString upstreamManhole() const { return m_upstreamManhole; }
    void setUpstreamManhole(const QString &name) { m_upstreamManhole = name; }
    QString downstreamManhole() const { return m_downstreamManhole; }
    void setDownstreamManhole(const QString &name) { m_downstreamManhole = name; }
    QString legName() const { return m_legName; }
    void setLegName(const QString &name) { m_legName = name; }
    QString operatorName() const { return m_operatorName; }
    void setOperatorName(const QString &name) { m_operatorName = name; }
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date) { m_date = date; }
    double inspectedLength() const { return m_inspectedLength; }
    void setInspectedLength(double length) { m_inspectedLength = length; }
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    int direction() const { return m_direction; }
    void setDirection(int direction) { m_direction = direction; }

    void addPhoto(const SurveyPhotoPtr &photo);
    void addVideo(const SurveyVideoPtr &video);
    void removePhoto(const SurveyPhotoPtr &photo);
    void removeVideo(const SurveyVideoPtr &video);

    // Compares the editable properties with an unedited copy; id and media are not compared.
    bool isEqual(const CSurvey &other) const;

private:
    QUuid m_id;
    QVector<SurveyPhotoPtr> m_photos;
    QVector<SurveyVideoPtr> m_videos;
    QString m_manholeName;
    QString m_upstreamManhole;
    QString m_downstreamManhole;
    QString m_legName;
    QString m_operatorName;
    QString m_comment;
    QDateTime m_date;
    double m_inspectedLength;
    int m_type;
    int m_direction;
};

// One project of the local project store.
class CSurveyProject
{
public:
    CSurveyProject(const QString &name, const QString &localeCode, int distanceUnit);
    CSurveyProject(const QUuid &id, const QVector<SurveyPtr> &surveys, const QString &name,
                   const QString &description, const QString &localeCode, const QDateTime &date, int distanceUnit);

    QUuid id() const { return m_id; }
    QVector<SurveyPtr> surveys() const { return m_surveys; }
    void setSurveys(const QVector<SurveyPtr> &surveys) { m_surveys = surveys; }
    QString name() const { return m_name; }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    QString localeCode() const { return m_localeCode; }
    void setLocaleCode(const QString &code) { m_localeCode = code; }
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date) { m_date = date; }
    int distanceUnit() const { return m_distanceUnit; }
    void setDistanceUnit(int unit) { m_distanceUnit = unit; }

    // A renamed project is another project to the cloud service: it gets a new random id.
    void rename(const QString &newName);

    void addSurvey(const SurveyPtr &survey);
    void removeSurvey(const SurveyPtr &survey);

    // The id a project without a stored id gets, the same on every load.
    static QUuid projectIdFromName(const QString &name);

private:
    QUuid m_id;
    QVector<SurveyPtr> m_surveys;
    QString m_name;
    QString m_description;
    QString m_localeCode;
    QDateTime m_date;
    int m_distanceUnit;
};

// One manhole of a project's manhole list.
class CGeoManhole
{
public:
    CGeoManhole() = default;
    CGeoManhole(const QString &name, const QGeoCoordinate &coordinate);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QGeoCoordinate coordinate() const { return m_coordinate; }
    void setCoordinate(const QGeoCoordinate &coordinate) { m_coordinate = coordinate; }

private:
    QString m_name;
    QGeoCoordinate m_coordinate;
};

Q_DECLARE_METATYPE(SurveyPhotoPtr)
Q_DECLARE_METATYPE(SurveyVideoPtr)
Q_DECLARE_METATYPE(CGeoManhole)

QString surveyDisplayName(const SurveyPtr &survey);
QString surveyDirectionArrow(int direction);
SurveyPtr latestSurvey(const SurveyProjectPtr &project);
SurveyPhotoPtr findSurveyPhotoByFileName(const SurveyPtr &survey, const QString &fileName);
SurveyPhotoPtr findSurveyPhotoByPath(const SurveyPtr &survey, const QString &relativePath);
SurveyVideoPtr findSurveyVideoByFileName(const SurveyPtr &survey, const QString &fileName);
SurveyVideoPtr findSurveyVideoByPath(const SurveyPtr &survey, const QString &relativePath);
QStringList projectMediaFilePaths(const SurveyProjectPtr &project, const QString &folderPrefix);
bool projectHasMediaFile(const SurveyProjectPtr &project, const QString &fileName);

// True for "Photos/<name>" or "Videos/<name>" where the name is a plain file name, so that the
// project folder followed by the path always stays inside that folder.
bool isProjectMediaPath(const QString &relativePath);
