import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ARGS, runLuxreg } from './luxreg-run.mjs';

const USAGE =
    'Invalid arguments.\n\n' +
    'Use as: luxreg MM MX\t  MI  BM BX   BA SI\n' +
    'Use as: luxreg 0  2000 200 10 5000 1.0 1.0\n' +
    '\nArguments:\n' +
    'MM: Sensor minimum measurement value\n' +
    'MX: Sensor maximum measurement value\n' +
    'MI: Sensor maximum deviation value to detect invalid measurements\n' +
    'BM: Minimum backlight brightness value\n' +
    'BX: Maximum backlight brightness value\n' +
    'BA: Maximum backlight brightness adjust value per 10ms, 0.0 to 1.0\n' +
    'SI: Impact of sensor measurement on backlight, value 0.0 to 1.0\n';

const NAMES = ['MIN_MEASUREMENT', 'MAX_MEASUREMENT', 'INV_MEASUREMENT', 'MIN_BRIGHTNESS',
    'MAX_BRIGHTNESS', 'MAX_BRIGHTNESS_ADJ', 'SENSOR_IMPACT'];
// The parameter trace for the values as printed.
const trace = (...values) => NAMES.map((name, i) => `Read: ${name} ${values[i]}\n`).join('');

test('a wrong argument count gives the usage text and status 1, touching nothing', () => {
    for (const count of [0, 1, 2, 6, 9, 12]) {
        const args = Array.from({ length: count }, () => '1');
        const result = runLuxreg({ args, scenario: 'stop-after 1' });
        assert.equal(result.status, 1, `${count} parameters`);
        assert.equal(result.stdout, USAGE, `${count} parameters`);
        assert.equal(result.stderr, '');
        assert.deepEqual(result.events, [], `${count} parameters: no device or file opened`);
    }
});

test('seven parameters run without trace; an eighth, whatever it says, adds the trace', () => {
    const quiet = runLuxreg({ args: ARGS, scenario: 'stop-after 2', state: '100 0 1' });
    assert.equal(quiet.status, 0);
    assert.equal(quiet.stdout, '');

    for (const debug of ['0', 'debug', '']) {
        const result = runLuxreg({ args: [...ARGS, debug], scenario: 'stop-after 1' });
        assert.equal(result.status, 0);
        assert.ok(result.stdout.startsWith(trace(0, 2000, 200, 10, 5000, '0.010000', '1.000000')),
            `eighth parameter "${debug}"`);
    }
});

test('parameters are read as atoi and atof read them', () => {
    const result = runLuxreg({
        args: ['abc', ' 2000x', '+200', '10.9', '5e3', '0.5x', '.25', 'on'],
        scenario: 'stop-after 1',
    });
    assert.equal(result.status, 0);
    assert.ok(result.stdout.startsWith(trace(0, 2000, 200, 10, 5, '0.500000', '0.250000')),
        result.stdout);
});

test('MX not above MM is refused after the conversion, before any device or file', () => {
    for (const [mm, mx] of [['500', '500'], ['2000', '100'], ['0', 'abc'], ['-5', '-10']]) {
        const args = [mm, mx, '200', '10', '5000', '0.01', '1.0', 'debug'];
        const result = runLuxreg({ args, scenario: 'stop-after 1' });
        assert.equal(result.status, 1, `MM ${mm} MX ${mx}`);
        const want = `Invalid arguments: MX (${parseInt(mx) || 0}) must be greater than MM (${parseInt(mm)}).\n`;
        assert.equal(result.stderr, want);
        assert.equal(result.stdout.split('\n').filter(Boolean).length, 7, 'only the parameter trace');
        assert.deepEqual(result.events, []);
    }
});

// MM MX BM BX BA SI, with MI 200.
const params = (mm, mx, bm, bx, ba, si) => [mm, mx, '200', bm, bx, ba, si];

