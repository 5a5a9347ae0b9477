#include "hostedtls.h"

#include "hostlog.h"

#include <QSslConfiguration>
#include <QWebEngineClientCertificateStore>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

namespace
{

// Refusals said at most, so that servers with ever new names cost the log a bounded amount.
constexpr qsizetype maxReportedRefusals = 100;

} // namespace

void HostedTls::offerClientCertificate(QObject *profile) const
{
    auto *webProfile = qobject_cast<QQuickWebEngineProfile *>(profile);
    const QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (webProfile && !tls.privateKey().isNull() && !tls.localCertificate().isNull())
        webProfile->clientCertificateStore()->add(tls.localCertificate(), tls.privateKey());
}

bool HostedTls::isTrustedChain(const QWebEngineCertificateError &error)
{
    if (error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid)
        return false;
    // Certificates name hosts in their ASCII form.
    const QString host = error.url().host(QUrl::EncodeUnicode);
    if (!m_chainCheck)
        m_chainCheck.emplace(QSslConfiguration::defaultConfiguration().caCertificates());
    const QString fault = m_chainCheck->fault(error.certificateChain(), host);
    if (fault.isEmpty())
        return true;
    const QString line =
        QStringLiteral("Server certificate for ") + host + QStringLiteral(" refused: ") + fault;
    if (m_reported.size() < maxReportedRefusals && !m_reported.contains(line)) {
        m_reported.insert(line);
        qCWarning(lcHost).noquote() << escapedForLog(line);
    }
    return false;
}
