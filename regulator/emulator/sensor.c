/* /dev/i2c-2 with the light sensor at 0x29: the register pointer is set by a
 * two-byte write, a read gives the pointed register's byte of the light
 * level (0x8C low, 0x8D high). Every transfer still makes one system call on
 * /dev/null, so that system call counts stay those of the panel. */
#include "emulator.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#define SENSOR_ADDRESS 0x29
#define I2C_SLAVE_REQUEST 0x0703
#define I2C_SLAVE_FORCE_REQUEST 0x0706

static int BUS_FD = -1;
static long SLAVE = -1;
static unsigned REGISTER;

static int register_byte(unsigned reg)
{
    if (reg == 0x8C)
        return emu_lux() & 0xFF;
    if (reg == 0x8D)
        return emu_lux() >> 8 & 0xFF;
    return 0;
}

int emu_open_bus(const char *path, int flags)
{
    if (strncmp(path, "/dev/i2c-", 9) != 0)
        return -2;
    emu_log("i2c-open %s flags 0x%x", path, (unsigned)flags);
    if (strcmp(path, SENSOR_BUS_PATH) != 0 || emu_fault(FAULT_BUS_MISSING)) {
        errno = ENOENT;
        return -1;
    }
    BUS_FD = REAL(open)("/dev/null", O_RDWR);
    SLAVE = -1;
    return BUS_FD;
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    if (fd < 0 || fd != BUS_FD)
        return REAL(ioctl)(fd, request, argument);

    long address = (long)argument;
    emu_log("i2c-ioctl 0x%04lx 0x%02lx", request, address);
    if (request != I2C_SLAVE_REQUEST && request != I2C_SLAVE_FORCE_REQUEST) {
        errno = ENOTTY;
        return -1;
    }
    if (emu_fault(FAULT_SLAVE_BUSY) && request == I2C_SLAVE_REQUEST) {
        errno = EBUSY;
        return -1;
    }
    SLAVE = address;
    return 0;
}

ssize_t write(int fd, const void *buffer, size_t count)
{
    if (fd < 0 || fd != BUS_FD)
        return REAL(write)(fd, buffer, count);

    const unsigned char *bytes = buffer;
    unsigned reg = count >= 2 ? bytes[0] | bytes[1] << 8 : count == 1 ? bytes[0] : 0;
    int refused = SLAVE != SENSOR_ADDRESS || count != 2 ||
                  (reg == 0x8C && emu_fault(FAULT_WRITE_LOW)) ||
                  (reg == 0x8D && emu_fault(FAULT_WRITE_HIGH));
    emu_log("i2c-write %zu %04x%s", count, reg, refused ? " failed" : "");
    if (refused) {
        errno = ENXIO;
        return -1;
    }
    REAL(write)(fd, buffer, count);
    REGISTER = reg;
    return count;
}

ssize_t read(int fd, void *buffer, size_t count)
{
    if (fd < 0 || fd != BUS_FD)
        return REAL(read)(fd, buffer, count);

    int low = REGISTER == 0x8C;
    int high = REGISTER == 0x8D;
    if (SLAVE != SENSOR_ADDRESS || (low && emu_fault(FAULT_READ_LOW)) ||
        (high && emu_fault(FAULT_READ_HIGH))) {
        emu_log("i2c-read %zu %04x failed", count, REGISTER);
        errno = EIO;
        return -1;
    }
    REAL(read)(fd, buffer, count);
    if ((low && emu_fault(FAULT_EMPTY_LOW)) || (high && emu_fault(FAULT_EMPTY_HIGH))) {
        emu_log("i2c-read %zu %04x empty", count, REGISTER);
        return 0;
    }
    unsigned char *bytes = buffer;
    for (size_t i = 0; i < count; i++)
        bytes[i] = register_byte(REGISTER + i);
    emu_log("i2c-read %zu %04x %02x", count, REGISTER, count ? bytes[0] : 0);
    return count;
}

int close(int fd)
{
    if (fd >= 0 && fd == BUS_FD) {
        emu_log("i2c-close");
        BUS_FD = -1;
    }
    return REAL(close)(fd);
}
