#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QVariant>

// Reads any model's data by role name (used by the styled combo box).
class CQmlModelDataAccessor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)

public:
    explicit CQmlModelDataAccessor(QObject *parent = nullptr);

    QAbstractItemModel *model() const { return m_model; }
    // Takes the model's role names now; later changes of them are not seen.
    void setModel(QAbstractItemModel *model);

    Q_INVOKABLE QVariant data(int rowIndex, int columnIndex, const QByteArray &roleName) const;

signals:
    void modelChanged();

private:
    QPointer<QAbstractItemModel> m_model;
    QHash<QByteArray, int> m_roles;
};

// A plain QML object that can hold child objects in its default property "data";
// it forgets them when they are destroyed and never deletes them.
class CQmlObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<QObject> data READ data)
    Q_CLASSINFO("DefaultProperty", "data")

public:
    explicit CQmlObject(QObject *parent = nullptr);

    QQmlListProperty<QObject> data();
    const QList<QObject *> &objects() const { return m_objects; }

public slots:
    void onDataObjectDestroyed(QObject *object);

private:
    static void appendObject(QQmlListProperty<QObject> *list, QObject *object);
    static int objectCount(QQmlListProperty<QObject> *list);
    static QObject *objectAt(QQmlListProperty<QObject> *list, int index);
    static void clearObjects(QQmlListProperty<QObject> *list);

    QList<QObject *> m_objects;
};
