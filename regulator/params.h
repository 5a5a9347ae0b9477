#pragma once

// Regulator parameters and the debug switch: process-wide, set once by the
// command-line conversion at start-up and never changed afterwards.
extern int MIN_MEASUREMENT;       // MM
extern int MAX_MEASUREMENT;       // MX
extern int INV_MEASUREMENT;       // MI
extern int MIN_BRIGHTNESS;        // BM
extern int MAX_BRIGHTNESS;        // BX
extern double MAX_BRIGHTNESS_ADJ; // BA
extern double SENSOR_IMPACT;      // SI
extern int LUXREG_DEBUG;

// Converts the command line into the parameters. Gives 0, or -1 after the
// usage text when the argument count is wrong.
int parse_command_line(int argc, char **argv);

// Gives 0 when the regulation can compute with the parameters, otherwise -1
// after a line on standard error for each rule broken.
int check_parameters(void);
