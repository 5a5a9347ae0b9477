#include "params.h"

#include <stdio.h>
#include <stdlib.h>

int MIN_MEASUREMENT = 0;
int MAX_MEASUREMENT = 2000;
int INV_MEASUREMENT = 200;
int MIN_BRIGHTNESS = 10;
int MAX_BRIGHTNESS = 5000;
double MAX_BRIGHTNESS_ADJ = 0.0;
double SENSOR_IMPACT = 1.0;
int DEBUG = 0;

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
    DEBUG = argc == 9;

    if (DEBUG) {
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

int check_measurement_span(void)
{
    // The window average is normalised by MX - MM: a span of zero or less
    // would give an infinite, undefined or inverted brightness.
    if (MAX_MEASUREMENT > MIN_MEASUREMENT)
        return 0;
    fprintf(stderr, "Invalid arguments: MX (%d) must be greater than MM (%d).\n", MAX_MEASUREMENT,
            MIN_MEASUREMENT);
    return -1;
}
