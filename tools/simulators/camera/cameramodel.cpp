/*
 * Holds the state of the simulated camera: its property table, clock, recording, alerts, free
 * space and the files on its card. Settings and actions come in through applySetting, which checks
 * them against a table and either stores a value or passes on to applyAction; setValue is the
 * direct way in, with looser checks. New camera files go through store, which has the media made,
 * books the space and appends to m_files. Reads such as value, alert and files work their answers
 * out from the current state, so a change shows at the next call. Pointers to files point into the
 * lists and last only until a list changes.
 */
#include "cameramodel.h"

#include "cameramedia.h"
#include "simulatorprogram.h"

#include <QXmlStreamWriter>

namespace Gv {
namespace Simulators {

namespace {

const QString Folder = QStringLiteral("100MEDIA");
const QString CardRoot = QStringLiteral("/SD/DCIM/");
constexpr qint64 MiB = 1024 * 1024;

const QString TotalFiles = QStringLiteral("Camera.Total.File.Number");
const QString RecordTotal = QStringLiteral("Camera.Record.Total");
const QString LastFileName = QStringLiteral("Camera.Record.TheLastFileName");
const QString Alert = QStringLiteral("Camera.Menu.Alert");
const QString Remaining = QStringLiteral("Camera.MBytes.Remaining");
const QString UiMode = QStringLiteral("Camera.Menu.UIMode");

// Every property the camera answers, in the order of its table, with the value it has when it
// leaves the factory; the values of the first group are worked out from the camera's state.
const char *const PropertyDefaults[][2] = {
    {"Camera.Battery.Level", "87"},
    {"Buzzer", "50"},
    {"Camera.Menu.Alert", nullptr},
    {"Camera.Total.File.Number", nullptr},
    {"Camera.FWupdate.Progress", "0"},
    {"Camera.FWUpload.Progress", "0"},
    {"Camera.Record.TheLastFileName", nullptr},
    {"Camera.Record.Total", nullptr},
    {"Camera.MBytes.Remaining", nullptr},
    {"Camera.Timestamp.Enable", "1"},
    {"Net.WIFI_AP.CryptoKey", "7391046285"},
    {"Net.WIFI_AP.SSID", "vexa+_SN12345"},
    {"Camera.Menu.AWB", "AUTO"},
    {"Camera.Menu.DefMode", "VIDEO"},
    {"Camera.Menu.EV", "EV0"},
    {"Camera.Menu.Flicker", "50Hz"},
    {"Camera.Menu.FWversion", "RC-2.3.07"},
    {"Camera.Menu.HDR", "OFF"},
    {"Camera.Menu.ImageRes", "3MP"},
    {"Camera.Menu.IsStreaming", "YES"},
    {"Camera.Menu.LoopingVideo", "OFF"},
    {"Camera.Menu.MTD", "OFF"},
    {"Camera.Menu.PhotoBurst", "OFF"},
    {"Camera.Menu.PowerSaving", "OFF"},
    {"Camera.Menu.Q-SHOT", "OFF"},
    {"Camera.Menu.SD0", "READY"},
    {"Camera.Menu.SoundIndicator", "ON"},
    {"Camera.Menu.SpotMeter", "OFF"},
    {"Camera.Menu.StatusLights", "ON"},
    {"Camera.Menu.Timelapse", "1SEC"},
    {"Camera.Menu.TV", "OFF"},
    {"Camera.Menu.TVSystem", "PAL"},
    {"Camera.Menu.UIMode", "VIDEO"},
    {"Camera.Menu.UpsideDown", "OFF"},
    {"Camera.Menu.VideoClipTime", "OFF"},
    {"Camera.Menu.VideoRes", "1080P30"},
};

// Selects the check that applySetting makes. Clock and Action are carried out there and then; the
// other kinds end in a stored value.
enum class Kind { Choice, Volume, NetworkName, NetworkKey, Clock, Action };

// One command a client may send: cgiName is the name in the request, property the key in m_values
// that it changes, which may differ ("Flicker" sets "Camera.Menu.Flicker"). property is null for
// Clock and Action, which store no value.
struct Setting
{
    const char *cgiName;
    const char *property;
    Kind kind;
    QStringList choices;
    bool refusedWhileRecording;
};

// The choices are checked for Kind::Choice only. applyAction compares the action names itself, so
// a new action needs code there and not just an entry here.
const QVector<Setting> &settings()
{
    static const QVector<Setting> table = {
        {"TimeSettings", nullptr, Kind::Clock, {}, false},
        {"Camera.Timestamp.Enable", "Camera.Timestamp.Enable", Kind::Choice, {"1", "0"}, false},
        {"Flicker", "Camera.Menu.Flicker", Kind::Choice, {"50Hz", "60Hz"}, false},
        {"VideoClipTime", "Camera.Menu.VideoClipTime", Kind::Choice, {"OFF", "15MIN", "5MIN"}, true},
        {"LoopingVideo", "Camera.Menu.LoopingVideo", Kind::Choice, {"OFF", "15MIN", "10MIN", "5MIN"}, true},
        {"Buzzer", "Buzzer", Kind::Volume, {}, false},
        {"Video", nullptr, Kind::Action, {"record_start", "record_stop", "capture"}, false},
        {"UIMode", "Camera.Menu.UIMode", Kind::Choice,
         {"VIDEO", "CAMERA", "BURST", "TIMELAPSE", "SLOWMOTION", "SETTING", "UPDATEFW"}, true},
        {"Videores", "Camera.Menu.VideoRes", Kind::Choice, {"1440P30", "1080P60", "1080P30", "720P60", "720P30"}, true},
        {"Imageres", "Camera.Menu.ImageRes", Kind::Choice, {"8MP", "6MP", "3MP"}, true},
        {"Timelapse", "Camera.Menu.Timelapse", Kind::Choice, {"HalfSEC", "1SEC", "3SEC", "30SEC", "60SEC"}, true},
        {"Net.WIFI_AP.SSID", "Net.WIFI_AP.SSID", Kind::NetworkName, {}, false},
        {"Net.WIFI_AP.CryptoKey", "Net.WIFI_AP.CryptoKey", Kind::NetworkKey, {}, false},
    };
    return table;
}

// Entries whose names a careless client would turn into paths outside its download folder, or
// into requests for something else: parent folders, absolute paths, backslashes, characters that
// stand for NUL, names longer than a file system takes, URL delimiters, and a path that is no path.
QString longPath()
{
    // The file name comes to 304 characters, above the 255 bytes that common file systems allow.
    QString path = QStringLiteral("/SD/DCIM/100MEDIA/");
    return path.append(QString(300, QLatin1Char('L'))).append(QLatin1String(".JPG"));
}

const QVector<QString> &hostilePaths()
{
    static const QVector<QString> paths = {
        QStringLiteral("/SD/DCIM/100MEDIA/../../../../../../tmp/GV_PARENT.JPG"),
        QStringLiteral("/SD/DCIM/100MEDIA/.."),
        QStringLiteral("/SD/DCIM/100MEDIA/."),
        QStringLiteral("/tmp/GV_ABSOLUTE.JPG"),
        QStringLiteral("/SD/DCIM/100MEDIA/C:\\GV\\ABSOLUTE.JPG"),
        QStringLiteral("/SD/DCIM/100MEDIA/..\\..\\..\\GV_BACKSLASH.MP4"),
        QStringLiteral("/SD/DCIM/100MEDIA/GV_NUL%00.JPG"),
        QString::fromUtf8("/SD/DCIM/100MEDIA/GV_NUL\u2400.JPG"),
        longPath(),
        QStringLiteral("/SD/DCIM/100MEDIA/GV #1&x=2?.JPG"),
        // The delete command writes a path with "$" for "/".
        QStringLiteral("/SD/DCIM/100MEDIA/GV$DOLLAR.JPG"),
        QStringLiteral("@127.0.0.2/SD/DCIM/100MEDIA/GV_HOST.JPG"),
    };
    return paths;
}

// Pads the number to at least four digits: video 7 gives "VID_0007.MP4". Numbers above 9999 just
// get longer.
QString numberedName(bool video, int number)
{
    return QStringLiteral("%1_%2.%3")
        .arg(video ? QStringLiteral("VID") : QStringLiteral("IMG"))
        .arg(number, 4, 10, QLatin1Char('0'))
        .arg(video ? QStringLiteral("MP4") : QStringLiteral("JPG"));
}

} // namespace

QString CameraModel::File::name() const
{
    // Without a slash lastIndexOf gives -1, and the whole path is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString CameraModel::File::format() const
{
    return video ? QStringLiteral("MP4") : QStringLiteral("jpeg");
}

CameraModel::CameraModel(CameraMedia *media)
    : m_media(media)
{
    // Entries with a null default get no stored value; value() works those out from the state.
    for (const auto &entry : PropertyDefaults) {
        if (entry[1])
            m_values.insert(QString::fromLatin1(entry[0]), QString::fromLatin1(entry[1]));
    }
}

QStringList CameraModel::propertyNames()
{
    QStringList names;
    for (const auto &entry : PropertyDefaults)
        names << QString::fromLatin1(entry[0]);
    return names;
}

bool CameraModel::hasValue(const QString &name) const
{
    return propertyNames().contains(name);
}

// The computed properties must be tested before the lookup, since m_values has no entry for them.
// An unknown name gives an empty string, so use hasValue to tell it from an empty value.
QString CameraModel::value(const QString &name) const
{
    if (name == TotalFiles)
        return QString::number(files().size());
    if (name == RecordTotal)
        return QString::number(recordingMs());
    if (name == LastFileName)
        return m_lastFileName;
    if (name == Alert)
        return QString::number(alert());
    if (name == Remaining)
        return QString::number(m_remainingMiB);
    return m_values.value(name);
}

// Unlike applySetting this takes property names, not request names, and accepts any text for an
// ordinary property, even one outside the choices and during a recording.
bool CameraModel::setValue(const QString &name, const QString &value, QString *errorMessage)
{
    if (!hasValue(name))
        return failWith(errorMessage, QStringLiteral("unknown property %1").arg(name));
    if (name == TotalFiles || name == RecordTotal || name == LastFileName)
        return failWith(errorMessage, QStringLiteral("%1 follows from the camera's state").arg(name));
    if (name == Alert || name == Remaining) {
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (!ok || number < 0)
            return failWith(errorMessage, QStringLiteral("%1 takes a number of 0 or more").arg(name));
        // The recording bit is dropped because alert() adds it from m_recording; kept here, it
        // would stay on after the recording has ended.
        if (name == Alert)
            m_alertBits = int(number & ~qint64(AlertRecording));
        else
            m_remainingMiB = number;
        return true;
    }
    m_values.insert(name, value);
    return true;
}

qint64 CameraModel::recordingMs() const
{
    return m_recording ? m_recordingTimer.elapsed() : 0;
}

// Combines the bits set by hand with those that follow from the state. The card full bit therefore
// shows when no space is left, or when it was set through setValue, whatever the space.
int CameraModel::alert() const
{
    int bits = m_alertBits;
    if (m_recording)
        bits |= AlertRecording;
    if (m_remainingMiB <= 0)
        bits |= AlertCardFull;
    return bits;
}

QDateTime CameraModel::todayStart() const
{
    // Starts at 00:00:01, one second after midnight, on the camera's own date, which can differ
    // from the computer's once the clock has been set.
    return QDateTime(clock().date(), QTime(0, 0, 1), Qt::UTC);
}

QDateTime CameraModel::clock() const
{
    return wallClockNow().addMSecs(m_clockOffsetMs);
}

// Takes the local date and time and labels them UTC without converting. Times then print as local
// wall time, and adding seconds to them is not disturbed by daylight saving changes.
QDateTime CameraModel::wallClockNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

QDateTime CameraModel::wallClockTime(const QString &text, QChar separator, const QString &dateFormat,
                                     const QString &timeFormat)
{
    // The separator may also occur inside the date, so the search starts behind it. For
    // "yyyy$MM$dd", 10 characters long, the '$' at index 10 is the one that counts; text with
    // anything else there gives an invalid time.
    const int at = text.indexOf(separator, dateFormat.size());
    if (at != dateFormat.size())
        return QDateTime();
    const QDate date = QDate::fromString(text.left(at), dateFormat);
    const QTime time = QTime::fromString(text.mid(at + 1), timeFormat);
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

// Checks in a fixed order: known name, not blocked by a recording, then the value. reason is
// written only when the answer is StatusError, and a refused value leaves the stored one as it
// was.
int CameraModel::applySetting(const QString &property, const QString &value, QString *reason)
{
    const Setting *setting = nullptr;
    for (const Setting &candidate : settings()) {
        if (property == QLatin1String(candidate.cgiName))
            setting = &candidate;
    }
    if (!setting) {
        *reason = QStringLiteral("unknown property");
        return StatusError;
    }
    if (setting->refusedWhileRecording && m_recording) {
        *reason = QStringLiteral("busy recording");
        return StatusError;
    }
    switch (setting->kind) {
    case Kind::Action:
        return applyAction(value, reason);
    case Kind::Clock: {
        const QDateTime time = wallClockTime(value, QLatin1Char('$'), QStringLiteral("yyyy$MM$dd"),
                                             QStringLiteral("HH$mm$ss"));
        if (!time.isValid()) {
            *reason = QStringLiteral("invalid date and time");
            return StatusError;
        }
        // Keeps the difference to the computer's clock rather than the time itself, so the
        // camera's clock runs on. Setting it 30 seconds ahead stores 30000.
        m_clockOffsetMs = wallClockNow().msecsTo(time);
        return StatusOk;
    }
    case Kind::Choice:
        if (!setting->choices.contains(value)) {
            *reason = QStringLiteral("invalid value");
            return StatusError;
        }
        break;
    case Kind::Volume: {
        bool ok = false;
        // The number is only checked; the text is stored as it was sent, so "050" stays "050".
        const int volume = value.toInt(&ok);
        if (!ok || volume < 0 || volume > 100) {
            *reason = QStringLiteral("invalid volume");
            return StatusError;
        }
        break;
    }
    case Kind::NetworkName: {
        // Wi-Fi limits a network name to 32 bytes, not characters. A letter that takes two bytes
        // in UTF-8 counts twice.
        const int bytes = value.toUtf8().size();
        if (bytes < 1 || bytes > 32) {
            *reason = QStringLiteral("network name must have 1 to 32 bytes");
            return StatusError;
        }
        break;
    }
    case Kind::NetworkKey: {
        const int bytes = value.toUtf8().size();
        // The same limits as for a WPA passphrase, again counted in bytes.
        if (bytes < 8 || bytes > 63) {
            *reason = QStringLiteral("network key must have 8 to 63 bytes");
            return StatusError;
        }
        break;
    }
    }
    // Clock and Action have returned by now, so property is not null here.
    m_values.insert(QString::fromLatin1(setting->property), value);
    return StatusOk;
}

// Names one reason even if several bits are set: a missing card comes before a full one, and that
// before a card error. The recording bit does not matter here.
bool CameraModel::cardUsable(QString *reason) const
{
    const int bits = alert();
    if (bits & AlertNoCard)
        *reason = QStringLiteral("no card");
    else if (bits & AlertCardFull)
        *reason = QStringLiteral("card full");
    else if (bits & AlertCardError)
        *reason = QStringLiteral("card error");
    else
        return true;
    return false;
}

// Checks for a recording first, then the mode, then the card, and reports the first obstacle only.
bool CameraModel::readyToTake(const QString &mode, QString *reason) const
{
    if (m_recording)
        *reason = QStringLiteral("busy recording");
    else if (m_values.value(UiMode) != mode)
        *reason = QStringLiteral("not in %1 mode").arg(mode);
    else
        return cardUsable(reason);
    return false;
}

int CameraModel::applyAction(const QString &action, QString *reason)
{
    if (action == QLatin1String("record_start")) {
        // A refused start uses up no number and leaves the last file name alone.
        if (!readyToTake(QStringLiteral("VIDEO"), reason))
            return StatusError;
        // The file takes its name when the recording starts; it is listed once it has ended.
        m_recording = true;
        // Taking the number now reserves it for record_stop, which makes the file under the same
        // name.
        m_recordingNumber = m_nextNumber++;
        m_recordingTimer.start();
        m_lastFileName = Folder + QLatin1Char('/') + numberedName(true, m_recordingNumber);
        return StatusOk;
    }
    if (action == QLatin1String("record_stop")) {
        if (!m_recording) {
            *reason = QStringLiteral("not recording");
            return StatusError;
        }
        // Cleared before the file is made, so the camera is idle again even if store fails. The
        // length of the video comes from the media sizes, not from how long the recording ran.
        m_recording = false;
        return store(true, m_recordingNumber, reason) ? StatusOk : StatusError;
    }
    if (action == QLatin1String("capture")) {
        if (!readyToTake(QStringLiteral("CAMERA"), reason))
            return StatusError;
        // The number is used up even if the picture cannot be made, so a failure leaves a gap in
        // the names.
        return store(false, m_nextNumber++, reason) ? StatusOk : StatusError;
    }
    *reason = QStringLiteral("invalid action");
    return StatusError;
}

// Makes the file and its thumbnail first and changes the model only once both exist, so a null
// result leaves space, last name and list as they were. It does not check the card or the mode;
// that is up to the caller.
const CameraModel::File *CameraModel::store(bool video, int number, QString *errorMessage)
{
    File file;
    file.path = CardRoot + Folder + QLatin1Char('/') + numberedName(video, number);
    file.video = video;
    file.time = clock();
    // After a format the names start again, the pictures do not.
    const int picture = number + m_pictureOffset;
    file.data = video ? m_media->video(picture, errorMessage) : m_media->photo(picture, errorMessage);
    if (file.data.isEmpty())
        return nullptr;
    file.thumbnail = m_media->thumbnail(picture, errorMessage);
    if (file.thumbnail.isEmpty())
        return nullptr;
    useSpace(file.data.size(), 1);
    m_lastFileName = Folder + QLatin1Char('/') + file.name();
    m_files.append(file);
    // Points into m_files, so the next append or removal can invalidate it.
    return &m_files.last();
}

// A sign of 1 takes space and -1 gives it back. Sizes are rounded up to whole MiB, so a file of
// one byte counts as 1 and one of 3 MiB and a byte as 4. The result does not fall below 0, the
// point at which alert() reports a full card.
void CameraModel::useSpace(qint64 bytes, int sign)
{
    const qint64 mebibytes = (bytes + MiB - 1) / MiB;
    m_remainingMiB = qMax<qint64>(0, m_remainingMiB - sign * mebibytes);
}

// Makes the photos first and then the videos, numbered in one sequence. On failure it stops, and
// the files made so far stay on the card.
bool CameraModel::addInitialFiles(int photos, int videos, QString *errorMessage)
{
    const int total = photos + videos;
    // Taken one after the other, five minutes apart, before now, and all today: a client groups files
    // by day, and just after midnight they would otherwise fall on two (then the last ones are a few
    // minutes ahead of the clock).
    const QDateTime now = clock();
    // With 12 files the first is an hour old and the last five minutes old. At ten past midnight
    // the first moves up to 00:00:01 instead, and the last falls at 00:55:01.
    const QDateTime first = qMax(now.addSecs(-300 * total), todayStart());
    for (int i = 0; i < total; ++i) {
        // With 3 photos, indexes 0 to 2 are photos and the rest are videos.
        const File *file = store(i >= photos, m_nextNumber++, errorMessage);
        if (!file)
            return false;
        // store has stamped the file with the current time and returns it as const, so the time is
        // replaced through the list, where the new file is the last one.
        m_files.last().time = first.addSecs(300 * i);
    }
    return true;
}

const CameraModel::File *CameraModel::addFile(bool video, const QDateTime &time, QString *errorMessage)
{
    const File *file = store(video, m_nextNumber++, errorMessage);
    // An invalid time means "now": the file keeps the time store gave it.
    if (file && time.isValid())
        m_files.last().time = time;
    return file;
}

// Lists the ordinary files in the order they were added, then the hostile ones if those are
// switched on. Do not keep the pointers across a call that adds or removes files.
QVector<const CameraModel::File *> CameraModel::files() const
{
    QVector<const File *> listed;
    for (const File &file : m_files)
        listed << &file;
    if (m_hostileNames) {
        for (const File &file : m_hostileFiles)
            listed << &file;
    }
    return listed;
}

const CameraModel::File *CameraModel::findFile(const QString &path) const
{
    // Goes through files(), so a hostile file cannot be found while those names are off. The path
    // must match exactly, including case.
    for (const File *file : files()) {
        if (file->path == path)
            return file;
    }
    return nullptr;
}

bool CameraModel::removeFile(const QString &path)
{
    // Looks in the same lists as files() does, so only a file that is currently listed can be
    // removed.
    QVector<QVector<File> *> lists{&m_files};
    if (m_hostileNames)
        lists << &m_hostileFiles;
    for (QVector<File> *list : lists) {
        for (int i = 0; i < list->size(); ++i) {
            if (list->at(i).path == path) {
                // The size has to be read before the entry is removed. Returning right after the
                // removal also keeps the loop from going on over a list that has just changed.
                useSpace(list->at(i).data.size(), -1);
                list->remove(i);
                return true;
            }
        }
    }
    return false;
}

// Clears the ordinary files only; the hostile ones stay in their own list.
void CameraModel::formatCard()
{
    for (const File &file : qAsConst(m_files))
        useSpace(file.data.size(), -1);
    m_files.clear();
    // If the next number was 6, the offset grows by 5, so the new number 1 continues with picture
    // 6. The minimum of 1 moves the pictures on even when no number had been used.
    m_pictureOffset += qMax(1, m_nextNumber - 1);
    m_nextNumber = 1;
}

void CameraModel::setHostileNames(bool on, QString *errorMessage)
{
    // Switching off only hides the entries. Switching on again shows the same ones, without those
    // deleted meanwhile.
    m_hostileNames = on;
    if (!on || m_hostileFilesMade)
        return;
    // Made once, with real bytes, so a client may also fetch or delete them.
    m_hostileFilesMade = true;
    // A minute ago, but not before today's start, so that just after midnight these files still
    // fall on the current day.
    const QDateTime time = qMax(clock().addSecs(-60), todayStart());
    for (const QString &path : hostilePaths()) {
        File file;
        file.path = path;
        file.video = path.endsWith(QLatin1String(".MP4"));
        file.time = time;
        file.hostile = true;
        // Counts up from 100 as the list grows, so neighbouring entries get different test
        // patterns.
        const int seed = 100 + m_hostileFiles.size();
        file.data = file.video ? m_media->video(seed, errorMessage) : m_media->photo(seed, errorMessage);
        file.thumbnail = m_media->thumbnail(seed, errorMessage);
        m_hostileFiles.append(file);
    }
}

// Gives one page of the list, starting at index from and holding at most count entries. A format
// other than "jpeg", "mov" and "avi" lists photos and videos alike.
QByteArray CameraModel::fileListXml(const QString &format, int from, int count) const
{
    // The camera's videos are MP4 files, so neither of its other video formats lists any.
    const bool photosOnly = format == QLatin1String("jpeg");
    const bool none = format == QLatin1String("mov") || format == QLatin1String("avi");
    QVector<const File *> selected;
    for (const File *file : files()) {
        if (!none && (!photosOnly || !file->video))
            selected << file;
    }
    // from has to be limited first, because the limit for count depends on it. With 12 files, from
    // 10 and count 5 give the last 2; from 20 becomes 12 and gives none, and negative values
    // become 0.
    from = qBound(0, from, selected.size());
    count = qBound(0, count, selected.size() - from);

    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("DCIM"));
    for (int i = from; i < from + count; ++i) {
        const File *file = selected.at(i);
        writer.writeStartElement(QStringLiteral("file"));
        // The writer escapes the characters that are special in XML, so the "&" in one of the
        // hostile names still gives a well-formed document.
        writer.writeTextElement(QStringLiteral("name"), file->path);
        writer.writeTextElement(QStringLiteral("format"), file->format());
        writer.writeTextElement(QStringLiteral("size"), QString::number(file->data.size()));
        writer.writeTextElement(QStringLiteral("attr"), QStringLiteral("RW"));
        // The time carries no zone, so a client sees the camera's wall time.
        writer.writeTextElement(QStringLiteral("time"), file->time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        writer.writeEndElement();
    }
    // This is the number of entries in this page, not of all the files that match the format.
    writer.writeTextElement(QStringLiteral("amount"), QString::number(count));
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

} // namespace Simulators
} // namespace Gv
