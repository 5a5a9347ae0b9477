#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DeploymentCommand;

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

    // The first call of an event-loop turn runs the command and blocks for at most
    // commandWaitMs; a command still running after that keeps running. A later call of the same
    // turn, or one made while the command still runs, returns at once with what the command has
    // printed since; its arguments are kept, and once the turn is over and the command has ended
    // the latest of them run, without blocking. So the last change always reaches the command,
    // stale ones never pile up, and a burst of calls blocks the caller once.
    Q_INVOKABLE QString launchScriptWithArgs(const QStringList &args);
    // Starts the command in the background and returns at once.
    Q_INVOKABLE void launchScript();
    Q_INVOKABLE QString launchScriptWithOutput();

private:
    QString launch(const QStringList &args);
    void endTurn();
    void runPendingArgs();

    DeploymentCommand *m_command;
    QString m_appName;
    std::optional<QStringList> m_pendingArgs;
    bool m_ranThisTurn = false;
};
