/*
 * Turns a survey project into an XML document and back, and saves it in its folder next to a
 * backup of the previous state. The writer produces either the whole document or a header, one
 * part per survey and a footer; both ways run through the same header and survey routines, which
 * write to a stream borrowed through a member pointer for the length of one call. The reader
 * descends element by element and records problems in one error code, which decides at the end
 * whether a project is returned. Between saves, the file state keeps the bytes of each survey and
 * the identity of the last good file. A save builds the content first, then renews the backup,
 * then replaces the project file and remembers it.
 */
#include "projectxml.h"

#include "files/savefile.h"
#include "logger.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using Quelto::Logging::CLogger;

const QString ProjectFileName = QStringLiteral("project.xml");
const QString ProjectBackupFileName = QStringLiteral("project.xml_bak");
const QString ManholeFileName = QStringLiteral("manholes.xml");

namespace {

const QString LogCategory = QStringLiteral("GullyvaneApplication");
// NaN never equals itself, so a missing value is detected with std::isnan, not by comparison with
// this constant.
constexpr double NotSet = std::numeric_limits<double>::quiet_NaN();

QString numberText(double value)
{
    return QString::number(value, 'f', 6);
}

// Six decimals, or as many more as it takes to read back the same double: a position surveyed in
// the office keeps every digit when the tablet rewrites the file.
QString coordinateText(double value)
{
    // 8.12345678 has eight digits after the point and is kept as it is. 8.5 has one and 12 has no
    // point at all, so both fall back to numberText and become 8.500000 and 12.000000.
    const QString shortest = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const int point = shortest.indexOf(QLatin1Char('.'));
    return point >= 0 && shortest.size() - point - 1 > 6 ? shortest : numberText(value);
}

QString idText(const QUuid &id)
{
    // A null id gives empty text, which reads back as a null id. For a survey, readSurvey then
    // creates a new one.
    return id.isNull() ? QString() : id.toString(QUuid::WithoutBraces);
}

QString surveyTypeText(int type)
{
    switch (type) {
    case ProjectTypes::SurveyTypeLateral:
        return QStringLiteral("LAT");
    case ProjectTypes::SurveyTypeManhole:
        return QStringLiteral("NOD");
    default:
        // Types other than lateral and manhole, an invalid one included, are written as a section.
        return QStringLiteral("SEC");
    }
}

int surveyTypeFromText(const QString &text)
{
    if (text == QLatin1String("SEC"))
        return ProjectTypes::SurveyTypeSection;
    if (text == QLatin1String("LAT"))
        return ProjectTypes::SurveyTypeLateral;
    if (text == QLatin1String("NOD"))
        return ProjectTypes::SurveyTypeManhole;
    // Unknown text does not refuse the survey: readSurvey passes this value on as the survey's
    // type.
    return ProjectTypes::SurveyTypeInvalid;
}

// Where a medium came from on the camera, as attributes: a reader that does not know them passes
// over them, while an unknown child element would make it refuse the whole file.
void writeCameraOrigin(QXmlStreamWriter &writer, const CCameraOrigin &origin)
{
    // The stream accepts attributes only directly after a start tag, so callers must call this
    // before they write the first child element of the picture or video.
    if (origin.isEmpty())
        return;
    writer.writeAttribute(QStringLiteral("camera-name"), origin.name);
    // A medium that has a camera name but was not downloaded keeps the name alone. The reader
    // finds no size then and leaves size and time at their defaults.
    if (!origin.isDownloaded())
        return;
    writer.writeAttribute(QStringLiteral("camera-size"), QString::number(origin.size));
    writer.writeAttribute(QStringLiteral("camera-time"), origin.time);
}

// A size that is no number leaves the medium as not downloaded: the tablet file is then judged as
// files of earlier versions are.
CCameraOrigin readCameraOrigin(const QXmlStreamAttributes &attributes)
{
    CCameraOrigin origin;
    origin.name = attributes.value(QLatin1String("camera-name")).toString();
    // Without a name the size and time are ignored, even when the attributes are there.
    if (origin.name.isEmpty())
        return origin;
    bool ok = false;
    const qint64 size = attributes.value(QLatin1String("camera-size")).toLongLong(&ok);
    // The time is taken only together with a valid size. With a size of "abc" or "-1" just the
    // name survives.
    if (ok && size >= 0) {
        origin.size = size;
        origin.time = attributes.value(QLatin1String("camera-time")).toString();
    }
    return origin;
}

} // namespace

