#include "serverchain.h"

#include <QByteArrayView>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStringList>

#include <optional>

namespace
{

// One element of a DER encoding: its tag and its content.
struct DerElement {
    quint8 tag;
    QByteArrayView content;
};

// Reads DER elements one after the other from a view.
class DerReader
{
public:
    explicit DerReader(QByteArrayView data) : m_data(data) {}

    bool atEnd() const { return m_data.isEmpty(); }

    std::optional<DerElement> next()
    {
        if (m_data.size() < 2)
            return std::nullopt;
        const quint8 tag = quint8(m_data[0]);
        qsizetype length = quint8(m_data[1]);
        qsizetype offset = 2;
        if (length & 0x80) {
            const int bytes = length & 0x7f;
            if (bytes == 0 || bytes > 4 || m_data.size() < offset + bytes)
                return std::nullopt;
            length = 0;
            for (int i = 0; i < bytes; ++i)
                length = (length << 8) | quint8(m_data[offset + i]);
            offset += bytes;
        }
        if (length > m_data.size() - offset)
            return std::nullopt;
        const DerElement element{tag, m_data.sliced(offset, length)};
        m_data = m_data.sliced(offset + length);
        return element;
    }

    // The next element when it has tag; nothing (and the reader spent) otherwise.
    std::optional<DerElement> next(quint8 tag)
    {
        std::optional<DerElement> element = next();
        if (!element || element->tag != tag) {
            m_data = {};
            return std::nullopt;
        }
        return element;
    }

private:
    QByteArrayView m_data;
};

constexpr quint8 sequenceTag = 0x30;
constexpr quint8 oidTag = 0x06;
constexpr quint8 octetStringTag = 0x04;
constexpr quint8 versionTag = 0xa0;
constexpr quint8 extensionsTag = 0xa3;

QString oidText(QByteArrayView content)
{
    QStringList parts;
    quint64 value = 0;
    for (const char byte : content) {
        value = (value << 7) | (quint8(byte) & 0x7f);
        if (quint8(byte) & 0x80)
            continue;
        if (parts.isEmpty()) {
            const quint64 first = value < 80 ? value / 40 : 2;
            parts << QString::number(first) << QString::number(value - first * 40);
        } else {
            parts << QString::number(value);
        }
        value = 0;
    }
    return parts.join(QLatin1Char('.'));
}

// The OID that an AlgorithmIdentifier (a sequence) starts with, and the OID of its parameters
// when they are one (an EC key's curve).
struct Algorithm {
    QString oid;
    QString parameter;
};

std::optional<Algorithm> algorithmOf(const DerElement &identifier)
{
    DerReader reader(identifier.content);
    const std::optional<DerElement> oid = reader.next(oidTag);
    if (!oid)
        return std::nullopt;
    Algorithm algorithm{oidText(oid->content), QString()};
    if (const std::optional<DerElement> parameter = reader.next();
        parameter && parameter->tag == oidTag)
        algorithm.parameter = oidText(parameter->content);
    return algorithm;
}

// What the checks read from a certificate's encoding.
struct CertificateFacts {
    QString signatureAlgorithm;
    Algorithm keyAlgorithm;
    bool hasExtendedKeyUsage = false;
    QStringList extendedKeyUsages;
};

std::optional<QStringList> extendedKeyUsagesOf(QByteArrayView extensionValue)
{
    DerReader value(extensionValue);
    const std::optional<DerElement> usages = value.next(sequenceTag);
    if (!usages)
        return std::nullopt;
    QStringList oids;
    DerReader reader(usages->content);
    while (!reader.atEnd()) {
        const std::optional<DerElement> oid = reader.next(oidTag);
        if (!oid)
            return std::nullopt;
        oids << oidText(oid->content);
    }
    return oids;
}

std::optional<CertificateFacts> factsOf(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    DerReader outer(der);
    const std::optional<DerElement> whole = outer.next(sequenceTag);
    if (!whole)
        return std::nullopt;
    DerReader parts(whole->content);
    const std::optional<DerElement> tbs = parts.next(sequenceTag);
    const std::optional<DerElement> signature = parts.next(sequenceTag);
    const std::optional<Algorithm> signatureAlgorithm =
        signature ? algorithmOf(*signature) : std::nullopt;
    if (!tbs || !signatureAlgorithm)
        return std::nullopt;

    // version (optional), serial number, signature, issuer, validity, subject, key
    DerReader fields(tbs->content);
    std::optional<DerElement> field = fields.next();
    if (field && field->tag == versionTag)
        field = fields.next();
    for (int skipped = 0; field && skipped < 5; ++skipped)
        field = fields.next();
    if (!field || field->tag != sequenceTag)
        return std::nullopt;
    DerReader key(field->content);
    const std::optional<DerElement> keyIdentifier = key.next(sequenceTag);
    const std::optional<Algorithm> keyAlgorithm =
        keyIdentifier ? algorithmOf(*keyIdentifier) : std::nullopt;
    if (!keyAlgorithm)
        return std::nullopt;

    CertificateFacts facts{signatureAlgorithm->oid, *keyAlgorithm, false, {}};
    while (!fields.atEnd()) {
        const std::optional<DerElement> element = fields.next();
        if (!element)
            return std::nullopt;
        if (element->tag != extensionsTag)
            continue;
        DerReader wrapper(element->content);
        const std::optional<DerElement> list = wrapper.next(sequenceTag);
        if (!list)
            return std::nullopt;
        DerReader extensions(list->content);
        while (!extensions.atEnd()) {
            const std::optional<DerElement> extension = extensions.next(sequenceTag);
            if (!extension)
                return std::nullopt;
            DerReader members(extension->content);
            const std::optional<DerElement> oid = members.next(oidTag);
            if (!oid || oidText(oid->content) != QLatin1String("2.5.29.37"))
                continue;
            std::optional<DerElement> value = members.next();
            if (value && value->tag != octetStringTag) // the critical flag
                value = members.next();
            const std::optional<QStringList> usages = value && value->tag == octetStringTag
                                                          ? extendedKeyUsagesOf(value->content)
                                                          : std::nullopt;
            if (!usages)
                return std::nullopt;
            facts.hasExtendedKeyUsage = true;
            facts.extendedKeyUsages = *usages;
        }
    }
    return facts;
}

QString signatureFault(const QString &algorithm)
{
    static const QStringList accepted{
        "1.2.840.113549.1.1.11", // sha256WithRSAEncryption
        "1.2.840.113549.1.1.12", // sha384WithRSAEncryption
        "1.2.840.113549.1.1.13", // sha512WithRSAEncryption
        "1.2.840.10045.4.3.2",   // ecdsa-with-SHA256
        "1.2.840.10045.4.3.3",   // ecdsa-with-SHA384
        "1.2.840.10045.4.3.4",   // ecdsa-with-SHA512
    };
    if (accepted.contains(algorithm))
        return {};
    return QStringLiteral("a signature made with SHA-1 or another algorithm that the web engine "
                          "refuses (%1)")
        .arg(algorithm);
}

QString keyFault(const QSslCertificate &certificate, const Algorithm &algorithm)
{
    static const QStringList curves{
        "1.2.840.10045.3.1.7", // P-256
        "1.3.132.0.34",        // P-384
        "1.3.132.0.35",        // P-521
    };
    if (algorithm.oid == QLatin1String("1.2.840.113549.1.1.1")) {
        const int bits = certificate.publicKey().length();
        if (bits >= 2048)
            return {};
        return QStringLiteral("an RSA key of %1 bits, fewer than 2048").arg(bits);
    }
    if (algorithm.oid == QLatin1String("1.2.840.10045.2.1")) {
        if (curves.contains(algorithm.parameter))
            return {};
        return QStringLiteral("an EC key on a curve that the web engine refuses (%1)")
            .arg(algorithm.parameter);
    }
    return QStringLiteral("a key of a kind that the web engine refuses (%1)").arg(algorithm.oid);
}

QString usageFault(const CertificateFacts &facts)
{
    const QStringList serving{
        "1.3.6.1.5.5.7.3.1", // serverAuth
        "2.5.29.37.0",       // anyExtendedKeyUsage
    };
    if (!facts.hasExtendedKeyUsage ||
        std::any_of(serving.cbegin(), serving.cend(), [&facts](const QString &usage) {
            return facts.extendedKeyUsages.contains(usage);
        }))
        return {};
    return QStringLiteral("an extended key usage that does not allow serving TLS (serverAuth)");
}

QString withoutTrailingDot(QString name)
{
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name.toLower();
}

bool dnsNameMatches(const QString &pattern, const QString &host)
{
    if (pattern == host)
        return true;
    // A wildcard stands for the whole leftmost label, below a name of at least two labels.
    if (!pattern.startsWith(QLatin1String("*.")))
        return false;
    const QString parent = pattern.mid(1);
    const qsizetype firstDot = host.indexOf(QLatin1Char('.'));
    return parent.count(QLatin1Char('.')) >= 2 && firstDot > 0 && host.mid(firstDot) == parent;
}

QString nameFault(const QSslCertificate &server, const QString &host)
{
    const auto names = server.subjectAlternativeNames();
    const QStringList dnsNames = names.values(QSsl::DnsEntry);
    const QStringList addresses = names.values(QSsl::IpAddressEntry);
    if (dnsNames.isEmpty() && addresses.isEmpty())
        return QStringLiteral("no subjectAltName (the web engine does not look at the common "
                              "name)");
    const QHostAddress hostAddress(host);
    if (!hostAddress.isNull()) {
        for (const QString &address : addresses) {
            if (QHostAddress(address).isEqual(hostAddress, QHostAddress::StrictConversion))
                return {};
        }
    } else {
        for (const QString &dnsName : dnsNames) {
            if (dnsNameMatches(withoutTrailingDot(dnsName), host))
                return {};
        }
    }
    return QStringLiteral("a subjectAltName that does not name %1").arg(host);
}

// What makes a certificate below the root unsound, the server's name aside.
QString certificateFault(const QSslCertificate &certificate)
{
    const std::optional<CertificateFacts> facts = factsOf(certificate);
    if (!facts)
        return QStringLiteral("a certificate that cannot be read");
    for (const QString &fault : {signatureFault(facts->signatureAlgorithm),
                                 keyFault(certificate, facts->keyAlgorithm), usageFault(*facts)}) {
        if (!fault.isEmpty())
            return fault;
    }
    return {};
}

QString subjectOf(const QSslCertificate &certificate)
{
    return certificate.subjectInfo(QSslCertificate::CommonName).join(QLatin1String(", "));
}

} // namespace

QString serverChainFault(const QList<QSslCertificate> &chain, const QString &hostSpelling)
{
    const QString host = withoutTrailingDot(hostSpelling);
    if (chain.isEmpty())
        return QStringLiteral("no certificate");
    // QSslCertificate::verify checks against the default configuration's CA certificates.
    const QList<QSslError> errors = QSslCertificate::verify(chain, host);
    if (!errors.isEmpty()) {
        QStringList texts;
        for (const QSslError &error : errors)
            texts << error.errorString();
        texts.removeDuplicates();
        return QStringLiteral("not verified by the CA certificates: ") +
               texts.join(QLatin1String("; "));
    }
    if (const QString fault = nameFault(chain.first(), host); !fault.isEmpty())
        return fault;

    const QList<QSslCertificate> roots = QSslConfiguration::defaultConfiguration().caCertificates();
    for (const QSslCertificate &certificate : chain) {
        if (roots.contains(certificate))
            break;
        if (const QString fault = certificateFault(certificate); !fault.isEmpty())
            return fault + QStringLiteral(" in the certificate of ") + subjectOf(certificate);
    }
    return {};
}
