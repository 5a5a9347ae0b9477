#pragma once

#include <QLoggingCategory>
#include <QString>

// The host's own log lines, apart from Qt's and the documents' ("kiosk: " in front of each).
Q_DECLARE_LOGGING_CATEGORY(lcHost)

// The host's lines follow the setting logLevel as the shell's lines do (logThresholdFromSetting):
// "info", any other value and none drop the host's debug lines, "warn", "error" and "fatal" its
// information lines too. Its warnings, which say what is wrong, always show, and so do the lines
// of Qt and its script engine.
// Until the settings are read the host's lines are held back, so that the first ones follow the
// setting as well.
void holdHostLogLines();
void applyHostLogLevel(const QString &logLevel);

// Text from outside (a path, a command's error output, a certificate's subject) as one log line
// can carry it: line ends, the other C0 controls, DEL and the C1 controls escaped, "\n", "\r",
// "\t" and "\xhh" (lower case hex) for the rest, so that it can neither end the line nor forge
// another.
QString escapedForLog(const QString &text);
