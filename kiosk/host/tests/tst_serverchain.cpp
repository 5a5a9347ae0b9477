/*
 * Checks what serverChainFault says about TLS server chains, using keys and certificates that the
 * openssl command makes afresh for the run. initTestCase builds them in a temporary directory,
 * extension files and issuers first because signing reads those files, and then trusts two of the
 * roots through Qt's process-wide default configuration. Each data row names a chain, leaf first,
 * with a host and the expected fault; chain() loads the files behind the names and compares the
 * answer. A new case needs its certificate issued in initTestCase and a row that uses the same
 * name.
 */
#include "serverchain.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

class TestServerChain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chain_data();
    void chain();

private:
    bool openssl(const QStringList &arguments);
    bool extensions(const QString &name, const QByteArray &lines);
    bool root(const QString &name, const QStringList &options = {});
    bool issue(const QString &name, const QString &issuer, const QStringList &keyOptions,
               const QString &extensionFile, const QStringList &signOptions = {});
    QSslCertificate load(const QString &name) const;

    // Holds the keys, requests, certificates and extension files; a certificate goes by its file
    // name without the suffix.
    QTemporaryDir m_dir;
};

// Runs one openssl command inside m_dir, so the callers can pass bare file names. A command that
// cannot start, takes longer than 60 seconds, crashes or exits with a code other than 0 gives
// false, with its error output in the test log.
bool TestServerChain::openssl(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start("openssl", arguments);
    const bool done = process.waitForFinished(60000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!done)
        qWarning().noquote() << process.readAllStandardError();
    return done;
}

