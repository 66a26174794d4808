#pragma once

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

// What the QML engine fetches over the network (a photo on the camera shown full size) goes to
// the address the peer map gives for the systems' fixed addresses, like every other request.
class CPeerMappedNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};

// The engine asks it for one manager per loader thread; each is owned by the parent given.
class CPeerMappedNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory
{
public:
    // Without a byte for this long a transfer is given up.
    static constexpr int TransferTimeoutMs = 15000;

    QNetworkAccessManager *create(QObject *parent) override;
};
