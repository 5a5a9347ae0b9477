// SPDX-License-Identifier: GPL-2.0
/*
 * The virtual panel's backlight: a raw backlight class device named intel_backlight with the
 * maximum 5000, as the panel's graphics driver registers it. Unloading and loading the module
 * again is a reload of the driver: the sysfs node is made anew.
 *
 * Parameter, in /sys/module/panel_backlight/parameters/:
 *   writes  the values written to the device since it was registered
 */
#include <linux/backlight.h>
#include <linux/err.h>
#include <linux/module.h>

#define MAX_BRIGHTNESS 5000

static unsigned int writes;
module_param(writes, uint, 0444);
MODULE_PARM_DESC(writes, "values written since the device was registered");

static struct backlight_device *backlight;

static int panel_backlight_update_status(struct backlight_device *device)
{
    WRITE_ONCE(writes, writes + 1);
    return 0;
}

static const struct backlight_ops panel_backlight_ops = {
    .update_status = panel_backlight_update_status,
};

static int __init panel_backlight_init(void)
{
    struct backlight_properties properties = {
        .type = BACKLIGHT_RAW,
        .max_brightness = MAX_BRIGHTNESS,
        .brightness = MAX_BRIGHTNESS,
    };

    backlight =
        backlight_device_register("intel_backlight", NULL, NULL, &panel_backlight_ops, &properties);
    return PTR_ERR_OR_ZERO(backlight);
}

static void __exit panel_backlight_exit(void)
{
    backlight_device_unregister(backlight);
}

module_init(panel_backlight_init);
module_exit(panel_backlight_exit);
MODULE_DESCRIPTION("Virtual panel: raw backlight intel_backlight");
MODULE_LICENSE("GPL");
