/*
 * Turns one survey into editable rows. A read takes the row's stored value from the survey and
 * lets the row's input type make display text of it; a write runs the other way, goes straight
 * into the survey and is then signalled. Row number, Property value and position in the term table
 * are one and the same number, so their orders must agree. The proxy reads the stored survey type
 * to hide rows that do not apply. A language change swaps texts in place, while a new length unit
 * or leg setting rebuilds the rows.
 */
#include "surveypropertymodel.h"

#include "messages/errorcode.h"
#include "messages/messagetables.h"

#include <QLocale>
#include <QVector>

#include <cmath>
#include <limits>

namespace {

// Terms of the survey vocabulary (surveyTermText).
enum Term {
    // The numbers go to surveyTermText as they are, so they must match its vocabulary; they are
    // unrelated to the row numbers.
    TermSection = 1,
    TermLateral = 2,
    TermManhole = 3,
    TermInFlow = 4,
    TermAgainstFlow = 5,
    TermDirectionUnknown = 6,
    TermDownwards = 7,
    TermUpwards = 8,
    TermSurveyType = 9,
    TermManholeName = 10,
    TermUpstreamManhole = 11,
    TermDownstreamManhole = 12,
    TermDirection = 13,
    TermOperator = 14,
    TermLeg = 15,
    TermSurveyLength = 16,
    TermRemarks = 17,
};

constexpr double LengthLimit = 99999.99;
// Used both for the decimals announced by the length row and for formatting its value, so the two
// cannot drift apart.
constexpr int LengthDecimals = 2;

// The terms of each row, by CSurveyPropertyModel::Property: its caption and the choices it offers.
struct RowTerms
{
    Term caption;
    QVector<Term> choices;
};

// The property is the position in the table and must lie within 0 to 9, as at() does not accept
// anything else. Positions 4 and 5 share the caption TermDirection but offer different choices:
// with or against the flow for one, upwards or downwards for the other.
const RowTerms &rowTerms(int property)
{
    // Built once, on the first call. It holds term numbers and no texts, so it stays valid when
    // the language changes.
    static const QVector<RowTerms> table{
        {TermSurveyType, {TermSection, TermLateral, TermManhole}},
        {TermManholeName, {}},
        {TermUpstreamManhole, {}},
        {TermDownstreamManhole, {}},
        {TermDirection, {TermInFlow, TermAgainstFlow, TermDirectionUnknown}},
        {TermDirection, {TermUpwards, TermDownwards, TermDirectionUnknown}},
        {TermOperator, {}},
        {TermSurveyLength, {}},
        {TermRemarks, {}},
        {TermLeg, {}},
    };
    return table.at(property);
}

QString captionText(int property)
{
    return surveyTermText(rowTerms(property).caption);
}

// The order of the texts is that of the choices in the table, and buildRows pairs them by position
// with the stored values. Rows without choices get an empty list.
QStringList choiceTexts(int property)
{
    QStringList texts;
    for (const Term term : rowTerms(property).choices)
        texts.append(surveyTermText(term));
    return texts;
}

} // namespace

// For rows without limits or choices: the limits stay invalid variants, the lists empty and the
// decimals 0.
CPropertyInputType::CPropertyInputType(Type type, const QString &description)
    : m_description(description)
    , m_type(type)
{
}

CPropertyInputType::CPropertyInputType(Type type, const QString &description, const QString &unit,
                                       const QVariant &minimumValue, const QVariant &maximumValue, int decimals)
    : m_description(description)
    , m_unit(unit)
    , m_minimumValue(minimumValue)
    , m_maximumValue(maximumValue)
    , m_decimals(decimals)
    , m_type(type)
{
}

// Text i stands for value i. Both lists need the same length, since fromDisplayValue takes an
// index found in the texts and uses it on the values.
CPropertyInputType::CPropertyInputType(Type type, const QString &description, const QStringList &textList,
                                       const QList<QVariant> &valueList)
    : m_description(description)
    , m_textList(textList)
    , m_valueList(valueList)
    , m_type(type)
{
}

