/*
 * Makes a set of certificates, each with one trait that matters, and checks what ServerChainCheck
 * says about the chains built from them. The certificates and the check are made once in
 * initTestCase; the rows then name certificates, the server's own first, with the host that is
 * asked for. An empty fault means that the chain is accepted. Otherwise the text has to match word
 * for word, so a chain refused for another reason than the row's fails the test too.
 */
#include "serverchain.h"
#include "testcertificates.h"

#include <QSslConfiguration>
#include <QTest>

#include <optional>

class TestServerChain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chain_data();
    void chain();

private:
    TestCertificates m_certificates;
    // Optional because the roots it is built from exist only once initTestCase has made them. Qt
    // Test runs no test function if that fails, so chain can rely on a value.
    std::optional<ServerChainCheck> m_check;
};

void TestServerChain::initTestCase()
{
    // One certificate for many rows: it names both loopback addresses, a host, a wildcard that may
    // match and one for a whole top-level domain that may not. The variants below take the same
    // extensions, so that only their key, signature or issuer differs.
    const QByteArray server = "subjectAltName=IP:127.0.0.1,IP:::1,DNS:panel.test,"
                              "DNS:*.apps.panel.test,DNS:*.test\n"
                              "basicConstraints=CA:FALSE\n"
                              "extendedKeyUsage=serverAuth\n";
    // For certificates whose names are what is tested: they allow serving TLS, so the extended key
    // usage cannot be what is refused.
    const auto serving = [](const QByteArray &names) {
        return "subjectAltName=" + names + "\nextendedKeyUsage=serverAuth\n";
    };
    // Signing other certificates needs both, CA:TRUE and keyCertSign; without them the chain would
    // fail before the trait under test is looked at.
    const QByteArray intermediate = "basicConstraints=critical,CA:TRUE\n"
                                    "keyUsage=critical,keyCertSign,cRLSign\n";
    const QStringList rsa = TestCertificates::rsa2048;
    const QStringList sha1{"-sha1"};
    // A salt length of -1 tells OpenSSL to use the length of the hash, 32 bytes for SHA-256.
    const QStringList pss{"-sigopt", "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:-1"};
    // A CA that is a settings' root itself and also names the server, as a self-signed server's
    // certificate made to be trusted does.
    const auto rootNaming = [](const QString &options) {
        // The options are split at each space, so no single option may contain one.
        return QStringList{"-addext", "subjectAltName=IP:127.0.0.1"} + options.split(' ');
    };

    QVERIFY(m_certificates.makeRoot("ca"));
    QVERIFY(m_certificates.makeRoot("sha1-ca", {}, rsa, sha1));
    QVERIFY(m_certificates.makeRoot("other-ca"));
    QVERIFY(m_certificates.makeRoot("ca-as-server", {}, rsa,
                                    rootNaming("-addext keyUsage=critical,keyCertSign,cRLSign")));
    QVERIFY(m_certificates.makeRoot("sha1-ca-as-server", {}, rsa,
                                    rootNaming("-addext extendedKeyUsage=serverAuth -sha1")));
    QVERIFY(m_certificates.makeIssued("server", "ca", server));
    // Without an extended key usage a certificate is not restricted to a purpose, which is
    // different from naming anyExtendedKeyUsage alone, as the next one does.
    QVERIFY(m_certificates.makeIssued("no-usage", "ca", "subjectAltName=IP:127.0.0.1\n"));
    QVERIFY(m_certificates.makeIssued("any-usage", "ca",
                                      "subjectAltName=IP:127.0.0.1\n"
                                      "extendedKeyUsage=anyExtendedKeyUsage\n"));
    // Named like the host it serves, which only its common name says.
    QVERIFY(m_certificates.makeIssued("cn-only.panel.test", "ca",
                                      "basicConstraints=CA:FALSE\n"
                                      "extendedKeyUsage=serverAuth\n"));
    // The common name is the host asked for and the subjectAltName is another, so a check that
    // fell back on the common name would wrongly accept it.
    QVERIFY(m_certificates.makeIssued("other-name", "ca", serving("DNS:other.panel.test"), rsa, {},
                                      "/CN=panel.test"));
    // Here the subjectAltName is present but holds no DNS name at all, the other case in which
    // falling back would be tempting.
    QVERIFY(m_certificates.makeIssued("addresses-only", "ca", serving("IP:127.0.0.1"), rsa, {},
                                      "/CN=panel.test"));
    QVERIFY(m_certificates.makeIssued("partial-wildcard", "ca", serving("DNS:f*.panel.test")));
    QVERIFY(m_certificates.makeIssued("double-wildcard", "ca", serving("DNS:*.*.panel.test")));
    // The address is written as a DNS name; only an entry of the type IP may match an address.
    QVERIFY(m_certificates.makeIssued("address-as-name", "ca", serving("DNS:127.0.0.1")));
    // Holds a wildcard for a public suffix and a plain name below it, so the two rows that use it
    // differ only in the entry that matches the host.
    QVERIFY(m_certificates.makeIssued("public-suffix-wildcard", "ca",
                                      serving("DNS:*.co.uk,DNS:panel.co.uk")));
    QVERIFY(
        m_certificates.makeIssued("private-suffix-wildcard", "ca", serving("DNS:*.appspot.com")));
    QVERIFY(m_certificates.makeIssued("client", "ca",
                                      "subjectAltName=IP:127.0.0.1\n"
                                      "extendedKeyUsage=clientAuth\n"));
    // 2^71 + 1 in the last arc, whose low 64 bits are serverAuth's 1.
    QVERIFY(m_certificates.makeIssued("overflowing-usage", "ca",
                                      "subjectAltName=IP:127.0.0.1\n"
                                      "extendedKeyUsage=1.3.6.1.5.5.7.3.2361183241434822606849\n"));
    QVERIFY(m_certificates.makeIssued("sha1", "ca", server, rsa, sha1));
    QVERIFY(m_certificates.makeIssued("pss", "ca", server, rsa, pss));
    // 20 bytes of salt are fewer than the 32 of a SHA-256 hash.
    QVERIFY(m_certificates.makeIssued(
        "pss-short-salt", "ca", server, rsa,
        {"-sigopt", "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:20"}));
    // The PSS options come with SHA-1 as the hash. A PSS signature names its hash in its
    // parameters rather than in the algorithm itself, so this needs a look of its own.
    QVERIFY(m_certificates.makeIssued("pss-sha1", "ca", server, rsa, pss + sha1));
    QVERIFY(m_certificates.makeIssued("rsa768", "ca", server, {"-newkey", "rsa:768", "-nodes"}));
    QVERIFY(m_certificates.makeIssued("rsa1024", "ca", server, {"-newkey", "rsa:1024", "-nodes"}));
    QVERIFY(m_certificates.makeIssued(
        "p256", "ca", server, {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"}));
    QVERIFY(m_certificates.makeIssued(
        "secp256k1", "ca", server,
        {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:secp256k1", "-nodes"}));
    QVERIFY(m_certificates.makeIssued("ed25519", "ca", server, {"-newkey", "ed25519", "-nodes"}));
    QVERIFY(m_certificates.makeIssued("under-sha1-ca", "sha1-ca", server));
    QVERIFY(m_certificates.makeIssued("foreign", "other-ca", server));
    // An issuer has to be made before what it signs: ca, then intermediate, then
    // second-intermediate, then the servers' certificates under them.
    QVERIFY(m_certificates.makeIssued("intermediate", "ca", intermediate));
    QVERIFY(m_certificates.makeIssued("second-intermediate", "intermediate", intermediate));
    QVERIFY(m_certificates.makeIssued("sha1-intermediate", "ca", intermediate, rsa, sha1));
    // Still a CA that may sign, but limited to client authentication, a limit that also holds for
    // what is issued below it.
    QVERIFY(m_certificates.makeIssued("client-only-intermediate", "ca",
                                      intermediate + "extendedKeyUsage=clientAuth\n"));
    QVERIFY(m_certificates.makeIssued("under-intermediate", "intermediate", server));
    QVERIFY(m_certificates.makeIssued("under-second-intermediate", "second-intermediate", server));
    QVERIFY(m_certificates.makeIssued("under-sha1-intermediate", "sha1-intermediate", server));
    QVERIFY(m_certificates.makeIssued("under-client-only-intermediate", "client-only-intermediate",
                                      server));

    // The settings' CA certificates, as roots beside the system's.
    QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
    // other-ca is left out, so nothing leads from the certificate foreign to a root.
    for (const QString &name : QStringList{"ca", "sha1-ca", "ca-as-server", "sha1-ca-as-server"})
        roots << m_certificates.certificate(name);
    m_check.emplace(roots);
}

void TestServerChain::chain_data()
{
    QTest::addColumn<QStringList>("chain");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("fault");

    // Left empty, the value that fault gives for a chain without one.
    const QString sound;
    QTest::newRow("sound, IP address") << QStringList{"server"} << "127.0.0.1" << sound;
    QTest::newRow("sound, IPv6 address") << QStringList{"server"} << "::1" << sound;
    QTest::newRow("sound, host name") << QStringList{"server"} << "panel.test" << sound;
    // A trailing dot marks a name as fully qualified and is no part of what the certificate has to
    // name.
    QTest::newRow("sound, host name with a trailing dot")
        << QStringList{"server"} << "panel.test." << sound;
    QTest::newRow("sound, wildcard") << QStringList{"server"} << "qor.apps.panel.test" << sound;
    // appspot.com is a suffix from the private part of the Public Suffix List, under which
    // customers get names; a wildcard there is accepted, unlike one for co.uk.
    QTest::newRow("sound, wildcard below a private suffix")
        << QStringList{"private-suffix-wildcard"} << "qor.appspot.com" << sound;
    // The wildcard for co.uk in the same certificate does no harm here, because the plain name
    // matches the host.
    QTest::newRow("sound, name beside a wildcard for a public suffix")
        << QStringList{"public-suffix-wildcard"} << "panel.co.uk" << sound;
    QTest::newRow("sound, root sent along") << QStringList{"server", "ca"} << "127.0.0.1" << sound;
    QTest::newRow("sound, without extended key usage")
        << QStringList{"no-usage"} << "127.0.0.1" << sound;
    QTest::newRow("sound, EC P-256") << QStringList{"p256"} << "127.0.0.1" << sound;
    QTest::newRow("sound, RSA-PSS with SHA-256") << QStringList{"pss"} << "127.0.0.1" << sound;
    QTest::newRow("sound, below an intermediate")
        << QStringList{"under-intermediate", "intermediate"} << "127.0.0.1" << sound;
    // The path runs from the server over second-intermediate and intermediate to ca, but they are
    // sent in the reverse order. Issuers have to be found by what they signed, not by their place.
    QTest::newRow("sound, intermediates out of order")
        << QStringList{"under-second-intermediate", "ca", "intermediate", "second-intermediate"}
        << "127.0.0.1" << sound;
    // The root's own signature is not what the engine checks.
    QTest::newRow("sound, below a root signed with SHA-1")
        << QStringList{"under-sha1-ca"} << "127.0.0.1" << sound;

    const auto notNaming = [](const QString &host) {
        return "a subjectAltName that does not name " + host;
    };
    const QString serving = "an extended key usage that does not allow serving TLS (serverAuth)";
    // The reason after the colon is OpenSSL's own wording, and no certificate is named, as there
    // is no complete chain to look into.
    QTest::newRow("another CA")
        << QStringList{"foreign"} << "127.0.0.1"
        << "not verified by the CA certificates: unable to get local issuer certificate";
    QTest::newRow("another host") << QStringList{"server"} << "127.0.0.2" << notNaming("127.0.0.2");
    // A wildcard stands for exactly one label: *.apps.panel.test covers qor.apps.panel.test but
    // not a further label in front.
    QTest::newRow("wildcard two labels down")
        << QStringList{"server"} << "a.qor.apps.panel.test" << notNaming("a.qor.apps.panel.test");
    // The entry *.test is treated as not matching at all, so the fault is the ordinary one about
    // the name, not the one about public suffixes.
    QTest::newRow("wildcard for a top-level domain")
        << QStringList{"server"} << "example.test" << notNaming("example.test");
    // The wildcard does match this host, so the fault names the entry instead of saying that the
    // host is not named.
    QTest::newRow("wildcard for a public suffix")
        << QStringList{"public-suffix-wildcard"} << "rt-evil.co.uk"
        << "a wildcard subjectAltName for a whole public suffix (*.co.uk)";
    QTest::newRow("wildcard within a label")
        << QStringList{"partial-wildcard"} << "foo.panel.test" << notNaming("foo.panel.test");
    QTest::newRow("two wildcards")
        << QStringList{"double-wildcard"} << "a.b.panel.test" << notNaming("a.b.panel.test");
    QTest::newRow("an IP address as a DNS name")
        << QStringList{"address-as-name"} << "127.0.0.1" << notNaming("127.0.0.1");
    // A missing subjectAltName has a text of its own; the two rows after this have one that fails
    // to match.
    QTest::newRow("common name only")
        << QStringList{"cn-only.panel.test"} << "cn-only.panel.test"
        << "no subjectAltName (the web engine does not look at the common name)";
    QTest::newRow("subjectAltName for another host, common name for this one")
        << QStringList{"other-name"} << "panel.test" << notNaming("panel.test");
    QTest::newRow("subjectAltName of addresses only, common name for this host")
        << QStringList{"addresses-only"} << "panel.test" << notNaming("panel.test");
    // Faults of a single certificate end with its name, which tells in a longer chain which one
    // has to be replaced.
    QTest::newRow("client authentication only")
        << QStringList{"client"} << "127.0.0.1" << serving + " in the certificate of client";
    QTest::newRow("extended key usage beyond 64 bits")
        << QStringList{"overflowing-usage"} << "127.0.0.1"
        << serving + " in the certificate of overflowing-usage";
    // The usage for any purpose does not count as serverAuth, although the certificate without any
    // extended key usage is accepted above.
    QTest::newRow("any extended key usage only")
        << QStringList{"any-usage"} << "127.0.0.1" << serving + " in the certificate of any-usage";
    QTest::newRow("SHA-1 signature") << QStringList{"sha1"} << "127.0.0.1"
                                     << "a signature made with SHA-1 in the certificate of sha1";
    QTest::newRow("RSA-PSS with SHA-1")
        << QStringList{"pss-sha1"} << "127.0.0.1"
        << "a signature made with SHA-1 in the certificate of pss-sha1";
    QTest::newRow("RSA-PSS with a salt shorter than its hash")
        << QStringList{"pss-short-salt"} << "127.0.0.1"
        << "an RSA-PSS signature whose salt length or mask the web engine refuses in the "
           "certificate of pss-short-salt";
    // Two sizes below 2048 bits; the text gives the size found, so both have to be read from the
    // key and reported by the same rule.
    QTest::newRow("768-bit RSA key")
        << QStringList{"rsa768"} << "127.0.0.1"
        << "an RSA key of 768 bits, fewer than 2048 in the certificate of rsa768";
    QTest::newRow("1024-bit RSA key")
        << QStringList{"rsa1024"} << "127.0.0.1"
        << "an RSA key of 1024 bits, fewer than 2048 in the certificate of rsa1024";
    // The curve decides, not the kind of key: P-256 is accepted above.
    QTest::newRow("EC key on secp256k1")
        << QStringList{"secp256k1"} << "127.0.0.1"
        << "an EC key on a curve that the web engine refuses (secp256k1) in the certificate of "
           "secp256k1";
    QTest::newRow("Ed25519 key")
        << QStringList{"ed25519"} << "127.0.0.1"
        << "a key of a kind that the web engine refuses (ED25519) in the certificate of ed25519";
    // The server's own certificate is sound here, so the fault shows that the ones between it and
    // the root are checked as well.
    QTest::newRow("intermediate signed with SHA-1")
        << QStringList{"under-sha1-intermediate", "sha1-intermediate"} << "127.0.0.1"
        << "a signature made with SHA-1 in the certificate of sha1-intermediate";
    // The root comes before the intermediate in what is sent. A check that stopped at the first
    // root in the list would miss the signature.
    QTest::newRow("intermediate signed with SHA-1, sent after the root")
        << QStringList{"under-sha1-intermediate", "ca", "sha1-intermediate"} << "127.0.0.1"
        << "a signature made with SHA-1 in the certificate of sha1-intermediate";
    QTest::newRow("intermediate for client authentication only")
        << QStringList{"under-client-only-intermediate", "client-only-intermediate"} << "127.0.0.1"
        << serving + " in the certificate of client-only-intermediate";
    // The order of the row with the late SHA-1 intermediate again, now for the extended key usage.
    QTest::newRow("intermediate for client authentication only, sent after the root")
        << QStringList{"under-client-only-intermediate", "ca", "client-only-intermediate"}
        << "127.0.0.1" << serving + " in the certificate of client-only-intermediate";
    // A server's certificate is checked even when it is one of the roots itself.
    QTest::newRow("a root as the server's certificate, for signing certificates only")
        << QStringList{"ca-as-server"} << "127.0.0.1"
        << "a key usage that does not allow serving TLS in the certificate of ca-as-server";
    // SHA-1 on a root is accepted as long as the root only issues, as for under-sha1-ca; here the
    // same kind of certificate is the server's own.
    QTest::newRow("a root as the server's certificate, signed with SHA-1")
        << QStringList{"sha1-ca-as-server"} << "127.0.0.1"
        << "a signature made with SHA-1 in the certificate of sha1-ca-as-server";
    // An empty list gets a fault of its own before a first certificate is looked for.
    QTest::newRow("no certificate") << QStringList{} << "127.0.0.1"
                                    << "no certificate";
}

void TestServerChain::chain()
{
    QFETCH(QStringList, chain);
    QFETCH(QString, host);
    QFETCH(QString, fault);

    QList<QSslCertificate> certificates;
    for (const QString &name : chain)
        certificates << m_certificates.certificate(name);
    // A null certificate would mean that one of the row's names gave nothing, and the fault would
    // then be about another chain than the one described.
    QVERIFY(!certificates.contains(QSslCertificate()));

    // The certificates go in as the row lists them, unsorted, since some rows are about that
    // order.
    QCOMPARE(m_check->fault(certificates, host), fault);
}

QTEST_GUILESS_MAIN(TestServerChain)
#include "tst_serverchain.moc"
