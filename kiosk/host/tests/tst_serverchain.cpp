#include "serverchain.h"
#include "testcertificates.h"

#include <QSslConfiguration>
#include <QTest>

class TestServerChain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chain_data();
    void chain();

private:
    TestCertificates m_certificates;
};

void TestServerChain::initTestCase()
{
    const QByteArray server = "subjectAltName=IP:127.0.0.1,DNS:panel.test,"
                              "DNS:*.apps.panel.test,DNS:*.test\n"
                              "basicConstraints=CA:FALSE\n"
                              "extendedKeyUsage=serverAuth\n";
    const QByteArray intermediate = "basicConstraints=critical,CA:TRUE\n"
                                    "keyUsage=critical,keyCertSign,cRLSign\n";

    QVERIFY(m_certificates.makeRoot("ca"));
    QVERIFY(m_certificates.makeRoot("sha1-ca", {}, TestCertificates::rsa2048, {"-sha1"}));
    QVERIFY(m_certificates.makeRoot("other-ca"));
    QVERIFY(m_certificates.makeIssued("server", "ca", server));
    QVERIFY(m_certificates.makeIssued("no-usage", "ca", "subjectAltName=IP:127.0.0.1\n"));
    QVERIFY(m_certificates.makeIssued("any-usage", "ca",
                                      "subjectAltName=IP:127.0.0.1\n"
                                      "extendedKeyUsage=anyExtendedKeyUsage\n"));
    // Named like the host it serves, which only its common name says.
    QVERIFY(m_certificates.makeIssued("cn-only.panel.test", "ca",
                                      "basicConstraints=CA:FALSE\n"
                                      "extendedKeyUsage=serverAuth\n"));
    QVERIFY(m_certificates.makeIssued("client", "ca",
                                      "subjectAltName=IP:127.0.0.1\n"
                                      "extendedKeyUsage=clientAuth\n"));
    QVERIFY(m_certificates.makeIssued("sha1", "ca", server, TestCertificates::rsa2048, {"-sha1"}));
    QVERIFY(m_certificates.makeIssued("rsa768", "ca", server, {"-newkey", "rsa:768", "-nodes"}));
    QVERIFY(m_certificates.makeIssued(
        "p256", "ca", server, {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"}));
    QVERIFY(m_certificates.makeIssued(
        "secp256k1", "ca", server,
        {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:secp256k1", "-nodes"}));
    QVERIFY(m_certificates.makeIssued("under-sha1-ca", "sha1-ca", server));
    QVERIFY(m_certificates.makeIssued("foreign", "other-ca", server));
    QVERIFY(m_certificates.makeIssued("intermediate", "ca", intermediate));
    QVERIFY(m_certificates.makeIssued("sha1-intermediate", "ca", intermediate,
                                      TestCertificates::rsa2048, {"-sha1"}));
    QVERIFY(m_certificates.makeIssued("client-only-intermediate", "ca",
                                      intermediate + "extendedKeyUsage=clientAuth\n"));
    QVERIFY(m_certificates.makeIssued("under-intermediate", "intermediate", server));
    QVERIFY(m_certificates.makeIssued("under-sha1-intermediate", "sha1-intermediate", server));
    QVERIFY(m_certificates.makeIssued("under-client-only-intermediate", "client-only-intermediate",
                                      server));

    // As the kiosk installs them: the settings' CA certificates among the default's.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(
        {m_certificates.certificate("ca"), m_certificates.certificate("sha1-ca")});
    QSslConfiguration::setDefaultConfiguration(configuration);
}

void TestServerChain::chain_data()
{
    QTest::addColumn<QStringList>("chain");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("fault");

    const QString sound;
    QTest::newRow("sound, IP address") << QStringList{"server"} << "127.0.0.1" << sound;
    QTest::newRow("sound, host name") << QStringList{"server"} << "panel.test" << sound;
    QTest::newRow("sound, host name with a trailing dot")
        << QStringList{"server"} << "panel.test." << sound;
    QTest::newRow("sound, wildcard") << QStringList{"server"} << "qor.apps.panel.test" << sound;
    QTest::newRow("sound, root sent along") << QStringList{"server", "ca"} << "127.0.0.1" << sound;
    QTest::newRow("sound, without extended key usage")
        << QStringList{"no-usage"} << "127.0.0.1" << sound;
    QTest::newRow("sound, any extended key usage")
        << QStringList{"any-usage"} << "127.0.0.1" << sound;
    QTest::newRow("sound, EC P-256") << QStringList{"p256"} << "127.0.0.1" << sound;
    QTest::newRow("sound, below an intermediate")
        << QStringList{"under-intermediate", "intermediate"} << "127.0.0.1" << sound;
    // The root's own signature is not what the engine checks.
    QTest::newRow("sound, below a root signed with SHA-1")
        << QStringList{"under-sha1-ca"} << "127.0.0.1" << sound;

    QTest::newRow("another host") << QStringList{"server"} << "127.0.0.2"
                                  << "not verified";
    QTest::newRow("another CA") << QStringList{"foreign"} << "127.0.0.1"
                                << "not verified";
    QTest::newRow("wildcard two labels down") << QStringList{"server"} << "a.qor.apps.panel.test"
                                              << "not verified";
    QTest::newRow("wildcard for a top-level domain") << QStringList{"server"} << "example.test"
                                                     << "not verified";
    QTest::newRow("common name only") << QStringList{"cn-only.panel.test"} << "cn-only.panel.test"
                                      << "no subjectAltName";
    QTest::newRow("client authentication only")
        << QStringList{"client"} << "127.0.0.1"
        << "an extended key usage that does not allow serving TLS";
    QTest::newRow("SHA-1 signature") << QStringList{"sha1"} << "127.0.0.1"
                                     << "a signature made with SHA-1";
    QTest::newRow("768-bit RSA key") << QStringList{"rsa768"} << "127.0.0.1"
                                     << "an RSA key of 768 bits";
    QTest::newRow("EC key on secp256k1") << QStringList{"secp256k1"} << "127.0.0.1"
                                         << "an EC key on a curve";
    QTest::newRow("intermediate signed with SHA-1")
        << QStringList{"under-sha1-intermediate", "sha1-intermediate"} << "127.0.0.1"
        << "a signature made with SHA-1 or another algorithm that the web engine refuses "
           "(1.2.840.113549.1.1.5) in the certificate of sha1-intermediate";
    QTest::newRow("intermediate for client authentication only")
        << QStringList{"under-client-only-intermediate", "client-only-intermediate"} << "127.0.0.1"
        << "an extended key usage";
}

void TestServerChain::chain()
{
    QFETCH(QStringList, chain);
    QFETCH(QString, host);
    QFETCH(QString, fault);

    QList<QSslCertificate> certificates;
    for (const QString &name : chain)
        certificates << m_certificates.certificate(name);
    QVERIFY(!certificates.contains(QSslCertificate()));

    const QString found = serverChainFault(certificates, host);
    if (fault.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.startsWith(fault), qPrintable(found));
}

QTEST_GUILESS_MAIN(TestServerChain)
#include "tst_serverchain.moc"