int CProjectXmlWriter::fileVersion(const SurveyProjectPtr &project)
{
    if (project) {
        for (const SurveyPtr &survey : project->surveys()) {
            // One manhole survey or one survey comment is enough for version 2. Comments on
            // pictures and videos do not count. The result depends on all surveys, so changing one
            // of them can change the header of the document.
            if (survey->type() == ProjectTypes::SurveyTypeManhole || !survey->comment().isEmpty())
                return 2;
        }
    }
    return 1;
}

bool CProjectXmlWriter::write(const SurveyProjectPtr &project, const QString &filePath)
{
    if (!project)
        return false;
    // Built in memory first: the file is replaced only once every byte of it is on disk.
    const QByteArray data = toByteArray(project);
    // toByteArray reports a stream error as an empty array, so this test keeps an empty document
    // from replacing the file.
    if (data.isEmpty() || !writeFileReplacing(filePath, data)) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("Cannot write the project file %1"),
                            {filePath});
        return false;
    }
    return true;
}

QByteArray CProjectXmlWriter::toByteArray(const SurveyProjectPtr &project)
{
    QByteArray data;
    if (!project)
        return data;
    // The buffer writes straight into data, which is why clearing data after a failure is enough
    // to hand the caller an empty result.
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!writeDocument(project, &buffer))
        data.clear();
    return data;
}

void CProjectXmlWriter::beginDocument(QXmlStreamWriter &writer)
{
    // The pointer refers to a writer local to the caller, so each caller sets it back to null
    // before it returns. The formatting is set here for the whole document and for the parts
    // alike; if they differed, the joined parts would no longer match the whole document.
    m_writer = &writer;
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
}

void CProjectXmlWriter::writeHeader(const SurveyProjectPtr &project)
{
    QXmlStreamWriter &writer = *m_writer;
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("project"));
    writer.writeAttribute(QStringLiteral("version"), QString::number(fileVersion(project)));
    // The reader refuses a document whose name or locale is empty or whose date is invalid, so
    // these must be set in the project before it is written. An empty id or description is
    // accepted.
    writer.writeTextElement(QStringLiteral("project-id"), idText(project->id()));
    writer.writeTextElement(QStringLiteral("name"), project->name());
    writer.writeTextElement(QStringLiteral("description"), project->description());
    writer.writeTextElement(QStringLiteral("date"), project->date().toString(Qt::ISODate));
    writer.writeTextElement(QStringLiteral("locale"), project->localeCode());
    writer.writeTextElement(QStringLiteral("distance-unit"), project->distanceUnit() == ProjectTypes::DistanceUnitUS
                                                                 ? QStringLiteral("ft")
                                                                 : QStringLiteral("m"));
    // The project and surveys elements stay open here: writeDocument closes them, while headerPart
    // stops at this point.
    writer.writeStartElement(QStringLiteral("surveys"));
}

bool CProjectXmlWriter::writeDocument(const SurveyProjectPtr &project, QIODevice *device)
{
    QXmlStreamWriter writer(device);
    beginDocument(writer);
    writeHeader(project);
    for (const SurveyPtr &survey : project->surveys())
        writeSurvey(*survey);
    writer.writeEndElement(); // surveys
    writer.writeEndElement(); // project
    writer.writeEndDocument();
    m_writer = nullptr;
    // The stream writer never resets its error state, so one check at the end covers every write
    // before it.
    return !writer.hasError();
}

namespace {

// A document written into memory.
struct MemoryDocument
{
    // Opening happens after all three members exist and before anything is written.
    MemoryDocument() { buffer.open(QIODevice::WriteOnly); }

    // The order of the members matters: they are constructed as declared, buffer keeps a pointer
    // to data, and writer keeps one to buffer.
    QByteArray data;
    QBuffer buffer{&data};
    QXmlStreamWriter writer{&buffer};
};

} // namespace

