#include "settingsscreencontrollers.h"

#include "format/valueformatting.h"
#include "settings/settings.h"

#include <QDate>
#include <QQmlEngine>

namespace {

// The date every format shows as its example.
const QDate ExampleDate(2015, 12, 31);

// The position every coordinate style shows as its example.
constexpr double ExampleLatitude = -41.893318;
constexpr double ExampleLongitude = 12.482937;
constexpr int CoordinateStyleCount = 6;

} // namespace

CDateFormatModel::CDateFormatModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void CDateFormatModel::setDateFormats(const QStringList &formats)
{
    beginResetModel();
    m_formats = formats;
    endResetModel();
}

int CDateFormatModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_formats.size();
}

QVariant CDateFormatModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_formats.size())
        return QVariant();
    switch (role) {
    case RoleRawDateFormat:
        return m_formats.at(index.row());
    case RoleDateFormatExample:
        return ExampleDate.toString(m_formats.at(index.row()));
    default:
        return QVariant();
    }
}

Qt::ItemFlags CDateFormatModel::flags(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CDateFormatModel::roleNames() const
{
    return {{RoleRawDateFormat, "modelData_RawDateFormat"}, {RoleDateFormatExample, "modelData_DateFormatExample"}};
}

COverlayConfigScreenController::COverlayConfigScreenController(QObject *parent)
    : QObject(parent)
    , m_dateFormatModel(std::make_unique<CDateFormatModel>())
{
    // QML reads the model through a property and must never delete it.
    QQmlEngine::setObjectOwnership(m_dateFormatModel.get(), QQmlEngine::CppOwnership);
    m_dateFormatModel->setDateFormats(CSettings::availableDateFormats());
}

COverlayConfigScreenController::~COverlayConfigScreenController() = default;

QAbstractListModel *COverlayConfigScreenController::dateFormatModel() const
{
    return m_dateFormatModel.get();
}

QStringList COverlayConfigScreenController::coordinateFormatModel() const
{
    QStringList examples;
    for (int style = 0; style < CoordinateStyleCount; ++style)
        examples << formatLatitude(ExampleLatitude, true, style) + QLatin1String(", ")
                        + formatLongitude(ExampleLongitude, true, style);
    return examples;
}

int COverlayConfigScreenController::queryDateFormatIndex(const QString &dateFormat) const
{
    return m_dateFormatModel->dateFormats().indexOf(dateFormat);
}

QString COverlayConfigScreenController::queryDateFormat(int index) const
{
    return m_dateFormatModel->dateFormats().value(index);
}
