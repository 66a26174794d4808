/*
 * Presents the camera's files as one section per day, each with its own gallery model, and keeps
 * one selection across them. The provider holds a flat file list; its sections store indices into
 * that list, and two reverse tables lead from a file back to its section and row. A change to the
 * list makes these tables stale, so they are rebuilt as a whole while the models are in reset. The
 * section model turns the rows selected in each day into file indices and back, which the provider
 * uses to name the selected files.
 */
#include "remotegallerymodel.h"

#include <QLocale>
#include <QMap>
#include <algorithm>

namespace RemoteMediaTypes = Ryn::RemoteMediaTypes;

// ---- provider ----

bool CRemoteGalleryModelDataProvider::isInside(int section, int index) const
{
    return section >= 0 && section < m_sections.size() && index >= 0 && index < m_sections.at(section).size();
}

const CRemoteGalleryModelDataProvider::CRemoteFileInfo &CRemoteGalleryModelDataProvider::fileAt(int section,
                                                                                                int index) const
{
    // The position must have passed isInside, as at() does not tolerate a bad index. The lookup
    // has two steps: section and row give a file index, which gives the file.
    return m_files.at(m_sections.at(section).at(index));
}

int CRemoteGalleryModelDataProvider::count(int section) const
{
    // An unknown section, such as -1, counts as empty.
    return section >= 0 && section < m_sections.size() ? m_sections.at(section).size() : 0;
}

QUrl CRemoteGalleryModelDataProvider::fileUrl(int section, int index) const
{
    return isInside(section, index) ? QUrl(fileAt(section, index).fileUrl(), QUrl::TolerantMode) : QUrl();
}

QString CRemoteGalleryModelDataProvider::fileName(int section, int index) const
{
    return isInside(section, index) ? fileAt(section, index).fileName() : QString();
}

GalleryTypes::FileType CRemoteGalleryModelDataProvider::fileType(int section, int index) const
{
    if (!isInside(section, index))
        return GalleryTypes::FileTypeInvalid;
    switch (fileAt(section, index).fileType()) {
    case RemoteMediaTypes::FileTypePhoto:
        return GalleryTypes::FileTypePhoto;
    case RemoteMediaTypes::FileTypeVideo:
        return GalleryTypes::FileTypeVideo;
    default:
        return GalleryTypes::FileTypeInvalid;
    }
}

GalleryTypes::FileState CRemoteGalleryModelDataProvider::fileState(int section, int index) const
{
    if (!isInside(section, index))
        return GalleryTypes::FileStateNotAvailable;
    // States are stored by file index, not by row. A missing state or a number other than the two
    // handled below reads as not available.
    const int state = m_fileStates.value(m_sections.at(section).at(index), GalleryTypes::FileStateNotAvailable);
    switch (state) {
    case GalleryTypes::FileStateStoredLocally:
    case GalleryTypes::FileStateStoredRemotely:
        return GalleryTypes::FileState(state);
    default:
        return GalleryTypes::FileStateNotAvailable;
    }
}

void CRemoteGalleryModelDataProvider::clearSections()
{
    // Only the derived tables are emptied; the files and their states stay, so buildSections can
    // work from them.
    m_sectionTitles.clear();
    m_sections.clear();
    m_rowOfFile.clear();
    m_sectionOfFile.clear();
}

// Sections and titles are appended, so clearSections must have run before, or the old days would
// remain in front of the new ones.
void CRemoteGalleryModelDataProvider::buildSections()
{
    QMap<QDate, QVector<int>> byDate;
    // An invalid date sorts below every real one, so files without a usable date end up together
    // in the last section.
    for (int i = 0; i < m_files.size(); ++i)
        byDate[creationTime(i).date()].append(i);
    m_rowOfFile.fill(-1, m_files.size());
    m_sectionOfFile.fill(-1, m_files.size());
    const QLocale locale;
    // Newest day first.
    for (auto it = byDate.end(); it != byDate.begin();) {
        // The walk starts at end(), which holds no entry, so the iterator steps back before it is
        // read.
        --it;
        QVector<int> indices = it.value();
        // Names compare character by character, so "IMG_10" comes before "IMG_9". Files of equal
        // name keep their order in the file list.
        std::stable_sort(indices.begin(), indices.end(),
                         [this](int a, int b) { return m_files.at(a).fileName() < m_files.at(b).fileName(); });
        const int section = m_sections.size();
        // For file 0 "B" of 2 May, file 1 of 3 May and file 2 "A" of 2 May, the sections are {1}
        // and {2, 0}; m_sectionOfFile becomes {1, 0, 1} and m_rowOfFile {1, 0, 0}.
        for (int row = 0; row < indices.size(); ++row) {
            m_rowOfFile[indices.at(row)] = row;
            m_sectionOfFile[indices.at(row)] = section;
        }
        m_sectionTitles.append(locale.toString(it.key(), QLocale::LongFormat));
        m_sections.append(indices);
    }
}

