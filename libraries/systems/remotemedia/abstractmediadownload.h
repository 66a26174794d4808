#pragma once

#include "rynsystems_global.h"

#include <QObject>
#include <QString>
#include <QVector>

namespace Ryn {
namespace Multimedia {

// A running download of camera files to the tablet, shared through std::shared_ptr
// between the library (while it is the active download) and the caller.
class RYNSYSTEMS_EXPORT CAbstractMediaDownload : public QObject
{
    Q_OBJECT

public:
    // Plain codes of result(); 0 until the download has ended.
    enum Result {
        ResultNone = 0,
        ResultCancelled = 1,
        ResultSuccess = 2,
        ResultNetworkError = 3,
        ResultFileError = 4
    };

    explicit CAbstractMediaDownload(QObject *parent = nullptr);
    ~CAbstractMediaDownload() override;

    virtual int result() const = 0;
    virtual qint64 totalSize() const = 0;
    virtual int totalProgress() const = 0;
    virtual qint64 currentFileSize() const = 0;
    virtual int currentFileProgress() const = 0;
    virtual QString currentFileUrl() const = 0;
    virtual QVector<QString> downloadedFiles() const = 0;
    // pause and resume only ask; the change follows on the event loop.
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void cancel() = 0;

signals:
    // Exactly once per download, from the event loop, after result() is final.
    void finished();
    void totalProgressChanged();
    void currentFileProgressChanged();
    void currentFileUrlChanged();
    void currentFileSizeChanged();
};

} // namespace Multimedia
} // namespace Ryn