test('parameters the regulation cannot compute with are refused, before any device or file', () => {
    const measurements = (mm, mx) =>
        `Invalid arguments: MM (${mm}) and MX (${mx}) must lie within -214748364 to 214748364.\n`;
    const backlight = (span) => `Invalid arguments: BX - BM (${span}) must lie within -2147483648 to 2147483647.\n`;
    const ba = (value) => `Invalid arguments: BA (${value}) must lie within 0.0 to 1.0.\n`;
    const si = (value) => `Invalid arguments: SI (${value}) must lie within 0.0 to 1.0.\n`;
    const cases = [
        [params('0', '2000', '10', '5000', '0.01', 'nan'), si('nan')],
        [params('0', '2000', '10', '5000', '0.01', 'inf'), si('inf')],
        [params('0', '2000', '10', '5000', '0.01', '-inf'), si('-inf')],
        [params('0', '2000', '10', '5000', '0.01', '1.000001'), si('1.000001')],
        [params('0', '2000', '10', '5000', '0.01', '-0.5'), si('-0.500000')],
        [params('0', '2000', '10', '5000', 'nan', '1.0'), ba('nan')],
        [params('0', '2000', '10', '5000', 'inf', '1.0'), ba('inf')],
        [params('0', '2000', '10', '5000', '-0.01', '1.0'), ba('-0.010000')],
        [params('0', '2000', '10', '5000', '1.5', '1.0'), ba('1.500000')],
        // The span overflows.
        [params('-2147483648', '2147483647', '10', '5000', '0.01', '1.0'), measurements(-2147483648, 2147483647)],
        [params('-2', '2147483647', '10', '5000', '0.01', '1.0'), measurements(-2, 2147483647)],
        // The filter's sum of ten overflows.
        [params('300000000', '400000000', '10', '5000', '0.01', '1.0'), measurements(300000000, 400000000)],
        [params('0', '214748365', '10', '5000', '0.01', '1.0'), measurements(0, 214748365)],
        [params('-214748365', '2000', '10', '5000', '0.01', '1.0'), measurements(-214748365, 2000)],
        [params('0', '2000', '-2147483648', '2147483647', '0.01', '1.0'), backlight(4294967295)],
        [params('0', '2000', '-1', '2147483647', '0.01', '1.0'), backlight(2147483648)],
        [params('0', '2000', '2147483647', '-2', '0.01', '1.0'), backlight(-2147483649)],
        // Every rule broken is named.
        [params('5', '5', '-2147483648', '2147483647', '-1', 'nan'),
            'Invalid arguments: MX (5) must be greater than MM (5).\n' + backlight(4294967295) +
            ba('-1.000000') + si('nan')],
    ];
    for (const [args, stderr] of cases) {
        const result = runLuxreg({ args, scenario: 'stop-after 1' });
        assert.equal(result.status, 1, args.join(' '));
        assert.equal(result.stderr, stderr, args.join(' '));
        assert.equal(result.stdout, '', args.join(' '));
        assert.deepEqual(result.events, [], `${args.join(' ')}: no device or file opened`);
    }
});

test('the edges of every range are accepted and regulate in each branch', () => {
    const cases = [
        params('-214748364', '214748364', '10', '5000', '0.01', '1.0'),
        params('214748363', '214748364', '10', '5000', '0.01', '1.0'),
        params('0', '2000', '-2147483648', '-1', '0.01', '1.0'),
        params('0', '2000', '0', '2147483647', '0.01', '1.0'),
        params('0', '2000', '2147483647', '0', '0.01', '1.0'),
        params('0', '2000', '-1', '2147483646', '0.01', '1.0'),
        params('0', '2000', '10', '5000', '0.0', '0.0'),
        params('0', '2000', '10', '5000', '1.0', '1.0'),
        params('0', '2000', '10', '5000', '-0.0', '0.5'),
    ];
    // Automatic in bright and dark light, then manual, off and manual again.
    const scenario = 'lux 65535\n@15 lux 0\n@25 state 150 0 1\n@30 state 40 0 0\n@35 state 40 0 1\nstop-after 40';
    for (const args of cases) {
        const result = runLuxreg({ args, state: '100 1 1', scenario });
        assert.equal(result.status, 0, args.join(' '));
        assert.equal(result.stderr, '', args.join(' '));
        assert.ok(result.backlight.length > 0, `${args.join(' ')}: the backlight was written`);
    }
});
