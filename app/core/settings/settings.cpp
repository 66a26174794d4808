#include "settings/settings.h"

#include "files/filesystemhelpers.h"
#include "settings/passwordprotector.h"

#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <array>

const QString CSettings::OrganizationName = QStringLiteral("Quelto");
const QString CSettings::ApplicationName = QStringLiteral("Gullyvane");
const QString CSettings::GroupName = QStringLiteral("Settings");

// How a stored setting is read and written. read() gets the stored value (invalid when the key is
// absent) and the setting's Absent value; it returns false when the setting keeps its value.
namespace settingcodec {

struct Plain
{
    template <typename T>
    static bool read(const QVariant &stored, const T &absent, T *value)
    {
        *value = stored.isValid() ? stored.value<T>() : absent;
        return true;
    }
    template <typename T>
    static QVariant write(const T &value)
    {
        return QVariant::fromValue(value);
    }
};

// Text parsed with QColor's named-colour parsing; an unset colour is written as an empty text so
// that it reads back unset, not black.
struct Color
{
    static bool read(const QVariant &stored, const QColor &, QColor *value)
    {
        QColor color;
        color.setNamedColor(stored.toString());
        *value = color;
        return true;
    }
    static QVariant write(const QColor &value) { return value.isValid() ? value.name() : QString(); }
};

struct Password
{
    static bool read(const QVariant &stored, const QString &, QString *value)
    {
        *value = CPasswordProtector::unprotect(stored.toString());
        return true;
    }
    static QVariant write(const QString &value) { return CPasswordProtector::protect(value); }
};

struct DateFormat
{
    static bool read(const QVariant &stored, const QString &absent, QString *value)
    {
        const QString text = stored.toString();
        *value = CSettings::availableDateFormats().contains(text, Qt::CaseSensitive) ? text : absent;
        return true;
    }
    static QVariant write(const QString &value) { return value; }
};

// Folders and the logo: a stored path is taken only while something exists there.
struct ExistingPath
{
    static bool read(const QVariant &stored, const QString &, QString *value)
    {
        const QString path = stored.toString();
        if (path.isEmpty() || !QFileInfo::exists(path))
            return false;
        *value = path;
        return true;
    }
    static QVariant write(const QString &value) { return value; }
};

// The projects folder: the user's choice is kept while it is away (a card pulled, a drive not
// connected), so that its projects show again once it is back; the project store tells the user.
struct StoredFolder
{
    static bool read(const QVariant &stored, const QString &, QString *value)
    {
        const QString path = stored.toString();
        if (path.isEmpty())
            return false;
        *value = path;
        return true;
    }
    static QVariant write(const QString &value) { return value; }
};

} // namespace settingcodec

// When a setter announces its setting.
namespace settingnotify {

struct OnChange
{
    static constexpr bool always = false;
    static void after(CSettings *) {}
};

struct Always
{
    static constexpr bool always = true;
    static void after(CSettings *) {}
};

// The work type decides the project mode; its signal follows, also when the mode stays.
struct WithProjectMode
{
    static constexpr bool always = false;
    static void after(CSettings *settings) { emit settings->projectModeChanged(); }
};

} // namespace settingnotify

namespace {

struct LoadStep
{
    int rank;
    void (*load)(CSettings *settings, const QSettings &store);
};

#define GV_SETTING_LOAD_STEP(Type, name, Name, key, initial, absent, Codec, Notify, rank)                              \
    LoadStep{rank, [](CSettings *settings, const QSettings &store) {                                                   \
                 Type value;                                                                                           \
                 if (settingcodec::Codec::read(store.value(QStringLiteral(key)), Type(absent), &value))                \
                     settings->set##Name(value);                                                                       \
             }},
#define GV_SETTING_RANK(Type, name, Name, key, initial, absent, Codec, Notify, rank) rank,
#define GV_SETTING_ONE(...) +1
#define GV_SETTING_NONE(...)

// The load ranks number the stored settings 0, 1, ... without gaps or repeats.
constexpr std::array<int, 0 GV_SETTINGS(GV_SETTING_ONE, GV_SETTING_NONE, GV_SETTING_NONE)> LoadRanks = {
    GV_SETTINGS(GV_SETTING_RANK, GV_SETTING_NONE, GV_SETTING_NONE)};

constexpr bool ranksArePermutation()
{
    for (std::size_t rank = 0; rank < LoadRanks.size(); ++rank) {
        int found = 0;
        for (int each : LoadRanks)
            found += each == int(rank) ? 1 : 0;
        if (found != 1)
            return false;
    }
    return true;
}
static_assert(ranksArePermutation(), "each stored setting needs its own load rank, counting from 0");

} // namespace

#define GV_SETTING_INITIAL(Type, name, Name, key, initial, absent, Codec, Notify, rank) , m_##name(initial)
#define GV_SETTING_RUN_ONLY_INITIAL(Type, name, Name, initial, Notify) , m_##name(initial)

