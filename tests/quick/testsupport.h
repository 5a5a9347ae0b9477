#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The QML tests' window on the process, published to them as testSupport: the Qt log lines
// written since the last clearLog(), files and environment variables.
class TestSupport : public QObject
{
    Q_OBJECT

public:
    explicit TestSupport(QObject *parent = nullptr);
    ~TestSupport() override;

    Q_INVOKABLE QStringList logLines() const;
    Q_INVOKABLE void clearLog();
    // The file's content as UTF-8 text; empty when it cannot be read.
    Q_INVOKABLE QString readFile(const QString &path) const;
    Q_INVOKABLE QString env(const QString &name) const;

private:
    void startCapture() const;
    static void captureMessage(QtMsgType type, const QMessageLogContext &context,
                               const QString &message);

    QStringList m_logLines;
};