QByteArray CProjectXmlWriter::headerPart(const SurveyProjectPtr &project)
{
    // The result ends with the closing bracket of the surveys start tag. surveyPart leaves out
    // that bracket, so it appears once in the joined document.
    MemoryDocument document;
    beginDocument(document.writer);
    writeHeader(project);
    document.writer.writeCharacters(QString()); // closes the start tag of surveys, writes nothing else
    m_writer = nullptr;
    return document.writer.hasError() ? QByteArray() : document.data;
}

QByteArray CProjectXmlWriter::surveyPart(const CSurvey &survey)
{
    // Written at the depth and in the state a survey has after the surveys start tag or after
    // the survey before it, so that its bytes are those of the whole document.
    MemoryDocument document;
    // The two start tags only bring the writer to the right depth and are cut off again. If N
    // bytes have been written when the surveys tag is still open, byte N will be its closing
    // bracket and the survey's own bytes start at N + 1, with a line break and an indent of two
    // levels, eight spaces. That is also how a survey starts after another survey, so one set of
    // bytes fits any position.
    beginDocument(document.writer);
    document.writer.writeStartElement(QStringLiteral("project"));
    document.writer.writeStartElement(QStringLiteral("surveys"));
    // The start tag is still open: the survey's first byte closes it.
    const int from = document.data.size() + 1;
    writeSurvey(survey);
    m_writer = nullptr;
    // Checks that the bracket really is where the cut assumes it. Otherwise the part is empty,
    // which documentParts treats as a failure.
    if (document.writer.hasError() || document.data.size() <= from || document.data.at(from - 1) != '>')
        return QByteArray();
    return document.data.mid(from);
}

QByteArray CProjectXmlWriter::footerPart()
{
    MemoryDocument document;
    beginDocument(document.writer);
    document.writer.writeStartElement(QStringLiteral("project"));
    document.writer.writeStartElement(QStringLiteral("surveys"));
    // What the end follows: a survey's end tag after its child elements.
    document.writer.writeStartElement(QStringLiteral("survey"));
    document.writer.writeEmptyElement(QStringLiteral("videos"));
    document.writer.writeEndElement(); // survey
    const int from = document.data.size();
    document.writer.writeEndElement(); // surveys
    document.writer.writeEndElement(); // project
    document.writer.writeEndDocument();
    m_writer = nullptr;
    return document.writer.hasError() ? QByteArray() : document.data.mid(from);
}

// Writes one survey at the current depth of the stream. The output takes nothing from the project,
// which is what allows documentParts to reuse a survey's bytes while other surveys or the
// project's own fields change.
void CProjectXmlWriter::writeSurvey(const CSurvey &survey)
{
    QXmlStreamWriter &writer = *m_writer;
    writer.writeStartElement(QStringLiteral("survey"));
    writer.writeTextElement(QStringLiteral("survey-id"), idText(survey.id()));
    writer.writeTextElement(QStringLiteral("type"), surveyTypeText(survey.type()));
    if (survey.type() == ProjectTypes::SurveyTypeManhole) {
        writer.writeTextElement(QStringLiteral("manhole-name"), survey.manholeName());
    } else {
        writer.writeTextElement(QStringLiteral("upstream-manhole"), survey.upstreamManhole());
        writer.writeTextElement(QStringLiteral("downstream-manhole"), survey.downstreamManhole());
    }
    writer.writeTextElement(QStringLiteral("inspection-direction"), QString::number(survey.direction()));
    // Left out when empty; a missing element reads back as an empty string.
    if (!survey.legName().isEmpty())
        writer.writeTextElement(QStringLiteral("leg-name"), survey.legName());
    writer.writeTextElement(QStringLiteral("operator"), survey.operatorName());
    writer.writeTextElement(QStringLiteral("date"), survey.date().toString(Qt::ISODate));
    // A length that is not set is written as an empty element. Empty text is no number, so
    // readSurvey turns it back into NotSet.
    writer.writeTextElement(QStringLiteral("inspected-length"),
                            std::isnan(survey.inspectedLength()) ? QString() : numberText(survey.inspectedLength()));
    // Left out when empty, so that a document of version 1 contains no survey comment, in step
    // with fileVersion.
    if (!survey.comment().isEmpty())
        writer.writeTextElement(QStringLiteral("comment"), survey.comment());

    writer.writeStartElement(QStringLiteral("pictures"));
    for (const SurveyPhotoPtr &photo : survey.photos()) {
        writer.writeStartElement(QStringLiteral("picture"));
        writer.writeAttribute(QStringLiteral("path"), photo->path());
        writeCameraOrigin(writer, photo->cameraOrigin());
        if (!photo->comment().isEmpty())
            writer.writeTextElement(QStringLiteral("comment"), photo->comment());
        // Each coordinate is left out on its own when it is not set. Writing an empty element
        // instead would not be the same: readPicture turns text that is no number into 0.0, and
        // only a missing element stays NotSet.
        if (!std::isnan(photo->longitude()))
            writer.writeTextElement(QStringLiteral("longitude"), coordinateText(photo->longitude()));
        if (!std::isnan(photo->latitude()))
            writer.writeTextElement(QStringLiteral("latitude"), coordinateText(photo->latitude()));
        if (!std::isnan(photo->altitude()))
            writer.writeTextElement(QStringLiteral("altitude"), coordinateText(photo->altitude()));
        writer.writeEndElement();
    }
    writer.writeEndElement(); // pictures

    writer.writeStartElement(QStringLiteral("videos"));
    for (const SurveyVideoPtr &video : survey.videos()) {
        writer.writeStartElement(QStringLiteral("video"));
        writer.writeAttribute(QStringLiteral("path"), video->path());
        writeCameraOrigin(writer, video->cameraOrigin());
        if (!video->comment().isEmpty())
            writer.writeTextElement(QStringLiteral("comment"), video->comment());
        writer.writeEndElement();
    }
    writer.writeEndElement(); // videos
    writer.writeEndElement(); // survey
}

