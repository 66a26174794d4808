/*
 * Keeps survey projects in memory: a project lists surveys and a survey lists photos and videos,
 * all held through shared pointers. Projects and surveys each guard their fields with their own
 * mutex, and the getters hand out copies, so a caller loops over a snapshot while another thread
 * changes the list. Changes reach the real list only through a setter or an add or remove call.
 * The free functions at the end work on such snapshots to name surveys, find media and list paths.
 * Two getter calls take the lock twice, so together they are not one consistent view.
 */
#include "surveyproject.h"

#include "corehelpers.h"
#include "runtime/appruntimedata.h"

#include <QCryptographicHash>
#include <QMutexLocker>

#include <cmath>
#include <limits>

namespace {

// NaN is equal to nothing, not even to itself, so an unset value has to be tested with std::isnan
// and not with ==.
constexpr double NotSet = std::numeric_limits<double>::quiet_NaN();

// The shell's runtime data cannot see inside a project; it lists the surveys through this.
// Installed with the records themselves, so that every program holding a project has it.
const bool SurveyListAccessorInstalled = [] {
    CAppRuntimeData::setSurveyListAccessor([](const CSurveyProject &project) { return project.surveys(); });
    return true;
}();

// Compares pointers, not contents: another record with the same path is not a match. Only the
// first occurrence goes, and an item that is not listed leaves the list as it was. The function
// takes no lock, so the caller must hold the one that guards the list.
template<typename T>
void removeFirst(QVector<std::shared_ptr<T>> &list, const std::shared_ptr<T> &item)
{
    const int index = list.indexOf(item);
    if (index >= 0)
        list.remove(index);
}

} // namespace

// The class gives the coordinates no initial value, so a constructor that left one out would leave
// it indeterminate.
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

// Fields is filled by position: the eight empty braces stand for the two media lists and the six
// texts. A member added to Fields must be added at the same place here and in the constructor
// below.
CSurvey::CSurvey()
    : m_fields{QUuid::createUuid(), {}, {}, {}, {}, {}, {}, {}, {}, QDateTime::currentDateTimeUtc(), NotSet,
               ProjectTypes::SurveyTypeSection, ProjectTypes::SurveyDirectionInFlow}
{
}

// The names and the comment are neighbouring arguments of one type, so two of them swapped still
// compile.
CSurvey::CSurvey(const QUuid &id, const QVector<SurveyPhotoPtr> &photos, const QVector<SurveyVideoPtr> &videos,
                 const QString &manholeName, const QString &upstreamManhole, const QString &downstreamManhole,
                 const QString &legName, const QString &operatorName, const QString &comment, const QDateTime &date,
                 double inspectedLength, int type, int direction)
    : m_fields{id,      photos,       videos,  manholeName,     upstreamManhole, downstreamManhole, legName,
               operatorName, comment, date,    inspectedLength, type,            direction}
{
}

// Written out because a QMutex cannot be copied: the new survey gets a fresh mutex and takes only
// the fields, the id among them.
CSurvey::CSurvey(const CSurvey &other)
    : m_fields(other.fields())
{
}

CSurvey &CSurvey::operator=(const CSurvey &other)
{
    if (this != &other) {
        // The other survey's lock is taken and released inside fields() before this one's is
        // taken. Holding both would let two threads that run a = b and b = a wait for each other
        // for ever.
        const Fields copied = other.fields();
        QMutexLocker locker(&m_mutex);
        m_fields = copied;
    }
    return *this;
}

// The returned copy is made before the locker goes out of scope, so all fields come from one
// moment. Separate getter calls do not give that.
CSurvey::Fields CSurvey::fields() const
{
    QMutexLocker locker(&m_mutex);
    return m_fields;
}

// The mutex is not recursive: a method that already holds it must use the member directly, since
// calling one of these getters would block for ever. Returning by value matters too, because a
// reference would be read after the lock is gone.
#define GV_LOCKED_GET(Class, Type, getter, member) \
    Type Class::getter() const                     \
    {                                              \
        QMutexLocker locker(&m_mutex);             \
        return member;                             \
    }
// Type is the whole parameter type, with const & where it is wanted. Values are stored unchecked,
// so setType and setDirection accept any int and readers must cope with unknown ones.
#define GV_LOCKED_SET(Class, Type, setter, member) \
    void Class::setter(Type value)                 \
    {                                              \
        QMutexLocker locker(&m_mutex);             \
        member = value;                            \
    }

