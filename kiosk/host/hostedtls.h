#pragma once

#include "serverchain.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QWebEngineCertificateError>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the hosted applications' web engine, which does not use the kiosk's TLS default, takes
// from it: the client certificate, offered from each web profile's own store, and the CA
// certificates, against which a chain is checked whose root the engine does not know. Known to
// the documents as the singleton HostedTls in module "Application".
class HostedTls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Adds the TLS default's client key and certificate, when there are both, to the client
    // certificate store of profile (a WebEngineProfile).
    Q_INVOKABLE void offerClientCertificate(QObject *profile) const;

    // True when the engine refused a chain only for not knowing its root, and the chain is as
    // sound as the engine requires with the TLS default's CA certificates as roots
    // (ServerChainCheck). Why such a chain is refused is said as a warning, once for each host
    // and reason; any other error stays an error.
    Q_INVOKABLE bool isTrustedChain(const QWebEngineCertificateError &error);

private:
    // Made at the first chain to check, from the TLS default that start-up installed before any
    // page loads: the system's CA certificates and the settings' own.
    std::optional<ServerChainCheck> m_chainCheck;
    QSet<QString> m_reported;
};
