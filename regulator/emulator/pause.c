/* The daemon's pause is the cycle boundary: it ends a cycle, and the
 * scenario's lines for the next one apply before usleep returns. */
#include "emulator.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

int usleep(useconds_t microseconds)
{
    int result = 0;
    if (emu_stop_due()) {
        emu_log_always("stop");
        raise(SIGINT);
        errno = EINTR;
        result = -1;
    } else if (emu_real_pause()) {
        result = REAL(usleep)(microseconds);
    }
    emu_next_cycle();
    return result;
}
