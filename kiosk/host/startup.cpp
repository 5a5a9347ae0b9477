#include "startup.h"

#include "commandline.h"
#include "deploymentcommand.h"
#include "hostlog.h"
#include "jsonfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

void askForPromptStorageWrites()
{
    const QByteArray flag("--enable-aggressive-domstorage-flushing");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(flag))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? flag : flags + ' ' + flag);
}

QUrl applicationDirectoryUrl(const QString &applicationDirPath)
{
    QString path = applicationDirPath;
    path.remove(QStringLiteral("/VexoKiosk.app/Contents/MacOS"));
    return QUrl(path, QUrl::TolerantMode);
}

QString settingsPath(const QStringList &arguments, const QUrl &applicationDirectory)
{
    if (arguments.size() < 2)
        return applicationDirectory.toString() + QStringLiteral("/settings.json");
    qCDebug(lcHost).noquote() << "Got args: " << escapedForLog(arguments.at(1));
    return arguments.at(1);
}

QJsonDocument readSettings(JsonFile &file)
{
    qCInfo(lcHost).noquote() << "VexoKiosk" << kioskVersion() << "with the settings file"
                             << escapedForLog(file.name());
    const QJsonDocument settings = file.readDocument();
    const QString error = settingsError(file, settings);
    if (!error.isEmpty())
        qCWarning(lcHost).noquote()
            << "No settings, the kiosk starts without them:" << escapedForLog(error);
    return settings;
}

QString settingsError(const JsonFile &file, const QJsonDocument &settings)
{
    if (settings.isNull())
        return file.error();
    if (!settings.isObject())
        return file.name() + QStringLiteral(" holds no JSON object");
    return {};
}

HostSettings readHostSettings(const QJsonDocument &settings)
{
    const QJsonObject members = settings.object();
    return {
        members.value(QStringLiteral("cachePath")).toString(),
        members.value(QStringLiteral("caRootCert")).toString(),
        members.value(QStringLiteral("selfSignedCaRootCert")).toString(),
        members.value(QStringLiteral("clientCert")).toString(),
        members.value(QStringLiteral("clientCertPwd")).toString(),
        members.value(QStringLiteral("logLevel")).toString(),
    };
}

QString createCacheDirectory(const QString &cachePath)
{
    // Without a cachePath the documents use a directory of their own.
    if (cachePath.isEmpty()) {
        qCDebug(lcHost) << "Cannot create " << cachePath;
        return {};
    }
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(cachePath).toStdString(), error);
    if (error)
        qCWarning(lcHost).noquote()
            << "Cannot create the cache directory" << escapedForLog(cachePath) + QLatin1Char(':')
            << QString::fromLocal8Bit(error.message());
    return QDir(cachePath).absolutePath();
}

QVariant shellSettings(const QJsonDocument &settings, const QString &cacheDirectory)
{
    QJsonObject members = settings.object();
    if (!settings.isObject() || !members.contains(QStringLiteral("cachePath")))
        return settings.toVariant();
    members.insert(QStringLiteral("cachePath"), cacheDirectory);
    return members.toVariantMap();
}

int serviceWatchdogMs()
{
    bool ok = false;
    const qlonglong microseconds = qEnvironmentVariable("WATCHDOG_USEC").toLongLong(&ok);
    if (!ok || microseconds <= 0)
        return 0;
    return int(std::min<qlonglong>(microseconds / 1000, std::numeric_limits<int>::max()));
}

QString readIpAddress(DeploymentCommand &command)
{
    return command.run(QStringLiteral("get-ip-address"), {});
}

void startWebEngine()
{
    delete new QQuickWebEngineProfile;
}

void waitUntilCompiled(QQmlComponent &component)
{
    if (!component.isLoading())
        return;
    QEventLoop loop;
    QObject::connect(&component, &QQmlComponent::statusChanged, &loop, &QEventLoop::quit);
    loop.exec();
}

void stopOnSignal(const QString &signalName)
{
    qCInfo(lcHost).noquote() << "Stopping on"
                             << signalName +
                                    QStringLiteral(", once what the pages stored is written out");
    QCoreApplication::quit();
}