void CRemoteGalleryModelDataProvider::setFileList(const QVector<CRemoteFileInfo> &files, const QVector<int> &states)
{
    // The provider also works without a section model, so the reset is made only when there is
    // one.
    if (m_sectionModel)
        m_sectionModel->beginResetModel();
    clearSections();
    m_files = files;
    m_fileStates = states;
    // A state for every file, whatever the caller handed over.
    m_fileStates.resize(m_files.size());
    // A new list starts with no deletions waiting; URLs still needed must be fetched before this
    // call.
    m_pendingDeletionUrls.clear();
    buildSections();
    if (m_sectionModel) {
        // The gallery models are bound to section numbers, so they are replaced before the reset
        // ends and views read the sections again.
        m_sectionModel->rebuildGalleryModels();
        m_sectionModel->endResetModel();
    }
}

void CRemoteGalleryModelDataProvider::setFileStates(const QVector<int> &states)
{
    // States belong to files by position, so a list of another length is ignored. No model is told
    // of the change here.
    if (states.size() == m_fileStates.size())
        m_fileStates = states;
}

QVector<int> CRemoteGalleryModelDataProvider::sortedSelection() const
{
    if (!m_sectionModel)
        return {};
    const QSet<int> selected = m_sectionModel->selectedFileIndices();
    // A QSet has no defined order; sorting gives the selection in the order of the file list.
    QVector<int> indices(selected.cbegin(), selected.cend());
    std::sort(indices.begin(), indices.end());
    return indices;
}

QStringList CRemoteGalleryModelDataProvider::selectedFileUrls() const
{
    QStringList urls;
    for (int index : sortedSelection())
        urls << m_files.at(index).fileUrl();
    return urls;
}

QVector<CRemoteGalleryModelDataProvider::CRemoteFileInfo> CRemoteGalleryModelDataProvider::selectedFiles() const
{
    QVector<CRemoteFileInfo> files;
    for (int index : sortedSelection())
        files << m_files.at(index);
    return files;
}

void CRemoteGalleryModelDataProvider::removeFile(int fileIndex)
{
    if (fileIndex < 0 || fileIndex >= m_files.size())
        return;
    // The tables do not match the files again until endResetModels, so nothing may return in
    // between.
    beginResetModels();
    // Section, size and title are read now, because clearSections discards them and later file
    // indices drop by one.
    const int section = m_sectionOfFile.value(fileIndex, -1);
    const bool onlyFileOfDay = section >= 0 && m_sections.at(section).size() == 1;
    const QString title = section >= 0 ? m_sectionTitles.at(section) : QString();
    m_files.removeAt(fileIndex);
    m_fileStates.removeAt(fileIndex);
    clearSections();
    buildSections();
    if (onlyFileOfDay) {
        // The emptied day keeps its place: with days A, B and C and B's only file removed, the
        // rebuild gives A and C, B goes back in at 1, and the files of C move from section 1 to 2.
        m_sectionTitles.insert(section, title);
        m_sections.insert(section, QVector<int>());
        // The per-file tables count the kept empty day too, so that selections by file land in
        // the section that shows the file.
        for (int &fileSection : m_sectionOfFile) {
            if (fileSection >= section)
                ++fileSection;
        }
    }
    endResetModels();
}

void CRemoteGalleryModelDataProvider::removeFileByUrl(const QString &url)
{
    for (int i = 0; i < m_files.size(); ++i) {
        // The URL must equal the file's own text exactly; an unknown one changes nothing and is
        // not recorded.
        if (m_files.at(i).fileUrl() == url) {
            removeFile(i);
            // Only remembered here, not deleted on the camera. The loop must end now, as
            // removeFile has changed the list it runs over.
            m_pendingDeletionUrls.append(url);
            return;
        }
    }
}

// ---- section model ----

CRemoteGallerySectionModel::CRemoteGallerySectionModel(const RemoteGalleryDataProviderPtr &provider, QObject *parent)
    : QAbstractListModel(parent)
    , m_provider(provider)
{
    createGalleryModels();
}

