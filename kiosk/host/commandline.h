#pragma once

#include <QString>

#include <optional>

// The kiosk's version, the project's (the packages carry the same).
QString kioskVersion();

// Answers --help (-h) and --version (-v) anywhere on the command line on standard output, before
// any window or display is needed; returns the exit status then, nothing for an ordinary start.
std::optional<int> answerInformationalOptions(int argc, char *argv[]);
