#include "cachespace.h"
#include "commandline.h"
#include "compileddocuments.h"
#include "deploymentcommand.h"
#include "hostlog.h"
#include "jsonfile.h"
#include "pagestores.h"
#include "startup.h"
#include "stopsignals.h"
#include "tlsdefault.h"

#include <QGuiApplication>
#include <QNetworkProxyFactory>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = answerInformationalOptions(argc, argv))
        return *status;
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    askForPromptStorageWrites();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    // Parsing the system's CA certificates, which the TLS default below waits for, takes longer
    // than the steps before it: it starts first, once the application object exists (the TLS
    // backend that it loads needs it).
    auto systemCaCertificates = loadSystemCaCertificates();
    holdHostLogLines();
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &app, stopOnSignal);

    const QUrl appPath = applicationDirectoryUrl(QCoreApplication::applicationDirPath());
    JsonFile settingsFile;
    settingsFile.setName(settingsPath(app.arguments(), appPath));
    const QJsonDocument settings = readSettings(settingsFile);
    const HostSettings hostSettings = readHostSettings(settings);
    applyHostLogLevel(hostSettings.logLevel);

    const QString cacheDirectory = createCacheDirectory(hostSettings.cachePath);
    mendPageStores(cacheDirectory);
    PageStoreSync pageStoreSync(cacheDirectory);
    CacheSpace cacheSpace(cacheDirectory);
    qml_register_types_Application();
    keepCompiledDocuments();

    // While the system's CA certificates are parsed on a thread of their own, the documents and
    // the modules they import load on the engine's loader thread and the web engine starts on
    // this one. load() below then only creates the documents, once the TLS default is in place.
    QQmlApplicationEngine engine;
    const QUrl mainDocument(QStringLiteral("qrc:/main"), QUrl::TolerantMode);
    QQmlComponent compiled(&engine, mainDocument, QQmlComponent::Asynchronous);
    startWebEngine();
    waitUntilCompiled(compiled);

    installDefaultTlsConfiguration(hostSettings, std::move(systemCaCertificates));

    // Lives until the event loop returns: a get-ip-address that hangs is left running.
    DeploymentCommand ipAddressCommand;
    const QString ipAddress = readIpAddress(ipAddressCommand);

    engine.rootContext()->setContextProperty(QStringLiteral("ipAddress"), ipAddress);
    engine.rootContext()->setContextProperty(QStringLiteral("appSettings"),
                                             shellSettings(settings, cacheDirectory));
    engine.rootContext()->setContextProperty(QStringLiteral("appPath"), appPath);
    engine.rootContext()->setContextProperty(QStringLiteral("appSettingsError"),
                                             settingsError(settingsFile, settings));
    engine.rootContext()->setContextProperty(QStringLiteral("serviceWatchdogMs"),
                                             serviceWatchdogMs());
    engine.load(mainDocument);

    stopSignals.deliver();
    // After the loop, in this order: the documents go with their views and the web profile, whose
    // end writes out what the pages stored, then the application object with the web engine.
    return app.exec();
}
