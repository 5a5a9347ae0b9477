import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runLuxreg } from '../../tests/support/luxreg-run.mjs';

const STEP_01 = ['0', '2000', '200', '10', '5000', '0.1', '1.0'];
const FULL_STEP = ['0', '2000', '200', '10', '5000', '1.0', '1.0'];

const REFUSED = 'Error writing device: Invalid argument\n';

test('a backlight write that fails leaves the brightness where it was, to be tried again', () => {
    // A file that does not open is reported in every cycle, a refused value once.
    const cases = [
        ['backlight-missing', 'Error writing device: No such file or directory\n'.repeat(3), []],
        ['backlight-refuse', REFUSED, [[1, 4501], [2, 4501], [3, 4501]]],
    ];
    for (const [fault, message, refused] of cases) {
        const result = runLuxreg({
            args: STEP_01,
            state: '50 0 1',
            scenario: `fail ${fault}\n@4 heal ${fault}\nstop-after 6`,
        });
        assert.equal(result.status, 0, fault);
        assert.equal(result.stderr, message, fault);
        assert.deepEqual(result.refused, refused, fault);
        assert.deepEqual(result.backlight, [[4, 4501], [5, 4002], [6, 3503]], fault);
    }
});

test('a refused value is reported once, and again only when the value changes or after a write was taken', () => {
    // BA 0.01 from full brightness toward 150 %: every cycle retries 1.01 until the target
    // moves or a write is taken.
    const result = runLuxreg({
        args: ['0', '2000', '200', '10', '5000', '0.01', '1.0'],
        state: '150 0 1',
        scenario: 'fail backlight-refuse\n@400 state 50 0 1\n@550 state 150 0 1\n' +
            '@700 heal backlight-refuse\n@701 fail backlight-refuse\nstop-after 1000',
    });
    assert.equal(result.status, 0);
    assert.equal(result.refused.length, 999, 'retried in every cycle but the one taken');
    const changes = result.refused.filter(([, value], i) => i === 0 || value !== result.refused[i - 1][1]);
    assert.deepEqual(changes, [[1, 5049], [400, 4950], [550, 5049], [701, 5099]]);
    assert.deepEqual(result.backlight, [[700, 5049]]);
    assert.equal(result.stderr, REFUSED.repeat(4), 'one line for each run of one refused value');
});

test('a cycle with a failed sensor transfer tries both registers and processes nothing', () => {
    const cases = [
        ['write-low', 'Failed to write [0x8c 0x00] (reg: 008c).\n'],
        ['write-high', 'Failed to write [0x8d 0x00] (reg: 008d).\n'],
        ['read-low', ''],
        ['read-high', ''],
        ['empty-low', ''],
        ['empty-high', ''],
    ];
    for (const [fault, stderr] of cases) {
        const result = runLuxreg({
            args: [...FULL_STEP, 'debug'],
            state: '100 1 1',
            scenario: `lux 1000\n@3 fail ${fault}\n@4 heal ${fault}\nstop-after 4`,
        });
        assert.equal(result.status, 0, fault);
        assert.equal(result.stderr, stderr, fault);
        const cycle3 = result.events.filter((e) => e.cycle === 3 && e.name === 'i2c-write');
        assert.deepEqual(cycle3.map((e) => e.args[1]), ['008c', '008d'], fault);
        // Averages 100, 200, then 300: the failed cycle fed the filter nothing.
        assert.deepEqual(result.backlight, [[1, 259], [2, 509], [4, 758]], fault);
        assert.equal(result.stdout.split('\n').filter((l) => l.startsWith('Measurement:')).length, 3);
    }
});

test('with the sensor absent every cycle reports both registers and the backlight stays', () => {
    const result = runLuxreg({
        args: FULL_STEP,
        state: '100 1 1',
        scenario: 'lux 1000\nfail write-low\nfail write-high\nstop-after 5',
    });
    assert.equal(result.status, 0);
    assert.equal(result.stderr, (
        'Failed to write [0x8c 0x00] (reg: 008c).\n' +
        'Failed to write [0x8d 0x00] (reg: 008d).\n').repeat(5));
    assert.deepEqual(result.backlight, []);
    assert.equal(result.events.filter((e) => e.name === 'i2c-read').length, 0);
});
