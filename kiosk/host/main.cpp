#include "application.h"
#include "boundedwebsocket.h"
#include "hostedtls.h"
#include "hostlog.h"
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
    holdHostLogLines();

    const QUrl appPath = applicationDirectoryUrl(QCoreApplication::applicationDirPath());
    JsonFile settingsFile;
    settingsFile.setName(settingsPath(app.arguments(), appPath));
    const QJsonDocument settings = settingsFile.readDocument();
    const HostSettings hostSettings = readHostSettings(settings);
    applyHostLogLevel(hostSettings.logLevel);

    const QString cacheDirectory = createCacheDirectory(hostSettings.cachePath);
    registerAppLaunch();
    registerBoundedWebSocket();
    registerHostedTls();
    installDefaultTlsConfiguration(hostSettings);

    // Lives until the event loop returns: a get-ip-address that hangs is left running.
    QProcess ipAddressCommand;
    const QString ipAddress = readIpAddress(ipAddressCommand);

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("ipAddress"), ipAddress);
    engine.rootContext()->setContextProperty(QStringLiteral("appSettings"),
                                             shellSettings(settings, cacheDirectory));
    engine.rootContext()->setContextProperty(QStringLiteral("appPath"), appPath);
    engine.load(QUrl(QStringLiteral("qrc:/main"), QUrl::TolerantMode));

    return app.exec();
}
