#pragma once

#include "projectservice.h"
#include "services/serviceregistry.h"
#include "surveyproject.h"

#include <QAbstractListModel>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QObject>
#include <QVector>

// The manholes of a project, nearest first from a position. Manholes without a known distance
// (no position, no coordinate, or exactly at the position) follow the others in list order.
class CManholeDistanceModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CManholeDistanceModel(QObject *parent = nullptr);

    void setManholeList(const ManholeListPtr &manholeList);
    ManholeListPtr manholeList() const { return m_manholeList; }
    void setCurrentPosition(const QGeoCoordinate &position);
    void setUseImperialUnits(bool useImperialUnits);
    // The row of the first manhole of that name, -1 when there is none.
    int rowOfManhole(const QString &name) const;
    QString manholeNameAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void recomputeDistances();

    ManholeListPtr m_manholeList;
    QVector<double> m_distances;
    QVector<int> m_order;
    QGeoCoordinate m_currentPosition;
    bool m_useImperialUnits = false;
};

// The manholes of a project in list order with their coordinates, for the map.
class CManholeMapModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CManholeMapModel(const ManholeListPtr &manholeList, QObject *parent = nullptr);

    void setManholeList(const ManholeListPtr &manholeList);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    ManholeListPtr m_manholeList;
};

// The manhole selection list: the open project's manholes by distance from the tablet. The chosen
// manhole is kept by name, so a new position that reorders the rows never changes the choice.
class CManholeListScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *manholeDistanceModel READ manholeDistanceModel CONSTANT)
    Q_PROPERTY(int currentManholeIndex READ currentManholeIndex WRITE setCurrentManholeIndex
                   NOTIFY currentManholeIndexChanged)
    Q_PROPERTY(QString currentManholeName READ currentManholeName NOTIFY currentManholeIndexChanged)
    Q_PROPERTY(bool loadingManholeList READ loadingManholeList NOTIFY loadingManholeListChanged)

public:
    explicit CManholeListScreenController(QObject *parent = nullptr);
    ~CManholeListScreenController() override;

    QAbstractListModel *manholeDistanceModel() const;
    int currentManholeIndex() const { return m_currentManholeIndex; }
    void setCurrentManholeIndex(int index);
    QString currentManholeName() const { return m_currentManholeName; }
    bool loadingManholeList() const { return m_pendingTaskId != 0; }

    Q_INVOKABLE void loadManholeList();
    Q_INVOKABLE void selectManholeByName(const QString &name);

signals:
    void currentManholeIndexChanged();
    void loadingManholeListChanged();

public slots:
    void onGeoPositionUpdated(QGeoPositionInfo info);
    void onGeoPositionUpdateTimeout();
    void onManholeListLoaded(uint taskId, ManholeListPtr manholeList, ProjectTypes::ProjectError error);

private:
    // The row of the chosen name after the rows changed.
    void followCurrentManhole();

    CServiceRegistry m_services;
    CManholeDistanceModel *m_model;
    uint m_pendingTaskId = 0;
    int m_currentManholeIndex = -1;
    QString m_currentManholeName;
};

// The manhole map: the open project's manholes and the tablet's position.
class CManholeMapScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate currentPosition READ currentPosition NOTIFY currentPositionChanged)
    Q_PROPERTY(int currentManholeIndex READ currentManholeIndex WRITE setCurrentManholeIndex
                   NOTIFY currentManholeIndexChanged)
    Q_PROPERTY(QString currentManholeName READ currentManholeName NOTIFY currentManholeIndexChanged)
    Q_PROPERTY(QAbstractListModel *manholeMapModel READ manholeMapModel CONSTANT)
    // Where the map starts: the tablet's position, else the first manhole with a position.
    Q_PROPERTY(QGeoCoordinate initialCenter READ initialCenter NOTIFY currentPositionChanged)

public:
    explicit CManholeMapScreenController(QObject *parent = nullptr);
    ~CManholeMapScreenController() override;

    QGeoCoordinate currentPosition() const;
    QGeoCoordinate initialCenter() const;
    int currentManholeIndex() const { return m_currentManholeIndex; }
    void setCurrentManholeIndex(int index);
    QString currentManholeName() const;
    QAbstractListModel *manholeMapModel() const;

    Q_INVOKABLE void selectManholeByName(const QString &name);

signals:
    void currentPositionChanged();
    void currentManholeIndexChanged();

private:
    CServiceRegistry m_services;
    CManholeMapModel *m_model;
    int m_currentManholeIndex = -1;
};
