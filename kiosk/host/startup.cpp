#include "startup.h"

#include "boundedrun.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QJsonObject>
#include <QQuickWindow>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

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
    qDebug().noquote() << "Got args: " << arguments.at(1);
    return arguments.at(1);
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
    // QDir refuses an empty path with a warning of its own; the kiosk reports it like any other.
    if (cachePath.isEmpty() || !QDir().mkpath(cachePath))
        qDebug() << "Cannot create " << cachePath;
    return cachePath.isEmpty() ? QString() : QDir(cachePath).absolutePath();
}

QVariant shellSettings(const QJsonDocument &settings, const QString &cacheDirectory)
{
    QJsonObject members = settings.object();
    if (!settings.isObject() || !members.contains(QStringLiteral("cachePath")))
        return settings.toVariant();
    members.insert(QStringLiteral("cachePath"), cacheDirectory);
    return members.toVariantMap();
}

QString readIpAddress(QProcess &process)
{
    return runBounded(process, QStringLiteral("get-ip-address"), {});
}

void startWebEngineAfterFirstFrame(const QQmlApplicationEngine &engine)
{
    // The first frame blocks this thread until it is shown; the engine starts on its return.
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0)))
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [] { delete new QQuickWebEngineProfile; },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void waitUntilCompiled(QQmlComponent &component)
{
    if (!component.isLoading())
        return;
    QEventLoop loop;
    QObject::connect(&component, &QQmlComponent::statusChanged, &loop, &QEventLoop::quit);
    loop.exec();
}
