#include "testsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

QString TestSupport::cacheRoot;

TestSupport::TestSupport(QObject *parent) : QObject(parent) {}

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

QStringList TestSupport::shellLines(const QString &tag)
{
    const QString tagStart = QStringLiteral(" - ") + tag;
    const QString levelStart = QStringLiteral(" - * - ");
    QStringList lines;
    for (const QString &line : logLines()) {
        const qsizetype at = line.indexOf(tagStart);
        const qsizetype level = at == -1 ? -1 : line.indexOf(levelStart, at + tagStart.size());
        if (level != -1)
            lines.append(line.mid(level + levelStart.size()));
    }
    return lines;
}

QString TestSupport::readFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool TestSupport::writeFile(const QString &path, const QString &text) const
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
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

QVariantMap TestSupport::startPageServer()
{
    const QString addresses =
        startHelper(QStringLiteral(KIOSK_NODE),
                    {QStringLiteral(KIOSK_PAGE_SERVER), QStringLiteral(KIOSK_TEST_PAGES)});
    return QJsonDocument::fromJson(addresses.toUtf8()).toVariant().toMap();
}

QString TestSupport::newCacheDirectory() const
{
    QTemporaryDir directory(cacheRoot + QStringLiteral("/cache-XXXXXX"));
    directory.setAutoRemove(false);
    return directory.path();
}
