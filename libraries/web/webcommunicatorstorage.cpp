// The storage-service calls of the communicator: clock, buckets, listing, uploads, transcoding, download.
#include "webcommunicator.h"

#include "logger.h"
#include "networkrequestbodybuilder.h"
#include "networkrequestbuilder.h"
#include "webconstants.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace Quelto {
namespace Web {

using Logging::CLogger;
namespace Route = Constants::Route;
namespace Xml = Constants::Xml;

// Builds a signed request from the shared m_builder and returns a separate copy, so a later call
// that starts the builder afresh does not disturb a request already handed out. The method arrives
// as an int and is cast back to RequestMethod. It must agree with the get, put or post the caller
// then issues, since nothing here compares the two.
QNetworkRequest WebCommunicator::signedServiceRequest(const QString &route, int method)
{
    // The authorization header comes last in the chain, after the route and method are in place.
    m_builder->initializeServiceRequest(route).usingMethod(static_cast<RequestMethod>(method)).withAuthHeader();
    QNetworkRequest request = *m_builder;
    request.setAttribute(DirectTransportAttribute, true);
    return request;
}

// Blocks until the status route answers or ServerDateTimeoutMs runs out. Every failure comes back
// as an invalid QDateTime, which synchronizeServerTime tests for; errorOccurred is not connected
// here, so a failed clock request is not announced through it.
QDateTime WebCommunicator::requestServerDate()
{
    // Unsigned: the clock is asked before the signing credentials are known.
    NetworkRequestBuilder builder = *m_builder;
    builder.initializeServiceRequest(Route::STATUS).usingMethod(RequestMethodGet);
    auto *handle = new RequestHandle;
    handle->setReply(m_networkManager->get(builder));
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    const QString text = handle->waitForReply(ServerDateTimeoutMs, &error);
    StatusResponse response;
    response.setNetworkError(error);
    response.parse(text);
    // The text and the error are already copied out, so the handle can go once control is back in
    // the event loop.
    handle->deleteLater();
    return response.isSuccess() ? response.currentDate() : QDateTime();
}

// Stores the offset as server time minus local time in whole seconds: local 12:00:00 against
// server 12:00:05 gives 5, against server 11:59:50 it gives -10.
void WebCommunicator::synchronizeServerTime()
{
    // Read before the blocking call, so the offset also contains the time up to the server's
    // stamp: with equal clocks and a stamp made 2 s later it is 2.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime serverDate = requestServerDate();
    // No answer in time: the Date header follows the local clock.
    m_serverTimeOffset = serverDate.isValid() ? now.secsTo(serverDate) : 0;
    // Runs after a failure too, so an offset from an earlier synchronization is replaced by 0 and
    // does not linger.
    m_builder->setServerTimeOffset(m_serverTimeOffset);
}

// The name is lower-cased in the URL only; the body carries it as given. "MyBucket" is put to
// api/bucket/mybucket with MyBucket in the BucketName element. No retry is enabled for this
// request.
BucketCreateRequestHandle *WebCommunicator::createBucket(const QString &name)
{
    const QNetworkRequest request = signedServiceRequest(Route::BUCKET + QLatin1Char('/') + name.toLower(), RequestMethodPut);
    // User info and query are cut from the URL so that credentials or parameters in it do not end
    // up in the log.
    CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("QueltoWeb"), QStringLiteral("Create bucket:"),
                        {request.url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)});
    const QByteArray body = NetworkRequestBodyBuilder()
                                .startElement(Xml::BUCKET_REQUEST, Xml::NAMESPACE_SERVICE)
                                .addElement(Xml::BUCKET_NAME, name.toUtf8())
                                .generate();
    auto *handle = new BucketCreateRequestHandle;
    // Connected before the reply is attached, so an error raised from that moment on is already
    // passed along.
    connect(handle, &RequestHandle::errorOccurred, this, &WebCommunicator::errorOccurred);
    handle->setReply(m_networkManager->put(request, body));
    return handle;
}

