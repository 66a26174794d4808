// Feeds arbitrary bytes to the version-file parser and looks up what the updater would. A value never
// holds a line break or a NUL, nor blanks at its ends; a name the updater accepts as a package name never
// leaves the download folder.
#include "softwareupdater.h"
#include "updateinfoparser.h"

#include <QVersionNumber>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<int>(size));
    UpdateInfoParser parser;
    parser.parse(body);

    const QStringList names = parser.fullNames();
    for (const QString &name : names) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            std::abort();
        parser.beginGroup(name.left(dot));
        const QString value = parser.value(name.mid(dot + 1)).toString();
        if (value.contains(QLatin1Char('\n')) || value.contains(QChar(0)) || value != value.trimmed())
            std::abort();
    }

    for (const QString &group : {QStringLiteral("Linux"), QStringLiteral("Linux.Halvorstead")}) {
        parser.beginGroup(group);
        const QString file = parser.value(QStringLiteral("File")).toString();
        if (SoftwareUpdater::isPlainFileName(file)
            && (file.contains(QLatin1Char('/')) || file.startsWith(QLatin1Char('.')) || file.contains(QLatin1Char('\\'))))
            std::abort();
        const QVersionNumber version = QVersionNumber::fromString(parser.value(QStringLiteral("Version")).toString());
        if (!version.isNull() && version.segmentCount() == 0)
            std::abort();
        parser.endGroup();
    }

    // The same body reads the same way again.
    UpdateInfoParser again;
    again.parse(body);
    if (again.fullNames() != names)
        std::abort();
    return 0;
}