CSettings::CSettings()
    : QObject(nullptr)
    , m_freshStart(true)
    GV_SETTINGS(GV_SETTING_INITIAL, GV_SETTING_RUN_ONLY_INITIAL, GV_SETTING_NONE)
{
}

CSettings::~CSettings() = default;

QStringList CSettings::availableDateFormats()
{
    return {QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd-MM-yyyy"), QStringLiteral("dd.MM.yyyy"),
            QStringLiteral("MM/dd/yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy.MM.dd")};
}

QStringList CSettings::languageDisplayNames()
{
    static const QStringList names = {
        QStringLiteral("Čeština"),    QStringLiteral("Dansk"),     QStringLiteral("Deutsch"),
        QStringLiteral("English"),    QStringLiteral("Español"),   QStringLiteral("Français"),
        QStringLiteral("Hrvatski"),   QStringLiteral("Italiano"),  QStringLiteral("Magyar"),
        QStringLiteral("Nederlands"), QStringLiteral("Polski"),    QStringLiteral("Русский"),
        QStringLiteral("Slovenčina"), QStringLiteral("Slovenščina"), QStringLiteral("Türkçe"),
    };
    return names;
}

QStringList CSettings::localeCodes()
{
    static const QStringList codes = {
        QStringLiteral("cs_CZ"), QStringLiteral("da_DK"), QStringLiteral("de_DE"), QStringLiteral("en_US"),
        QStringLiteral("es_ES"), QStringLiteral("fr_FR"), QStringLiteral("hr_HR"), QStringLiteral("it_IT"),
        QStringLiteral("hu_HU"), QStringLiteral("nl_NL"), QStringLiteral("pl_PL"), QStringLiteral("ru_RU"),
        QStringLiteral("sk_SK"), QStringLiteral("sl_SI"), QStringLiteral("tr_TR"),
    };
    return codes;
}

void CSettings::setFreshStart(bool value)
{
    if (m_freshStart == value)
        return;
    m_freshStart = value;
    emit freshStartChanged();
}

void CSettings::load()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, OrganizationName, ApplicationName);
    store.beginGroup(GroupName);
    if (store.value(QStringLiteral("Version")).toInt() != StoreVersion) {
        store.endGroup();
        return;
    }
    setFreshStart(false);

    static const std::array<LoadStep, LoadRanks.size()> steps = [] {
        std::array<LoadStep, LoadRanks.size()> byRank = {
            GV_SETTINGS(GV_SETTING_LOAD_STEP, GV_SETTING_NONE, GV_SETTING_NONE)};
        std::sort(byRank.begin(), byRank.end(), [](const LoadStep &a, const LoadStep &b) { return a.rank < b.rank; });
        return byRank;
    }();
    for (const LoadStep &step : steps)
        step.load(this, store);

    // A remembered password that cannot be read in this run (its keyring locked, away or silent,
    // its key not found) is kept as stored: it may read again in the next run.
    const QString storedPassword = store.value(QStringLiteral("WebPassword")).toString();
    m_unreadWebPassword =
        m_webPassword.isEmpty() && CPasswordProtector::isProtected(storedPassword) ? storedPassword : QString();

    store.endGroup();
}

#define GV_SETTING_SAVE(Type, name, Name, key, initial, absent, Codec, Notify, rank)                                   \
    store.setValue(QStringLiteral(key), settingcodec::Codec::write(m_##name));

void CSettings::save()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, OrganizationName, ApplicationName);
    store.beginGroup(GroupName);
    store.remove(QString());
    store.setValue(QStringLiteral("Version"), StoreVersion);
    GV_SETTINGS(GV_SETTING_SAVE, GV_SETTING_NONE, GV_SETTING_NONE)
    // The remembered login stays as it was while its password could not be read; a new password
    // or a forgotten login replaces it.
    if (!m_webPassword.isEmpty() || m_webUserName.isEmpty())
        m_unreadWebPassword.clear();
    if (!m_unreadWebPassword.isEmpty())
        store.setValue(QStringLiteral("WebPassword"), m_unreadWebPassword);
    store.endGroup();
    store.sync();
    setFreshStart(false);
}

#define GV_SETTING_SETTER(Type, name, Name, Notify)                                                                    \
    void CSettings::set##Name(CSettingParameter<Type> value)                                                           \
    {                                                                                                                  \
        if (!settingnotify::Notify::always && m_##name == value)                                                       \
            return;                                                                                                    \
        m_##name = value;                                                                                              \
        emit name##Changed();                                                                                          \
        settingnotify::Notify::after(this);                                                                            \
    }
#define GV_SETTING_STORED_SETTER(Type, name, Name, key, initial, absent, Codec, Notify, rank)                          \
    GV_SETTING_SETTER(Type, name, Name, Notify)
#define GV_SETTING_RUN_ONLY_SETTER(Type, name, Name, initial, Notify) GV_SETTING_SETTER(Type, name, Name, Notify)

GV_SETTINGS(GV_SETTING_STORED_SETTER, GV_SETTING_RUN_ONLY_SETTER, GV_SETTING_NONE)
