#include "testsupport.h"

#include <QFile>

namespace {

TestSupport *capturing = nullptr;
QtMessageHandler nextHandler = nullptr;

} // namespace

TestSupport::TestSupport(QObject *parent) : QObject(parent)
{
    capturing = this;
    nextHandler = qInstallMessageHandler(captureMessage);
}

TestSupport::~TestSupport()
{
    qInstallMessageHandler(nextHandler);
    capturing = nullptr;
}

void TestSupport::captureMessage(QtMsgType type, const QMessageLogContext &context,
                                 const QString &message)
{
    if (capturing)
        capturing->m_logLines.append(message);
    if (nextHandler)
        nextHandler(type, context, message);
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
