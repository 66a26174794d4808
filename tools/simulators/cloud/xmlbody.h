#pragma once

#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryFile;
class QXmlStreamReader;

namespace Gv {
namespace Simulators {

// The DataContract-style request bodies: one root element in a namespace, child elements with text in
// a fixed order. Base64 children are decoded while they are read, straight into a temporary file, so a
// file part never has to sit in memory twice.
struct XmlBodyShape
{
    struct Child
    {
        QString name;
        bool optional = false;
        bool base64 = false;
        bool list = false; // holds repeated "d2p1:string" items in the arrays namespace
        QString alternative; // another name allowed in the same place
    };
    QString root;
    QString namespaceUri;
    QList<Child> children;
};

struct XmlBody
{
    struct Element
    {
        QString name;
        QString text; // empty for base64 elements
        QStringList items; // list elements
        std::shared_ptr<QTemporaryFile> decoded; // base64 elements
        qint64 decodedSize = 0;
    };

    QString root;
    QString rootNamespace;
    QList<Element> elements; // in document order

    const Element *element(const QString &name) const;
    QString text(const QString &name) const;

    // Reads and checks the body against its shape; false with a reason when it does not fit.
    // checkNamespaces false accepts any namespace URIs.
    static bool read(QIODevice *device, const XmlBodyShape &shape, const QString &tempDir, bool checkNamespaces,
                     XmlBody *out, QString *reason);
    // The same for a body in memory, faster for large Base64 elements.
    static bool read(const QByteArray &data, const XmlBodyShape &shape, const QString &tempDir, bool checkNamespaces,
                     XmlBody *out, QString *reason);

private:
    static bool readFrom(QXmlStreamReader &reader, const QHash<QString, QByteArray> &raw, const XmlBodyShape &shape,
                         const QString &tempDir, bool checkNamespaces, XmlBody *out, QString *reason);
};

namespace XmlNamespaces {
extern const QString SchemaInstance;
extern const QString Web;
extern const QString Service;
extern const QString Account;
extern const QString Arrays;
} // namespace XmlNamespaces

} // namespace Simulators
} // namespace Gv