SurveyProjectPtr CProjectXmlReader::read(const QString &filePath, bool headerOnly)
{
    // Clears what an earlier read left behind, so a reader can be used again and a file that
    // cannot be opened returns null rather than the previous project.
    m_result.reset();
    m_error = ProjectTypes::ProjectErrorNone;
    m_headerOnly = headerOnly;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = ProjectTypes::ProjectErrorLoadFileAccess;
        return m_result;
    }
    return readDevice(&file, headerOnly);
}

SurveyProjectPtr CProjectXmlReader::readData(const QByteArray &data, bool headerOnly)
{
    m_result.reset();
    m_error = ProjectTypes::ProjectErrorNone;
    m_headerOnly = headerOnly;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return readDevice(&buffer, headerOnly);
}

SurveyProjectPtr CProjectXmlReader::readDevice(QIODevice *device, bool headerOnly)
{
    m_headerOnly = headerOnly;
    QXmlStreamReader reader(device);
    m_reader = &reader;
    // Leaves the reader on the project start tag, where readProject still finds the version
    // attribute.
    if (reader.readNextStartElement() && reader.name() == QLatin1String("project"))
        readProject();
    else
        fail();
    m_reader = nullptr;
    // A file of a newer version keeps its project here. Callers therefore have to look at error()
    // as well as at the returned pointer.
    if (failed())
        m_result.reset();
    return m_result;
}

bool CProjectXmlReader::failed() const
{
    // A version that is too new is a notice, not a failure: reading goes on and the elements that
    // are known are used.
    return m_error != ProjectTypes::ProjectErrorNone && m_error != ProjectTypes::ProjectErrorLoadVersionTooNew;
}

void CProjectXmlReader::fail()
{
    // Overwrites a version notice set earlier, so a newer file with broken content is reported as
    // invalid.
    m_error = ProjectTypes::ProjectErrorLoadInvalidFile;
}

