// SPDX-License-Identifier: GPL-2.0
/*
 * The virtual panel's ambient-light sensor: an I2C adapter registered as bus 2, on which a
 * sensor at 0x29 answers plain transfers. A write of two bytes sets its register pointer (low
 * byte first); a read gives the light level's low byte at 0x8c and its high byte at 0x8d (0 at
 * any other register), the pointer moving on by one for each byte.
 *
 * Parameters, in /sys/module/panel_sensor/parameters/:
 *   lux        the light level, 0 to 65535 (writable)
 *   present    N: the sensor does not answer, every transfer fails with ENXIO (writable)
 *   transfers  the transfers (messages) carried out so far
 *   combined   the calls with more than one message (a repeated start)
 */
#include <linux/i2c.h>
#include <linux/module.h>

#define SENSOR_ADDRESS 0x29
#define REGISTER_LOW 0x8c
#define REGISTER_HIGH 0x8d
#define BUS_NUMBER 2

static int lux = 1000;
module_param(lux, int, 0644);
MODULE_PARM_DESC(lux, "light level at the sensor, 0 to 65535");

static bool present = true;
module_param(present, bool, 0644);
MODULE_PARM_DESC(present, "whether the sensor answers");

static unsigned int transfers;
module_param(transfers, uint, 0444);
MODULE_PARM_DESC(transfers, "transfers carried out");

static unsigned int combined;
module_param(combined, uint, 0444);
MODULE_PARM_DESC(combined, "calls with more than one message");

/* The adapter's lock serialises the transfers: the pointer needs no lock of its own. */
static u16 pointer;

static u8 register_value(u16 reg)
{
    int level = clamp(READ_ONCE(lux), 0, 0xffff);

    if (reg == REGISTER_LOW)
        return level & 0xff;
    if (reg == REGISTER_HIGH)
        return level >> 8;
    return 0;
}

static int sensor_xfer(struct i2c_adapter *adapter, struct i2c_msg *msgs, int num)
{
    int i, j;

    if (num > 1)
        WRITE_ONCE(combined, combined + 1);
    for (i = 0; i < num; i++) {
        struct i2c_msg *msg = &msgs[i];

        WRITE_ONCE(transfers, transfers + 1);
        if (msg->addr != SENSOR_ADDRESS || !READ_ONCE(present))
            return -ENXIO;
        if (msg->flags & I2C_M_RD) {
            for (j = 0; j < msg->len; j++)
                msg->buf[j] = register_value(pointer++);
        } else if (msg->len >= 2) {
            pointer = msg->buf[0] | msg->buf[1] << 8;
        } else if (msg->len == 1) {
            pointer = msg->buf[0];
        }
    }
    return num;
}

static u32 sensor_functionality(struct i2c_adapter *adapter)
{
    return I2C_FUNC_I2C;
}

static const struct i2c_algorithm sensor_algorithm = {
    .master_xfer = sensor_xfer,
    .functionality = sensor_functionality,
};

static struct i2c_adapter sensor_adapter = {
    .owner = THIS_MODULE,
    .algo = &sensor_algorithm,
    .nr = BUS_NUMBER,
    .name = "panel light sensor",
};

static int __init panel_sensor_init(void)
{
    return i2c_add_numbered_adapter(&sensor_adapter);
}

static void __exit panel_sensor_exit(void)
{
    i2c_del_adapter(&sensor_adapter);
}

module_init(panel_sensor_init);
module_exit(panel_sensor_exit);
MODULE_DESCRIPTION("Virtual panel: ambient-light sensor on I2C bus 2");
MODULE_LICENSE("GPL");
