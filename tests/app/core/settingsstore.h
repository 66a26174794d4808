#pragma once

#include <QScopedPointer>
#include <QSettings>
#include <QVariantMap>

// The settings' own store, as the program opens it, for suites that prepare or read it directly.
namespace GvSettingsStore {

inline QSettings *open()
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelto"),
                         QStringLiteral("Gullyvane"));
}

// Replaces the whole store with one "Settings" group of these values.
inline void writeGroup(const QVariantMap &values)
{
    QScopedPointer<QSettings> store(open());
    store->clear();
    store->beginGroup(QStringLiteral("Settings"));
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        store->setValue(it.key(), it.value());
    store->endGroup();
    store->sync();
}

} // namespace GvSettingsStore
