#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "services/serviceregistry.h"

class CFileListSelectionModel;
class CMediaScan;

// The media scan screen: the search folder and, without an open project, the photo and video
// destination folders; runs a scan and lists what it found with a check box each. Files that
// already exist at their destination start unchosen.
class CMediaScanScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool operationInProgress READ operationInProgress NOTIFY operationInProgressChanged)
    Q_PROPERTY(bool cancelInProgress READ cancelInProgress NOTIFY cancelInProgressChanged)
    Q_PROPERTY(bool scanPossible READ scanPossible NOTIFY scanPossibleChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionCountChanged)
    Q_PROPERTY(QString searchFolder READ searchFolder WRITE setSearchFolder NOTIFY searchFolderChanged)
    Q_PROPERTY(QString photoFolder READ photoFolder WRITE setPhotoFolder NOTIFY photoFolderChanged)
    Q_PROPERTY(QString videoFolder READ videoFolder WRITE setVideoFolder NOTIFY videoFolderChanged)
    Q_PROPERTY(QString scanResultText READ scanResultText NOTIFY scanResultTextChanged)
    Q_PROPERTY(QAbstractListModel *selectionModel READ selectionModel CONSTANT)

public:
    static const QString TranslationContext; // "Halvorstead.Peerscope.App.MediaScanScreenController"

    explicit CMediaScanScreenController(QObject *parent = nullptr);
    explicit CMediaScanScreenController(const CServiceRegistry &services, QObject *parent = nullptr);
    ~CMediaScanScreenController() override;

    bool operationInProgress() const;
    bool cancelInProgress() const { return m_cancelInProgress; }
    bool scanPossible() const { return m_scanPossible; }
    int selectionCount() const;
    QString searchFolder() const { return m_searchFolder; }
    void setSearchFolder(const QString &folder);
    QString photoFolder() const { return m_photoFolder; }
    void setPhotoFolder(const QString &folder);
    QString videoFolder() const { return m_videoFolder; }
    void setVideoFolder(const QString &folder);
    QString scanResultText() const { return m_scanResultText; }
    QAbstractListModel *selectionModel() const;

    // The three lists are index-aligned: the chosen files, where each goes, and of those
    // destinations the ones that exist already and will be replaced.
    Q_INVOKABLE QStringList querySourceFiles() const;
    Q_INVOKABLE QStringList queryDestFiles() const;
    Q_INVOKABLE QStringList queryOverwriteableFiles() const;
    // False when no scan is possible or one is running.
    Q_INVOKABLE bool startScan();
    Q_INVOKABLE void cancelScan();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();

signals:
    void searchFolderChanged();
    void photoFolderChanged();
    void videoFolderChanged();
    void operationInProgressChanged();
    void cancelInProgressChanged();
    void scanPossibleChanged();
    void selectionCountChanged();
    void scanResultTextChanged();

public slots:
    void onScanFinished();

private:
    void setFolder(QString &field, const QString &folder, void (CMediaScanScreenController::*changed)());
    void clearResults();
    void updateScanPossible();
    void updateScanResultText(bool duplicates);
    void setCancelInProgress(bool inProgress);
    void releaseScan();

    CServiceRegistry m_services;
    std::shared_ptr<CMediaScan> m_scan;
    QString m_searchFolder;
    QString m_photoFolder;
    QString m_videoFolder;
    QString m_scanResultText;
    // What the text says, to say it again in another language.
    bool m_duplicatesFound = false;
    QStringList m_destFiles;
    QList<bool> m_foundFileStates;
    CFileListSelectionModel *m_model = nullptr;
    bool m_cancelInProgress = false;
    bool m_scanPossible = false;
};
