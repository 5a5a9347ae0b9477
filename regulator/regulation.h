#pragma once

// Brightness fraction of the last value the backlight took; 1.0 is the
// brightness that MAX_BRIGHTNESS gives.
extern double CURRENT_BRIGHTNESS;

// Current brightness 1.0 and an empty sample window.
void reset_regulation(void);

// Automatic branch: clamp, filter and normalise the sensor measurement,
// combine it with the state fraction and drive the backlight toward it.
void process_measurement(int measurement);

// Manual and screen-off branches: drive the backlight toward the target
// brightness fraction, by at most MAX_BRIGHTNESS_ADJ per cycle.
void set_backlight(double target);

// The steps of the above, one by one.
int clamp_measurement(int measurement);
double target_brightness(double normalised);
double limit_step(double current, double target);
unsigned raw_backlight_value(double brightness);
