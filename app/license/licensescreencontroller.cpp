#include "licensescreencontroller.h"

#include <QFile>
#include <QTextStream>

namespace {

struct LicenseEntry
{
    const char *name;
    const char *resource;
};

// The program's own first, then the libraries it links and the fonts built into it, as their packages
// on Debian license them.
const LicenseEntry Licenses[] = {
    {"App", ":/license/App.txt"},
    {"Qt", ":/license/Qt.txt"},
    {"GStreamer", ":/license/GStreamer.txt"},
    {"OpenSSL", ":/license/OpenSSL.txt"},
    {"Roboto", ":/license/Roboto.txt"},
};

} // namespace

CLicenseScreenController::CLicenseScreenController(QObject *parent)
    : QObject(parent)
{
    for (const LicenseEntry &entry : Licenses)
        m_licenseNames.append(QString::fromLatin1(entry.name));
    for (const LicenseEntry &entry : Licenses)
        m_licenseTexts.append(readLicenseText(QString::fromLatin1(entry.resource)));
}

QString CLicenseScreenController::readLicenseText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    return stream.readAll();
}
