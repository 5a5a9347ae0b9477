#include "testsupport.h"

#include <QFile>
#include <QProcess>

namespace {

TestSupport *capturing = nullptr;
QtMessageHandler nextHandler = nullptr;

} // namespace

TestSupport::TestSupport(QObject *parent) : QObject(parent) {}

TestSupport::~TestSupport()
{
    // Helpers end when their standard input closes.
    for (QProcess *helper : findChildren<QProcess *>()) {
        helper->closeWriteChannel();
        helper->waitForFinished(5000);
    }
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
