#include "peermappednetwork.h"

#include "communication/peeraddress.h"

#include <QNetworkRequest>

QNetworkReply *CPeerMappedNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                              QIODevice *outgoingData)
{
    const QUrl url = request.url();
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    QNetworkRequest mapped(request);
    mapped.setUrl(Ryn::Communication::CPeerAddress::resolveUrl(url));
    return QNetworkAccessManager::createRequest(operation, mapped, outgoingData);
}

QNetworkAccessManager *CPeerMappedNetworkAccessManagerFactory::create(QObject *parent)
{
    auto *manager = new CPeerMappedNetworkAccessManager(parent);
    // A camera that falls silent mid-photo ends the load instead of leaving it waiting for good.
    manager->setTransferTimeout(TransferTimeoutMs);
    return manager;
}
