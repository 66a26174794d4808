/*
 * Parses the camera's answers, which are either text lines after a status line or an XML file
 * list. Text goes through vexaReplyLines() and vexaStatusResult(), then to the property or alert
 * reader. For a list, readVexaFileList() walks the XML and readFile() collects the fields of each
 * file in a FileEntry before deciding whether to keep it. A bad field affects its own file at
 * most, while malformed XML rejects the whole list.
 */
#include "families/rillcam/vexareplies.h"

#include "families/rillcam/vexatables.h"
#include "logger.h"

#include <QDateTime>
#include <QXmlStreamReader>

namespace Ryn {
namespace Communication {

using Multimedia::CRemoteFileInfo;

namespace {

const QString LogCategory = QStringLiteral("RynSystemsLibrary");
constexpr int LoginRequiredStatus = 712;

void logInformation(const QString &text)
{
    Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelInformation, LogCategory, text);
}

// Camera text in a log line stays on its line.
QString printable(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    }
    return text;
}

// Cuts at the first NUL, so a name padded with NUL bytes still matches the property table.
QByteArray untilNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// The defaults decide what a missing element does: without a name, time or format the file is
// dropped, without a size it is listed with 0.
struct FileEntry
{
    QString fileName;
    QString cameraPath;
    QDateTime time;
    qint64 size = 0;
    RemoteMediaTypes::FileType type = RemoteMediaTypes::FileTypeUnknown;
};

void readName(QXmlStreamReader &reader, FileEntry &entry)
{
    // readElementText() moves on to the end tag, which the loop in readFile() needs from each
    // field reader. A nested element inside is an XML error and so fails the whole list.
    const QString text = reader.readElementText();
    // A path must begin at the card's root; anything else would not stay a path on the camera.
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || !text.startsWith(QLatin1Char('/'))) {
        logInformation(QStringLiteral("File list parser - invalid file name detected."));
        return;
    }
    entry.cameraPath = text;
    // "/DCIM/A.JPG" has its last slash at 5 and gives "A.JPG"; a path ending in "/" gives an empty
    // name, and readFile() drops the file.
    entry.fileName = text.mid(slash + 1);
}

void readFormat(QXmlStreamReader &reader, FileEntry &entry)
{
    const QString text = reader.readElementText();
    if (text.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0) {
        entry.type = RemoteMediaTypes::FileTypePhoto;
    } else if (text.compare(QLatin1String("MP4"), Qt::CaseInsensitive) == 0) {
        entry.type = RemoteMediaTypes::FileTypeVideo;
    } else {
        // An unknown format makes readFile() leave the file out.
        entry.type = RemoteMediaTypes::FileTypeUnknown;
        logInformation(QStringLiteral("File list parser - invalid file type detected."));
    }
}

void readSize(QXmlStreamReader &reader, FileEntry &entry)
{
    bool ok = false;
    const qint64 size = reader.readElementText().toLongLong(&ok, 10);
    // Text that is no number, overflows 64 bits or is negative counts as size 0; the file itself
    // stays in the list.
    if (!ok || size < 0) {
        entry.size = 0;
        logInformation(QStringLiteral("File list parser - invalid file size detected."));
        return;
    }
    entry.size = size;
}

