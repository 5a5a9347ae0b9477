#include "light_sensor.h"

#include "report.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

int open_sensor_bus(int bus)
{
    char path[64];
    snprintf(path, sizeof(path), "%s%d", "/dev/i2c-", bus);
    int bus_fd = open(path, O_RDWR);
    if (bus_fd < 0)
        perror("Failed to open the i2c bus");
    return bus_fd;
}

int select_sensor(int bus_fd, int address)
{
    // The plain request, not I2C_SLAVE_FORCE: never take an address that a
    // kernel driver holds.
    int result = ioctl(bus_fd, I2C_SLAVE, address);
    if (result < 0)
        fputs("Failed to acquire bus access and/or talk to slave.\n", stderr);
    return result;
}

// The failed register-number writes of the low and the high register.
static struct failure_report WRITE_FAILURES[2];

// Writes the register number, then reads length bytes. Gives the byte count
// read, or a negative value.
static int read_register(int bus_fd, uint16_t reg, uint8_t *buffer, size_t length,
                         struct failure_report *write_failure)
{
    // Register number and data travel in two transfers of their own.
    uint8_t command[2] = {(uint8_t)(reg & 0xFF), (uint8_t)(reg >> 8)};
    int written = write(bus_fd, command, sizeof(command));
    if (written < 0) {
        report_failure(write_failure, "Failed to write [0x%02x 0x%02x] (reg: %04x).\n", command[0],
                       command[1], reg);
        return written;
    }
    return read(bus_fd, buffer, length);
}

int read_sensor_measurement(int bus_fd, int *measurement)
{
    uint8_t low = 0;
    uint8_t high = 0;
    // Both registers are always tried, so that every failed transfer is
    // reported, but a measurement is formed only from two bytes that this
    // cycle really read: a stale byte would be the other register's, or 0,
    // which darkens the screen.
    int low_count = read_register(bus_fd, SENSOR_LOW_REGISTER, &low, 1, &WRITE_FAILURES[0]);
    int high_count = read_register(bus_fd, SENSOR_HIGH_REGISTER, &high, 1, &WRITE_FAILURES[1]);
    if (low_count != 1 || high_count != 1)
        return -1;
    report_recovery(WRITE_FAILURES, sizeof(WRITE_FAILURES) / sizeof(*WRITE_FAILURES),
                    "Sensor answers again.\n");
    *measurement = high << 8 | low;
    return 0;
}

void close_sensor_bus(int bus_fd)
{
    close(bus_fd);
}
