import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { constants, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { ARGS, countLines, runLuxreg, startLuxreg } from './luxreg-run.mjs';

// BA 1.0: the first write lands on the target. Raw value = 4990 × target + 10.
const FULL_STEP = ['0', '2000', '200', '10', '5000', '1.0', '1.0'];
const EOF_MESSAGE = 'Error: fscanf reached end of file, no matching characters, no matching failure\n';
const READ_AGAIN = 'State file read again.\n';
const O_CLOEXEC = 0o2000000; // not in fs.constants

// What another user may leave at the state file's path in /tmp. The symlink
// points at a good state file, which the daemon must not read through it.
function plantKinds(t) {
    const dir = mkdtempSync(join(tmpdir(), 'luxreg-plant-'));
    t.after(() => rmSync(dir, { recursive: true, force: true }));
    const plant = {
        target: join(dir, 'target'),
        symlink: join(dir, 'symlink'),
        fifo: join(dir, 'fifo'),
        directory: join(dir, 'directory'),
    };
    writeFileSync(plant.target, '80 0 1');
    symlinkSync(plant.target, plant.symlink);
    mkdirSync(plant.directory);
    assert.equal(spawnSync('mkfifo', [plant.fifo]).status, 0, 'mkfifo');
    return plant;
}

test('state file contents read as "%d %d %d"', () => {
    const cases = [
        ['50 0 1', 2505],
        ['50\n0\n1\n', 2505],
        ['\n\t +50 0 1 and further text', 2505],
        ['150 0 1', 7495],
        ['-20 0 1', 0],
        ['100 2 -1', 259], // any non-zero flag is on: automatic, average 100 of 2000
        ['100 2147483647 -2147483648', 259],
        ['2147483647 0 1', 9990], // one step of BA 1.0 above full brightness
        ['-2147483648 0 1', 0],
    ];
    for (const [content, raw] of cases) {
        const result = runLuxreg({ args: FULL_STEP, state: content, scenario: 'lux 1000\nstop-after 2' });
        assert.equal(result.status, 0, JSON.stringify(content));
        assert.equal(result.stderr, '', JSON.stringify(content));
        assert.deepEqual(result.backlight[0], [1, raw], JSON.stringify(content));
    }
});

test('only the first 64 bytes of the state file are read', (t) => {
    const dir = mkdtempSync(join(tmpdir(), 'luxreg-long-'));
    t.after(() => rmSync(dir, { recursive: true, force: true }));
    // A last number that reaches byte 64 may go on beyond it: "0001" read as "000" would
    // switch the screen off.
    const cases = [
        { what: 'numbers past the first 64 bytes', content: `${' '.repeat(64)}50 0 1`, stderr: EOF_MESSAGE },
        { what: 'a last number cut at byte 64', content: `${' '.repeat(56)}50 0 0001`, stderr: '' },
        { what: 'a last number that ends at byte 63', content: `${' '.repeat(57)}50 0 1`, read: true },
        { what: 'anything after the numbers', content: `50 0 1 ${'x'.repeat(1 << 20)}`, read: true },
    ];
    for (const [index, c] of cases.entries()) {
        const path = join(dir, String(index));
        writeFileSync(path, c.content);
        const result = runLuxreg({ args: FULL_STEP, state: '25 0 1', scenario: `@2 state-path ${path}\nstop-after 3` });
        assert.equal(result.status, 0, c.what);
        assert.equal(result.stderr, c.stderr ?? '', c.what);
        assert.deepEqual(result.backlight, c.read ? [[1, 1257], [2, 2505]] : [[1, 1257]], c.what);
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

test('a bad, missing or planted state file keeps the previous state whole, and the next good one counts', (t) => {
    const plant = plantKinds(t);
    // Planted from cycle 2 to 5, then the path holds a regular file again.
    const planted = (path) => `@2 state-path ${path}\n@6 state-path`;
    const cases = [
        { what: 'empty', scenario: '@2 state', stderr: EOF_MESSAGE },
        { what: 'white space only', scenario: '@2 state  \\n\\t ', stderr: EOF_MESSAGE },
        { what: 'torn in the middle', scenario: '@2 state 6', stderr: '' },
        { what: 'two numbers', scenario: '@2 state 60 1', stderr: '' },
        { what: 'text first', scenario: '@2 state on 60 1 1', stderr: '' },
        { what: 'beyond int', scenario: '@2 state 99999999999999999999 0 1', stderr: '' },
        { what: 'beyond int, negative', scenario: '@2 state -99999999999999999999 0 1', stderr: '' },
        { what: 'just beyond int', scenario: '@2 state 2147483648 0 1', stderr: '' },
        { what: 'a flag beyond int', scenario: '@2 state 60 0 4294967297', stderr: '' },
        { what: 'missing', scenario: '@2 state-remove', stderr: 'Error Reading File\n' },
        { what: 'a symlink', scenario: planted(plant.symlink), stderr: 'Error Reading File\n' },
        { what: 'a FIFO', scenario: planted(plant.fifo), stderr: 'Error Reading File\n' },
        { what: 'a directory', scenario: planted(plant.directory), stderr: 'Error Reading File\n' },
        { what: 'a device that reads empty', scenario: planted('/dev/null'), stderr: 'Error Reading File\n' },
        { what: 'a device that reads zeros', scenario: planted('/dev/zero'), stderr: 'Error Reading File\n' },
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
        // Said once while it lasts, and once when the file is read again; a torn file is not.
        assert.equal(result.stderr, c.stderr && c.stderr + READ_AGAIN, c.what);
        assert.deepEqual(result.backlight, [[1, 1257], [6, 2505]], c.what);
    }
});

test('the state file is opened once a cycle for reading and updating, following no link and waiting on nothing', () => {
    const result = runLuxreg({ state: '100 0 1', scenario: 'stop-after 5' });
    const opens = result.events.filter((e) => e.name === 'state-open');
    const flags = constants.O_RDWR | constants.O_NOFOLLOW | constants.O_NONBLOCK | constants.O_NOCTTY | O_CLOEXEC;
    assert.deepEqual(opens.map((e) => [e.cycle, ...e.args]),
        [1, 2, 3, 4, 5].map((c) => [c, 'flags', `0x${flags.toString(16)}`]));
    assert.equal(countLines(result.stderr, 'Error Reading File'), 0);
});

test('a FIFO planted at the path neither blocks the cycle nor keeps SIGINT from stopping it', { timeout: 20000 }, async (t) => {
    const plant = plantKinds(t);
    const run = startLuxreg({ scenario: `pause real\nstate-path ${plant.fifo}`, state: '100 0 1' });
    t.after(() => {
        run.child.kill('SIGKILL');
        run.cleanup();
    });
    while (run.events().filter((e) => e.name === 'state-open').length < 5)
        await sleep(20);
    run.child.kill('SIGINT');
    assert.deepEqual(await run.exited, { status: 0, signal: null });
    assert.equal(run.events().at(-1).name, 'i2c-close');
    assert.equal(run.stderr, 'Error Reading File\n');
});