// The camera's clock has no zone: its date and time are kept as it gives them. Read in the tablet's
// zone, a time of the hour the clocks skip would be no time at all.
QDateTime cameraTime(const QString &text)
{
    // Date and time are split at the first space, and both halves must match their format in full;
    // otherwise the result is an invalid QDateTime.
    const int space = text.indexOf(QLatin1Char(' '));
    if (space < 0)
        return QDateTime();
    const QDate date = QDate::fromString(text.left(space), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(space + 1), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return CRemoteFileInfo::cameraTime(date, time);
}

void readTime(QXmlStreamReader &reader, FileEntry &entry)
{
    const QString text = reader.readElementText();
    entry.time = cameraTime(text);
    if (!entry.time.isValid()) {
        // An unreadable time is replaced by the current one, since readFile() would drop the file
        // without a valid time. It passes through the same conversion as camera times, so both
        // kinds compare alike.
        const QDateTime now = QDateTime::currentDateTime();
        entry.time = CRemoteFileInfo::cameraTime(now.date(), now.time());
        Quelto::Logging::CLogger::logMessage(
            Quelto::Logging::CLogger::LogLevelInformation, LogCategory,
            QStringLiteral("File list parser - invalid date detected - %1 %2.").arg(printable(entry.fileName),
                                                                                    printable(text)));
    }
}

// Child elements may come in any order, and unknown ones are skipped whole. The file is judged
// after its end tag, when all fields have been seen.
void readFile(QXmlStreamReader &reader, QVector<CRemoteFileInfo> &files)
{
    FileEntry entry;
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("name"))
            readName(reader, entry);
        else if (name == QLatin1String("format"))
            readFormat(reader, entry);
        else if (name == QLatin1String("size"))
            readSize(reader, entry);
        else if (name == QLatin1String("time"))
            readTime(reader, entry);
        else
            reader.skipCurrentElement();
    }
    if (!entry.fileName.isEmpty() && entry.time.isValid() && entry.type != RemoteMediaTypes::FileTypeUnknown)
        files.append(CRemoteFileInfo(entry.fileName, vexaFileUrl(entry.cameraPath), entry.time, entry.size,
                                     entry.type));
}

} // namespace

// A final line break yields an empty last line: "0\r\n" becomes "0" and "". vexaStatusResult()
// counts on this.
QList<QByteArray> vexaReplyLines(const QByteArray &body)
{
    QList<QByteArray> lines = body.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

CAbstractVexaCommand::Result vexaStatusResult(const QList<QByteArray> &lines)
{
    // At least one line break must follow the status, so "0\n" is Success but a bare "0" is
    // InternalError.
    if (lines.size() < 2)
        return CAbstractVexaCommand::InternalError;
    bool ok = false;
    const int status = lines.first().toInt(&ok, 10);
    if (!ok)
        return CAbstractVexaCommand::InternalError;
    if (status == 0)
        return CAbstractVexaCommand::Success;
    if (status == LoginRequiredStatus)
        return CAbstractVexaCommand::LoginRequired;
    return CAbstractVexaCommand::InternalError;
}

QHash<int, QVariant> vexaCameraProperties(const QList<QByteArray> &lines)
{
    QHash<int, QVariant> properties;
    // Starts at 1 to pass over the status line. A line needs exactly one "=", so "A=B=C" is
    // skipped, and of two lines for the same property the later one wins.
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> parts = lines.at(i).split('=');
        if (parts.size() != 2)
            continue;
        const int id = vexaCode(VexaTable::Property, QString::fromLatin1(untilNul(parts.at(0))));
        // 0 stands for a name that the property table lacks.
        if (id == 0)
            continue;
        const QVariant value = vexaPropertyValue(id, parts.at(1));
        if (value.isValid())
            properties.insert(id, value);
    }
    return properties;
}

bool vexaAlertValue(const QList<QByteArray> &lines, int *value)
{
    // The value is expected on the third line. On false *value is untouched; a value that is not a
    // number is stored as 0.
    if (lines.size() < 3)
        return false;
    const QList<QByteArray> parts = lines.at(2).split('=');
    if (parts.size() != 2)
        return false;
    *value = parts.at(1).toInt();
    return true;
}

bool readVexaFileList(const QByteArray &xml, QVector<CRemoteFileInfo> *files)
{
    // Collected locally, so that *files changes only on success. Well-formed XML with a root other
    // than DCIM gives an empty list and true; an empty body is an XML error and gives false.
    QVector<CRemoteFileInfo> list;
    QXmlStreamReader reader(xml);
    if (reader.readNextStartElement() && reader.name() == QLatin1String("DCIM")) {
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("file"))
                readFile(reader, list);
            else
                reader.skipCurrentElement();
        }
    }
    // The rest of the document must be well-formed too.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError()) {
        logInformation(QStringLiteral("File list parser - invalid XML detected."));
        return false;
    }
    *files = list;
    return true;
}

bool isVexaLoginRefusal(const QByteArray &body)
{
    // XML is recognised by its leading "<" and is never a refusal. JPEG data fails the status
    // check, as its first line is not a number.
    const QByteArray start = body.left(16).trimmed();
    if (start.startsWith('<'))
        return false;
    return vexaStatusResult(vexaReplyLines(body)) == CAbstractVexaCommand::LoginRequired;
}

} // namespace Communication
} // namespace Ryn
