// How long one check of a server's chain holds the calling thread (the GUI thread, in the
// kiosk), with the system's CA certificates and a settings' CA trusted as the kiosk trusts them:
// the same refused chain again (a page with many frames of a server that the engine refuses),
// and chains for ever new hosts. Prints the distribution over many runs.
#include "serverchain.h"
#include "testcertificates.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QTest>

#include <algorithm>
#include <optional>

class BenchServerChain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkTime_data();
    void checkTime();

private:
    TestCertificates m_certificates;
    std::optional<ServerChainCheck> m_check;
};

void BenchServerChain::initTestCase()
{
    const QByteArray server = "subjectAltName=IP:127.0.0.1,DNS:*.panel.test\n"
                              "extendedKeyUsage=serverAuth\n";
    QVERIFY(m_certificates.makeRoot("ca"));
    QVERIFY(m_certificates.makeRoot("other-ca"));
    QVERIFY(m_certificates.makeIssued("server", "ca", server));
    QVERIFY(m_certificates.makeIssued("foreign", "other-ca", server));

    m_check.emplace(QSslConfiguration::systemCaCertificates() +
                    QList{m_certificates.certificate("ca")});
}

void BenchServerChain::checkTime_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("newHosts");
    QTest::addColumn<bool>("sound");

    QTest::newRow("refused, same host") << "foreign" << false << false;
    QTest::newRow("refused, a new host each time") << "foreign" << true << false;
    QTest::newRow("sound, a new host each time") << "server" << true << true;
}

void BenchServerChain::checkTime()
{
    QFETCH(QString, certificate);
    QFETCH(bool, newHosts);
    QFETCH(bool, sound);

    const QList<QSslCertificate> chain{m_certificates.certificate(certificate)};
    const int runs = 300;
    QList<double> milliseconds;
    for (int run = 0; run < runs; ++run) {
        const QString host = newHosts ? QStringLiteral("h%1.panel.test").arg(run) : "panel.test";
        QElapsedTimer timer;
        timer.start();
        const QString fault = m_check->fault(chain, host);
        milliseconds << timer.nsecsElapsed() / 1e6;
        QCOMPARE(fault.isEmpty(), sound);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    qInfo("%s: %d runs, ms: min %.3f, median %.3f, 95th percentile %.3f, max %.3f",
          QTest::currentDataTag(), runs, milliseconds.first(), milliseconds.at(runs / 2),
          milliseconds.at(runs * 95 / 100), milliseconds.last());
}

QTEST_GUILESS_MAIN(BenchServerChain)
#include "bench_serverchain.moc"
