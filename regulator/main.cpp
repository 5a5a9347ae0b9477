// luxreg: drives the display backlight every 10 ms from the user's state file
// and, while automatic adjustment is on, the I2C light sensor.

#include "light_sensor.h"
#include "params.h"
#include "regulation.h"
#include "state_file.h"

#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#define CYCLE_PAUSE_US 10000

static volatile sig_atomic_t RUNNING = 1;

static void stop_running(int)
{
    RUNNING = 0;
}

static void run_cycle(int bus_fd)
{
    // A failed read keeps the previous state, which the cycle goes on with.
    read_user_state();

    if (!STATE_SCREEN_ENABLED) {
        set_backlight(0.0);
    } else if (!STATE_AUTO) {
        set_backlight(STATE_FRACTION);
    } else {
        // After a failed transfer there is no measurement, and the backlight
        // keeps its value until the sensor answers again.
        int measurement;
        if (read_sensor_measurement(bus_fd, &measurement) == 0)
            process_measurement(measurement);
    }
}

int main(int argc, char **argv)
{
    // Traces reach a journal or a pipe line by line, in step with the errors on stderr.
    setvbuf(stdout, NULL, _IOLBF, 0);
    if (parse_command_line(argc, argv) < 0)
        return 1;
    if (check_parameters() < 0)
        return 1;
    reset_regulation();

    int bus_fd = open_sensor_bus(SENSOR_BUS);
    if (bus_fd < 0)
        return 1;
    if (select_sensor(bus_fd, SENSOR_ADDRESS) < 0)
        return 1;

    // signal() keeps the handler installed and restarts interrupted calls;
    // only the pause ends early, so a stop during the pause is immediate.
    signal(SIGINT, stop_running);
    while (RUNNING) {
        run_cycle(bus_fd);
        usleep(CYCLE_PAUSE_US);
    }

    close_sensor_bus(bus_fd);
    return 0;
}
