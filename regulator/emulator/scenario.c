#include "emulator.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct line {
    long cycle;
    char *command;
    char *argument; /* the rest of the line, "" when there is none */
};

static const char *const FAULT_NAMES[FAULT_COUNT] = {
    "bus-missing",    "slave-busy",        "write-low",        "write-high",
    "read-low",       "read-high",         "empty-low",        "empty-high",
    "state-readonly", "backlight-missing", "backlight-refuse",
};

static struct line *LINES;
static size_t LINE_COUNT;
static size_t NEXT_LINE;

static long CYCLE = 1;
static int FAULTS[FAULT_COUNT];
static int LUX;
static char *LUX_FILE;
static int REAL_PAUSE;
static long STOP_AFTER = -1;
static char *STATE_PATH_SET; /* the scenario's state-path, NULL for LUXEMU_STATE */

long emu_cycle(void)
{
    return CYCLE;
}
int emu_fault(enum fault fault)
{
    return FAULTS[fault];
}
int emu_lux(void)
{
    return LUX;
}
int emu_real_pause(void)
{
    return REAL_PAUSE;
}
int emu_stop_due(void)
{
    return CYCLE == STOP_AFTER;
}
const char *emu_state_path(void)
{
    return STATE_PATH_SET ? STATE_PATH_SET : getenv("LUXEMU_STATE");
}
const char *emu_backlight_path(void)
{
    return getenv("LUXEMU_BACKLIGHT");
}

static void refuse(size_t index, const char *why)
{
    fprintf(stderr, "luxemu: scenario line %zu: %s\n", index + 1, why);
    _exit(2);
}

static int parse_level(const char *text)
{
    int level = atoi(text);
    return level < 0 ? 0 : level > 65535 ? 65535 : level;
}

/* The live level: an unreadable or empty file keeps the last one. */
static void read_lux_file(void)
{
    int fd = REAL(open)(LUX_FILE, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char text[32];
    ssize_t length = REAL(read)(fd, text, sizeof(text) - 1);
    REAL(close)(fd);
    if (length > 0) {
        text[length] = '\0';
        LUX = parse_level(text);
    }
}

/* "\n" in a state text stands for a line feed, "\t" for a tab. */
static void write_state(size_t index, const char *text)
{
    const char *path = getenv("LUXEMU_STATE");
    if (!path)
        refuse(index, "state needs LUXEMU_STATE");
    char content[1024];
    size_t length = 0;
    for (const char *c = text; *c && length < sizeof(content); c++) {
        if (c[0] == '\\' && (c[1] == 'n' || c[1] == 't')) {
            content[length++] = c[1] == 'n' ? '\n' : '\t';
            c++;
        } else {
            content[length++] = *c;
        }
    }
    int fd = REAL(open)(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || REAL(write)(fd, content, length) != (ssize_t)length)
        perror("luxemu: state file");
    if (fd >= 0)
        REAL(close)(fd);
}

static void set_fault(size_t index, const char *name, int on)
{
    for (int fault = 0; fault < FAULT_COUNT; fault++) {
        if (strcmp(name, FAULT_NAMES[fault]) == 0) {
            FAULTS[fault] = on;
            return;
        }
    }
    refuse(index, "unknown fault");
}

static void apply(size_t index)
{
    const char *command = LINES[index].command;
    const char *argument = LINES[index].argument;
    if (strcmp(command, "lux") == 0) {
        LUX = parse_level(argument);
        free(LUX_FILE);
        LUX_FILE = NULL;
    } else if (strcmp(command, "lux-file") == 0) {
        free(LUX_FILE);
        LUX_FILE = strdup(argument);
    } else if (strcmp(command, "state") == 0) {
        write_state(index, argument);
    } else if (strcmp(command, "state-remove") == 0) {
        const char *path = getenv("LUXEMU_STATE");
        if (!path)
            refuse(index, "state-remove needs LUXEMU_STATE");
        unlink(path);
    } else if (strcmp(command, "state-path") == 0) {
        free(STATE_PATH_SET);
        STATE_PATH_SET = *argument ? strdup(argument) : NULL;
    } else if (strcmp(command, "fail") == 0 || strcmp(command, "heal") == 0) {
        set_fault(index, argument, command[0] == 'f');
    } else if (strcmp(command, "pause") == 0) {
        if (strcmp(argument, "real") != 0 && strcmp(argument, "none") != 0)
            refuse(index, "pause is real or none");
        REAL_PAUSE = argument[0] == 'r';
    } else if (strcmp(command, "events") == 0) {
        if (strcmp(argument, "on") != 0 && strcmp(argument, "off") != 0)
            refuse(index, "events is on or off");
        emu_log_events(strcmp(argument, "on") == 0);
    } else if (strcmp(command, "probe") == 0) {
        emu_probe();
    } else {
        refuse(index, "unknown command");
    }
}

static void apply_cycle(void)
{
    while (NEXT_LINE < LINE_COUNT && LINES[NEXT_LINE].cycle <= CYCLE)
        apply(NEXT_LINE++);
    if (LUX_FILE)
        read_lux_file();
}

void emu_next_cycle(void)
{
    CYCLE++;
    apply_cycle();
}

/* Splits "[@CYCLE] COMMAND [ARGUMENT]" in place; blank lines and comments give
 * no command. */
static void parse_line(char *text, size_t index, long *last_cycle)
{
    text[strcspn(text, "\r\n")] = '\0';
    text += strspn(text, " \t");
    if (*text == '\0' || *text == '#')
        return;
    long cycle = *last_cycle;
    if (*text == '@') {
        char *end;
        cycle = strtol(text + 1, &end, 10);
        if (end == text + 1 || cycle < 1)
            refuse(index, "@ needs a cycle number from 1");
        text = end + strspn(end, " \t");
    }
    if (cycle < *last_cycle)
        refuse(index, "cycles must not decrease");
    *last_cycle = cycle;

    char *command = text;
    char *argument = text + strcspn(text, " \t");
    if (*argument) {
        *argument++ = '\0';
        argument += strspn(argument, " \t");
    }
    /* A setting of the whole run, wherever it stands. */
    if (strcmp(command, "stop-after") == 0) {
        STOP_AFTER = atol(argument);
        return;
    }
    LINES = realloc(LINES, (LINE_COUNT + 1) * sizeof(*LINES));
    LINES[LINE_COUNT++] = (struct line){cycle, strdup(command), strdup(argument)};
}

static void load_scenario(const char *path)
{
    FILE *file = REAL(fopen)(path, "r");
    if (!file) {
        perror("luxemu: scenario");
        _exit(2);
    }
    char *text = NULL;
    size_t size = 0;
    long last_cycle = 1;
    for (size_t index = 0; getline(&text, &size, file) >= 0; index++)
        parse_line(text, index, &last_cycle);
    free(text);
    fclose(file);
}

__attribute__((constructor)) static void start_emulator(void)
{
    const char *log = getenv("LUXEMU_LOG");
    if (log)
        emu_log_open(log);
    const char *scenario = getenv("LUXEMU_SCENARIO");
    if (scenario)
        load_scenario(scenario);
    apply_cycle();
}
