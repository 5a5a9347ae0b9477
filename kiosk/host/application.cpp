#include "application.h"

#include "deploymentcommand.h"
#include "hostlog.h"

#include <QProcess>

#include <utility>

Application::Application(QObject *parent) : QObject(parent), m_command(new DeploymentCommand(this))
{
    // Queued: a command often ends inside a bounded wait, and the next one starts from the event
    // loop, not from within that wait.
    connect(m_command, &DeploymentCommand::finished, this, &Application::runPendingArgs,
            Qt::QueuedConnection);
}

QString Application::launchScriptWithArgs(const QStringList &args)
{
    qCDebug(lcHost) << "Application::launchScriptWithArgs() " << m_appName << " args " << args;
    const QString output = launch(args);
    qCDebug(lcHost) << "Application::launchScriptWithArgs() -> " << output;
    return output;
}

QString Application::launchScriptWithOutput()
{
    qCDebug(lcHost) << "Application::launchScriptWithOutput() " << m_appName;
    const QString output = launch({});
    qCDebug(lcHost) << "Application::launchScriptWithOutput() -> " << output;
    return output;
}

QString Application::launch(const QStringList &args)
{
    if (m_ranThisTurn || m_command->isRunning()) {
        m_pendingArgs = args;
        return m_command->takeOutput();
    }
    m_pendingArgs.reset();
    m_ranThisTurn = true;
    QMetaObject::invokeMethod(this, &Application::endTurn, Qt::QueuedConnection);
    return m_command->run(m_appName, args);
}

void Application::endTurn()
{
    m_ranThisTurn = false;
    runPendingArgs();
}

void Application::runPendingArgs()
{
    if (!m_pendingArgs || m_ranThisTurn || m_command->isRunning())
        return;
    m_command->start(m_appName, *std::exchange(m_pendingArgs, std::nullopt));
}

void Application::launchScript()
{
    qCDebug(lcHost) << "Application::launchScript() " << m_appName;
    QProcess::startDetached(m_appName);
}
