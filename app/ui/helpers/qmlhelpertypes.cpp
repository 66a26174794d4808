/*
 * Makes the C++ helper classes known to the QML engine under four module names, using creatable
 * registration for types that QML instantiates itself and uncreatable registration for those it is
 * told to reach through a context property.
 */
#include "helpers/qmlhelpertypes.h"

#include "files/qmlfilesystemhelper.h"
#include "helpers/distancescaleitem.h"
#include "helpers/qmlmodeldataaccessor.h"
#include "helpers/rectangleitem.h"
#include "helpers/validators.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"

#include <QtQml>

void registerQmlHelperTypes()
{
    qmlRegisterType<CQmlObject>("Gullyvane.Utils", 1, 0, "QmlObject");
    qmlRegisterType<CQmlModelDataAccessor>("Gullyvane.Utils", 1, 0, "QmlModelDataAccessor");
    qmlRegisterType<CDoubleValidator>("Gullyvane.Utils", 1, 0, "DoubleValidatorEx");
    // Uncreatable still gives QML the type's name and enums; writing it as an element fails with
    // the message passed here.
    qmlRegisterUncreatableType<CQmlFileSystemHelper>("Gullyvane.Utils", 1, 0, "FileSystemHelper",
                                                     QStringLiteral("Use the context property fileSystemHelper"));
    qmlRegisterType<CRectangleItem>("CustomControls", 1, 0, "RoundedRectangle");
    qmlRegisterType<CDistanceScaleItem>("CustomControls", 1, 0, "DistanceScale");
    // Module and type share one name, so QML needs a separate import for this validator.
    qmlRegisterType<InputValueProxyValidator>("InputValueProxyValidator", 1, 0, "InputValueProxyValidator");
    qmlRegisterUncreatableType<CSettings>("Application", 1, 0, "Settings",
                                          QStringLiteral("Use the context property settings"));
    qmlRegisterUncreatableType<CAppRuntimeData>("Application", 1, 0, "AppRuntimeData",
                                                QStringLiteral("Use the context property appRuntimeData"));
}
