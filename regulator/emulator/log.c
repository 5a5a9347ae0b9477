#include "emulator.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

static int LOG_FD = -1;
static int EVENTS = 1;

void emu_log_events(int on)
{
    EVENTS = on;
}

void emu_log_open(const char *path)
{
    LOG_FD = REAL(open)(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (LOG_FD < 0)
        perror("luxemu: event log");
}

static void write_line(const char *format, va_list arguments)
{
    char line[256];
    int length = snprintf(line, sizeof(line), "%ld ", emu_cycle());
    length += vsnprintf(line + length, sizeof(line) - length - 1, format, arguments);
    if (length > (int)sizeof(line) - 2)
        length = sizeof(line) - 2;
    line[length++] = '\n';
    REAL(write)(LOG_FD, line, length);
}

void emu_log(const char *format, ...)
{
    if (LOG_FD < 0 || !EVENTS)
        return;
    va_list arguments;
    va_start(arguments, format);
    write_line(format, arguments);
    va_end(arguments);
}

void emu_log_always(const char *format, ...)
{
    if (LOG_FD < 0)
        return;
    va_list arguments;
    va_start(arguments, format);
    write_line(format, arguments);
    va_end(arguments);
}
