#include "state_file.h"

#include "params.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

double STATE_FRACTION = 1.0;
int STATE_AUTO = 1;
int STATE_SCREEN_ENABLED = 1;

// The file lies in a directory that anyone may write to, so whatever sits at
// the path may have been planted there: a link is not followed, a FIFO or a
// device is not waited on, and only a regular file is read. Opened for reading
// and updating, so that a file the daemon may not update counts as unusable,
// as the file's keeper expects; the file itself is never written.
static FILE *open_state_file(void)
{
    int fd = open(STATE_FILE_PATH, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return NULL;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return NULL;
    }
    FILE *file = fdopen(fd, "r+");
    if (file == NULL)
        close(fd);
    return file;
}

static int fits_int(long number)
{
    return number >= INT_MIN && number <= INT_MAX;
}

int read_user_state(void)
{
    FILE *file = open_state_file();
    if (file == NULL) {
        fputs("Error Reading File\n", stderr);
        return -1;
    }

    // Read as long: a number beyond int then reads as itself, or as LONG_MAX or
    // LONG_MIN when it is beyond long too (the C library converts as strtol
    // does), and is refused below instead of wrapping into some int.
    long percentage, automatic, screen_enabled;
    int converted = fscanf(file, "%ld %ld %ld", &percentage, &automatic, &screen_enabled);
    if (converted == EOF) {
        if (ferror(file))
            perror("fscanf");
        else
            fputs("Error: fscanf reached end of file, no matching characters, no matching "
                  "failure\n",
                  stderr);
        fclose(file);
        return -1;
    }
    // A file caught in the middle of a rewrite, or a number the state cannot
    // hold: keep the previous state whole.
    if (converted < 3 || !fits_int(percentage) || !fits_int(automatic) ||
        !fits_int(screen_enabled)) {
        fclose(file);
        return -1;
    }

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
    fclose(file);
    return 0;
}
