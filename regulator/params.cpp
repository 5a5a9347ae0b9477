#include "params.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

int MIN_MEASUREMENT = 0;
int MAX_MEASUREMENT = 2000;
int INV_MEASUREMENT = 200;
int MIN_BRIGHTNESS = 10;
int MAX_BRIGHTNESS = 5000;
double MAX_BRIGHTNESS_ADJ = 0.0;
double SENSOR_IMPACT = 1.0;
int LUXREG_DEBUG = 0;

// The largest magnitude of MM and MX: the filter sums ten measurements in an int.
#define MEASUREMENT_LIMIT (INT_MAX / 10)

static void print_usage(void)
{
    puts("Invalid arguments.\n");
    puts("Use as: luxreg MM MX\t  MI  BM BX   BA SI");
    puts("Use as: luxreg 0  2000 200 10 5000 1.0 1.0");
    puts("\nArguments:");
    puts("MM: Sensor minimum measurement value");
    puts("MX: Sensor maximum measurement value");
    puts("MI: Sensor maximum deviation value to detect invalid measurements");
    puts("BM: Minimum backlight brightness value");
    puts("BX: Maximum backlight brightness value");
    puts("BA: Maximum backlight brightness adjust value per 10ms, 0.0 to 1.0");
    puts("SI: Impact of sensor measurement on backlight, value 0.0 to 1.0");
}

int parse_command_line(int argc, char **argv)
{
    // An empty argument vector, without even a program name, keeps the defaults.
    if (argc == 0)
        return 0;
    if (argc != 8 && argc != 9) {
        print_usage();
        return -1;
    }

    MIN_MEASUREMENT = atoi(argv[1]);
    MAX_MEASUREMENT = atoi(argv[2]);
    INV_MEASUREMENT = atoi(argv[3]);
    MIN_BRIGHTNESS = atoi(argv[4]);
    MAX_BRIGHTNESS = atoi(argv[5]);
    MAX_BRIGHTNESS_ADJ = atof(argv[6]);
    SENSOR_IMPACT = atof(argv[7]);
    // Any eighth argument, whatever it says, switches the traces on.
    LUXREG_DEBUG = argc == 9;

    if (LUXREG_DEBUG) {
        printf("Read: MIN_MEASUREMENT %d\n", MIN_MEASUREMENT);
        printf("Read: MAX_MEASUREMENT %d\n", MAX_MEASUREMENT);
        printf("Read: INV_MEASUREMENT %d\n", INV_MEASUREMENT);
        printf("Read: MIN_BRIGHTNESS %d\n", MIN_BRIGHTNESS);
        printf("Read: MAX_BRIGHTNESS %d\n", MAX_BRIGHTNESS);
        printf("Read: MAX_BRIGHTNESS_ADJ %f\n", MAX_BRIGHTNESS_ADJ);
        printf("Read: SENSOR_IMPACT %f\n", SENSOR_IMPACT);
    }
    return 0;
}

// The regulation computes in int and double; each rule below keeps that
// arithmetic defined and meaningful.
int check_parameters(void)
{
    int valid = 1;
    // The window average is normalised by MX - MM: a span of zero or less
    // would give an infinite, undefined or inverted brightness.
    if (MAX_MEASUREMENT <= MIN_MEASUREMENT) {
        fprintf(stderr, "Invalid arguments: MX (%d) must be greater than MM (%d).\n",
                MAX_MEASUREMENT, MIN_MEASUREMENT);
        valid = 0;
    }
    // The filter sums ten measurements clamped to MM..MX, and the window starts
    // with zeros: ten times either bound must fit in an int. The span MX - MM
    // then fits as well.
    if (MIN_MEASUREMENT < -MEASUREMENT_LIMIT || MAX_MEASUREMENT > MEASUREMENT_LIMIT) {
        fprintf(stderr, "Invalid arguments: MM (%d) and MX (%d) must lie within -%d to %d.\n",
                MIN_MEASUREMENT, MAX_MEASUREMENT, MEASUREMENT_LIMIT, MEASUREMENT_LIMIT);
        valid = 0;
    }
    long long backlight_span = (long long)MAX_BRIGHTNESS - MIN_BRIGHTNESS;
    if (backlight_span < INT_MIN || backlight_span > INT_MAX) {
        fprintf(stderr, "Invalid arguments: BX - BM (%lld) must lie within %d to %d.\n",
                backlight_span, INT_MIN, INT_MAX);
        valid = 0;
    }
    // BA limits the step of the brightness fraction: below 0.0 the limit drives
    // the brightness away from its target, and 1.0 already goes from dark to
    // full brightness in one cycle. The comparisons also refuse a NaN.
    if (!(MAX_BRIGHTNESS_ADJ >= 0.0 && MAX_BRIGHTNESS_ADJ <= 1.0)) {
        fprintf(stderr, "Invalid arguments: BA (%f) must lie within 0.0 to 1.0.\n",
                MAX_BRIGHTNESS_ADJ);
        valid = 0;
    }
    // The target weighs the sensor against the user's brightness; outside
    // 0.0 to 1.0 it would extrapolate, beyond any brightness asked for.
    if (!(SENSOR_IMPACT >= 0.0 && SENSOR_IMPACT <= 1.0)) {
        fprintf(stderr, "Invalid arguments: SI (%f) must lie within 0.0 to 1.0.\n", SENSOR_IMPACT);
        valid = 0;
    }
    return valid ? 0 : -1;
}
