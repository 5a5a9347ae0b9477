#include "state_file.h"

#include "params.h"
#include "report.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// The file's keeper writes three numbers of at most 11 characters each on one
// line. Only this much of the file is read, so that a cycle costs the same
// whatever the file holds.
#define STATE_TEXT_LIMIT 64

double STATE_FRACTION = 1.0;
int STATE_AUTO = 1;
int STATE_SCREEN_ENABLED = 1;

static struct failure_report READ_FAILURE;

// The file lies in a directory that anyone may write to, so whatever sits at
// the path may have been planted there: a link is not followed, a FIFO or a
// device is not waited on, and only a regular file is read. Opened for reading
// and updating, so that a file the daemon may not update counts as unusable,
// as the file's keeper expects; the file itself is never written.
static int open_state_file(void)
{
    int fd = open(STATE_FILE_PATH, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads the start of the file as a string. Gives its length, or -1.
static int read_state_text(char text[STATE_TEXT_LIMIT + 1])
{
    int fd = open_state_file();
    if (fd < 0) {
        report_failure(&READ_FAILURE, "Error Reading File\n");
        return -1;
    }
    ssize_t length = read(fd, text, STATE_TEXT_LIMIT);
    // errno is read before close() may change it. The line keeps the text that deployments
    // know from the daemon's earlier reader.
    if (length < 0)
        report_failure(&READ_FAILURE, "fscanf: %s\n", strerror(errno));
    close(fd);
    if (length < 0)
        return -1;
    text[length] = '\0';
    return (int)length;
}

static int fits_int(long number)
{
    return number >= INT_MIN && number <= INT_MAX;
}

int read_user_state(void)
{
    char text[STATE_TEXT_LIMIT + 1];
    int length = read_state_text(text);
    if (length < 0)
        return -1;

    // Read as long: a number beyond int then reads as itself, or as LONG_MAX or
    // LONG_MIN when it is beyond long too (the C library converts as strtol
    // does), and is refused below instead of wrapping into some int.
    long percentage, automatic, screen_enabled;
    int end = 0;
    int converted = sscanf(text, "%ld %ld %ld%n", &percentage, &automatic, &screen_enabled, &end);
    if (converted == EOF) {
        report_failure(&READ_FAILURE, "Error: fscanf reached end of file, no matching "
                                      "characters, no matching failure\n");
        return -1;
    }
    // A file caught in the middle of a rewrite, a number the state cannot hold,
    // or a last number that may go on beyond what was read: keep the previous
    // state whole.
    if (converted < 3 || !fits_int(percentage) || !fits_int(automatic) ||
        !fits_int(screen_enabled) || end == STATE_TEXT_LIMIT)
        return -1;

    report_recovery(&READ_FAILURE, 1, "State file read again.\n");
    if (LUXREG_DEBUG)
        printf("Read: STATE_PERCENTAGE %ld\n", percentage);
    STATE_FRACTION = 0.01 * (int)percentage;
    STATE_AUTO = (int)automatic;
    STATE_SCREEN_ENABLED = (int)screen_enabled;
    if (LUXREG_DEBUG) {
        printf("Read: STATE_PERCENTAGE %f\n", STATE_FRACTION);
        printf("Read: STATE_AUTO %d\n", STATE_AUTO);
        printf("Read: STATE_SCREEN_ENABLED %d\n", STATE_SCREEN_ENABLED);
    }
    return 0;
}
