#include "application.h"
#include "boundedwebsocket.h"
#include "jsonfile.h"
#include "startup.h"
#include "tlsdefault.h"

#include <QGuiApplication>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

int main(int argc, char *argv[])
{
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);

    const QUrl appPath = applicationDirectoryUrl(QCoreApplication::applicationDirPath());
    JsonFile settingsFile;
    settingsFile.setName(settingsPath(app.arguments(), appPath));
    const QJsonDocument settings = settingsFile.readDocument();
    const HostSettings hostSettings = readHostSettings(settings);

    createCacheDirectory(hostSettings.cachePath);
    registerAppLaunch();
    registerBoundedWebSocket();
    installDefaultTlsConfiguration(hostSettings);

    // Lives until the event loop returns: a get-ip-address that hangs is left running.
    QProcess ipAddressCommand;
    const QString ipAddress = readIpAddress(ipAddressCommand);

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("ipAddress"), ipAddress);
    engine.rootContext()->setContextProperty(QStringLiteral("appSettings"), settings.toVariant());
    engine.rootContext()->setContextProperty(QStringLiteral("appPath"), appPath);
    engine.load(QUrl(QStringLiteral("qrc:/main"), QUrl::TolerantMode));

    return app.exec();
}
