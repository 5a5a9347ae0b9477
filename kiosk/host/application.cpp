#include "application.h"

#include "boundedrun.h"

#include <QDebug>
#include <QQmlEngine>

Application::Application(QObject *parent) : QObject(parent), m_process(new QProcess(this)) {}

QString Application::launchScriptWithArgs(const QStringList &args)
{
    qDebug() << "Application::launchScriptWithArgs() " << m_appName << " args " << args;
    const QString output = runBounded(*m_process, m_appName, args);
    qDebug() << "Application::launchScriptWithArgs() -> " << output;
    return output;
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

void registerAppLaunch()
{
    qmlRegisterType<Application>("Application", 1, 0, "AppLaunch");
}