void CProjectXmlReader::readProject()
{
    QXmlStreamReader &reader = *m_reader;
    // A header-only read does not check the version, so it never reports one that is too new.
    if (!m_headerOnly) {
        bool ok = false;
        const int version = reader.attributes().value(QLatin1String("version")).toInt(&ok);
        // Version 3 against a supported 2 sets the notice, and reading goes on. A missing version
        // or one that is no number leaves ok false and is read like a supported one.
        if (ok && version > SupportedVersion)
            m_error = ProjectTypes::ProjectErrorLoadVersionTooNew;
    }

    QUuid id;
    QString name;
    QString description;
    QString locale;
    QDateTime date;
    // Applies when the element is missing. An element with text other than m or ft makes the unit
    // invalid, and the project is refused below.
    int unit = ProjectTypes::DistanceUnitMetric;
    QVector<SurveyPtr> surveys;

    // The loop ends at the end tag of project. Each branch must consume its element completely, by
    // reading its text or skipping it; otherwise the next call would step into that element's
    // children. The elements may come in any order.
    while (reader.readNextStartElement()) {
        const QStringRef element = reader.name();
        if (element == QLatin1String("project-id")) {
            id = QUuid::fromString(reader.readElementText());
        } else if (element == QLatin1String("name")) {
            name = reader.readElementText();
        } else if (element == QLatin1String("description")) {
            description = reader.readElementText();
        } else if (element == QLatin1String("locale")) {
            locale = reader.readElementText();
        } else if (element == QLatin1String("date")) {
            date = QDateTime::fromString(reader.readElementText(), Qt::ISODate);
        } else if (element == QLatin1String("distance-unit")) {
            const QString text = reader.readElementText();
            if (text == QLatin1String("m"))
                unit = ProjectTypes::DistanceUnitMetric;
            else if (text == QLatin1String("ft"))
                unit = ProjectTypes::DistanceUnitUS;
            else
                unit = ProjectTypes::DistanceUnitInvalid;
        } else if (element == QLatin1String("surveys")) {
            // Skipping still parses the XML inside, so a document that is cut off or not well
            // formed within the surveys fails here too.
            if (m_headerOnly)
                reader.skipCurrentElement();
            else
                readSurveys(surveys);
        } else if (m_headerOnly || m_error == ProjectTypes::ProjectErrorLoadVersionTooNew) {
            // Unknown elements are tolerated only in a header-only read or in a newer version. In
            // a supported version they refuse the file.
            reader.skipCurrentElement();
        } else {
            fail();
        }
        // readSurveys returns nothing, so its failures show up only through failed().
        if (failed() || reader.hasError())
            break;
    }

    if (reader.hasError() || failed() || name.isEmpty() || locale.isEmpty() || !date.isValid()
        || unit == ProjectTypes::DistanceUnitInvalid) {
        fail();
        return;
    }
    m_result = std::make_shared<CSurveyProject>(id, surveys, name, description, locale, date, unit);
}

void CProjectXmlReader::readSurveys(QVector<SurveyPtr> &surveys)
{
    QXmlStreamReader &reader = *m_reader;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("survey")) {
            fail();
            return;
        }
        const SurveyPtr survey = readSurvey();
        // One survey that cannot be read refuses the whole project, so a later save cannot
        // silently drop it.
        if (!survey) {
            fail();
            return;
        }
        surveys.append(survey);
    }
}

