/*
 * Defines the texts that requests to the service are made of: relative routes, XML names and
 * namespace declarations. Xml holds bare element names for a builder that writes the tags itself,
 * while LegacyXml holds finished pieces of tags to be joined by hand. The two sets repeat the same
 * names independently, so a renamed element has to be changed in both. Helpers in the unnamed
 * namespace assemble many of the byte arrays while the program starts, so static objects in other
 * source files must not rely on them during their own construction.
 */
#include "webconstants.h"

namespace Quelto {
namespace Web {
namespace Constants {

namespace {

// A complete attribute that declares the prefix i. Being a plain character array, it is ready
// before the byte arrays built from it.
const char SchemaInstance[] = "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"";
// The contract's namespace is appended directly, so the closing slash has to stay.
const char DataContractBase[] = "http://schemas.datacontract.org/2004/07/";

// Joins two attributes into one text. For A.B the result is the declaration of i, a blank, and a
// default xmlns whose value ends in /A.B. There is no blank at either end, so whoever writes the
// tag must supply the one after the element name.
QByteArray dataContractNamespace(const char *clrNamespace)
{
    // The first operand has to be a QByteArray: adding two character pointers would not compile.
    return QByteArray(SchemaInstance) + " xmlns=\"" + DataContractBase + clrNamespace + '"';
}

// openTag("Email") gives <Email>, with no room for attributes. The three tag helpers insert the
// name unchanged, so it must already be a valid XML name.
QByteArray openTag(const char *name) { return QByteArray("<") + name + '>'; }
// closeTag("Email") gives </Email>; the name must match the opening one in case as well.
QByteArray closeTag(const char *name) { return QByteArray("</") + name + '>'; }
// Leaves the tag unfinished: head("BucketRequest") gives the opening bracket, the name and a
// trailing blank, ready for a namespace declaration and then REQUEST_O_END.
QByteArray head(const char *name) { return QByteArray("<") + name + ' '; }

} // namespace

namespace Route {
// Routes are relative, with no slash at either end; code that appends a segment adds the separator
// itself.
const QString PROJECT_COMPANY_QUELTO_SERVICE = QStringLiteral("api/Projects/companyqueltoservice");
const QString ACCOUNT_RESET_PASSWORD = QStringLiteral("api/Account/ResetPassword");
const QString PROJECT = QStringLiteral("api/Projects");
const QString FILE_DOWNLOAD_INIT = QStringLiteral("api/DownloadFile/Init");
const QString PROJECT_UPLOAD_INIT = QStringLiteral("api/UploadProject/Init");
const QString PROJECT_UPLOAD_UPLOADED = QStringLiteral("api/UploadProject/Uploaded");
const QString PROJECT_UPLOAD_CANCEL = QStringLiteral("api/UploadProject/Cancel");
// Used as a stem: the bucket calls append a slash and the lower-cased name, so "Media" gives
// api/bucket/media.
const QString BUCKET = QStringLiteral("api/bucket");
// Spelled out in full, as are the other bucket routes below, so a change to BUCKET does not carry
// over to them.
const QString BUCKET_DELETE = QStringLiteral("api/bucket/delete");
const QString BUCKET_SPACE = QStringLiteral("api/bucket/space");
const QString BUCKET_EXISTS = QStringLiteral("api/bucket/exists");
const QString BUCKET_CLEANUP = QStringLiteral("api/bucket/cleanup");
const QString BUCKET_FILES_FROM_LOCATIONS = QStringLiteral("api/bucket/listoffilesfromlocations");
const QString BUCKET_PUTFILE = QStringLiteral("api/bucket/putfile");
// The steps run init, then upload once for each part, then complete or abort, which is not the
// order of these lines.
const QString MULTIPART_UPLOAD_INIT = QStringLiteral("api/multipartupload/init");
const QString MULTIPART_UPLOAD_COMPLETE = QStringLiteral("api/multipartupload/complete");
const QString MULTIPART_UPLOAD_ABORT = QStringLiteral("api/multipartupload/abort");
const QString MULTIPART_UPLOAD_UPLOAD = QStringLiteral("api/multipartupload/upload");
const QString START_TRANSCODING = QStringLiteral("api/job/putforeachpresets");
// Asked without a signature, since its answer sets the clock offset that signed requests use.
const QString STATUS = QStringLiteral("api/Status/Get");
const QString USER_2STEP_AUTH = QStringLiteral("api/Users/CheckTwoStepAuthentication");
// The one route that does not start with api/.
const QString LOGIN = QStringLiteral("Token");
const QString UPLOAD_STATUS = QStringLiteral("api/UploadProject/Statuses");
} // namespace Route

namespace Xml {
// Data contracts are matched by namespace as well as by name, so the root element of a body needs
// the declaration that belongs to its own model; the three are not interchangeable.
const QByteArray NAMESPACE_WEB = dataContractNamespace("KORVA.Quelto.Web.Business.Models");
// The namespace of all storage request bodies, from bucket creation to transcoding.
const QByteArray NAMESPACE_SERVICE = dataContractNamespace("KORVA.Quelto.Service.SDK.Models.Request");
const QByteArray NAMESPACE_ACCOUNT_API = dataContractNamespace("KORVA.Quelto.Web.Client.Controllers.Api");
// Belongs on the Prefixes element, where it gives d2p1 its meaning for the string children. It
// adds to the default namespace of the root and does not replace it.
const QByteArray PREFIX_API = QByteArrayLiteral("xmlns:d2p1=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"");
// From here on come root element names without brackets. The text, not the constant's name, is
// what goes over the wire: LIST_FILES_REQUEST, for one, is sent as FileListFromLocationsRequest.
const QByteArray BUCKET_REQUEST = QByteArrayLiteral("BucketRequest");
const QByteArray OBJECT_DELETE_REQUEST = QByteArrayLiteral("DeleteObjectRequest");
const QByteArray USED_SPACE_REQUEST = QByteArrayLiteral("GetUsedSpaceRequest");
const QByteArray OBJECT_EXISTS_REQUEST = QByteArrayLiteral("ObjectExistsRequest");
const QByteArray CLEANUP_VERSION_FILES_REQUEST = QByteArrayLiteral("CleanupVersionFilesRequest");
const QByteArray LIST_FILES_REQUEST = QByteArrayLiteral("FileListFromLocationsRequest");
const QByteArray UPLOAD_FILE_REQUEST = QByteArrayLiteral("PutFileRequest");
const QByteArray UPLOAD_MULIT_INIT_REQUEST = QByteArrayLiteral("InitMultipartUploadRequest");
// Pairs with the upload route, although the element says Put; the init, complete and abort roots
// share their verb with their routes.
const QByteArray UPLOAD_MULIT_PART_REQUEST = QByteArrayLiteral("PutMultipartUploadRequest");
const QByteArray UPLOAD_MULIT_COMPLETE_REQUEST = QByteArrayLiteral("CompleteMultipartUploadRequest");
const QByteArray UPLOAD_MULIT_ABORT_REQUEST = QByteArrayLiteral("AbortMultipartUploadRequest");
const QByteArray PUT_TRANSCODING_JOB = QByteArrayLiteral("PutJobForEachPresetRequest");
// The spelling with a single s is part of the element name that is sent, so correcting it here
// would change the request.
const QByteArray INIT_UPLOAD_REQUEST = QByteArrayLiteral("InitUploadProcesModel");
const QByteArray FINISH_UPLOAD_REQUEST = QByteArrayLiteral("UploadProcesMessageModel");
// The same text as FINISH_UPLOAD_REQUEST, so the root element does not tell finishing from
// cancelling.
const QByteArray CANCEL_UPLOAD_REQUEST = QByteArrayLiteral("UploadProcesMessageModel");
// The dot is an ordinary character of the element name; data contracts name a nested type as outer
// type, dot, inner type.
const QByteArray RESET_PASSWORD = QByteArrayLiteral("AccountApiController.ResetPasswordBindingModel");
// Names of child elements start here. Several requests share them, so changing one text alters
// each body that uses it.
const QByteArray BUCKET_NAME = QByteArrayLiteral("BucketName");
const QByteArray RELATIVE_PATH = QByteArrayLiteral("RelativePath");
const QByteArray KEEP_NEWEST_VERSION = QByteArrayLiteral("KeepNewestVersion");
const QByteArray DELIMITER = QByteArrayLiteral("Delimiter");
const QByteArray PREFIXES = QByteArrayLiteral("Prefixes");
// The prefix must be the one PREFIX_API declares; change both together.
const QByteArray STRING_D2P1 = QByteArrayLiteral("d2p1:string");
// Carries a whole file as Base64, while InputFilePartArray carries one part of a multipart upload.
const QByteArray INPUT_FILE_ARRAY = QByteArrayLiteral("InputFileArray");
const QByteArray INPUT_FILE_PART_ARRAY = QByteArrayLiteral("InputFilePartArray");
const QByteArray OUTPUT_FILE_PATH = QByteArrayLiteral("OutputFilePath");
const QByteArray PROJECT_FOLDER_NAME = QByteArrayLiteral("ProjectFolderName");
const QByteArray MULTIPART_UPLOAD_ID = QByteArrayLiteral("MultipartUploadId");
const QByteArray PART_NUMBER = QByteArrayLiteral("PartNumber");
// Filled with the output path of the finished upload, which is the input of the transcoding job.
const QByteArray PUT_TRANSCODING_FILEKEY = QByteArrayLiteral("FileKey");
const QByteArray PUT_TRANSCODING_OUTPUTKEY = QByteArrayLiteral("OutputKeyWithoutExtension");
const QByteArray COMPANY_ID = QByteArrayLiteral("CompanyId");
const QByteArray CREATION_DATE = QByteArrayLiteral("CreationDate");
const QByteArray EMAIL = QByteArrayLiteral("Email");
// The text ends in Project without an s, unlike the constant. The LegacyXml pair uses the same
// text.
const QByteArray HAS_PERMISSIONS_TO_OVERRIDE_ALL_PROJECTS = QByteArrayLiteral("HasPermissionsToOverrideAllProject");
const QByteArray PROJECT_ID = QByteArrayLiteral("ProjectId");
const QByteArray PROJECT_NAME = QByteArrayLiteral("ProjectName");
const QByteArray USER_NAME = QByteArrayLiteral("UserName");
const QByteArray IMPORT_TYPE_FLAG = QByteArrayLiteral("ImportType");
// A value and not an element name, which is why LegacyXml has it without an opening and closing
// pair.
const QByteArray IMPORT_TYPE_PEERSCOPE = QByteArrayLiteral("Peerscope");
const QByteArray ZK_IMPORT_FLAG = QByteArrayLiteral("TessalineImport");
} // namespace Xml

namespace LegacyXml {
// Finishes a tag begun by head(). Openings made by openTag() already end in this bracket and must
// not get a second one.
const QByteArray REQUEST_O_END = QByteArrayLiteral(">");
// Built again from its own literal instead of referring to Xml, so an edit there does not reach
// these three.
const QByteArray NAMESPACE_WEB = dataContractNamespace("KORVA.Quelto.Web.Business.Models");
const QByteArray NAMESPACE_SERVICE = dataContractNamespace("KORVA.Quelto.Service.SDK.Models.Request");
const QByteArray NAMESPACE_ACCOUNT_API = dataContractNamespace("KORVA.Quelto.Web.Client.Controllers.Api");
const QByteArray IMPORT_TYPE_PEERSCOPE = QByteArrayLiteral("Peerscope");
// A root opens in three pieces: BUCKET_REQUEST_0, NAMESPACE_SERVICE and REQUEST_O_END give the
// name, its attributes and the bracket. BUCKET_REQUEST_C ends the element after its children.
const QByteArray BUCKET_REQUEST_0 = head("BucketRequest");
const QByteArray BUCKET_REQUEST_C = closeTag("BucketRequest");
const QByteArray OBJECT_DELETE_REQUEST_0 = head("DeleteObjectRequest");
const QByteArray OBJECT_DELETE_REQUEST_C = closeTag("DeleteObjectRequest");
const QByteArray USED_SPACE_REQUEST_0 = head("GetUsedSpaceRequest");
const QByteArray USED_SPACE_REQUEST_C = closeTag("GetUsedSpaceRequest");
const QByteArray OBJECT_EXISTS_REQUEST_0 = head("ObjectExistsRequest");
const QByteArray OBJECT_EXISTS_REQUEST_C = closeTag("ObjectExistsRequest");
const QByteArray CLEANUP_VERSION_FILES_REQUEST_0 = head("CleanupVersionFilesRequest");
const QByteArray CLEANUP_VERSION_FILES_REQUEST_C = closeTag("CleanupVersionFilesRequest");
const QByteArray LIST_FILES_REQUEST_0 = head("FileListFromLocationsRequest");
const QByteArray LIST_FILES_REQUEST_C = closeTag("FileListFromLocationsRequest");
const QByteArray UPLOAD_FILE_REQUEST_0 = head("PutFileRequest");
const QByteArray UPLOAD_FILE_REQUEST_C = closeTag("PutFileRequest");
const QByteArray UPLOAD_MULIT_INIT_REQUEST_0 = head("InitMultipartUploadRequest");
const QByteArray UPLOAD_MULIT_INIT_REQUEST_C = closeTag("InitMultipartUploadRequest");
const QByteArray UPLOAD_MULIT_PART_REQUEST_0 = head("PutMultipartUploadRequest");
const QByteArray UPLOAD_MULIT_PART_REQUEST_C = closeTag("PutMultipartUploadRequest");
const QByteArray UPLOAD_MULIT_ABORT_REQUEST_0 = head("AbortMultipartUploadRequest");
const QByteArray UPLOAD_MULIT_ABORT_REQUEST_C = closeTag("AbortMultipartUploadRequest");
const QByteArray UPLOAD_MULIT_COMPLETE_REQUEST_0 = head("CompleteMultipartUploadRequest");
const QByteArray UPLOAD_MULIT_COMPLETE_REQUEST_C = closeTag("CompleteMultipartUploadRequest");
const QByteArray INIT_UPLOAD_REQUEST_0 = head("InitUploadProcesModel");
const QByteArray INIT_UPLOAD_REQUEST_C = closeTag("InitUploadProcesModel");
const QByteArray FINISH_UPLOAD_REQUEST_0 = head("UploadProcesMessageModel");
const QByteArray FINISH_UPLOAD_REQUEST_C = closeTag("UploadProcesMessageModel");
const QByteArray CANCEL_UPLOAD_REQUEST_0 = head("UploadProcesMessageModel");
const QByteArray CANCEL_UPLOAD_REQUEST_C = closeTag("UploadProcesMessageModel");
// This opening and the transcoding one below end in the letter O where the roots above end in the
// digit 0, yet they come from head() too and still need a namespace and REQUEST_O_END.
const QByteArray RESET_PASSWORD_REQUEST_O = head("AccountApiController.ResetPasswordBindingModel");
const QByteArray RESET_PASSWORD_REQUEST_C = closeTag("AccountApiController.ResetPasswordBindingModel");
const QByteArray PUT_TRANSCODING_JOB_O = head("PutJobForEachPresetRequest");
const QByteArray PUT_TRANSCODING_JOB_C = closeTag("PutJobForEachPresetRequest");
// From here on the openings are complete tags, so the value follows at once: COMPANY_ID_O, 7 and
// COMPANY_ID_C give <CompanyId>7</CompanyId>. The constants do no escaping, so a value containing
// & or < must be escaped before it is joined in.
const QByteArray COMPANY_ID_O = openTag("CompanyId");
const QByteArray COMPANY_ID_C = closeTag("CompanyId");
const QByteArray CREATION_DATE_O = openTag("CreationDate");
const QByteArray CREATION_DATE_C = closeTag("CreationDate");
// The database name, new database and user id elements exist only in this set and have no
// counterpart in Xml.
const QByteArray DB_NAME_O = openTag("DBName");
const QByteArray DB_NAME_C = closeTag("DBName");
const QByteArray PROJECT_DB_NEW_O = openTag("ProjectNewDatabase");
const QByteArray PROJECT_DB_NEW_C = closeTag("ProjectNewDatabase");
const QByteArray EMAIL_O = openTag("Email");
const QByteArray EMAIL_C = closeTag("Email");
const QByteArray USER_ID_O = openTag("UserId");
const QByteArray USER_ID_C = closeTag("UserId");
const QByteArray HAS_PERMISSIONS_TO_OVERRIDE_ALL_PROJECTS_O = openTag("HasPermissionsToOverrideAllProject");
const QByteArray HAS_PERMISSIONS_TO_OVERRIDE_ALL_PROJECTS_C = closeTag("HasPermissionsToOverrideAllProject");
const QByteArray PROJECT_ID_O = openTag("ProjectId");
const QByteArray PROJECT_ID_C = closeTag("ProjectId");
const QByteArray PROJECT_NAME_O = openTag("ProjectName");
const QByteArray PROJECT_NAME_C = closeTag("ProjectName");
const QByteArray USER_NAME_O = openTag("UserName");
const QByteArray USER_NAME_C = closeTag("UserName");
const QByteArray ZK_IMPORT_FLAG_O = openTag("TessalineImport");
const QByteArray ZK_IMPORT_FLAG_C = closeTag("TessalineImport");
const QByteArray IMPORT_TYPE_FLAG_O = openTag("ImportType");
const QByteArray IMPORT_TYPE_FLAG_C = closeTag("ImportType");
const QByteArray PUT_TRANSCODING_FILEKEY_O = openTag("FileKey");
const QByteArray PUT_TRANSCODING_FILEKEY_C = closeTag("FileKey");
const QByteArray PUT_TRANSCODING_OUTPUTKEY_O = openTag("OutputKeyWithoutExtension");
const QByteArray PUT_TRANSCODING_OUTPUTKEY_C = closeTag("OutputKeyWithoutExtension");
const QByteArray BUCKET_NAME_O = openTag("BucketName");
const QByteArray BUCKET_NAME_C = closeTag("BucketName");
const QByteArray RELATIVE_PATH_O = openTag("RelativePath");
const QByteArray RELATIVE_PATH_C = closeTag("RelativePath");
const QByteArray KEEP_NEWEST_VERSION_O = openTag("KeepNewestVersion");
const QByteArray KEEP_NEWEST_VERSION_C = closeTag("KeepNewestVersion");
const QByteArray PART_NUMBER_O = openTag("PartNumber");
const QByteArray PART_NUMBER_C = closeTag("PartNumber");
const QByteArray INPUT_FILE_ARRAY_O = openTag("InputFileArray");
const QByteArray INPUT_FILE_ARRAY_C = closeTag("InputFileArray");
const QByteArray INPUT_FILE_PART_ARRAY_O = openTag("InputFilePartArray");
const QByteArray INPUT_FILE_PART_ARRAY_C = closeTag("InputFilePartArray");
const QByteArray MULTIPART_UPLOAD_ID_O = openTag("MultipartUploadId");
const QByteArray MULTIPART_UPLOAD_ID_C = closeTag("MultipartUploadId");
const QByteArray PROJECT_FOLDER_NAME_O = openTag("ProjectFolderName");
const QByteArray PROJECT_FOLDER_NAME_C = closeTag("ProjectFolderName");
const QByteArray OUTPUT_FILE_PATH_O = openTag("OutputFilePath");
const QByteArray OUTPUT_FILE_PATH_C = closeTag("OutputFilePath");
const QByteArray DELIMITER_O = openTag("Delimiter");
const QByteArray DELIMITER_C = closeTag("Delimiter");
// The d2p1 declaration travels inside the opening tag of "Prefixes".
const QByteArray PREFIXES_O = QByteArrayLiteral("<Prefixes xmlns:d2p1=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">");
// A closing tag never carries attributes, so the plain helper fits even though the opening tag
// holds a declaration.
const QByteArray PREFIXES_C = closeTag("Prefixes");
// Well-formed only between PREFIXES_O and PREFIXES_C, where d2p1 is declared; one pair encloses
// each prefix.
const QByteArray STRING_D2P1_O = openTag("d2p1:string");
const QByteArray STRING_D2P1_C = closeTag("d2p1:string");
} // namespace LegacyXml

} // namespace Constants
} // namespace Web
} // namespace Quelto
