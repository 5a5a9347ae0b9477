#pragma once

#define BACKLIGHT_PATH "/sys/class/backlight/intel_backlight/brightness"

// Writes the raw value to the backlight control file. Gives 0, or -1 when the
// kernel did not take it. A failure is reported once until the backlight takes
// a value again, which is reported too.
int write_backlight(unsigned raw_value);