SurveyPtr CProjectXmlReader::readSurvey()
{
    QXmlStreamReader &reader = *m_reader;
    QUuid id;
    QVector<SurveyPhotoPtr> photos;
    QVector<SurveyVideoPtr> videos;
    QString manholeName;
    QString upstream;
    QString downstream;
    QString leg;
    QString operatorName;
    QString comment;
    QDateTime date;
    double length = NotSet;
    int type = ProjectTypes::SurveyTypeInvalid;
    int direction = ProjectTypes::SurveyDirectionUnknown;

    while (reader.readNextStartElement()) {
        // This refers to text held by the reader, so it is compared before the element's content
        // is read and not used afterwards.
        const QStringRef element = reader.name();
        if (element == QLatin1String("survey-id")) {
            id = QUuid::fromString(reader.readElementText());
        } else if (element == QLatin1String("type")) {
            type = surveyTypeFromText(reader.readElementText());
        } else if (element == QLatin1String("manhole-name")) {
            manholeName = reader.readElementText();
        } else if (element == QLatin1String("upstream-manhole")) {
            upstream = reader.readElementText();
        } else if (element == QLatin1String("downstream-manhole")) {
            downstream = reader.readElementText();
        } else if (element == QLatin1String("leg-name")) {
            leg = reader.readElementText();
        } else if (element == QLatin1String("operator")) {
            operatorName = reader.readElementText();
        } else if (element == QLatin1String("comment")) {
            comment = reader.readElementText();
        } else if (element == QLatin1String("inspection-direction")) {
            bool ok = false;
            const int value = reader.readElementText().toInt(&ok);
            // Only 0, 1 and 2 are taken over. A 3, or text that is no number, becomes an unknown
            // direction and does not refuse the survey.
            direction = (ok && value >= 0 && value <= 2) ? value : ProjectTypes::SurveyDirectionUnknown;
        } else if (element == QLatin1String("date")) {
            date = QDateTime::fromString(reader.readElementText(), Qt::ISODate);
        } else if (element == QLatin1String("inspected-length")) {
            bool ok = false;
            const double value = reader.readElementText().toDouble(&ok);
            length = ok ? value : NotSet;
        } else if (element == QLatin1String("pictures")) {
            // This inner loop consumes the list up to its end tag, so the outer loop continues
            // with the next element of the survey. A child with another name gives null and is
            // refused like a broken picture, even in a newer version.
            while (reader.readNextStartElement()) {
                const SurveyPhotoPtr photo = reader.name() == QLatin1String("picture") ? readPicture() : nullptr;
                if (!photo) {
                    fail();
                    return SurveyPtr();
                }
                photos.append(photo);
            }
        } else if (element == QLatin1String("videos")) {
            while (reader.readNextStartElement()) {
                const SurveyVideoPtr video = reader.name() == QLatin1String("video") ? readVideo() : nullptr;
                if (!video) {
                    fail();
                    return SurveyPtr();
                }
                videos.append(video);
            }
        } else if (m_error == ProjectTypes::ProjectErrorLoadVersionTooNew) {
            reader.skipCurrentElement();
        } else {
            fail();
            return SurveyPtr();
        }
        // Covers broken XML and also an element that has children where only text is expected,
        // which readElementText reports as an error.
        if (reader.hasError())
            break;
    }
    // The date is the only element a survey must have; the others keep their defaults when
    // missing.
    if (reader.hasError() || failed() || !date.isValid())
        return SurveyPtr();
    // A survey without a readable id gets a random one. It differs at each read until the project
    // is saved with it.
    if (id.isNull())
        id = QUuid::createUuid();
    return std::make_shared<CSurvey>(id, photos, videos, manholeName, upstream, downstream, leg, operatorName, comment,
                                     date, length, type, direction);
}

SurveyPhotoPtr CProjectXmlReader::readPicture()
{
    QXmlStreamReader &reader = *m_reader;
    // Path and origin are copied out before the loop, because the attributes belong to the current
    // start tag and are gone once the reader moves on.
    const QString path = reader.attributes().value(QLatin1String("path")).toString();
    const CCameraOrigin origin = readCameraOrigin(reader.attributes());
    QString comment;
    // Longitude, latitude and altitude, in the order the constructor takes them. A missing element
    // stays NotSet, while one with unreadable text becomes 0.0.
    double values[3] = {NotSet, NotSet, NotSet};
    while (reader.readNextStartElement()) {
        const QStringRef element = reader.name();
        // Stays -1 for a comment, whose text has been read already; reading an element's text a
        // second time would consume what follows it.
        int index = -1;
        if (element == QLatin1String("comment")) {
            comment = reader.readElementText();
        } else if (element == QLatin1String("longitude")) {
            index = 0;
        } else if (element == QLatin1String("latitude")) {
            index = 1;
        } else if (element == QLatin1String("altitude")) {
            index = 2;
        } else {
            return SurveyPhotoPtr();
        }
        if (index >= 0) {
            bool ok = false;
            const double value = reader.readElementText().toDouble(&ok);
            values[index] = ok ? value : 0.0;
        }
        if (reader.hasError())
            return SurveyPhotoPtr();
    }
    // A path from a file may come from elsewhere (a cloud download): only a file directly in the
    // project's media folders is accepted, so that deleting the medium stays inside the project.
    if (reader.hasError() || !isProjectMediaPath(path))
        return SurveyPhotoPtr();
    auto photo = std::make_shared<CSurveyPhoto>(path, comment, values[0], values[1], values[2]);
    photo->setCameraOrigin(origin);
    return photo;
}

