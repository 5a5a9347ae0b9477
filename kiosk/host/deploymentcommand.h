#pragma once

#include "repeatedfailure.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

// How long the kiosk's main thread waits for an external command at most.
constexpr int commandWaitMs = 1000;

// One of the deployment's commands, run by name (found through the search path, never through
// a shell) with its standard output as the result. What goes wrong is said as a warning with the
// command's name: it cannot start, it exits with a status other than 0 or is ended by a signal
// (with the first line of its standard error), or it still runs after commandWaitMs. Runs that
// fail in a row are one repeated failure (RepeatedFailure), whatever their outcomes: the 1st,
// 10th, 100th ... failed run is said as a warning, the others at debug. A run that ends with
// status 0 in time ends the row, and after failures that is said at info.
class DeploymentCommand : public QObject
{
    Q_OBJECT

public:
    explicit DeploymentCommand(QObject *parent = nullptr);
    // A command still running is stopped, and that is not said.
    ~DeploymentCommand() override;

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // Starts program with arguments, waits for it to finish for at most commandWaitMs and returns
    // what its standard output holds at that moment, decoded as UTF-8 and untrimmed. A command
    // still running after the wait keeps running; one that cannot start gives an empty result.
    QString run(const QString &program, const QStringList &arguments);
    // Starts program with arguments and returns at once.
    void start(const QString &program, const QStringList &arguments);
    // What the command has printed on its standard output since the last read, without waiting.
    QString takeOutput();

signals:
    // The command has ended or could not start.
    void finished();

private:
    void onStarted();
    void onErrorOccurred(QProcess::ProcessError error);
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onStillRunning();
    void keepFirstErrorLine();
    // Writes an outcome of a failed run, with the standard error's first line; a run counts once
    // in the row of failed runs, and each of its outcomes is written at the level of that run.
    void report(const QString &outcome);

    QProcess m_process;
    QTimer m_deadline;
    QString m_program;
    QByteArray m_firstErrorLine;
    bool m_errorLineComplete = false;
    bool m_late = false;
    bool m_runFailed = false;
    RepeatedFailure m_failedRuns;
};
