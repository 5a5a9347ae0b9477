#include "tlsdefault.h"

#include <QDebug>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace
{

// The whole file, or nothing when it cannot be read (Qt would warn about an empty name).
QByteArray contentOf(QFile &file)
{
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

std::future<QList<QSslCertificate>> loadSystemCaCertificates()
{
    QSslSocket::supportsSsl();
    return std::async(std::launch::async, [] { return QSslConfiguration::systemCaCertificates(); });
}

void installDefaultTlsConfiguration(const HostSettings &settings,
                                    std::future<QList<QSslCertificate>> systemCaCertificates)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();

    // Key and certificate share one file; each is parsed from its own file object's beginning.
    QFile keyFile(settings.clientCert);
    QFile certificateFile(settings.clientCert);
    QFile caFile(settings.caRootCert);
    QFile selfSignedCaFile(settings.selfSignedCaRootCert);

    const QSslKey key(contentOf(keyFile), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey,
                      settings.clientCertPwd.toUtf8());
    const QSslCertificate certificate(contentOf(certificateFile), QSsl::Pem);
    const QSslCertificate caCertificate(contentOf(caFile), QSsl::Pem);
    const QSslCertificate selfSignedCaCertificate(contentOf(selfSignedCaFile), QSsl::Pem);

    if (!key.isNull() && !certificate.isNull()) {
        configuration.setPrivateKey(key);
        configuration.setLocalCertificate(certificate);
    } else if (!settings.clientCert.isEmpty()) {
        qWarning().noquote() << "No client certificate: cannot read the key and certificate of"
                             << settings.clientCert;
    }
    // While the default list is empty Qt loads the system's roots on demand, and setting a list
    // turns that off: the list to extend is then the system's own.
    QList<QSslCertificate> caCertificates = configuration.caCertificates();
    if (caCertificates.isEmpty())
        caCertificates = systemCaCertificates.get();
    caCertificates << caCertificate << selfSignedCaCertificate;
    configuration.setCaCertificates(caCertificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
}