SurveyVideoPtr CProjectXmlReader::readVideo()
{
    QXmlStreamReader &reader = *m_reader;
    const QString path = reader.attributes().value(QLatin1String("path")).toString();
    const CCameraOrigin origin = readCameraOrigin(reader.attributes());
    QString comment;
    while (reader.readNextStartElement()) {
        // A video accepts no child but a comment. Null makes readSurvey refuse the survey, and
        // with it the file.
        if (reader.name() != QLatin1String("comment"))
            return SurveyVideoPtr();
        comment = reader.readElementText();
        if (reader.hasError())
            return SurveyVideoPtr();
    }
    // The same rule for paths as in readPicture.
    if (reader.hasError() || !isProjectMediaPath(path))
        return SurveyVideoPtr();
    auto video = std::make_shared<CSurveyVideo>(path, comment);
    video->setCameraOrigin(origin);
    return video;
}

bool replaceFileContent(const QString &filePath, const QByteArray &content)
{
    return replaceFileContent(filePath, QVector<QByteArray>{content});
}

bool replaceFileContent(const QString &filePath, const QVector<QByteArray> &content)
{
    if (!writeFileReplacing(filePath, content)) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("Cannot write %1"), {filePath});
        return false;
    }
    return true;
}

void CProjectFileState::invalidate()
{
    // Only the serialized surveys are dropped. The remembered file identity stays, because it
    // describes the file on disk and not the project in memory.
    m_fragments.clear();
}

void CProjectFileState::invalidateSurvey(const CSurvey *survey)
{
    // Must be called after a survey's content changes. documentParts recognizes the survey object,
    // not its content, and would otherwise write the old bytes again.
    m_fragments.remove(survey);
}

QVector<QByteArray> CProjectFileState::documentParts(const SurveyProjectPtr &project)
{
    CProjectXmlWriter writer;
    if (!project)
        return {};
    const QVector<SurveyPtr> surveys = project->surveys();
    // Without surveys there is nothing to keep: the surveys element is written empty.
    if (surveys.isEmpty()) {
        const QByteArray whole = writer.toByteArray(project);
        return whole.isEmpty() ? QVector<QByteArray>() : QVector<QByteArray>{whole};
    }
    QVector<QByteArray> parts;
    parts.reserve(surveys.size() + 2);
    // Built anew each time, because it holds the project's own fields and a version that depends
    // on all surveys. With three surveys, one of them invalidated, the result is five parts, of
    // which the header, one survey and the footer are serialized.
    parts << writer.headerPart(project);
    // Collected in a new table, so surveys that have left the project drop out. The entries hold
    // weak pointers and do not keep a removed survey alive.
    QHash<const CSurvey *, Fragment> kept;
    kept.reserve(surveys.size());
    for (const SurveyPtr &survey : surveys) {
        const auto cached = m_fragments.constFind(survey.get());
        // The address alone could be a new survey's in the place of a deleted one.
        const QByteArray bytes = cached != m_fragments.constEnd() && cached->survey.lock() == survey
            ? cached->bytes
            : writer.surveyPart(*survey);
        kept.insert(survey.get(), {survey, bytes});
        parts << bytes;
    }
    parts << writer.footerPart();
    for (const QByteArray &part : qAsConst(parts)) {
        // An empty part means its serialization failed. Returning before the swap leaves the
        // fragments kept so far in place.
        if (part.isEmpty())
            return {};
    }
    m_fragments.swap(kept);
    return parts;
}

void CProjectFileState::prepare(const SurveyProjectPtr &project)
{
    // The parts themselves are thrown away; what matters is that the call fills the kept
    // fragments.
    documentParts(project);
}

