#include "loglevel.h"

#include <QStringList>

int logThresholdFromSetting(const QString &logLevel)
{
    const QStringList names{"fatal", "error", "warn", "info", "debug"};
    const int threshold = names.indexOf(logLevel.toLower());
    return threshold < 0 ? names.indexOf(QStringLiteral("info")) : threshold;
}
