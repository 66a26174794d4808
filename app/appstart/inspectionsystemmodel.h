#pragma once

#include "core/systemconnectioninfo.h"

#include <QAbstractListModel>
#include <QList>

// The systems in WiFi range, one row each, as the start screen lists them.
class CInspectionSystemModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        DisplayRole = Qt::UserRole,
        NetworkNameRole,
        FamilyNameRole,
        SerialNumberRole,
        SpectatorModeSupportedRole
    };

    explicit CInspectionSystemModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the whole list in one model reset.
    void setSystems(const QList<Ryn::CSystemConnectionInfo> &systems);
    QList<Ryn::CSystemConnectionInfo> systems() const { return m_systems; }

private:
    QList<Ryn::CSystemConnectionInfo> m_systems;
};
