#include "helpers/validators.h"

CDoubleValidator::CDoubleValidator(QObject *parent)
    : QDoubleValidator(parent)
{
}

QValidator::State CDoubleValidator::validate(QString &input, int &pos) const
{
    if (input.isEmpty())
        return Acceptable;
    return QDoubleValidator::validate(input, pos);
}

InputValueProxyValidator::InputValueProxyValidator(QObject *parent)
    : QRegExpValidator(parent)
{
}

void InputValueProxyValidator::setValidationType(ValidationType type)
{
    if (type == ProjectNameValidation)
        setRegExp(QRegExp(QStringLiteral("[^&<>]*"), Qt::CaseSensitive, QRegExp::RegExp));
    m_validationType = type;
    emit validationTypeChanged();
}

QValidator::State InputValueProxyValidator::validate(QString &input, int &pos) const
{
    const State state = QRegExpValidator::validate(input, pos);
    if (state == Invalid)
        emit validationFailed();
    return state;
}
