#pragma once

#include "surveyproject.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVariant>

// One row of the survey property editor: what is asked (free text, a choice, a number, a
// manhole name), its caption and limits, and the conversion between the value stored in the
// survey and the text shown.
class CPropertyInputType : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Type type READ type CONSTANT)
    Q_PROPERTY(QString description READ description NOTIFY textsChanged)
    Q_PROPERTY(QString unit READ unit CONSTANT)
    Q_PROPERTY(QStringList textList READ textList NOTIFY textsChanged)
    Q_PROPERTY(QVariant minimumValue READ minimumValue CONSTANT)
    Q_PROPERTY(QVariant maximumValue READ maximumValue CONSTANT)
    Q_PROPERTY(int decimals READ decimals CONSTANT)

public:
    enum Type {
        TypeInvalid = 0,
        TypeText = 1,
        TypeTextList = 2,
        TypeDouble = 3,
        TypeManhole = 4,
    };
    Q_ENUM(Type)

    CPropertyInputType(Type type, const QString &description);
    CPropertyInputType(Type type, const QString &description, const QString &unit, const QVariant &minimumValue,
                       const QVariant &maximumValue, int decimals);
    CPropertyInputType(Type type, const QString &description, const QStringList &textList,
                       const QList<QVariant> &valueList);

    Type type() const { return m_type; }
    QString description() const { return m_description; }
    QString unit() const { return m_unit; }
    QStringList textList() const { return m_textList; }
    QList<QVariant> valueList() const { return m_valueList; }
    QVariant minimumValue() const { return m_minimumValue; }
    QVariant maximumValue() const { return m_maximumValue; }
    int decimals() const { return m_decimals; }

    Q_INVOKABLE int listIndexFromText(const QString &text) const;
    Q_INVOKABLE QString textFromListIndex(int index) const;

    QVariant toDisplayValue(const QVariant &storedValue) const;
    QVariant fromDisplayValue(const QVariant &displayValue) const;

    // The caption and the choices in another language; the values stay.
    void setTexts(const QString &description, const QStringList &textList);

signals:
    void textsChanged();

private:
    QString m_description;
    QString m_unit;
    QStringList m_textList;
    QList<QVariant> m_valueList;
    QVariant m_minimumValue;
    QVariant m_maximumValue;
    int m_decimals = 0;
    Type m_type = TypeInvalid;
};

// The properties of one survey as rows, written straight into the survey. Captions, choices and
// shown values follow the language.
class CSurveyPropertyModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Property {
        PropertySurveyType = 0,
        PropertyManholeName = 1,
        PropertyUpstreamManhole = 2,
        PropertyDownstreamManhole = 3,
        PropertyDirection = 4,
        PropertyManholeDirection = 5,
        PropertyOperator = 6,
        PropertySurveyLength = 7,
        PropertySurveyRemarks = 8,
        PropertyLeg = 9,
    };
    Q_ENUM(Property)

    enum Roles {
        RoleInputType = Qt::UserRole,
        RolePropertyValue = Qt::UserRole + 1,
        // The value as the survey holds it; the filter reads the survey type through it.
        RoleStoredValue = Qt::UserRole + 2,
    };

    explicit CSurveyPropertyModel(QObject *parent = nullptr);
    ~CSurveyPropertyModel() override;

    void setSurvey(const SurveyPtr &survey);
    SurveyPtr survey() const { return m_survey; }
    void setLengthUnit(const QString &unit);
    void setLegPropertyEnabled(bool enabled);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void propertyValueChanged(CSurveyPropertyModel::Property surveyProperty);

private:
    void buildRows();
    void deleteRows();
    void retranslate();
    QVariant storedValue(int property) const;

    SurveyPtr m_survey;
    QList<CPropertyInputType *> m_rows;
    QString m_lengthUnit;
    bool m_legPropertyEnabled = false;
};

// Hides the rows that do not apply to the survey's type.
class SurveyPropertyFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SurveyPropertyFilterProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QList<int> m_manholeRows;
};

Q_DECLARE_METATYPE(CPropertyInputType *)
