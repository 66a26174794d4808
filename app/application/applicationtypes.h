#pragma once

#include <QMetaType>
#include <QObject>

// Errors of the program itself that the user is told about.
class ApplicationTypes
{
    Q_GADGET

public:
    enum ApplicationError {
        NoneError = 0,
        MissingPermissionsError = 1
    };
    Q_ENUM(ApplicationError)

    ApplicationTypes() = delete;
};

Q_DECLARE_METATYPE(ApplicationTypes::ApplicationError)