// Gives -1 for a text that is not among the choices; textFromListIndex turns such an index back
// into an empty string.
int CPropertyInputType::listIndexFromText(const QString &text) const
{
    return m_textList.indexOf(text);
}

QString CPropertyInputType::textFromListIndex(int index) const
{
    return index >= 0 && index < m_textList.size() ? m_textList.at(index) : QString();
}

// The stored values are not touched, so the new texts must come in the same order as the old ones.
// One signal covers caption and choices, and none is sent when both are unchanged.
void CPropertyInputType::setTexts(const QString &description, const QStringList &textList)
{
    if (description == m_description && textList == m_textList)
        return;
    m_description = description;
    m_textList = textList;
    emit textsChanged();
}

// Text and manhole names pass through unchanged; choices and numbers become text in the current
// language and locale.
QVariant CPropertyInputType::toDisplayValue(const QVariant &storedValue) const
{
    switch (m_type) {
    case TypeText:
    case TypeManhole:
        return storedValue;
    case TypeTextList: {
        // The value is looked up by equality and its position picks the text. A value outside the
        // list, including the invalid one of a missing survey, shows as empty text.
        const int index = m_valueList.indexOf(storedValue);
        return index >= 0 ? textFromListIndex(index) : QString();
    }
    case TypeDouble: {
        bool ok = false;
        const double value = storedValue.toDouble(&ok);
        if (!ok || std::isnan(value))
            return QString();
        // 12.5 becomes "12.50" in an English locale and "12,50" in a German one; fromDisplayValue
        // parses with the same default locale, so shown text can be read back.
        return QLocale().toString(value, 'f', LengthDecimals);
    }
    default:
        return QString();
    }
}

// The inverse of toDisplayValue.
QVariant CPropertyInputType::fromDisplayValue(const QVariant &displayValue) const
{
    switch (m_type) {
    case TypeText:
    case TypeManhole:
        return displayValue;
    case TypeTextList: {
        const int index = m_textList.indexOf(displayValue.toString());
        // The text must be one of the choices in the language now shown; anything else yields an
        // invalid variant.
        return index >= 0 ? m_valueList.at(index) : QVariant();
    }
    case TypeDouble: {
        bool ok = false;
        const double value = QLocale().toDouble(displayValue.toString(), &ok);
        // An emptied field does not parse and becomes NaN, which toDisplayValue shows as empty
        // text again, so a missing length stays distinct from 0.
        return ok ? value : std::numeric_limits<double>::quiet_NaN();
    }
    default:
        return QVariant();
    }
}

CSurveyPropertyModel::CSurveyPropertyModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Registering the enum lets propertyValueChanged carry it through queued connections as well.
    qRegisterMetaType<CSurveyPropertyModel::Property>();
    followLanguage(this, [this] { retranslate(); });
}

CSurveyPropertyModel::~CSurveyPropertyModel()
{
    // The rows are created without a parent, so QObject ownership does not free them.
    deleteRows();
}

void CSurveyPropertyModel::setSurvey(const SurveyPtr &survey)
{
    // Compares the pointers, not the contents: setting the same survey again does not make views
    // read its values anew.
    if (survey == m_survey)
        return;
    beginResetModel();
    m_survey = survey;
    // Rows describe questions, not answers, so the ones already built serve the next survey too;
    // the reset alone makes views fetch its values.
    if (m_rows.isEmpty())
        buildRows();
    endResetModel();
}

void CSurveyPropertyModel::setLengthUnit(const QString &unit)
{
    if (unit == m_lengthUnit)
        return;
    // The unit is a CONSTANT property of the row objects, so a new unit needs new objects.
    // Pointers handed out earlier through RoleInputType end here, and the reset tells views to
    // fetch the new ones.
    beginResetModel();
    m_lengthUnit = unit;
    deleteRows();
    buildRows();
    endResetModel();
}

