#include "hostedtls.h"

#include <QSslConfiguration>
#include <QWebEngineClientCertificateStore>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

void HostedTls::offerClientCertificate(QObject *profile) const
{
    auto *webProfile = qobject_cast<QQuickWebEngineProfile *>(profile);
    const QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (webProfile && !tls.privateKey().isNull() && !tls.localCertificate().isNull())
        webProfile->clientCertificateStore()->add(tls.localCertificate(), tls.privateKey());
}

bool HostedTls::isTrustedChain(const QWebEngineCertificateError &error) const
{
    const QList<QSslCertificate> chain = error.certificateChain();
    // QSslCertificate::verify checks against the default configuration's CA certificates.
    return error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
           !chain.isEmpty() && QSslCertificate::verify(chain, error.url().host()).isEmpty();
}
