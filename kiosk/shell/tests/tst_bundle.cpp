#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QResource>
#include <QTest>

class TestBundle : public QObject
{
    Q_OBJECT

private slots:
    void documentsAndScriptsAreZstdCompressed();
    void images_data();
    void images();
    void fontLicencesShip();
    void qwebchannelScriptIsCopied();
};

void TestBundle::documentsAndScriptsAreZstdCompressed()
{
    QVERIFY(QResource(":/main").isValid());
    QStringList checked;
    QDirIterator it(":/", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(":/qt-project.org/"))
            continue;
        const bool documentOrScript = path == ":/main" || path == ":/framework" ||
                                      path.endsWith(".qml") || path.endsWith(".js");
        const QResource::Compression expected =
            documentOrScript ? QResource::ZstdCompression : QResource::NoCompression;
        QVERIFY2(QResource(path).compressionAlgorithm() == expected, qPrintable(path));
        checked << path;
    }
    QVERIFY2(checked.contains(":/SocketIOClient.qml"), qPrintable(checked.join(' ')));
    QVERIFY2(checked.contains(":/OZNASANS__.TTF"), qPrintable(checked.join(' ')));
}

void TestBundle::images_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QPoint>("onSymbol");
    QTest::addColumn<QColor>("symbol");

    const QColor dayBackground("#282828"), daySymbol("#d1d1d1");
    const QColor nightBackground("#020b17"), nightSymbol("#555555");
    // The bar of the power symbol, and the filled half of the circle: upper by day, lower at night.
    QTest::newRow("power, day") << ":/power-symbol.png" << 520 << dayBackground << QPoint(260, 150)
                                << daySymbol;
    QTest::newRow("power, night") << ":/nacht-power-symbol.png" << 520 << nightBackground
                                  << QPoint(260, 150) << nightSymbol;
    QTest::newRow("day") << ":/dag-dagstand.png" << 73 << dayBackground << QPoint(36, 20)
                         << daySymbol;
    QTest::newRow("night") << ":/nacht-nachtstand.png" << 73 << nightBackground << QPoint(36, 52)
                           << nightSymbol;
}

void TestBundle::images()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    QFETCH(QColor, background);
    QFETCH(QPoint, onSymbol);
    QFETCH(QColor, symbol);

    const QImage image(path);
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(image.pixelColor(0, 0), background);
    QCOMPARE(image.pixelColor(size - 1, size - 1), background);
    QCOMPARE(image.pixelColor(onSymbol), symbol);
    // The opposite point lies off the symbol.
    QCOMPARE(image.pixelColor(onSymbol.x(), size - 1 - onSymbol.y()), background);
}

void TestBundle::fontLicencesShip()
{
    for (const auto &[path, text] : {std::pair{":/licenses/DejaVu.txt", "Bitstream Vera"},
                                     std::pair{":/licenses/FontAwesome.txt", "SIL OFL 1.1"}}) {
        QFile licence(path);
        QVERIFY2(licence.open(QIODevice::ReadOnly), path);
        QVERIFY2(licence.readAll().contains(text), path);
    }
}

void TestBundle::qwebchannelScriptIsCopied()
{
    QFile script(KIOSK_QWEBCHANNEL_JS);
    QVERIFY2(script.open(QIODevice::ReadOnly), KIOSK_QWEBCHANNEL_JS);
    QVERIFY(script.readAll().contains("var QWebChannel = function"));
}

QTEST_GUILESS_MAIN(TestBundle)
#include "tst_bundle.moc"
