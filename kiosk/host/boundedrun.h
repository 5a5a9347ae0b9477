#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// How long the kiosk's main thread waits for an external command at most.
constexpr int commandWaitMs = 1000;

// Starts program with arguments on process (found through the search path, never through a
// shell), waits for it to finish for at most commandWaitMs and returns what its standard output
// holds at that moment, decoded as UTF-8 and untrimmed. A command still running after the wait
// keeps running; a command that cannot start gives an empty result.
QString runBounded(QProcess &process, const QString &program, const QStringList &arguments);

// Waits for the command running on process as runBounded does and returns what its standard
// output holds at that moment.
QString collectBounded(QProcess &process);
