import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runLuxreg } from './luxreg-run.mjs';

const STEP_01 = ['0', '2000', '200', '10', '5000', '0.1', '1.0'];
const FULL_STEP = ['0', '2000', '200', '10', '5000', '1.0', '1.0'];

const REFUSED = 'Error writing device: Invalid argument\n';
const MISSING = 'Error writing device: No such file or directory\n';
const TAKEN = 'Backlight takes values again.\n';
const LOW = 'Failed to write [0x8c 0x00] (reg: 008c).\n';
const HIGH = 'Failed to write [0x8d 0x00] (reg: 008d).\n';
const ANSWERS = 'Sensor answers again.\n';

test('a backlight write that fails leaves the brightness where it was, to be tried again', () => {
    const cases = [
        ['backlight-missing', MISSING, []],
        ['backlight-refuse', REFUSED, [[1, 4501], [2, 4501], [3, 4501]]],
    ];
    for (const [fault, message, refused] of cases) {
        const result = runLuxreg({
            args: STEP_01,
            state: '50 0 1',
            scenario: `fail ${fault}\n@4 heal ${fault}\nstop-after 6`,
        });
        assert.equal(result.status, 0, fault);
        assert.equal(result.stderr, message + TAKEN, fault);
        assert.deepEqual(result.refused, refused, fault);
        assert.deepEqual(result.backlight, [[4, 4501], [5, 4002], [6, 3503]], fault);
    }
});

test('a lasting backlight failure is reported once, again when it becomes another, and its end once', () => {
    // BA 0.01 from full brightness toward 150 %: every cycle retries 1.01 until the target
    // moves or a write is taken.
    const result = runLuxreg({
        args: ['0', '2000', '200', '10', '5000', '0.01', '1.0'],
        state: '150 0 1',
        scenario: 'fail backlight-refuse\n@400 state 50 0 1\n@550 state 150 0 1\n' +
            '@700 heal backlight-refuse\n@701 fail backlight-refuse\n' +
            '@800 fail backlight-missing\n@900 heal backlight-missing\n@950 heal backlight-refuse\n' +
            'stop-after 1000',
    });
    assert.equal(result.status, 0);
    const refused = result.refused.filter(([cycle]) => cycle < 800);
    assert.equal(refused.length, 798, 'retried in every cycle but the one taken');
    const changes = refused.filter(([, value], i) => i === 0 || value !== refused[i - 1][1]);
    assert.deepEqual(changes, [[1, 5049], [400, 4950], [550, 5049], [701, 5099]]);
    assert.deepEqual(result.backlight.slice(0, 2), [[700, 5049], [950, 5099]]);
    assert.equal(result.stderr, REFUSED + TAKEN + REFUSED + MISSING + REFUSED + TAKEN);
});

test('a cycle with a failed sensor transfer tries both registers and processes nothing', () => {
    // A failed register-number write is reported, and so is the next whole measurement.
    const cases = [
        ['write-low', LOW + ANSWERS],
        ['write-high', HIGH + ANSWERS],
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

test('a silent sensor is reported once, again when the failure becomes another, and when it answers', () => {
    // Absent for 500 cycles, back, then the high register alone failing for 100 cycles.
    const result = runLuxreg({
        args: FULL_STEP,
        state: '100 1 1',
        scenario: 'lux 1000\nfail write-low\nfail write-high\n@501 heal write-low\nheal write-high\n' +
            '@600 fail write-high\n@700 heal write-high\nstop-after 710',
    });
    assert.equal(result.status, 0);
    assert.equal(result.stderr, LOW + HIGH + ANSWERS + HIGH + ANSWERS);
    assert.equal(result.events.filter((e) => e.name === 'i2c-write' && e.args[2] === 'failed').length, 1100);
    assert.equal(result.events.filter((e) => e.name === 'i2c-read' && e.cycle <= 500).length, 0);
    assert.deepEqual(result.backlight.filter(([cycle]) => cycle <= 500), [], 'the backlight stays');
    assert.deepEqual(result.backlight[0], [501, 259]);
});
