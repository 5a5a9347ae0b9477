#include "serverchain.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <chrono>

#include <libpsl.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace
{

// Enough for the servers of a panel's applications and the frames they embed.
constexpr int keptVerdicts = 64;
// A verdict follows the clock (a certificate's validity) soon after a step.
constexpr std::chrono::seconds verdictLifetime{10};

X509 *x509Of(const QSslCertificate &certificate)
{
    return static_cast<X509 *>(certificate.handle());
}

QString withoutTrailingDot(QString name)
{
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name.toLower();
}

QByteArray verdictKey(const QList<QSslCertificate> &chain, const QString &host)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(host.toUtf8());
    // Host names hold no NUL: the digests that follow cannot be taken for a part of one.
    hash.addData(QByteArrayView("\0", 1));
    for (const QSslCertificate &certificate : chain)
        hash.addData(certificate.digest(QCryptographicHash::Sha256));
    return hash.result();
}

QString commonNameOf(X509 *certificate)
{
    const X509_NAME *subject = X509_get_subject_name(certificate);
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (index < 0)
        return QString();
    unsigned char *utf8 = nullptr;
    const int length =
        ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    if (length < 0)
        return QString();
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    OPENSSL_free(utf8);
    return name;
}

QString signatureFault(X509 *certificate)
{
    int digest = NID_undef;
    int algorithm = NID_undef;
    uint32_t flags = 0;
    if (X509_get_signature_info(certificate, &digest, &algorithm, nullptr, &flags) == 1) {
        if (digest == NID_sha1)
            return QStringLiteral("a signature made with SHA-1");
        const bool strongDigest =
            digest == NID_sha256 || digest == NID_sha384 || digest == NID_sha512;
        const bool engineAlgorithm = algorithm == NID_rsaEncryption || algorithm == NID_rsassaPss ||
                                     algorithm == NID_X9_62_id_ecPublicKey;
        // For PSS, the flag says that the mask uses the same hash and the salt is as long.
        if (strongDigest && engineAlgorithm && (flags & X509_SIG_INFO_TLS))
            return QString();
        if (strongDigest && algorithm == NID_rsassaPss)
            return QStringLiteral("an RSA-PSS signature whose salt length or mask the web engine "
                                  "refuses");
    }
    return QStringLiteral("a signature algorithm that the web engine refuses (%1)")
        .arg(QLatin1String(OBJ_nid2ln(X509_get_signature_nid(certificate))));
}

QString keyFault(X509 *certificate)
{
    const EVP_PKEY *key = X509_get0_pubkey(certificate);
    if (!key)
        return QStringLiteral("a key that cannot be read");
    if (EVP_PKEY_is_a(key, "RSA")) {
        // The kiosk's own rule: the web engine takes 1024 bits.
        const int bits = EVP_PKEY_get_bits(key);
        if (bits >= 2048)
            return QString();
        return QStringLiteral("an RSA key of %1 bits, fewer than 2048").arg(bits);
    }
    if (EVP_PKEY_is_a(key, "EC")) {
        static const QStringList curves{"prime256v1", "secp384r1", "secp521r1"};
        char name[80] = "";
        const QString curve = EVP_PKEY_get_group_name(key, name, sizeof name, nullptr) == 1
                                  ? QString::fromLatin1(name)
                                  : QStringLiteral("not named");
        if (curves.contains(curve))
            return QString();
        return QStringLiteral("an EC key on a curve that the web engine refuses (%1)").arg(curve);
    }
    return QStringLiteral("a key of a kind that the web engine refuses (%1)")
        .arg(QLatin1String(EVP_PKEY_get0_type_name(key)));
}

// Whether the certificate may serve TLS, or issue certificates that do when it is a CA's.
QString usageFault(X509 *certificate, bool ofCa)
{
    if (X509_check_purpose(certificate, X509_PURPOSE_SSL_SERVER, ofCa) == 1)
        return QString();
    // Which of its usages refuses it, for the words: without the extension, all are allowed.
    if ((X509_get_extended_key_usage(certificate) & XKU_SSL_SERVER) == 0)
        return QStringLiteral("an extended key usage that does not allow serving TLS "
                              "(serverAuth)");
    return QStringLiteral("a key usage that does not allow serving TLS");
}

} // namespace

