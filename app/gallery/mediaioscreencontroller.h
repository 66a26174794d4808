#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

// Base of the screens that show one running file transfer (camera downloads, media import, cloud
// uploads and downloads): current and overall file size and progress, the estimated time left
// (updated once a second from the elapsed time and the overall progress), and one cancel for QML.
// What is transferred and how progress is measured is the subclass's.
class CMediaIOScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool cancelInProgress READ cancelInProgress NOTIFY cancelInProgressChanged)
    Q_PROPERTY(bool operationInProgress READ operationInProgress NOTIFY operationInProgressChanged)
    Q_PROPERTY(int currentFileProgress READ currentFileProgress NOTIFY currentFileProgressChanged)
    Q_PROPERTY(QString estimatedTimeRemaining READ estimatedTimeRemaining NOTIFY estimatedTimeRemainingChanged)
    Q_PROPERTY(int overallProgress READ overallProgress NOTIFY overallProgressChanged)
    Q_PROPERTY(QString currentFileName READ currentFileName NOTIFY currentFileNameChanged)
    Q_PROPERTY(QString currentFileSize READ currentFileSize NOTIFY currentFileSizeChanged)
    Q_PROPERTY(QString overallSize READ overallSize NOTIFY overallSizeChanged)

public:
    static const QString TranslationContext; // "Halvorstead.Peerscope.App.MediaIOScreenController"

    explicit CMediaIOScreenController(QObject *parent = nullptr);
    ~CMediaIOScreenController() override;

    virtual void pauseOperation() = 0;
    virtual void resumeOperation() = 0;
    virtual void cancelCurrentOperation() = 0;
    virtual bool operationInProgress() const = 0;
    virtual QString currentFileName() const = 0;
    // Percent.
    virtual int currentFileProgress() const = 0;
    virtual int overallProgress() const = 0;

    bool cancelInProgress() const { return m_cancelInProgress; }
    QString estimatedTimeRemaining() const { return m_estimatedTimeText; }
    int estimatedSecondsRemaining() const { return m_estimatedSeconds; }
    QString currentFileSize() const { return m_currentFileSize; }
    QString overallSize() const { return m_overallSize; }

    Q_INVOKABLE QStringList queryProcessedFiles() const { return m_processedFiles; }
    // Cancels the running transfer once; nothing while none runs or a cancel is under way.
    Q_INVOKABLE void cancelOperation();

    // The text for a number of seconds left: "Not available", "Less than 1 minute", "1 minute",
    // "{0} minutes".
    static QString estimatedTimeText(int seconds);
    // Seconds left at this overall progress after elapsedMs; 0 without progress.
    static int estimateSecondsRemaining(qint64 elapsedMs, int progress);

signals:
    void operationInProgressChanged();
    void cancelInProgressChanged();
    void currentFileNameChanged();
    void currentFileProgressChanged();
    void overallProgressChanged();
    void estimatedTimeRemainingChanged();
    void currentFileSizeChanged();
    void overallSizeChanged();
    void operationFinished();
    void operationCancelled();
    void operationErrorOccurred(QString errorMessage);
    void operationPausedInBackground();

protected:
    void setCurrentFileSize(const QString &text);
    void setOverallSize(const QString &text);
    void setCancelInProgress(bool inProgress);
    void setEstimatedTimeRemaining(int seconds);
    // Recomputes the estimate from the time since the start and the overall progress.
    void updateEstimatedTimeRemaining();
    // Milliseconds since the transfer started; below 0 while none runs.
    virtual qint64 elapsedSinceStart() const;
    void timerEvent(QTimerEvent *event) override;

    QStringList m_processedFiles;
    // Started by the subclass with the transfer and invalidated when it ends. A monotonic clock:
    // a transfer that runs over midnight or a clock change keeps a sound estimate.
    QElapsedTimer m_startTime;
    QBasicTimer m_progressTimer;

private:
    QString m_currentFileSize;
    QString m_overallSize;
    int m_estimatedSeconds = 0;
    QString m_estimatedTimeText;
    bool m_cancelInProgress = false;
};
