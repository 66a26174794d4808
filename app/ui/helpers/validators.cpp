#include "helpers/validators.h"

#include "files/filesystemhelpers.h"

#include <QUrl>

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
    else if (type == WebAddressValidation)
        setRegExp(QRegExp(QStringLiteral(".*"), Qt::CaseSensitive, QRegExp::RegExp));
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
    switch (problemOf(input)) {
    case NameTooLong:
        // The sanitized name is the folder's (trimmed when created): what is typed here always fits.
        // A name that is too long already (given as the default) can still be shortened: the field
        // refuses only an edit from a valid text to an invalid one.
        emit nameTooLong();
        return Invalid;
    case BlankName:
    case NotWebAddress:
        // Stays in the field as typed, but OK takes it only once it is mended.
        return Intermediate;
    default:
        // An empty field is no name yet: nothing to warn of, but nothing for OK either.
        if (m_validationType == ProjectNameValidation && input.isEmpty())
            return Intermediate;
        return state;
    }
}

InputValueProxyValidator::Problem InputValueProxyValidator::problemOf(const QString &text) const
{
    switch (m_validationType) {
    case ProjectNameValidation:
        if (text.contains(QLatin1Char('&')) || text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('>')))
            return ForbiddenCharacter;
        if (!fitsProjectFolderName(sanitizeFileName(text)))
            return NameTooLong;
        // A name of blanks gives its folder no name; an empty field is no name yet.
        if (text.trimmed().isEmpty())
            return text.isEmpty() ? NoProblem : BlankName;
        return NoProblem;
    case WebAddressValidation:
        return isWebAddress(text.trimmed()) ? NoProblem : NotWebAddress;
    default:
        return NoProblem;
    }
}

bool isWebAddress(const QString &text)
{
    if (text.isEmpty() || text.contains(QRegExp(QStringLiteral("\\s"))))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}
