/*
 * Builds a throwaway certificate authority in memory and signs server certificates with it,
 * handing out keys and certificates as PEM text. The constructor makes the authority's key and
 * self-signed certificate once; each later issue() makes a fresh key and signs its certificate
 * with the key kept in m_keys. Both go through the same steps, which must stay in this order: fill
 * in the blank certificate, set the issuer, add the extensions, sign. A failed OpenSSL step yields
 * an empty result, so callers check isValid() or look for empty bytes.
 */
#include "TestCertificates.h"

#include <QHostAddress>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// One stateless deleter for the three OpenSSL types: overload resolution picks the matching free
// function, so early returns below leak nothing.
struct Deleters
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    void operator()(X509 *certificate) const { X509_free(certificate); }
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleters>;
using Cert = std::unique_ptr<X509, Deleters>;
using Bio = std::unique_ptr<BIO, Deleters>;

QByteArray drained(BIO *bio)
{
    // BIO_get_mem_data only points into the BIO's own buffer, so the bytes are copied out before
    // the caller's Bio frees it.
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? QByteArray(data, size) : QByteArray();
}

QByteArray pem(X509 *certificate)
{
    Bio bio(BIO_new(BIO_s_mem()));
    return bio && PEM_write_bio_X509(bio.get(), certificate) ? drained(bio.get()) : QByteArray();
}

QByteArray pem(EVP_PKEY *key)
{
    // No cipher or passphrase is passed, so the key is written unencrypted and can be read back
    // without a prompt.
    Bio bio(BIO_new(BIO_s_mem()));
    return bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) ? drained(bio.get())
                                                                                                  : QByteArray();
}

bool addExtension(X509 *certificate, X509 *issuer, int nid, const QByteArray &value)
{
    // The context tells OpenSSL whose keys to use: "hash" is computed from the certificate's own
    // key, "keyid:always" is taken from the issuer. The certificate must therefore have its public
    // key already, which made() sees to.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
    if (!extension)
        return false;
    // X509_add_ext stores a copy, at the end of the list for -1, so this extension is freed
    // whether or not it was added.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for key, named commonName, valid from and until those offsets from now; still to
// be given its issuer, its extensions and its signature.
Cert made(EVP_PKEY *key, const QString &commonName, std::chrono::seconds from, std::chrono::seconds until)
{
    Cert certificate(X509_new());
    if (!certificate)
        return {};
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial's DER form within 16 bytes: a first byte of 0xff
    // becomes 0x7f, where 0xff would need a zero byte in front to stay positive.
    serial[0] &= 0x7f;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions. An empty
    // common name leaves the subject empty.
    const bool ok = X509_set_version(certificate.get(), 2) && number
        && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()))
        && X509_gmtime_adj(X509_getm_notBefore(certificate.get()), long(from.count()))
        && X509_gmtime_adj(X509_getm_notAfter(certificate.get()), long(until.count()))
        && X509_set_pubkey(certificate.get(), key)
        && (commonName.isEmpty()
            || X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_UTF8,
                                          reinterpret_cast<const unsigned char *>(commonName.toUtf8().constData()), -1,
                                          -1, 0));
    BN_free(number);
    return ok ? std::move(certificate) : Cert();
}

} // namespace

struct TestAuthority::Keys
{
    Key key;
    Cert certificate;
};

TestAuthority::TestAuthority()
    : m_keys(std::make_unique<Keys>())
{
    // On failure the certificate stays null, which is what isValid() reports.
    m_keys->key.reset(EVP_EC_gen("P-256"));
    if (!m_keys->key)
        return;
    auto certificate = made(m_keys->key.get(), QStringLiteral("Axwright Test Authority"), std::chrono::seconds(-86400),
                            std::chrono::seconds(365 * 86400));
    if (!certificate)
        return;
    // Issuer and subject are the same name, which makes this a self-signed root.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    // The subject key identifier set here is what issue() later copies into the authority key
    // identifier. The certificate is stored only once signed, so a half-made one is not kept.
    if (addExtension(certificate.get(), certificate.get(), NID_basic_constraints, "critical,CA:TRUE")
        && addExtension(certificate.get(), certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign")
        && addExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash")
        && X509_sign(certificate.get(), m_keys->key.get(), EVP_sha256()) > 0)
        m_keys->certificate = std::move(certificate);
}

TestAuthority::~TestAuthority() = default;

bool TestAuthority::isValid() const
{
    return m_keys->key && m_keys->certificate;
}

QByteArray TestAuthority::certificate() const
{
    return isValid() ? pem(m_keys->certificate.get()) : QByteArray();
}

TestAuthority::Certificate TestAuthority::issue(const Subject &subject) const
{
    if (!isValid())
        return {};
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        return {};
    auto certificate = made(key.get(), subject.commonName, subject.validFrom, subject.validUntil);
    if (!certificate)
        return {};
    QStringList names;
    for (const auto &name : subject.alternativeNames)
        names.append((QHostAddress(name).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")) + name);
    X509 *issuer = m_keys->certificate.get();
    // The signature covers everything set before it, so X509_sign stays last. It returns the
    // signature's length, hence the comparison with 0.
    const bool ok = X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer))
        && addExtension(certificate.get(), issuer, NID_basic_constraints, "critical,CA:FALSE")
        && addExtension(certificate.get(), issuer, NID_key_usage, "critical,digitalSignature")
        && addExtension(certificate.get(), issuer, NID_ext_key_usage, "serverAuth")
        && addExtension(certificate.get(), issuer, NID_subject_key_identifier, "hash")
        && addExtension(certificate.get(), issuer, NID_authority_key_identifier, "keyid:always")
        && (names.isEmpty() || addExtension(certificate.get(), issuer, NID_subject_alt_name, names.join(u',').toUtf8()))
        && X509_sign(certificate.get(), m_keys->key.get(), EVP_sha256()) > 0;
    if (!ok)
        return {};
    return {pem(certificate.get()), pem(key.get())};
}
