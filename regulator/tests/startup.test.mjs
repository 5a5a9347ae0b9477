import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { runLuxreg, startLuxreg } from './luxreg-run.mjs';

const names = (events) => events.map((e) => e.name);

test('start-up opens /dev/i2c-2 read-write and selects 0x29 with the plain I2C_SLAVE', () => {
    const result = runLuxreg({ scenario: 'stop-after 1', state: '100 0 1' });
    assert.equal(result.status, 0);
    assert.deepEqual(result.events.slice(0, 2).map((e) => [e.name, ...e.args]), [
        ['i2c-open', '/dev/i2c-2', 'flags', '0x2'],
        ['i2c-ioctl', '0x0703', '0x29'],
    ]);
});

test('start-up failures end with status 1 after their message', () => {
    const cases = [
        {
            fault: 'bus-missing',
            stderr: 'Failed to open the i2c bus: No such file or directory\n',
            events: ['i2c-open'],
        },
        {
            // The descriptor is left to the process exit: no close.
            fault: 'slave-busy',
            stderr: 'Failed to acquire bus access and/or talk to slave.\n',
            events: ['i2c-open', 'i2c-ioctl'],
        },
    ];
    for (const { fault, stderr, events } of cases) {
        const result = runLuxreg({ scenario: `fail ${fault}\nstop-after 1`, state: '100 1 1' });
        assert.equal(result.status, 1, fault);
        assert.equal(result.stderr, stderr, fault);
        assert.deepEqual(names(result.events), events, fault);
    }
});

test('SIGINT ends the daemon after that cycle, closing the bus, with status 0', () => {
    for (const cycles of [1, 7]) {
        const result = runLuxreg({ scenario: `stop-after ${cycles}`, state: '100 1 1' });
        assert.equal(result.status, 0);
        assert.equal(result.events.filter((e) => e.name === 'state-open').length, cycles);
        const tail = names(result.events).slice(-2);
        assert.deepEqual(tail, ['stop', 'i2c-close']);
    }
});

test('SIGINT during a real 10 ms pause stops the daemon at once', async () => {
    const run = startLuxreg({ scenario: 'pause real\nlux 500', state: '100 1 1' });
    try {
        while (run.events().filter((e) => e.name === 'backlight').length < 3)
            await sleep(20);
        run.child.kill('SIGINT');
        const { status, signal } = await run.exited;
        assert.equal(signal, null);
        assert.equal(status, 0);
        assert.equal(run.events().at(-1).name, 'i2c-close');
        assert.equal(run.stderr, '');
    } finally {
        run.child.kill('SIGKILL');
        run.cleanup();
    }
});
