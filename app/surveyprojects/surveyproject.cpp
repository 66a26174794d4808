#include "surveyproject.h"

#include "corehelpers.h"
#include "runtime/appruntimedata.h"

#include <QCryptographicHash>

#include <cmath>
#include <limits>

namespace {

constexpr double NotSet = std::numeric_limits<double>::quiet_NaN();

// The shell's runtime data cannot see inside a project; it lists the surveys through this.
// Installed with the records themselves, so that every program holding a project has it.
const bool SurveyListAccessorInstalled = [] {
    CAppRuntimeData::setSurveyListAccessor([](const CSurveyProject &project) { return project.surveys(); });
    return true;
}();

template<typename T>
void removeFirst(QVector<std::shared_ptr<T>> &list, const std::shared_ptr<T> &item)
{
    const int index = list.indexOf(item);
    if (index >= 0)
        list.remove(index);
}

} // namespace

CSurveyPhoto::CSurveyPhoto()
    : m_longitude(NotSet)
    , m_latitude(NotSet)
    , m_altitude(NotSet)
{
}

CSurveyPhoto::CSurveyPhoto(const QString &path, const QString &comment, double longitude, double latitude,
                           double altitude)
    : m_path(path)
    , m_comment(comment)
    , m_longitude(longitude)
    , m_latitude(latitude)
    , m_altitude(altitude)
{
}

CSurveyVideo::CSurveyVideo(const QString &path, const QString &comment)
    : m_path(path)
    , m_comment(comment)
{
}

CSurvey::CSurvey()
    : m_id(QUuid::createUuid())
    , m_date(QDateTime::currentDateTimeUtc())
    , m_inspectedLength(NotSet)
    , m_type(ProjectTypes::SurveyTypeSection)
    , m_direction(ProjectTypes::SurveyDirectionInFlow)
{
}

CSurvey::CSurvey(const QUuid &id, const QVector<SurveyPhotoPtr> &photos, const QVector<SurveyVideoPtr> &videos,
                 const QString &manholeName, const QString &upstreamManhole, const QString &downstreamManhole,
                 const QString &legName, const QString &operatorName, const QString &comment, const QDateTime &date,
                 double inspectedLength, int type, int direction)
    : m_id(id)
    , m_photos(photos)
    , m_videos(videos)
    , m_manholeName(manholeName)
    , m_upstreamManhole(upstreamManhole)
    , m_downstreamManhole(downstreamManhole)
    , m_legName(legName)
    , m_operatorName(operatorName)
    , m_comment(comment)
    , m_date(date)
    , m_inspectedLength(inspectedLength)
    , m_type(type)
    , m_direction(direction)
{
}

void CSurvey::addPhoto(const SurveyPhotoPtr &photo)
{
    m_photos.append(photo);
}

void CSurvey::addVideo(const SurveyVideoPtr &video)
{
    m_videos.append(video);
}

void CSurvey::removePhoto(const SurveyPhotoPtr &photo)
{
    removeFirst(m_photos, photo);
}

void CSurvey::removeVideo(const SurveyVideoPtr &video)
{
    removeFirst(m_videos, video);
}

bool CSurvey::isEqual(const CSurvey &other) const
{
    const double a = m_inspectedLength;
    const double b = other.m_inspectedLength;
    const bool lengthsEqual = std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
    return m_direction == other.m_direction && m_downstreamManhole == other.m_downstreamManhole
        && m_date == other.m_date && m_legName == other.m_legName && m_operatorName == other.m_operatorName
        && m_type == other.m_type && m_upstreamManhole == other.m_upstreamManhole
        && m_manholeName == other.m_manholeName && m_comment == other.m_comment && lengthsEqual;
}

CSurveyProject::CSurveyProject(const QString &name, const QString &localeCode, int distanceUnit)
    : m_id(QUuid::createUuid())
    , m_name(name)
    , m_localeCode(localeCode)
    , m_date(QDateTime::currentDateTimeUtc())
    , m_distanceUnit(distanceUnit)
{
}

CSurveyProject::CSurveyProject(const QUuid &id, const QVector<SurveyPtr> &surveys, const QString &name,
                               const QString &description, const QString &localeCode, const QDateTime &date,
                               int distanceUnit)
    : m_id(id.isNull() ? projectIdFromName(name) : id)
    , m_surveys(surveys)
    , m_name(name)
    , m_description(description)
    , m_localeCode(localeCode)
    , m_date(date)
    , m_distanceUnit(distanceUnit)
{
}

void CSurveyProject::rename(const QString &newName)
{
    m_name = newName;
    m_id = QUuid::createUuid();
}