void CSurveyPropertyModel::setLegPropertyEnabled(bool enabled)
{
    if (enabled == m_legPropertyEnabled)
        return;
    beginResetModel();
    m_legPropertyEnabled = enabled;
    deleteRows();
    buildRows();
    endResetModel();
}

// Apart from the destructor, callers do this inside a model reset, because the row count falls to
// 0 until buildRows has run.
void CSurveyPropertyModel::deleteRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
}

// The order below must follow Property, since data, setData and the filter use the row number as
// the property. It expects m_rows to be empty or already freed, as the assignment would drop the
// old pointers.
void CSurveyPropertyModel::buildRows()
{
    using T = CPropertyInputType;
    const QList<QVariant> typeValues{int(ProjectTypes::SurveyTypeSection), int(ProjectTypes::SurveyTypeLateral),
                                     int(ProjectTypes::SurveyTypeManhole)};
    // Both direction rows use these values, with their own texts. The second value,
    // SurveyDirectionAgainstFlow, reads as TermAgainstFlow in the one row and as TermDownwards in
    // the other.
    const QList<QVariant> directionValues{int(ProjectTypes::SurveyDirectionInFlow),
                                          int(ProjectTypes::SurveyDirectionAgainstFlow),
                                          int(ProjectTypes::SurveyDirectionUnknown)};
    m_rows = {
        new T(T::TypeTextList, captionText(PropertySurveyType), choiceTexts(PropertySurveyType), typeValues),
        new T(T::TypeManhole, captionText(PropertyManholeName)),
        new T(T::TypeManhole, captionText(PropertyUpstreamManhole)),
        new T(T::TypeManhole, captionText(PropertyDownstreamManhole)),
        new T(T::TypeTextList, captionText(PropertyDirection), choiceTexts(PropertyDirection), directionValues),
        new T(T::TypeTextList, captionText(PropertyManholeDirection), choiceTexts(PropertyManholeDirection),
              directionValues),
        new T(T::TypeText, captionText(PropertyOperator)),
        new T(T::TypeDouble, captionText(PropertySurveyLength), m_lengthUnit, 0.0, LengthLimit,
              LengthDecimals),
        new T(T::TypeText, captionText(PropertySurveyRemarks)),
    };
    // The optional row comes last, so its absence does not shift the numbers of the rows before
    // it.
    if (m_legPropertyEnabled)
        m_rows.append(new T(T::TypeText, captionText(PropertyLeg)));
}

// The rows stay (the screen's delegates keep them); their texts and the values shown are those of
// the new language, numbers in its form.
void CSurveyPropertyModel::retranslate()
{
    for (int row = 0; row < m_rows.size(); ++row)
        m_rows.at(row)->setTexts(captionText(row), choiceTexts(row));
    // Without rows there would be no valid index range to report. The empty role list means that
    // all roles may have changed.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(m_rows.size() - 1), {});
}

int CSurveyPropertyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant CSurveyPropertyModel::storedValue(int property) const
{
    // Without a survey the rows can still exist, for instance after setLengthUnit; they then have
    // no value to show.
    if (!m_survey)
        return QVariant();
    switch (property) {
    case PropertySurveyType:
        return m_survey->type();
    case PropertyManholeName:
        return m_survey->manholeName();
    case PropertyUpstreamManhole:
        return m_survey->upstreamManhole();
    case PropertyDownstreamManhole:
        return m_survey->downstreamManhole();
    case PropertyDirection:
    case PropertyManholeDirection:
        return m_survey->direction();
    case PropertyOperator:
        return m_survey->operatorName();
    case PropertySurveyLength:
        return m_survey->inspectedLength();
    case PropertySurveyRemarks:
        return m_survey->comment();
    case PropertyLeg:
        return m_survey->legName();
    default:
        return QVariant();
    }
}

