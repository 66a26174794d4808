// Feeds arbitrary bytes to every XML reply parser of the cloud client, as the text a reply decodes to.
// No record may come from nowhere: each listed project, link and object closes a record element.
#include "requesthandle.h"
#include "storageresponses.h"
#include "webresponses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Quelto::Web;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString reply = RequestHandle::replyText(bytes);

    ClientCredentialsResponse credentials;
    credentials.parse(reply);
    BeginUploadProjectResponse begin;
    begin.parse(reply);
    StatusResponse status;
    status.parse(reply);
    BucketGetResponse bucket;
    bucket.parse(reply);
    UploadFileMultiPartInitResponse init;
    init.parse(reply);

    UserProjectsResponse projects;
    projects.parse(reply);
    if (projects.projects().size() > reply.count(QLatin1String("ProjectInfo")))
        abort();
    SingleProjectFileDownloadResponse links;
    links.parse(reply);
    if (links.mediaFileLinks().size() > reply.count(QLatin1String("media-item")))
        abort();
    ListOfFilesFromLocationResponse listing;
    listing.parse(reply);
    if (listing.files().size() > reply.count(QLatin1String("ObjectModel")))
        abort();
    for (const BucketObjectData &object : listing.files()) {
        if (object.type < BucketObjectData::TypeDirectory || object.type > BucketObjectData::TypeUnknown)
            abort();
    }
    if (bucket.bucketExists() && !reply.contains(QLatin1String("Name")))
        abort();
    return 0;
}
