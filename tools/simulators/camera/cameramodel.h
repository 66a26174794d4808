#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Gv {
namespace Simulators {

class CameraMedia;

// What the simulated camera knows and does, apart from HTTP: its values by property name, its
// settings and their vocabularies, recording and photo taking, and the files on its memory card.
class CameraModel
{
public:
    // Status codes of the camera's text replies.
    static constexpr int StatusOk = 0;
    static constexpr int StatusLoginRequired = 712;
    static constexpr int StatusError = -1;

    // Alert bits (the value of Camera.Menu.Alert).
    enum AlertBit : int {
        AlertCardFull = 0x01,
        AlertTooHot = 0x02,
        AlertRecording = 0x08,
        AlertNoCard = 0x10,
        AlertAlmostFull = 0x20,
        AlertCardError = 0x40,
    };

    struct File
    {
        QString path; // as listed, e.g. "/SD/DCIM/100MEDIA/IMG_0001.JPG"
        bool video = false;
        QDateTime time;
        QByteArray data;
        QByteArray thumbnail;
        bool hostile = false;

        // The part after the last "/".
        QString name() const;
        QString format() const;
    };

    // media makes the bytes of every new file; it must outlive the model.
    explicit CameraModel(CameraMedia *media);

    CameraModel(const CameraModel &) = delete;
    CameraModel &operator=(const CameraModel &) = delete;

    // Puts files on the card as if they had been taken before, oldest first, photos then videos.
    bool addInitialFiles(int photos, int videos, QString *errorMessage);
    // Takes a photo or a whole video now, outside of the camera's rules (for tests); with a valid
    // time, the file carries that time instead of the clock's.
    const File *addFile(bool video, const QDateTime &time, QString *errorMessage);

    // Every property name the camera answers, in the order of its property table.
    static QStringList propertyNames();
    bool hasValue(const QString &name) const;
    // The value text the camera reports for a property; empty for an unknown name.
    QString value(const QString &name) const;
    // Sets a property as the camera's own firmware would, without checking the value against
    // the setting's vocabulary (so tests can make the camera report odd values). Values that the
    // camera works out itself (file count, recording time, last file name) cannot be set.
    bool setValue(const QString &name, const QString &value, QString *errorMessage);

    // Config.cgi?action=set&property=...&value=...: a status code, and the reason for a refusal.
    int applySetting(const QString &property, const QString &value, QString *reason);

    bool recording() const { return m_recording; }
    qint64 recordingMs() const;
    int alert() const;
    qint64 remainingMiB() const { return m_remainingMiB; }
    // The camera's clock has no zone: its times are date and time fields, carried as UTC.
    QDateTime clock() const;
    // The date and time the tablet's clock shows now, as the camera's clock would show them.
    static QDateTime wallClockNow();
    // A date, the separator and a time, read without a zone; invalid when the text is none.
    static QDateTime wallClockTime(const QString &text, QChar separator, const QString &dateFormat,
                                   const QString &timeFormat);
    // A second into the camera clock's day.
    QDateTime todayStart() const;

    // The files on the card, in the order they were made; with hostile names switched on, the
    // entries with hostile names follow.
    QVector<const File *> files() const;
    const File *findFile(const QString &path) const;
    bool removeFile(const QString &path);
    // A formatted card: every file gone and the counter at 1 again, so the next file takes a name
    // that an earlier one had.
    void formatCard();
    void setHostileNames(bool on, QString *errorMessage = nullptr);
    bool hostileNames() const { return m_hostileNames; }

    // The XML listing (Config.cgi?action=dir) of count files from index from.
    QByteArray fileListXml(const QString &format, int from, int count) const;

private:
    int applyAction(const QString &action, QString *reason);
    bool cardUsable(QString *reason) const;
    // Not recording, in the given camera mode, with a usable card.
    bool readyToTake(const QString &mode, QString *reason) const;
    const File *store(bool video, int number, QString *errorMessage);
    void useSpace(qint64 bytes, int sign);

    CameraMedia *m_media;
    QMap<QString, QString> m_values;
    QVector<File> m_files;
    QVector<File> m_hostileFiles;
    bool m_hostileNames = false;
    bool m_hostileFilesMade = false;
    int m_nextNumber = 1;
    int m_pictureOffset = 0;
    qint64 m_clockOffsetMs = 0;
    int m_alertBits = 0;
    qint64 m_remainingMiB = 29000;
    bool m_recording = false;
    int m_recordingNumber = 0;
    QElapsedTimer m_recordingTimer;
    QString m_lastFileName;
};

} // namespace Simulators
} // namespace Gv
