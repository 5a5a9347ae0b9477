#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The setting logLevel as the threshold of the kiosk's log, numbered as the shell numbers its
// levels: "fatal" 0, "error" 1, "warn" 2, "info" 3, "debug" 4, in any letter case. Any other text
// or none, no settings file among them, gives 3: a panel says what it does and what goes wrong,
// and only asked for writes its every step. The host's lines and the shell's follow the same
// threshold.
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
