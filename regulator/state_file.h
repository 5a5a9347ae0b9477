#pragma once

#define STATE_FILE_PATH "/tmp/brightness-control-state"

// User state, process-wide, as last read from the state file.
extern double STATE_FRACTION; // STATE_PERCENTAGE times 0.01; 1.0 is full brightness
extern int STATE_AUTO;
extern int STATE_SCREEN_ENABLED;

// Reads the three numbers at the start of the state file into the user state.
// Gives 0, or -1 with the user state unchanged. A file that cannot be read is
// reported once until it is read again, which is reported too.
int read_user_state(void);
