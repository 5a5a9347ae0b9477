#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The setting logLevel as the threshold of the kiosk's log, numbered as the shell numbers its
// levels: "fatal" 0, "error" 1, "warn" 2, "info" 3, "debug" 4, in any letter case; 4 for any other
// text or none. The host's lines and the shell's follow the same threshold.
int logThresholdFromSetting(const QString &logLevel);

// logThresholdFromSetting for the documents, so that the level names have this one home: known
// to them as the singleton LogThreshold in module "Application".
class LogThreshold : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE int fromSetting(const QString &logLevel) const
    {
        return logThresholdFromSetting(logLevel);
    }
};