// Uses the same address as createBucket; only the HTTP method tells reading from creating.
BucketGetRequestHandle *WebCommunicator::getBucket(const QString &name)
{
    const QNetworkRequest request = signedServiceRequest(Route::BUCKET + QLatin1Char('/') + name.toLower(), RequestMethodGet);
    auto *handle = new BucketGetRequestHandle;
    connect(handle, &RequestHandle::errorOccurred, this, &WebCommunicator::errorOccurred);
    handle->setReply(m_networkManager->get(request));
    return handle;
}

// Sends one Prefixes element holding a string child per prefix: "a/" and "b/" give two children in
// list order, and an empty list gives Prefixes without children.
ListFilesFromLocationsRequestHandle *WebCommunicator::listFilesFromLocations(const QString &bucketName,
                                                                             const QString &delimiter,
                                                                             const QStringList &prefixes)
{
    const QNetworkRequest request = signedServiceRequest(Route::BUCKET_FILES_FROM_LOCATIONS, RequestMethodPost);
    NetworkRequestBodyBuilder bodyBuilder;
    // PREFIX_API declares d2p1 on the Prefixes element. Without it the d2p1:string children below
    // would use an undeclared prefix, and a namespace-aware parser would reject the body.
    bodyBuilder.startElement(Xml::LIST_FILES_REQUEST, Xml::NAMESPACE_SERVICE)
        .addElement(Xml::BUCKET_NAME, bucketName.toUtf8())
        .addElement(Xml::DELIMITER, delimiter.toUtf8())
        .startElement(Xml::PREFIXES, Xml::PREFIX_API);
    for (const QString &prefix : prefixes)
        bodyBuilder.addElement(Xml::STRING_D2P1, prefix.toUtf8());
    // closeElement ends the nested Prefixes, the one element closed explicitly in these bodies;
    // the root is left to generate().
    const QByteArray body = bodyBuilder.closeElement().generate();
    auto *handle = new ListFilesFromLocationsRequestHandle;
    connect(handle, &RequestHandle::errorOccurred, this, &WebCommunicator::errorOccurred);
    handle->setReply(m_networkManager->post(request, body));
    // The handle gets the body as well, because a repeated POST has to send the same bytes again.
    handle->enableRetry(m_networkManager, body);
    return handle;
}

// The body of a whole-file upload, encoded straight from the mapped file. Empty, after the log line,
// when the file cannot be read.
WebCommunicator::PutFileBody WebCommunicator::putFileBody(const UploadFileData &data) const
{
    // The early returns below hand this back without setting readable, and putFile decides by that
    // flag alone.
    PutFileBody prepared;
    prepared.data = data;
    QFile file(data.url());
    if (!file.open(QIODevice::ReadOnly)) {
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("QueltoWeb"),
                            QStringLiteral("Error occurred during upload. Could not open file: ") + data.url());
        return prepared;
    }
    const QFileInfo info(file);
    // Taken before the content is read, so a write during the encoding leaves a later time on disk
    // and the comparison in putFile fails.
    prepared.lastModified = info.lastModified();
    // At most PartSize bytes go into the body. putFile applies the same cap when it compares
    // sizes, so the two must change together.
    const qint64 size = qMin<qint64>(file.size(), UploadFileMultiPartRequestHandle::PartSize);
    QByteArray content;
    // An empty file is neither mapped nor read: size 0 leaves mapped null, skips the fallback and
    // yields an element with no content, which still counts as readable.
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    // Mapping can fail where the file system does not support it; the same bytes are then read
    // into memory.
    if (!mapped && size > 0) {
        content = file.read(size);
        // A short read is refused, otherwise a truncated file would be uploaded as if complete.
        if (content.size() != size) {
            CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("QueltoWeb"),
                                QStringLiteral("Error occurred during upload. Could not read file: ") + data.url());
            return prepared;
        }
    }
    // Points into the mapping or into content, so both must live until the body is generated;
    // content is declared outside the fallback block for that reason.
    const char *bytes = mapped ? reinterpret_cast<const char *>(mapped) : content.constData();
    prepared.body = NetworkRequestBodyBuilder()
                        .startElement(Xml::UPLOAD_FILE_REQUEST, Xml::NAMESPACE_SERVICE)
                        .addElement(Xml::BUCKET_NAME, data.bucketName().toUtf8())
                        .addBase64Element(Xml::INPUT_FILE_ARRAY, bytes, size)
                        .addElement(Xml::OUTPUT_FILE_PATH, data.outputFilePath().toUtf8())
                        .addElement(Xml::PROJECT_FOLDER_NAME, data.projectFolderName().toUtf8())
                        .generate();
    // Only now may the mapping go: the body holds its own Base64 text and no longer needs bytes.
    if (mapped)
        file.unmap(const_cast<uchar *>(mapped));
    // The raw size, not the encoded one: 3 bytes become 4 Base64 characters but count as 3 here.
    prepared.contentSize = size;
    prepared.readable = true;
    return prepared;
}

