#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Runs one external command for the shell documents, which know it as AppLaunch: the command
// named by appName, started by name without a shell, with its standard output as the result.
class Application : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AppLaunch)
    Q_PROPERTY(QString appName READ appName WRITE setAppName)

public:
    explicit Application(QObject *parent = nullptr);

    QString appName() const { return m_appName; }
    void setAppName(const QString &appName) { m_appName = appName; }

    // Blocks for at most commandWaitMs; a command still running after that keeps running, and
    // a call made meanwhile starts nothing new but collects the earlier command's output.
    Q_INVOKABLE QString launchScriptWithArgs(const QStringList &args);
    // Starts the command in the background and returns at once.
    Q_INVOKABLE void launchScript();
    Q_INVOKABLE QString launchScriptWithOutput();

private:
    QProcess *m_process;
    QString m_appName;
};

// Makes Application available to the documents as AppLaunch 1.0 in module "Application", the
// only type that the kiosk registers.
void registerAppLaunch();