void CSurveyProject::addSurvey(const SurveyPtr &survey)
{
    m_surveys.append(survey);
}

void CSurveyProject::removeSurvey(const SurveyPtr &survey)
{
    removeFirst(m_surveys, survey);
}

QUuid CSurveyProject::projectIdFromName(const QString &name)
{
    // The digest is taken of the hexadecimal text, not of the bytes; stored files depend on it.
    const QByteArray hexText = name.toUtf8().toHex();
    const QByteArray digest = QCryptographicHash::hash(hexText, QCryptographicHash::Md5);
    return QUuid::fromRfc4122(digest);
}

CGeoManhole::CGeoManhole(const QString &name, const QGeoCoordinate &coordinate)
    : m_name(name)
    , m_coordinate(coordinate)
{
}

QString surveyDirectionArrow(int direction)
{
    switch (direction) {
    case ProjectTypes::SurveyDirectionInFlow:
        return QStringLiteral(" -> ");
    case ProjectTypes::SurveyDirectionAgainstFlow:
        return QStringLiteral(" <- ");
    default:
        return QStringLiteral(" <?> ");
    }
}

QString surveyDisplayName(const SurveyPtr &survey)
{
    if (!survey)
        return QString();
    if (survey->type() == ProjectTypes::SurveyTypeManhole) {
        if (!survey->manholeName().isEmpty())
            return survey->manholeName();
    } else if (!survey->upstreamManhole().isEmpty() && !survey->downstreamManhole().isEmpty()) {
        return survey->upstreamManhole() + surveyDirectionArrow(survey->direction()) + survey->downstreamManhole();
    }
    return translatedTermText(QStringLiteral("UnspecifiedSurvey"), QStringLiteral("Unspecified Survey"));
}

SurveyPtr latestSurvey(const SurveyProjectPtr &project)
{
    if (!project)
        return SurveyPtr();
    SurveyPtr best;
    for (const SurveyPtr &survey : project->surveys()) {
        if (!best || survey->date() > best->date())
            best = survey;
    }
    return best;
}

SurveyPhotoPtr findSurveyPhotoByFileName(const SurveyPtr &survey, const QString &fileName)
{
    if (!survey)
        return SurveyPhotoPtr();
    for (const SurveyPhotoPtr &photo : survey->photos()) {
        if (fileNameFromPath(photo->path()) == fileName)
            return photo;
    }
    return SurveyPhotoPtr();
}

SurveyPhotoPtr findSurveyPhotoByPath(const SurveyPtr &survey, const QString &relativePath)
{
    if (!survey)
        return SurveyPhotoPtr();
    for (const SurveyPhotoPtr &photo : survey->photos()) {
        if (photo->path() == relativePath)
            return photo;
    }
    return SurveyPhotoPtr();
}

SurveyVideoPtr findSurveyVideoByFileName(const SurveyPtr &survey, const QString &fileName)
{
    if (!survey)
        return SurveyVideoPtr();
    for (const SurveyVideoPtr &video : survey->videos()) {
        if (fileNameFromPath(video->path()) == fileName)
            return video;
    }
    return SurveyVideoPtr();
}

SurveyVideoPtr findSurveyVideoByPath(const SurveyPtr &survey, const QString &relativePath)
{
    if (!survey)
        return SurveyVideoPtr();
    for (const SurveyVideoPtr &video : survey->videos()) {
        if (video->path() == relativePath)
            return video;
    }
    return SurveyVideoPtr();
}

QStringList projectMediaFilePaths(const SurveyProjectPtr &project, const QString &folderPrefix)
{
    QStringList paths;
    if (!project)
        return paths;
    for (const SurveyPtr &survey : project->surveys()) {
        for (const SurveyPhotoPtr &photo : survey->photos())
            paths.append(folderPrefix + photo->path());
        for (const SurveyVideoPtr &video : survey->videos())
            paths.append(folderPrefix + video->path());
    }
    return paths;
}

bool projectHasMediaFile(const SurveyProjectPtr &project, const QString &fileName)
{
    if (!project)
        return false;
    for (const SurveyPtr &survey : project->surveys()) {
        if (findSurveyPhotoByFileName(survey, fileName) || findSurveyVideoByFileName(survey, fileName))
            return true;
    }
    return false;
}

bool isProjectMediaPath(const QString &relativePath)
{
    QString name;
    if (relativePath.startsWith(QLatin1String("Photos/")))
        name = relativePath.mid(7);
    else if (relativePath.startsWith(QLatin1String("Videos/")))
        name = relativePath.mid(7);
    else
        return false;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
