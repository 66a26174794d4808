#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// Reads the update server's version file: lines of "key=value" under "[group]" lines.
//
// A line that begins with "[" and ends with "]" starts a group named by what lies between. Any other line
// with exactly one "=" gives a key (the trimmed text before it) and a value (the trimmed text after it),
// kept under "<group>.<key>" ("." + key before the first group); a later line of the same name wins.
// Other lines are ignored. Lines end with LF or CR LF. Reading stops at the first NUL byte.
class UpdateInfoParser
{
public:
    // Clears what an earlier body gave, and the selected group.
    void parse(const QByteArray &body);

    void beginGroup(const QString &group);
    void endGroup();
    QString group() const { return m_group; }

    // The value of key in the selected group, as a string; invalid when there is none.
    QVariant value(const QString &key) const;

    // Every "<group>.<key>" read, sorted.
    QStringList fullNames() const { return m_values.keys(); }

private:
    QMap<QString, QVariant> m_values;
    QString m_group;
};
