// panel-touch FIFO: the virtual panel's touch screen. Makes a multi-touch screen of 1024 by 768
// points through uinput, then a FIFO at FIFO (once the device exists), and taps the screen at
// each "X Y" line that arrives there: one finger down, 100 ms, up. Runs until it is stopped;
// the device goes with the process.
#include <linux/uinput.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { WIDTH = 1024, HEIGHT = 768, PRESS_MS = 100 };

static int fail(const char *what)
{
    fprintf(stderr, "panel-touch: %s: %s\n", what, strerror(errno));
    return 1;
}

static int emit(int device, int type, int code, int value)
{
    struct input_event event = {.type = type, .code = code, .value = value};
    return write(device, &event, sizeof event) == sizeof event ? 0 : -1;
}

static int set_axis(int device, int code, int maximum)
{
    struct uinput_abs_setup axis = {.code = code, .absinfo = {.maximum = maximum}};
    if (ioctl(device, UI_SET_ABSBIT, code) < 0)
        return -1;
    return ioctl(device, UI_ABS_SETUP, &axis);
}

static int create_touch_screen(void)
{
    int device = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (device < 0)
        return -1;
    struct uinput_setup setup = {.id = {.bustype = BUS_VIRTUAL, .vendor = 0x1, .product = 0x1}};
    snprintf(setup.name, sizeof setup.name, "panel touch screen");
    if (ioctl(device, UI_SET_EVBIT, EV_KEY) < 0 || ioctl(device, UI_SET_KEYBIT, BTN_TOUCH) < 0 ||
        ioctl(device, UI_SET_EVBIT, EV_ABS) < 0 ||
        ioctl(device, UI_SET_PROPBIT, INPUT_PROP_DIRECT) < 0 ||
        set_axis(device, ABS_X, WIDTH - 1) < 0 || set_axis(device, ABS_Y, HEIGHT - 1) < 0 ||
        set_axis(device, ABS_MT_SLOT, 0) < 0 || set_axis(device, ABS_MT_TRACKING_ID, 65535) < 0 ||
        set_axis(device, ABS_MT_POSITION_X, WIDTH - 1) < 0 ||
        set_axis(device, ABS_MT_POSITION_Y, HEIGHT - 1) < 0 ||
        ioctl(device, UI_DEV_SETUP, &setup) < 0 || ioctl(device, UI_DEV_CREATE) < 0) {
        close(device);
        return -1;
    }
    return device;
}

static int tap(int device, int x, int y, int tracking_id)
{
    const struct timespec press = {.tv_nsec = PRESS_MS * 1000000L};
    if (emit(device, EV_ABS, ABS_MT_SLOT, 0) < 0 ||
        emit(device, EV_ABS, ABS_MT_TRACKING_ID, tracking_id) < 0 ||
        emit(device, EV_ABS, ABS_MT_POSITION_X, x) < 0 ||
        emit(device, EV_ABS, ABS_MT_POSITION_Y, y) < 0 || emit(device, EV_KEY, BTN_TOUCH, 1) < 0 ||
        emit(device, EV_ABS, ABS_X, x) < 0 || emit(device, EV_ABS, ABS_Y, y) < 0 ||
        emit(device, EV_SYN, SYN_REPORT, 0) < 0)
        return -1;
    nanosleep(&press, NULL);
    if (emit(device, EV_ABS, ABS_MT_TRACKING_ID, -1) < 0 ||
        emit(device, EV_KEY, BTN_TOUCH, 0) < 0 || emit(device, EV_SYN, SYN_REPORT, 0) < 0)
        return -1;
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: panel-touch FIFO\n");
        return 2;
    }
    int device = create_touch_screen();
    if (device < 0)
        return fail("/dev/uinput");
    unlink(argv[1]);
    if (mkfifo(argv[1], 0600) < 0)
        return fail(argv[1]);
    // Open for writing too, so that a writer closing it is no end of file.
    FILE *taps = fopen(argv[1], "r+");
    if (!taps)
        return fail(argv[1]);
    char line[64];
    int tracking_id = 0;
    while (fgets(line, sizeof line, taps)) {
        int x, y;
        if (sscanf(line, "%d %d", &x, &y) != 2 || x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) {
            fprintf(stderr, "panel-touch: not a point on the screen: %s", line);
            continue;
        }
        if (tap(device, x, y, tracking_id++ & 0xffff) < 0)
            return fail("tap");
    }
    return fail(argv[1]);
}
