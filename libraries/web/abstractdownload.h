#pragma once

#include "qzqueltoweb_global.h"
#include "webtypes.h"

#include <QObject>
#include <QStringList>

namespace Quelto {
namespace Web {

// A running download as the worker keeps it: started, paused, resumed and aborted by id, reporting
// progress in per cent of bytes, completion and errors with its id.
class QZQUELTOWEB_EXPORT AbstractDownload : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void abort() = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;

Q_SIGNALS:
    void totalDownloadProgressChanged(uint downloadId, int filesCompleted, int filesTotal, int progress,
                                      QStringList currentDownloadFiles);
    void fileDownloadProgressChanged(uint downloadId, QString fileName, int progress);
    void downloadCompleted(uint downloadId);
    void errorOccurred(uint downloadId, Quelto::Web::Error error);
};

} // namespace Web
} // namespace Quelto
