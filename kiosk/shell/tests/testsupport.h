#pragma once

#include "logcapture.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The QML tests' window on the process, the singleton TestSupport of module KioskTest: the Qt
// log lines written since the last clearLog(), files, environment variables and helper
// processes.
class TestSupport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TestSupport(QObject *parent = nullptr);
    ~TestSupport() override;

    // Lines written before a test's first call of one of these may be missing: call clearLog()
    // first.
    Q_INVOKABLE QStringList logLines();
    Q_INVOKABLE void clearLog();
    // The shell log lines of the caller tags that begin with tag
    // ("main::framework.setBrightness()", "ShellHealth::"), each from its level letter on
    // ("D - Value: 80").
    Q_INVOKABLE QStringList shellLines(const QString &tag);
    // The file's content as UTF-8 text; empty when it cannot be read.
    Q_INVOKABLE QString readFile(const QString &path) const;
    // Replaces the file's content with text in UTF-8; false when it cannot be written.
    Q_INVOKABLE bool writeFile(const QString &path, const QString &text) const;
    Q_INVOKABLE QString env(const QString &name) const;
    // Starts a helper process (a test server) that runs until the test process ends, waits up
    // to 10 s for the first line of its standard output and returns that line, trimmed; empty
    // when the helper prints none. The helper is to end when its standard input closes.
    Q_INVOKABLE QString startHelper(const QString &program, const QStringList &arguments);
    // Starts the web server of the test pages beside these tests (tests/support/page-server.js)
    // and returns the addresses it prints.
    Q_INVOKABLE QVariantMap startPageServer();
    // A new empty folder for a web profile, under cacheRoot.
    Q_INVOKABLE QString newCacheDirectory() const;

    // Where newCacheDirectory() makes its folders; the test process removes it once the web
    // engine, which writes a profile's folder until it ends, has ended.
    static QString cacheRoot;

private:
    LogCapture m_log;
};
