#pragma once

#include <QByteArray>
#include <QString>

namespace Gv {
namespace Simulators {

// A throw-away certificate authority and a server certificate it signed, made fresh for one run:
// EC P-256 keys, the server certificate valid for 127.0.0.1 and localhost. The CA's private key is
// dropped once the server certificate is signed.
struct TestCertificates
{
    QByteArray caCertificatePem;
    QByteArray serverCertificatePem;
    QByteArray serverKeyPem;

    static bool generate(TestCertificates *out, QString *errorMessage);
};

} // namespace Simulators
} // namespace Gv
