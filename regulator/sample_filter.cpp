#include "sample_filter.h"

#include "params.h"

#include <stdlib.h>

// Slot 0 is the newest accepted measurement, the last slot the oldest.
static int SAMPLE_WINDOW[SAMPLE_WINDOW_SIZE];
static int WINDOW_AVERAGE;
// The most recently rejected measurement, while OUTLIER_PENDING is set. Any
// value may be pending, 0 included: darkness must be able to confirm itself.
static int PENDING_OUTLIER;
static int OUTLIER_PENDING;

void reset_sample_window(void)
{
    for (int slot = 0; slot < SAMPLE_WINDOW_SIZE; slot++)
        SAMPLE_WINDOW[slot] = 0;
    WINDOW_AVERAGE = 0;
    OUTLIER_PENDING = 0;
}

int filter_measurement(int value)
{
    // Outliers are judged only against a full window with a non-zero average.
    // A jump beyond MI enters the window only when a second measurement
    // confirms it, that is lies within MI of the rejected one.
    if (SAMPLE_WINDOW[SAMPLE_WINDOW_SIZE - 1] != 0 && WINDOW_AVERAGE != 0) {
        int confirmed = OUTLIER_PENDING && abs(PENDING_OUTLIER - value) <= INV_MEASUREMENT;
        if (!confirmed && abs(WINDOW_AVERAGE - value) > INV_MEASUREMENT) {
            PENDING_OUTLIER = value;
            OUTLIER_PENDING = 1;
            return WINDOW_AVERAGE;
        }
    }

    int sum = 0;
    for (int slot = SAMPLE_WINDOW_SIZE - 1; slot > 0; slot--) {
        SAMPLE_WINDOW[slot] = SAMPLE_WINDOW[slot - 1];
        sum += SAMPLE_WINDOW[slot];
    }
    SAMPLE_WINDOW[0] = value;
    sum += value;
    WINDOW_AVERAGE = sum / SAMPLE_WINDOW_SIZE;
    OUTLIER_PENDING = 0;
    return WINDOW_AVERAGE;
}
