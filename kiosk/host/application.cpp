#include "application.h"

#include "boundedrun.h"

#include <QDebug>

#include <utility>

Application::Application(QObject *parent) : QObject(parent), m_process(new QProcess(this))
{
    // Queued: a command often ends inside a bounded wait, and the next one starts from the event
    // loop, not from within that wait.
    connect(m_process, &QProcess::finished, this, &Application::runPendingArgs,
            Qt::QueuedConnection);
}

QString Application::launchScriptWithArgs(const QStringList &args)
{
    qDebug() << "Application::launchScriptWithArgs() " << m_appName << " args " << args;
    QString output;
    if (m_process->state() == QProcess::NotRunning) {
        m_pendingArgs.reset();
        output = runBounded(*m_process, m_appName, args);
    } else {
        m_pendingArgs = args;
        output = collectBounded(*m_process);
    }
    qDebug() << "Application::launchScriptWithArgs() -> " << output;
    return output;
}

void Application::runPendingArgs()
{
    if (!m_pendingArgs || m_process->state() != QProcess::NotRunning)
        return;
    const QStringList args = *std::exchange(m_pendingArgs, std::nullopt);
    m_process->start(m_appName, args, QIODevice::ReadWrite);
}

void Application::launchScript()
{
    qDebug() << "Application::launchScript() " << m_appName;
    QProcess::startDetached(m_appName);
}

QString Application::launchScriptWithOutput()
{
    qDebug() << "Application::launchScriptWithOutput() " << m_appName;
    const QString output = runBounded(*m_process, m_appName, {});
    qDebug() << "Application::launchScriptWithOutput() -> " << output;
    return output;
}