bool TestServerChain::extensions(const QString &name, const QByteArray &lines)
{
    QFile file(m_dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(lines) == lines.size();
}

// Makes a self-signed certificate with a new key. "-nodes" leaves the key unencrypted, so that
// issue() can sign with it without a pass phrase. The options go last; "-sha1" there changes the
// digest of the root's own signature, not of what it signs later.
bool TestServerChain::root(const QString &name, const QStringList &options)
{
    return openssl(QStringList{"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                               name + ".key", "-out", name + ".crt", "-days", "2", "-subj",
                               "/CN=" + name} +
                   options);
}

bool TestServerChain::issue(const QString &name, const QString &issuer,
                            const QStringList &keyOptions, const QString &extensionFile,
                            const QStringList &signOptions)
{
    return openssl(QStringList{"req", "-new"} + keyOptions +
                   QStringList{"-nodes", "-keyout", name + ".key", "-out", name + ".csr", "-subj",
                               "/CN=" + name}) &&
           openssl(QStringList{"x509", "-req", "-in", name + ".csr", "-CA", issuer + ".crt",
                               "-CAkey", issuer + ".key", "-CAcreateserial", "-out", name + ".crt",
                               "-days", "2", "-extfile", extensionFile} +
                   signOptions);
}

// An unreadable file gives a null certificate, as does content that is no PEM certificate; chain()
// checks for that.
QSslCertificate TestServerChain::load(const QString &name) const
{
    QFile file(m_dir.filePath(name + ".crt"));
    return file.open(QIODevice::ReadOnly) ? QSslCertificate(file.readAll()) : QSslCertificate();
}

void TestServerChain::initTestCase()
{
    const QStringList rsa{"-newkey", "rsa:2048"};
    // The names serve the host rows. "*.test" covers example.test by its spelling, so the row for
    // a top-level domain fails because of the wildcard's breadth and not because of a missing
    // name.
    QVERIFY(extensions("server.ext", "subjectAltName=IP:127.0.0.1,DNS:panel.test,"
                                     "DNS:*.apps.panel.test,DNS:*.test\n"
                                     "basicConstraints=CA:FALSE\n"
                                     "extendedKeyUsage=serverAuth\n"));
    QVERIFY(extensions("no-usage.ext", "subjectAltName=IP:127.0.0.1\n"));
    QVERIFY(extensions("any-usage.ext", "subjectAltName=IP:127.0.0.1\n"
                                        "extendedKeyUsage=anyExtendedKeyUsage\n"));
    QVERIFY(extensions("common-name-only.ext", "basicConstraints=CA:FALSE\n"
                                               "extendedKeyUsage=serverAuth\n"));
    QVERIFY(extensions("client.ext", "subjectAltName=IP:127.0.0.1\n"
                                     "extendedKeyUsage=clientAuth\n"));
    QVERIFY(extensions("intermediate.ext", "basicConstraints=critical,CA:TRUE\n"
                                           "keyUsage=critical,keyCertSign,cRLSign\n"));
    // Differs from intermediate.ext in the extended key usage alone, so a fault below it can be
    // put down to that.
    QVERIFY(extensions("client-only-intermediate.ext", "basicConstraints=critical,CA:TRUE\n"
                                                       "keyUsage=critical,keyCertSign,cRLSign\n"
                                                       "extendedKeyUsage=clientAuth\n"));

    // The roots come first, as issue() reads their files.
    QVERIFY(root("ca"));
    QVERIFY(root("sha1-ca", {"-sha1"}));
    QVERIFY(root("other-ca"));
    QVERIFY(issue("server", "ca", rsa, "server.ext"));
    QVERIFY(issue("no-usage", "ca", rsa, "no-usage.ext"));
    QVERIFY(issue("any-usage", "ca", rsa, "any-usage.ext"));
    // Named like the host it serves, which only its common name says.
    QVERIFY(issue("cn-only.panel.test", "ca", rsa, "common-name-only.ext"));
    QVERIFY(issue("client", "ca", rsa, "client.ext"));
    QVERIFY(issue("sha1", "ca", rsa, "server.ext", {"-sha1"}));
    QVERIFY(issue("rsa768", "ca", {"-newkey", "rsa:768"}, "server.ext"));
    QVERIFY(issue("p256", "ca", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"},
                  "server.ext"));
    QVERIFY(issue("secp256k1", "ca", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:secp256k1"},
                  "server.ext"));
    // Signed without "-sha1": that digest is in the root's signature on itself, not in this
    // certificate.
    QVERIFY(issue("under-sha1-ca", "sha1-ca", rsa, "server.ext"));
    QVERIFY(issue("foreign", "other-ca", rsa, "server.ext"));
    QVERIFY(issue("intermediate", "ca", rsa, "intermediate.ext"));
    // Here the SHA-1 signature is on the intermediate; the leaf issued below it gets no such
    // option.
    QVERIFY(issue("sha1-intermediate", "ca", rsa, "intermediate.ext", {"-sha1"}));
    QVERIFY(issue("client-only-intermediate", "ca", rsa, "client-only-intermediate.ext"));
    QVERIFY(issue("under-intermediate", "intermediate", rsa, "server.ext"));
    QVERIFY(issue("under-sha1-intermediate", "sha1-intermediate", rsa, "server.ext"));
    QVERIFY(issue("under-client-only-intermediate", "client-only-intermediate", rsa, "server.ext"));

    // As the kiosk installs them: the settings' CA certificates among the default's.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // setCaCertificates replaces the list of this copy, and the next call makes the copy the
    // default. other-ca is left out, so "foreign" has no trusted root.
    configuration.setCaCertificates({load("ca"), load("sha1-ca")});
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// The column fault holds the start of the expected text, or nothing for a sound chain.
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
    // "a.qor" would need the "*" of "*.apps.panel.test" to cover two labels; it covers one, like
    // "qor" above.
    QTest::newRow("wildcard two labels down") << QStringList{"server"} << "a.qor.apps.panel.test"
                                              << "not verified";
    QTest::newRow("wildcard for a top-level domain") << QStringList{"server"} << "example.test"
                                                     << "not verified";
    // The common name equals the host, yet without a subjectAltName it does not count.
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
    // The expected text runs on to the certificate's name, which shows that the intermediate is
    // blamed and not the leaf in front of it.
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
        certificates << load(name);
    // A name without a usable file would load as null and could pass for a fault of the chain.
    QVERIFY(!certificates.contains(QSslCertificate()));

    const QString found = serverChainFault(certificates, host);
    // Every string starts with the empty one, so a sound chain needs the exact comparison. A fault
    // is matched by its beginning, which leaves the rest of the wording free.
    if (fault.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.startsWith(fault), qPrintable(found));
}

QTEST_GUILESS_MAIN(TestServerChain)
#include "tst_serverchain.moc"
