#pragma once

// A failure inside the cycle is met again by every cycle that retries it, a
// hundred times a second. Each source of failures therefore writes its line on
// standard error when a failure begins or becomes another, stays silent while
// the same failure lasts, and writes one line when it ends.
struct failure_report {
    char line[128]; // the failure line last written, "" while none stands
};

// Writes the failure's line unless it is the one that already stands.
void report_failure(struct failure_report *report, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Ends the failures standing in the given reports of one source, and writes
// the recovery line once if any stood.
void report_recovery(struct failure_report *reports, int count, const char *line);