// Encodes a body ahead of putFile. There is a single slot, so a second call replaces the first
// body; after a failed read the slot is not readable and putFile simply tries again.
void WebCommunicator::preparePutFile(const UploadFileData &data)
{
    m_preparedPut = putFileBody(data);
}

// Returns nullptr after emitting ErrorFileAccess when the file cannot be read, so callers must
// check the result.
UploadFileRequestHandle *WebCommunicator::putFile(const UploadFileData &data)
{
    PutFileBody prepared;
    const QFileInfo info(data.url());
    // A body made ahead serves only for the same file, unchanged since.
    if (m_preparedPut.readable && m_preparedPut.data.url() == data.url()
        && m_preparedPut.data.outputFilePath() == data.outputFilePath()
        && m_preparedPut.data.bucketName() == data.bucketName()
        && m_preparedPut.data.projectFolderName() == data.projectFolderName()
        && m_preparedPut.contentSize == qMin<qint64>(info.size(), UploadFileMultiPartRequestHandle::PartSize)
        && m_preparedPut.lastModified == info.lastModified())
        prepared = m_preparedPut;
    else
        prepared = putFileBody(data);
    // Emptied whether it matched or not, so a prepared body serves one upload at most. The local
    // copy keeps the bytes alive through implicit sharing.
    m_preparedPut = PutFileBody();
    if (!prepared.readable) {
        emit errorOccurred(ErrorFileAccess);
        return nullptr;
    }
    // Signed after the body is ready, so the time spent encoding does not fall between signing and
    // sending.
    const QNetworkRequest request = signedServiceRequest(Route::BUCKET_PUTFILE, RequestMethodPut);
    auto *handle = new UploadFileRequestHandle(data);
    handle->setFileSize(prepared.contentSize);
    connect(handle, &RequestHandle::errorOccurred, this, &WebCommunicator::errorOccurred);
    handle->setReply(m_networkManager->put(request, prepared.body));
    handle->enableRetry(m_networkManager, prepared.body);
    return handle;
}

// Starts a multipart upload; the handle's signals drive the rest. Each part, and then the
// completion or abort, puts a new reply into this same handle. Returns nullptr after
// ErrorFileAccess if the handle could not open the file.
UploadFileMultiPartRequestHandle *WebCommunicator::multipartUploadInit(const UploadFileData &data)
{
    auto *handle = new UploadFileMultiPartRequestHandle(data);
    if (!handle->isFileOpen()) {
        // Starting it would leave an empty object on the service, reported as uploaded.
        delete handle;
        emit errorOccurred(ErrorFileAccess);
        return nullptr;
    }
    const QNetworkRequest request = signedServiceRequest(Route::MULTIPART_UPLOAD_INIT, RequestMethodPut);
    // Child elements stand in alphabetical order in all bodies here. .NET data contracts expect
    // that order by default and may skip an element found out of place, so insert new ones
    // accordingly.
    const QByteArray body = NetworkRequestBodyBuilder()
                                .startElement(Xml::UPLOAD_MULIT_INIT_REQUEST, Xml::NAMESPACE_SERVICE)
                                .addElement(Xml::BUCKET_NAME, data.bucketName().toUtf8())
                                .addElement(Xml::OUTPUT_FILE_PATH, data.outputFilePath().toUtf8())
                                .generate();
    connect(handle, &RequestHandle::errorOccurred, this, &WebCommunicator::errorOccurred);
    handle->setReply(m_networkManager->put(request, body));
    handle->enableRetry(m_networkManager, body);
    // Connecting after the put is early enough, because the answer arrives through the event loop,
    // which has not run since.
    connectMultipartHandle(handle);
    return handle;
}

