#include "tlsdefault.h"

#include "hostlog.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <optional>

namespace
{

// The whole file that the setting names; nothing when the setting is empty, or with a warning
// when the file cannot be read.
std::optional<QByteArray> readSettingFile(const QString &setting, const QString &path,
                                          const QString &consequence = QString())
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcHost).noquote() << consequence + setting << escapedForLog(path)
                                    << "cannot be read:" << file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

QSslCertificate readCaCertificate(const QString &setting, const QString &path)
{
    const std::optional<QByteArray> content = readSettingFile(setting, path);
    if (!content)
        return QSslCertificate();
    const QSslCertificate certificate(*content, QSsl::Pem);
    if (certificate.isNull())
        qCWarning(lcHost).noquote() << setting << escapedForLog(path) << "holds no PEM certificate";
    return certificate;
}

// Why the client key in content (the file at path) cannot be read.
QString keyFault(const QByteArray &content, const QByteArray &passPhrase, const QString &path)
{
    const QString file = QStringLiteral("clientCert ") + escapedForLog(path);
    if (!content.contains("PRIVATE KEY-----"))
        return file + QStringLiteral(" holds no private key");
    if (!QSslKey(content, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey, passPhrase).isNull())
        return QStringLiteral("the key in ") + file + QStringLiteral(" is not an RSA key");
    if (!content.contains("ENCRYPTED"))
        return QStringLiteral("the key in ") + file +
               QStringLiteral(" cannot be read as an RSA key in PEM form");
    if (passPhrase.isEmpty())
        return QStringLiteral("the key in ") + file +
               QStringLiteral(" is encrypted and clientCertPwd is empty");
    return QStringLiteral("clientCertPwd does not open the key in ") + file;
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

    const QString noClientCertificate = QStringLiteral("No client certificate: ");
    if (const std::optional<QByteArray> client = readSettingFile(
            QStringLiteral("clientCert"), settings.clientCert, noClientCertificate)) {
        // Key and certificate share one file; each is parsed from its beginning.
        const QByteArray passPhrase = settings.clientCertPwd.toUtf8();
        const QSslKey key(*client, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey, passPhrase);
        const QSslCertificate certificate(*client, QSsl::Pem);
        if (key.isNull())
            qCWarning(lcHost).noquote()
                << noClientCertificate + keyFault(*client, passPhrase, settings.clientCert);
        if (certificate.isNull())
            qCWarning(lcHost).noquote()
                << noClientCertificate + QStringLiteral("clientCert")
                << escapedForLog(settings.clientCert) << "holds no PEM certificate";
        if (!key.isNull() && !certificate.isNull()) {
            configuration.setPrivateKey(key);
            configuration.setLocalCertificate(certificate);
        }
    }

    // While the default list is empty Qt loads the system's roots on demand, and setting a list
    // turns that off: the list to extend is then the system's own.
    QList<QSslCertificate> caCertificates = configuration.caCertificates();
    if (caCertificates.isEmpty())
        caCertificates = systemCaCertificates.get();
    caCertificates << readCaCertificate(QStringLiteral("caRootCert"), settings.caRootCert)
                   << readCaCertificate(QStringLiteral("selfSignedCaRootCert"),
                                        settings.selfSignedCaRootCert);
    configuration.setCaCertificates(caCertificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
}
