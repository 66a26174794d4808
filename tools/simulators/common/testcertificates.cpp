/*
 * Makes a test CA and a server certificate signed by it with OpenSSL, and hands both certificates
 * and the server's key back as PEM text. generate drives the helpers in a fixed order: keys, CA,
 * server certificate, PEM. Each certificate gets its issuer name, then its extensions and last its
 * signature, because the signature covers all that was set before. Keys, certificates and BIOs sit
 * in unique_ptr types, so an early return on failure frees them.
 */
#include "testcertificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace Gv {
namespace Simulators {

namespace {

template<typename T, void (*Free)(T *)> struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// Reports the oldest entry of OpenSSL's error queue, the one nearest the cause, then clears the
// rest so a later failure does not report them.
QString opensslError(const char *what)
{
    const unsigned long code = ERR_get_error();
    char text[256] = {};
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QLatin1String(text));
}

KeyPtr newKey()
{
    return KeyPtr(EVP_EC_gen("P-256"));
}

// Draws 128 random bits and clears the top one, so the serial is below 2^127 and needs at most 16
// bytes.
bool randomSerial(X509 *certificate)
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return false;
    bytes[0] &= 0x7f; // a positive serial
    BIGNUM *number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    const bool ok = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) != nullptr;
    // BN_free accepts null, so a failed BN_bin2bn needs no branch of its own.
    BN_free(number);
    return ok;
}

// For a self-signed certificate the caller passes the same object as certificate and issuer.
bool addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Some values are computed from this context: "hash" reads the subject's public key and
    // "keyid:always" the issuer's key identifier, so both must be set before.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not that worked.
    const bool ok = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

// Leaves the issuer name, the extensions and the signature to the caller.
CertPtr newCertificate(EVP_PKEY *key, const char *commonName)
{
    CertPtr certificate(X509_new());
    // Version numbers count from zero: 2 means X.509 v3, which extensions need.
    if (!certificate || X509_set_version(certificate.get(), 2) != 1 || !randomSerial(certificate.get()))
        return nullptr;
    // Valid from a day ago, so clocks a little apart still accept it.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 30L * 24 * 3600);
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Gullyvane tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1,
                               0);
    if (X509_set_pubkey(certificate.get(), key) != 1)
        return nullptr;
    return certificate;
}

// The memory belongs to the BIO, so the bytes are copied out before the caller frees it.
QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(length));
}

QByteArray certificatePem(X509 *certificate)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1)
        return {};
    return bioText(bio.get());
}

// No cipher is given, so the key is written unencrypted and loads without a passphrase.
QByteArray keyPem(EVP_PKEY *key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return bioText(bio.get());
}

} // namespace

bool TestCertificates::generate(TestCertificates *out, QString *errorMessage)
{
    auto fail = [errorMessage](const char *what) {
        if (errorMessage)
            *errorMessage = opensslError(what);
        return false;
    };

    const KeyPtr caKey = newKey();
    const KeyPtr serverKey = newKey();
    if (!caKey || !serverKey)
        return fail("key generation");

    const CertPtr ca = newCertificate(caKey.get(), "Gullyvane throw-away test CA");
    if (!ca)
        return fail("CA certificate");
    // Issuer and subject are the same name, which makes this a root.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    // pathlen:0 lets this CA sign end certificates but no further CA.
    if (!addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0")
        || !addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign")
        || !addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash"))
        return fail("CA extensions");
    if (X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0)
        return fail("CA signature");

    const CertPtr server = newCertificate(serverKey.get(), "127.0.0.1");
    if (!server)
        return fail("server certificate");
    // Must equal the CA's subject, or a client cannot build the chain.
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    if (!addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE")
        || !addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyAgreement")
        || !addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth")
        || !addExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")
        || !addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always"))
        return fail("server extensions");
    // Signed with the CA's key, not the server's own.
    if (X509_sign(server.get(), caKey.get(), EVP_sha256()) == 0)
        return fail("server signature");

    out->caCertificatePem = certificatePem(ca.get());
    out->serverCertificatePem = certificatePem(server.get());
    out->serverKeyPem = keyPem(serverKey.get());
    // The PEM helpers return empty bytes on failure; by now out has been written to.
    if (out->caCertificatePem.isEmpty() || out->serverCertificatePem.isEmpty() || out->serverKeyPem.isEmpty())
        return fail("PEM encoding");
    return true;
}

} // namespace Simulators
} // namespace Gv
