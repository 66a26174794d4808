// Value types of the cloud client: upload file data, ProjectInfo, the response base's error mapping,
// the wire vocabulary, and the meta-type names the library registers.
#include "projectinfo.h"
#include "queltowebapi.h"
#include "queltoweblibrary.h"
#include "response.h"
#include "storageresponses.h"
#include "uploadfiledata.h"
#include "webconstants.h"
#include "webresponses.h"

#include <QSet>
#include <memory>
#include <QTest>

using namespace Quelto::Web;
using namespace Quelto::Web::Constants;

// A slot with a matching _data slot runs once for each row of the table which that slot fills; the
// others run once. The class has no data members, so nothing passes from one test to the next
// except process-wide state such as the meta-type registry. A failing QCOMPARE or QVERIFY returns
// from its function at once, so the checks after it say nothing about that run.
class TstWebValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transcodingOutputKey_data();
    void transcodingOutputKey();
    void documentationFolder_data();
    void documentationFolder();

    void projectInfoDefaults();
    void projectInfoEquality_data();
    void projectInfoEquality();
    void projectInfoCopiesAreIndependent();
    void projectInfoHashAgreesWithEquality();

    void networkErrorMapping_data();
    void networkErrorMapping();
    void freshResponsesSucceed();
    void cancelledStaysAfterNoError();
    void responseCopiesShareParsedFields();

    void routes_data();
    void routes();
    void xmlNames_data();
    void xmlNames();
    void legacyTags_data();
    void legacyTags();
    void namespaceTexts();

    void metaTypesRegistered_data();
    void metaTypesRegistered();
};

// The rows pin two steps: the output path is cut at its first dot, and each "sec", in whatever
// case, becomes "sec/web". "Video/Sec/clip.mp4" is cut to "Video/Sec/clip" and ends as
// "Video/sec/web/clip". Either step may come first, because the inserted text holds no dot.
void TstWebValues::transcodingOutputKey_data()
{
    QTest::addColumn<QString>("outputFilePath");
    QTest::addColumn<QString>("key");
    QTest::newRow("section video") << "Video/Sec/clip.mp4" << "Video/sec/web/clip";
    // No "sec" occurs in this path, so only the extension goes and the case of the folders stays
    // as it was.
    QTest::newRow("manhole video") << "Video/Nod/clip.mp4" << "Video/Nod/clip";
    QTest::newRow("no dot") << "Video/Sec/clip" << "Video/sec/web/clip";
    // The first dot counts, not the last: the path is cut to "Video/Sec" before the file name is
    // reached, so the key ends with the replaced folder. Cutting at the last dot would give
    // "Video/sec/web.2/clip" instead.
    QTest::newRow("dot in folder") << "Video/Sec.2/clip.mp4" << "Video/sec/web";
    // The replacement works on plain text, not on whole folder names. After the cut,
    // "Sec/SEC/secret" has three matches, the third inside the file name, where "secret" turns
    // into "sec/webret".
    QTest::newRow("sec twice") << "Sec/SEC/secret.mp4" << "sec/web/sec/web/sec/webret";
    // With no dot to cut at and nothing to replace, an empty path must come back as an empty key.
    QTest::newRow("empty") << "" << "";
}

void TstWebValues::transcodingOutputKey()
{
    QFETCH(QString, outputFilePath);
    QFETCH(QString, key);
    // The local path is the same in every row, and the project folder name is empty. The "sec
    // twice" row expects a key without "clip", so a key built from the local file name would fail
    // there.
    const UploadFileData data(QStringLiteral("bucket"), QStringLiteral("/tmp/clip.mp4"), QString(), outputFilePath, true);
    QCOMPARE(data.transcodingOutputKey(), key);
}

// The test looks for "misc/docu" inside the output path without regard to case. It need not stand
// at the start: "Project/MISC/DOCU/a/b.mp4" has a folder before it and another one after it, and
// still counts.
void TstWebValues::documentationFolder_data()
{
    QTest::addColumn<QString>("outputFilePath");
    QTest::addColumn<bool>("documentation");
    QTest::newRow("lower case") << "misc/docu/clip.mp4" << true;
    QTest::newRow("as written") << "Misc/Docu/clip.mp4" << true;
    QTest::newRow("deeper") << "Project/MISC/DOCU/a/b.mp4" << true;
    // "Doc" is one letter short of "Docu", so a looser match on the beginning of the folder name
    // would wrongly accept this row.
    QTest::newRow("other folder") << "Misc/Doc/clip.mp4" << false;
    QTest::newRow("video") << "Video/Sec/clip.mp4" << false;
}

void TstWebValues::documentationFolder()
{
    QFETCH(QString, outputFilePath);
    QFETCH(bool, documentation);
    // Four distinct texts go in, so the getters below also pin the order of the constructor's
    // parameters: bucket, local path, project folder, output path. All are strings, and the
    // compiler would not notice two of them being swapped.
    const UploadFileData data(QStringLiteral("b"), QStringLiteral("/x"), QStringLiteral("f"), outputFilePath, true);
    QCOMPARE(data.isInDocumentationFolder(), documentation);
    QCOMPARE(data.bucketName(), QStringLiteral("b"));
    QCOMPARE(data.url(), QStringLiteral("/x"));
    QCOMPARE(data.projectFolderName(), QStringLiteral("f"));
}

// A default-constructed project counts as imported by the web client; code that needs the other
// state has to set it. The date is an invalid QDateTime, not the current time, so readers must
// check isValid() before they format or compare it.
void TstWebValues::projectInfoDefaults()
{
    const ProjectInfo info;
    QVERIFY(info.isImportedByWeb());
    QCOMPARE(info.diskUsage(), quint64(0));
    QVERIFY(!info.creationDate().isValid());
    QVERIFY(info.projectName().isEmpty());
    QVERIFY(info.projectId().isEmpty());
    QVERIFY(info.projectFolderName().isEmpty());
}

