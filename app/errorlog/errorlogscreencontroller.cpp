/*
 * Passes error logs from the system readouts to a list model that QML reads. A request only goes
 * out here; the answer comes back through the errorLogDataChanged signal, whose slot fetches the
 * data and resets the model.
 */
#include "errorlogscreencontroller.h"

#include "errorlogmodel.h"

#include "frame/rynsystemslibrary.h"
#include "systemcontrol/systemreadouts.h"

using Ryn::SystemControl::CSystemReadouts;

CErrorLogScreenController::CErrorLogScreenController(QObject *parent)
    : QObject(parent)
    , m_errorLogModel(new CErrorLogModel)
{
    // Empty until the system answers: a log shown before would be another moment's, maybe another system's.
    if (CSystemReadouts *readouts = Ryn::CRynSystemsLibrary::systemReadouts())
        connect(readouts, &CSystemReadouts::errorLogDataChanged, this,
                &CErrorLogScreenController::onErrorLogDataChanged);
}

CErrorLogScreenController::~CErrorLogScreenController()
{
    // The model is created without a QObject parent, so it has to be deleted here.
    delete m_errorLogModel;
}

QAbstractListModel *CErrorLogScreenController::errorLogModel() const
{
    return m_errorLogModel;
}

void CErrorLogScreenController::requestErrorLog()
{
    if (CSystemReadouts *readouts = Ryn::CRynSystemsLibrary::systemReadouts())
        readouts->requestErrorLog();
}

void CErrorLogScreenController::onErrorLogDataChanged()
{
    if (const CSystemReadouts *readouts = Ryn::CRynSystemsLibrary::systemReadouts())
        m_errorLogModel->setErrorRecords(readouts->errorLogData());
}
