#include "compileddocuments.h"
#include "startup.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

class TestBundle : public QObject
{
    Q_OBJECT

private slots:
    void documentsComeCompiled_data();
    void documentsComeCompiled();
    void images_data();
    void images();
    void fontLicencesShip();
    void qwebchannelScriptIsCopied();
};

void TestBundle::documentsComeCompiled_data()
{
    QTest::addColumn<QString>("path");
    QStringList paths;
    QDirIterator it(":/", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == ":/main" ||
            (path.count('/') == 1 && (path.endsWith(".qml") || path.endsWith(".js"))))
            paths << path;
    }
    QVERIFY2(paths.contains(":/main") && paths.contains(":/SocketIOClient.qml") &&
                 paths.contains(":/log.js"),
             qPrintable(paths.join(' ')));
    for (const QString &path : std::as_const(paths))
        QTest::newRow(qPrintable(path)) << path;
}

// Each document and script loads without an error and without being compiled on the way: the
// engine then keeps nothing in its disk cache, a fresh one for each.
void TestBundle::documentsComeCompiled()
{
    QFETCH(QString, path);
    QTemporaryDir cache;
    QVERIFY(cache.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // A script loads through a document that imports it; that document has no address, so the
    // engine keeps nothing of it.
    if (path.endsWith(".js"))
        component.setData(
            "import QtQml\nimport \"qrc" + path.toUtf8() + "\" as Script\nQtObject {}\n", QUrl());
    else
        component.loadUrl(QUrl("qrc" + path));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QStringList compiledAtRunTime;
    QDirIterator it(cache.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        compiledAtRunTime << it.next();
    QVERIFY2(compiledAtRunTime.isEmpty(), qPrintable(compiledAtRunTime.join(' ')));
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

// The documents import the host's module and the web engine's, as in the kiosk.
int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    qml_register_types_Application();
    keepCompiledDocuments();
    TestBundle test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bundle.moc"
