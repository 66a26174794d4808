#pragma once

#include "mediaioscreencontroller.h"
#include "services/serviceregistry.h"

#include <QStringList>

#include <memory>

class CMediaImport;

// The media import screen: checks that the import can start, runs it and shows its progress.
// Files the user agreed to overwrite are handed to the import, which replaces each only once its
// new copy is complete; a failed or cancelled import leaves them as they were.
class CMediaImportScreenController : public CMediaIOScreenController
{
    Q_OBJECT

public:
    explicit CMediaImportScreenController(QObject *parent = nullptr);
    explicit CMediaImportScreenController(const CServiceRegistry &services, QObject *parent = nullptr);
    ~CMediaImportScreenController() override;

    // sourceFiles[i] goes to destFiles[i]; overwriteableFiles are the destinations that exist and
    // may be replaced. A failure to start is reported through operationErrorOccurred after the call
    // has returned.
    Q_INVOKABLE void startImport(const QStringList &sourceFiles, const QStringList &destFiles,
                                 const QStringList &overwriteableFiles);

    void pauseOperation() override;
    void resumeOperation() override;
    void cancelCurrentOperation() override;
    bool operationInProgress() const override;
    QString currentFileName() const override;
    int currentFileProgress() const override;
    int overallProgress() const override;

public slots:
    void onCurrentFileSizeChanged();
    void onTotalSizeChanged();
    void onImportFinished();

private:
    void attachImport(const std::shared_ptr<CMediaImport> &import);
    void reportError(int error, const QString &fileName = QString());

    CServiceRegistry m_services;
    std::shared_ptr<CMediaImport> m_import;
};