CRemoteGallerySectionModel::~CRemoteGallerySectionModel()
{
    deleteGalleryModels();
}

int CRemoteGallerySectionModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() || !m_provider ? 0 : m_provider->sectionCount();
}

QVariant CRemoteGallerySectionModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!m_provider || row < 0 || row >= m_provider->sectionCount())
        return QVariant();
    switch (role) {
    case GalleryModelRole:
        // Wrapped as the base class pointer, which is the type a reader must ask the variant for;
        // a row without a model yields null.
        return QVariant::fromValue<QAbstractListModel *>(m_galleryModels.value(row));
    case SectionNameRole:
        return m_provider->sectionTitle(row);
    case SectionItemCountRole:
        return m_provider->count(row);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CRemoteGallerySectionModel::roleNames() const
{
    return {{GalleryModelRole, "modelData_GalleryModel"},
            {SectionNameRole, "modelData_SectionName"},
            {SectionItemCountRole, "modelData_SectionItemCount"}};
}

int CRemoteGallerySectionModel::selectionCount() const
{
    int count = 0;
    for (const CGalleryModel *model : m_galleryModels)
        count += model->selectionCount();
    return count;
}

void CRemoteGallerySectionModel::createGalleryModels()
{
    const int sections = m_provider ? m_provider->sectionCount() : 0;
    for (int i = 0; i < sections; ++i) {
        // The section number serves as the model's id. No parent is passed, so deleteGalleryModels
        // has to free it.
        auto *model = new CGalleryModel(m_provider, i);
        connect(model, &CBaseSelectionModel::selectionCountChanged, this,
                &CRemoteGallerySectionModel::selectionCountChanged);
        m_galleryModels.append(model);
    }
}

void CRemoteGallerySectionModel::deleteGalleryModels()
{
    qDeleteAll(m_galleryModels);
    m_galleryModels.clear();
}

void CRemoteGallerySectionModel::rebuildGalleryModels()
{
    deleteGalleryModels();
    createGalleryModels();
    // The deleted models take their selection with them and can no longer signal it, so the change
    // of the total is announced here.
    emit selectionCountChanged();
}

void CRemoteGallerySectionModel::resetGalleryModels()
{
    for (CGalleryModel *model : qAsConst(m_galleryModels))
        model->resetModel();
}

void CRemoteGallerySectionModel::notifyAllDataChanged()
{
    if (m_provider)
        m_provider->notifyAllDataChanged();
}

void CRemoteGallerySectionModel::clearSelection()
{
    for (CGalleryModel *model : qAsConst(m_galleryModels))
        model->selectNone();
}

void CRemoteGallerySectionModel::selectAll()
{
    for (CGalleryModel *model : qAsConst(m_galleryModels))
        model->selectAll();
}

QSet<int> CRemoteGallerySectionModel::selectedFileIndices() const
{
    QSet<int> indices;
    for (int i = 0; i < m_galleryModels.size(); ++i) {
        const QVector<int> section = m_provider->section(i);
        for (int row : m_galleryModels.at(i)->selectedRows()) {
            // Rows beyond the provider's present section are skipped. With section {2, 0},
            // selected row 0 stands for file 2.
            if (row >= 0 && row < section.size())
                indices.insert(section.at(row));
        }
    }
    return indices;
}

void CRemoteGallerySectionModel::setSelectedFileIndices(const QSet<int> &fileIndices)
{
    const QVector<int> sectionOfFile = m_provider->sectionOfFile();
    const QVector<int> rowOfFile = m_provider->rowOfFile();
    QMap<int, QSet<int>> rowsBySection;
    for (int file : fileIndices) {
        // File indices outside the tables give -1 and are dropped.
        const int section = sectionOfFile.value(file, -1);
        const int row = rowOfFile.value(file, -1);
        if (section >= 0 && row >= 0 && section < m_galleryModels.size())
            rowsBySection[section].insert(row);
    }
    // Sections holding none of the given files are not touched, so their selection stays; call
    // clearSelection first to select these files alone.
    for (auto it = rowsBySection.cbegin(); it != rowsBySection.cend(); ++it)
        m_galleryModels.at(it.key())->setSelectedRows(it.value());
}

void CRemoteGallerySectionModel::selectFilesOfDate(const QDate &date)
{
    QSet<int> indices;
    for (int i = 0; i < m_provider->files().size(); ++i) {
        if (m_provider->creationTime(i).date() == date)
            indices.insert(i);
    }
    // A date without files gives an empty set, which changes nothing.
    setSelectedFileIndices(indices);
}
