/*
 * Serves a list of error records as a flat, read-only list model for QML. setErrorRecords swaps
 * the whole list inside a model reset, and the views then read it again through rowCount, data and
 * the role names.
 */
#include "errorlogmodel.h"

#include "messages/errorcode.h"
#include "messages/messagetables.h"

CErrorLogModel::CErrorLogModel(QObject *parent)
    : QAbstractListModel(parent)
{
    followLanguage(this);
}

void CErrorLogModel::setErrorRecords(const Ryn::SystemTypes::ErrorRecordList &records)
{
    beginResetModel();
    if (records != m_records)
        m_records = records;
    endResetModel();
}

int CErrorLogModel::rowCount(const QModelIndex &) const
{
    return m_records.size();
}

QVariant CErrorLogModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1 and ends here too, so at() below stays within the list.
    if (index.row() < 0 || index.row() >= m_records.size())
        return QVariant();
    const Ryn::SystemTypes::ErrorRecord &record = m_records.at(index.row());
    switch (role) {
    case ErrorTimeRole:
        return int(record.errorTime);
    case ErrorCodeRole:
        return int(record.errorCode);
    case ErrorMessageRole:
        return loggedErrorMessage(record.errorCode);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CErrorLogModel::roleNames() const
{
    return {{ErrorTimeRole, "modelData_ErrorTime"},
            {ErrorCodeRole, "modelData_ErrorCode"},
            {ErrorMessageRole, "modelData_ErrorMessage"}};
}
