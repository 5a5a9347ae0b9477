#pragma once

#define SENSOR_BUS 2
#define SENSOR_ADDRESS 0x29
#define SENSOR_LOW_REGISTER 0x8C
#define SENSOR_HIGH_REGISTER 0x8D

// Opens /dev/i2c-<bus> read-write. Gives the descriptor, or a negative value
// after the message.
int open_sensor_bus(int bus);

// Binds the bus descriptor to the sensor's slave address. Gives a negative
// value after the message on failure.
int select_sensor(int bus_fd, int address);

// Reads the 16-bit measurement, low byte first. Gives 0, or -1 when either
// register read failed; *measurement is then left as it was. A register
// number the sensor does not take is reported once until the sensor answers
// again, which is reported too.
int read_sensor_measurement(int bus_fd, int *measurement);

void close_sensor_bus(int bus_fd);
