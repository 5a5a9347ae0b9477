#include "backlight.h"

#include "report.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

static struct failure_report WRITE_FAILURE;

static void report_write_failure(void)
{
    report_failure(&WRITE_FAILURE, "Error writing device: %s\n", strerror(errno));
}

int write_backlight(unsigned raw_value)
{
    char text[16];
    int length = snprintf(text, sizeof(text), "%u", raw_value);

    FILE *file = fopen(BACKLIGHT_PATH, "w");
    if (file == NULL) {
        report_write_failure();
        return -1;
    }
    // sysfs takes the value when the stream is flushed and refuses one it
    // does not accept there, so a failed write or close is as much a failure
    // as a failed open.
    size_t written = fwrite(text, 1, length, file);
    int closed = fclose(file);
    if (written != (size_t)length || closed != 0) {
        report_write_failure();
        return -1;
    }
    report_recovery(&WRITE_FAILURE, 1, "Backlight takes values again.\n");
    return 0;
}
