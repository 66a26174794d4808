#include "xmlreplyreader.h"

namespace Quelto {
namespace Web {

XmlReplyReader::XmlReplyReader(const QString &reply)
    : m_reader(reply)
{
}

void XmlReplyReader::read(const QString &reply, const StartHandler &onStart, const EndHandler &onEnd)
{
    XmlReplyReader reader(reply);
    QXmlStreamReader &xml = reader.m_reader;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && onStart) {
            // The reader's own name buffer moves on while the handler reads the text; hand over a copy.
            onStart(xml.name().toString(), reader);
        } else if (token == QXmlStreamReader::EndElement && onEnd) {
            onEnd(xml.name().toString());
        }
    }
}

QString XmlReplyReader::elementText()
{
    return m_reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
}

} // namespace Web
} // namespace Quelto
