#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// Why a web server's certificate chain is not one that the web engine would take with the TLS
// default's CA certificates trusted as its own roots; empty when it is. The default's CA
// certificates must verify the chain for host (a host name in ASCII form or an IP address), and
// every certificate below the root must be as sound as the engine requires: the server's own
// names the host among its subjectAltName entries (the common name does not count), an extended
// key usage, where there is one, allows serving TLS, signatures are made with SHA-256 or
// stronger (RSA PKCS #1 or ECDSA), and keys are RSA of 2048 bits or more or EC on P-256, P-384
// or P-521.
QString serverChainFault(const QList<QSslCertificate> &chain, const QString &host);
