#pragma once

#define SAMPLE_WINDOW_SIZE 10

// Empties the sample window: all slots and the average 0, no outlier pending.
void reset_sample_window(void);

// Feeds a clamped measurement through the ten-slot window with outlier
// rejection and gives the window average.
int filter_measurement(int value);
