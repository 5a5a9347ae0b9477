/* luxemu: the panel's light sensor and backlight, emulated for luxreg under
 * LD_PRELOAD. README.md beside this file describes the scenario format. */
#pragma once

#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/types.h>

/* The daemon's fixed paths, as the panel has them. */
#define SENSOR_BUS_PATH "/dev/i2c-2"
#define STATE_PATH "/tmp/brightness-control-state"
#define BACKLIGHT_PATH "/sys/class/backlight/intel_backlight/brightness"

/* The next definition of a function that this library interposes. */
#define REAL(name)                                                                                 \
    ({                                                                                             \
        static __typeof__(&name) real_;                                                            \
        if (!real_)                                                                                \
            real_ = (__typeof__(&name))dlsym(RTLD_NEXT, #name);                                    \
        real_;                                                                                     \
    })

enum fault {
    FAULT_BUS_MISSING,
    FAULT_SLAVE_BUSY,
    FAULT_WRITE_LOW,
    FAULT_WRITE_HIGH,
    FAULT_READ_LOW,
    FAULT_READ_HIGH,
    FAULT_EMPTY_LOW,
    FAULT_EMPTY_HIGH,
    FAULT_STATE_READONLY,
    FAULT_BACKLIGHT_MISSING,
    FAULT_BACKLIGHT_REFUSE,
    FAULT_COUNT
};

/* scenario.c: the scenario as it stands in the current cycle. */
long emu_cycle(void);
int emu_fault(enum fault fault);
int emu_lux(void);
int emu_real_pause(void);
int emu_stop_due(void);
void emu_next_cycle(void);
const char *emu_state_path(void);
const char *emu_backlight_path(void);

/* sensor.c and files.c: the emulated opens, called for every open of the
 * daemon. Each gives a descriptor, or -1 with errno, or -2 when the path is
 * none of its own. */
int emu_open_bus(const char *path, int flags);
int emu_open_state(const char *path, int flags, mode_t mode);

/* log.c: the event log, one line per event, each led by the cycle number.
 * While events are off only probes and the stop are recorded. */
void emu_log_open(const char *path);
void emu_log_events(int on);
void emu_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
void emu_log_always(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* probe.c: the process's resident memory, descriptors and CPU time. */
void emu_probe(void);
