#pragma once

#include "qzqueltoweb_global.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>

namespace Quelto {
namespace Web {

class ProjectInfoPrivate;

// One project of the user's cloud account. Implicitly shared: copies share one record until one changes.
class QZQUELTOWEB_EXPORT ProjectInfo
{
public:
    ProjectInfo();
    ProjectInfo(const QString &projectName, const QString &projectId, const QString &projectFolderName,
                const QDateTime &creationDate, quint64 diskUsage, bool isImportedByWeb);
    ProjectInfo(const ProjectInfo &other);
    ~ProjectInfo();

    // Copies the values into this object's own record; the two do not share afterwards.
    ProjectInfo &operator=(const ProjectInfo &other);

    QString projectName() const;
    QString projectId() const;
    QString projectFolderName() const;
    QDateTime creationDate() const;
    quint64 diskUsage() const;
    bool isImportedByWeb() const;

    void setProjectName(const QString &projectName);
    void setProjectId(const QString &projectId);
    void setProjectFolderName(const QString &projectFolderName);
    void setCreationDateName(const QDateTime &creationDate);
    void setDiskUsage(quint64 diskUsage);
    void setIsImportedByWeb(bool isImportedByWeb);

    // Equal when the id (exact text) and the import state are equal; the other values take no part.
    bool operator==(const ProjectInfo &other) const;
    bool operator!=(const ProjectInfo &other) const { return !(*this == other); }

private:
    QSharedDataPointer<ProjectInfoPrivate> d;
};

// Agrees with operator==: only the id is hashed.
QZQUELTOWEB_EXPORT uint qHash(const ProjectInfo &info, uint seed = 0);

} // namespace Web
} // namespace Quelto

Q_DECLARE_METATYPE(Quelto::Web::ProjectInfo)
