// Feeds arbitrary bytes to the manholes.xml reader and the position parser, then lets the update
// from the surveys run on the file: it may add manholes, but never lose one the file held.
#include "manholexml.h"
#include "projectxml.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString folder = dir.path() + QLatin1Char('/');
    const QString path = folder + ManholeFileName;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }

    QGeoCoordinate coordinate;
    coordinateFromWkt(QString::fromUtf8(bytes.left(200)), coordinate);

    CManholeXmlReader reader;
    const ManholeListPtr before = reader.read(path);
    const bool complete = before && reader.isComplete();

    auto survey = std::make_shared<CSurvey>();
    survey->setUpstreamManhole(QStringLiteral("fuzz-new"));
    updateManholeFile({survey}, folder);

    CManholeXmlReader after;
    const ManholeListPtr list = after.read(path);
    if (complete) {
        if (!list)
            abort();
        for (const CGeoManhole &manhole : *before) {
            bool found = false;
            for (const CGeoManhole &kept : *list)
                found = found || kept.name() == manhole.name();
            if (!found)
                abort();
        }
    } else {
        // An unreadable file is left exactly as it was.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
            abort();
    }
    return 0;
}
