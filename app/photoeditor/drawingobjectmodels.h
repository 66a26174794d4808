#pragma once

#include "drawingobjects.h"

#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QVector>

// A list model over a container of items. A derived class supplies data(); the template keeps
// QAbstractListModel's flags and role names and adds a hook called inside every reset.
template<typename Container, typename Item>
class CAbstractListModel : public QAbstractListModel
{
public:
    explicit CAbstractListModel(QObject *parent = nullptr)
        : QAbstractListModel(parent)
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        Q_UNUSED(parent)
        return m_items.size();
    }

    // Called between beginResetModel and the replacement of the items.
    virtual void itemsAboutToBeReset() {}

    const Container &items() const { return m_items; }

    void setItems(const Container &items)
    {
        beginResetModel();
        itemsAboutToBeReset();
        m_items = items;
        endResetModel();
    }

    void appendItem(const Item &item)
    {
        const int row = m_items.size();
        beginInsertRows(QModelIndex(), row, row);
        m_items.append(item);
        endInsertRows();
    }

    // The first row holding the item; nothing happens when there is none.
    void removeItem(const Item &item)
    {
        const int row = m_items.indexOf(item);
        if (row < 0)
            return;
        beginRemoveRows(QModelIndex(), row, row);
        m_items.remove(row);
        endRemoveRows();
    }

protected:
    Container m_items;
};

// The objects on the photo in drawing order: the order they are saved into a template and painted
// into the photo. Added and restored objects come last.
class CDrawingObjectModel : public CAbstractListModel<QVector<DrawingObjectPtr>, DrawingObjectPtr>
{
    Q_OBJECT

public:
    enum Roles { RoleObject = Qt::UserRole };

    explicit CDrawingObjectModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;
};

// The colours the editor offers for backgrounds, strokes and texts, with their display names.
class CColorModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles { RoleColor = Qt::UserRole, RoleName };

    explicit CColorModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setColors(const QVector<QColor> &colors, const QVector<QString> &names);
    // The same colours named in another language.
    void setNames(const QVector<QString> &names);

    QVector<QColor> colors() const { return m_colors; }
    QVector<QString> names() const { return m_names; }

private:
    QVector<QColor> m_colors;
    QVector<QString> m_names;
};

// The ten colours of the editor, built once per process, and their names translated now.
QVector<QColor> photoEditorColors();
QVector<QString> photoEditorColorNames();
