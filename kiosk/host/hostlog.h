#pragma once

#include <QString>

// The host's own log lines (Qt's default category) follow the setting logLevel as the shell's
// lines do: "info" drops the host's debug lines, "warn" its information lines too, and so on; any
// other value, or none, keeps every line. Until the settings are read the host's lines are held
// back, so that the first ones follow the setting as well.
void holdHostLogLines();
void applyHostLogLevel(const QString &logLevel);
