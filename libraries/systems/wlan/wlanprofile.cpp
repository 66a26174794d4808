/*
 * Builds the XML text of a WLAN profile from a network name, two numeric algorithm codes and a
 * key. Both codes are turned into schema texts first, and a code without a text ends the work
 * before any XML is written.
 */
#include "wlan/wlanprofile.h"

#include <QXmlStreamWriter>

namespace Ryn {
namespace Communication {

QString wlanAuthenticationText(quint32 authAlgorithm)
{
    // Neighbouring codes share a text, so the code cannot be recovered from the result: 6 and 7
    // both give WPA2PSK.
    switch (authAlgorithm) {
    case 1:
        return QStringLiteral("OPEN");
    case 2:
        return QStringLiteral("WEP");
    case 3:
    case 4:
    case 5:
        return QStringLiteral("WPAPSK");
    case 6:
    case 7:
        return QStringLiteral("WPA2PSK");
    default:
        return QString();
    }
}

QString wlanCipherText(quint32 cipherAlgorithm)
{
    // Code 0 is a real entry with the text NONE, while 3 and other unlisted codes give a null
    // string.
    switch (cipherAlgorithm) {
    case 0:
        return QStringLiteral("NONE");
    case 1:
        return QStringLiteral("WEP");
    case 2:
        return QStringLiteral("TKIP");
    case 4:
        return QStringLiteral("AES");
    default:
        return QString();
    }
}

QString wlanProfileXml(const QString &networkName, quint32 authAlgorithm, quint32 cipherAlgorithm, const QString &key)
{
    const QString authentication = wlanAuthenticationText(authAlgorithm);
    const QString encryption = wlanCipherText(cipherAlgorithm);
    // Codes 7 and 4 give WPA2PSK with AES and pass, while 7 and 3 stop here because cipher 3 has
    // no text.
    if (authentication.isNull() || encryption.isNull())
        return QString();

    QString xml;
    // The writer escapes markup characters, so a network named A&B or a key containing < still
    // gives well-formed XML.
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartElement(QStringLiteral("WLANProfile"));
    writer.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.microsoft.com/networking/WLAN/profile/v1"));
    writer.writeTextElement(QStringLiteral("name"), networkName);
    writer.writeStartElement(QStringLiteral("SSIDConfig"));
    writer.writeStartElement(QStringLiteral("SSID"));
    writer.writeTextElement(QStringLiteral("name"), networkName);
    writer.writeEndElement(); // SSID
    writer.writeEndElement(); // SSIDConfig
    writer.writeTextElement(QStringLiteral("connectionType"), QStringLiteral("ESS"));
    writer.writeTextElement(QStringLiteral("connectionMode"), QStringLiteral("auto"));
    writer.writeTextElement(QStringLiteral("autoSwitch"), QStringLiteral("false"));
    writer.writeStartElement(QStringLiteral("MSM"));
    writer.writeStartElement(QStringLiteral("security"));
    writer.writeStartElement(QStringLiteral("authEncryption"));
    writer.writeTextElement(QStringLiteral("authentication"), authentication);
    writer.writeTextElement(QStringLiteral("encryption"), encryption);
    writer.writeTextElement(QStringLiteral("useOneX"), QStringLiteral("false"));
    writer.writeEndElement(); // authEncryption
    writer.writeStartElement(QStringLiteral("sharedKey"));
    writer.writeTextElement(QStringLiteral("keyType"), QStringLiteral("passPhrase"));
    // Tells the reader of the profile that keyMaterial is plain text; it must stay false as long
    // as the key is written unencrypted.
    writer.writeTextElement(QStringLiteral("protected"), QStringLiteral("false"));
    writer.writeTextElement(QStringLiteral("keyMaterial"), key);
    writer.writeEndElement(); // sharedKey
    writer.writeEndElement(); // security
    writer.writeEndElement(); // MSM
    writer.writeEndElement(); // WLANProfile
    return xml;
}

} // namespace Communication
} // namespace Ryn
