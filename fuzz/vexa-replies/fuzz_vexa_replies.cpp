// Feeds arbitrary bytes to every reader of the camera's CGI replies: status lines, camera
// properties, the alert value and the XML file list. Whatever the camera lists, the addresses
// and local names derived from it must stay on the camera and inside one folder.
#include "families/rillcam/vexacommands.h"
#include "families/rillcam/vexareplies.h"
#include "families/rillcam/vexatables.h"

#include <QUrl>
#include <QUrlQuery>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <time.h>

using namespace Ryn;
using namespace Ryn::Communication;
using Ryn::Multimedia::CRemoteFileInfo;

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

// A request that stays with the camera and asks only what it should.
void checkCameraUrl(const QString &text, bool query)
{
    const QUrl url(text);
    check(url.isValid());
    check(url.host() == QLatin1String("192.72.1.1"));
    check(url.port() == -1);
    check(url.userInfo().isEmpty());
    check(!url.hasFragment());
    check(url.hasQuery() == query);
}

} // namespace

// A zone whose clocks skip an hour: no camera time may be lost to it.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<int>(size));

    const QList<QByteArray> lines = vexaReplyLines(body);
    const CAbstractVexaCommand::Result status = vexaStatusResult(lines);
    check(status == CAbstractVexaCommand::Success || status == CAbstractVexaCommand::LoginRequired
          || status == CAbstractVexaCommand::InternalError);
    check(!body.contains('\n') ? status == CAbstractVexaCommand::InternalError : true);

    CGetCameraInfoCommand info({1, 4, 7, 9, 33, 36});
    info.readReply(body);
    if (info.result() != CAbstractVexaCommand::Success)
        check(info.properties().isEmpty());
    for (auto it = info.properties().constBegin(); it != info.properties().constEnd(); ++it)
        check(it.key() >= 1 && it.key() <= 36 && !vexaText(VexaTable::Property, it.key()).isEmpty());

    CGetCameraAlertCommand alert;
    alert.readReply(body);
    check(alert.result() == status);

    QVector<CRemoteFileInfo> files;
    if (!readVexaFileList(body, &files))
        check(files.isEmpty());
    check(files.size() <= body.count("file"));
    for (const CRemoteFileInfo &file : files) {
        check(!file.fileName().isEmpty());
        check(file.creationTime().isValid());
        check(file.creationTime().timeSpec() == Qt::UTC);
        check(file.localCreationTime().isValid());
        check(file.fileSize() >= 0);
        check(file.fileType() != RemoteMediaTypes::FileTypeUnknown);
        checkCameraUrl(file.fileUrl(), false);
        check(!vexaCameraPath(file.fileUrl()).isEmpty());

        const QString local = vexaLocalFileName(file.fileName());
        check(isSafeLocalFileName(local));
        check(!local.contains(QLatin1Char('/')) && !local.contains(QLatin1Char('\\')));
        check(local != QLatin1String(".") && local != QLatin1String(".."));

        CGetThumbnailCommand thumbnail(file.fileUrl());
        checkCameraUrl(thumbnail.url(), false);
        check(QUrl(thumbnail.url()).path().startsWith(QLatin1String("/thumb/")));

        CDeleteFileCommand remove(file.fileUrl());
        checkCameraUrl(remove.url(), true);
        const QUrlQuery query{QUrl(remove.url())};
        check(query.queryItems().size() == 2);
        check(query.queryItemValue(QStringLiteral("action")) == QLatin1String("del"));
    }
    return 0;
}
