#pragma once

#include "logcapture.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The QML tests' window on the process, published to them as testSupport: the Qt log lines
// written since the last clearLog(), files and environment variables.
class TestSupport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Lines written before a test's first call of either may be missing: call clearLog() first.
    Q_INVOKABLE QStringList logLines();
    Q_INVOKABLE void clearLog();
    // The file's content as UTF-8 text; empty when it cannot be read.
    Q_INVOKABLE QString readFile(const QString &path) const;
    Q_INVOKABLE QString env(const QString &name) const;

private:
    LogCapture m_log;
};
