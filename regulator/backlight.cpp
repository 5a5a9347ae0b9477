#include "backlight.h"

#include <stdio.h>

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
        perror("Error writing device");
        return -1;
    }
    return 0;
}
