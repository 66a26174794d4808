/*
 * Implements a value type holding one project's data in a reference-counted record, reached
 * through the pointer d. Every constructor allocates or shares a record and no move constructor
 * exists, so d is never null and the accessors use it unchecked. Reads go through const access and
 * leave sharing alone, while writes first give the object a record of its own.
 */
#include "projectinfo.h"

#include <QHash>
#include <QSharedData>

namespace Quelto {
namespace Web {

class ProjectInfoPrivate : public QSharedData
{
public:
    QString projectName;
    QString projectId;
    QString projectFolderName;
    QDateTime creationDate;
    quint64 diskUsage = 0;
    // A default-constructed info counts as imported, with empty texts, an invalid date and zero
    // usage.
    bool isImportedByWeb = true;
};

ProjectInfo::ProjectInfo()
    : d(new ProjectInfoPrivate)
{
}

ProjectInfo::ProjectInfo(const QString &projectName, const QString &projectId, const QString &projectFolderName,
                         const QDateTime &creationDate, quint64 diskUsage, bool isImportedByWeb)
    : d(new ProjectInfoPrivate)
{
    d->projectName = projectName;
    d->projectId = projectId;
    d->projectFolderName = projectFolderName;
    d->creationDate = creationDate;
    d->diskUsage = diskUsage;
    d->isImportedByWeb = isImportedByWeb;
}

// Defaulted here, not in the header, because sharing or releasing the record needs its complete
// type.
ProjectInfo::ProjectInfo(const ProjectInfo &other) = default;

ProjectInfo::~ProjectInfo() = default;

ProjectInfo &ProjectInfo::operator=(const ProjectInfo &other)
{
    // Without this check, assigning an object to itself would needlessly clone a record shared
    // with others.
    if (this == &other)
        return *this;
    // Non-const access detaches a shared record first.
    d->projectName = other.d->projectName;
    d->projectId = other.d->projectId;
    d->projectFolderName = other.d->projectFolderName;
    d->creationDate = other.d->creationDate;
    d->diskUsage = other.d->diskUsage;
    d->isImportedByWeb = other.d->isImportedByWeb;
    return *this;
}

QString ProjectInfo::projectName() const { return d->projectName; }
QString ProjectInfo::projectId() const { return d->projectId; }
QString ProjectInfo::projectFolderName() const { return d->projectFolderName; }
QDateTime ProjectInfo::creationDate() const { return d->creationDate; }
quint64 ProjectInfo::diskUsage() const { return d->diskUsage; }
bool ProjectInfo::isImportedByWeb() const { return d->isImportedByWeb; }

// Detaches even when the new value equals the old one; other copies keep their values.
void ProjectInfo::setProjectName(const QString &projectName) { d->projectName = projectName; }
void ProjectInfo::setProjectId(const QString &projectId) { d->projectId = projectId; }
void ProjectInfo::setProjectFolderName(const QString &projectFolderName) { d->projectFolderName = projectFolderName; }
void ProjectInfo::setCreationDateName(const QDateTime &creationDate) { d->creationDate = creationDate; }
void ProjectInfo::setDiskUsage(quint64 diskUsage) { d->diskUsage = diskUsage; }
void ProjectInfo::setIsImportedByWeb(bool isImportedByWeb) { d->isImportedByWeb = isImportedByWeb; }

bool ProjectInfo::operator==(const ProjectInfo &other) const
{
    return d->projectId == other.d->projectId && d->isImportedByWeb == other.d->isImportedByWeb;
}

uint qHash(const ProjectInfo &info, uint seed)
{
    // Infos with one id but different import states hash alike yet stay unequal, which a hash
    // container tolerates.
    return qHash(info.projectId(), 0xA03F) ^ seed;
}

} // namespace Web
} // namespace Quelto
