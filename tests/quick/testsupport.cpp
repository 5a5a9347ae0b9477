#include "testsupport.h"

#include <QFile>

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
