#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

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

    // Blocks for at most commandWaitMs; a command still running after that keeps running. A call
    // made meanwhile collects the earlier command's output, and its arguments run as soon as the
    // earlier command has ended: only the latest such arguments, and only when no later call has
    // run the command since, so that the last change always reaches the command and stale ones
    // never pile up.
    Q_INVOKABLE QString launchScriptWithArgs(const QStringList &args);
    // Starts the command in the background and returns at once.
    Q_INVOKABLE void launchScript();
    Q_INVOKABLE QString launchScriptWithOutput();

private:
    void runPendingArgs();

    QProcess *m_process;
    QString m_appName;
    std::optional<QStringList> m_pendingArgs;
};
