import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ARGS, countLines, cyclesOf, runLuxreg } from './luxreg-run.mjs';

// MM MX MI BM BX with the given BA and SI.
const args = (ba, si = '1.0', mm = '0', mx = '2000') => [mm, mx, '200', '10', '5000', ba, si];
const transfers = (result) => cyclesOf(result.events, 'i2c-write').length;

test('each branch writes what its target and the step limit give', () => {
    const cases = [
        {
            what: 'manual at full brightness from start-up writes nothing',
            state: '100 0 1',
            args: args('0.1'),
            backlight: [],
        },
        {
            // 1.0 less five steps of 0.1 is 0.5000000000000001, not 0.5: one more write of
            // the same raw value reaches the target exactly.
            what: 'manual at 50 % steps down by BA, then stops writing',
            state: '50 0 1',
            args: args('0.1'),
            backlight: [[1, 4501], [2, 4002], [3, 3503], [4, 3004], [5, 2505], [6, 2505]],
        },
        {
            what: 'BA 0.0 freezes the brightness and writes it every cycle',
            state: '50 0 1',
            args: args('0.0'),
            backlight: [1, 2, 3, 4, 5, 6, 7, 8].map((cycle) => [cycle, 5000]),
        },
        {
            what: 'screen off writes 0 at once, without a ramp, whatever STATE_AUTO holds',
            state: '80 1 0',
            args: args('0.01'),
            backlight: [[1, 0]],
        },
        {
            what: 'screen off in manual mode',
            state: '80 0 0',
            args: args('0.01'),
            backlight: [[1, 0]],
        },
        {
            what: 'back on after an off period ramps up from 0 by BA',
            state: '50 0 0',
            args: args('0.1'),
            scenario: '@3 state 50 0 1',
            backlight: [[1, 0], [3, 509], [4, 1008], [5, 1507], [6, 2006], [7, 2505]],
        },
        {
            what: 'automatic from start-up ramps down from full brightness while the average climbs',
            state: '100 1 1',
            args: args('0.01'),
            scenario: 'lux 1000',
            backlight: [[1, 4950], [2, 4900], [3, 4850], [4, 4800], [5, 4750], [6, 4700], [7, 4650], [8, 4600]],
        },
        {
            what: 'automatic in complete darkness writes 0 at once',
            state: '100 1 1',
            args: args('0.01'),
            scenario: 'lux 0',
            backlight: [[1, 0]],
        },
        {
            what: 'a measurement above MX is clamped, and x above 1.0 writes above BX',
            state: '100 1 1',
            args: args('1.0', '1.0', '100', '2000'),
            scenario: 'lux 3000',
            cycles: 14,
            backlight: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map((c) => [c, Math.trunc(4990 * (200 * c / 1900) + 10)]),
        },
        {
            what: 'SI 0.0 follows the state fraction alone',
            state: '60 1 1',
            args: args('1.0', '0.0'),
            scenario: 'lux 1234',
            backlight: [[1, 3004]],
        },
    ];
    assert.equal(cases[8].backlight.at(-1)[1], 5262);
    for (const c of cases) {
        const cycles = c.cycles ?? 8;
        const result = runLuxreg({
            args: c.args,
            state: c.state,
            scenario: `${c.scenario ?? ''}\nstop-after ${cycles}`,
        });
        assert.equal(result.status, 0, c.what);
        assert.equal(result.stderr, '', c.what);
        assert.deepEqual(result.backlight, c.backlight, c.what);
    }
});

test('light falling from 1000 to darkness takes the backlight to 0', () => {
    // The window is full at 1000 from cycle 10. Each 0 beyond MI of the average is first
    // rejected, then confirmed by the next, until the average is within MI and every 0 enters.
    const result = runLuxreg({
        args: args('1.0'),
        state: '100 1 1',
        scenario: 'lux 1000\n@15 lux 0\nstop-after 40',
    });
    assert.equal(result.status, 0);
    const darkening = result.backlight.filter(([cycle]) => cycle >= 15);
    assert.deepEqual(darkening.map(([cycle]) => cycle), [16, 18, 20, 22, 24, 26, 28, 30, 31, 32]);
    assert.deepEqual(darkening.at(-1), [32, 0]);
});

test('the sensor is read in the automatic branch only, low byte first', () => {
    const automatic = runLuxreg({ state: '100 1 1', scenario: 'lux 4660\nstop-after 3' });
    const cycle1 = automatic.events.filter((e) => e.cycle === 1 && e.name.startsWith('i2c-'));
    assert.deepEqual(cycle1.slice(2).map((e) => [e.name, ...e.args]), [
        ['i2c-write', '2', '008c'], ['i2c-read', '1', '008c', '34'],
        ['i2c-write', '2', '008d'], ['i2c-read', '1', '008d', '12'],
    ]);
    assert.equal(transfers(automatic), 3);

    for (const state of ['50 0 1', '50 1 0', '50 0 0']) {
        const result = runLuxreg({ state, scenario: 'lux 4660\nstop-after 5' });
        assert.equal(transfers(result), 0, state);
        assert.equal(result.events.filter((e) => e.name === 'i2c-read').length, 0, state);
    }
});

test('the measurement trace shows 0x1234 as 4660 with its average', () => {
    const result = runLuxreg({
        args: [...args('0.01', '1.0', '0', '60000'), 'debug'],
        state: '100 1 1',
        scenario: 'lux 4660\nstop-after 2',
    });
    assert.equal(countLines(result.stdout, 'Measurement: 4660  Average: 466 0.007767'), 1);
    assert.equal(countLines(result.stdout, 'Measurement: 4660  Average: 932 0.015533'), 1);
    assert.equal(countLines(result.stdout, 'CurrentBrightness: 1.000000  Brightness: 0.007767'), 1);
    assert.equal(countLines(result.stdout, 'Diff: 0.992233  CalcBrightness: 0.990000'), 1);
});

test('with no state file the automatic branch runs at fraction 1.0, reporting it once', () => {
    const result = runLuxreg({ args: ARGS, scenario: 'lux 1000\nstop-after 4' });
    assert.equal(result.status, 0);
    assert.equal(result.stderr, 'Error Reading File\n');
    assert.deepEqual(result.backlight, [[1, 4950], [2, 4900], [3, 4850], [4, 4800]]);
});
