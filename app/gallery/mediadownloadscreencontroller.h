#pragma once

#include "mediaioscreencontroller.h"

#include <memory>

namespace Ryn {
namespace Multimedia {
class CAbstractMediaDownload;
}
} // namespace Ryn

// The progress screen of the running camera download: it takes the camera storage's active
// download when it is made and follows it to its end. Closing the screen does not stop the
// download.
class CMediaDownloadScreenController : public CMediaIOScreenController
{
    Q_OBJECT

public:
    using DownloadPtr = std::shared_ptr<Ryn::Multimedia::CAbstractMediaDownload>;

    explicit CMediaDownloadScreenController(QObject *parent = nullptr);
    // Follows that download instead of the active one (may be empty).
    explicit CMediaDownloadScreenController(const DownloadPtr &download, QObject *parent = nullptr);
    ~CMediaDownloadScreenController() override;

    void pauseOperation() override;
    void resumeOperation() override;
    void cancelCurrentOperation() override;
    bool operationInProgress() const override;
    QString currentFileName() const override;
    int currentFileProgress() const override;
    int overallProgress() const override;

public slots:
    void onCurrentFileSizeChanged();
    void onDownloadFinished();

private:
    void setDownload(const DownloadPtr &download);

    Ryn::Multimedia::CAbstractMediaDownload *m_download = nullptr;
    DownloadPtr m_downloadReference;
};
