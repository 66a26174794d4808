#pragma once

#include <QObject>

class QAbstractListModel;
class CErrorLogModel;

// The system-state screen's controller: asks the connected system for its error log and keeps the
// model of the answer. Every error log the systems library announces replaces the model's rows, also
// one this screen did not ask for.
class CErrorLogScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *errorLogModel READ errorLogModel CONSTANT)

public:
    explicit CErrorLogScreenController(QObject *parent = nullptr);
    ~CErrorLogScreenController() override;

    QAbstractListModel *errorLogModel() const;

    // Sends the error-log query to the connected system; the answer arrives through the model. Does
    // nothing without a connected system.
    Q_INVOKABLE void requestErrorLog();

public slots:
    void onErrorLogDataChanged();

private:
    CErrorLogModel *m_errorLogModel;
};
