#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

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

// Whether a character of text from outside must not reach a line as it is: the controls (C0, DEL
// and C1), which end a line or steer a terminal, and the format characters and the line and
// paragraph separators (U+202E, U+200B, U+2028), which reorder, hide or break what a reader sees.
bool isControlOrFormat(char32_t character);

// Text from outside (a path, a command's error output, a certificate's subject, a page's console
// line) as one log line can carry it, so that it can neither end the line nor forge another: each
// control or format character escaped, as "\n", "\r", "\t", or by its code in lower case hex:
// "\xhh" up to U+00FF, "\uhhhh" up to U+FFFF, "\Uhhhhhhhh" beyond.
QString escapedForLog(const QString &text);

// escapedForLog for the shell's documents and scripts, which know it as the singleton LogText of
// module "Application": the shell's log lines escape their text by the host's one rule.
class LogText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString escaped(const QString &text) const { return escapedForLog(text); }
};
