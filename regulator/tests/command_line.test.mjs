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
        args: ['abc', ' 2000x', '+200', '10.9', '5e3', '1.5x', '.25', 'on'],
        scenario: 'stop-after 1',
    });
    assert.equal(result.status, 0);
    assert.ok(result.stdout.startsWith(trace(0, 2000, 200, 10, 5, '1.500000', '0.250000')),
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
