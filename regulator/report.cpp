#include "report.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

void report_failure(struct failure_report *report, const char *format, ...)
{
    char line[sizeof(report->line)];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    if (strcmp(line, report->line) == 0)
        return;
    fputs(line, stderr);
    strcpy(report->line, line);
}

void report_recovery(struct failure_report *reports, int count, const char *line)
{
    int stood = 0;
    for (int i = 0; i < count; i++) {
        stood |= reports[i].line[0] != '\0';
        reports[i].line[0] = '\0';
    }
    if (stood)
        fputs(line, stderr);
}
