#pragma once

#include "logcapture.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The QML tests' window on the process, published to them as testSupport: the Qt log lines
// written since the last clearLog(), files, environment variables and helper processes.
class TestSupport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TestSupport() override;

    // Lines written before a test's first call of either may be missing: call clearLog() first.
    Q_INVOKABLE QStringList logLines();
    Q_INVOKABLE void clearLog();
    // The file's content as UTF-8 text; empty when it cannot be read.
    Q_INVOKABLE QString readFile(const QString &path) const;
    Q_INVOKABLE QString env(const QString &name) const;
    // Starts a helper process (a test server) that runs until the test process ends, waits up
    // to 10 s for the first line of its standard output and returns that line, trimmed; empty
    // when the helper prints none. The helper is to end when its standard input closes.
    Q_INVOKABLE QString startHelper(const QString &program, const QStringList &arguments);

private:
    LogCapture m_log;
};
