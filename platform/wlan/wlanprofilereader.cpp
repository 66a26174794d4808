/*
 * Reads the fields needed for a join out of a WLAN profile's XML, and separately masks the key in
 * such a text. The parser follows the path of open elements and gives either a complete result
 * marked valid or an empty one. The masking works on the raw text, so it does not depend on the
 * XML being well formed.
 */
#include "wlanprofilereader.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace Quelto {
namespace Wlan {

TemporaryProfile readTemporaryProfile(const QString &xml)
{
    TemporaryProfile profile;
    QXmlStreamReader reader(xml);
    QStringList path;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.name().toString();
            if (path.isEmpty()) {
                // A different root ends the parse at once. name() carries no namespace prefix, so
                // a prefixed root is accepted too.
                if (name != QLatin1String("WLANProfile"))
                    return TemporaryProfile();
                sawRoot = true;
            }
            path.append(name);
            const QString joined = path.join(QLatin1Char('/'));
            if (joined == QLatin1String("WLANProfile/SSIDConfig/SSID/name")) {
                profile.name = reader.readElementText();
                // readElementText has already consumed the end tag, so the end-element branch will
                // not see it. Without this pop, the paths of all later elements would be wrong.
                path.removeLast();
            } else if (joined == QLatin1String("WLANProfile/MSM/security/authEncryption/authentication")) {
                profile.authentication = reader.readElementText();
                path.removeLast();
            } else if (joined == QLatin1String("WLANProfile/MSM/security/authEncryption/encryption")) {
                profile.encryption = reader.readElementText();
                path.removeLast();
            } else if (joined == QLatin1String("WLANProfile/MSM/security/sharedKey")) {
                // Only noted, not read: its children follow as elements of their own.
                profile.hasSharedKey = true;
            } else if (joined == QLatin1String("WLANProfile/MSM/security/sharedKey/keyType")) {
                profile.keyType = reader.readElementText();
                path.removeLast();
            } else if (joined == QLatin1String("WLANProfile/MSM/security/sharedKey/keyMaterial")) {
                profile.keyMaterial = reader.readElementText();
                path.removeLast();
            }
        } else if (reader.isEndElement()) {
            if (!path.isEmpty())
                path.removeLast();
        }
    }
    // A syntax error late in the text also discards fields already read. A missing name or key is
    // not an error here.
    if (reader.hasError() || !sawRoot || profile.authentication.isEmpty() || profile.encryption.isEmpty())
        return TemporaryProfile();
    profile.valid = true;
    return profile;
}

QString profileWithoutKeyMaterial(const QString &xml)
{
    // Any form of the element (prefixed, with attributes, CDATA inside, never closed): everything
    // between its start tag and its end tag, or the end of the text, goes.
    static const QRegularExpression keyMaterial(
        QStringLiteral("(<(?:[\\w.-]+:)?keyMaterial\\b[^>]*>)(.*?)(</(?:[\\w.-]+:)?keyMaterial\\s*>|$)"),
        QRegularExpression::DotMatchesEverythingOption);
    QString text = xml;
    // The tags are put back as they were. Without an end tag the third group is empty and the text
    // stops after "(hidden)".
    text.replace(keyMaterial, QStringLiteral("\\1(hidden)\\3"));
    return text;
}

} // namespace Wlan
} // namespace Quelto
