/*
 * Feeds the two ways of choosing a project's manhole, a list sorted by distance and a map. Both
 * controllers copy the service registry and share the manhole list held in the runtime data; the
 * list controller loads it on request and stores it there. Position updates flow into the distance
 * model, which sorts again and resets, and that reset makes the list controller look up its chosen
 * name's row. The map controller keeps list indexes instead and reads the position from the source
 * manager whenever asked.
 */
#include "manholescreencontrollers.h"

#include "format/valueformatting.h"
#include "messages/errorcode.h"
#include "position/geopositionsourcemanager.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Feet per metre, as the systems' own displays use it.
constexpr double FeetPerMeter = 3.2808;

// Distance and coordinate share one number on purpose of neither model: the distance model answers
// only the first, the map model only the second. A model offering both would need distinct values.
enum ManholeRoles {
    RoleManholeName = Qt::UserRole,
    RoleManholeDistance = Qt::UserRole + 1,
    RoleManholeCoordinate = Qt::UserRole + 1,
};

} // namespace

CManholeDistanceModel::CManholeDistanceModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Distances in the number form of the new language.
    followLanguage(this);
}

// The order starts as the plain list order and the distances as unknown, both sized to the list,
// because recomputeDistances writes by index and does not resize. A null list leaves both empty,
// so the model has no rows.
void CManholeDistanceModel::setManholeList(const ManholeListPtr &manholeList)
{
    beginResetModel();
    m_manholeList = manholeList;
    m_distances.clear();
    m_order.clear();
    if (m_manholeList) {
        const int count = m_manholeList->size();
        m_order.resize(count);
        std::iota(m_order.begin(), m_order.end(), 0);
        m_distances.fill(std::numeric_limits<double>::quiet_NaN(), count);
        recomputeDistances();
    }
    endResetModel();
}

void CManholeDistanceModel::setCurrentPosition(const QGeoCoordinate &position)
{
    if (position == m_currentPosition)
        return;
    m_currentPosition = position;
    // The position is already stored, so a list set later is sorted by it at once.
    if (!m_manholeList)
        return;
    beginResetModel();
    recomputeDistances();
    endResetModel();
}

void CManholeDistanceModel::setUseImperialUnits(bool useImperialUnits)
{
    if (useImperialUnits == m_useImperialUnits)
        return;
    // Order and stored metres stay as they are; the reset makes views fetch the distance texts
    // again.
    beginResetModel();
    m_useImperialUnits = useImperialUnits;
    endResetModel();
}

void CManholeDistanceModel::recomputeDistances()
{
    const ManholeList &manholes = *m_manholeList;
    for (int i = 0; i < manholes.size(); ++i) {
        const QGeoCoordinate coordinate = manholes.at(i).coordinate();
        const double distance = m_currentPosition.isValid() && coordinate.isValid()
                                    ? m_currentPosition.distanceTo(coordinate)
                                    : 0.0;
        // Zero covers both a missing coordinate and a manhole exactly at the position. Both become
        // NaN, which data() shows as an empty text and the sort puts last.
        m_distances[i] = distance == 0.0 ? std::numeric_limits<double>::quiet_NaN() : distance;
    }
    // Unknown distances compare as greater than every known one and equal to each other; the stable
    // sort keeps them (and equal distances) in list order.
    std::sort(m_order.begin(), m_order.end());
    // The indexes are back in ascending order here, so ties do not inherit the order of an earlier
    // position. Distances of NaN, 30 and 12 give the order 2, 1, 0. Testing for NaN first keeps
    // the comparison a valid strict weak ordering, which a bare "less than" would not be.
    std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) {
        const double da = m_distances.at(a);
        const double db = m_distances.at(b);
        if (std::isnan(da))
            return false;
        return std::isnan(db) || da < db;
    });
}

int CManholeDistanceModel::rowOfManhole(const QString &name) const
{
    if (!m_manholeList)
        return -1;
    for (int i = 0; i < m_manholeList->size(); ++i) {
        // The match is a list index and must be turned into a row: with the order 2, 1, 0, list
        // index 0 is shown in row 2.
        if (m_manholeList->at(i).name() == name)
            return m_order.indexOf(i);
    }
    return -1;
}

// A row outside the list gives an empty name, which the list controller takes as no choice.
QString CManholeDistanceModel::manholeNameAt(int row) const
{
    if (!m_manholeList || row < 0 || row >= m_order.size())
        return QString();
    return m_manholeList->at(m_order.at(row)).name();
}

int CManholeDistanceModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent has no children, as the list is flat.
    return parent.isValid() || !m_manholeList ? 0 : m_manholeList->size();
}

