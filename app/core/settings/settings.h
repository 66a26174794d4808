#pragma once

#include "settings/settingstable.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <type_traits>

// What the table of settings (settingstable.h) expands into inside the class.
#define GV_SETTING_PROPERTY(Type, name, Name, key, initial, absent, Codec, Notify, rank)                              \
    GV_SETTING_RUN_ONLY_PROPERTY(Type, name, Name, initial, Notify)
#define GV_SETTING_RUN_ONLY_PROPERTY(Type, name, Name, initial, Notify)                                                \
    Q_PROPERTY(Type name READ name WRITE set##Name NOTIFY name##Changed)
#define GV_SETTING_READ_ONLY_PROPERTY(Type, name) Q_PROPERTY(Type name READ name NOTIFY name##Changed)
#define GV_SETTING_ACCESSORS(Type, name, Name, key, initial, absent, Codec, Notify, rank)                              \
    GV_SETTING_RUN_ONLY_ACCESSORS(Type, name, Name, initial, Notify)
#define GV_SETTING_RUN_ONLY_ACCESSORS(Type, name, Name, initial, Notify)                                               \
    Type name() const { return m_##name; }                                                                             \
    void set##Name(CSettingParameter<Type> value);
#define GV_SETTING_SIGNAL(Type, name, Name, key, initial, absent, Codec, Notify, rank) void name##Changed();
#define GV_SETTING_RUN_ONLY_SIGNAL(Type, name, Name, initial, Notify) void name##Changed();
#define GV_SETTING_READ_ONLY_SIGNAL(Type, name) void name##Changed();
#define GV_SETTING_MEMBER(Type, name, Name, key, initial, absent, Codec, Notify, rank) Type m_##name;
#define GV_SETTING_RUN_ONLY_MEMBER(Type, name, Name, initial, Notify) Type m_##name;
#define GV_SETTING_NONE(...)

// Setters take flags and integers by value, the rest by reference.
template <typename T>
using CSettingParameter = std::conditional_t<std::is_scalar<T>::value, T, const T &>;

// Every persistent user setting of the program, one property each, as the table declares them.
// One object for the whole run; values change only through the setters and reach the store only
// through save(). Stored with QSettings under organisation "Quelto", application "Gullyvane",
// group "Settings".
class CSettings : public QObject
{
    Q_OBJECT

    // Properties, in declaration order.
    GV_SETTINGS(GV_SETTING_PROPERTY, GV_SETTING_RUN_ONLY_PROPERTY, GV_SETTING_READ_ONLY_PROPERTY)

public:
    enum TextPlacement { TextPlacementTop = 0, TextPlacementBottom = 1 };
    Q_ENUM(TextPlacement)
    enum TextAlignment { TextAlignmentLeft = 0, TextAlignmentRight = 1 };
    Q_ENUM(TextAlignment)
    enum LogoPlacement { LogoPlacementTop = 0, LogoPlacementBottom = 1 };
    Q_ENUM(LogoPlacement)
    enum LogoAlignment { LogoAlignmentLeft = 0, LogoAlignmentRight = 1 };
    Q_ENUM(LogoAlignment)
    enum VideoScaling { VideoScalingFitToScreen = 0, VideoScalingOriginalSize = 1, VideoScalingFactorTwo = 2 };
    Q_ENUM(VideoScaling)
    enum PhotoFileFormat { PhotoFileFormatPNG = 0, PhotoFileFormatJPEG = 1 };
    Q_ENUM(PhotoFileFormat)
    enum DistanceMeasurement { DistanceMeasurementCamera = 0, DistanceMeasurementLaser = 1 };
    Q_ENUM(DistanceMeasurement)
    enum WorkType {
        WorkWithProjects = 0,
        WorkWithProjectsCustomRoot = 1,
        WorkWithDefaultDirectories = 2,
        WorkWithCustomDirectories = 3,
    };
    Q_ENUM(WorkType)

    static const QString OrganizationName;  // "Quelto"
    static const QString ApplicationName;   // "Gullyvane"
    static const QString GroupName;         // "Settings"
    static const int StoreVersion = 1;

    CSettings();
    ~CSettings() override;

    void load();
    void save();

    static QStringList availableDateFormats();
    static QStringList languageDisplayNames();
    static QStringList localeCodes();

    bool freshStart() const { return m_freshStart; }
    bool projectMode() const { return m_workType == WorkWithProjects || m_workType == WorkWithProjectsCustomRoot; }
    GV_SETTINGS(GV_SETTING_ACCESSORS, GV_SETTING_RUN_ONLY_ACCESSORS, GV_SETTING_NONE)

signals:
    GV_SETTINGS(GV_SETTING_SIGNAL, GV_SETTING_RUN_ONLY_SIGNAL, GV_SETTING_READ_ONLY_SIGNAL)

private:
    void setFreshStart(bool value);

    bool m_freshStart;
    // The stored protected password while it cannot be read in this run.
    QString m_unreadWebPassword;
    GV_SETTINGS(GV_SETTING_MEMBER, GV_SETTING_RUN_ONLY_MEMBER, GV_SETTING_NONE)
};

#undef GV_SETTING_PROPERTY
#undef GV_SETTING_RUN_ONLY_PROPERTY
#undef GV_SETTING_READ_ONLY_PROPERTY
#undef GV_SETTING_ACCESSORS
#undef GV_SETTING_RUN_ONLY_ACCESSORS
#undef GV_SETTING_SIGNAL
#undef GV_SETTING_RUN_ONLY_SIGNAL
#undef GV_SETTING_READ_ONLY_SIGNAL
#undef GV_SETTING_MEMBER
#undef GV_SETTING_RUN_ONLY_MEMBER
#undef GV_SETTING_NONE
