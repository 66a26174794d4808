#pragma once

#include "multimedia/multimediatypes.h"
#include "rynsystems_global.h"

#include <QObject>
#include <QString>

namespace Ryn {
namespace Multimedia {

class CRTSPVideoRecorderLogic;

// Local MP4 recording of the live video, for the program: every call goes to the one
// recorder logic of the library, whose signals are passed on as they come.
class RYNSYSTEMS_EXPORT CVideoRecorder : public QObject
{
    Q_OBJECT

public:
    explicit CVideoRecorder(CRTSPVideoRecorderLogic *recorderLogic);
    ~CVideoRecorder() override;

    MultimediaTypes::RecordingState state() const;
    void start();
    void stop();
    void pause();
    void resume();
    QString fileName() const;
    void setFileName(const QString &fileName);
    // Milliseconds.
    int duration() const;

signals:
    void stateChanged();
    void fileNameChanged();
    void errorOccurred(Ryn::MultimediaTypes::RecordingError errorCode);

private:
    CRTSPVideoRecorderLogic *logic() const { return m_logic; }

    CRTSPVideoRecorderLogic *m_logic;
};

} // namespace Multimedia
} // namespace Ryn
