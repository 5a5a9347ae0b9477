#pragma once

#define BACKLIGHT_PATH "/sys/class/backlight/intel_backlight/brightness"

// Writes the raw value to the backlight control file. Gives 0, or -1 after
// the message when the kernel did not take it.
int write_backlight(unsigned raw_value);
