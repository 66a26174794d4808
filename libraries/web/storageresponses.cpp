/*
 * Turns the XML replies of the storage requests into typed responses. Each constructor creates the
 * record that its accessors later cast to, so the two must name the same class. The parse methods
 * that read a reply hand XmlReplyReader a callback that picks out elements by name and stores
 * their text in that record; elements with other names are passed over. Success and error are not
 * touched by parsing but come from the network error set beforehand.
 */
#include "storageresponses.h"

#include "xmlreplyreader.h"

namespace Quelto {
namespace Web {

namespace {

class StatusResponsePrivate : public ResponsePrivate
{
public:
    QDateTime currentDate;
};

class BucketGetResponsePrivate : public ResponsePrivate
{
public:
    bool bucketExists = false;
};

class ListOfFilesFromLocationResponsePrivate : public ResponsePrivate
{
public:
    QList<BucketObjectData> files;
    int count = 0;
};

class UploadFileMultiPartInitResponsePrivate : public ResponsePrivate
{
public:
    QString multipartUploadId;
};

} // namespace

StatusResponse::StatusResponse()
    : Response(new StatusResponsePrivate)
{
}

void StatusResponse::parse(const QString &reply)
{
    StatusResponsePrivate *p = data<StatusResponsePrivate>();
    XmlReplyReader::read(reply, [p](const QString &name, XmlReplyReader &reader) {
        // A missing or malformed date leaves currentDate invalid, so callers should test isValid.
        if (name == QLatin1String("CurrentDate"))
            p->currentDate = QDateTime::fromString(reader.elementText(), Qt::ISODate);
    });
}

QDateTime StatusResponse::currentDate() const { return data<StatusResponsePrivate>()->currentDate; }

BucketGetResponse::BucketGetResponse()
    : Response(new BucketGetResponsePrivate)
{
}

// A bucket counts as existing when the reply has a Name element; its text is read and dropped, so
// even an empty name counts.
void BucketGetResponse::parse(const QString &reply)
{
    BucketGetResponsePrivate *p = data<BucketGetResponsePrivate>();
    p->bucketExists = false;
    XmlReplyReader::read(reply, [p](const QString &name, XmlReplyReader &reader) {
        if (name == QLatin1String("Name")) {
            p->bucketExists = true;
            reader.elementText();
        }
    });
}

bool BucketGetResponse::bucketExists() const { return data<BucketGetResponsePrivate>()->bucketExists; }

BucketCreateResponse::BucketCreateResponse()
    : Response(new ResponsePrivate)
{
}

// The body is ignored, so the result rests on the network error alone.
void BucketCreateResponse::parse(const QString &)
{
}

ListOfFilesFromLocationResponse::ListOfFilesFromLocationResponse()
    : Response(new ListOfFilesFromLocationResponsePrivate)
{
}

// Collects the fields of one entry in current and files it when its ObjectModel element is
// complete. Entries are appended to the list, so parse should run once per response.
void ListOfFilesFromLocationResponse::parse(const QString &reply)
{
    ListOfFilesFromLocationResponsePrivate *p = data<ListOfFilesFromLocationResponsePrivate>();
    BucketObjectData current;
    XmlReplyReader::read(
        reply,
        [p, &current](const QString &name, XmlReplyReader &reader) {
            // A size that is not a number becomes 0, and a type other than Directory counts as a
            // file. Count is taken from its own element, not from the number of entries listed.
            if (name == QLatin1String("Key"))
                current.key = reader.elementText();
            else if (name == QLatin1String("FileName"))
                current.fileName = reader.elementText();
            else if (name == QLatin1String("ModifiedDate"))
                current.modifiedDate = QDateTime::fromString(reader.elementText(), Qt::ISODate);
            else if (name == QLatin1String("Size"))
                current.size = reader.elementText().toLongLong();
            else if (name == QLatin1String("Type"))
                current.type = reader.elementText() == QLatin1String("Directory") ? BucketObjectData::TypeDirectory
                                                                                  : BucketObjectData::TypeFile;
            else if (name == QLatin1String("Count"))
                p->count = reader.elementText().toInt();
        },
        [p, &current](const QString &name) {
            if (name == QLatin1String("ObjectModel")) {
                p->files.append(current);
                // Starts the next entry afresh. If the first has Key a and Size 10 and the second
                // only Key b, the second keeps its default size instead of taking over 10.
                current = BucketObjectData();
            }
        });
}

QList<BucketObjectData> ListOfFilesFromLocationResponse::files() const
{
    return data<ListOfFilesFromLocationResponsePrivate>()->files;
}

int ListOfFilesFromLocationResponse::count() const { return data<ListOfFilesFromLocationResponsePrivate>()->count; }

UploadFileMultiPartInitResponse::UploadFileMultiPartInitResponse()
    : Response(new UploadFileMultiPartInitResponsePrivate)
{
}

// Without a MultipartUploadId element the id stays empty and the response may still say success,
// so the id needs a check of its own.
void UploadFileMultiPartInitResponse::parse(const QString &reply)
{
    UploadFileMultiPartInitResponsePrivate *p = data<UploadFileMultiPartInitResponsePrivate>();
    XmlReplyReader::read(reply, [p](const QString &name, XmlReplyReader &reader) {
        if (name == QLatin1String("MultipartUploadId"))
            p->multipartUploadId = reader.elementText();
    });
}

QString UploadFileMultiPartInitResponse::multipartUploadId() const
{
    return data<UploadFileMultiPartInitResponsePrivate>()->multipartUploadId;
}

// Like the two classes after it, it has no fields of its own and uses the plain base record for
// success, cancellation and error.
UploadFileMultiPartFinishedResponse::UploadFileMultiPartFinishedResponse()
    : Response(new ResponsePrivate)
{
}

UploadFileResponse::UploadFileResponse()
    : Response(new ResponsePrivate)
{
}

DownloadFileResponse::DownloadFileResponse()
    : Response(new ResponsePrivate)
{
}

} // namespace Web
} // namespace Quelto
