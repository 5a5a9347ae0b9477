#pragma once

#define BACKLIGHT_PATH "/sys/class/backlight/intel_backlight/brightness"

// Writes the raw value to the backlight control file. Gives 0, or -1 when the
// kernel did not take it. A file that does not open is reported every time, a
// refused value once, until a write succeeds or another value is refused.
int write_backlight(unsigned raw_value);
