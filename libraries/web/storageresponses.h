#pragma once

#include "qzqueltoweb_global.h"
#include "response.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

namespace Quelto {
namespace Web {

// One object of a bucket listing.
struct QZQUELTOWEB_EXPORT BucketObjectData
{
    enum Type {
        TypeDirectory = 0,
        TypeFile = 1,
        TypeUnknown = 2,
    };

    QString key;
    QString fileName;
    QDateTime modifiedDate;
    qint64 size = 0;
    int type = TypeUnknown;
};

// The storage service's clock.
class QZQUELTOWEB_EXPORT StatusResponse : public Response
{
public:
    StatusResponse();
    void parse(const QString &reply);
    QDateTime currentDate() const;
};

// A bucket exists when the reply names it (any "Name" element, even an empty one).
class QZQUELTOWEB_EXPORT BucketGetResponse : public Response
{
public:
    BucketGetResponse();
    void parse(const QString &reply);
    bool bucketExists() const;
};

class QZQUELTOWEB_EXPORT BucketCreateResponse : public Response
{
public:
    BucketCreateResponse();
    void parse(const QString &reply);
};

class QZQUELTOWEB_EXPORT ListOfFilesFromLocationResponse : public Response
{
public:
    ListOfFilesFromLocationResponse();
    void parse(const QString &reply);
    QList<BucketObjectData> files() const;
    // The number of objects as the reply states it, which need not match files().
    int count() const;
};

class QZQUELTOWEB_EXPORT UploadFileMultiPartInitResponse : public Response
{
public:
    UploadFileMultiPartInitResponse();
    void parse(const QString &reply);
    QString multipartUploadId() const;
};

// The end of a multipart upload: success only for a completed upload.
class QZQUELTOWEB_EXPORT UploadFileMultiPartFinishedResponse : public Response
{
public:
    UploadFileMultiPartFinishedResponse();
};

class QZQUELTOWEB_EXPORT UploadFileResponse : public Response
{
public:
    UploadFileResponse();
};

class QZQUELTOWEB_EXPORT DownloadFileResponse : public Response
{
public:
    DownloadFileResponse();
};

} // namespace Web
} // namespace Quelto

Q_DECLARE_METATYPE(Quelto::Web::StatusResponse)
Q_DECLARE_METATYPE(Quelto::Web::BucketGetResponse)
Q_DECLARE_METATYPE(Quelto::Web::BucketCreateResponse)
Q_DECLARE_METATYPE(Quelto::Web::ListOfFilesFromLocationResponse)
Q_DECLARE_METATYPE(Quelto::Web::UploadFileMultiPartInitResponse)
Q_DECLARE_METATYPE(Quelto::Web::UploadFileMultiPartFinishedResponse)
Q_DECLARE_METATYPE(Quelto::Web::UploadFileResponse)
Q_DECLARE_METATYPE(Quelto::Web::DownloadFileResponse)
