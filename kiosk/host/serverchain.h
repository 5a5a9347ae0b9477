#pragma once

#include <QByteArray>
#include <QCache>
#include <QDeadlineTimer>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <memory>

#include <openssl/types.h>

typedef struct psl_ctx_st psl_ctx_t;

// Whether a web server's certificate chain is one that the web engine would take with given CA
// certificates trusted as its own roots, checked by OpenSSL: the CA certificates must verify the
// chain, and the path that verification built must be as sound as the engine requires, every
// certificate of it but the root, and the server's own even when it is a root itself. The
// server's certificate names the host among its subjectAltName entries (the common name does not
// count; a wildcard stands for a whole leftmost label only, and not for one below a public
// suffix such as co.uk), allows serving TLS (key usage and extended key usage), and signatures
// are RSA (PKCS #1 v1.5 or PSS) or ECDSA with SHA-256 or stronger. Keys are EC on P-256, P-384
// or P-521, or RSA of 2048 bits or more, which is the kiosk's own rule: the engine takes 1024.
class ServerChainCheck
{
public:
    // The CA certificates' trust store and the public suffix list are built once, here.
    explicit ServerChainCheck(const QList<QSslCertificate> &caCertificates);

    // Why chain is not sound for host (a host name in ASCII form or an IP address); empty when
    // it is. A verdict is kept for a few seconds for the same chain and host, so that a page
    // that asks again and again costs one check.
    QString fault(const QList<QSslCertificate> &chain, const QString &host);

private:
    struct Verdict {
        QString fault;
        QDeadlineTimer expiry;
    };

    QString check(const QList<QSslCertificate> &chain, const QString &host) const;
    QString nameFault(X509 *server, const QString &host) const;

    std::unique_ptr<X509_STORE, void (*)(X509_STORE *)> m_store;
    std::unique_ptr<psl_ctx_t, void (*)(psl_ctx_t *)> m_publicSuffixes;
    QCache<QByteArray, Verdict> m_verdicts;
};
