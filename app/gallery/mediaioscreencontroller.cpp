/*
 * Keeps the state that transfer screens share: size texts, the cancel flag and the estimate of the
 * time left. Each tick of m_progressTimer combines elapsedSinceStart() with the subclass's
 * overallProgress() into seconds, which are stored together with their translated text. The
 * subclass starts and stops the timer and clock, and clears the cancel flag when its transfer
 * ends.
 */
#include "mediaioscreencontroller.h"

#include "messages/errorcode.h"
#include "translator.h"

#include <QTimerEvent>
#include <QVariant>

const QString CMediaIOScreenController::TranslationContext =
    QStringLiteral("Halvorstead.Peerscope.App.MediaIOScreenController");

namespace {

struct TextEntry
{
    const char *key;
    const char *defaultText;
};

// translation-table: Txt Halvorstead.Peerscope.App.MediaIOScreenController
const TextEntry EstimateTexts[] = {
    {"TimeNotAvailable", "Not available"},
    {"LessThanOneMinute", "Less than 1 minute"},
    {"OneMinute", "1 minute"},
    {"MoreThanOneMinute", "{0} minutes"},
};

// Used as the index into EstimateTexts, so both must keep the same order.
enum EstimateText { TimeNotAvailable, LessThanOneMinute, OneMinute, MoreThanOneMinute };

QString text(EstimateText which, const QVariant &parameters = QVariant())
{
    const QString key = QString::fromLatin1(EstimateTexts[which].key);
    const QString defaultText = QString::fromUtf8(EstimateTexts[which].defaultText);
    const Quelto::Translation::CTranslator *translator = messageTranslator();
    // Without a translator the placeholders are filled in here: {0} takes the first list value. An
    // invalid QVariant gives an empty list, which leaves the text as it is.
    if (!translator) {
        QString result = defaultText;
        const QVariantList values = parameters.toList();
        for (int i = 0; i < values.size(); ++i)
            result.replace(QStringLiteral("{%1}").arg(i), values.at(i).toString());
        return result;
    }
    return translator->txt(CMediaIOScreenController::TranslationContext, key, defaultText, parameters);
}

} // namespace

CMediaIOScreenController::CMediaIOScreenController(QObject *parent)
    : QObject(parent)
    , m_estimatedTimeText(estimatedTimeText(0))
{
    // The text is cached and setEstimatedTimeRemaining ignores an unchanged number, so a new
    // language has to rebuild it here.
    followLanguage(this, [this] {
        m_estimatedTimeText = estimatedTimeText(m_estimatedSeconds);
        emit estimatedTimeRemainingChanged();
    });
}

CMediaIOScreenController::~CMediaIOScreenController()
{
    m_progressTimer.stop();
}

QString CMediaIOScreenController::estimatedTimeText(int seconds)
{
    // 0 stands for "no estimate", so it must be caught before the test for less than a minute.
    if (seconds == 0)
        return text(TimeNotAvailable);
    if (seconds < 60)
        return text(LessThanOneMinute);
    // Rounded to the nearest minute: 89 seconds give "1 minute", 90 give "2 minutes".
    const int minutes = qRound(float(seconds) / 60.0f);
    if (minutes == 1)
        return text(OneMinute);
    return text(MoreThanOneMinute, QVariantList{minutes});
}

int CMediaIOScreenController::estimateSecondsRemaining(qint64 elapsedMs, int progress)
{
    if (progress == 0)
        return 0;
    const double elapsed = double(elapsedMs);
    // Assumes the rest runs at the average speed so far: 30000 ms at 25 percent make 120000 ms in
    // total, so 90 seconds are left.
    return qRound(((elapsed / progress) * 100.0 - elapsed) / 1000.0);
}

void CMediaIOScreenController::cancelOperation()
{
    if (!operationInProgress() || m_cancelInProgress)
        return;
    // Set before the call, since a subclass may end the transfer and clear the flag within it; set
    // afterwards, the flag would stay on and block later cancels.
    setCancelInProgress(true);
    cancelCurrentOperation();
}

void CMediaIOScreenController::setCurrentFileSize(const QString &text)
{
    m_currentFileSize = text;
    emit currentFileSizeChanged();
}

void CMediaIOScreenController::setOverallSize(const QString &text)
{
    m_overallSize = text;
    emit overallSizeChanged();
}

void CMediaIOScreenController::setCancelInProgress(bool inProgress)
{
    if (inProgress == m_cancelInProgress)
        return;
    m_cancelInProgress = inProgress;
    emit cancelInProgressChanged();
}

void CMediaIOScreenController::setEstimatedTimeRemaining(int seconds)
{
    if (seconds == m_estimatedSeconds)
        return;
    m_estimatedSeconds = seconds;
    m_estimatedTimeText = estimatedTimeText(seconds);
    emit estimatedTimeRemainingChanged();
}

qint64 CMediaIOScreenController::elapsedSinceStart() const
{
    return m_startTime.isValid() ? m_startTime.elapsed() : -1;
}

void CMediaIOScreenController::updateEstimatedTimeRemaining()
{
    const qint64 elapsed = elapsedSinceStart();
    // A negative elapsed time means the clock is not running, which resets the estimate to 0.
    setEstimatedTimeRemaining(elapsed >= 0 ? estimateSecondsRemaining(elapsed, overallProgress()) : 0);
}

void CMediaIOScreenController::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_progressTimer.timerId())
        updateEstimatedTimeRemaining();
    else
        QObject::timerEvent(event);
}
