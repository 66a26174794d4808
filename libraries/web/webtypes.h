#pragma once

#include "qzqueltoweb_global.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

namespace Quelto {
namespace Web {

// Error code of the cloud client. The numbers are shown to the user as part of the error code,
// so they never change; 9 and 12 are not used.
enum Error {
    ErrorNone = 0,
    ErrorTimeOut = 1,
    ErrorServer = 2,
    ErrorAuthentication = 3,
    ErrorCancelled = 4,
    ErrorLoginResponse = 5,
    ErrorFileAccess = 6,
    ErrorProjectCreationDate = 7,
    ErrorDownloadPath = 8,
    ErrorFileWrite = 10,
    ErrorInvalidParameter = 11,
    ErrorEmptyDownloadLink = 13,
    ErrorNetwork = 14,
    // The connection broke off while a file was on its way (closed, refused, host or network gone).
    ErrorConnectionLost = 15,
};

// How an upload is marked when the web host is told that it is finished.
enum ImportType {
    ImportTypeProject = 0,
    ImportTypeZK = 1,
    ImportTypePeerscope = 2,
};

// Upload state of one project as the upload-status reply gives it; the number is passed on uninterpreted.
struct QZQUELTOWEB_EXPORT UploadStatusInfo
{
    QString projectId;
    int status = 0;
};

// One media file of a project that can be fetched from an absolute link.
struct QZQUELTOWEB_EXPORT SingleMediaFileLinkData
{
    QString url;
    QString type;
    QString name;
};

typedef QSet<QString> MediaNamesList;

QZQUELTOWEB_EXPORT bool operator==(const UploadStatusInfo &a, const UploadStatusInfo &b);
QZQUELTOWEB_EXPORT bool operator==(const SingleMediaFileLinkData &a, const SingleMediaFileLinkData &b);

} // namespace Web
} // namespace Quelto

Q_DECLARE_METATYPE(Quelto::Web::Error)
Q_DECLARE_METATYPE(Quelto::Web::ImportType)
Q_DECLARE_METATYPE(Quelto::Web::UploadStatusInfo)
Q_DECLARE_METATYPE(Quelto::Web::SingleMediaFileLinkData)
