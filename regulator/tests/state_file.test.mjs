import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ARGS, countLines, runLuxreg } from './luxreg-run.mjs';

// BA 1.0: the first write lands on the target. Raw value = 4990 × target + 10.
const FULL_STEP = ['0', '2000', '200', '10', '5000', '1.0', '1.0'];
const EOF_MESSAGE = 'Error: fscanf reached end of file, no matching characters, no matching failure\n';

test('state file contents read as "%d %d %d"', () => {
    const cases = [
        ['50 0 1', 2505],
        ['50\n0\n1\n', 2505],
        ['\n\t +50 0 1 and further text', 2505],
        ['150 0 1', 7495],
        ['-20 0 1', 0],
        ['100 2 -1', 259], // any non-zero flag is on: automatic, average 100 of 2000
    ];
    for (const [content, raw] of cases) {
        const result = runLuxreg({ args: FULL_STEP, state: content, scenario: 'lux 1000\nstop-after 2' });
        assert.equal(result.status, 0, JSON.stringify(content));
        assert.equal(result.stderr, '', JSON.stringify(content));
        assert.deepEqual(result.backlight[0], [1, raw], JSON.stringify(content));
    }
});

test('with the debug switch every good read traces its four lines', () => {
    const result = runLuxreg({ args: [...ARGS, 'on'], state: '50 0 1', scenario: 'stop-after 3' });
    const lines = result.stdout.split('\n').slice(7).filter((l) => l.startsWith('Read:'));
    assert.deepEqual(lines, Array(3).fill([
        'Read: STATE_PERCENTAGE 50',
        'Read: STATE_PERCENTAGE 0.500000',
        'Read: STATE_AUTO 0',
        'Read: STATE_SCREEN_ENABLED 1',
    ]).flat());
});

test('a bad or missing state file keeps the previous state whole, and the next good one counts', () => {
    const cases = [
        { what: 'empty', scenario: '@2 state', stderr: EOF_MESSAGE },
        { what: 'white space only', scenario: '@2 state  \\n\\t ', stderr: EOF_MESSAGE },
        { what: 'torn in the middle', scenario: '@2 state 6', stderr: '' },
        { what: 'two numbers', scenario: '@2 state 60 1', stderr: '' },
        { what: 'text first', scenario: '@2 state on 60 1 1', stderr: '' },
        { what: 'missing', scenario: '@2 state-remove', stderr: 'Error Reading File\n' },
        {
            what: 'readable but not writable',
            scenario: '@2 fail state-readonly\n@6 heal state-readonly',
            stderr: 'Error Reading File\n',
        },
    ];
    for (const c of cases) {
        const result = runLuxreg({
            args: FULL_STEP,
            state: '25 0 1',
            scenario: `lux 1000\n${c.scenario}\n@6 state 50 0 1\nstop-after 7`,
        });
        assert.equal(result.status, 0, c.what);
        assert.equal(result.stderr, c.stderr.repeat(4), c.what);
        assert.deepEqual(result.backlight, [[1, 1257], [6, 2505]], c.what);
    }
});

test('the state file is opened for reading and updating, once a cycle', () => {
    const result = runLuxreg({ state: '100 0 1', scenario: 'stop-after 5' });
    const opens = result.events.filter((e) => e.name === 'state-open');
    assert.deepEqual(opens.map((e) => [e.cycle, e.args[0]]), [1, 2, 3, 4, 5].map((c) => [c, 'r+']));
    assert.equal(countLines(result.stderr, 'Error Reading File'), 0);
});
