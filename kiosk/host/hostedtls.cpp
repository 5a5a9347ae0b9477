#include "hostedtls.h"

#include "hostlog.h"

#include <QSslConfiguration>
#include <QWebEngineClientCertificateStore>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

namespace
{

// Servers whose refusals are counted at most; those of further servers are written at debug, so
// that servers with ever new names cost the log and the memory a bounded amount.
constexpr qsizetype maxCountedServers = 100;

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
    countRefusal(error.url(), fault);
    return fault.isEmpty();
}

void HostedTls::countRefusal(const QUrl &url, const QString &fault)
{
    const QString server = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                        QUrl::RemoveQuery | QUrl::RemoveFragment)
                               .toString();
    if (fault.isEmpty()) {
        m_refusals.remove(server);
        return;
    }
    const QString line = QStringLiteral("Server certificate for ") + url.host(QUrl::EncodeUnicode) +
                         QStringLiteral(" refused: ") + fault;
    auto refusals = m_refusals.find(server);
    if (refusals == m_refusals.end()) {
        if (m_refusals.size() >= maxCountedServers) {
            qCDebug(lcHost).noquote() << escapedForLog(line);
            return;
        }
        refusals = m_refusals.insert(server, {fault, {}});
    } else if (refusals->fault != fault) {
        *refusals = {fault, {}};
    }
    refusals->row.count();
    refusals->row.write(escapedForLog(line + refusals->row.inARow(QStringLiteral("refusals"))));
}
