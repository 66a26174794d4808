#include "uiqmlresources.h"

#include <QtGlobal>

void gvInitUiQmlResources()
{
    // Q_INIT_RESOURCE must be called outside any namespace.
    Q_INIT_RESOURCE(ui_qml);
    Q_INIT_RESOURCE(appstart_screens);
    Q_INIT_RESOURCE(input_screens);
    Q_INIT_RESOURCE(gvuifonts);
}
