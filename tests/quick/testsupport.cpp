#include "testsupport.h"

#include <QFile>

namespace {

TestSupport *capturing = nullptr;
QtMessageHandler nextHandler = nullptr;

} // namespace

TestSupport::TestSupport(QObject *parent) : QObject(parent) {}

TestSupport::~TestSupport()
{
    if (capturing == this) {
        qInstallMessageHandler(nextHandler);
        capturing = nullptr;
    }
}

// Qt Test installs its own message handler when a test file starts, after this object is made;
// capturing therefore begins at the first call from a test, chained in front of Qt Test's.
void TestSupport::startCapture() const
{
    if (capturing)
        return;
    capturing = const_cast<TestSupport *>(this);
    nextHandler = qInstallMessageHandler(captureMessage);
}

QStringList TestSupport::logLines() const
{
    startCapture();
    return m_logLines;
}

void TestSupport::clearLog()
{
    startCapture();
    m_logLines.clear();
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
