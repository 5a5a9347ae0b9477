#include "backlight.h"

#include <stdio.h>

// sysfs refuses a value above max_brightness every time it is written, and a
// write that failed is tried again in every cycle: each refused value is
// reported once, and again only after a write succeeded or another value was
// refused.
static int REFUSAL_REPORTED = 0;
static unsigned REFUSED_VALUE;

static void report_refusal(unsigned raw_value)
{
    if (REFUSAL_REPORTED && raw_value == REFUSED_VALUE)
        return;
    perror("Error writing device");
    REFUSAL_REPORTED = 1;
    REFUSED_VALUE = raw_value;
}

int write_backlight(unsigned raw_value)
{
    char text[16];
    int length = snprintf(text, sizeof(text), "%u", raw_value);

    FILE *file = fopen(BACKLIGHT_PATH, "w");
    if (file == NULL) {
        perror("Error writing device");
        return -1;
    }
    // sysfs takes the value when the stream is flushed and refuses one it
    // does not accept there, so a failed write or close is as much a failure
    // as a failed open.
    size_t written = fwrite(text, 1, length, file);
    int closed = fclose(file);
    if (written != (size_t)length || closed != 0) {
        report_refusal(raw_value);
        return -1;
    }
    REFUSAL_REPORTED = 0;
    return 0;
}
