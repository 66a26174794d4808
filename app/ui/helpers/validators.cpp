#include "helpers/validators.h"

#include "files/filesystemhelpers.h"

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
    if (state == Invalid) {
        emit validationFailed();
        return state;
    }
    // The sanitized name is the folder's (trimmed when created): what is typed here always fits. A
    // name that is too long already (given as the default) can still be shortened: the field refuses
    // only an edit from a valid text to an invalid one.
    if (m_validationType == ProjectNameValidation && !fitsProjectFolderName(sanitizeFileName(input))) {
        emit nameTooLong();
        return Invalid;
    }
    return state;
}