QVariant CSurveyPropertyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    CPropertyInputType *type = m_rows.at(index.row());
    switch (role) {
    case RoleInputType:
        // The model keeps ownership of the object; the pointer holds until the rows are next
        // rebuilt.
        return QVariant::fromValue(type);
    case RolePropertyValue:
        return type->toDisplayValue(storedValue(index.row()));
    case RoleStoredValue:
        return storedValue(index.row());
    default:
        return QVariant();
    }
}

bool CSurveyPropertyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != RolePropertyValue || !index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return false;
    if (!m_survey || !value.isValid())
        return false;
    const int row = index.row();
    // Compares display texts, so sending back what is shown changes nothing. A stored length of
    // 12.346 shows as "12.35" in an English locale; returning "12.35" stops here and keeps the
    // third decimal.
    if (value == data(index, RolePropertyValue))
        return false;
    const QVariant stored = m_rows.at(row)->fromDisplayValue(value.toString());
    switch (row) {
    case PropertySurveyType:
        m_survey->setType(stored.toInt());
        break;
    case PropertyDirection:
    case PropertyManholeDirection:
        m_survey->setDirection(stored.toInt());
        break;
    case PropertySurveyLength:
        m_survey->setInspectedLength(stored.toDouble());
        break;
    case PropertyManholeName:
        m_survey->setManholeName(stored.toString());
        break;
    case PropertyUpstreamManhole:
        m_survey->setUpstreamManhole(stored.toString());
        break;
    case PropertyDownstreamManhole:
        m_survey->setDownstreamManhole(stored.toString());
        break;
    case PropertyOperator:
        m_survey->setOperatorName(stored.toString());
        break;
    case PropertySurveyRemarks:
        m_survey->setComment(stored.toString());
        break;
    case PropertyLeg:
        m_survey->setLegName(stored.toString());
        break;
    default:
        return false;
    }
    // Sent after the survey has been written, so receivers already read the new value from it.
    emit propertyValueChanged(Property(row));
    // A new type decides which rows the filter shows: every row is looked at again.
    if (row == PropertySurveyType)
        emit dataChanged(this->index(0), this->index(m_rows.size() - 1), {});
    else
        emit dataChanged(index, index, {});
    return true;
}

Qt::ItemFlags CSurveyPropertyModel::flags(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

// RoleStoredValue has no name here, which keeps it out of QML delegates; the filter asks for it by
// number.
QHash<int, QByteArray> CSurveyPropertyModel::roleNames() const
{
    return {{RoleInputType, "modelData_InputType"}, {RolePropertyValue, "modelData_PropertyValue"}};
}

// The list holds source row numbers, which equal the Property values. PropertyLeg is not in it, so
// a manhole survey hides the leg row even when it is enabled.
SurveyPropertyFilterProxyModel::SurveyPropertyFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_manholeRows{CSurveyPropertyModel::PropertySurveyType, CSurveyPropertyModel::PropertyManholeName,
                    CSurveyPropertyModel::PropertyManholeDirection, CSurveyPropertyModel::PropertyOperator,
                    CSurveyPropertyModel::PropertySurveyLength, CSurveyPropertyModel::PropertySurveyRemarks}
{
}

bool SurveyPropertyFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    Q_UNUSED(sourceParent)
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return false;
    // The stored type is compared because the display value is translated text. It always comes
    // from row 0, whichever row is being judged.
    const int surveyType =
        source->data(source->index(CSurveyPropertyModel::PropertySurveyType, 0), CSurveyPropertyModel::RoleStoredValue)
            .toInt();
    // A manhole survey shows rows 0, 1, 5, 6, 7 and 8; other types show 0, 2, 3, 4, 6, 7 and 8,
    // plus 9 when the leg row exists.
    if (surveyType == ProjectTypes::SurveyTypeManhole)
        return m_manholeRows.contains(sourceRow);
    return sourceRow != CSurveyPropertyModel::PropertyManholeName
           && sourceRow != CSurveyPropertyModel::PropertyManholeDirection;
}
