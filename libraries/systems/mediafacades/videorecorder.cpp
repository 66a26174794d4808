/*
 * Forwards recording commands and queries to one recorder logic and relays three of its signals as
 * its own. No recording state is kept here, so a getter called from a signal handler returns what
 * the logic reports at that moment.
 */
#include "mediafacades/videorecorder.h"

#include "multimedia/rtspvideorecorderlogic.h"

namespace Ryn {
namespace Multimedia {

CVideoRecorder::CVideoRecorder(CRTSPVideoRecorderLogic *recorderLogic)
    : m_logic(recorderLogic)
{
    // The pointer is used at once and must not be null. The logic is not deleted here and has to
    // outlive the calls made through this object.
    CRTSPVideoRecorderLogic *recorder = logic();
    connect(recorder, &CRTSPVideoRecorderLogic::stateChanged, this, &CVideoRecorder::stateChanged);
    connect(recorder, &CRTSPVideoRecorderLogic::fileNameChanged, this, &CVideoRecorder::fileNameChanged);
    connect(recorder, &CRTSPVideoRecorderLogic::errorOccurred, this, &CVideoRecorder::errorOccurred);
}

CVideoRecorder::~CVideoRecorder() = default;

MultimediaTypes::RecordingState CVideoRecorder::state() const
{
    return logic()->state();
}

void CVideoRecorder::start()
{
    logic()->start();
}

void CVideoRecorder::stop()
{
    logic()->stop();
}

void CVideoRecorder::pause()
{
    logic()->pause();
}

void CVideoRecorder::resume()
{
    logic()->resume();
}

QString CVideoRecorder::fileName() const
{
    return logic()->fileName();
}

void CVideoRecorder::setFileName(const QString &fileName)
{
    logic()->setFileName(fileName);
}

int CVideoRecorder::duration() const
{
    return logic()->duration();
}

} // namespace Multimedia
} // namespace Ryn
