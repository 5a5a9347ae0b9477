/* The daemon's pause is the cycle boundary: it ends a cycle, and the
 * scenario's lines for the next one apply before usleep returns. */
#include "emulator.h"

#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

int usleep(useconds_t microseconds)
{
    int result = 0;
    if (emu_stop_due()) {
        emu_log("stop");
        raise(SIGINT);
        errno = EINTR;
        result = -1;
    } else if (emu_real_pause()) {
        result = REAL(usleep)(microseconds);
    } else {
        /* Ends at once, yet still one system call like the real pause. */
        struct timespec none = {0, 0};
        nanosleep(&none, NULL);
    }
    emu_next_cycle();
    return result;
}
