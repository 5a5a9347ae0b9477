// Runs the built luxreg under the luxemu emulator in a temporary directory of
// its own and gives its exit, output and the emulator's event log.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const LUXREG = process.env.LUXREG;
export const LUXEMU = process.env.LUXEMU;
if (!LUXREG || !LUXEMU)
    throw new Error('LUXREG and LUXEMU must name the daemon and the emulator');

// The usual command line: MM MX MI BM BX BA SI.
export const ARGS = ['0', '2000', '200', '10', '5000', '0.01', '1.0'];

export function parseLog(text) {
    return text.split('\n').filter(Boolean).map((line) => {
        const [cycle, name, ...args] = line.split(' ');
        return { cycle: Number(cycle), name, args };
    });
}

export class Run {
    // base: where the run's directory goes; prefix: a command that runs the daemon (strace).
    constructor({ args = ARGS, scenario = '', state, prefix = [], base = tmpdir() }) {
        this.dir = mkdtempSync(join(base, 'luxreg-'));
        this.paths = {
            scenario: join(this.dir, 'scenario'),
            log: join(this.dir, 'events'),
            state: join(this.dir, 'state'),
            backlight: join(this.dir, 'brightness'),
        };
        writeFileSync(this.paths.scenario, scenario);
        if (state !== undefined)
            writeFileSync(this.paths.state, state);
        this.command = [...prefix, LUXREG, ...args];
        this.env = {
            ...process.env,
            LD_PRELOAD: LUXEMU,
            LUXEMU_SCENARIO: this.paths.scenario,
            LUXEMU_LOG: this.paths.log,
            LUXEMU_STATE: this.paths.state,
            LUXEMU_BACKLIGHT: this.paths.backlight,
        };
        // A tracer is not emulated: it hands the library on to the daemon itself.
        if (prefix.length)
            delete this.env.LD_PRELOAD;
    }

    events() {
        return existsSync(this.paths.log) ? parseLog(readFileSync(this.paths.log, 'utf8')) : [];
    }

    // [cycle, value] of every backlight value taken (or refused, with refused set).
    backlight(name = 'backlight') {
        return this.events().filter((e) => e.name === name).map((e) => [e.cycle, Number(e.args[0])]);
    }

    cleanup() {
        rmSync(this.dir, { recursive: true, force: true });
    }
}

// Runs to the end and gives { status, signal, stdout, stderr, events, backlight, refused }.
export function runLuxreg(options) {
    const run = new Run(options);
    try {
        const [file, ...rest] = run.command;
        const result = spawnSync(file, rest, {
            env: run.env,
            encoding: 'utf8',
            timeout: options.timeout ?? 30000,
            maxBuffer: 1 << 30,
        });
        if (result.error)
            throw result.error;
        return {
            status: result.status,
            signal: result.signal,
            stdout: result.stdout,
            stderr: result.stderr,
            events: run.events(),
            backlight: run.backlight(),
            refused: run.backlight('backlight-refused'),
        };
    } finally {
        run.cleanup();
    }
}

// Starts the daemon in the background; the caller stops it and cleans up.
export function startLuxreg(options) {
    const run = new Run(options);
    const [file, ...rest] = run.command;
    run.child = spawn(file, rest, { env: run.env, stdio: ['ignore', 'pipe', 'pipe'] });
    run.stdout = '';
    run.stderr = '';
    run.child.stdout.on('data', (data) => (run.stdout += data));
    run.child.stderr.on('data', (data) => (run.stderr += data));
    run.exited = new Promise((resolve) =>
        run.child.on('exit', (status, signal) => resolve({ status, signal })));
    return run;
}

// Lines of a text that equal the given one.
export function countLines(text, line) {
    return text.split('\n').filter((l) => l === line).length;
}

export function cyclesOf(events, name) {
    return [...new Set(events.filter((e) => e.name === name).map((e) => e.cycle))];
}
