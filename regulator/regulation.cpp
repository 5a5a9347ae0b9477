#include "regulation.h"

#include "backlight.h"
#include "params.h"
#include "sample_filter.h"
#include "state_file.h"

#include <limits.h>
#include <stdio.h>

double CURRENT_BRIGHTNESS = 1.0;

void reset_regulation(void)
{
    CURRENT_BRIGHTNESS = 1.0;
    reset_sample_window();
}

int clamp_measurement(int measurement)
{
    int value = measurement < MAX_MEASUREMENT ? measurement : MAX_MEASUREMENT;
    return value < MIN_MEASUREMENT ? MIN_MEASUREMENT : value;
}

double target_brightness(double normalised)
{
    return SENSOR_IMPACT * STATE_FRACTION * normalised + (1.0 - SENSOR_IMPACT) * STATE_FRACTION;
}

void process_measurement(int measurement)
{
    int average = filter_measurement(clamp_measurement(measurement));
    // MM is not taken off the average: the span only scales it.
    double normalised = (double)average / (double)(MAX_MEASUREMENT - MIN_MEASUREMENT);
    if (LUXREG_DEBUG)
        printf("Measurement: %d  Average: %d %f\n", measurement, average, normalised);
    set_backlight(target_brightness(normalised));
}

double limit_step(double current, double target)
{
    if (LUXREG_DEBUG)
        printf("CurrentBrightness: %f  Brightness: %f\n", current, target);
    double diff = current - target;
    double step = diff > MAX_BRIGHTNESS_ADJ ? MAX_BRIGHTNESS_ADJ : diff;
    if (-MAX_BRIGHTNESS_ADJ > step)
        step = -MAX_BRIGHTNESS_ADJ;
    double brightness = current - step;
    if (LUXREG_DEBUG)
        printf("Diff: %f  CalcBrightness: %f\n", diff, brightness);
    return brightness;
}

unsigned raw_backlight_value(double brightness)
{
    double raw = (double)(MAX_BRIGHTNESS - MIN_BRIGHTNESS) * brightness + (double)MIN_BRIGHTNESS;
    // A brightness still below zero on its way up from a negative target is as dark as the
    // backlight goes; a negative value would reach the file as a huge unsigned one. The upper
    // bound only keeps the conversion defined.
    if (raw <= 0.0)
        return 0;
    if (raw >= (double)UINT_MAX)
        return UINT_MAX;
    return (unsigned)raw;
}

void set_backlight(double target)
{
    // A target that is not a number never equals, and is driven like 0.0.
    if (target == CURRENT_BRIGHTNESS)
        return;

    double brightness = target;
    unsigned raw_value = 0;
    // Switching off, or any target at or below zero, goes straight to 0.
    if (target > 0.0) {
        brightness = limit_step(CURRENT_BRIGHTNESS, target);
        raw_value = raw_backlight_value(brightness);
    }
    // Only a value the backlight took moves the current brightness, so a
    // failed write is tried again from the same place in the next cycle.
    if (write_backlight(raw_value) == 0)
        CURRENT_BRIGHTNESS = brightness;
}
