// brightness-control-set-state as luxreg's state writer: it writes only a percentage that
// luxreg can drive within its bounds, and while it rewrites the state file in a loop luxreg,
// under the hardware emulator and without its pause, reads the file as fast as it can: every
// read of every cycle finds one whole file that the writer wrote.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ARGS, startLuxreg } from '#luxreg-run';

const SET_STATE = join(dirname(fileURLToPath(import.meta.url)), '..', 'commands', 'brightness-control-set-state');
// The writer's percentages have one to three digits, so that a torn read would show as a
// cut number or a missing field. Screen on, automatic adjustment off: no sensor reads.
const PERCENTAGES = [5, 40, 100];
const CYCLES = 20000;

test('luxreg never reads a torn state file while the command rewrites it', async (t) => {
    const run = startLuxreg({
        args: [...ARGS, 'debug'],
        state: '100 0 1\n',
        scenario: `pause none\nstop-after ${CYCLES}\n`,
    });
    const writer = spawn('sh', ['-c', `while :; do for p in ${PERCENTAGES.join(' ')}; do
        "$SET_STATE" $p 0 1 || exit 1; done; done`], {
        env: {
            ...process.env,
            SET_STATE,
            BRIGHTNESS_CONTROL_STATE: run.paths.state,
        },
        stdio: ['ignore', 'inherit', 'inherit'],
        detached: true, // its own process group, stopped as a whole
    });
    const writerExited = new Promise((resolve) => writer.on('exit', resolve));
    t.after(async () => {
        process.kill(-writer.pid, 'SIGKILL');
        run.child.kill('SIGKILL');
        await Promise.all([writerExited, run.exited]);
        run.cleanup();
    });

    assert.deepEqual(await run.exited, { status: 0, signal: null });
    assert.equal(writer.exitCode, null, 'the writer kept writing');
    assert.equal(run.stderr, '', 'no "Error: fscanf ..." and no "Error Reading File"');

    // Each good read traces four lines: percentage, fraction, automatic, screen.
    const lines = run.stdout.split('\n');
    const reads = [];
    for (let i = 0; i < lines.length; i++) {
        const percentage = /^Read: STATE_PERCENTAGE (-?\d+)$/.exec(lines[i]);
        const auto = /^Read: STATE_AUTO (-?\d+)$/.exec(lines[i + 2] ?? '');
        const screen = /^Read: STATE_SCREEN_ENABLED (-?\d+)$/.exec(lines[i + 3] ?? '');
        if (percentage)
            reads.push(`${percentage[1]} ${auto?.[1]} ${screen?.[1]}`);
    }
    assert.equal(reads.length, CYCLES, 'every cycle read three whole numbers');
    const allowed = new Set(['100 0 1', ...PERCENTAGES.map((p) => `${p} 0 1`)]);
    assert.deepEqual(reads.filter((read) => !allowed.has(read)), [], 'only values that were written');
    const changes = reads.filter((read, i) => i > 0 && read !== reads[i - 1]).length;
    assert.ok(changes >= 20, `the reads saw the writer's rewrites (${changes} changes)`);
});

test('the writer refuses a percentage outside 0 to 100 as it refuses a non-number', (t) => {
    const dir = mkdtempSync(join(tmpdir(), 'state-writer-'));
    t.after(() => rmSync(dir, { recursive: true, force: true }));
    const state = join(dir, 'state');
    // luxreg scales the backlight by the percentage unbounded: 1000 would drive it to ten
    // times its maximum.
    const cases = [
        ['0', '0 1 1\n'],
        ['100', '100 1 1\n'],
        ['0100', '0100 1 1\n'], // luxreg reads it as decimal 100
        ['101', null],
        ['1000', null],
        ['2147483647', null],
        ['-1', null],
        ['-2147483648', null],
    ];
    for (const [percentage, written] of cases) {
        writeFileSync(state, 'before');
        const result = spawnSync(SET_STATE, [percentage, '1', '1'], {
            env: { ...process.env, BRIGHTNESS_CONTROL_STATE: state },
            encoding: 'utf8',
        });
        assert.equal(result.status, written ? 0 : 2, `${percentage}: ${result.stderr}`);
        assert.equal(readFileSync(state, 'utf8'), written ?? 'before', percentage);
    }
});