CProjectFileState::Identity CProjectFileState::identityOf(const QString &filePath)
{
    Identity identity;
    struct stat info {};
    // A missing file, or a name that is not a regular file, gives an identity that is not valid.
    if (::stat(QFile::encodeName(filePath).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return identity;
    identity.valid = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    // Nanoseconds since the epoch. The seconds are widened first so that the product is computed
    // in 64 bits: 1,700,000,000 s becomes 1.7e18, below the limit of about 9.2e18.
    identity.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return identity;
}

void CProjectFileState::rememberSoundFile(const QString &filePath)
{
    // If the file cannot be examined, the identity is not valid and later comparisons fail, so the
    // next save reads the file again.
    m_soundFile = identityOf(filePath);
}

bool CProjectFileState::isRememberedSoundFile(const QString &filePath) const
{
    const Identity current = identityOf(filePath);
    // Both sides must be valid. Two failed lookups hold the same default values and would
    // otherwise count as the same file.
    return m_soundFile.valid && current.valid && current.device == m_soundFile.device
        && current.inode == m_soundFile.inode && current.size == m_soundFile.size
        && current.modified == m_soundFile.modified;
}

namespace {

// The project file becomes the backup while it stays the project file: a second name for it, put
// in the backup's place atomically. No bytes are copied.
bool linkAsBackup(const QString &filePath, const QString &backupPath)
{
    // link() refuses a name that exists, so the link is made under a random name first and then
    // renamed over the backup.
    const QByteArray link = QFile::encodeName(backupPath) + ".link-"
        + QByteArray::number(QRandomGenerator::global()->generate(), 36);
    // Fails for instance on a file system without hard links; the caller then copies the bytes
    // instead.
    if (::link(QFile::encodeName(filePath).constData(), link.constData()) != 0)
        return false;
    // From here both names share one file until project.xml is replaced. This works only because a
    // save puts a new file under that name: writing into the existing one would change the backup
    // as well.
    const bool renamed = ::rename(link.constData(), QFile::encodeName(backupPath).constData()) == 0;
    // A rename onto another name of the same file (the backup made by the save before, when that
    // save failed) succeeds without removing the link.
    ::unlink(link.constData());
    return renamed;
}

} // namespace

ProjectTypes::ProjectError saveProjectFileWithBackup(const SurveyProjectPtr &project, const QString &folderPath,
                                                     CProjectFileState &state)
{
    if (!project || folderPath.isEmpty())
        return ProjectTypes::ProjectErrorWriteFileAccess;
    // The names are joined without a separator, so the folder path has to end with one.
    const QString filePath = folderPath + ProjectFileName;
    const QString backupPath = folderPath + ProjectBackupFileName;

    // Written part by part: joining a document of tens of megabytes into one fresh buffer cost more
    // than writing it, and by how much depended on where the allocator placed that buffer.
    const QVector<QByteArray> content = state.documentParts(project);
    // The content is complete before either file is touched, so a failed serialization leaves
    // project.xml and the backup as they were.
    if (content.isEmpty())
        return ProjectTypes::ProjectErrorWriteFileAccess;

    // The backup keeps the previous state, but only a readable one: a damaged project.xml must
    // never replace a good backup. The file this program wrote or read itself and that has not
    // changed since is known to be readable and needs no reading; any other is read to find out.
    if (state.isRememberedSoundFile(filePath) && linkAsBackup(filePath, backupPath)) {
        // Done without a copy.
    } else {
        QFile current(filePath);
        // When project.xml cannot be opened, as at the first save into a folder, there is nothing
        // to back up and the save goes on.
        if (current.open(QIODevice::ReadOnly)) {
            const QByteArray previous = current.readAll();
            current.close();
            CProjectXmlReader check;
            // A remembered file gets here only when linking failed, and is copied without being
            // parsed. Any other file must read completely; one of a newer version passes, since
            // the reader still returns a project for it.
            if (state.isRememberedSoundFile(filePath) || check.readData(previous, false)) {
                // A backup that cannot be written only logs a warning; the new content is still
                // saved.
                if (!replaceFileContent(backupPath, previous))
                    CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                        QStringLiteral("The project backup %1 could not be updated"), {backupPath});
            } else {
                CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                    QStringLiteral("The damaged project file %1 is replaced; the backup is kept"),
                                    {filePath});
            }
        }
    }

    // On failure the remembered identity still describes the old project.xml, and the kept
    // fragments stay usable for the next attempt.
    if (!replaceFileContent(filePath, content))
        return ProjectTypes::ProjectErrorWriteFileAccess;
    // Must follow the replacement, since the new content is a different file with its own inode
    // and time.
    state.rememberSoundFile(filePath);
    return ProjectTypes::ProjectErrorNone;
}

ProjectTypes::ProjectError saveProjectFileWithBackup(const SurveyProjectPtr &project, const QString &folderPath)
{
    // A fresh state has no fragments and no remembered file, so every survey is serialized and an
    // existing project.xml is read and checked before it becomes the backup.
    CProjectFileState state;
    return saveProjectFileWithBackup(project, folderPath, state);
}
