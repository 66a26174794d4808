#pragma once

#include "projecttypes.h"
#include "runtime/projectpointers.h"

#include <QDateTime>
#include <QGeoCoordinate>
#include <QMetaType>
#include <QMutex>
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

// The camera file a medium came from: its name on the camera (which may differ from the name the
// survey lists it by), and, once downloaded, the file's size and its time exactly as the camera
// gave it (text without a zone, so that a change of the tablet's time zone does not move it).
// Whether a camera file is on the tablet is decided by this, not by the tablet file, which the
// program may have stamped or edited since.
struct CCameraOrigin
{
    QString name;
    qint64 size = -1;
    QString time;

    bool isEmpty() const { return name.isEmpty(); }
    bool isDownloaded() const { return !name.isEmpty() && size >= 0; }
    bool operator==(const CCameraOrigin &other) const
    {
        return name == other.name && size == other.size && time == other.time;
    }
    bool operator!=(const CCameraOrigin &other) const { return !(*this == other); }
};

// A record's camera origin: written by the GUI thread after a download while the project worker
// writes the record out, so it is read, written and copied under its own lock.
class CLockedCameraOrigin
{
public:
    CLockedCameraOrigin() = default;
    CLockedCameraOrigin(const CLockedCameraOrigin &other) : m_origin(other.get()) {}
    CLockedCameraOrigin &operator=(const CLockedCameraOrigin &other)
    {
        if (this != &other)
            set(other.get());
        return *this;
    }

    CCameraOrigin get() const
    {
        QMutexLocker locker(&m_lock);
        return m_origin;
    }
    void set(const CCameraOrigin &origin)
    {
        QMutexLocker locker(&m_lock);
        m_origin = origin;
    }

private:
    mutable QMutex m_lock;
    CCameraOrigin m_origin;
};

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
    CCameraOrigin cameraOrigin() const { return m_origin.get(); }
    void setCameraOrigin(const CCameraOrigin &origin) { m_origin.set(origin); }

private:
    QString m_path;
    QString m_comment;
    double m_longitude;
    double m_latitude;
    double m_altitude;
    CLockedCameraOrigin m_origin;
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
    CCameraOrigin cameraOrigin() const { return m_origin.get(); }
    void setCameraOrigin(const CCameraOrigin &origin) { m_origin.set(origin); }

private:
    QString m_path;
    QString m_comment;
    CLockedCameraOrigin m_origin;
};

// One survey: a pipe section, a lateral or a manhole, with the media filed into it.
// Copies share the photo and video records with the original. The GUI thread edits and reads a
// survey while the project worker files media into it and writes it out, so every field is read
// and written under the survey's own lock.
class CSurvey
{
public:
    CSurvey();
    CSurvey(const QUuid &id, const QVector<SurveyPhotoPtr> &photos, const QVector<SurveyVideoPtr> &videos,
            const QString &manholeName, const QString &upstreamManhole, const QString &downstreamManhole,
            const QString &legName, const QString &operatorName, const QString &comment, const QDateTime &date,
            double inspectedLength, int type, int direction);
    CSurvey(const CSurvey &other);
    CSurvey &operator=(const CSurvey &other);

    QUuid id() const;
    QVector<SurveyPhotoPtr> photos() const;
    void setPhotos(const QVector<SurveyPhotoPtr> &photos);
    QVector<SurveyVideoPtr> videos() const;
    void setVideos(const QVector<SurveyVideoPtr> &videos);
    QString manholeName() const;
    void setManholeName(const QString &name);
    QString upstreamManhole() const;
    void setUpstreamManhole(const QString &name);
    QString downstreamManhole() const;
    void setDownstreamManhole(const QString &name);
    QString legName() const;
    void setLegName(const QString &name);
    QString operatorName() const;
    void setOperatorName(const QString &name);
    QString comment() const;
    void setComment(const QString &comment);
    QDateTime date() const;
    void setDate(const QDateTime &date);
    double inspectedLength() const;
    void setInspectedLength(double length);
    int type() const;
    void setType(int type);
    int direction() const;
    void setDirection(int direction);

    void addPhoto(const SurveyPhotoPtr &photo);
    void addVideo(const SurveyVideoPtr &video);
    void removePhoto(const SurveyPhotoPtr &photo);
    void removeVideo(const SurveyVideoPtr &video);

    // Compares the editable properties with an unedited copy; id and media are not compared.
    bool isEqual(const CSurvey &other) const;

private:
    // The fields without the lock, for copying.
    struct Fields
    {
        QUuid id;
        QVector<SurveyPhotoPtr> photos;
        QVector<SurveyVideoPtr> videos;
        QString manholeName;
        QString upstreamManhole;
        QString downstreamManhole;
        QString legName;
        QString operatorName;
        QString comment;
        QDateTime date;
        double inspectedLength;
        int type;
        int direction;
    };
    Fields fields() const;

    mutable QMutex m_mutex;
    Fields m_fields;
};

// One project of the local project store. The survey list is replaced by the project worker while
// the screens read it on the GUI thread, so every field is read and written under the project's lock.
class CSurveyProject
{
public:
    CSurveyProject(const QString &name, const QString &localeCode, int distanceUnit);
    CSurveyProject(const QUuid &id, const QVector<SurveyPtr> &surveys, const QString &name,
                   const QString &description, const QString &localeCode, const QDateTime &date, int distanceUnit);
    CSurveyProject(const CSurveyProject &) = delete;
    CSurveyProject &operator=(const CSurveyProject &) = delete;

    QUuid id() const;
    QVector<SurveyPtr> surveys() const;
    void setSurveys(const QVector<SurveyPtr> &surveys);
    QString name() const;
    QString description() const;
    void setDescription(const QString &description);
    QString localeCode() const;
    void setLocaleCode(const QString &code);
    QDateTime date() const;
    void setDate(const QDateTime &date);
    int distanceUnit() const;
    void setDistanceUnit(int unit);

    // A renamed project is another project to the cloud service: it gets a new random id.
    void rename(const QString &newName);

    void addSurvey(const SurveyPtr &survey);
    void removeSurvey(const SurveyPtr &survey);

    // The id a project without a stored id gets, the same on every load.
    static QUuid projectIdFromName(const QString &name);

private:
    mutable QMutex m_mutex;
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
// Whether a photo or video of the project has that file name, or came from a camera file of that name.
bool projectHasMediaFile(const SurveyProjectPtr &project, const QString &fileName);
// The name a second file of one name gets beside the first: IMG_0004.JPG, 1 -> IMG_0004_1.JPG.
QString numberedFileName(const QString &name, int number);

// True for "Photos/<name>" or "Videos/<name>" where the name is a plain file name, so that the
// project folder followed by the path always stays inside that folder.
bool isProjectMediaPath(const QString &relativePath);
