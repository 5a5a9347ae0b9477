#include "sample_filter.h"

#include "params.h"

#include <stdlib.h>

// Slot 0 is the newest accepted measurement, the last slot the oldest.
static int SAMPLE_WINDOW[SAMPLE_WINDOW_SIZE];
static int WINDOW_AVERAGE;
// The most recently rejected measurement, 0 when there is none.
static int PENDING_OUTLIER;

void reset_sample_window(void)
{
    for (int slot = 0; slot < SAMPLE_WINDOW_SIZE; slot++)
        SAMPLE_WINDOW[slot] = 0;
    WINDOW_AVERAGE = 0;
    PENDING_OUTLIER = 0;
}

int filter_measurement(int value)
{
    // Outliers are judged only against a full window with a non-zero average.
    // A jump beyond MI enters the window only when a second measurement
    // confirms it, that is lies within MI of the rejected one.
    if (SAMPLE_WINDOW[SAMPLE_WINDOW_SIZE - 1] != 0 && WINDOW_AVERAGE != 0) {
        int confirmed = PENDING_OUTLIER > 0 && abs(PENDING_OUTLIER - value) <= INV_MEASUREMENT;
        if (!confirmed && abs(WINDOW_AVERAGE - value) > INV_MEASUREMENT) {
            PENDING_OUTLIER = value;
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
    PENDING_OUTLIER = 0;
    return WINDOW_AVERAGE;
}
