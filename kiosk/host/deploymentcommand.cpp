#include "deploymentcommand.h"

#include "hostlog.h"

namespace
{

// The most of a command's standard error that its warning shows.
constexpr qsizetype maxErrorLineLength = 200;

} // namespace

DeploymentCommand::DeploymentCommand(QObject *parent) : QObject(parent)
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(commandWaitMs);
    connect(&m_deadline, &QTimer::timeout, this, &DeploymentCommand::onStillRunning);
    connect(&m_process, &QProcess::started, this, &DeploymentCommand::onStarted);
    connect(&m_process, &QProcess::errorOccurred, this, &DeploymentCommand::onErrorOccurred);
    connect(&m_process, &QProcess::finished, this, &DeploymentCommand::onFinished);
    connect(&m_process, &QProcess::readyReadStandardError, this,
            &DeploymentCommand::keepFirstErrorLine);
}

DeploymentCommand::~DeploymentCommand()
{
    m_process.disconnect(this);
    if (isRunning()) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString DeploymentCommand::run(const QString &program, const QStringList &arguments)
{
    start(program, arguments);
    m_process.waitForFinished(commandWaitMs);
    if (isRunning())
        onStillRunning();
    return takeOutput();
}

void DeploymentCommand::start(const QString &program, const QStringList &arguments)
{
    m_program = program;
    m_firstErrorLine.clear();
    m_errorLineComplete = false;
    m_late = false;
    m_runFailed = false;
    // Opened for writing too, although nothing is ever written to the command's input.
    m_process.start(program, arguments, QIODevice::ReadWrite);
}

QString DeploymentCommand::takeOutput()
{
    // A command that could not start left the device closed.
    if (!m_process.isOpen())
        return {};
    return QString::fromUtf8(m_process.readAllStandardOutput());
}

void DeploymentCommand::onStarted()
{
    m_deadline.start();
}

void DeploymentCommand::onErrorOccurred(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    report(QStringLiteral("cannot start: ") + m_process.errorString());
    emit finished();
}

void DeploymentCommand::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_deadline.stop();
    keepFirstErrorLine();
    if (exitStatus == QProcess::CrashExit) {
        report(QStringLiteral("was ended by signal %1").arg(exitCode));
    } else if (exitCode != 0) {
        report(QStringLiteral("exited with status %1").arg(exitCode));
    } else if (!m_runFailed && m_failedRuns.end() > 0) {
        qCInfo(lcHost).noquote() << "Command" << escapedForLog(m_program) << "works again";
    }
    emit finished();
}

void DeploymentCommand::onStillRunning()
{
    if (m_late || !isRunning())
        return;
    m_late = true;
    report(QStringLiteral("still runs after %1 ms").arg(commandWaitMs));
}

void DeploymentCommand::keepFirstErrorLine()
{
    // Only the first line is kept, and only so much of it: the rest is read and dropped.
    const QByteArray error = m_process.readAllStandardError();
    if (m_errorLineComplete)
        return;
    const qsizetype end = error.indexOf('\n');
    m_errorLineComplete = end >= 0;
    m_firstErrorLine += error.left(end >= 0 ? end : error.size());
    m_firstErrorLine.truncate(maxErrorLineLength * 4);
}

void DeploymentCommand::report(const QString &outcome)
{
    if (!m_runFailed) {
        m_runFailed = true;
        m_failedRuns.count();
    }
    QString line = QStringLiteral("Command ") + escapedForLog(m_program) + QLatin1Char(' ') +
                   outcome + m_failedRuns.inARow(QStringLiteral("failed runs"));
    QString errorLine = QString::fromUtf8(m_firstErrorLine);
    if (errorLine.size() > maxErrorLineLength)
        errorLine = errorLine.left(maxErrorLineLength) + QStringLiteral("...");
    if (!errorLine.isEmpty())
        line += QStringLiteral("; standard error: ") + escapedForLog(errorLine);
    m_failedRuns.write(line);
}
