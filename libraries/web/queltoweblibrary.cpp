/*
 * Makes the library's value types known to Qt's meta-type system, so that queued signals can carry
 * them as arguments.
 */
#include "queltoweblibrary.h"

#include "projectinfo.h"
#include "queltowebapi.h"
#include "webtypes.h"

#include <QList>
#include <QMetaType>

namespace Quelto {
namespace Web {

void QueltoWebLibrary::initialize()
{
    // The form without a name uses the name the type was declared with; the form with a text adds
    // that spelling. A queued connection finds its argument types by name, so a type whose
    // spelling varies between signals needs both.
    qRegisterMetaType<Error>();
    qRegisterMetaType<Error>("Quelto::Web::Error");
    qRegisterMetaType<ImportType>();
    qRegisterMetaType<ImportType>("ImportType");
    qRegisterMetaType<SingleMediaFileLinkData>();
    qRegisterMetaType<SingleMediaFileLinkData>("SingleMediaFileLinkData");
    qRegisterMetaType<UploadStatusInfo>();
    qRegisterMetaType<ProjectInfo>("Quelto::Web::ProjectInfo");
    qRegisterMetaType<QueltoWebApi::LoginResult>("QueltoWebApi::LoginResult");
    qRegisterMetaType<QueltoWebApi::LoginStatus>("QueltoWebApi::LoginStatus");
    qRegisterMetaType<QueltoWebApi::UploadError>("QueltoWebApi::UploadError");
    qRegisterMetaType<QueltoWebApi::DownloadError>("QueltoWebApi::DownloadError");
    qRegisterMetaType<QList<ProjectInfo>>("QList<ProjectInfo>");
    qRegisterMetaType<QList<UploadStatusInfo>>("QList<UploadStatusInfo>");
    qRegisterMetaType<QList<SingleMediaFileLinkData>>("QList<SingleMediaFileLinkData>");
}

// Registered types stay known until the process ends, so there is nothing to undo.
void QueltoWebLibrary::finalize()
{
}

} // namespace Web
} // namespace Quelto