// The id has a getter only; it changes just when a whole survey is assigned.
GV_LOCKED_GET(CSurvey, QUuid, id, m_fields.id)
GV_LOCKED_GET(CSurvey, QVector<SurveyPhotoPtr>, photos, m_fields.photos)
GV_LOCKED_SET(CSurvey, const QVector<SurveyPhotoPtr> &, setPhotos, m_fields.photos)
GV_LOCKED_GET(CSurvey, QVector<SurveyVideoPtr>, videos, m_fields.videos)
GV_LOCKED_SET(CSurvey, const QVector<SurveyVideoPtr> &, setVideos, m_fields.videos)
GV_LOCKED_GET(CSurvey, QString, manholeName, m_fields.manholeName)
GV_LOCKED_SET(CSurvey, const QString &, setManholeName, m_fields.manholeName)
GV_LOCKED_GET(CSurvey, QString, upstreamManhole, m_fields.upstreamManhole)
GV_LOCKED_SET(CSurvey, const QString &, setUpstreamManhole, m_fields.upstreamManhole)
GV_LOCKED_GET(CSurvey, QString, downstreamManhole, m_fields.downstreamManhole)
GV_LOCKED_SET(CSurvey, const QString &, setDownstreamManhole, m_fields.downstreamManhole)
GV_LOCKED_GET(CSurvey, QString, legName, m_fields.legName)
GV_LOCKED_SET(CSurvey, const QString &, setLegName, m_fields.legName)
GV_LOCKED_GET(CSurvey, QString, operatorName, m_fields.operatorName)
GV_LOCKED_SET(CSurvey, const QString &, setOperatorName, m_fields.operatorName)
GV_LOCKED_GET(CSurvey, QString, comment, m_fields.comment)
GV_LOCKED_SET(CSurvey, const QString &, setComment, m_fields.comment)
GV_LOCKED_GET(CSurvey, QDateTime, date, m_fields.date)
GV_LOCKED_SET(CSurvey, const QDateTime &, setDate, m_fields.date)
GV_LOCKED_GET(CSurvey, double, inspectedLength, m_fields.inspectedLength)
GV_LOCKED_SET(CSurvey, double, setInspectedLength, m_fields.inspectedLength)
GV_LOCKED_GET(CSurvey, int, type, m_fields.type)
GV_LOCKED_SET(CSurvey, int, setType, m_fields.type)
GV_LOCKED_GET(CSurvey, int, direction, m_fields.direction)
GV_LOCKED_SET(CSurvey, int, setDirection, m_fields.direction)

void CSurvey::addPhoto(const SurveyPhotoPtr &photo)
{
    QMutexLocker locker(&m_mutex);
    // Appending under one lock keeps additions from other threads, which photos() followed by
    // setPhotos() could overwrite. Neither null nor duplicates are checked, but the search
    // functions dereference each entry, so photo must not be null.
    m_fields.photos.append(photo);
}

void CSurvey::addVideo(const SurveyVideoPtr &video)
{
    QMutexLocker locker(&m_mutex);
    m_fields.videos.append(video);
}

void CSurvey::removePhoto(const SurveyPhotoPtr &photo)
{
    QMutexLocker locker(&m_mutex);
    // Lists handed out earlier by photos() are copies and still contain the photo.
    removeFirst(m_fields.photos, photo);
}

void CSurvey::removeVideo(const SurveyVideoPtr &video)
{
    QMutexLocker locker(&m_mutex);
    removeFirst(m_fields.videos, video);
}

bool CSurvey::isEqual(const CSurvey &other) const
{
    // Each survey is read under its own lock, never both at once.
    const Fields a = fields();
    const Fields b = other.fields();
    // The tolerance is relative, about one part in 10^12. For 100 and 100.001 the left side is
    // about 10^9, far above 100, so they differ; a gap of 10^-11 gives about 10, so they count as
    // equal. Zero equals only zero, as the smaller magnitude is then 0.
    const bool lengthsEqual = std::abs(a.inspectedLength - b.inspectedLength) * 1000000000000.0
                              <= std::min(std::abs(a.inspectedLength), std::abs(b.inspectedLength));
    return a.direction == b.direction && a.downstreamManhole == b.downstreamManhole && a.date == b.date
        && a.legName == b.legName && a.operatorName == b.operatorName && a.type == b.type
        && a.upstreamManhole == b.upstreamManhole && a.manholeName == b.manholeName && a.comment == b.comment
        && lengthsEqual;
}

CSurveyProject::CSurveyProject(const QString &name, const QString &localeCode, int distanceUnit)
    : m_id(QUuid::createUuid())
    , m_name(name)
    , m_localeCode(localeCode)
    , m_date(QDateTime::currentDateTimeUtc())
    , m_distanceUnit(distanceUnit)
{
}

// A null id is replaced by one worked out from the name. The call uses the parameter because m_id
// is declared, and so initialised, before m_name.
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

