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

// Validates value input by type; project names must not hold "&", "<" or ">", and must fit a folder
// name, which is bounded in bytes (UTF-8), not in characters.
class InputValueProxyValidator : public QRegExpValidator
{
    Q_OBJECT
    Q_PROPERTY(ValidationType validationType READ validationType WRITE setValidationType NOTIFY validationTypeChanged)

public:
    enum ValidationType { NoValidation = 0, ProjectNameValidation = 1 };
    Q_ENUM(ValidationType)

    explicit InputValueProxyValidator(QObject *parent = nullptr);

    ValidationType validationType() const { return m_validationType; }
    // Emits on every call. Going back to NoValidation keeps the current pattern.
    void setValidationType(ValidationType type);

    State validate(QString &input, int &pos) const override;

signals:
    void validationTypeChanged();
    void validationFailed() const;
    // A project name refused because its folder's name would be too long.
    void nameTooLong() const;

private:
    ValidationType m_validationType = NoValidation;
};
