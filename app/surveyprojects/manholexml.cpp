/*
 * Reads and writes a project's manhole list as XML, and adds names that surveys mention but the
 * file lacks. The reader tells three outcomes apart: null with an error, a complete list, and a
 * partial list with isComplete false. updateManholeFile relies on that distinction, as it reads
 * the file, merges the names and rewrites everything through writeManholeFile. Positions pass
 * through the two WKT functions, which must agree on the order of the numbers.
 */
#include "manholexml.h"

#include "logger.h"
#include "projectxml.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

using Quelto::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("GullyvaneApplication");

// The shortest plain decimal that reads back as the same double: surveyed positions survive any
// number of rewrites on the tablet, and no exponent form reaches the readers of the file.
QString exactNumberText(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

// Returns null with error() set when the file cannot be opened, does not start with project and
// manholes, or holds a manhole that readManhole rejects. Each call resets the earlier result
// first.
ManholeListPtr CManholeXmlReader::read(const QString &filePath)
{
    m_result.reset();
    m_error = ProjectTypes::ProjectErrorNone;
    m_complete = false;

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = ProjectTypes::ProjectErrorLoadManholeFileAccess;
        return m_result;
    }
    QXmlStreamReader reader(&file);
    // Points at a local object, so every return below has to clear it first.
    m_reader = &reader;
    auto list = std::make_shared<ManholeList>();

    if (!reader.readNextStartElement() || reader.name() != QLatin1String("project") || !reader.readNextStartElement()
        || reader.name() != QLatin1String("manholes")) {
        m_error = ProjectTypes::ProjectErrorLoadManholeFileInvalid;
        m_reader = nullptr;
        return m_result;
    }
    bool complete = true;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("manhole")) {
            // Never written by the program; passed over so that the manholes around it stay usable.
            reader.skipCurrentElement();
            continue;
        }
        CGeoManhole manhole;
        if (!readManhole(manhole)) {
            m_error = ProjectTypes::ProjectErrorLoadManholeFileInvalid;
            m_reader = nullptr;
            return m_result;
        }
        // A manhole without a name is left out without failing the read.
        if (!manhole.name().isEmpty())
            list->append(manhole);
    }
    // The loop ends in the same way at the closing tag and at malformed XML; only the reader's
    // error state tells them apart.
    if (reader.hasError())
        complete = false;
    m_reader = nullptr;
    m_complete = complete;
    m_result = list;
    return m_result;
}

// Stricter than the loop in read: an unknown element inside a manhole makes the whole file invalid
// instead of being skipped.
bool CManholeXmlReader::readManhole(CGeoManhole &manhole)
{
    QXmlStreamReader &reader = *m_reader;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("name")) {
            manhole.setName(reader.readElementText());
        } else if (reader.name() == QLatin1String("coordinate")) {
            // Starts out invalid and stays so when the text does not have the expected form; the
            // manhole is then kept without a position.
            QGeoCoordinate coordinate;
            coordinateFromWkt(reader.readElementText(), coordinate);
            manhole.setCoordinate(coordinate);
        } else {
            return false;
        }
        if (reader.hasError())
            return false;
    }
    return !reader.hasError();
}

// Leaves the coordinate untouched unless the prefix, the closing bracket and three separating
// spaces are found. The fourth number is required but not used.
void coordinateFromWkt(const QString &text, QGeoCoordinate &coordinate)
{
    static const QString prefix = QStringLiteral("POINT ZM(");
    if (!text.startsWith(prefix) || !text.endsWith(QLatin1Char(')')))
        return;
    // For "POINT ZM(47.5 8.25 400 0)" the prefix has 9 characters and the spaces are found at 13,
    // 18 and 22, which gives 47.5, 8.25 and 400.
    const int first = text.indexOf(QLatin1Char(' '), prefix.size() + 1);
    if (first < 0)
        return;
    const int second = text.indexOf(QLatin1Char(' '), first + 1);
    if (second < 0)
        return;
    const int third = text.indexOf(QLatin1Char(' '), second + 1);
    if (third < 0)
        return;
    const double latitude = text.midRef(prefix.size(), first - prefix.size()).toDouble();
    const double longitude = text.midRef(first + 1, second - first - 1).toDouble();
    const double altitude = text.midRef(second + 1, third - second - 1).toDouble();
    coordinate.setLatitude(latitude);
    coordinate.setLongitude(longitude);
    coordinate.setAltitude(altitude);
}

QString wktFromCoordinate(const QGeoCoordinate &coordinate)
{
    // An empty text stands for "no position"; otherwise the measure is written as a constant 0,
    // which completes the four numbers coordinateFromWkt expects.
    if (!coordinate.isValid())
        return QString();
    return QStringLiteral("POINT ZM(") + exactNumberText(coordinate.latitude()) + QLatin1Char(' ')
        + exactNumberText(coordinate.longitude()) + QLatin1Char(' ') + exactNumberText(coordinate.altitude())
        + QStringLiteral(" 0)");
}

bool writeManholeFile(const ManholeList &list, const QString &folderPath)
{
    if (folderPath.isEmpty())
        return false;
    // The document is built in memory first, so an XML writer error returns before the existing
    // file is touched.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("project"));
    writer.writeStartElement(QStringLiteral("manholes"));
    for (const CGeoManhole &manhole : list) {
        writer.writeStartElement(QStringLiteral("manhole"));
        writer.writeTextElement(QStringLiteral("name"), manhole.name());
        // The element is left out for an invalid position, and reading such a manhole gives an
        // invalid coordinate again.
        if (manhole.coordinate().isValid())
            writer.writeTextElement(QStringLiteral("coordinate"), wktFromCoordinate(manhole.coordinate()));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    if (writer.hasError())
        return false;
    // The path is joined without a separator, so folderPath has to end with one.
    return replaceFileContent(folderPath + ManholeFileName, data);
}

void updateManholeFile(const QVector<SurveyPtr> &surveys, const QString &folderPath)
{
    if (folderPath.isEmpty())
        return;
    const QString filePath = folderPath + ManholeFileName;
    ManholeList stored;
    // A missing file counts as an empty list, so the first named manhole creates it.
    if (QFileInfo::exists(filePath)) {
        CManholeXmlReader reader;
        const ManholeListPtr list = reader.read(filePath);
        // A file that cannot be read completely is left alone: rewriting it would drop the
        // manholes (and their surveyed positions) that we could not read.
        if (!list || !reader.isComplete()) {
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                QStringLiteral("The manhole file %1 is not readable and is left unchanged"), {filePath});
            return;
        }
        stored = *list;
    }

    // Keyed by name, so the rewritten file is sorted by name, and the last of several equal names
    // wins.
    QMap<QString, CGeoManhole> byName;
    for (const CGeoManhole &manhole : stored)
        byName.insert(manhole.name(), manhole);
    // Duplicates alone cause a rewrite: stored names A, B, A give 2 map entries against 3 stored.
    bool changed = byName.size() != stored.size();
    for (const SurveyPtr &survey : surveys) {
        for (const QString &name : {survey->upstreamManhole(), survey->downstreamManhole(), survey->manholeName()}) {
            if (!name.isEmpty() && !byName.contains(name)) {
                // Only the name is known from a survey, so the manhole is added with an invalid
                // position and written without a coordinate.
                byName.insert(name, CGeoManhole(name, QGeoCoordinate()));
                changed = true;
            }
        }
    }
    if (!changed)
        return;
    if (!writeManholeFile(byName.values().toVector(), folderPath))
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                            QStringLiteral("The manhole file %1 could not be updated"), {filePath});
}
