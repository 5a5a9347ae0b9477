#include "boundedrun.h"

QString runBounded(QProcess &process, const QString &program, const QStringList &arguments)
{
    // Opened for writing too, although nothing is ever written to the command's input.
    process.start(program, arguments, QIODevice::ReadWrite);
    return collectBounded(process);
}

QString collectBounded(QProcess &process)
{
    process.waitForFinished(commandWaitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}
