#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QStringList>

#include <memory>

// The accepted date formats, each with an example date.
class CDateFormatModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        RoleRawDateFormat = Qt::UserRole,
        RoleDateFormatExample = Qt::UserRole + 1,
    };

    explicit CDateFormatModel(QObject *parent = nullptr);

    void setDateFormats(const QStringList &formats);
    QStringList dateFormats() const { return m_formats; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QStringList m_formats;
};

// The overlay-configuration screen's fixed lists: the accepted date formats and one example
// position per coordinate style.
class COverlayConfigScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *dateFormatModel READ dateFormatModel CONSTANT)
    Q_PROPERTY(QStringList coordinateFormatModel READ coordinateFormatModel CONSTANT)

public:
    explicit COverlayConfigScreenController(QObject *parent = nullptr);
    ~COverlayConfigScreenController() override;

    QAbstractListModel *dateFormatModel() const;
    QStringList coordinateFormatModel() const;

    // The row of the first equal pattern, or -1.
    Q_INVOKABLE int queryDateFormatIndex(const QString &dateFormat) const;
    // The pattern of that row, or an empty text for a row outside the model.
    Q_INVOKABLE QString queryDateFormat(int index) const;

private:
    std::unique_ptr<CDateFormatModel> m_dateFormatModel;
};
