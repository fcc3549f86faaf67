#pragma once

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <memory>

// Certificates for the test courts, made with OpenSSL while the test runs, so that none is checked
// in to expire some day: an authority of the test's own, and the courts' certificates it signs.
// Keys are P-256, certificates and keys PEM.
class TestAuthority
{
public:
    struct Certificate
    {
        QByteArray certificate;
        QByteArray key;
    };

    // What a court's certificate says: its subject's common name, its alternative names (DNS
    // names, and IP addresses written as such), and when it is valid, from now.
    struct Subject
    {
        QString commonName;
        QStringList alternativeNames;
        std::chrono::seconds validFrom{-3600};
        std::chrono::seconds validUntil{30 * 86400};
    };

    TestAuthority();
    ~TestAuthority();
    TestAuthority(const TestAuthority &) = delete;
    TestAuthority &operator=(const TestAuthority &) = delete;

    // False when OpenSSL could not make the authority.
    [[nodiscard]] bool isValid() const;
    // The authority's own certificate, to be trusted.
    [[nodiscard]] QByteArray certificate() const;
    // A court's certificate signed by this authority; empty when it could not be made.
    [[nodiscard]] Certificate issue(const Subject &subject) const;

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
};
