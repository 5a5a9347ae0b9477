/* The state file and the backlight control file, redirected to the paths in
 * LUXEMU_STATE (or the scenario's state-path) and LUXEMU_BACKLIGHT. The state
 * file is opened with the daemon's own flags. The backlight behaves like
 * sysfs: the value is taken, or refused with EINVAL, when the stream is
 * flushed. */
#include "emulator.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct backlight {
    int fd;
};

/* What the file shows after a refused write: the last value taken. */
static char TAKEN[32];
static size_t TAKEN_LENGTH;

static ssize_t take_value(void *cookie, const char *buffer, size_t size)
{
    struct backlight *backlight = cookie;
    char text[32];
    size_t length = size < sizeof(text) - 1 ? size : sizeof(text) - 1;
    for (size_t i = 0; i < length; i++)
        text[i] = buffer[i] >= '!' && buffer[i] <= '~' ? buffer[i] : '?';
    text[length] = '\0';

    if (emu_fault(FAULT_BACKLIGHT_REFUSE)) {
        emu_log("backlight-refused %s", text);
        REAL(write)(backlight->fd, TAKEN, TAKEN_LENGTH);
        errno = EINVAL;
        return -1;
    }
    ssize_t written = REAL(write)(backlight->fd, buffer, size);
    if (written < 0)
        return -1;
    memcpy(TAKEN, buffer, length);
    TAKEN_LENGTH = length;
    emu_log("backlight %s", text);
    return written;
}

static int release(void *cookie)
{
    struct backlight *backlight = cookie;
    int result = REAL(close)(backlight->fd);
    free(backlight);
    return result;
}

/* Like sysfs: one open, one write, one close for a value. */
static FILE *open_backlight(const char *path, const char *mode)
{
    if (emu_fault(FAULT_BACKLIGHT_MISSING)) {
        emu_log("backlight-missing");
        errno = ENOENT;
        return NULL;
    }
    struct backlight *backlight = malloc(sizeof(*backlight));
    backlight->fd = REAL(open)(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (backlight->fd < 0) {
        free(backlight);
        return NULL;
    }
    cookie_io_functions_t functions = {NULL, take_value, NULL, release};
    FILE *file = fopencookie(backlight, mode, functions);
    if (!file)
        release(backlight);
    return file;
}

int emu_open_state(const char *path, int flags, mode_t mode)
{
    const char *state = emu_state_path();
    if (!state || strcmp(path, STATE_PATH) != 0)
        return -2;
    emu_log("state-open flags 0x%x", (unsigned)flags);
    if (emu_fault(FAULT_STATE_READONLY) && (flags & O_ACCMODE) != O_RDONLY) {
        errno = EACCES;
        return -1;
    }
    return REAL(open)(state, flags, mode);
}

static FILE *open_file(const char *path, const char *mode)
{
    const char *backlight = emu_backlight_path();
    if (backlight && strcmp(path, BACKLIGHT_PATH) == 0)
        return open_backlight(backlight, mode);
    return REAL(fopen)(path, mode);
}

FILE *fopen(const char *path, const char *mode)
{
    return open_file(path, mode);
}

FILE *fopen64(const char *path, const char *mode)
{
    return open_file(path, mode);
}
