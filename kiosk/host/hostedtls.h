#pragma once

#include "repeatedfailure.h"
#include "serverchain.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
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
    // (ServerChainCheck). Why such a chain is refused is a repeated failure of its server
    // (RepeatedFailure), which the engine asks again at each reload: said as a warning the 1st,
    // 10th, 100th ... time in a row; another reason starts a row of its own, and a chain of that
    // server taken ends it. Any other error stays an error.
    Q_INVOKABLE bool isTrustedChain(const QWebEngineCertificateError &error);

private:
    // Made at the first chain to check, from the TLS default that start-up installed before any
    // page loads: the system's CA certificates and the settings' own.
    std::optional<ServerChainCheck> m_chainCheck;

    // Says the fault of the chain that the server at url presented, a repeated failure of that
    // server; no fault ends its row.
    void countRefusal(const QUrl &url, const QString &fault);

    struct Refusals {
        QString fault;
        RepeatedFailure row;
    };
    // By server (scheme, host and port).
    QHash<QString, Refusals> m_refusals;
};
