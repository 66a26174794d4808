#pragma once

#include <QObject>

// QML controls call playClickSound on every click; this system plays no sound.
class CSoundManager : public QObject
{
    Q_OBJECT

public:
    explicit CSoundManager(QObject *parent = nullptr);

public slots:
    void playClickSound();
};
