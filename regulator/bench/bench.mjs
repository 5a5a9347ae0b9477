// Benchmark: luxreg under luxemu for 100,000 automatic cycles with the pause
// ended at once, also with a 50 MB state file. Reports CPU time and system calls per cycle, peak RSS, and
// RSS and descriptors after 1,000 and after 100,000 cycles; fails when the
// latter two grow.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { LUXEMU, runLuxreg } from '#luxreg-run';

const CYCLES = 100000;
// tmpfs, like the panel's /tmp and sysfs, when there is one.
const BASE = existsSync('/dev/shm') ? '/dev/shm' : tmpdir();
// The state file as its keeper writes it: one line.
const STATE = '100 1 1\n';
const CONFIGS = [
    { what: 'automatic, backlight written every cycle (BA 0.0)', ba: '0.0', state: STATE },
    { what: 'automatic, settled on its target (BA 0.01)', ba: '0.01', state: STATE },
    {
        // Unreadable, since its numbers lie beyond the bytes read: the state stays automatic.
        what: 'automatic, a 50 MB state file of white space before its numbers (BA 0.01)',
        ba: '0.01',
        state: ' '.repeat(50e6) + STATE,
    },
];
const argsOf = (ba) => ['0', '2000', '200', '10', '5000', ba, '1.0'];
const WORLD = 'events off\nlux 1000\n';

function probes(ba, state) {
    const result = runLuxreg({
        base: BASE,
        args: argsOf(ba),
        state,
        // The first probe maps the probe's own pages; both measuring probes come before the
        // stop, whose signal delivery maps further pages of libc.
        scenario: `${WORLD}@2 probe\n@1001 probe\n@${CYCLES + 1} probe\nstop-after ${CYCLES + 1}\n`,
    });
    if (result.status !== 0)
        throw new Error(`luxreg ended with ${result.status}: ${result.stderr}`);
    const [, early, late] = result.events.filter((e) => e.name === 'probe').map((e) => {
        const fields = {};
        for (let i = 0; i < e.args.length; i += 2)
            fields[e.args[i]] = Number(e.args[i + 1]);
        return fields;
    });
    return { early, late };
}

// System calls per cycle: the difference of two traced runs, start-up excluded.
function syscalls(ba, state) {
    const dir = mkdtempSync(join(BASE, 'luxreg-strace-'));
    const count = (cycles) => {
        const output = join(dir, `${cycles}`);
        const result = runLuxreg({
            base: BASE,
            args: argsOf(ba),
            state,
            prefix: ['strace', '-c', '-o', output, '-E', `LD_PRELOAD=${LUXEMU}`],
            scenario: `${WORLD}stop-after ${cycles}\n`,
        });
        if (result.status !== 0)
            throw new Error(`strace luxreg ended with ${result.status}: ${result.stderr}`);
        const calls = {};
        for (const line of readFileSync(output, 'utf8').split('\n')) {
            const fields = line.trim().split(/\s+/);
            if (fields.length >= 5 && /^\d/.test(fields[0]) && fields.at(-1) !== 'total')
                calls[fields.at(-1)] = Number(fields[3]);
        }
        return calls;
    };
    try {
        const short = count(100);
        const long = count(1100);
        const perCycle = {};
        for (const [name, calls] of Object.entries(long)) {
            const extra = (calls - (short[name] ?? 0)) / 1000;
            if (extra > 0)
                perCycle[name] = extra;
        }
        return perCycle;
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}

let failed = false;
for (const { what, ba, state } of CONFIGS) {
    const { early, late } = probes(ba, state);
    const cpu = (late['cpu-us'] - early['cpu-us']) / (CYCLES - 1000);
    const calls = syscalls(ba, state);
    const total = Object.values(calls).reduce((a, b) => a + b, 0);
    console.log(`\n${what}`);
    console.log(`  CPU per cycle:           ${cpu.toFixed(2)} us (target at most 10)`);
    console.log(`  system calls per cycle:  ${total.toFixed(2)} (${Object.entries(calls)
        .map(([n, c]) => `${n} ${c}`).join(', ')}), plus the pause's clock_nanosleep`);
    console.log(`  peak RSS:                ${late['hwm-kb']} kB (${late['anon-kb']} kB private, ` +
        `${late['file-kb']} kB mapped files, mostly libc)`);
    console.log(`  after 1,000 cycles:      RSS ${early['rss-kb']} kB, ${early.fds} descriptors`);
    console.log(`  after ${CYCLES.toLocaleString('en')} cycles:    RSS ${late['rss-kb']} kB, ${late.fds} descriptors`);
    if (late['rss-kb'] !== early['rss-kb'] || late.fds !== early.fds) {
        console.log('  FAIL: RSS or descriptors grew');
        failed = true;
    }
}

// For scale: the same figures of an idle process that links libc.
const sleep = spawnSync('sh', ['-c', 'sleep 1 & sleep 0.3; grep VmRSS /proc/$!/status; wait'], { encoding: 'utf8' });
console.log(`\nfor scale, an idle /bin/sleep: ${sleep.stdout.trim()}`);
process.exit(failed ? 1 : 0);
