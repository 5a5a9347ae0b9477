#include "state_file.h"

#include "params.h"

#include <stdio.h>

double STATE_FRACTION = 1.0;
int STATE_AUTO = 1;
int STATE_SCREEN_ENABLED = 1;

int read_user_state(void)
{
    // "r+" so that a file the daemon may not update counts as unusable, as
    // the file's keeper expects; the file itself is never written.
    FILE *file = fopen(STATE_FILE_PATH, "r+");
    if (file == NULL) {
        fputs("Error Reading File\n", stderr);
        return -1;
    }

    int percentage, automatic, screen_enabled;
    int converted = fscanf(file, "%d %d %d", &percentage, &automatic, &screen_enabled);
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
    // A file caught in the middle of a rewrite: keep the previous state whole.
    if (converted < 3) {
        fclose(file);
        return -1;
    }

    if (DEBUG)
        printf("Read: STATE_PERCENTAGE %d\n", percentage);
    STATE_FRACTION = 0.01 * percentage;
    STATE_AUTO = automatic;
    STATE_SCREEN_ENABLED = screen_enabled;
    if (DEBUG) {
        printf("Read: STATE_PERCENTAGE %f\n", STATE_FRACTION);
        printf("Read: STATE_AUTO %d\n", STATE_AUTO);
        printf("Read: STATE_SCREEN_ENABLED %d\n", STATE_SCREEN_ENABLED);
    }
    fclose(file);
    return 0;
}