QVariant CManholeDistanceModel::data(const QModelIndex &index, int role) const
{
    if (!m_manholeList || !index.isValid() || index.row() < 0 || index.row() >= m_order.size())
        return QVariant();
    const int i = m_order.at(index.row());
    switch (role) {
    case RoleManholeName:
        return m_manholeList->at(i).name();
    case RoleManholeDistance: {
        const double meters = m_distances.at(i);
        if (std::isnan(meters))
            return QString();
        // Only the shown value is converted, 100 m becoming 328.08 ft; sorting stays in metres.
        return formatDistance(m_useImperialUnits ? meters * FeetPerMeter : meters, m_useImperialUnits);
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags CManholeDistanceModel::flags(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CManholeDistanceModel::roleNames() const
{
    return {{RoleManholeName, "modelData_ManholeName"}, {RoleManholeDistance, "modelData_ManholeDistance"}};
}

CManholeMapModel::CManholeMapModel(const ManholeListPtr &manholeList, QObject *parent)
    : QAbstractListModel(parent)
    , m_manholeList(manholeList)
{
    qRegisterMetaType<QGeoCoordinate>();
}

void CManholeMapModel::setManholeList(const ManholeListPtr &manholeList)
{
    beginResetModel();
    m_manholeList = manholeList;
    endResetModel();
}

int CManholeMapModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_manholeList ? 0 : m_manholeList->size();
}

QVariant CManholeMapModel::data(const QModelIndex &index, int role) const
{
    if (!m_manholeList || !index.isValid() || index.row() < 0 || index.row() >= m_manholeList->size())
        return QVariant();
    // Rows are list indexes here, with no order table between them.
    const CGeoManhole &manhole = m_manholeList->at(index.row());
    switch (role) {
    case RoleManholeName:
        return manhole.name();
    case RoleManholeCoordinate:
        return QVariant::fromValue(manhole.coordinate());
    default:
        return QVariant();
    }
}

Qt::ItemFlags CManholeMapModel::flags(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CManholeMapModel::roleNames() const
{
    return {{RoleManholeName, "modelData_ManholeName"}, {RoleManholeCoordinate, "modelData_ManholeCoordinate"}};
}

CManholeListScreenController::CManholeListScreenController(QObject *parent)
    : QObject(parent)
    , m_services(CServiceRegistry::current())
    , m_model(new CManholeDistanceModel)
{
    Q_ASSERT(m_services.projectService && m_services.appRuntimeData && m_services.settings
             && m_services.geoPositionSourceManager);
    // Units and position go in before the list, so the first fill is sorted just once.
    m_model->setUseImperialUnits(m_services.settings->useImperialUnits());
    m_model->setCurrentPosition(m_services.geoPositionSourceManager->lastKnownPosition().coordinate());
    m_model->setManholeList(m_services.appRuntimeData->manholeList());
    connect(m_services.geoPositionSourceManager, &CGeoPositionSourceManager::geoPositionUpdated, this,
            &CManholeListScreenController::onGeoPositionUpdated);
    connect(m_services.geoPositionSourceManager, &CGeoPositionSourceManager::geoPositionUpdateTimeout, this,
            &CManholeListScreenController::onGeoPositionUpdateTimeout);
    connect(m_services.projectService, &CProjectService::manholeListLoaded, this,
            &CManholeListScreenController::onManholeListLoaded);
    // Connected after the first fill, when nothing is chosen yet. From here on a reset for a new
    // list, position or unit updates the chosen row.
    connect(m_model, &QAbstractItemModel::modelReset, this, &CManholeListScreenController::followCurrentManhole);
}

CManholeListScreenController::~CManholeListScreenController()
{
    // The model was created without a parent, so the controller has to delete it.
    delete m_model;
}

QAbstractListModel *CManholeListScreenController::manholeDistanceModel() const
{
    return m_model;
}

// If a new position moves the chosen manhole from row 0 to row 2, the name stays and the index is
// reported as 2. A name that is no longer found is cleared and the index becomes -1. The signal is
// sent only when the row differs.
void CManholeListScreenController::followCurrentManhole()
{
    const int row = m_currentManholeName.isEmpty() ? -1 : m_model->rowOfManhole(m_currentManholeName);
    if (row < 0)
        m_currentManholeName.clear();
    if (row != m_currentManholeIndex) {
        m_currentManholeIndex = row;
        emit currentManholeIndexChanged();
    }
}

// The row is turned into a name first and then looked up again, so an invalid row clears the
// choice. With duplicate names the index settles on the row of the first one in the list.
void CManholeListScreenController::setCurrentManholeIndex(int index)
{
    m_currentManholeName = m_model->manholeNameAt(index);
    followCurrentManhole();
}

// The name must be in the loaded list: an unknown one, or one given before the list is there,
// clears the choice and is not remembered.
void CManholeListScreenController::selectManholeByName(const QString &name)
{
    m_currentManholeName = name;
    followCurrentManhole();
}

// Does nothing when a list is already known or a load is running. The result arrives in
// onManholeListLoaded; the pending id is set before the signal because loadingManholeList is
// derived from it.
void CManholeListScreenController::loadManholeList()
{
    if (m_services.appRuntimeData->manholeList() || m_pendingTaskId != 0)
        return;
    m_pendingTaskId = m_services.projectService->loadManholeList(m_services.appRuntimeData->currentProject());
    emit loadingManholeListChanged();
}

void CManholeListScreenController::onGeoPositionUpdated(QGeoPositionInfo info)
{
    m_model->setCurrentPosition(info.coordinate());
}

// An invalid position makes the distances unknown, so the rows return to list order with empty
// distance texts.
void CManholeListScreenController::onGeoPositionUpdateTimeout()
{
    m_model->setCurrentPosition(QGeoCoordinate());
}

void CManholeListScreenController::onManholeListLoaded(uint taskId, ManholeListPtr manholeList,
                                                       ProjectTypes::ProjectError error)
{
    Q_UNUSED(error)
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    // A missing or unreadable manhole file leaves the project without manholes.
    const ManholeListPtr list = manholeList ? manholeList : std::make_shared<ManholeList>();
    // Even an empty list is stored as a non-null pointer, so loadManholeList treats the project as
    // loaded and does not ask again. It is stored before the model resets, so listeners to that
    // reset already find it in the runtime data.
    m_services.appRuntimeData->setManholeList(list);
    m_model->setManholeList(list);
    emit loadingManholeListChanged();
}

CManholeMapScreenController::CManholeMapScreenController(QObject *parent)
    : QObject(parent)
    , m_services(CServiceRegistry::current())
    , m_model(new CManholeMapModel(CServiceRegistry::current().appRuntimeData->manholeList()))
{
    Q_ASSERT(m_services.appRuntimeData && m_services.geoPositionSourceManager);
    // An update and a timeout send the same signal, since currentPosition reads the source manager
    // anew each time.
    connect(m_services.geoPositionSourceManager, &CGeoPositionSourceManager::geoPositionUpdated, this,
            &CManholeMapScreenController::currentPositionChanged);
    connect(m_services.geoPositionSourceManager, &CGeoPositionSourceManager::geoPositionUpdateTimeout, this,
            &CManholeMapScreenController::currentPositionChanged);
}

CManholeMapScreenController::~CManholeMapScreenController()
{
    delete m_model;
}

QGeoCoordinate CManholeMapScreenController::currentPosition() const
{
    return m_services.geoPositionSourceManager->lastKnownPosition().coordinate();
}

QGeoCoordinate CManholeMapScreenController::initialCenter() const
{
    const QGeoCoordinate position = currentPosition();
    if (position.isValid())
        return position;
    if (const ManholeListPtr list = m_services.appRuntimeData->manholeList()) {
        // Manholes without a valid coordinate are skipped; if none has one, the result is an
        // invalid coordinate.
        for (const CGeoManhole &manhole : *list) {
            if (manhole.coordinate().isValid())
                return manhole.coordinate();
        }
    }
    return QGeoCoordinate();
}

// The index is kept as given, without a range check; currentManholeName answers one outside the
// list with an empty name.
void CManholeMapScreenController::setCurrentManholeIndex(int index)
{
    if (index == m_currentManholeIndex)
        return;
    m_currentManholeIndex = index;
    emit currentManholeIndexChanged();
}

QString CManholeMapScreenController::currentManholeName() const
{
    const ManholeListPtr list = m_services.appRuntimeData->manholeList();
    if (!list || m_currentManholeIndex < 0 || m_currentManholeIndex >= list->size())
        return QString();
    return list->at(m_currentManholeIndex).name();
}

QAbstractListModel *CManholeMapScreenController::manholeMapModel() const
{
    return m_model;
}

// The first manhole of that name wins. An unknown name or a missing list gives -1, which clears
// the choice.
void CManholeMapScreenController::selectManholeByName(const QString &name)
{
    int index = -1;
    if (const ManholeListPtr list = m_services.appRuntimeData->manholeList()) {
        for (int i = 0; i < list->size(); ++i) {
            if (list->at(i).name() == name) {
                index = i;
                break;
            }
        }
    }
    setCurrentManholeIndex(index);
}
