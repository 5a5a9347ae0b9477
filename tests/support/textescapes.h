#pragma once

#include <QList>
#include <QString>

// One case of text-escapes.json, the table of how the kiosk writes text from outside, which the
// host's tests and the shell's read alike.
struct TextEscapeCase {
    QString name;
    QString text;
    // As a log line carries it.
    QString logged;
    // As the service status carries it.
    QString status;
};

// The table's cases; none when the file cannot be read, which the caller is to check.
QList<TextEscapeCase> textEscapeCases();
