#include "testsupport.h"

#include <QFile>
#include <QProcess>

TestSupport::~TestSupport()
{
    // Helpers end when their standard input closes.
    for (QProcess *helper : findChildren<QProcess *>()) {
        helper->closeWriteChannel();
        helper->waitForFinished(5000);
    }
}

QStringList TestSupport::logLines()
{
    m_log.stayInFront();
    return m_log.lines();
}

void TestSupport::clearLog()
{
    m_log.stayInFront();
    m_log.clear();
}

QString TestSupport::readFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString TestSupport::env(const QString &name) const
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString TestSupport::startHelper(const QString &program, const QStringList &arguments)
{
    // A child of this object, stopped with it at the end of the test process.
    auto *helper = new QProcess(this);
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper->start(program, arguments);
    while (!helper->canReadLine() && helper->waitForReadyRead(10000)) {
    }
    return QString::fromUtf8(helper->readLine()).trimmed();
}