void WebCommunicator::connectMultipartHandle(UploadFileMultiPartRequestHandle *handle)
{
    // Queued: the handle emits while it handles a reply, which it releases afterwards.
    connect(handle, &UploadFileMultiPartRequestHandle::uploadNextPart, this, &WebCommunicator::multipartUploadNextPart,
            Qt::QueuedConnection);
    connect(handle, &UploadFileMultiPartRequestHandle::prepareNextPart, this,
            &WebCommunicator::multipartPrepareNextPart, Qt::QueuedConnection);
    connect(handle, &UploadFileMultiPartRequestHandle::abortUpload, this, &WebCommunicator::multipartUploadAbort,
            Qt::QueuedConnection);
    connect(handle, &UploadFileMultiPartRequestHandle::finishUpload, this, &WebCommunicator::multipartUploadFinish,
            Qt::QueuedConnection);
}

// Common end of each step after init: signs a fresh request, swaps the handle's reply and renews
// the retry body, so a retry repeats the current step and not an earlier one.
void WebCommunicator::sendMultipartStep(UploadFileMultiPartRequestHandle *handle, const QString &route,
                                        const QByteArray &body)
{
    const QNetworkRequest request = signedServiceRequest(route, RequestMethodPut);
    handle->setReply(m_networkManager->put(request, body));
    handle->enableRetry(m_networkManager, body);
}

// Used both ahead of time and on demand, so a part has the same body either way.
QByteArray WebCommunicator::multipartPartBody(const QString &uploadId, const QByteArray &data, int partNumber)
{
    return NetworkRequestBodyBuilder()
        .startElement(Xml::UPLOAD_MULIT_PART_REQUEST, Xml::NAMESPACE_SERVICE)
        .addBase64Element(Xml::INPUT_FILE_PART_ARRAY, data.constData(), data.size())
        .addElement(Xml::MULTIPART_UPLOAD_ID, uploadId.toUtf8())
        .addElement(Xml::PART_NUMBER, QByteArray::number(partNumber))
        .generate();
}

// Encodes the next part early. The slot belongs to the communicator, not to a handle: with two
// uploads running, one may overwrite the other's part, which is then encoded again when its turn
// comes.
void WebCommunicator::multipartPrepareNextPart(QString uploadId, QByteArray data, int partNumber)
{
    m_preparedPart = {uploadId, partNumber, data.size(), multipartPartBody(uploadId, data, partNumber)};
}

void WebCommunicator::multipartUploadNextPart(QString uploadId, QByteArray data, int partNumber)
{
    // sender() is null when the slot is called directly or the handle is gone before the queued
    // call arrives; the step is then dropped.
    auto *handle = qobject_cast<UploadFileMultiPartRequestHandle *>(sender());
    if (!handle)
        return;
    // A match needs the same upload, part number and raw length: a body made for part 4 is not
    // used for part 5. The test for an empty id keeps a cleared slot from matching.
    const bool prepared = m_preparedPart.uploadId == uploadId && m_preparedPart.partNumber == partNumber
                          && m_preparedPart.dataSize == data.size() && !uploadId.isEmpty();
    const QByteArray body = prepared ? m_preparedPart.body : multipartPartBody(uploadId, data, partNumber);
    m_preparedPart = PreparedPart();
    sendMultipartStep(handle, Route::MULTIPART_UPLOAD_UPLOAD, body);
}