// Equality rests on the id and the import flag together. Name, folder, date and disk usage take no
// part, so two objects can be equal and still show different values.
void TstWebValues::projectInfoEquality_data()
{
    QTest::addColumn<ProjectInfo>("a");
    QTest::addColumn<ProjectInfo>("b");
    QTest::addColumn<bool>("equal");
    const QDateTime date(QDate(2024, 3, 5), QTime(14, 3, 9));
    // Name, folder, date and size (10 against 20) all differ here. Adding one of them to
    // operator== would break this row.
    QTest::newRow("same id, other values")
        << ProjectInfo("A", "id-1", "fa", date, 10, true) << ProjectInfo("B", "id-1", "fb", QDateTime(), 20, true) << true;
    // The reverse case: every field matches except the import flag, and that alone makes the two
    // unequal.
    QTest::newRow("same id, other import state")
        << ProjectInfo("A", "id-1", "f", date, 10, true) << ProjectInfo("A", "id-1", "f", date, 10, false) << false;
    // Ids are compared with case, so "ID-1" and "id-1" are two projects although all else is the
    // same.
    QTest::newRow("ids differ in case")
        << ProjectInfo("A", "ID-1", "f", date, 10, true) << ProjectInfo("A", "id-1", "f", date, 10, true) << false;
}

