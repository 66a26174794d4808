/*
 * Passes the screen's calls on to the folder model it owns and relays the model's signals as its
 * own. Deletion is the one job with steps here: the selected rows are sorted into folders and
 * files, whatever overlaps the open project is left out, a pool task removes the rest, and its
 * queued result reloads the model and ends the processing state. m_refused carries the news of
 * left-out items from the start to that result.
 */
#include "simplegalleryscreencontroller.h"

#include "simplegallerymodel.h"

#include "files/filesystemhelpers.h"
#include "runtime/appruntimedata.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

CSimpleGalleryScreenController::CSimpleGalleryScreenController(QObject *parent)
    : CSimpleGalleryScreenController(CServiceRegistry::current(), parent)
{
}

CSimpleGalleryScreenController::CSimpleGalleryScreenController(const CServiceRegistry &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_model(new CSimpleGalleryModel)
{
    connect(m_model, &CSimpleGalleryModel::selectionCountChanged, this,
            &CSimpleGalleryScreenController::selectionCountChanged);
    connect(m_model, &CSimpleGalleryModel::directoryChanged, this, &CSimpleGalleryScreenController::directoryChanged);
    connect(m_model, &CSimpleGalleryModel::topLevelDirectoryChanged, this,
            &CSimpleGalleryScreenController::topLevelDirectoryChanged);
}

CSimpleGalleryScreenController::~CSimpleGalleryScreenController()
{
    delete m_model;
}

QAbstractListModel *CSimpleGalleryScreenController::galleryModel() const
{
    return m_model;
}

QString CSimpleGalleryScreenController::directory() const
{
    return m_model->directory();
}

void CSimpleGalleryScreenController::setDirectory(const QString &directory)
{
    m_model->setDirectory(directory);
}

QString CSimpleGalleryScreenController::topLevelDirectory() const
{
    return m_model->topLevelDirectory();
}

void CSimpleGalleryScreenController::setTopLevelDirectory(const QString &directory)
{
    m_model->setTopLevelDirectory(directory);
}

int CSimpleGalleryScreenController::selectionCount() const
{
    return m_model->selectionCount();
}

void CSimpleGalleryScreenController::clearSelection()
{
    m_model->selectNone();
}

void CSimpleGalleryScreenController::selectAll()
{
    m_model->selectAll();
}

void CSimpleGalleryScreenController::updateModel()
{
    m_model->reload();
}

void CSimpleGalleryScreenController::goUp()
{
    m_model->goUp();
}

void CSimpleGalleryScreenController::setProcessing(bool processing)
{
    if (processing == m_processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

bool CSimpleGalleryScreenController::touchesOpenProject(const QString &path) const
{
    const CAppRuntimeData *runtime = m_services.appRuntimeData;
    if (!runtime || !runtime->projectSelected() || runtime->currentProjectPath().isEmpty())
        return false;
    // Compared as real paths: a link or "." in either must not hide the project.
    const auto canonical = [](const QString &p) {
        // canonicalFilePath() is empty for a path that does not exist; the absolute path stands in
        // then.
        const QFileInfo info(p);
        const QString real = info.canonicalFilePath();
        return QDir::cleanPath(real.isEmpty() ? info.absoluteFilePath() : real);
    };
    const QString project = canonical(runtime->currentProjectPath());
    const QString item = canonical(path);
    const auto within = [](const QString &inner, const QString &outer) {
        // The slash keeps a sibling out: "/p/House2" starts with "/p/House" but not with
        // "/p/House/". The root already ends with one.
        return inner == outer || inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
    };
    // Both directions count, since deleting a folder around the project would take the project
    // with it.
    return within(item, project) || within(project, item);
}

void CSimpleGalleryScreenController::deleteSelectedItems()
{
    QStringList directories;
    QStringList files;
    m_refused = false;
    for (int row : m_model->selectedRows()) {
        const GalleryTypes::ItemType type = m_model->itemType(row);
        if (type == GalleryTypes::ItemTypeLinkUp || type == GalleryTypes::ItemTypeInvalid)
            continue;
        const QString path = m_model->fullFileName(row);
        if (touchesOpenProject(path)) {
            m_refused = true;
            continue;
        }
        if (type == GalleryTypes::ItemTypeDirectory)
            directories.append(path);
        else
            files.append(path);
    }
    // The task is started even when both lists are empty: it then reports success, and the slot
    // ends the processing state and tells of refused items.
    setProcessing(true);
    auto *runnable = new CDeletionRunnable(directories, files);
    // The signal comes from a pool thread; queued, the slot runs in this object's thread, where
    // the model may be changed. The connection is made before start(), after which the task may
    // already be finished and deleted.
    connect(runnable, &CDeletionRunnable::finished, this, &CSimpleGalleryScreenController::onDeletionRunnableFinished,
            Qt::QueuedConnection);
    QThreadPool::globalInstance()->start(runnable);
}

void CSimpleGalleryScreenController::onDeletionRunnableFinished(bool result)
{
    // Reloaded first, so that handlers of processingChanged() find the rows up to date.
    m_model->reload();
    setProcessing(false);
    // At most one of the two signals goes out, and a failure outranks a refusal.
    if (!result)
        emit itemDeletionFailed();
    else if (m_refused)
        emit itemDeletionRefused();
    m_refused = false;
}