ServerChainCheck::ServerChainCheck(const QList<QSslCertificate> &caCertificates)
    : m_store(X509_STORE_new(), X509_STORE_free), m_publicSuffixes(psl_latest(nullptr), psl_free),
      m_verdicts(keptVerdicts)
{
    for (const QSslCertificate &certificate : caCertificates) {
        if (X509 *handle = x509Of(certificate))
            X509_STORE_add_cert(m_store.get(), handle);
    }
}

QString ServerChainCheck::fault(const QList<QSslCertificate> &chain, const QString &hostSpelling)
{
    const QString host = withoutTrailingDot(hostSpelling);
    const QByteArray key = verdictKey(chain, host);
    if (const Verdict *kept = m_verdicts.object(key); kept && !kept->expiry.hasExpired())
        return kept->fault;
    const QString fault = check(chain, host);
    m_verdicts.insert(key, new Verdict{fault, QDeadlineTimer(verdictLifetime)});
    return fault;
}

QString ServerChainCheck::check(const QList<QSslCertificate> &chain, const QString &host) const
{
    if (chain.isEmpty())
        return QStringLiteral("no certificate");
    if (std::any_of(chain.cbegin(), chain.cend(),
                    [](const QSslCertificate &certificate) { return !x509Of(certificate); }))
        return QStringLiteral("a certificate that cannot be read");

    // The server's certificate first; the others in any order, as the server sent them.
    // sk_X509_free is a macro: no function to point to.
    const auto freeStack = [](STACK_OF(X509) * stack) { sk_X509_free(stack); };
    const std::unique_ptr<STACK_OF(X509), decltype(freeStack)> sent(sk_X509_new_null(), freeStack);
    for (qsizetype i = 1; i < chain.size(); ++i)
        sk_X509_push(sent.get(), x509Of(chain[i]));
    const std::unique_ptr<X509_STORE_CTX, void (*)(X509_STORE_CTX *)> verification(
        X509_STORE_CTX_new(), X509_STORE_CTX_free);
    X509_STORE_CTX *context = verification.get();
    if (X509_STORE_CTX_init(context, m_store.get(), x509Of(chain.first()), sent.get()) != 1 ||
        X509_verify_cert(context) != 1)
        return QStringLiteral("not verified by the CA certificates: ") +
               QLatin1String(X509_verify_cert_error_string(X509_STORE_CTX_get_error(context)));

    // The path that verification built, from the server's certificate to the root.
    const STACK_OF(X509) *path = X509_STORE_CTX_get0_chain(context);
    X509 *server = sk_X509_value(path, 0);
    if (const QString fault = nameFault(server, host); !fault.isEmpty())
        return fault;
    const int checked = std::max(1, sk_X509_num(path) - 1);
    for (int i = 0; i < checked; ++i) {
        X509 *certificate = sk_X509_value(path, i);
        for (const QString &fault :
             {signatureFault(certificate), keyFault(certificate), usageFault(certificate, i > 0)}) {
            if (!fault.isEmpty())
                return fault + QStringLiteral(" in the certificate of ") +
                       commonNameOf(certificate);
        }
    }
    return QString();
}

QString ServerChainCheck::nameFault(X509 *server, const QString &host) const
{
    if (X509_get_ext_by_NID(server, NID_subject_alt_name, -1) < 0)
        return QStringLiteral("no subjectAltName (the web engine does not look at the common "
                              "name)");
    const QByteArray name = host.toLatin1();
    const QString notNaming = QStringLiteral("a subjectAltName that does not name ") + host;
    // -2: not an IP address.
    const int address = X509_check_ip_asc(server, name.constData(), 0);
    if (address != -2)
        return address == 1 ? QString() : notNaming;

    constexpr unsigned int flags =
        X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS;
    if (X509_check_host(server, name.constData(), name.size(), flags | X509_CHECK_FLAG_NO_WILDCARDS,
                        nullptr) == 1)
        return QString();
    if (X509_check_host(server, name.constData(), name.size(), flags, nullptr) != 1)
        return notNaming;
    // A wildcard names the host: it stands for the host's first label, below the rest.
    const QByteArray parent = name.mid(name.indexOf('.') + 1);
    if (psl_is_public_suffix2(m_publicSuffixes.get(), parent.constData(), PSL_TYPE_ICANN))
        return QStringLiteral("a wildcard subjectAltName for a whole public suffix (*.%1)")
            .arg(QLatin1String(parent));
    return QString();
}
