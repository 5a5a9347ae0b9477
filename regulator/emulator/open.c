/* Every open of the daemon passes here: the sensor bus (sensor.c) and the
 * state file (files.c) are emulated, anything else opens as it stands. */
#include "emulator.h"

#include <fcntl.h>
#include <stdarg.h>

#define OPEN_WRAPPER(name, ...)                                                                    \
    int name(__VA_ARGS__ const char *path, int flags, ...)                                         \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        mode_t mode = va_arg(arguments, mode_t);                                                   \
        va_end(arguments);                                                                         \
        int fd = emu_open_bus(path, flags);                                                        \
        if (fd == -2)                                                                              \
            fd = emu_open_state(path, flags, mode);                                                \
        if (fd != -2)                                                                              \
            return fd;                                                                             \
        return REAL(name)(OPEN_ARGUMENTS_##name path, flags, mode);                                \
    }
#define OPEN_ARGUMENTS_open
#define OPEN_ARGUMENTS_open64
#define OPEN_ARGUMENTS_openat dirfd,
#define OPEN_ARGUMENTS_openat64 dirfd,
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)
OPEN_WRAPPER(openat, int dirfd, )
OPEN_WRAPPER(openat64, int dirfd, )
