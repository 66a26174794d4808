/*
 * Flattens the version file into one map and finds a value again by joining the selected group and
 * the key with the same dot under which parse stored them.
 */
#include "updateinfoparser.h"

void UpdateInfoParser::parse(const QByteArray &body)
{
    m_values.clear();
    m_group.clear();
    const int nul = body.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? body : body.left(nul));
    QString group;
    for (QStringRef line : text.splitRef(QLatin1Char('\n'))) {
        // A file saved with CR LF line ends must still find its groups.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // "[]" is long enough to pass and selects the empty group, so keys after it are stored as
        // ".key" again.
        if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).toString();
            continue;
        }
        // A value may not contain "=" itself: "Url=a?b=c" has two and the whole line is skipped.
        if (line.count(QLatin1Char('=')) != 1)
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed().toString();
        const QString value = line.mid(equals + 1).trimmed().toString();
        m_values.insert(group + QLatin1Char('.') + key, QVariant(value));
    }
}

void UpdateInfoParser::beginGroup(const QString &group)
{
    m_group = group;
}

void UpdateInfoParser::endGroup()
{
    m_group.clear();
}

QVariant UpdateInfoParser::value(const QString &key) const
{
    return m_values.value(m_group + QLatin1Char('.') + key);
}