void TstWebValues::projectInfoEquality()
{
    QFETCH(ProjectInfo, a);
    QFETCH(ProjectInfo, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    // Both operators are checked on the same pair, so a change to == that is not carried over to
    // != shows up here.
    QCOMPARE(a != b, !equal);
}

// Covers the copy constructor, the assignment operator and assignment to itself. In each case the
// target must own its values: later changes to the source, or its destruction, must not reach it.
void TstWebValues::projectInfoCopiesAreIndependent()
{
    const QDateTime date(QDate(2024, 3, 5), QTime(14, 3, 9));
    // The original lives on the heap so that the test can destroy it further down while a copy is
    // still in use. Its import flag is false, unlike the default, so a copy that forgot the flag
    // would be noticed.
    auto original = std::make_unique<ProjectInfo>("Name", "id", "folder", date, 42, false);
    ProjectInfo copy(*original);
    copy.setProjectName(QStringLiteral("Other"));
    copy.setDiskUsage(7);
    // The setters ran on the copy. If both objects shared one block of data without detaching, the
    // original would now read "Other" and 7.
    QCOMPARE(original->projectName(), QStringLiteral("Name"));
    QCOMPARE(original->diskUsage(), quint64(42));

    ProjectInfo kept(*original);
    // The source is destroyed before the copy is read. A copy that merely held a pointer to the
    // source's data would read freed memory from here on.
    original.reset();
    QCOMPARE(kept.projectName(), QStringLiteral("Name"));
    QCOMPARE(kept.creationDate(), date);
    QVERIFY(!kept.isImportedByWeb());

    ProjectInfo a;
    ProjectInfo b("B", "id-b", "fb", date, 5, true);
    // The target already holds default values, so assignment has to replace existing data, which
    // the copy constructor never has to do.
    a = b;
    b.setProjectName(QStringLiteral("changed"));
    // This setter takes a QDateTime, here an invalid one. The target must still report the date it
    // received during the assignment.
    b.setCreationDateName(QDateTime());
    QCOMPARE(a.projectName(), QStringLiteral("B"));
    QCOMPARE(a.creationDate(), date);

    // Going through a reference hides the self-assignment from the compiler, which may warn about
    // a plain "a = a". An operator that released its old data before copying would lose the values
    // checked below.
    ProjectInfo &self = a;
    a = self;
    QCOMPARE(a.projectName(), QStringLiteral("B"));
    QCOMPARE(a.projectId(), QStringLiteral("id-b"));
    QCOMPARE(a.projectFolderName(), QStringLiteral("fb"));
    QCOMPARE(a.diskUsage(), quint64(5));
}

// Equal objects must have equal hashes, or QSet and QHash would look for them in different places
// and keep both. As equality ignores name, folder, date and size, the hash has to ignore them too.
void TstWebValues::projectInfoHashAgreesWithEquality()
{
    const ProjectInfo a("A", "id-1", "fa", QDateTime(), 1, true);
    const ProjectInfo b("B", "id-1", "fb", QDateTime(), 2, true);
    // The two projects differ in name, folder and size but are equal, so any one seed must give
    // them the same hash.
    QCOMPARE(qHash(a, 7), qHash(b, 7));
    // Pins the exact hash for seed 0: that of the id text with seed 0xA03F. Hashing another field,
    // or using another constant, would change the result.
    QCOMPARE(qHash(a, 0), qHash(QStringLiteral("id-1"), 0xA03F));
    // Inserting the second project finds the first one through its hash and then through
    // operator==, so the set stays at one element. This fails if either of the two is out of step.
    QSet<ProjectInfo> set{a, b};
    QCOMPARE(set.size(), 1);
}

// Each row gives a Qt network error and the three answers expected from the response. The enum
// values travel as int, so the table needs no meta-type for them; networkErrorMapping() casts the
// first one back.
void TstWebValues::networkErrorMapping_data()
{
    QTest::addColumn<int>("networkError");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("error");
    QTest::newRow("none") << int(QNetworkReply::NoError) << true << false << int(ErrorNone);
    QTest::newRow("time-out") << int(QNetworkReply::TimeoutError) << false << false << int(ErrorTimeOut);
    // Qt's unknown network error is reported as a time-out, not as the general network error.
    // Callers that treat time-outs specially therefore handle this case as well.
    QTest::newRow("unknown network") << int(QNetworkReply::UnknownNetworkError) << false << false << int(ErrorTimeOut);
    // Of all the rows, only this one sets the cancelled flag. A cancelled request is also no
    // success, so code that reports failures to the user has to ask isCancelled() to tell the two
    // apart.
    QTest::newRow("cancelled") << int(QNetworkReply::OperationCanceledError) << false << true << int(ErrorCancelled);
    // Only 401 counts as an authentication error. The 403 row below, where access is denied, falls
    // into the general network error.
    QTest::newRow("HTTP 401") << int(QNetworkReply::AuthenticationRequiredError) << false << false << int(ErrorAuthentication);
    // Only the 500 error gives ErrorServer; 503 is also a server status, but it maps to
    // ErrorNetwork. A mapping by status range, such as everything from 500 up, would break the 503
    // row.
    QTest::newRow("HTTP 500") << int(QNetworkReply::InternalServerError) << false << false << int(ErrorServer);
    QTest::newRow("HTTP 404") << int(QNetworkReply::ContentNotFoundError) << false << false << int(ErrorNetwork);
    QTest::newRow("HTTP 403") << int(QNetworkReply::ContentAccessDenied) << false << false << int(ErrorNetwork);
    QTest::newRow("HTTP 503") << int(QNetworkReply::ServiceUnavailableError) << false << false << int(ErrorNetwork);
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << false << false << int(ErrorNetwork);
    QTest::newRow("TLS") << int(QNetworkReply::SslHandshakeFailedError) << false << false << int(ErrorNetwork);
}

void TstWebValues::networkErrorMapping()
{
    QFETCH(int, networkError);
    QFETCH(bool, success);
    QFETCH(bool, cancelled);
    QFETCH(int, error);
    // The mapping belongs to the common response base, so one derived type is enough to test it. A
    // new object for each row matters because the cancelled flag outlives a later call, as
    // cancelledStaysAfterNoError() shows.
    BucketCreateResponse response;
    response.setNetworkError(static_cast<QNetworkReply::NetworkError>(networkError));
    QCOMPARE(response.isSuccess(), success);
    QCOMPARE(response.isCancelled(), cancelled);
    QCOMPARE(int(response.error()), error);
}

// A response that has had no network error set must already read as a success, so callers may
// parse and query it without first reporting NoError.
void TstWebValues::freshResponsesSucceed()
{
    // Each derived object is copied into a Response element, which keeps just the base part. The
    // loop therefore checks the state that each constructor leaves in the base, not the parsed
    // fields. A new response type has to be added to this list by hand to be covered.
    const QList<Response> responses = {LoginResponse(), Check2StepAuthenticationResponse(), ClientCredentialsResponse(),
                                       UserProjectsResponse(), UploadProjectsStatusResponse(),
                                       SingleProjectFileDownloadResponse(), BeginUploadProjectResponse(),
                                       StatusResponse(), BucketGetResponse(), BucketCreateResponse(),
                                       ListOfFilesFromLocationResponse(), UploadFileMultiPartInitResponse(),
                                       UploadFileMultiPartFinishedResponse(), UploadFileResponse(), DownloadFileResponse()};
    for (const Response &response : responses) {
        QVERIFY(response.isSuccess());
        QVERIFY(!response.isCancelled());
        QCOMPARE(response.error(), ErrorNone);
    }
}

// The error code follows the latest call, while the cancelled flag, once set, stays. After both
// calls the response is successful and cancelled at the same time, so isSuccess() alone does not
// tell a caller that nobody cancelled the request.
void TstWebValues::cancelledStaysAfterNoError()
{
    UploadFileResponse response;
    // The order matters: with NoError first and the cancel second, the result would simply be the
    // plain cancelled case from the table above.
    response.setNetworkError(QNetworkReply::OperationCanceledError);
    response.setNetworkError(QNetworkReply::NoError);
    QVERIFY(response.isCancelled());
    QVERIFY(response.isSuccess());
    QCOMPARE(response.error(), ErrorNone);
}

// A response handed on by value must keep what was parsed, even when the object that did the
// parsing is gone.
void TstWebValues::responseCopiesShareParsedFields()
{
    // Declared outside the block so that it outlives the original, which is destroyed at the
    // closing brace before any field is read.
    ListOfFilesFromLocationResponse copy;
    {
        auto original = std::make_unique<ListOfFilesFromLocationResponse>();
        // The root element is named just "r", so the parser cannot depend on the real root name.
        // One ObjectModel element becomes one entry in files(), with Key "a/b" and Size 3, while
        // count() is checked against the Count element.
        original->parse(QStringLiteral("<r><Count>1</Count><ObjectModel><Key>a/b</Key><Size>3</Size></ObjectModel></r>"));
        copy = *original;
    }
    QCOMPARE(copy.count(), 1);
    QCOMPARE(copy.files().size(), 1);
    QCOMPARE(copy.files().first().key, QStringLiteral("a/b"));
    QCOMPARE(copy.files().first().size, qint64(3));
}

// The expected values are written out as literals so that a change to a constant has to be made
// twice, once on purpose here. The comparison respects case, and the routes mix styles, such as
// "api/Projects" beside "api/bucket".
void TstWebValues::routes_data()
{
    QTest::addColumn<QString>("constant");
    QTest::addColumn<QString>("value");
    QTest::newRow("PROJECT_COMPANY_QUELTO_SERVICE") << Route::PROJECT_COMPANY_QUELTO_SERVICE << QStringLiteral("api/Projects/companyqueltoservice");
    QTest::newRow("ACCOUNT_RESET_PASSWORD") << Route::ACCOUNT_RESET_PASSWORD << QStringLiteral("api/Account/ResetPassword");
    QTest::newRow("PROJECT") << Route::PROJECT << QStringLiteral("api/Projects");
    QTest::newRow("FILE_DOWNLOAD_INIT") << Route::FILE_DOWNLOAD_INIT << QStringLiteral("api/DownloadFile/Init");
    QTest::newRow("PROJECT_UPLOAD_INIT") << Route::PROJECT_UPLOAD_INIT << QStringLiteral("api/UploadProject/Init");
    QTest::newRow("PROJECT_UPLOAD_UPLOADED") << Route::PROJECT_UPLOAD_UPLOADED << QStringLiteral("api/UploadProject/Uploaded");
    QTest::newRow("PROJECT_UPLOAD_CANCEL") << Route::PROJECT_UPLOAD_CANCEL << QStringLiteral("api/UploadProject/Cancel");
    QTest::newRow("BUCKET") << Route::BUCKET << QStringLiteral("api/bucket");
    QTest::newRow("BUCKET_DELETE") << Route::BUCKET_DELETE << QStringLiteral("api/bucket/delete");
    QTest::newRow("BUCKET_SPACE") << Route::BUCKET_SPACE << QStringLiteral("api/bucket/space");
    QTest::newRow("BUCKET_EXISTS") << Route::BUCKET_EXISTS << QStringLiteral("api/bucket/exists");
    QTest::newRow("BUCKET_CLEANUP") << Route::BUCKET_CLEANUP << QStringLiteral("api/bucket/cleanup");
    QTest::newRow("BUCKET_FILES_FROM_LOCATIONS") << Route::BUCKET_FILES_FROM_LOCATIONS << QStringLiteral("api/bucket/listoffilesfromlocations");
    QTest::newRow("BUCKET_PUTFILE") << Route::BUCKET_PUTFILE << QStringLiteral("api/bucket/putfile");
    QTest::newRow("MULTIPART_UPLOAD_INIT") << Route::MULTIPART_UPLOAD_INIT << QStringLiteral("api/multipartupload/init");
    QTest::newRow("MULTIPART_UPLOAD_COMPLETE") << Route::MULTIPART_UPLOAD_COMPLETE << QStringLiteral("api/multipartupload/complete");
    QTest::newRow("MULTIPART_UPLOAD_ABORT") << Route::MULTIPART_UPLOAD_ABORT << QStringLiteral("api/multipartupload/abort");
    QTest::newRow("MULTIPART_UPLOAD_UPLOAD") << Route::MULTIPART_UPLOAD_UPLOAD << QStringLiteral("api/multipartupload/upload");
    // The route ends in the plural "presets", while the request element for the same job, in
    // xmlNames_data(), has the singular "Preset". The two texts cannot be derived from each other.
    QTest::newRow("START_TRANSCODING") << Route::START_TRANSCODING << QStringLiteral("api/job/putforeachpresets");
    QTest::newRow("STATUS") << Route::STATUS << QStringLiteral("api/Status/Get");
    QTest::newRow("USER_2STEP_AUTH") << Route::USER_2STEP_AUTH << QStringLiteral("api/Users/CheckTwoStepAuthentication");
    // The one route without the "api/" prefix, so that prefix cannot be moved into the base
    // address for all routes.
    QTest::newRow("LOGIN") << Route::LOGIN << QStringLiteral("Token");
    QTest::newRow("UPLOAD_STATUS") << Route::UPLOAD_STATUS << QStringLiteral("api/UploadProject/Statuses");
}

void TstWebValues::routes()
{
    QFETCH(QString, constant);
    QFETCH(QString, value);
    QCOMPARE(constant, value);
    // Routes are relative. Under the URL rules, a leading slash would replace the whole path of a
    // base address when the two are resolved, instead of adding to it.
    QVERIFY(!constant.startsWith(QLatin1Char('/')));
}

// These are bare element names, without brackets or namespace. XML names are case-sensitive, so
// the server must receive them letter for letter, including spellings that look like slips.
void TstWebValues::xmlNames_data()
{
    QTest::addColumn<QByteArray>("constant");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("BUCKET_REQUEST") << Xml::BUCKET_REQUEST << QByteArray("BucketRequest");
    QTest::newRow("OBJECT_DELETE_REQUEST") << Xml::OBJECT_DELETE_REQUEST << QByteArray("DeleteObjectRequest");
    QTest::newRow("USED_SPACE_REQUEST") << Xml::USED_SPACE_REQUEST << QByteArray("GetUsedSpaceRequest");
    QTest::newRow("OBJECT_EXISTS_REQUEST") << Xml::OBJECT_EXISTS_REQUEST << QByteArray("ObjectExistsRequest");
    QTest::newRow("CLEANUP_VERSION_FILES_REQUEST") << Xml::CLEANUP_VERSION_FILES_REQUEST << QByteArray("CleanupVersionFilesRequest");
    QTest::newRow("LIST_FILES_REQUEST") << Xml::LIST_FILES_REQUEST << QByteArray("FileListFromLocationsRequest");
    QTest::newRow("UPLOAD_FILE_REQUEST") << Xml::UPLOAD_FILE_REQUEST << QByteArray("PutFileRequest");
    // The constants spell "MULIT", but the text sent says "Multipart". Renaming a constant is
    // harmless to the protocol; changing its value is not.
    QTest::newRow("UPLOAD_MULIT_INIT_REQUEST") << Xml::UPLOAD_MULIT_INIT_REQUEST << QByteArray("InitMultipartUploadRequest");
    QTest::newRow("UPLOAD_MULIT_PART_REQUEST") << Xml::UPLOAD_MULIT_PART_REQUEST << QByteArray("PutMultipartUploadRequest");
    QTest::newRow("UPLOAD_MULIT_COMPLETE_REQUEST") << Xml::UPLOAD_MULIT_COMPLETE_REQUEST << QByteArray("CompleteMultipartUploadRequest");
    QTest::newRow("UPLOAD_MULIT_ABORT_REQUEST") << Xml::UPLOAD_MULIT_ABORT_REQUEST << QByteArray("AbortMultipartUploadRequest");
    QTest::newRow("PUT_TRANSCODING_JOB") << Xml::PUT_TRANSCODING_JOB << QByteArray("PutJobForEachPresetRequest");
    QTest::newRow("INIT_UPLOAD_REQUEST") << Xml::INIT_UPLOAD_REQUEST << QByteArray("InitUploadProcesModel");
    // The finish and cancel requests use the same element name, so the name alone does not say
    // which one is meant. Their routes, "Uploaded" and "Cancel", do differ. "Proces" with one s is
    // part of the name.
    QTest::newRow("FINISH_UPLOAD_REQUEST") << Xml::FINISH_UPLOAD_REQUEST << QByteArray("UploadProcesMessageModel");
    QTest::newRow("CANCEL_UPLOAD_REQUEST") << Xml::CANCEL_UPLOAD_REQUEST << QByteArray("UploadProcesMessageModel");
    QTest::newRow("RESET_PASSWORD") << Xml::RESET_PASSWORD << QByteArray("AccountApiController.ResetPasswordBindingModel");
    QTest::newRow("BUCKET_NAME") << Xml::BUCKET_NAME << QByteArray("BucketName");
    QTest::newRow("RELATIVE_PATH") << Xml::RELATIVE_PATH << QByteArray("RelativePath");
    QTest::newRow("KEEP_NEWEST_VERSION") << Xml::KEEP_NEWEST_VERSION << QByteArray("KeepNewestVersion");
    QTest::newRow("DELIMITER") << Xml::DELIMITER << QByteArray("Delimiter");
    QTest::newRow("PREFIXES") << Xml::PREFIXES << QByteArray("Prefixes");
    // The name carries the prefix d2p1, which is valid only inside an element that declares it;
    // Xml::PREFIX_API holds that declaration.
    QTest::newRow("STRING_D2P1") << Xml::STRING_D2P1 << QByteArray("d2p1:string");
    QTest::newRow("INPUT_FILE_ARRAY") << Xml::INPUT_FILE_ARRAY << QByteArray("InputFileArray");
    QTest::newRow("INPUT_FILE_PART_ARRAY") << Xml::INPUT_FILE_PART_ARRAY << QByteArray("InputFilePartArray");
    QTest::newRow("OUTPUT_FILE_PATH") << Xml::OUTPUT_FILE_PATH << QByteArray("OutputFilePath");
    QTest::newRow("PROJECT_FOLDER_NAME") << Xml::PROJECT_FOLDER_NAME << QByteArray("ProjectFolderName");
    QTest::newRow("MULTIPART_UPLOAD_ID") << Xml::MULTIPART_UPLOAD_ID << QByteArray("MultipartUploadId");
    QTest::newRow("PART_NUMBER") << Xml::PART_NUMBER << QByteArray("PartNumber");
    QTest::newRow("PUT_TRANSCODING_FILEKEY") << Xml::PUT_TRANSCODING_FILEKEY << QByteArray("FileKey");
    QTest::newRow("PUT_TRANSCODING_OUTPUTKEY") << Xml::PUT_TRANSCODING_OUTPUTKEY << QByteArray("OutputKeyWithoutExtension");
    QTest::newRow("COMPANY_ID") << Xml::COMPANY_ID << QByteArray("CompanyId");
    QTest::newRow("CREATION_DATE") << Xml::CREATION_DATE << QByteArray("CreationDate");
    QTest::newRow("EMAIL") << Xml::EMAIL << QByteArray("Email");
    // The constant's name ends in PROJECTS, but the element has the singular "Project".
    QTest::newRow("HAS_PERMISSIONS_TO_OVERRIDE_ALL_PROJECTS") << Xml::HAS_PERMISSIONS_TO_OVERRIDE_ALL_PROJECTS << QByteArray("HasPermissionsToOverrideAllProject");
    QTest::newRow("PROJECT_ID") << Xml::PROJECT_ID << QByteArray("ProjectId");
    QTest::newRow("PROJECT_NAME") << Xml::PROJECT_NAME << QByteArray("ProjectName");
    QTest::newRow("USER_NAME") << Xml::USER_NAME << QByteArray("UserName");
    QTest::newRow("IMPORT_TYPE_FLAG") << Xml::IMPORT_TYPE_FLAG << QByteArray("ImportType");
    QTest::newRow("IMPORT_TYPE_PEERSCOPE") << Xml::IMPORT_TYPE_PEERSCOPE << QByteArray("Peerscope");
    QTest::newRow("ZK_IMPORT_FLAG") << Xml::ZK_IMPORT_FLAG << QByteArray("TessalineImport");
}

void TstWebValues::xmlNames()
{
    QFETCH(QByteArray, constant);
    QFETCH(QByteArray, value);
    QCOMPARE(constant, value);
}

// These are ready-made pieces of markup for building requests by joining text. Most names end in
// _0 or _O for the opening tag and _C for the closing one; the digit and the letter mean the same.
void TstWebValues::legacyTags_data()
{
    QTest::addColumn<QByteArray>("constant");
    QTest::addColumn<QByteArray>("tag");
    // The opening tag of a request stays unfinished and ends in a space, so that a namespace text
    // and then REQUEST_O_END can follow: "<BucketRequest " + namespace + ">". Without the space,
    // the element name and the attribute would run together.
    QTest::newRow("BUCKET_REQUEST_0") << LegacyXml::BUCKET_REQUEST_0 << QByteArray("<BucketRequest ");
    QTest::newRow("BUCKET_REQUEST_C") << LegacyXml::BUCKET_REQUEST_C << QByteArray("</BucketRequest>");
    QTest::newRow("OBJECT_DELETE_REQUEST_0") << LegacyXml::OBJECT_DELETE_REQUEST_0 << QByteArray("<DeleteObjectRequest ");
    QTest::newRow("OBJECT_DELETE_REQUEST_C") << LegacyXml::OBJECT_DELETE_REQUEST_C << QByteArray("</DeleteObjectRequest>");
    QTest::newRow("USED_SPACE_REQUEST_0") << LegacyXml::USED_SPACE_REQUEST_0 << QByteArray("<GetUsedSpaceRequest ");
    QTest::newRow("USED_SPACE_REQUEST_C") << LegacyXml::USED_SPACE_REQUEST_C << QByteArray("</GetUsedSpaceRequest>");
    QTest::newRow("OBJECT_EXISTS_REQUEST_0") << LegacyXml::OBJECT_EXISTS_REQUEST_0 << QByteArray("<ObjectExistsRequest ");
    QTest::newRow("OBJECT_EXISTS_REQUEST_C") << LegacyXml::OBJECT_EXISTS_REQUEST_C << QByteArray("</ObjectExistsRequest>");
    QTest::newRow("CLEANUP_VERSION_FILES_REQUEST_0") << LegacyXml::CLEANUP_VERSION_FILES_REQUEST_0 << QByteArray("<CleanupVersionFilesRequest ");
    QTest::newRow("CLEANUP_VERSION_FILES_REQUEST_C") << LegacyXml::CLEANUP_VERSION_FILES_REQUEST_C << QByteArray("</CleanupVersionFilesRequest>");
    QTest::newRow("LIST_FILES_REQUEST_0") << LegacyXml::LIST_FILES_REQUEST_0 << QByteArray("<FileListFromLocationsRequest ");
    QTest::newRow("LIST_FILES_REQUEST_C") << LegacyXml::LIST_FILES_REQUEST_C << QByteArray("</FileListFromLocationsRequest>");
    QTest::newRow("UPLOAD_FILE_REQUEST_0") << LegacyXml::UPLOAD_FILE_REQUEST_0 << QByteArray("<PutFileRequest ");
    QTest::newRow("UPLOAD_FILE_REQUEST_C") << LegacyXml::UPLOAD_FILE_REQUEST_C << QByteArray("</PutFileRequest>");
    QTest::newRow("UPLOAD_MULIT_INIT_REQUEST_0") << LegacyXml::UPLOAD_MULIT_INIT_REQUEST_0 << QByteArray("<InitMultipartUploadRequest ");
    QTest::newRow("UPLOAD_MULIT_INIT_REQUEST_C") << LegacyXml::UPLOAD_MULIT_INIT_REQUEST_C << QByteArray("</InitMultipartUploadRequest>");
    QTest::newRow("UPLOAD_MULIT_PART_REQUEST_0") << LegacyXml::UPLOAD_MULIT_PART_REQUEST_0 << QByteArray("<PutMultipartUploadRequest ");
    QTest::newRow("UPLOAD_MULIT_PART_REQUEST_C") << LegacyXml::UPLOAD_MULIT_PART_REQUEST_C << QByteArray("</PutMultipartUploadRequest>");
    QTest::newRow("UPLOAD_MULIT_ABORT_REQUEST_0") << LegacyXml::UPLOAD_MULIT_ABORT_REQUEST_0 << QByteArray("<AbortMultipartUploadRequest ");
    QTest::newRow("UPLOAD_MULIT_ABORT_REQUEST_C") << LegacyXml::UPLOAD_MULIT_ABORT_REQUEST_C << QByteArray("</AbortMultipartUploadRequest>");
    QTest::newRow("UPLOAD_MULIT_COMPLETE_REQUEST_0") << LegacyXml::UPLOAD_MULIT_COMPLETE_REQUEST_0 << QByteArray("<CompleteMultipartUploadRequest ");
    QTest::newRow("UPLOAD_MULIT_COMPLETE_REQUEST_C") << LegacyXml::UPLOAD_MULIT_COMPLETE_REQUEST_C << QByteArray("</CompleteMultipartUploadRequest>");
    QTest::newRow("INIT_UPLOAD_REQUEST_0") << LegacyXml::INIT_UPLOAD_REQUEST_0 << QByteArray("<InitUploadProcesModel ");
    QTest::newRow("INIT_UPLOAD_REQUEST_C") << LegacyXml::INIT_UPLOAD_REQUEST_C << QByteArray("</InitUploadProcesModel>");
    QTest::newRow("FINISH_UPLOAD_REQUEST_0") << LegacyXml::FINISH_UPLOAD_REQUEST_0 << QByteArray("<UploadProcesMessageModel ");
    QTest::newRow("FINISH_UPLOAD_REQUEST_C") << LegacyXml::FINISH_UPLOAD_REQUEST_C << QByteArray("</UploadProcesMessageModel>");
    QTest::newRow("CANCEL_UPLOAD_REQUEST_0") << LegacyXml::CANCEL_UPLOAD_REQUEST_0 << QByteArray("<UploadProcesMessageModel ");
    QTest::newRow("CANCEL_UPLOAD_REQUEST_C") << LegacyXml::CANCEL_UPLOAD_REQUEST_C << QByteArray("</UploadProcesMessageModel>");
    QTest::newRow("RESET_PASSWORD_REQUEST_O") << LegacyXml::RESET_PASSWORD_REQUEST_O << QByteArray("<AccountApiController.ResetPasswordBindingModel ");
    QTest::newRow("RESET_PASSWORD_REQUEST_C") << LegacyXml::RESET_PASSWORD_REQUEST_C << QByteArray("</AccountApiController.ResetPasswordBindingModel>");
    QTest::newRow("PUT_TRANSCODING_JOB_O") << LegacyXml::PUT_TRANSCODING_JOB_O << QByteArray("<PutJobForEachPresetRequest ");
    QTest::newRow("PUT_TRANSCODING_JOB_C") << LegacyXml::PUT_TRANSCODING_JOB_C << QByteArray("</PutJobForEachPresetRequest>");
    // From here on the field tags are complete and end in ">", because fields carry no attributes
    // of their own. PREFIXES_O further down is the exception.
    QTest::newRow("COMPANY_ID_O") << LegacyXml::COMPANY_ID_O << QByteArray("<CompanyId>");
    QTest::newRow("COMPANY_ID_C") << LegacyXml::COMPANY_ID_C << QByteArray("</CompanyId>");
    QTest::newRow("CREATION_DATE_O") << LegacyXml::CREATION_DATE_O << QByteArray("<CreationDate>");
    QTest::newRow("CREATION_DATE_C") << LegacyXml::CREATION_DATE_C << QByteArray("</CreationDate>");
    // This element, like ProjectNewDatabase and UserId below, has no row in xmlNames_data(), so
    // its spelling is checked only here.
    QTest::newRow("DB_NAME_O") << LegacyXml::DB_NAME_O << QByteArray("<DBName>");
    QTest::newRow("DB_NAME_C") << LegacyXml::DB_NAME_C << QByteArray("</DBName>");
    QTest::newRow("PROJECT_DB_NEW_O") << LegacyXml::PROJECT_DB_NEW_O << QByteArray("<ProjectNewDatabase>");
    QTest::newRow("PROJECT_DB_NEW_C") << LegacyXml::PROJECT_DB_NEW_C << QByteArray("</ProjectNewDatabase>");
    QTest::newRow("EMAIL_O") << LegacyXml::EMAIL_O << QByteArray("<Email>");
    QTest::newRow("EMAIL_C") << LegacyXml::EMAIL_C << QByteArray("</Email>");
    QTest::newRow("USER_ID_O") << LegacyXml::USER_ID_O << QByteArray("<UserId>");
    QTest::newRow("USER_ID_C") << LegacyXml::USER_ID_C << QByteArray("</UserId>");
    QTest::newRow("HAS_PERMISSIONS_TO_OVERRIDE_ALL_PROJECTS_O") << LegacyXml::HAS_PERMISSIONS_TO_OVERRIDE_ALL_PROJECTS_O << QByteArray("<HasPermissionsToOverrideAllProject>");
    QTest::newRow("HAS_PERMISSIONS_TO_OVERRIDE_ALL_PROJECTS_C") << LegacyXml::HAS_PERMISSIONS_TO_OVERRIDE_ALL_PROJECTS_C << QByteArray("</HasPermissionsToOverrideAllProject>");
    QTest::newRow("PROJECT_ID_O") << LegacyXml::PROJECT_ID_O << QByteArray("<ProjectId>");
    QTest::newRow("PROJECT_ID_C") << LegacyXml::PROJECT_ID_C << QByteArray("</ProjectId>");
    QTest::newRow("PROJECT_NAME_O") << LegacyXml::PROJECT_NAME_O << QByteArray("<ProjectName>");
    QTest::newRow("PROJECT_NAME_C") << LegacyXml::PROJECT_NAME_C << QByteArray("</ProjectName>");
    QTest::newRow("USER_NAME_O") << LegacyXml::USER_NAME_O << QByteArray("<UserName>");
    QTest::newRow("USER_NAME_C") << LegacyXml::USER_NAME_C << QByteArray("</UserName>");
    QTest::newRow("ZK_IMPORT_FLAG_O") << LegacyXml::ZK_IMPORT_FLAG_O << QByteArray("<TessalineImport>");
    QTest::newRow("ZK_IMPORT_FLAG_C") << LegacyXml::ZK_IMPORT_FLAG_C << QByteArray("</TessalineImport>");
    QTest::newRow("IMPORT_TYPE_FLAG_O") << LegacyXml::IMPORT_TYPE_FLAG_O << QByteArray("<ImportType>");
    QTest::newRow("IMPORT_TYPE_FLAG_C") << LegacyXml::IMPORT_TYPE_FLAG_C << QByteArray("</ImportType>");
    QTest::newRow("PUT_TRANSCODING_FILEKEY_O") << LegacyXml::PUT_TRANSCODING_FILEKEY_O << QByteArray("<FileKey>");
    QTest::newRow("PUT_TRANSCODING_FILEKEY_C") << LegacyXml::PUT_TRANSCODING_FILEKEY_C << QByteArray("</FileKey>");
    QTest::newRow("PUT_TRANSCODING_OUTPUTKEY_O") << LegacyXml::PUT_TRANSCODING_OUTPUTKEY_O << QByteArray("<OutputKeyWithoutExtension>");
    QTest::newRow("PUT_TRANSCODING_OUTPUTKEY_C") << LegacyXml::PUT_TRANSCODING_OUTPUTKEY_C << QByteArray("</OutputKeyWithoutExtension>");
    QTest::newRow("BUCKET_NAME_O") << LegacyXml::BUCKET_NAME_O << QByteArray("<BucketName>");
    QTest::newRow("BUCKET_NAME_C") << LegacyXml::BUCKET_NAME_C << QByteArray("</BucketName>");
    QTest::newRow("RELATIVE_PATH_O") << LegacyXml::RELATIVE_PATH_O << QByteArray("<RelativePath>");
    QTest::newRow("RELATIVE_PATH_C") << LegacyXml::RELATIVE_PATH_C << QByteArray("</RelativePath>");
    QTest::newRow("KEEP_NEWEST_VERSION_O") << LegacyXml::KEEP_NEWEST_VERSION_O << QByteArray("<KeepNewestVersion>");
    QTest::newRow("KEEP_NEWEST_VERSION_C") << LegacyXml::KEEP_NEWEST_VERSION_C << QByteArray("</KeepNewestVersion>");
    QTest::newRow("PART_NUMBER_O") << LegacyXml::PART_NUMBER_O << QByteArray("<PartNumber>");
    QTest::newRow("PART_NUMBER_C") << LegacyXml::PART_NUMBER_C << QByteArray("</PartNumber>");
    QTest::newRow("INPUT_FILE_ARRAY_O") << LegacyXml::INPUT_FILE_ARRAY_O << QByteArray("<InputFileArray>");
    QTest::newRow("INPUT_FILE_ARRAY_C") << LegacyXml::INPUT_FILE_ARRAY_C << QByteArray("</InputFileArray>");
    QTest::newRow("INPUT_FILE_PART_ARRAY_O") << LegacyXml::INPUT_FILE_PART_ARRAY_O << QByteArray("<InputFilePartArray>");
    QTest::newRow("INPUT_FILE_PART_ARRAY_C") << LegacyXml::INPUT_FILE_PART_ARRAY_C << QByteArray("</InputFilePartArray>");
    QTest::newRow("MULTIPART_UPLOAD_ID_O") << LegacyXml::MULTIPART_UPLOAD_ID_O << QByteArray("<MultipartUploadId>");
    QTest::newRow("MULTIPART_UPLOAD_ID_C") << LegacyXml::MULTIPART_UPLOAD_ID_C << QByteArray("</MultipartUploadId>");
    QTest::newRow("PROJECT_FOLDER_NAME_O") << LegacyXml::PROJECT_FOLDER_NAME_O << QByteArray("<ProjectFolderName>");
    QTest::newRow("PROJECT_FOLDER_NAME_C") << LegacyXml::PROJECT_FOLDER_NAME_C << QByteArray("</ProjectFolderName>");
    QTest::newRow("OUTPUT_FILE_PATH_O") << LegacyXml::OUTPUT_FILE_PATH_O << QByteArray("<OutputFilePath>");
    QTest::newRow("OUTPUT_FILE_PATH_C") << LegacyXml::OUTPUT_FILE_PATH_C << QByteArray("</OutputFilePath>");
    QTest::newRow("DELIMITER_O") << LegacyXml::DELIMITER_O << QByteArray("<Delimiter>");
    QTest::newRow("DELIMITER_C") << LegacyXml::DELIMITER_C << QByteArray("</Delimiter>");
    QTest::newRow("PREFIXES_C") << LegacyXml::PREFIXES_C << QByteArray("</Prefixes>");
    QTest::newRow("STRING_D2P1_O") << LegacyXml::STRING_D2P1_O << QByteArray("<d2p1:string>");
    QTest::newRow("STRING_D2P1_C") << LegacyXml::STRING_D2P1_C << QByteArray("</d2p1:string>");
    // This opening tag declares the d2p1 prefix which the string elements inside it use. The
    // expected text is built from Xml::PREFIX_API itself; the literal wording of that constant is
    // pinned in namespaceTexts().
    QTest::newRow("PREFIXES_O") << LegacyXml::PREFIXES_O << QByteArray("<Prefixes " + Xml::PREFIX_API + '>');
    QTest::newRow("REQUEST_O_END") << LegacyXml::REQUEST_O_END << QByteArray(">");
    // A value rather than a tag, so it has no brackets and must equal the Xml constant.
    QTest::newRow("IMPORT_TYPE_PEERSCOPE") << LegacyXml::IMPORT_TYPE_PEERSCOPE << Xml::IMPORT_TYPE_PEERSCOPE;
}

void TstWebValues::legacyTags()
{
    QFETCH(QByteArray, constant);
    QFETCH(QByteArray, tag);
    QCOMPARE(constant, tag);
}

// The server's data contracts identify an element by namespace and name together, so a wrong
// namespace makes a correctly named element unknown. The three request namespaces share the
// instance declaration and differ in the default one.
void TstWebValues::namespaceTexts()
{
    const QByteArray instance = "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"";
    QCOMPARE(Xml::NAMESPACE_WEB,
             instance + " xmlns=\"http://schemas.datacontract.org/2004/07/KORVA.Quelto.Web.Business.Models\"");
    QCOMPARE(Xml::NAMESPACE_SERVICE,
             instance + " xmlns=\"http://schemas.datacontract.org/2004/07/KORVA.Quelto.Service.SDK.Models.Request\"");
    QCOMPARE(Xml::NAMESPACE_ACCOUNT_API,
             instance + " xmlns=\"http://schemas.datacontract.org/2004/07/KORVA.Quelto.Web.Client.Controllers.Api\"");
    QCOMPARE(Xml::PREFIX_API, QByteArray("xmlns:d2p1=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\""));
    // The Xml constants were compared with literals above, so equality with them is enough to pin
    // the legacy copies as well.
    QCOMPARE(LegacyXml::NAMESPACE_WEB, Xml::NAMESPACE_WEB);
    QCOMPARE(LegacyXml::NAMESPACE_SERVICE, Xml::NAMESPACE_SERVICE);
    QCOMPARE(LegacyXml::NAMESPACE_ACCOUNT_API, Xml::NAMESPACE_ACCOUNT_API);
}

// Each name is looked up as text, so it must match the registered spelling exactly, with or
// without the namespace. Queued signal connections find their argument types by such names and
// fail at run time if one is missing.
void TstWebValues::metaTypesRegistered_data()
{
    QTest::addColumn<QByteArray>("name");
    for (const char *name : {"Quelto::Web::Error", "SingleMediaFileLinkData", "QueltoWebApi::LoginResult",
                             "QueltoWebApi::LoginStatus", "QList<ProjectInfo>", "QList<SingleMediaFileLinkData>",
                             "QList<UploadStatusInfo>", "ImportType", "QueltoWebApi::UploadError",
                             "QueltoWebApi::DownloadError", "Quelto::Web::ProjectInfo"})
        QTest::newRow(name) << QByteArray(name);
}

void TstWebValues::metaTypesRegistered()
{
    QFETCH(QByteArray, name);
    // Runs once per row, eleven times in all, each time paired with finalize() below, so the
    // library has to bear being started and stopped repeatedly in one process.
    QueltoWebLibrary::initialize();
    QVERIFY2(QMetaType::type(name.constData()) != QMetaType::UnknownType, name.constData());
    QueltoWebLibrary::finalize();
}

// Creates a QCoreApplication without a GUI, so the test runs without a display. The moc file has
// to be included after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstWebValues)
#include "tst_webvalues.moc"
