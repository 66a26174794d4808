#pragma once

#include <QString>
#include <QXmlStreamReader>

#include <functional>

namespace Quelto {
namespace Web {

// The reading rule that every XML reply parser shares: elements are recognised by their local name
// at any depth and with any prefix; the reader stops silently at the first XML error, keeping what
// it has read.
class XmlReplyReader
{
public:
    using StartHandler = std::function<void(const QString &name, XmlReplyReader &reader)>;
    using EndHandler = std::function<void(const QString &name)>;

    static void read(const QString &reply, const StartHandler &onStart, const EndHandler &onEnd = EndHandler());

    // The text of the element just started; a child element is an error.
    QString elementText();

private:
    explicit XmlReplyReader(const QString &reply);

    QXmlStreamReader m_reader;
};

} // namespace Web
} // namespace Quelto
