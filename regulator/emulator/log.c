#include "emulator.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

static int LOG_FD = -1;

void emu_log_open(const char *path)
{
    LOG_FD = REAL(open)(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (LOG_FD < 0)
        perror("luxemu: event log");
}

void emu_log(const char *format, ...)
{
    if (LOG_FD < 0)
        return;
    char line[256];
    int length = snprintf(line, sizeof(line), "%ld ", emu_cycle());
    va_list arguments;
    va_start(arguments, format);
    length += vsnprintf(line + length, sizeof(line) - length - 1, format, arguments);
    va_end(arguments);
    if (length > (int)sizeof(line) - 2)
        length = sizeof(line) - 2;
    line[length++] = '\n';
    REAL(write)(LOG_FD, line, length);
}
