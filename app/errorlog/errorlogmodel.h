#pragma once

#include "core/systemtypes.h"

#include <QAbstractListModel>

// The connected system's error log, one row per record in the order the system reported them, with
// the alarm text of each record's code in the current language.
class CErrorLogModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        ErrorTimeRole = Qt::UserRole, // 256: the system's own time value of the record
        ErrorCodeRole, // 257: Ryn::SystemTypes::LoggedError as int
        ErrorMessageRole // 258: the alarm text; empty for a code without one
    };

    explicit CErrorLogModel(QObject *parent = nullptr);

    Ryn::SystemTypes::ErrorRecordList errorRecords() const { return m_records; }
    // Replaces the whole list (a model reset, also when it is the same).
    void setErrorRecords(const Ryn::SystemTypes::ErrorRecordList &records);

public slots:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Ryn::SystemTypes::ErrorRecordList m_records;
};