// The name gets no setter here, because changing it must also change the id; rename() does both.
GV_LOCKED_GET(CSurveyProject, QUuid, id, m_id)
GV_LOCKED_GET(CSurveyProject, QVector<SurveyPtr>, surveys, m_surveys)
GV_LOCKED_SET(CSurveyProject, const QVector<SurveyPtr> &, setSurveys, m_surveys)
GV_LOCKED_GET(CSurveyProject, QString, name, m_name)
GV_LOCKED_GET(CSurveyProject, QString, description, m_description)
GV_LOCKED_SET(CSurveyProject, const QString &, setDescription, m_description)
GV_LOCKED_GET(CSurveyProject, QString, localeCode, m_localeCode)
GV_LOCKED_SET(CSurveyProject, const QString &, setLocaleCode, m_localeCode)
GV_LOCKED_GET(CSurveyProject, QDateTime, date, m_date)
GV_LOCKED_SET(CSurveyProject, const QDateTime &, setDate, m_date)
GV_LOCKED_GET(CSurveyProject, int, distanceUnit, m_distanceUnit)
GV_LOCKED_SET(CSurveyProject, int, setDistanceUnit, m_distanceUnit)

#undef GV_LOCKED_GET
#undef GV_LOCKED_SET

void CSurveyProject::rename(const QString &newName)
{
    // One lock spans both writes, so no reader gets in between the new name and the new id.
    QMutexLocker locker(&m_mutex);
    m_name = newName;
    // This id is random and cannot be worked out from the name again, unlike the one from
    // projectIdFromName.
    m_id = QUuid::createUuid();
}

void CSurveyProject::addSurvey(const SurveyPtr &survey)
{
    QMutexLocker locker(&m_mutex);
    m_surveys.append(survey);
}

void CSurveyProject::removeSurvey(const SurveyPtr &survey)
{
    QMutexLocker locker(&m_mutex);
    removeFirst(m_surveys, survey);
}

QUuid CSurveyProject::projectIdFromName(const QString &name)
{
    // The digest is taken of the hexadecimal text, not of the bytes; stored files depend on it.
    const QByteArray hexText = name.toUtf8().toHex();
    // For the name "A" the UTF-8 byte 0x41 becomes the text "41", and those two characters are
    // hashed. MD5 yields 16 bytes, exactly the length fromRfc4122 needs; with any other length it
    // returns a null id.
    const QByteArray digest = QCryptographicHash::hash(hexText, QCryptographicHash::Md5);
    return QUuid::fromRfc4122(digest);
}

CGeoManhole::CGeoManhole(const QString &name, const QGeoCoordinate &coordinate)
    : m_name(name)
    , m_coordinate(coordinate)
{
}

// The arrow stands between the upstream name on the left and the downstream name on the right, and
// brings its own spaces.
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
    // A manhole survey without a name goes straight to the fallback text, even if it has pipe
    // ends. Any other type needs both ends.
    if (survey->type() == ProjectTypes::SurveyTypeManhole) {
        if (!survey->manholeName().isEmpty())
            return survey->manholeName();
    } else if (!survey->upstreamManhole().isEmpty() && !survey->downstreamManhole().isEmpty()) {
        // With ends M1 and M2 this gives "M1 -> M2" in flow and "M1 <- M2" against it; the names
        // keep their places and only the arrow turns.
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
        // The first survey is taken whatever its date. The strict comparison means that of several
        // surveys with the same date the one listed first wins.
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
        // Only the last part of the path is compared, and the first match in list order is
        // returned.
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
        // The whole stored path must match exactly, including the case of its letters.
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

// The prefix is put in front as it is, so it must end with "/": "/p/" and "Photos/a.jpg" give
// "/p/Photos/a.jpg". A medium filed in two surveys appears twice.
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
        // A camera file filed under another name, beside a listed file of its name.
        for (const SurveyPhotoPtr &photo : survey->photos()) {
            if (photo->cameraOrigin().name == fileName)
                return true;
        }
        for (const SurveyVideoPtr &video : survey->videos()) {
            if (video->cameraOrigin().name == fileName)
                return true;
        }
    }
    return false;
}

QString numberedFileName(const QString &name, int number)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 starts no suffix, so ".nomedia" with 1 becomes ".nomedia_1". Only the
    // last dot counts: "a.tar.gz" with 2 gives "a.tar_2.gz". Whether the result is already taken
    // is for the caller to find out.
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    return stem + QLatin1Char('_') + QString::number(number) + suffix;
}

bool isProjectMediaPath(const QString &relativePath)
{
    QString name;
    // Both prefixes are seven characters long, which is the 7 passed to mid().
    if (relativePath.startsWith(QLatin1String("Photos/")))
        name = relativePath.mid(7);
    else if (relativePath.startsWith(QLatin1String("Videos/")))
        name = relativePath.mid(7);
    else
        return false;
    // "Photos/.." would name the project folder itself, and "Photos/" no file at all.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A backslash separates folders on Windows, and a null character ends the path in C file
    // functions. "Photos/../x" is refused here because "../x" still contains a slash.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
