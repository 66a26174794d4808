#pragma once

#include "gallerymodel.h"

#include "remotemedia/remotefileinfo.h"

#include <QAbstractListModel>
#include <QDate>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <memory>

class CRemoteGallerySectionModel;

// The files on the camera's card, grouped into one section per calendar day, newest day first;
// within a day by name. The model id of this provider is the section index.
class CRemoteGalleryModelDataProvider : public CAbstractGalleryModelDataProvider
{
public:
    using CRemoteFileInfo = Ryn::Multimedia::CRemoteFileInfo;

    int count(int section) const override;
    QUrl fileUrl(int section, int index) const override;
    QString fileName(int section, int index) const override;
    GalleryTypes::FileType fileType(int section, int index) const override;
    GalleryTypes::FileState fileState(int section, int index) const override;

    // Not owned; the controller sets and clears it.
    void setSectionModel(CRemoteGallerySectionModel *model) { m_sectionModel = model; }
    CRemoteGallerySectionModel *sectionModel() const { return m_sectionModel; }

    int sectionCount() const { return m_sections.size(); }
    QString sectionTitle(int section) const { return m_sectionTitles.value(section); }
    QVector<int> section(int section) const { return m_sections.value(section); }
    QVector<int> rowOfFile() const { return m_rowOfFile; }
    QVector<int> sectionOfFile() const { return m_sectionOfFile; }
    QVector<CRemoteFileInfo> files() const { return m_files; }
    QVector<int> fileStates() const { return m_fileStates; }
    QDateTime creationTime(int fileIndex) const { return m_files.value(fileIndex).creationTime(); }
    QStringList pendingDeletionUrls() const { return m_pendingDeletionUrls; }

    // Replaces the table (the selection is empty afterwards); states has one entry per file.
    void setFileList(const QVector<CRemoteFileInfo> &files, const QVector<int> &states);
    // Taken only with one entry per file; no notification.
    void setFileStates(const QVector<int> &states);

    // The selected files of the section model, in table order; empty without a section model.
    QStringList selectedFileUrls() const;
    QVector<CRemoteFileInfo> selectedFiles() const;

    // The media view removed a file it showed: the day keeps its place, empty when it was the
    // day's only file, so the sections after it keep their indices.
    void removeFile(int fileIndex);
    void removeFileByUrl(const QString &url);

private:
    void clearSections();
    void buildSections();
    QVector<int> sortedSelection() const;
    bool isInside(int section, int index) const;
    const CRemoteFileInfo &fileAt(int section, int index) const;

    QVector<int> m_rowOfFile;
    QVector<int> m_sectionOfFile;
    QVector<QString> m_sectionTitles;
    QVector<QVector<int>> m_sections;
    QVector<CRemoteFileInfo> m_files;
    QVector<int> m_fileStates;
    QStringList m_pendingDeletionUrls;
    CRemoteGallerySectionModel *m_sectionModel = nullptr;
};

using RemoteGalleryDataProviderPtr = std::shared_ptr<CRemoteGalleryModelDataProvider>;

// The day sections as a list for QML; each row carries the gallery model of that day's files.
// The selection spans every section.
class CRemoteGallerySectionModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionCountChanged)

public:
    enum Roles {
        GalleryModelRole = Qt::UserRole, // 256
        SectionNameRole,                 // 257
        SectionItemCountRole             // 258
    };

    explicit CRemoteGallerySectionModel(const RemoteGalleryDataProviderPtr &provider, QObject *parent = nullptr);
    ~CRemoteGallerySectionModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int selectionCount() const;
    CGalleryModel *galleryModel(int section) const { return m_galleryModels.value(section); }

    void createGalleryModels();
    void deleteGalleryModels();
    void rebuildGalleryModels();
    void resetGalleryModels();
    void notifyAllDataChanged();

    void clearSelection();
    void selectAll();
    QSet<int> selectedFileIndices() const;
    // Sections that receive files get exactly those selected; the others keep their selection.
    void setSelectedFileIndices(const QSet<int> &fileIndices);
    void selectFilesOfDate(const QDate &date);

    // The provider's reset of the whole list.
    using QAbstractListModel::beginResetModel;
    using QAbstractListModel::endResetModel;

signals:
    void selectionCountChanged();

private:
    RemoteGalleryDataProviderPtr m_provider;
    QVector<CGalleryModel *> m_galleryModels;
};
