/*
 * Equality for upload states and media links: all fields must match, and strings are compared with
 * letter case.
 */
#include "webtypes.h"

namespace Quelto {
namespace Web {

bool operator==(const UploadStatusInfo &a, const UploadStatusInfo &b)
{
    return a.projectId == b.projectId && a.status == b.status;
}

bool operator==(const SingleMediaFileLinkData &a, const SingleMediaFileLinkData &b)
{
    return a.url == b.url && a.type == b.type && a.name == b.name;
}

} // namespace Web
} // namespace Quelto
