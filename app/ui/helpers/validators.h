#pragma once

#include <QDoubleValidator>
#include <QRegExpValidator>

// A double validator that also accepts an empty field (QML "DoubleValidatorEx").
class CDoubleValidator : public QDoubleValidator
{
    Q_OBJECT

public:
    explicit CDoubleValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
};

// Validates value input by type. Project names must not hold "&", "<" or ">", must fit a folder
// name, which is bounded in bytes (UTF-8), not in characters, and must hold more than blanks. Web
// addresses (a server of map tiles) begin with http:// or https:// and name a server.
class InputValueProxyValidator : public QRegExpValidator
{
    Q_OBJECT
    Q_PROPERTY(ValidationType validationType READ validationType WRITE setValidationType NOTIFY validationTypeChanged)

public:
    enum ValidationType { NoValidation = 0, ProjectNameValidation = 1, WebAddressValidation = 2 };
    Q_ENUM(ValidationType)
    // Why a text is not taken as it stands.
    enum Problem { NoProblem = 0, ForbiddenCharacter, NameTooLong, BlankName, NotWebAddress };
    Q_ENUM(Problem)

    explicit InputValueProxyValidator(QObject *parent = nullptr);

    ValidationType validationType() const { return m_validationType; }
    // Emits on every call. Going back to NoValidation keeps the current pattern.
    void setValidationType(ValidationType type);

    State validate(QString &input, int &pos) const override;
    // What keeps the text from being taken; the screen's warning follows the text with it.
    Q_INVOKABLE InputValueProxyValidator::Problem problemOf(const QString &text) const;

signals:
    void validationTypeChanged();
    void validationFailed() const;
    // A project name refused because its folder's name would be too long.
    void nameTooLong() const;

private:
    ValidationType m_validationType = NoValidation;
};

// True for an http:// or https:// address with a server name and no blanks.
bool isWebAddress(const QString &text);