// The project folder name is sent only at this closing step; init carries the bucket and the
// output path.
void WebCommunicator::multipartUploadFinish(QString uploadId, QString projectFolderName)
{
    auto *handle = qobject_cast<UploadFileMultiPartRequestHandle *>(sender());
    if (!handle)
        return;
    const QByteArray body = NetworkRequestBodyBuilder()
                                .startElement(Xml::UPLOAD_MULIT_COMPLETE_REQUEST, Xml::NAMESPACE_SERVICE)
                                .addElement(Xml::MULTIPART_UPLOAD_ID, uploadId.toUtf8())
                                .addElement(Xml::PROJECT_FOLDER_NAME, projectFolderName.toUtf8())
                                .generate();
    sendMultipartStep(handle, Route::MULTIPART_UPLOAD_COMPLETE, body);
}

// The upload id alone identifies what to discard, and the answer goes to the same handle as the
// other steps.
void WebCommunicator::multipartUploadAbort(QString multipartUploadId)
{
    auto *handle = qobject_cast<UploadFileMultiPartRequestHandle *>(sender());
    if (!handle)
        return;
    const QByteArray body = NetworkRequestBodyBuilder()
                                .startElement(Xml::UPLOAD_MULIT_ABORT_REQUEST, Xml::NAMESPACE_SERVICE)
                                .addElement(Xml::MULTIPART_UPLOAD_ID, multipartUploadId.toUtf8())
                                .generate();
    sendMultipartStep(handle, Route::MULTIPART_UPLOAD_ABORT, body);
}

// The path the upload wrote to becomes the input key of the job. The caller gets no handle, and a
// failure is not passed to errorOccurred.
void WebCommunicator::startTranscoding(const UploadFileData &data)
{
    const QNetworkRequest request = signedServiceRequest(Route::START_TRANSCODING, RequestMethodPut);
    const QByteArray body = NetworkRequestBodyBuilder()
                                .startElement(Xml::PUT_TRANSCODING_JOB, Xml::NAMESPACE_SERVICE)
                                .addElement(Xml::BUCKET_NAME, data.bucketName().toUtf8())
                                .addElement(Xml::PUT_TRANSCODING_FILEKEY, data.outputFilePath().toUtf8())
                                .addElement(Xml::PUT_TRANSCODING_OUTPUTKEY, data.transcodingOutputKey().toUtf8())
                                .generate();
    // Nobody waits for the answer; the reply goes once it is in.
    QNetworkReply *reply = m_networkManager->put(request, body);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

// Bucket b1 and path p/a.mov give webdav/b1/p/a.mov?download=true, with neither part lower-cased.
// signedServiceRequest is not used because the parameter has to follow the signing. The handle's
// errors are not connected to errorOccurred here, so the caller has to watch the handle itself.
DownloadFileHandle *WebCommunicator::downloadFile(const QString &bucketName, const QString &remotePath,
                                                  const QString &outputFilePath, quint64 fileSize)
{
    // The signature covers the path from "webdav" on, without the query.
    m_builder->initializeServiceRequest(QStringLiteral("webdav/") + bucketName + QLatin1Char('/') + remotePath)
        .usingMethod(RequestMethodGet)
        .withAuthHeader()
        .withParam(QStringLiteral("download"), QStringLiteral("true"));
    auto *handle = new DownloadFileHandle(outputFilePath, remotePath, static_cast<qint64>(fileSize));
    QNetworkRequest request = *m_builder;
    request.setAttribute(DirectTransportAttribute, true);
    handle->setReply(m_networkManager->get(request));
    // A GET has no body, so a retry gets an empty one.
    handle->enableRetry(m_networkManager, QByteArray());
    return handle;
}

} // namespace Web
} // namespace Quelto
